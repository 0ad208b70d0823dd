// Other programs at the run's databases, through the private server: a generator goes back only by
// what the run itself did, a user who is neither SYSDBA nor the owner converts, a missing right is told
// as such, and the new database held from the middle of a run keeps its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "db/Encoding.h"
#include "db/OtherAttachments.h"
#include "db/Error.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "run/RunReporter.h"
#include "server/TestServer.h"
#include "shell/RunFolder.h"
#include "shell/core/ConversionRun.h"
#include "shell/core/SourceGenerators.h"
#include "shell/core/TargetAtSwap.h"
#include "shell/core/WorkingCopy.h"
#include "tools/sample/SampleGenerator.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

// Does something once, when the run shows a step (given in UTF-8).
class ActAtStep : public SilentReporter {
public:
    ActAtStep(const std::string& stepUtf8, std::function<void()> action)
        : step_(ToCp1251(stepUtf8)), action_(std::move(action)) {}
    void ShowProgress(const std::string& t) override {
        SilentReporter::ShowProgress(t);
        if (t == step_ && action_) std::exchange(action_, nullptr)();
    }

private:
    std::string step_;
    std::function<void()> action_;
};

// Shown once the run has drawn its fresh user key and before it draws its event type key.
const char* const kBetweenTheRunsDraws = "Оптимизация пользователей.";

// What another program gets: a key drawn from each generator, through an attachment it has open.
std::map<std::string, int64_t> DrawKeys(Connection& db, std::initializer_list<const char*> generators) {
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    std::map<std::string, int64_t> got;
    for (const char* generator : generators) {
        st.Run(std::string("select gen_id(") + generator + ", 1) from rdb$database");
        got[generator] = st.Column(0).AsInt64();
    }
    st.Close();
    tr.Commit();
    return got;
}

std::string Mark(const fs::path& target) {
    return FirstValue(ThroughServer(TargetParams(target)),
                      "select main_value from main where main_name = 'MinorVersion'");
}

// Our message comes after the engine's lines; its first line says what went wrong.
std::string OurFirstLine(const std::string& text) {
    const std::string ours = text.substr(text.rfind('\n') + 1);
    return ours.substr(0, ours.find('\r'));
}

std::string Warnings(const RunReport& report) {
    std::string all;
    for (const std::string& w : report.warnings) all += ToUtf8(w) + "\n";
    return all;
}

class OtherPrograms : public ServerTest {
protected:
    // An old database with the sample's rows and a generator behind its table's keys, as sites have them:
    // the clean-up draws keys and sets generators.
    static void Fill(RunFolder& folder) {
        fs::remove(folder.SourceFile());
        MakeSourceDatabase(folder.SourceFile());
        FillSampleSource(SourceParams(folder.SourceFile()), SampleOptions{3, 1});
        folder.ExecSource("set generator idusers to 0");
    }

    // The run through the test server, as SYSDBA or as `user`; the error's text (UTF-8), or "".
    std::string Run(const RunFolder& folder, RunKind kind, RunReporter& reporter,
                    const std::optional<ServerUser>& user = std::nullopt) {
        RunSettings settings;
        settings.workingFolder = folder.Path();
        settings.server = TestServer().Address();
        settings.user_name = user ? user->name : "SYSDBA";
        settings.password = user ? user->password : TestServer().Password();
        ConversionRun run(reporter, settings, ConversionPhases(), kind);
        const std::string error = ErrorOf(run);
        report = run.Report();
        return error;
    }

    // No generator ends below a key the other program drew; every other one stands as the run found it.
    void ExpectNoneBelowTheirKeys(const ConnectionParams& source, const std::map<std::string, int64_t>& before,
                                  const std::map<std::string, int64_t>& theirs) {
        const auto now = GeneratorValues(source);
        for (const auto& [name, value] : before) {
            SCOPED_TRACE(name);
            if (theirs.count(name)) {
                EXPECT_GE(now.at(name), theirs.at(name));
                EXPECT_NE(Warnings(report).find(name + ": был " + std::to_string(value) + ", сейчас " +
                                                std::to_string(now.at(name))),
                          std::string::npos)
                    << Warnings(report);
            } else {
                EXPECT_EQ(now.at(name), value);
            }
        }
        EXPECT_FALSE(report.sourceAsFound);
    }

    RunReport report;
};

