#include "db/Statement.h"

#include <algorithm>
#include <fmt/format.h>
#include <optional>

#include "db/AsciiCase.h"
#include "db/Connection.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Handles.h"
#include "db/InfoBuffer.h"
#include "db/InputRow.h"
#include "db/NamedParams.h"
#include "db/OutputRow.h"
#include "db/PreparedTexts.h"
#include "db/ReadAhead.h"
#include "db/Status.h"
#include "db/Transaction.h"

namespace qx {

namespace {

// The first line of a statement, for messages.
std::string Beginning(const std::string& text) {
    std::string line = text.substr(0, std::min(text.find_first_of("\r\n"), std::size_t{120}));
    return line.size() < text.size() ? line + "..." : line;
}

}  // namespace

struct Statement::Impl {
    isc_stmt_handle handle = 0;
    bool prepared = false;
    int type = 0;  // isc_info_sql_stmt_*
    bool cursorOpen = false;
    bool atEnd = true;
    int64_t rowsAffected = -1;
    bool rowsAffectedPending = false;  // asked of the engine only when wanted: a round trip through a server

    Descriptor columns;
    OutputRow row;
    Descriptor markers;
    InputRow inputs;
    std::vector<std::pair<std::string, std::vector<int>>> params;  // name -> marker positions

