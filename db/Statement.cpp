/*
 * Carries one SQL statement from its text to its results through the engine's DSQL calls. SetText
 * only stores the text; Prepare turns it into a handle, descriptors, a statement type and names,
 * and the accessors for columns, parameters and markers call it first. Execute sends the marker
 * values and, for a select, moves to the first row; Close ends the cursor but keeps the prepared
 * handle. Flags in Impl record how far the statement has come, and textVersion_ ties the fields
 * handed out to the text they were taken from.
 */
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
#include "db/StatementImpl.h"
#include "db/Status.h"
#include "db/Transaction.h"

namespace qx {


// The check comes before both registrations: a constructor that throws runs no destructor, so
// nothing would take the statement off those lists again.
Statement::Statement(Connection& db, Transaction& tr) : db_(&db), tr_(&tr), impl_(std::make_unique<Impl>()) {
    if (&tr.Database() != &db)
        throw Error(ToCp1251("Запрос и его транзакция относятся к разным подключениям."), {}, db.Name());
    db.Register(this);
    tr.Register(this);
}

// Read-ahead stops first, because its thread fetches through the handle that is dropped next. The
// handle is freed only on an open connection.
Statement::~Statement() {
    StopReadAhead();
    if (db_ && db_->IsOpen()) FreeHandle();
    if (db_) db_->Unregister(this);
    if (tr_) tr_->Unregister(this);
}

Connection& Statement::Database() {
    if (!db_) throw Error(ToCp1251("Подключение к базе данных, для которого создан запрос, уже удалено: ") + Beginning(text_));
    return *db_;
}

Transaction& Statement::Trans() {
    if (!tr_) throw Error(ToCp1251("Транзакция, для которой создан запрос, уже удалена: ") + Beginning(text_));
    return *tr_;
}

const std::string& Statement::DatabaseName() const {
    // Static, so that the returned reference stays valid when there is no connection object to
    // take a name from.
    static const std::string none;
    return db_ ? db_->Name() : none;
}

void Statement::CheckField(uint64_t textVersion) const {
    if (textVersion != textVersion_)
        throw Error(ToCp1251("Поле взято из прежнего текста запроса; сейчас у запроса другой текст: ") + Beginning(text_),
                    {}, DatabaseName());
}

// The status of the drop is not looked at, as this also runs from the destructor. Handle and
// prepared flag are reset together, so the next Prepare allocates anew.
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
    // The row count can be asked only through the live handle, so a pending one is fetched before
    // the handle goes; RowsAffected then answers from the stored number. A failure here must not
    // stop the close and leaves -1.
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

void Statement::SetText(std::string text, TextOptions options) {
    Close();
    impl_->rowsAffected = -1;
    impl_->rowsAffectedPending = false;
    // The options must match too, since the same text with other markers or another dialect
    // prepares differently. textVersion_ stays as it was here, so fields already taken remain
    // usable.
    if (text == text_ && options == options_ && impl_->prepared) {  // same text: keep it prepared, forget the values
        impl_->inputs.Clear();
        return;
    }
    // With the connection closed there is no attachment to free the handle on, so it is only
    // forgotten below.
    if (db_ && db_->IsOpen()) FreeHandle();
    impl_->handle = 0;
    impl_->prepared = false;
    text_ = std::move(text);
    options_ = std::move(options);
    ++textVersion_;
}

void Statement::Prepare() {
    Connection& db = Database();
    Transaction& tr = Trans();
    const std::string& database = db.Name();
    // Prepared or not, nothing runs on a closed connection or outside a transaction.
    if (!db.IsOpen())
        throw Error(ToCp1251("База данных ") + db.Params().NameForMessages() + ToCp1251(" не открыта."), {}, database);
    if (!tr.IsActive())
        throw Error(ToCp1251("Транзакция к базе данных ") + db.Params().NameForMessages() + ToCp1251(" не начата."), {},
                    database);
    if (impl_->prepared) return;
    if (text_.empty()) throw Error(ToCp1251("Пустой текст запроса."), {}, database);
    const ClientApi& client = Client();
    Impl& m = *impl_;
    PositionalText positional;
    if (options_.positionalMarkers)
        positional.text = text_;
    else
        positional = ToPositional(text_);
    detail::NotePreparedText(positional.text);
    ISC_STATUS_ARRAY status;
    // A handle can be left from a Prepare that failed after this point; it is then used again
    // instead of allocating a second one.
    if (!m.handle) {
        client.isc_dsql_allocate_statement(status, &db.ClientHandle().value, &m.handle);
        CheckStatus(status, database);
    }
    const unsigned short dialect = Dialect();
    auto prepare = [&](const std::string& text) {
        m.columns = Descriptor();
        client.isc_dsql_prepare(status, &tr.ClientHandle().value, &m.handle, 0, text.c_str(), dialect,
                                m.columns.Get());
        CheckStatus(status, database);
        // The first call has to guess how many columns there are. When the descriptor is too small
        // the engine still reports the true count, so one of that size is made and filled by a
        // describe, without preparing again.
        if (m.columns.TooSmall()) {
            m.columns = Descriptor(m.columns.Count());
            client.isc_dsql_describe(status, &m.handle, dialect, m.columns.Get());
            CheckStatus(status, database);
        }
    };
    prepare(positional.text);
    // The markers go through the same two steps as the columns: describe, then once more with the
    // reported count if the first descriptor was too small.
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
    // An answer without the type gives 0, which is none of the statement types tested here, so
    // Execute treats such a statement as one with neither rows nor a count.
    m.type = static_cast<int>(InfoBuffer(buffer, sizeof buffer).IntegerItem(isc_info_sql_stmt_type).value_or(0));

    m.row.Bind(m.columns);
    if (options_.ownColumns >= 0) {
        // Own columns and carrying columns together must make up the whole select, and each
        // carrier must name an own column. With ownColumns 3 and carriedBlobOf {2, 1} the select
        // needs 5 columns: column 3 carries the text of column 2, column 4 that of column 1.
        const size_t own = static_cast<size_t>(options_.ownColumns);
        const bool fits = own + options_.carriedBlobOf.size() == static_cast<size_t>(m.columns.Count()) &&
                          std::all_of(options_.carriedBlobOf.begin(), options_.carriedBlobOf.end(),
                                      [&](int c) { return c >= 0 && static_cast<size_t>(c) < own; });
        if (!fits)
            throw Error(ToCp1251("Колонки запроса не совпадают с тем, что он должен нести: ") + Beginning(text_), {},
                        database);
        m.row.FoldInlineText(options_.ownColumns, options_.carriedBlobOf);
    }

    // Inputs: one per marker; names group the markers.
    if (options_.positionalMarkers) positional.markerNames.assign(static_cast<size_t>(m.markers.Count()), std::string());
    if (static_cast<size_t>(m.markers.Count()) != positional.markerNames.size())
        throw Error(ToCp1251("Параметры запроса не совпадают с его метками: ") + Beginning(text_), {}, database);
    m.inputs.Bind(m.markers);
    // Names are taken from the row after folding, so lookups and ColumnCount see what the row
    // shows, not the raw descriptor. Positional text gets no parameter names at all.
    m.names.Set(m.row.Names(), options_.positionalMarkers ? std::vector<std::string>{} : positional.markerNames);
    // Set last, so a failure in any step above leaves the statement unprepared and the next use
    // goes through all of them again.
    m.prepared = true;
}

// Reads db_ without a check, so it may be called only after Database or Prepare has made sure that
// the connection object exists.
unsigned short Statement::Dialect() const {
    return static_cast<unsigned short>(options_.dialect != 0 ? options_.dialect : db_->Dialect());
}

bool Statement::IsSelect() {
    Prepare();
    return impl_->type == isc_info_sql_stmt_select || impl_->type == isc_info_sql_stmt_select_for_upd;
}

bool Statement::IsInsert() {
    Prepare();
    return impl_->type == isc_info_sql_stmt_insert;
}

std::vector<MarkerType> Statement::MarkerTypes() {
    Prepare();
    std::vector<MarkerType> types;
    for (int i = 0; i < impl_->inputs.Count(); ++i) types.push_back(impl_->inputs.DeclaredAt(i));
    return types;
}

std::vector<Variant> Statement::MarkerValues() {
    Prepare();
    std::vector<Variant> values;
    values.reserve(static_cast<size_t>(impl_->inputs.Count()));
    for (int i = 0; i < impl_->inputs.Count(); ++i) values.push_back(impl_->inputs.Get(i));
    return values;
}

void Statement::SetMarkerValues(const std::vector<Variant>& values, size_t first) {
    Prepare();
    InputRow& inputs = impl_->inputs;
    // first counts from 0, the message from 1. With 5 markers and first 2, three values fill
    // markers 2 to 4; four values are refused as markers 3 to 6. The check precedes the loop, so a
    // refused call changes no marker.
    if (first + values.size() > static_cast<size_t>(inputs.Count()))
        throw Error(ToCp1251(fmt::format("У запроса {} меток, а значения даны для меток с {} по {}: ", inputs.Count(),
                                         first + 1, first + values.size())) +
                        Beginning(text_),
                    {}, DatabaseName());
    for (size_t i = 0; i < values.size(); ++i) inputs.Set(static_cast<int>(first + i), values[i]);
}

void Statement::Execute() {
    Prepare();
    Impl& m = *impl_;
    Connection& db = *db_;
    const std::string& database = db.Name();
    if (m.cursorOpen)
        throw Error(ToCp1251("Запрос ещё открыт; его нужно закрыть перед новым выполнением: ") + Beginning(text_), {},
                    database);
    const ClientApi& client = Client();
    isc_tr_handle* tr = &tr_->ClientHandle().value;
    const BlobPlace place{&db.ClientHandle().value, tr, database};
    // The values must be in the descriptor's buffers before the engine reads them below. The
    // connection and transaction handles go along for values that have to be stored as blobs.
    m.inputs.Fill(m.markers, place, db.Profile().MakesBlobsFromText());

    // The engine takes a null descriptor for a statement without input.
    XSQLDA* in = m.markers.Count() > 0 ? m.markers.Get() : nullptr;
    const unsigned short dialect = Dialect();
    ISC_STATUS_ARRAY status;
    m.rowsAffected = -1;
    m.rowsAffectedPending = false;
    if (IsSelect()) {
        client.isc_dsql_execute(status, tr, &m.handle, dialect, in);
        CheckStatus(status, database);
        // Marked open before the first fetch, so that if Next throws, Close still closes the
        // engine's cursor.
        m.cursorOpen = true;
        m.atEnd = false;
        Next();
        return;
    }
    if (m.type == isc_info_sql_stmt_exec_procedure) {
        // A procedure's single output row is written straight into the column descriptor. No
        // cursor opens, so Eof stays true although the columns hold values.
        client.isc_dsql_execute2(status, tr, &m.handle, dialect, in, m.columns.Count() > 0 ? m.columns.Get() : nullptr);
        CheckStatus(status, database);
        return;
    }
    client.isc_dsql_execute(status, tr, &m.handle, dialect, in);
    CheckStatus(status, database);
    // The count is only marked as pending; the extra call to the server is made when RowsAffected
    // is asked for it.
    m.rowsAffectedPending = m.type == isc_info_sql_stmt_insert || m.type == isc_info_sql_stmt_update ||
                            m.type == isc_info_sql_stmt_delete;
}

bool Statement::Eof() const { return !impl_->cursorOpen || impl_->atEnd; }

void Statement::Close() {
    Impl& m = *impl_;
    StopReadAhead();
    if (!m.cursorOpen) return;
    // The flags change before the engine is called, so a failing close is reported once and not
    // tried again by the next Close.
    m.cursorOpen = false;
    m.atEnd = true;
    // Without an open connection and an active transaction the engine has no cursor left to close,
    // as the end of a transaction ends its cursors.
    if (!m.handle || !db_ || !db_->IsOpen() || !tr_ || !tr_->IsActive()) return;
    ISC_STATUS_ARRAY status;
    Client().isc_dsql_free_statement(status, &m.handle, DSQL_close);
    CheckStatus(status, db_->Name());
}

int64_t Statement::RowsAffected() {
    Impl& m = *impl_;
    if (!m.rowsAffectedPending) return m.rowsAffected;
    // Cleared before asking: after a failure later calls return the -1 set by Execute, and a
    // success is stored and not asked for again.
    m.rowsAffectedPending = false;
    ISC_STATUS_ARRAY status;
    char item = isc_info_sql_records;
    char buffer[64] = {};
    Client().isc_dsql_sql_info(status, &m.handle, 1, &item, sizeof buffer, buffer);
    CheckStatus(status, DatabaseName());
    // The engine reports separate counters for inserts, updates, deletes and selects; only the one
    // matching the statement's own type is its row count.
    const int wanted = m.type == isc_info_sql_stmt_insert   ? isc_info_req_insert_count
                       : m.type == isc_info_sql_stmt_update ? isc_info_req_update_count
                                                            : isc_info_req_delete_count;
    std::optional<int64_t> count;
    if (const auto records = InfoBuffer(buffer, sizeof buffer).Find(isc_info_sql_records)) {
        // The value of the records item is itself a list of items, one per counter, hence the
        // second InfoBuffer over it. For an update with insert 0 and update 12 inside, the result
        // is 12.
        InfoBuffer(records->value.data(), records->value.size()).ForEach([&](const InfoBuffer::Item& counter) {
            if (counter.code == wanted) count = InfoBuffer::Integer(counter.value);
        });
    }
    // Nothing done is not the same as nothing told: a step that depends on the count must not guess.
    if (!count)
        throw Error(ToCp1251("Сервер не сообщил, сколько строк изменил запрос: ") + Beginning(text_), {}, DatabaseName());
    m.rowsAffected = *count;
    return *count;
}

// The default options apply, so colons mark parameters again even if the text before was
// positional.
void Statement::Run(std::string text) {
    Close();
    SetText(std::move(text));
    Execute();
}

Field Statement::Column(std::string_view name) {
    Prepare();
    // The field keeps only an index and the current text version; CheckField compares that version
    // with the statement's and refuses the field once the text has changed.
    if (const std::optional<int> index = impl_->names.Column(name)) return Field(this, false, *index, textVersion_);
    throw Error(ToCp1251("В результате запроса нет колонки ") + std::string(name) + ": " + Beginning(text_), {},
                DatabaseName());
}

Field Statement::Column(int index) {
    Prepare();
    // The bound is the number of visible names, so the columns that merely carry blob text cannot
    // be reached by index.
    if (index < 0 || index >= static_cast<int>(impl_->names.Columns().size()))
        throw Error(ToCp1251(fmt::format("В результате запроса нет колонки с номером {}: ", index)) + Beginning(text_), {},
                    DatabaseName());
    return Field(this, false, index, textVersion_);
}

int Statement::ColumnCount() {
    Prepare();
    return static_cast<int>(impl_->names.Columns().size());
}

std::vector<std::string> Statement::ColumnNames() {
    Prepare();
    return impl_->names.Columns();
}

bool Statement::IsTextBlobColumn(int index) {
    Column(index);  // refuses a column that is not there
    // Own columns come first in the select, so a visible index is also the index in the raw
    // descriptor. Subtype 1 is the engine's text blob.
    const XSQLVAR& v = impl_->columns[index];
    return BaseType(v) == SQL_BLOB && v.sqlsubtype == 1;
}

Field Statement::Param(std::string_view name) {
    Prepare();
    if (const std::optional<int> index = impl_->names.Param(name)) return Field(this, true, *index, textVersion_);
    throw Error(ToCp1251("В запросе нет параметра :") + std::string(name) + ": " + Beginning(text_), {},
                DatabaseName());
}

std::vector<std::string> Statement::ParamNames() {
    Prepare();
    return impl_->names.Params();
}

std::string Statement::FieldName(bool isParam, int index) const {
    return isParam ? impl_->names.ParamName(index) : impl_->names.ColumnName(index);
}

// A name used at markers 0 and 2 has its value read from marker 0, which is enough after
// SetParamValue, as that writes both. If SetMarkerValues gave them different values, the first one
// is returned.
const Variant& Statement::ParamValue(int index) { return impl_->inputs.Get(impl_->names.Markers(index).front()); }

void Statement::SetParamValue(int index, const Variant& value) {
    for (int marker : impl_->names.Markers(index)) impl_->inputs.Set(marker, value);
}

}  // namespace qx
