#include "db/Connection.h"

#include <algorithm>
#include <cctype>

#include "db/ClientApi.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Handles.h"
#include "db/InfoBuffer.h"
#include "db/ServerFacts.h"
#include "db/Statement.h"
#include "db/Status.h"
#include "db/Transaction.h"
#include "platform/System.h"

namespace qx {

namespace {

void AddDpbString(std::string& dpb, char item, const std::string& value) {
    if (value.size() > 255) throw Error(ToCp1251("Слишком длинный параметр подключения к базе данных (больше 255 байт)."));
    dpb.push_back(item);
    dpb.push_back(static_cast<char>(value.size()));
    dpb += value;
}

void AddDpbInteger(std::string& dpb, char item, int value) {
    dpb.push_back(item);
    dpb.push_back(4);
    for (int i = 0; i < 4; ++i) dpb.push_back(static_cast<char>((static_cast<unsigned>(value) >> (8 * i)) & 0xff));
}

// What every attachment and creation says: who, and in which character set; and that the file name
// is UTF-8, where the client understands that. It carries the password: room enough for every item
// from the start, so that no reallocation leaves a copy behind, and wiped after use (WipedOnExit).
std::string LoginDpb(const ConnectionParams& params, bool utf8FileName) {
    std::string dpb;
    dpb.reserve(1024);
    dpb.push_back(static_cast<char>(isc_dpb_version1));
    if (utf8FileName) {
        dpb.push_back(static_cast<char>(isc_dpb_utf8_filename));
        dpb.push_back(0);
    }
    AddDpbString(dpb, isc_dpb_user_name, params.user_name);
    if (!params.password.empty()) AddDpbString(dpb, isc_dpb_password, params.password.Text());
    if (!params.lc_ctype.empty()) AddDpbString(dpb, isc_dpb_lc_ctype, params.lc_ctype);
    return dpb;
}

// A parameter block that carried a password, wiped however the call ends.
class WipedOnExit {
public:
    explicit WipedOnExit(std::string& text) : text_(text) {}
    ~WipedOnExit() { WipeText(text_); }
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;

private:
    std::string& text_;
};

// The name the client opens: "host/port:" and the file name in the form the client takes.
std::string ClientDatabaseName(const ConnectionParams& params, bool utf8) {
    if (params.path.empty()) throw Error(ToCp1251("Не задан путь к файлу базы данных."));
    const std::optional<std::string> file = os::ClientFileName(params.path, utf8);
    if (!file)
        throw Error(ToCp1251("Путь к базе данных ") + params.NameForMessages() +
                    ToCp1251(" содержит буквы, которые эта клиентская библиотека не может передать серверу.\r"
                             "Переложите файл в папку с латинским именем или используйте клиент Firebird 2.5 или новее."));
    return params.server.empty() ? *file : params.server + ":" + *file;
}

// An identifier that goes into DDL text: letters, digits and underscores only.
std::string CheckedName(const std::string& s) {
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum((unsigned char)c) || c == '_'; }))
        throw Error(ToCp1251("Недопустимое имя набора символов: ") + s);
    return s;
}

}  // namespace

std::string ConnectionParams::ConnectionString() const {
    const std::u8string u8 = path.u8string();
    const std::string file(reinterpret_cast<const char*>(u8.data()), u8.size());
    return server.empty() ? file : server + ":" + file;
}

std::string ConnectionParams::NameForMessages() const {
    const std::string text = ConnectionString();
    return os::Utf8ToCp1251(text).value_or(text);
}

Connection::Connection() : handle_(std::make_unique<Handle>()) {}

Connection::Connection(ConnectionParams params)
    : params_(std::move(params)), name_(params_.ConnectionString()), handle_(std::make_unique<Handle>()) {}

Connection::~Connection() {
    try {
        Close();
    } catch (...) {
    }
    for (Transaction* t : transactions_) t->db_ = nullptr;
    for (Statement* s : statements_) s->db_ = nullptr;
}

bool Connection::IsOpen() const { return handle_->value != 0; }

void Connection::SetParams(ConnectionParams params) {
    if (IsOpen()) throw Error(ToCp1251("Нельзя менять параметры открытого подключения к базе данных."));
    params_ = std::move(params);
    name_ = params_.ConnectionString();
}

void Connection::Open() {
    if (IsOpen()) throw Error(ToCp1251("База данных ") + params_.NameForMessages() + ToCp1251(" уже открыта."));
    const ClientApi& client = Client();
    const std::string name = ClientDatabaseName(params_, client.takesUtf8FileNames);
    std::string dpb = LoginDpb(params_, client.takesUtf8FileNames);
    const WipedOnExit wiped(dpb);
    if (params_.page_buffers > 0) AddDpbInteger(dpb, isc_dpb_num_buffers, params_.page_buffers);
    if (params_.forced_writes) {
        dpb.push_back(static_cast<char>(isc_dpb_force_write));
        dpb.push_back(1);
        dpb.push_back(*params_.forced_writes ? 1 : 0);
    }
    ISC_STATUS_ARRAY status;
    isc_db_handle h = 0;
    client.isc_attach_database(status, 0, name.c_str(), &h, static_cast<short>(dpb.size()), dpb.data());
    os::ReclaimStopHandlers();  // the client's first attachment takes SIGINT and SIGTERM for itself
    CheckStatus(status, name_);
    TakeAttachment({h});
}

void Connection::TakeAttachment(Handle attached) {
    *handle_ = attached;
    try {
        ReadServerFacts();
    } catch (...) {
        ISC_STATUS_ARRAY ignored;
        Client().isc_detach_database(ignored, &handle_->value);
        handle_->value = 0;
        throw;
    }
}

