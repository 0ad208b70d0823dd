#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "db/AsciiCase.h"
#include "db/Encoding.h"
#include "db/EngineCodes.h"
#include "db/Error.h"
#include "db/PreparedTexts.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "run/RunReporter.h"
#include "server/TestServer.h"
#include "shell/RunFolder.h"
#include "shell/core/ConversionRun.h"
#include "shell/core/OpenFailure.h"
#include "shell/core/SourceGenerators.h"
#include "support/EveryRow.h"
#include "tools/sample/SampleGenerator.h"

namespace qx::test {
namespace {

// Our message comes after the engine's lines; its first line says what went wrong.
std::string OurFirstLine(const std::string& text) {
    const std::string ours = text.substr(text.rfind('\n') + 1);
    return ours.substr(0, ours.find('\r'));
}

std::vector<std::string> RowsThroughServer(const ConnectionParams& local) {
    Connection db(ThroughServer(local));
    db.Open();
    Transaction tr(db);
    tr.Start();
    std::vector<std::string> rows = EveryRow(db, tr);
    tr.Commit();
    return rows;
}

class ServerRun : public ServerTest {
protected:
    // The run through the test server; the error's text, or "" on success.
    std::string RunThroughServer(const RunFolder& folder, const std::string& password, const std::string& engine = "",
                                 RunKind kind = RunKind::Conversion) {
        RunSettings settings;
        settings.workingFolder = folder.Path();
        settings.server = TestServer().Address();
        settings.password = password;
        settings.engine = engine;
        ConversionRun run(reporter, settings, ConversionPhases(), kind);
        try {
            run.Execute();
        } catch (const Error& e) {
            report = run.Report();
            return e.what();
        }
        report = run.Report();
        return "";
    }

    SilentReporter reporter;
    RunReport report;
};

// Through the server both as the server says it is and as the most careful profile, which sends only
// what InterBase 6 takes and writes every blob from the client.
TEST_F(ServerRun, ConvertsToTheSameRowsAsTheEmbeddedEngine) {
    RunFolder embedded, served, servedCarefully;
    std::filesystem::remove(embedded.SourceFile());
    MakeSourceDatabase(embedded.SourceFile());
    FillSampleSource(SourceParams(embedded.SourceFile()), SampleOptions{7, 1});
    for (const RunFolder* folder : {&served, &servedCarefully})
        std::filesystem::copy_file(embedded.SourceFile(), folder->SourceFile(),
                                   std::filesystem::copy_options::overwrite_existing);

    RunSettings local;
    local.workingFolder = embedded.Path();
    ConversionRun(reporter, local).Execute();

    const auto sourceBefore = RowsThroughServer(SourceParams(served.SourceFile()));
    // Firebird 3 takes rows in EXECUTE BLOCKs; the careful profile sends each alone. (The old database's
    // generators go back in a block of their own, "execute block as begin", on both.)
    auto sendsBlocks = [] {
        const std::vector<std::string> texts = PreparedTexts();
        RecordPreparedTexts(false);
        return std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
            return t.starts_with("execute block (") && AsciiLower(t).find(")\ras begin\rinsert into ") != std::string::npos;
        });
    };
    RecordPreparedTexts(true);
    ASSERT_EQ(RunThroughServer(served, TestServer().Password()), "");
    EXPECT_TRUE(sendsBlocks());
    const auto expected = embedded.TargetRows();
    EXPECT_GT(expected.size(), 500u);
    EXPECT_EQ(RowsThroughServer(TargetParams(served.TargetFile())), expected);
    EXPECT_EQ(RowsThroughServer(SourceParams(served.SourceFile())), sourceBefore);

    RecordPreparedTexts(true);
    ASSERT_EQ(RunThroughServer(servedCarefully, TestServer().Password(), "interbase6"), "");
    EXPECT_FALSE(sendsBlocks());
    EXPECT_EQ(RowsThroughServer(TargetParams(servedCarefully.TargetFile())), expected);
    EXPECT_EQ(RowsThroughServer(SourceParams(servedCarefully.SourceFile())), sourceBefore);
}

