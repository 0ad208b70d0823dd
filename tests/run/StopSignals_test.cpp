// Ctrl+C and SIGTERM stay the program's own once the database client is in use.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "db/Connection.h"
#include "db/Error.h"
#include "run/Interrupt.h"

namespace qx::test {
namespace {

// The client puts a handler of its own over SIGINT and SIGTERM at its first attachment, which wakes a
// thread of the client's; a program ending while that thread runs (a Ctrl+C at the password question)
// crashed. In a child process of its own, as a program: the handler after a refused attachment is the
// one installed before it, and a Ctrl+C followed at once by the end ends cleanly, many times over, since
// the crash was a race.
TEST(StopSignals, StayTheProgramsOwnOnceTheClientHasAttached) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int run = 0; run < 20; ++run) {
        EXPECT_EXIT(
            {
                InstallInterruptHandlers();
                struct sigaction before {};
                sigaction(SIGINT, nullptr, &before);
                ConnectionParams params;
                params.server = "127.0.0.1/1";  // nobody listens there: the attachment is refused
                params.path = "/nowhere.gdb";
                Connection connection(std::move(params));
                try {
                    connection.Open();
                } catch (const Error&) {
                }
                struct sigaction after {};
                sigaction(SIGINT, nullptr, &after);
                if (after.sa_handler != before.sa_handler) std::exit(4);
                std::raise(SIGINT);
                std::exit(InterruptSignal() == SIGINT ? 0 : 3);
            },
            testing::ExitedWithCode(0), "")
            << "run " << run;
    }
}

}  // namespace
}  // namespace qx::test