// Another program attaches during the run, draws a key from a generator the run drew from before and
// one it draws from after, and detaches: neither generator goes back below its key, during a trial or
// a conversion, and the report names both with their values before and now.
TEST_F(OtherPrograms, ADrawDuringARunIsNeverHandedOutAgain) {
    for (const RunKind kind : {RunKind::Trial, RunKind::Conversion}) {
        SCOPED_TRACE(kind == RunKind::Trial ? "trial" : "conversion");
        RunFolder folder;
        Fill(folder);
        const ConnectionParams source = ThroughServer(SourceParams(folder.SourceFile()));
        const auto before = GeneratorValues(source);
        std::map<std::string, int64_t> theirs;
        ActAtStep reporter(kBetweenTheRunsDraws, [&] {
            Connection other(source);
            other.Open();
            theirs = DrawKeys(other, {"IDHITYPE", "IDUSERS"});
            other.Close();
        });

        EXPECT_EQ(Run(folder, kind, reporter), "");

        ASSERT_EQ(theirs.size(), 2u);
        ExpectNoneBelowTheirKeys(source, before, theirs);
        EXPECT_EQ(Mark(folder.TargetFile()), kind == RunKind::Trial ? "019" : "0");
    }
}

// The same for a user who is neither SYSDBA nor the owner, with every right on every table and
// generator and the rights to change them: SYSDBA stays attached all along, where that user cannot
// see it, and draws in the middle. The conversion goes through; what only the owner may do is skipped
// and the report says so.
TEST_F(OtherPrograms, APlainUserConvertsWhileSysdbaStaysAttachedAndDraws) {
    RunFolder folder;
    Fill(folder);
    GrantPlainUser(folder.SourceFile(), false);
    GrantPlainUser(folder.TargetFile(), true);
    const ConnectionParams source = ThroughServer(SourceParams(folder.SourceFile()));
    const auto before = GeneratorValues(source);
    Connection sysdba(source);
    sysdba.Open();
    std::map<std::string, int64_t> theirs;
    ActAtStep reporter(kBetweenTheRunsDraws, [&] { theirs = DrawKeys(sysdba, {"IDHITYPE", "IDUSERS"}); });

    EXPECT_EQ(Run(folder, RunKind::Conversion, reporter, PlainUser()), "");

    sysdba.Close();
    ASSERT_EQ(theirs.size(), 2u);
    ExpectNoneBelowTheirKeys(source, before, theirs);
    EXPECT_EQ(Mark(folder.TargetFile()), "0");
    const std::string warnings = Warnings(report);
    EXPECT_NE(warnings.find("выключить это может только владелец базы данных или SYSDBA, а не пользователь QXPLAIN"),
              std::string::npos)
        << warnings;
    EXPECT_NE(warnings.find("Сервер показывает пользователю QXPLAIN только его собственные подключения"),
              std::string::npos)
        << warnings;
}

// A user who may not change the new database's schema is told so before anything is written.
TEST_F(OtherPrograms, APlainUserWhoMayNotChangeTheSchemaIsToldBeforeAnythingIsWritten) {
    RunFolder folder;
    Fill(folder);
    GrantPlainUser(folder.SourceFile(), false);
    GrantPlainUser(folder.TargetFile(), false);
    const ConnectionParams source = ThroughServer(SourceParams(folder.SourceFile()));
    const auto sourceBefore = EveryRowOf(source);
    const auto generatorsBefore = GeneratorValues(source);
    const auto targetBefore = EveryRowOf(ThroughServer(TargetParams(folder.TargetFile())));
    SilentReporter reporter;

    const std::string error = Run(folder, RunKind::Conversion, reporter, PlainUser());

    EXPECT_EQ(OurFirstLine(error.substr(0, error.find('\n'))),
              "Пользователь QXPLAIN не может изменить схему новой базы данных, а конвертация её меняет: нет права "
              "ALTER на таблицу WRK, таблицу COMP.")
        << error;
    EXPECT_NE(error.find("GRANT ALTER ANY TABLE TO QXPLAIN"), std::string::npos) << error;
    EXPECT_NE(error.find("no permission for ALTER access to TABLE WRK"), std::string::npos) << error;
    EXPECT_EQ(EveryRowOf(source), sourceBefore);
    EXPECT_EQ(GeneratorValues(source), generatorsBefore);
    EXPECT_EQ(EveryRowOf(ThroughServer(TargetParams(folder.TargetFile()))), targetBefore);
    EXPECT_FALSE(fs::exists(folder.TargetFile().parent_path() / "QX.converting.GDB"));
}

