/*
 * Checks how a failed statement is sorted by the engine's status codes into a cause and, where the
 * environment is to blame, into the part of it that failed. One table lists code sequences with
 * the expected answers; the test builds an Error from each and asks CauseOf and EnvironmentPartOf.
 */
#include "db/FailureCause.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/ClientApi.h"
#include "db/Error.h"

namespace qx {
namespace {

struct CodeCase {
    const char* name;
    std::vector<long> codes;  // as the engine's status vector gives them, in order
    FailureCause cause;
    // None in every row whose cause is not Environment, and a real part in every row where it is.
    EnvironmentPart part;
    // Needed because isc_no_priv alone does not tell a file that may not be opened from a table
    // that may not be read; the words do. Rows that leave it out get an empty list.
    std::vector<std::string> noPrivTexts = {};  // what the engine said with isc_no_priv
};

// Each failure is told by its codes alone: the row's own values keep their location, the environment
// never asks to fix a record, and an environment code anywhere wins.
TEST(FailureCause, EachFailureIsToldByItsEngineCodes) {
    using C = FailureCause;
    using P = EnvironmentPart;
    // Position does not decide: in the row where a refused value meets a full disk,
    // isc_arith_except stands first and the answer is still Environment with Disk. An empty list
    // of codes gives Other.
    const std::vector<CodeCase> cases = {
        {"text too long", {isc_arith_except, isc_string_truncation, isc_trunc_limits}, C::RowValues, P::None},
        {"number out of range", {isc_arith_except, isc_numeric_out_of_range}, C::RowValues, P::None},
        {"not a number", {isc_convert_error}, C::RowValues, P::None},
        {"NULL in NOT NULL", {isc_not_valid_for_var}, C::RowValues, P::None},
        {"check", {isc_check_constraint}, C::RowValues, P::None},
        {"key already there", {isc_unique_key_violation}, C::RowValues, P::None},
        {"trigger's exception", {isc_except}, C::RowValues, P::None},
        {"full disk", {isc_io_error, isc_io_write_err}, C::Environment, P::Disk},
        {"full disk in a batch", {isc_dsql_error, isc_io_error, isc_io_write_err}, C::Environment, P::Disk},
        {"unreadable file", {isc_io_error, isc_io_read_err}, C::Environment, P::Disk},
        {"temporary file", {isc_io_error, isc_io_create_err}, C::Environment, P::Disk},
        {"no right to the file", {isc_no_priv}, C::Environment, P::Disk, {"read-write", "database", "/w/1/Qx.gdb"}},
        {"no right to a table", {isc_no_priv}, C::Privilege, P::None, {"SELECT", "TABLE", "CUSTOMER"}},
        {"no right to change a table", {isc_no_meta_update, isc_no_priv}, C::Privilege, P::None,
         {"ALTER", "TABLE", "WRK"}},
        {"read-only database", {isc_read_only_database}, C::Environment, P::Disk},
        {"server gone", {isc_network_error, isc_net_read_err}, C::Environment, P::Connection},
        {"connection lost", {isc_conn_lost}, C::Environment, P::Connection},
        {"attachment gone", {isc_att_shutdown}, C::Environment, P::Server},
        {"lock conflict", {isc_lock_conflict, isc_update_conflict}, C::Environment, P::Lock},
        {"deadlock", {isc_deadlock}, C::Environment, P::Lock},
        {"lock timeout", {isc_lock_timeout}, C::Environment, P::Lock},
        {"database shut down", {isc_shutdown}, C::Environment, P::Server},
        {"shutdown under way", {isc_shutinprog}, C::Environment, P::Server},
        {"cancelled", {isc_cancelled}, C::Environment, P::Server},
        {"no memory", {isc_virmemexh}, C::Environment, P::Memory},
        {"full disk while a row is refused", {isc_arith_except, isc_io_error, isc_io_write_err}, C::Environment, P::Disk},
        {"table unknown", {isc_dsql_error, isc_dsql_relation_err}, C::Other, P::None},
        {"no code: our own reader", {}, C::Other, P::None},
    };
    for (const CodeCase& c : cases) {
        // Names the row in a failure, as all rows share the same two expectations.
        SCOPED_TRACE(c.name);
        std::vector<Error::EngineArgument> texts;
        for (const std::string& text : c.noPrivTexts) texts.push_back({isc_no_priv, text});
        // The message is the same in every case, so the answer can only come from the codes and
        // their arguments.
        const Error failure("engine text", c.codes, "db", texts);
        EXPECT_EQ(CauseOf(failure), c.cause);
        EXPECT_EQ(EnvironmentPartOf(failure), c.part);
    }
}

}  // namespace
}  // namespace qx