// The working copy through the server: a failed run leaves the fresh target as it was and no copy; the
// run after the fix converts and keeps the fresh target beside the converted one.
TEST_F(ServerRun, AFailedRunLeavesTheTargetFreshAndTheNextOneConverts) {
    RunFolder folder;
    folder.ExecSource("alter table customer add FIELDX varchar(100)");
    folder.ExecSource("insert into customfields (fieldname, caption, fieldsize) values ('FIELDX', 'x', 3)");
    folder.ExecSource("insert into customer (idcust, company, fieldx) values (5, 'c', 'abcdef')");
    const std::filesystem::path folder2 = folder.TargetFile().parent_path();
    const auto targetBefore = RowsThroughServer(TargetParams(folder.TargetFile()));

    EXPECT_NE(RunThroughServer(folder, TestServer().Password()), "");
    EXPECT_EQ(RowsThroughServer(TargetParams(folder.TargetFile())), targetBefore);
    EXPECT_FALSE(std::filesystem::exists(folder2 / "QX.converting.GDB"));

    folder.ExecSource("update customer set fieldx = 'abc'");
    ASSERT_EQ(RunThroughServer(folder, TestServer().Password()), "");
    EXPECT_EQ(RowsThroughServer(TargetParams(folder2 / "QX.fresh.GDB")), targetBefore);
    EXPECT_NE(RowsThroughServer(TargetParams(folder.TargetFile())), targetBefore);
    EXPECT_FALSE(std::filesystem::exists(folder2 / "QX.converting.GDB"));
}

// A refused row is located through the server as well, as the server says it is and as InterBase 6.
TEST_F(ServerRun, ARefusedRowNamesItsPlaceAndColumnThroughTheServer) {
    for (const std::string engine : {"", "interbase6"}) {
        SCOPED_TRACE(engine);
        RunFolder folder;
        folder.ExecSource("alter table customer add FIELDX varchar(100)");
        folder.ExecSource("insert into customfields (fieldname, caption, fieldsize) values ('FIELDX', 'x', 3)");
        folder.ExecSource("insert into customer (idcust, company, fieldx) values (5, 'c', 'abcdef')");

        const std::string message = ToUtf8(RunThroughServer(folder, TestServer().Password(), engine));

        EXPECT_EQ(OurFirstLine(message),
                  "Ошибка при копировании CUSTOMER => COMP: запись IdCust = 5 таблицы CUSTOMER, колонка FLD1201_ID "
                  "таблицы COMP: длина текста 6 символов, а колонка вмещает 3 символа.")
            << message;
    }
}

// Rows go in batches through the server where it takes them: a row refused in the middle of a batch is
// found as if it had gone alone, and both databases stay as they were.
TEST_F(ServerRun, ARowRefusedInsideABatchIsLocatedExactlyAndNothingChanges) {
    for (const std::string engine : {"", "interbase6"}) {
        SCOPED_TRACE(engine);
        RunFolder folder;
        folder.ExecSource("alter table customer add FIELDX varchar(100)");
        folder.ExecSource("insert into customfields (fieldname, caption, fieldsize) values ('FIELDX', 'x', 3)");
        for (int id = 1; id <= 90; ++id)
            folder.ExecSource(fmt::format("insert into customer (idcust, company, fieldx) values ({}, 'c', '{}')", id,
                                          id == 57 ? "abcdef" : "abc"));
        const auto sourceBefore = RowsThroughServer(SourceParams(folder.SourceFile()));
        const auto targetBefore = RowsThroughServer(TargetParams(folder.TargetFile()));

        const std::string message = ToUtf8(RunThroughServer(folder, TestServer().Password(), engine));

        EXPECT_EQ(OurFirstLine(message),
                  "Ошибка при копировании CUSTOMER => COMP: запись IdCust = 57 таблицы CUSTOMER, колонка FLD1201_ID "
                  "таблицы COMP: длина текста 6 символов, а колонка вмещает 3 символа.")
            << message;
        EXPECT_EQ(RowsThroughServer(SourceParams(folder.SourceFile())), sourceBefore);
        EXPECT_EQ(RowsThroughServer(TargetParams(folder.TargetFile())), targetBefore);
    }
}

