#include "db/Connection.h"

#include <algorithm>
#include <fmt/format.h>
#include <ibase.h>

#include "db/Error.h"
#include "db/Statement.h"
#include "db/Status.h"
#include "db/Transaction.h"

namespace qx {

static_assert(sizeof(isc_db_handle) == sizeof(unsigned int));

namespace {

void AddDpbString(std::string& dpb, char item, const std::string& value) {
    if (value.size() > 255) throw Error("Connection parameter too long");
    dpb.push_back(item);
    dpb.push_back(static_cast<char>(value.size()));
    dpb += value;
}

std::string QuoteLiteral(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// An identifier that goes into DDL text: letters, digits and underscores only.
std::string CheckedName(const std::string& s) {
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum((unsigned char)c) || c == '_'; }))
        throw Error("Invalid character set name: " + s);
    return s;
}

}  // namespace

Connection::~Connection() {
    try {
        Close();
    } catch (...) {
    }
}

void Connection::SetParams(ConnectionParams params) {
    if (IsOpen()) throw Error("Cannot change the parameters of an open connection");
    params_ = std::move(params);
}

void Connection::Open() {
    if (IsOpen()) throw Error("Database is already open");
    if (params_.path.empty()) throw Error("Database path is empty");
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    AddDpbString(dpb, isc_dpb_user_name, params_.user_name);
    if (!params_.password.empty()) AddDpbString(dpb, isc_dpb_password, params_.password);
    if (!params_.lc_ctype.empty()) AddDpbString(dpb, isc_dpb_lc_ctype, params_.lc_ctype);
    if (params_.page_buffers > 0) {
        dpb.push_back(static_cast<char>(isc_dpb_num_buffers));
        dpb.push_back(4);
        for (int i = 0; i < 4; ++i) dpb.push_back(static_cast<char>((params_.page_buffers >> (8 * i)) & 0xff));
    }
    if (params_.forced_writes) {
        dpb.push_back(static_cast<char>(isc_dpb_force_write));
        dpb.push_back(1);
        dpb.push_back(*params_.forced_writes ? 1 : 0);
    }
    ISC_STATUS_ARRAY status;
    isc_db_handle h = 0;
    isc_attach_database(status, 0, params_.path.c_str(), &h, static_cast<short>(dpb.size()), dpb.data());
    CheckStatus(status);
    handle_ = h;

    // Lower the requested dialect to the database's own.
    char item = isc_info_db_sql_dialect;
    char buf[32] = {};
    isc_database_info(status, &h, 1, &item, sizeof buf, buf);
    int dbDialect = 1;
    if (!HasError(status) && buf[0] == isc_info_db_sql_dialect) {
        short len = static_cast<short>(isc_vax_integer(buf + 1, 2));
        dbDialect = static_cast<int>(isc_vax_integer(buf + 3, len));
    }
    dialect_ = std::min(params_.dialect, dbDialect);
}

void Connection::Close() {
    if (!IsOpen()) return;
    std::string firstError;
    // An active transaction is committed when its connection closes.
    for (Transaction* t : transactions_) {
        if (!t->IsActive()) continue;
        try {
            t->EndOnClose();
        } catch (const Error& e) {
            if (firstError.empty()) firstError = e.what();
        }
    }
    for (Statement* s : statements_) s->ReleaseOnClose();
    ISC_STATUS_ARRAY status;
    isc_db_handle h = handle_;
    isc_detach_database(status, &h);
    handle_ = 0;
    if (!firstError.empty()) throw Error(firstError);
    CheckStatus(status);
}

std::vector<std::string> Connection::AttachedUserNames() {
    if (!IsOpen()) throw Error("Database is not open");
    std::vector<char> buf(1024);
    ISC_STATUS_ARRAY status;
    char item = isc_info_user_names;
    for (;;) {
        isc_db_handle h = handle_;
        isc_database_info(status, &h, 1, &item, static_cast<short>(buf.size()), buf.data());
        CheckStatus(status);
        std::vector<std::string> names;
        bool truncated = false;
        size_t p = 0;
        while (p < buf.size()) {
            unsigned char code = static_cast<unsigned char>(buf[p]);
            if (code == isc_info_end) break;
            if (code == isc_info_truncated) {
                truncated = true;
                break;
            }
            size_t len = static_cast<size_t>(isc_vax_integer(&buf[p + 1], 2));
            if (code == isc_info_user_names && len > 0) {
                size_t nameLen = static_cast<unsigned char>(buf[p + 3]);
                names.emplace_back(&buf[p + 4], std::min(nameLen, len - 1));
            }
            p += 3 + len;
        }
        if (!truncated) return names;
        if (buf.size() >= 1 << 20) throw Error("Too many attachments to list");
        buf.resize(buf.size() * 4);
    }
}

bool Connection::ForcedWrites() {
    if (!IsOpen()) throw Error("Database is not open");
    char item = isc_info_forced_writes;
    char buf[16] = {};
    ISC_STATUS_ARRAY status;
    isc_db_handle h = handle_;
    isc_database_info(status, &h, 1, &item, sizeof buf, buf);
    CheckStatus(status);
    if (buf[0] != isc_info_forced_writes) throw Error("The database did not report its write mode");
    const short len = static_cast<short>(isc_vax_integer(buf + 1, 2));
    return isc_vax_integer(buf + 3, len) != 0;
}

void Connection::CreateDatabase(int dialect, const std::string& characterSet, int pageSize) {
    if (IsOpen()) throw Error("Database is already open");
    std::string sql = fmt::format("CREATE DATABASE {} USER {}", QuoteLiteral(params_.path), QuoteLiteral(params_.user_name));
    if (!params_.password.empty()) sql += " PASSWORD " + QuoteLiteral(params_.password);
    sql += fmt::format(" PAGE_SIZE {}", pageSize);
    if (!characterSet.empty()) sql += " DEFAULT CHARACTER SET " + CheckedName(characterSet);
    ISC_STATUS_ARRAY status;
    isc_db_handle h = 0;
    isc_tr_handle tr = 0;
    isc_dsql_execute_immediate(status, &h, &tr, 0, sql.c_str(), static_cast<unsigned short>(dialect), nullptr);
    CheckStatus(status);
    handle_ = h;
    dialect_ = dialect;
    if (!params_.lc_ctype.empty()) {  // reattach so the connection speaks the requested character set
        Close();
        Open();
    }
}

void Connection::DropDatabase() {
    if (!IsOpen()) throw Error("Database is not open");
    for (Transaction* t : transactions_)
        if (t->IsActive()) t->Rollback();
    for (Statement* s : statements_) s->ReleaseOnClose();
    ISC_STATUS_ARRAY status;
    isc_db_handle h = handle_;
    isc_drop_database(status, &h);
    CheckStatus(status);
    handle_ = 0;
}

void Connection::Register(Transaction* t) { transactions_.push_back(t); }
void Connection::Unregister(Transaction* t) { std::erase(transactions_, t); }
void Connection::Register(Statement* s) { statements_.push_back(s); }
void Connection::Unregister(Statement* s) { std::erase(statements_, s); }

}  // namespace qx
