#include "db/Connection.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstring>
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

void AddDpbInteger(std::string& dpb, char item, int value) {
    dpb.push_back(item);
    dpb.push_back(4);
    for (int i = 0; i < 4; ++i) dpb.push_back(static_cast<char>((static_cast<unsigned>(value) >> (8 * i)) & 0xff));
}

// What every attachment and creation says: who, in which character set, and that the path is UTF-8
// (paths come from the system as UTF-8 bytes; said so, the engine takes them as they are).
std::string LoginDpb(const ConnectionParams& params) {
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    dpb.push_back(static_cast<char>(isc_dpb_utf8_filename));
    dpb.push_back(0);
    AddDpbString(dpb, isc_dpb_user_name, params.user_name);
    if (!params.password.empty()) AddDpbString(dpb, isc_dpb_password, params.password);
    if (!params.lc_ctype.empty()) AddDpbString(dpb, isc_dpb_lc_ctype, params.lc_ctype);
    return dpb;
}

// An identifier that goes into DDL text: letters, digits and underscores only.
std::string CheckedName(const std::string& s) {
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum((unsigned char)c) || c == '_'; }))
        throw Error("Invalid character set name: " + s);
    return s;
}

}  // namespace

void UseUtf8FileNames() {
    // The client converts file names between UTF-8 and the character type of the process, and
    // keeps the first one it sees; under the "C" locale a Cyrillic folder name cannot be opened.
    static const bool done = [] {
        const char* codeset = nl_langinfo(CODESET);
        if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0)) return true;
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
            if (std::setlocale(LC_CTYPE, name)) return true;
        return false;
    }();
    (void)done;
}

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
    UseUtf8FileNames();
    std::string dpb = LoginDpb(params_);
    if (params_.page_buffers > 0) AddDpbInteger(dpb, isc_dpb_num_buffers, params_.page_buffers);
    if (params_.forced_writes) {
        dpb.push_back(static_cast<char>(isc_dpb_force_write));
        dpb.push_back(1);
        dpb.push_back(*params_.forced_writes ? 1 : 0);
    }
    ISC_STATUS_ARRAY status;
    isc_db_handle h = 0;
    isc_attach_database(status, 0, params_.path.c_str(), &h, static_cast<short>(dpb.size()), dpb.data());
    CheckStatus(status, params_.path);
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
    CheckStatus(status, params_.path);
}

std::vector<std::string> Connection::AttachedUserNames() {
    if (!IsOpen()) throw Error("Database is not open");
    std::vector<char> buf(1024);
    ISC_STATUS_ARRAY status;
    char item = isc_info_user_names;
    for (;;) {
        isc_db_handle h = handle_;
        isc_database_info(status, &h, 1, &item, static_cast<short>(buf.size()), buf.data());
        CheckStatus(status, params_.path);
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
    CheckStatus(status, params_.path);
    if (buf[0] != isc_info_forced_writes) throw Error("The database did not report its write mode");
    const short len = static_cast<short>(isc_vax_integer(buf + 1, 2));
    return isc_vax_integer(buf + 3, len) != 0;
}

void Connection::CreateDatabase(int dialect, const std::string& characterSet, int pageSize) {
    if (IsOpen()) throw Error("Database is already open");
    UseUtf8FileNames();
    std::string dpb = LoginDpb(params_);
    AddDpbInteger(dpb, isc_dpb_page_size, pageSize);
    AddDpbInteger(dpb, isc_dpb_sql_dialect, dialect);
    if (!characterSet.empty()) AddDpbString(dpb, isc_dpb_set_db_charset, CheckedName(characterSet));
    ISC_STATUS_ARRAY status;
    isc_db_handle h = 0;
    isc_create_database(status, 0, params_.path.c_str(), &h, static_cast<short>(dpb.size()), dpb.data(), 0);
    CheckStatus(status, params_.path);
    handle_ = h;
    dialect_ = dialect;
}

void Connection::DropDatabase() {
    if (!IsOpen()) throw Error("Database is not open");
    for (Transaction* t : transactions_)
        if (t->IsActive()) t->Rollback();
    for (Statement* s : statements_) s->ReleaseOnClose();
    ISC_STATUS_ARRAY status;
    isc_db_handle h = handle_;
    isc_drop_database(status, &h);
    CheckStatus(status, params_.path);
    handle_ = 0;
}

void Connection::Register(Transaction* t) { transactions_.push_back(t); }
void Connection::Unregister(Transaction* t) { std::erase(transactions_, t); }
void Connection::Register(Statement* s) { statements_.push_back(s); }
void Connection::Unregister(Statement* s) { std::erase(statements_, s); }

}  // namespace qx
