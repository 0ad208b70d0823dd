// Files the run must refuse: each ends with the program's own message and nothing changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "db/Encoding.h"
#include "db/Error.h"
#include "run/Interrupt.h"
#include "shell/RunFolder.h"
#include "shell/core/ConversionRun.h"

extern char** environ;

namespace qx::test {
namespace {

namespace fs = std::filesystem;

// Another program attached to a database file (the engine's own console tool), for as long as it lives.
class OtherProgram {
public:
    explicit OtherProgram(const fs::path& file) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string path = file.string();
        std::vector<char*> argv = {const_cast<char*>("isql-fb"), const_cast<char*>("-q"), path.data(), nullptr};
        const int rc = posix_spawnp(&pid_, "isql-fb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        if (rc != 0) throw std::runtime_error("cannot start isql-fb");
        // Attached once it answers.
        const std::string probe = "select 'attached' from rdb$database;\n";
        if (write(input_, probe.data(), probe.size()) != static_cast<ssize_t>(probe.size()))
            throw std::runtime_error("isql-fb input");
        FILE* reply = fdopen(out[0], "r");
        char buf[512];
        while (std::fgets(buf, sizeof buf, reply))
            if (std::string(buf).find("attached") != std::string::npos && std::string(buf).find("select") == std::string::npos)
                break;
        output_ = reply;
    }
    ~OtherProgram() {
        close(input_);  // end of input: it detaches and ends
        std::fclose(output_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    FILE* output_ = nullptr;
};

std::string Convert(const fs::path& folder) {
    SilentReporter reporter;
    return ConversionError(folder, reporter, {[](RunContext&) { FAIL() << "the run went past its checks"; }});
}

struct RefusalCase {
    const char* name;
    std::function<void(RunFolder&)> arrange;
    std::function<std::string(RunFolder&)> lastLines;  // the message's last lines, UTF-8, "\r" between
    bool sourceReadable = true;                        // rows can be compared afterwards
};

std::string Tail(const std::string& message, int lines) {
    std::string tail = message;
    size_t end = tail.size();
    for (int i = 0; i < lines; ++i) {
        const size_t at = tail.find_last_of("\r\n", end - 1);
        if (at == std::string::npos) return tail;
        end = at;
    }
    return tail.substr(end + 1);
}

const std::string kHeldTarget =
    "Обнаружены подключения к базе Tarvik 2.\rКонвертация возможна только при полном отключении от базы данных.";

TEST(RefusalTest, EveryRefusalSaysWhatIsWrongInTheProgramsWordsAndChangesNothing) {
    const std::vector<RefusalCase> cases = {
        {"source held by another program", nullptr,
         [](RunFolder& f) {
             return "Обнаружены подключения к базе Tarvik 1 (файл " + f.SourceFile().string() +
                    ").\rКонвертация возможна только при полном отключении от базы данных.";
         }},
        {"target held by another program", nullptr, [](RunFolder&) { return kHeldTarget; }},
        {"one file in both folders",
         [](RunFolder& f) {
             fs::remove(f.TargetFile());
             fs::create_symlink(f.SourceFile(), f.TargetFile());
         },
         [](RunFolder& f) {
             return "Папки «1» и «2» ведут к одному и тому же файлу " + f.TargetFile().string() +
                    ".\rПоложите в папку «1» базу данных Tarvik 1.9, а в папку «2» — свежую базу данных Tarvik 2.0.";
         }},
        {"files swapped",
         [](RunFolder& f) {
             const fs::path aside = f.Path() / "aside";
             fs::rename(f.SourceFile(), aside);
             fs::rename(f.TargetFile(), f.SourceFile());
             fs::rename(aside, f.TargetFile());
         },
         [](RunFolder& f) {
             return "Файл " + f.SourceFile().string() +
                    " не является базой данных Tarvik 1.9.\rПоложите в папку «1» базу данных Tarvik 1.9.";
         },
         false},
        {"not a database",
         [](RunFolder& f) {
             std::ofstream(f.SourceFile(), std::ios::trunc) << std::string(40000, 'x');
         },
         [](RunFolder& f) {
             return "Файл " + f.SourceFile().string() +
                    " не является базой данных.\rПоложите в папку «1» базу данных Tarvik 1.9.";
         },
         false},
        {"empty file", [](RunFolder& f) { std::ofstream(f.SourceFile(), std::ios::trunc); },
         [](RunFolder& f) {
             return "Файл " + f.SourceFile().string() +
                    " пуст, обрезан или не является базой данных.\rПоложите в папку «1» базу данных Tarvik 1.9.";
         },
         false},
        {"truncated target",
         [](RunFolder& f) { fs::resize_file(f.TargetFile(), 100000); },
         [](RunFolder& f) {
             return "Файл " + f.TargetFile().string() +
                    " пуст, обрезан или не является базой данных.\rПоложите в папку «2» свежую базу данных "
                    "Tarvik 2.0.";
         }},
        {"read-only file",
         [](RunFolder& f) { fs::permissions(f.SourceFile(), fs::perms::owner_read | fs::perms::group_read); },
         [](RunFolder& f) {
             return "Нет права записи в файл " + f.SourceFile().string() +
                    ".\rРазрешите запись в файл базы данных Tarvik 1 и повторите конвертацию.";
         }},
        {"read-only database",
         [](RunFolder& f) {
             const std::string command = "gfix -mode read_only '" + f.SourceFile().string() + "' 2>&1";
             ASSERT_EQ(std::system(command.c_str()), 0);
         },
         [](RunFolder& f) {
             return "База данных Tarvik 1 (файл " + f.SourceFile().string() +
                    ") открыта только для чтения.\rСнимите с неё режим «только чтение» и повторите конвертацию.";
         }},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunFolder folder;
        const std::string name = c.name;
        std::vector<std::string> sourceBefore, targetBefore;
        if (c.sourceReadable) sourceBefore = folder.SourceRows();
        if (name != "truncated target" && name != "one file in both folders" && name != "files swapped")
            targetBefore = folder.TargetRows();
        if (c.arrange) c.arrange(folder);

        std::string message;
        if (name == "source held by another program") {
            OtherProgram other(folder.SourceFile());
            message = Convert(folder.Path());
        } else if (name == "target held by another program") {
            OtherProgram other(folder.TargetFile());
            message = Convert(folder.Path());
        } else {
            message = Convert(folder.Path());
        }

        if (name == "read-only file") fs::permissions(folder.SourceFile(), fs::perms::owner_write, fs::perm_options::add);
        const std::string expected = c.lastLines(folder);
        const int lines = static_cast<int>(std::count(expected.begin(), expected.end(), '\r')) + 1;
        EXPECT_EQ(Tail(message, lines), expected) << message;
        if (c.sourceReadable) {
            EXPECT_EQ(folder.SourceRows(), sourceBefore);
        }
        if (!targetBefore.empty()) {
            EXPECT_EQ(folder.TargetRows(), targetBefore);
        }
    }
}

// A row the new database refuses ends the whole run with the row's place and the column, and leaves
// both databases as they were: the old one rolled back, the fresh target untouched (its mark "019"
// among its rows), no working copy and no fresh copy left.
TEST(RefusalTest, ARefusedRowEndsTheRunWithItsPlaceAndBothDatabasesStayAsTheyWere) {
    struct Case {
        const char* name;
        std::vector<std::string> sourceSql;
        std::string located;  // UTF-8
    };
    const std::vector<Case> cases = {
        {"a table copy",
         {"alter table contacts alter contact_name type varchar(120)",
          "insert into customer (idcust, company) values (5, 'c')",
          "insert into contacts (idcontacts, idcust, contact_name) values (7, 5, '" + std::string(100, 'k') + "')"},
         "Ошибка при копировании CONTACTS => CONT: запись IDCONTACTS = 7 таблицы CONTACTS, колонка CONT_NAME таблицы "
         "CONT: длина текста 100 символов, а колонка вмещает 80 символов."},
        {"a loop of the plan",
         {"alter table itempath alter path type varchar(300)",
          "insert into itempath (idpath, iditem, path) values (8, 1, '" + std::string(260, 'f') + "')"},
         "Ошибка при копировании ITEMPATH => MAT_FILE: запись IDPATH = 8 таблицы ITEMPATH, колонка MAT_FILE_NAME "
         "таблицы MAT_FILE: длина текста 260 символов, а колонка вмещает 250 символов."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFolder folder;
        for (const std::string& sql : c.sourceSql) folder.ExecSource(sql);
        const auto sourceBefore = folder.SourceRows();
        const auto targetBefore = folder.TargetRows();
        std::set<std::string> names = FileNames(folder.TargetFile().parent_path());
        names.insert("conversion-report.txt");
        SilentReporter reporter;

        const std::string message = ConversionError(folder.Path(), reporter, ConversionPhases());

        EXPECT_TRUE(message.ends_with("\n" + c.located +
                                      "\rИсправьте эту запись в базе данных Tarvik 1 и повторите конвертацию со "
                                      "свежей базой данных Tarvik 2."))
            << message;
        EXPECT_EQ(folder.SourceRows(), sourceBefore);
        EXPECT_EQ(folder.TargetRows(), targetBefore);
        EXPECT_EQ(FileNames(folder.TargetFile().parent_path()), names);
    }
}

// A row the clean-up itself made, which the old database never had (here the not-specified region it adds
// for a company with a country but no region), is told as such when the new database refuses it: never
// as a record to fix in the old database.
TEST(RefusalTest, ARowTheCleanupMadeIsToldAsTheConversionsOwn) {
    RunFolder folder;
    folder.ExecSource("set generator idregion to 40");
    folder.ExecSource("insert into country (idcountry, country) values (5, 'c')");
    folder.ExecSource("insert into customer (idcust, idcountry, idregion) values (1, 5, 0)");
    folder.ExecTarget("alter table TERR add constraint CK_TERR_TEST check (TERR_ID <> 41)");
    SilentReporter reporter;

    const std::string message = ConversionError(folder.Path(), reporter, ConversionPhases());

    EXPECT_NE(message.find("= 41 таблицы Region"), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with(
        "\rЭтой записи нет в базе данных Tarvik 1: запись «не указано» таблицы region: конвертация добавила её для "
        "записей таблицы customer, у которых указан idcountry, а idregion = 0. Исправьте в базе данных Tarvik 1 "
        "записи, из-за которых она добавлена или с которыми она не уживается в новой базе, и повторите "
        "конвертацию со свежей базой данных Tarvik 2."))
        << message;
    EXPECT_EQ(message.find("Исправьте эту запись"), std::string::npos) << message;
}

// An engine code not known as a row's fault (a site's trigger that runs a statement the engine refuses)
// stops a trial at the row, named, without saying the row is not the cause.
TEST(RefusalTest, AnUnknownEngineFailureAtARowStopsATrialNamingTheRow) {
    RunFolder folder;
    folder.ExecSource("insert into persp (idpersp, persp) values (7, 'p')");
    folder.ExecTarget("create trigger XPERSP_BI for PERSP active before insert position 0 as "
                      "begin execute statement 'select 1 from NO_SUCH_TABLE'; end");
    SilentReporter reporter;
    RunSettings settings;
    settings.workingFolder = folder.Path();
    ConversionRun run(reporter, settings, ConversionPhases(), RunKind::Trial);

    const std::string message = ErrorOf(run);

    EXPECT_NE(message.find("Конвертация остановилась на записи "), std::string::npos) << message;
    EXPECT_NE(message.find("= 7 таблицы Persp"), std::string::npos) << message;
    EXPECT_NE(message.find("по причине, которую программа не распознаёт"), std::string::npos) << message;
    EXPECT_EQ(message.find("её причина не в значениях записей"), std::string::npos) << message;
    EXPECT_EQ(message.find("Исправьте эту запись"), std::string::npos) << message;
}

TEST(InterruptTest, ASignalStopsTheRunAtItsNextReportAndTheOldDatabaseIsRolledBack) {
    RunFolder folder;
    const auto sourceBefore = folder.SourceRows();
    SilentReporter reporter;
    bool after = false;
    const std::string message = ConversionError(folder.Path(), reporter,
                                                {[](RunContext& run) {
                                                     run.sql11.Run("update ver set bodytest = 'changed'");
                                                     RequestInterrupt(SIGTERM);
                                                     run.reporter.ShowProgress("step");
                                                 },
                                                 [&](RunContext&) { after = true; }});
    ClearInterrupt();
    EXPECT_EQ(message, "Конвертация прервана сигналом SIGTERM.\rБаза данных Tarvik 1 осталась без изменений.");
    EXPECT_FALSE(after);
    EXPECT_EQ(reporter.lastStep, "");
    EXPECT_EQ(folder.SourceRows(), sourceBefore);
}

}  // namespace
}  // namespace qx::test