// A right the user lacks on a table is told as such, naming the user, the right, the table and its
// database, and what to grant: never as a file that cannot be written.
TEST_F(OtherPrograms, AMissingRightIsToldAsSuch) {
    struct Case {
        const char* name;
        int edition;                // whose right is taken away
        const char* revoke;
        const char* right;
        const char* table;
    };
    const Case cases[] = {
        {"reading the old database", 1, "revoke select on persp from QXPLAIN", "SELECT", "PERSP"},
        {"writing the new database", 2, "revoke insert on PERSP from QXPLAIN", "INSERT", "PERSP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFolder folder;
        Fill(folder);
        GrantPlainUser(folder.SourceFile(), false);
        GrantPlainUser(folder.TargetFile(), true);
        const fs::path file = c.edition == 1 ? folder.SourceFile() : folder.TargetFile();
        ExecOn(ThroughServer(c.edition == 1 ? SourceParams(file) : TargetParams(file)), c.revoke);
        SilentReporter reporter;

        const std::string error = Run(folder, RunKind::Conversion, reporter, PlainUser());

        const std::string ours = error.substr(0, error.find('\n'));
        EXPECT_EQ(ours.substr(0, ours.find('\r')),
                  std::string("У пользователя QXPLAIN нет права ") + c.right + " на таблицу " + c.table +
                      " в базе данных Tarvik " + std::to_string(c.edition) + " (файл " + file.string() + ").")
            << error;
        EXPECT_NE(error.find(std::string("GRANT ") + c.right + " ON " + c.table + " TO QXPLAIN"), std::string::npos)
            << error;
        EXPECT_EQ(error.find("Нет права записи"), std::string::npos) << error;
        EXPECT_EQ(Mark(folder.TargetFile()), "019");
    }
}

// An idle program attached to the old database all along, and the reference pairs' generators standing
// above their tables' keys, as a rolled-back insert or a deleted top row leaves them: the clean-up never
// moves a generator down, so none ends below where it stood, after a trial or a conversion. What it
// raised stays raised, since the attached program may have drawn meanwhile, and the report says so.
TEST_F(OtherPrograms, AnIdleAttachmentFindsNoGeneratorBelowWhereItStood) {
    for (const RunKind kind : {RunKind::Trial, RunKind::Conversion}) {
        SCOPED_TRACE(kind == RunKind::Trial ? "trial" : "conversion");
        RunFolder folder;
        Fill(folder);
        const ConnectionParams source = ThroughServer(SourceParams(folder.SourceFile()));
        for (const char* pair : {"region", "reklama2", "segmentt2", "prichina2"}) {
            const std::string key = std::string("id") + (std::string(pair) == "segmentt2" ? "segment2" : pair);
            const std::string highest = FirstValue(source, "select max(" + key + ") from " + pair);
            folder.ExecSource("set generator " + key + " to " + std::to_string(std::stoll(highest) + 4));
        }
        const auto before = GeneratorValues(source);
        Connection idle(source);
        idle.Open();
        SilentReporter reporter;

        EXPECT_EQ(Run(folder, kind, reporter), "");

        idle.Close();
        const auto now = GeneratorValues(source);
        const std::string warnings = Warnings(report);
        for (const auto& [name, value] : before) {
            SCOPED_TRACE(name);
            EXPECT_GE(now.at(name), value);
            if (now.at(name) == value) continue;
            EXPECT_NE(warnings.find(name + ": был " + std::to_string(value) + ", сейчас " + std::to_string(now.at(name)) +
                                    " (конвертация подняла его до " + std::to_string(now.at(name)) +
                                    "; к базе подключены другие программы"),
                      std::string::npos)
                << warnings;
        }
        EXPECT_GT(now.at("IDREGION"), before.at("IDREGION"));  // the merge made regions, above where it stood
        EXPECT_EQ(warnings.find("довела"), std::string::npos) << warnings;
    }
}

// Every generator the run draws from is read before anything is written: a user without the right to
// use some of them, in either database, is told which, in which file, and the GRANTs, and nothing is
// written.
TEST_F(OtherPrograms, AMissingRightToAGeneratorIsToldBeforeAnythingIsWritten) {
    RunFolder folder;
    Fill(folder);
    GrantPlainUser(folder.SourceFile(), false);
    GrantPlainUser(folder.TargetFile(), true);
    const ConnectionParams source = ThroughServer(SourceParams(folder.SourceFile()));
    ExecOn(source, "revoke usage on generator IDREGION from QXPLAIN");
    ExecOn(ThroughServer(TargetParams(folder.TargetFile())), "revoke usage on generator OPL_ID from QXPLAIN");
    const auto sourceBefore = EveryRowOf(source);
    const auto generatorsBefore = GeneratorValues(source);
    SilentReporter reporter;

    const std::string error = Run(folder, RunKind::Conversion, reporter, PlainUser());

    EXPECT_EQ(OurFirstLine(error.substr(0, error.find('\n'))),
              "У пользователя QXPLAIN нет права USAGE на генераторы, из которых конвертация берёт ключи: IDREGION базы "
              "данных Tarvik 1 (файл " + folder.SourceFile().string() + "); OPL_ID базы данных Tarvik 2 (файл " +
                  folder.TargetFile().string() + ").")
        << error;
    EXPECT_NE(error.find("GRANT USAGE ON GENERATOR IDREGION TO QXPLAIN; GRANT USAGE ON GENERATOR OPL_ID TO QXPLAIN"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("no permission for USAGE access to GENERATOR IDREGION"), std::string::npos) << error;
    EXPECT_EQ(EveryRowOf(source), sourceBefore);
    EXPECT_EQ(GeneratorValues(source), generatorsBefore);
    EXPECT_EQ(Mark(folder.TargetFile()), "019");
    EXPECT_FALSE(fs::exists(folder.TargetFile().parent_path() / "QX.converting.GDB"));
}

// Who sees every attachment is the server's to say: the database's owner does, though not SYSDBA; a
// user who is neither sees only his own, and the run warns of it.
TEST_F(OtherPrograms, TheOwnerSeesEveryAttachmentAsTheServerSays) {
    RunFolder folder;
    GrantPlainUser(folder.TargetFile(), true);  // makes the user
    ExecOn(ThroughServer(TargetParams(folder.TargetFile())), "grant create database to user QXPLAIN");
    const fs::path owned = folder.Path() / "owned.fdb";
    ConnectionParams params = AsPlainUser(TargetParams(owned));
    {
        Connection made(params);
        made.CreateDatabase(3, "WIN1251");
        made.Close();
    }
    Connection sysdba(ThroughServer(TargetParams(owned)));
    sysdba.Open();
    for (const bool owner : {true, false}) {
        SCOPED_TRACE(owner ? "owner" : "neither");
        Connection db(owner ? params : AsPlainUser(TargetParams(folder.TargetFile())));
        db.Open();
        const AttachmentsSeen seen = OtherAttachments(db);
        EXPECT_EQ(seen.everyone, owner);
        if (owner) {
            EXPECT_EQ(seen.others, 1u);
        }
        db.Close();
    }
    sysdba.Close();
}

// A failed run puts back what it drew, as a successful one does.
TEST_F(OtherPrograms, AFailedRunPutsBackWhatItDrew) {
    RunFolder folder;
    Fill(folder);
    folder.ExecSource("alter table customer add FIELDX varchar(100)");
    folder.ExecSource("insert into customfields (fieldname, caption, fieldsize) values ('FIELDX', 'x', 3)");
    folder.ExecSource("update customer set fieldx = 'abcdef'");
    const ConnectionParams source = ThroughServer(SourceParams(folder.SourceFile()));
    const auto before = GeneratorValues(source);
    std::map<std::string, int64_t> atTheFailingStep;
    ActAtStep reporter("CUSTOMER => COMP", [&] { atTheFailingStep = GeneratorValues(source); });

    const std::string error = Run(folder, RunKind::Conversion, reporter);

    EXPECT_NE(error.find("Ошибка при копировании CUSTOMER => COMP: запись IdCust = 1 таблицы CUSTOMER, колонка FLD"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("длина текста 6 символов, а колонка вмещает 3 символа."), std::string::npos) << error;
    ASSERT_FALSE(atTheFailingStep.empty());
    EXPECT_NE(atTheFailingStep, before);  // the clean-up had drawn and raised by then
    EXPECT_EQ(GeneratorValues(source), before);
    EXPECT_TRUE(report.sourceAsFound);
}

// A program that attaches to the new database after the run has begun holds it at the swap: the
// converted database is kept beside it, the new database keeps its name and stays fresh. Through the
// server and with the embedded engine, whose other attachment here is one of this process.
TEST_F(OtherPrograms, TheNewDatabaseHeldFromTheMiddleOfARunKeepsItsName) {
    for (const bool server : {true, false}) {
        SCOPED_TRACE(server ? "server" : "embedded");
        RunFolder folder;
        const fs::path folder2 = folder.TargetFile().parent_path();
        const ConnectionParams target =
            server ? ThroughServer(TargetParams(folder.TargetFile())) : TargetParams(folder.TargetFile());
        std::optional<Connection> other;
        ActAtStep reporter(kBetweenTheRunsDraws, [&] {
            other.emplace(target);
            other->Open();
        });
        RunSettings settings;
        settings.workingFolder = folder.Path();
        if (server) {
            settings.server = TestServer().Address();
            settings.password = TestServer().Password();
        }
        ConversionRun run(reporter, settings);
        const std::string error = ErrorOf(run);

        ASSERT_TRUE(other);
        EXPECT_EQ(error.substr(0, error.find('\r')),
                  "Пока шла конвертация, к файлу " + folder.TargetFile().string() +
                      " подключились другие программы (1).")
            << error;
        EXPECT_NE(error.find("сохранена в файле " + (folder2 / "QX.converted.GDB").string()), std::string::npos)
            << error;
        EXPECT_EQ(run.Report().keptConverted, (folder2 / "QX.converted.GDB").string());
        other->Close();
        EXPECT_FALSE(fs::exists(folder2 / "QX.converting.GDB"));
        EXPECT_FALSE(fs::exists(folder2 / "QX.fresh.GDB"));
        EXPECT_EQ(server ? Mark(folder.TargetFile()) : TargetMark(folder.TargetFile()), "019");
        EXPECT_EQ(server ? Mark(folder2 / "QX.converted.GDB") : TargetMark(folder2 / "QX.converted.GDB"), "0");
    }
}

// A program that attaches to the new database between the check before the swap and the rename keeps
// the fresh database open, and a server finds an open database by its path: the swap is verified after
// the rename and undone, the converted database kept beside, the new database fresh again under its name.
// Through the server and with the embedded engine, whose other attachment here is one of this process.
TEST_F(OtherPrograms, AProgramThatAttachesDuringTheSwapUndoesIt) {
    for (const bool server : {true, false}) {
        SCOPED_TRACE(server ? "server" : "embedded");
        RunFolder folder;
        const fs::path folder2 = folder.TargetFile().parent_path();
        RunSettings settings;
        settings.workingFolder = folder.Path();
        if (server) {
            settings.server = TestServer().Address();
            settings.password = TestServer().Password();
        }
        const ConnectionParams target =
            server ? ThroughServer(TargetParams(folder.TargetFile())) : TargetParams(folder.TargetFile());
        WorkingCopy copy(folder.TargetFile());
        copy.Make();
        ExecOn(server ? ThroughServer(TargetParams(copy.Copy())) : TargetParams(copy.Copy()),
               "update main set main_value = '0' where main_name = 'MinorVersion'");
        std::optional<Connection> other;
        WorkingCopy::SwapChecks checks = TargetSwapChecks(settings, copy);
        checks.beforeRename = [&, checked = checks.beforeRename] {
            const std::string held = checked();
            other.emplace(target);
            other->Open();
            return held;
        };

        std::string error;
        try {
            copy.PutInPlace(checks);
        } catch (const Error& e) {
            error = ToUtf8(e.what());
        }

        ASSERT_TRUE(other);
        other->Close();
        EXPECT_NE(error.find("Файл " + folder.TargetFile().string() + " остался свежей базой данных Tarvik 2.0, а "
                             "сконвертированная база сохранена в файле " + (folder2 / "QX.converted.GDB").string()),
                  std::string::npos)
            << error;
        EXPECT_EQ(copy.KeptConverted(), folder2 / "QX.converted.GDB");
        EXPECT_FALSE(fs::exists(copy.Copy()));
        EXPECT_FALSE(fs::exists(copy.KeptFresh()));
        EXPECT_EQ(server ? Mark(folder.TargetFile()) : TargetMark(folder.TargetFile()), "019");
        EXPECT_EQ(server ? Mark(folder2 / "QX.converted.GDB") : TargetMark(folder2 / "QX.converted.GDB"), "0");
    }
}

// A check before the swap that cannot be made is never taken for "nobody holds it": the converted
// database stays aside, with the reason.
TEST_F(OtherPrograms, ASwapCheckThatCannotBeMadeKeepsTheConversionAside) {
    RunFolder folder;
    RunSettings settings;
    settings.workingFolder = folder.Path();
    settings.server = TestServer().Address();
    settings.password = "not-" + TestServer().Password();
    WorkingCopy copy(folder.TargetFile());
    copy.Make();

    std::string error;
    try {
        copy.PutInPlace(TargetSwapChecks(settings, copy));
    } catch (const Error& e) {
        error = ToUtf8(e.what());
    }

    EXPECT_TRUE(error.starts_with("Не удалось прочитать отметку версии сконвертированной базы (файл " +
                                  copy.Copy().string() + "), чтобы проверить замену."))
        << error;
    EXPECT_EQ(copy.KeptConverted(), copy.Converted());
    EXPECT_EQ(Mark(folder.TargetFile()), "019");
    EXPECT_FALSE(fs::exists(copy.KeptFresh()));
}

}  // namespace
}  // namespace qx::test