    std::optional<qx::ReadAhead> ahead;  // set while a thread reads the rows ahead
};

Statement::Statement(Connection& db, Transaction& tr) : db_(db), tr_(tr), impl_(std::make_unique<Impl>()) {
    db_.Register(this);
}

Statement::~Statement() {
    StopReadAhead();
    if (db_.IsOpen()) FreeHandle();
    db_.Unregister(this);
}

void Statement::FreeHandle() noexcept {
    if (impl_->handle) {
        ISC_STATUS_ARRAY status;
        Client().isc_dsql_free_statement(status, &impl_->handle, DSQL_drop);
    }
    impl_->handle = 0;
    impl_->prepared = false;
}

void Statement::ReleaseOnClose() {
    StopReadAhead();
    if (impl_->rowsAffectedPending) {
        try {
            RowsAffected();
        } catch (const Error&) {
            impl_->rowsAffected = -1;
        }
    }
    FreeHandle();
    impl_->cursorOpen = false;
    impl_->atEnd = true;
}

void Statement::SetText(std::string text) {
    Close();
    impl_->rowsAffected = -1;
    impl_->rowsAffectedPending = false;
    if (text == text_ && impl_->prepared) {  // same text: keep the prepared statement, forget the values
        impl_->inputs.Clear();
        return;
    }
    if (db_.IsOpen()) FreeHandle();
    impl_->handle = 0;
    impl_->prepared = false;
    text_ = std::move(text);
}

void Statement::Prepare() {
    if (impl_->prepared) return;
    const std::string& database = db_.Name();
    if (!db_.IsOpen())
        throw Error(ToCp1251("База данных ") + db_.Params().NameForMessages() + ToCp1251(" не открыта."), {}, database);
    if (!tr_.IsActive())
        throw Error(ToCp1251("Транзакция к базе данных ") + db_.Params().NameForMessages() + ToCp1251(" не начата."), {},
                    database);
    if (text_.empty()) throw Error(ToCp1251("Пустой текст запроса."), {}, database);
    const ClientApi& client = Client();
    Impl& m = *impl_;
    const PositionalText positional = ToPositional(text_);
    detail::NotePreparedText(positional.text);
    ISC_STATUS_ARRAY status;
    if (!m.handle) {
        client.isc_dsql_allocate_statement(status, &db_.ClientHandle().value, &m.handle);
        CheckStatus(status, database);
    }
    const auto dialect = static_cast<unsigned short>(db_.Dialect());
    m.columns = Descriptor();
    client.isc_dsql_prepare(status, &tr_.ClientHandle().value, &m.handle, 0, positional.text.c_str(), dialect,
                            m.columns.Get());
    CheckStatus(status, database);
    if (m.columns.TooSmall()) {
        m.columns = Descriptor(m.columns.Count());
        client.isc_dsql_describe(status, &m.handle, dialect, m.columns.Get());
        CheckStatus(status, database);
    }
    m.markers = Descriptor();
    client.isc_dsql_describe_bind(status, &m.handle, dialect, m.markers.Get());
    CheckStatus(status, database);
    if (m.markers.TooSmall()) {
        m.markers = Descriptor(m.markers.Count());
        client.isc_dsql_describe_bind(status, &m.handle, dialect, m.markers.Get());
        CheckStatus(status, database);
    }

    char item = isc_info_sql_stmt_type;
    char buffer[16] = {};
    client.isc_dsql_sql_info(status, &m.handle, 1, &item, sizeof buffer, buffer);
    CheckStatus(status, database);
    m.type = static_cast<int>(InfoBuffer(buffer, sizeof buffer).IntegerItem(isc_info_sql_stmt_type).value_or(0));

    m.row.Bind(m.columns);

    // Inputs: one per marker; names group the markers.
    if (static_cast<size_t>(m.markers.Count()) != positional.markerNames.size())
        throw Error(ToCp1251("Параметры запроса не совпадают с его метками: ") + Beginning(text_), {}, database);
    m.inputs.Bind(m.markers);
    m.params.clear();
    for (int i = 0; i < m.markers.Count(); ++i) {
        const std::string& name = positional.markerNames[i];
        auto it = std::find_if(m.params.begin(), m.params.end(), [&](auto& p) { return p.first == name; });
        if (it == m.params.end())
            m.params.push_back({name, {i}});
        else
            it->second.push_back(i);
    }
    m.prepared = true;
}

bool Statement::IsSelect() {
    Prepare();
    return impl_->type == isc_info_sql_stmt_select || impl_->type == isc_info_sql_stmt_select_for_upd;
}

void Statement::Execute() {
    Prepare();
    Impl& m = *impl_;
    const std::string& database = db_.Name();
    if (m.cursorOpen)
        throw Error(ToCp1251("Запрос ещё открыт; его нужно закрыть перед новым выполнением: ") + Beginning(text_), {},
                    database);
    const ClientApi& client = Client();
    isc_tr_handle* tr = &tr_.ClientHandle().value;
    const BlobPlace place{&db_.ClientHandle().value, tr, database};
    m.inputs.Fill(m.markers, place, db_.Profile().MakesBlobsFromText());

    XSQLDA* in = m.markers.Count() > 0 ? m.markers.Get() : nullptr;
    const auto dialect = static_cast<unsigned short>(db_.Dialect());
    ISC_STATUS_ARRAY status;
    m.rowsAffected = -1;
    m.rowsAffectedPending = false;
    if (IsSelect()) {
        client.isc_dsql_execute(status, tr, &m.handle, dialect, in);
        CheckStatus(status, database);
        m.cursorOpen = true;
        m.atEnd = false;
        Next();
        return;
    }
    if (m.type == isc_info_sql_stmt_exec_procedure) {
        client.isc_dsql_execute2(status, tr, &m.handle, dialect, in, m.columns.Count() > 0 ? m.columns.Get() : nullptr);
        CheckStatus(status, database);
        return;
    }
    client.isc_dsql_execute(status, tr, &m.handle, dialect, in);
    CheckStatus(status, database);
    m.rowsAffectedPending = m.type == isc_info_sql_stmt_insert || m.type == isc_info_sql_stmt_update ||
                            m.type == isc_info_sql_stmt_delete;
}

bool Statement::Eof() const { return !impl_->cursorOpen || impl_->atEnd; }

bool Statement::FetchRow() {
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc =
        Client().isc_dsql_fetch(status, &impl_->handle, static_cast<unsigned short>(db_.Dialect()), impl_->columns.Get());
    if (rc == 100) return false;
    CheckStatus(status, db_.Name());
    return true;
}

void Statement::Next() {
    Impl& m = *impl_;
    if (!m.cursorOpen || m.atEnd) return;
    if (m.ahead) {
        bool more = false;
        try {
            more = m.ahead->Next();
        } catch (...) {
            m.atEnd = true;
            throw;
        }
        m.atEnd = !more;
        return;
    }
    if (!FetchRow()) m.atEnd = true;
}

void Statement::ReadAhead() {
    Impl& m = *impl_;
    if (m.ahead || !m.cursorOpen || m.atEnd) return;
    const std::string& database = db_.Name();
    const BlobPlace place{&db_.ClientHandle().value, &tr_.ClientHandle().value, database};
    m.ahead.emplace(m.row.ReadAll(m.columns, place), [this, place](ReadAhead::Row& row) {
        if (!FetchRow()) return false;
        row = impl_->row.ReadAll(impl_->columns, place);
        return true;
    });
}

void Statement::StopReadAhead() noexcept { impl_->ahead.reset(); }

void Statement::Close() {
    Impl& m = *impl_;
    StopReadAhead();
    if (!m.cursorOpen) return;
    m.cursorOpen = false;
    m.atEnd = true;
    if (!m.handle || !db_.IsOpen() || !tr_.IsActive()) return;
    ISC_STATUS_ARRAY status;
    Client().isc_dsql_free_statement(status, &m.handle, DSQL_close);
    CheckStatus(status, db_.Name());
}

int64_t Statement::RowsAffected() {
    Impl& m = *impl_;
    if (!m.rowsAffectedPending) return m.rowsAffected;
    m.rowsAffectedPending = false;
    ISC_STATUS_ARRAY status;
    char item = isc_info_sql_records;
    char buffer[64] = {};
    Client().isc_dsql_sql_info(status, &m.handle, 1, &item, sizeof buffer, buffer);
    CheckStatus(status, db_.Name());
    const int wanted = m.type == isc_info_sql_stmt_insert   ? isc_info_req_insert_count
                       : m.type == isc_info_sql_stmt_update ? isc_info_req_update_count
                                                            : isc_info_req_delete_count;
    int64_t count = 0;
    if (const auto records = InfoBuffer(buffer, sizeof buffer).Find(isc_info_sql_records)) {
        InfoBuffer(records->value.data(), records->value.size()).ForEach([&](const InfoBuffer::Item& counter) {
            if (counter.code == wanted) count = InfoBuffer::Integer(counter.value);
        });
    }
    m.rowsAffected = count;
    return count;
}

void Statement::Run(std::string text) {
    Close();
    SetText(std::move(text));
    Execute();
}

Field Statement::Column(std::string_view name) {
    Prepare();
    const auto& names = impl_->row.Names();
    for (size_t i = 0; i < names.size(); ++i)
        if (EqualsNoCase(names[i], name)) return Field(this, false, static_cast<int>(i));
    throw Error(ToCp1251("В результате запроса нет колонки ") + std::string(name) + ": " + Beginning(text_), {},
                db_.Name());
}

Field Statement::Column(int index) {
    Prepare();
    if (index < 0 || index >= static_cast<int>(impl_->row.Names().size()))
        throw Error(ToCp1251(fmt::format("В результате запроса нет колонки с номером {}: ", index)) + Beginning(text_), {},
                    db_.Name());
    return Field(this, false, index);
}

int Statement::ColumnCount() {
    Prepare();
    return static_cast<int>(impl_->row.Names().size());
}

Field Statement::Param(std::string_view name) {
    Prepare();
    for (size_t i = 0; i < impl_->params.size(); ++i)
        if (EqualsNoCase(impl_->params[i].first, name)) return Field(this, true, static_cast<int>(i));
    throw Error(ToCp1251("В запросе нет параметра :") + std::string(name) + ": " + Beginning(text_), {},
                db_.Name());
}

std::vector<std::string> Statement::ParamNames() {
    Prepare();
    std::vector<std::string> names;
    for (const auto& p : impl_->params) names.push_back(p.first);
    return names;
}

Variant Statement::ColumnValue(int index) {
    Impl& m = *impl_;
    if (!m.cursorOpen || m.atEnd)
        throw Error(ToCp1251("У запроса нет текущей строки: ") + Beginning(text_), {}, db_.Name());
    if (m.ahead) return m.ahead->Current()[index];
    const std::string& database = db_.Name();
    return m.row.Read(m.columns, index, {&db_.ClientHandle().value, &tr_.ClientHandle().value, database});
}

const Variant& Statement::ParamValue(int index) { return impl_->inputs.Get(impl_->params[index].second.front()); }

void Statement::SetParamValue(int index, const Variant& value) {
    for (int marker : impl_->params[index].second) impl_->inputs.Set(marker, value);
}

}  // namespace qx