// Through the server, as it says it is and as InterBase 6: a trial and a conversion put back every
// generator of the old database that the clean-up drew from or set. With another program attached to
// the old database nothing is put back, since it may draw keys at any moment, and the report says so.
TEST_F(ServerRun, PutsTheOldDatabasesGeneratorsBackUnderEitherProfile) {
    for (const std::string engine : {"", "interbase6"}) {
        SCOPED_TRACE(engine);
        RunFolder folder;
        folder.ExecSource("insert into users (iduser, name) values (0, 'zero')");
        folder.ExecSource("insert into users (iduser, name) values (1, 'one')");
        folder.ExecSource("insert into region (idregion, idcountry, region) values (4, 0, 'r')");
        folder.ExecSource("set generator idusers to 0");  // behind the users' keys: the clean-up sets it
        const ConnectionParams source = ThroughServer(SourceParams(folder.SourceFile()));
        const auto before = GeneratorValues(source);

        ASSERT_EQ(RunThroughServer(folder, TestServer().Password(), engine, RunKind::Trial), "");
        EXPECT_TRUE(report.sourceAsFound);
        EXPECT_EQ(GeneratorValues(source), before);
        ASSERT_EQ(RunThroughServer(folder, TestServer().Password(), engine), "");
        EXPECT_EQ(GeneratorValues(source), before);

        folder.PutTarget();
        Connection other(source);
        other.Open();
        ASSERT_EQ(RunThroughServer(folder, TestServer().Password(), engine, RunKind::Trial), "");
        EXPECT_FALSE(report.sourceAsFound);
        EXPECT_NE(GeneratorValues(source), before);
        ASSERT_FALSE(report.warnings.empty());
        EXPECT_NE(ToUtf8(report.warnings.back()).find("не все возвращены к значениям, которые были до запуска"),
                  std::string::npos)
            << ToUtf8(report.warnings.back());
        EXPECT_NE(ToUtf8(report.warnings.back()).find("IDUSERS: был 0, сейчас "), std::string::npos)
            << ToUtf8(report.warnings.back());
        EXPECT_NE(ToUtf8(report.warnings.back()).find("к базе подключены другие программы"), std::string::npos)
            << ToUtf8(report.warnings.back());
    }
}

TEST_F(ServerRun, RefusesATargetWithASecondAttachmentAndChangesNothing) {
    RunFolder folder;
    Connection other(ThroughServer(TargetParams(folder.TargetFile())));
    other.Open();
    const auto sourceBefore = RowsThroughServer(SourceParams(folder.SourceFile()));
    const auto targetBefore = RowsThroughServer(TargetParams(folder.TargetFile()));

    EXPECT_EQ(ToUtf8(RunThroughServer(folder, TestServer().Password())),
              "Обнаружены подключения к базе Tarvik 2.\r"
              "Конвертация возможна только при полном отключении от базы данных.");
    EXPECT_EQ(RowsThroughServer(SourceParams(folder.SourceFile())), sourceBefore);
    EXPECT_EQ(RowsThroughServer(TargetParams(folder.TargetFile())), targetBefore);
}

TEST_F(ServerRun, RefusesAWrongPasswordWithItsOwnMessage) {
    RunFolder folder;
    const std::string wrong = "not-" + TestServer().Password();
    const std::string text = ToUtf8(RunThroughServer(folder, wrong));
    EXPECT_EQ(OurFirstLine(text),
              "Сервер 127.0.0.1, порт " + std::to_string(TestServer().Port()) +
                  ", отказал во входе пользователю SYSDBA.");
    EXPECT_NE(text.find("ISC_PASSWORD"), std::string::npos) << text;
    EXPECT_EQ(text.find(wrong), std::string::npos) << "the password must never be shown";
}

TEST_F(ServerRun, NamesTheFileTheServerCannotOpen) {
    RunFolder folder;
    const auto missing = folder.Path() / "1" / "missing.gdb";
    Connection db(ThroughServer(SourceParams(missing)));
    try {
        db.Open();
        FAIL() << "a missing file was opened";
    } catch (const Error& e) {
        ASSERT_TRUE(e.HasEngineCode(engine::io_error)) << e.what();
        const std::string text = ToUtf8(OpenFailure(e, {missing, 2, TestServer().Address(), "SYSDBA"}).what());
        EXPECT_EQ(OurFirstLine(text),
                  "Сервер 127.0.0.1, порт " + std::to_string(TestServer().Port()) +
                      ", не нашёл или не может открыть файл " + missing.string() + ".");
    }
}

// Needs no server: nothing listens on the port.
TEST(ServerRunWithoutServer, NamesTheHostAndPortThatDoNotAnswer) {
    RunFolder folder;
    const int port = tools::FreeLocalPort();
    RunSettings settings;
    settings.workingFolder = folder.Path();
    settings.server = "127.0.0.1/" + std::to_string(port);
    SilentReporter reporter;
    ConversionRun run(reporter, settings);
    try {
        run.Execute();
        FAIL() << "the run went on without a server";
    } catch (const Error& e) {
        const std::string text = ToUtf8(e.what());
        EXPECT_EQ(OurFirstLine(text),
                  "Сервер Firebird 127.0.0.1, порт " + std::to_string(port) + ", недоступен.");
        EXPECT_NE(text.find("Unable to complete network request"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace qx::test
