// Each kind of failure as the engine really gives it, provoked on the embedded engine and through the
// private server: its codes and the names it fills in tell the kind, so that a row is blamed only for
// what its own values caused.
#include "db/FailureCause.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "server/TestServer.h"
#include "shell/RunFolder.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

// A file even root may not write, for as long as the object lives (chattr +i, ext2/3/4).
class Unwritable {
public:
    explicit Unwritable(fs::path file) : file_(std::move(file)) {
        // The exit status decides: when chattr fails, the constructor throws, so the destructor
        // never runs and no flag is left to clear.
        if (std::system(("chattr +i '" + file_.string() + "'").c_str()) != 0)
            throw std::runtime_error("the file could not be made unwritable: chattr +i needs root on ext2/3/4");
    }
    // An immutable file can be neither written nor deleted, so the flag has to come off even when
    // the provocation throws; stack unwinding sees to that.
    ~Unwritable() { std::system(("chattr -i '" + file_.string() + "'").c_str()); }
    // A copy's destructor would clear the flag while the original still counts on it.
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;

private:
    fs::path file_;
};

struct Provoked {
    const char* name;
    std::function<void(RunFolder&)> provoke;  // fails with the engine's error
    FailureCause cause;
    EnvironmentPart part;
    // Set only where the engine's message names the right, the kind of object and the object; left
    // empty, the test demands that MissingRightOf finds nothing.
    std::optional<MissingRight> right = std::nullopt;
};

class ProvokedFailures : public ServerTest {};

TEST_F(ProvokedFailures, EachIsToldByWhatTheEngineSays) {
    using C = FailureCause;
    using P = EnvironmentPart;
    const Provoked cases[] = {
        {"text too long",
         [](RunFolder& f) {
             // Gives the update a row to work on; with an empty table it would change nothing and
             // succeed.
             f.ExecSource("insert into users (iduser, name) values (5, 'u')");
             f.ExecSource("update users set name = '" + std::string(60, 'x') + "'");
         },
         C::RowValues, P::None},
        {"NULL in a NOT NULL column",
         [](RunFolder& f) { f.ExecSource("insert into users (iduser, name) values (null, 'u')"); }, C::RowValues,
         P::None},
        {"key already there",
         [](RunFolder& f) {
             f.ExecSource("insert into users (iduser, name) values (5, 'u')");
             f.ExecSource("insert into users (iduser, name) values (5, 'v')");
         },
         C::RowValues, P::None},
        {"not a number", [](RunFolder& f) { f.ExecSource("insert into users (iduser) values ('five')"); },
         C::RowValues, P::None},
        {"a table unknown when the statement runs",
         [](RunFolder& f) {
             // The inner select is only text until the block runs, so the missing table comes up
             // at execution and not when the block is prepared.
             f.ExecTarget("execute block as declare x integer; begin "
                          "execute statement 'select 1 from NO_SUCH_TABLE' into x; end");
         },
         C::Other, P::None},
        {"another program's lock",
         [](RunFolder& f) {
             Connection holder(SourceParams(f.SourceFile()));
             holder.Open();
             Transaction held(holder);
             held.Start();
             // Never committed, so the changed row stays locked while the second update tries it.
             // On the way out the transaction goes before its connection, being declared after it.
             Statement(holder, held).Run("update ver set bodytest = 'held'");
             f.ExecSource("update ver set bodytest = 'mine'");
         },
         C::Environment, P::Lock},
        {"a database file that may not be written",
         [](RunFolder& f) {
             const Unwritable unwritable(f.TargetFile());
             // Setting the column to itself keeps the values but still makes the engine write.
             ExecOn(TargetParams(f.TargetFile()), "update main set main_value = main_value");
         },
         C::Environment, P::Disk},
        {"no right to read a table",
         [](RunFolder& f) { ExecOn(AsPlainUser(SourceParams(f.SourceFile())), "select count(*) from customer"); },
         C::Privilege, P::None, MissingRight{"SELECT", "TABLE", "CUSTOMER"}},
        {"no right to draw from a generator",
         [](RunFolder& f) {
             // Unquoted names are folded to upper case by the engine, so idusers is expected back
             // as IDUSERS.
             ExecOn(AsPlainUser(SourceParams(f.SourceFile())), "select gen_id(idusers, 1) from rdb$database");
         },
         C::Privilege, P::None, MissingRight{"USAGE", "GENERATOR", "IDUSERS"}},
        {"no right to change a table",
         [](RunFolder& f) {
             GrantPlainUser(f.TargetFile(), false);
             ExecOn(AsPlainUser(TargetParams(f.TargetFile())), "alter table WRK add QX$PROBE integer");
         },
         C::Privilege, P::None, MissingRight{"ALTER", "TABLE", "WRK"}},
        {"what only the owner may: synchronous writes",
         [](RunFolder& f) {
             GrantPlainUser(f.TargetFile(), true);
             ConnectionParams params = AsPlainUser(TargetParams(f.TargetFile()));
             params.forced_writes = false;
             // Opening is itself the step that fails, with no statement sent. The refusal counts
             // as Other and yields no missing right, although it is about who the user is.
             Connection(params).Open();
         },
         C::Other, P::None},
    };
    // The user exists once any database has granted it something.
    {
        // Without this the two cases that log in as the plain user with no grant of their own
        // could fail at the login instead of at the right.
        RunFolder folder;
        GrantPlainUser(folder.TargetFile(), false);
    }
    for (const Provoked& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps them apart: two of them insert iduser 5, which would
        // clash in a shared database.
        RunFolder folder;
        std::optional<Error> failure;
        try {
            c.provoke(folder);
        } catch (const Error& e) {
            // Kept so that the checks run after the provocation's connections and file flag are
            // gone. The runtime_error from Unwritable is not caught here and fails the test, so it
            // can't pass for an engine error.
            failure = e;
        }
        ASSERT_TRUE(failure) << "nothing failed";
        // Codes show that the engine itself refused, and not the client code.
        EXPECT_FALSE(failure->EngineCodes().empty()) << failure->what();
        EXPECT_EQ(CauseOf(*failure), c.cause) << failure->what();
        EXPECT_EQ(EnvironmentPartOf(*failure), c.part) << failure->what();
        const std::optional<MissingRight> right = MissingRightOf(*failure);
        // Must stop the test on a mismatch, since c.right is dereferenced below whenever a right
        // was found.
        ASSERT_EQ(right.has_value(), c.right.has_value()) << failure->what();
        if (right) {
            EXPECT_EQ(right->right, c.right->right);
            EXPECT_EQ(right->kind, c.right->kind);
            EXPECT_EQ(right->object, c.right->object);
        }
    }
}

}  // namespace
}  // namespace qx::test