std::string Connection::Info(char item, std::size_t room) {
    std::string buffer(room, '\0');
    ISC_STATUS_ARRAY status;
    Client().isc_database_info(status, &handle_->value, 1, &item, static_cast<short>(buffer.size()), buffer.data());
    CheckStatus(status, name_);
    return buffer;
}

void Connection::ReadServerFacts() {
    // The requested dialect is lowered to the database's own, unless asked to be kept (dialect 3 on a
    // dialect 1 database sees generators as 64-bit values, which dialect 1 cuts to 32 bits).
    const int own = DialectFromAnswer(Info(isc_info_db_sql_dialect, 32), params_.NameForMessages());
    dialect_ = params_.keepsDialect ? params_.dialect : std::min(params_.dialect, own);

    // What the server is: the classic version text, and Firebird's own where the server knows the
    // item (an older one answers with an error item, or refuses).
    const std::string version = VersionFromAnswer(Info(isc_info_version, 512), isc_info_version);
    std::string firebirdVersion;
    try {
        firebirdVersion =
            VersionFromAnswer(Info(static_cast<char>(isc_info_firebird_version), 512), isc_info_firebird_version);
    } catch (const Error&) {
    }
    serverVersion_ = firebirdVersion.empty() ? version : firebirdVersion;
    profile_ = params_.engine ? *params_.engine : EngineProfile::FromVersionText(firebirdVersion, version);
}

void Connection::ReleaseAll() {
    for (Statement* s : statements_) s->ReleaseOnClose();
    for (Transaction* t : transactions_) t->handle_->value = 0;
}

void Connection::Close() {
    if (!IsOpen()) return;
    std::string firstError;
    // Nothing is committed on the way out: the old database's clean-up must never become durable.
    for (Transaction* t : transactions_) {
        if (!t->IsActive()) continue;
        try {
            t->Rollback();
        } catch (const Error& e) {
            if (firstError.empty()) firstError = e.what();
        }
    }
    ReleaseAll();
    // A transaction that could not be rolled back keeps the engine from detaching; the handle is given
    // up all the same, and the engine undoes that work when the attachment goes with the process.
    ISC_STATUS_ARRAY status;
    Client().isc_detach_database(status, &handle_->value);
    handle_->value = 0;
    if (!firstError.empty()) throw Error(firstError, {}, name_);
    CheckStatus(status, name_);
}

std::vector<std::string> Connection::AttachedUserNames() {
    if (!IsOpen()) throw Error(ToCp1251("База данных ") + params_.NameForMessages() + ToCp1251(" не открыта."));
    for (std::size_t room = 1024;; room *= 4) {
        const std::string answer = Info(isc_info_user_names, room);
        const InfoBuffer info(answer.data(), answer.size());
        if (info.Truncated()) {
            if (room >= 1 << 20)
                throw Error(ToCp1251("Слишком много подключений к базе данных ") + params_.NameForMessages() + ".");
            continue;
        }
        std::vector<std::string> names;
        info.ForEach([&](const InfoBuffer::Item& item) {
            if (item.code != isc_info_user_names || item.value.empty()) return;
            const std::size_t length = static_cast<unsigned char>(item.value[0]);
            names.emplace_back(item.value.substr(1, std::min(length, item.value.size() - 1)));
        });
        return names;
    }
}

bool Connection::ForcedWrites() {
    if (!IsOpen()) throw Error(ToCp1251("База данных ") + params_.NameForMessages() + ToCp1251(" не открыта."));
    const std::string answer = Info(isc_info_forced_writes, 16);
    const auto value = InfoBuffer(answer.data(), answer.size()).IntegerItem(isc_info_forced_writes);
    if (!value)
        throw Error(ToCp1251("Сервер не сообщил режим записи базы данных ") + params_.NameForMessages() + ".");
    return *value != 0;
}

void Connection::CreateDatabase(int dialect, const std::string& characterSet, int pageSize) {
    if (IsOpen()) throw Error(ToCp1251("База данных ") + params_.NameForMessages() + ToCp1251(" уже открыта."));
    const ClientApi& client = Client();
    const std::string name = ClientDatabaseName(params_, client.takesUtf8FileNames);
    std::string dpb = LoginDpb(params_, client.takesUtf8FileNames);
    const WipedOnExit wiped(dpb);
    AddDpbInteger(dpb, isc_dpb_page_size, pageSize);
    AddDpbInteger(dpb, isc_dpb_sql_dialect, dialect);
    if (!characterSet.empty()) AddDpbString(dpb, isc_dpb_set_db_charset, CheckedName(characterSet));
    ISC_STATUS_ARRAY status;
    isc_db_handle h = 0;
    client.isc_create_database(status, 0, name.c_str(), &h, static_cast<short>(dpb.size()), dpb.data(), 0);
    os::ReclaimStopHandlers();
    CheckStatus(status, name_);
    TakeAttachment({h});
    dialect_ = dialect;
}

void Connection::DropDatabase() {
    if (!IsOpen()) throw Error(ToCp1251("База данных ") + params_.NameForMessages() + ToCp1251(" не открыта."));
    for (Transaction* t : transactions_)
        if (t->IsActive()) t->Rollback();
    for (Statement* s : statements_) s->ReleaseOnClose();
    ISC_STATUS_ARRAY status;
    Client().isc_drop_database(status, &handle_->value);
    CheckStatus(status, name_);
    handle_->value = 0;
}

void Connection::Register(Transaction* t) { transactions_.push_back(t); }
void Connection::Unregister(Transaction* t) { std::erase(transactions_, t); }
void Connection::Register(Statement* s) { statements_.push_back(s); }
void Connection::Unregister(Statement* s) { std::erase(statements_, s); }

}  // namespace qx
