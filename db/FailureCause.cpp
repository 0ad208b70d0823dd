#include "db/FailureCause.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "db/AsciiCase.h"
#include "db/ClientApi.h"
#include "db/Error.h"

namespace qx {

namespace {

struct PartCodes {
    EnvironmentPart part;
    std::initializer_list<long> codes;
};

// In this order: a failure that names a file and the connection both is the file's. isc_no_priv is
// the disk's only for a database file (FileAccessDenied); for a table or generator it is a right.
const PartCodes kEnvironment[] = {
    {EnvironmentPart::Disk,
     {isc_io_error, isc_io_read_err, isc_io_write_err, isc_io_create_err, isc_io_access_err, isc_sys_request,
      isc_read_only_database}},
    {EnvironmentPart::Connection,
     {isc_network_error, isc_net_read_err, isc_net_write_err, isc_conn_lost, isc_lost_db_connection,
      isc_bad_db_handle}},
    {EnvironmentPart::Lock, {isc_lock_conflict, isc_deadlock, isc_update_conflict, isc_lock_timeout}},
    {EnvironmentPart::Server, {isc_shutdown, isc_shutinprog, isc_att_shutdown, isc_cancelled}},
    {EnvironmentPart::Memory, {isc_virmemexh}},
};

constexpr std::initializer_list<long> kRowValues = {
    isc_convert_error,     isc_arith_except,         isc_string_truncation, isc_numeric_out_of_range,
    isc_date_range_exceeded, isc_transliteration_failed, isc_malformed_string, isc_expression_eval_err,
    isc_not_valid,         isc_not_valid_for_var,    isc_check_constraint,  isc_unique_key_violation,
    isc_no_dup,            isc_foreign_key,          isc_except,            isc_integ_fail,
};

bool Any(const Error& failure, std::initializer_list<long> codes) {
    return std::any_of(codes.begin(), codes.end(), [&](long code) { return failure.HasEngineCode(code); });
}

// "no permission for read-write access to database <file>": the file, not a right of SQL.
bool FileAccessDenied(const Error& failure) {
    const std::vector<std::string> said = failure.EngineArguments(isc_no_priv);
    return said.size() >= 2 && EqualsNoCase(said[1], "database");
}

}  // namespace

EnvironmentPart EnvironmentPartOf(const Error& failure) {
    if (FileAccessDenied(failure)) return EnvironmentPart::Disk;
    for (const PartCodes& p : kEnvironment)
        if (Any(failure, p.codes)) return p.part;
    return EnvironmentPart::None;
}

FailureCause CauseOf(const Error& failure) {
    if (EnvironmentPartOf(failure) != EnvironmentPart::None) return FailureCause::Environment;
    if (failure.HasEngineCode(isc_no_priv)) return FailureCause::Privilege;
    if (Any(failure, kRowValues)) return FailureCause::RowValues;
    return FailureCause::Other;
}

std::optional<MissingRight> MissingRightOf(const Error& failure) {
    if (CauseOf(failure) != FailureCause::Privilege) return std::nullopt;
    std::vector<std::string> said = failure.EngineArguments(isc_no_priv);
    said.resize(3);  // an engine that named less leaves the rest empty
    return MissingRight{said[0], said[1], said[2]};
}

}  // namespace qx
