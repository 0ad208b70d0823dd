// The console runner through the private server, stopped from outside: its last line is true of what
// became of the old database, and a second signal ends it at once when the server does not answer.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "db/Error.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "server/TestServer.h"
#include "shell/ChildProcess.h"
#include "shell/RunFolder.h"
#include "shell/core/SourceGenerators.h"
#include "tools/sample/SampleGenerator.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

// Shown once the run has drawn its fresh user key and before it draws its event type key.
const char* const kBetweenTheRunsDraws = "Оптимизация пользователей.";

class ServerStop : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        fs::remove(folder.SourceFile());
        MakeSourceDatabase(folder.SourceFile());
        FillSampleSource(SourceParams(folder.SourceFile()), SampleOptions{3, 1});
        folder.ExecSource("set generator idusers to 0");
    }

    // The console runner on the folder through the test server; `atStep(pid)` runs when it shows the
    // step between the run's draws.
    ChildOutcome Cli(const std::function<void(pid_t)>& atStep) {
        ChildOptions options;
        options.onLine = [&](pid_t pid, size_t, const std::string& line) {
            if (line == kBetweenTheRunsDraws) atStep(pid);
        };
        return RunChild({"/usr/bin/env", "QX_SERVER=" + TestServer().Address(), "ISC_USER=SYSDBA",
                         "ISC_PASSWORD=" + TestServer().Password(), QX_CLI_PATH, folder.Path().string()},
                        options);
    }

    ConnectionParams Source() const { return ThroughServer(SourceParams(folder.SourceFile())); }

    RunFolder folder;
};

// Another program's draw while the run stood still: the stopped run's last line no longer says the
// old database is unchanged, and no generator goes back below that program's keys. Without it, the
// run puts everything back and says so.
TEST_F(ServerStop, AStoppedRunsLastLineIsTrueOfTheOldDatabase) {
    struct Case {
        int signal;
        bool otherDraws;
        const char* last;
    };
    const Case cases[] = {
        {SIGINT, false, "База данных Tarvik 1 осталась без изменений."},
        {SIGTERM, true,
         "Строки базы данных Tarvik 1 остались без изменений, а её генераторы не все возвращены к прежним "
         "значениям: подробности в предупреждениях отчёта."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        const auto before = GeneratorValues(Source());
        const auto rowsBefore = EveryRowOf(Source());
        std::map<std::string, int64_t> theirs;

        const ChildOutcome stopped = Cli([&](pid_t pid) {
            kill(pid, SIGSTOP);
            if (c.otherDraws) {
                Connection other(Source());
                other.Open();
                Transaction tr(other);
                tr.Start();
                Statement st(other, tr);
                for (const char* generator : {"IDHITYPE", "IDUSERS"}) {
                    st.Run(std::string("select gen_id(") + generator + ", 1) from rdb$database");
                    theirs[generator] = st.Column(0).AsInt64();
                }
                st.Close();
                tr.Commit();
            }
            kill(pid, c.signal);
            kill(pid, SIGCONT);
        });

        EXPECT_EQ(stopped.exitCode, 128 + c.signal) << stopped.Joined();
        EXPECT_EQ(stopped.Last(), c.last) << stopped.Joined();
        EXPECT_EQ(EveryRowOf(Source()), rowsBefore);
        const auto now = GeneratorValues(Source());
        for (const auto& [name, value] : before) {
            if (theirs.count(name))
                EXPECT_GE(now.at(name), theirs.at(name)) << name;
            else
                EXPECT_EQ(now.at(name), value) << name;
        }
    }
}

// The server stops answering; the first Ctrl+C waits for a safe point that does not come, the second
// signal ends the program at once, without the run's end but saying so, and the engine undoes its work.
TEST_F(ServerStop, ASecondSignalEndsTheProgramAtOnceWhenTheServerDoesNotAnswer) {
    const auto rowsBefore = EveryRowOf(Source());
    std::mutex m;
    std::condition_variable ended;
    bool done = false;
    // Should the program not end, the server answers again after a while, so that the test ends too
    // and fails on what the program wrote.
    std::thread guard([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!ended.wait_for(lock, std::chrono::seconds(120), [&] { return done; })) kill(TestServer().Pid(), SIGCONT);
    });

    const ChildOutcome stopped = Cli([&](pid_t pid) {
        kill(TestServer().Pid(), SIGSTOP);
        kill(pid, SIGINT);
        kill(pid, SIGTERM);
    });

    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    ended.notify_one();
    guard.join();
    kill(TestServer().Pid(), SIGCONT);
    // Both signals come at once: the exit code is that of the one a thread of the program took first.
    EXPECT_TRUE(stopped.exitCode == 128 + SIGINT || stopped.exitCode == 128 + SIGTERM)
        << stopped.exitCode << "\n" << stopped.Joined();
    // No run's end, but a last word of what becomes of the databases.
    EXPECT_EQ(stopped.Joined().find("Конвертация прервана"), std::string::npos) << stopped.Joined();
    EXPECT_NE(stopped.Joined().find("Повторный сигнал остановки: программа завершена сразу"), std::string::npos)
        << stopped.Joined();
    EXPECT_NE(stopped.Joined().find("Генераторы старой базы, которые конвертация подняла, останутся поднятыми"),
              std::string::npos)
        << stopped.Joined();
    EXPECT_EQ(EveryRowOf(Source()), rowsBefore);
}

}  // namespace
}  // namespace qx::test
