#include "db/Statement.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fmt/format.h>
#include <limits>
#include <mutex>
#include <thread>
#include <ibase.h>

#include "db/Connection.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/NamedParams.h"
#include "db/Status.h"
#include "db/Transaction.h"

namespace qx {
namespace {

struct SqldaDeleter {
    void operator()(XSQLDA* p) const { std::free(p); }
};
using SqldaPtr = std::unique_ptr<XSQLDA, SqldaDeleter>;

SqldaPtr MakeSqlda(int n) {
    if (n < 1) n = 1;
    auto* p = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
    if (!p) throw std::bad_alloc();
    p->version = SQLDA_VERSION1;
    p->sqln = static_cast<ISC_SHORT>(n);
    return SqldaPtr(p);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

int BaseType(const XSQLVAR& v) { return v.sqltype & ~1; }

// Bytes of text per execution that blob parameters may take as plain text.
constexpr size_t kBlobTextBudget = 32000;
bool IsTextType(int t) { return t == SQL_TEXT || t == SQL_VARYING || t == SQL_BLOB; }

std::string TrimmedText(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

int64_t ParseWholeNumber(const std::string& text) {
    std::string t = TrimmedText(text);
    size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    bool ok = i < t.size();
    for (size_t k = i; k < t.size(); ++k) ok = ok && std::isdigit(static_cast<unsigned char>(t[k]));
    errno = 0;
    const long long value = ok ? std::strtoll(t.c_str(), nullptr, 10) : 0;
    if (!ok || errno == ERANGE) throw Error(ToCp1251("Значение '") + text + ToCp1251("' не является целым числом"));
    return value;
}

[[noreturn]] void ThrowOutOfRange(const std::string& valueText) {
    throw Error(ToCp1251("Значение ") + valueText + ToCp1251(" не умещается в целое число"));
}

std::string DoubleText(double d) {
    if (d == std::trunc(d) && std::fabs(d) < 1e15) return fmt::format("{}", static_cast<int64_t>(d));
    return fmt::format("{:.15g}", d);
}

// Conversions of a value to what a reader asks for.
int64_t VariantToInt64(const Variant& v) {
    switch (v.index()) {
        case 0: return 0;
        case 1: return std::get<int64_t>(v);
        case 2: {
            const double d = std::trunc(std::get<double>(v));
            // 2^63 is exact as a double; anything at or beyond it has no 64-bit form.
            if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) ThrowOutOfRange(DoubleText(d));
            return static_cast<int64_t>(d);
        }
        case 3: return std::get<Currency>(v).Truncated();
        case 4: return ParseWholeNumber(std::get<std::string>(v));
        default: return std::get<DateTime>(v).day - DateTime::kZeroDay;
    }
}

std::string VariantToText(const Variant& v) {
    switch (v.index()) {
        case 0: return {};
        case 1: return std::to_string(std::get<int64_t>(v));
        case 2: return DoubleText(std::get<double>(v));
        case 3: return std::get<Currency>(v).ToString();
        case 4: return std::get<std::string>(v);
        default: return std::get<DateTime>(v).ToString();
    }
}

Currency VariantToCurrency(const Variant& v) {
    switch (v.index()) {
        case 0: return Currency{};
        case 1: return Currency::FromInteger(std::get<int64_t>(v));
        case 2: return Currency::FromDouble(std::get<double>(v));
        case 3: return std::get<Currency>(v);
        case 4: return Currency::Parse(std::get<std::string>(v));
        default: return Currency::FromInteger(std::get<DateTime>(v).day - DateTime::kZeroDay);
    }
}

double VariantToDouble(const Variant& v) {
    switch (v.index()) {
        case 0: return 0;
        case 1: return static_cast<double>(std::get<int64_t>(v));
        case 2: return std::get<double>(v);
        case 3: return std::get<Currency>(v).ToDouble();
        case 4: {
            std::string t = TrimmedText(std::get<std::string>(v));
            char* end = nullptr;
            double d = std::strtod(t.c_str(), &end);
            if (t.empty() || *end != '\0') throw Error(fmt::format("'{}' is not a valid number", t));
            return d;
        }
        default: {
            const DateTime& t = std::get<DateTime>(v);
            return (t.day - DateTime::kZeroDay) + t.timeOfDay / 864000000.0;
        }
    }
}

DateTime VariantToDateTime(const Variant& v) {
    switch (v.index()) {
        case 0: return DateTime{};
        case 4: return DateTime::Parse(TrimmedText(std::get<std::string>(v)));
        case 5: return std::get<DateTime>(v);
        default: {
            double d = VariantToDouble(v);
            double whole = std::floor(d);
            DateTime t;
            t.day = DateTime::kZeroDay + static_cast<int32_t>(whole);
            t.timeOfDay = static_cast<uint32_t>(std::llround((d - whole) * 864000000.0));
            return t;
        }
    }
}

// Integer of an engine's scaled type as a value.
Variant ScaledToVariant(int64_t raw, int scale) {
    if (scale == 0) return raw;
    if (scale >= -4) return Currency::FromScaled(raw, scale);
    return static_cast<double>(raw) * std::pow(10.0, scale);
}

}  // namespace

namespace {

// Rows fetched by a thread of their own while the caller works on the rows before them, so that
// reading the old database and writing the new one use both processors. Rows pass in batches to
// keep the hand-over rare; each row is taken whole, as the readers would read it.
struct ReadAheadRows {
    using Row = std::vector<Variant>;
    static constexpr size_t kBatchRows = 64;
    static constexpr size_t kBatchesAhead = 4;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<Row>> ready;  // guarded by mutex
    bool finished = false;               // guarded: the reader saw the end or failed
    bool stop = false;                   // guarded: the caller closes the statement
    std::exception_ptr failure;          // guarded
    std::thread reader;

    std::vector<Row> current;  // the caller's batch; only the caller touches it
    size_t position = 0;
};

}  // namespace

struct Statement::Impl {
    isc_stmt_handle handle = 0;
    bool prepared = false;
    int type = 0;  // isc_info_sql_stmt_*
    bool cursorOpen = false;
    bool atEnd = true;
    int64_t rowsAffected = -1;
    bool rowsAffectedPending = false;  // asked of the engine only when wanted: a round trip through a server

    SqldaPtr out;
    std::vector<std::vector<char>> outBuffers;
    std::vector<short> outInd;
    std::vector<std::string> columnNames;

    struct Input {
        int declaredType = 0;  // what the engine described for the marker
        Variant value;         // what was set; materialised on execute
        std::string blobText;  // unused unless the marker is a blob
        char scalar[8] = {};
        ISC_QUAD blob{};
        short ind = -1;
    };
    SqldaPtr in;
    std::vector<Input> inputs;
    std::vector<std::string> markerNames;
    std::vector<std::pair<std::string, std::vector<int>>> params;  // name -> marker positions

    std::unique_ptr<ReadAheadRows> ahead;  // set while a thread reads the rows ahead
};

Statement::Statement(Connection& db, Transaction& tr) : db_(db), tr_(tr), impl_(std::make_unique<Impl>()) {
    db_.Register(this);
}

Statement::~Statement() {
    StopReadAhead();
    if (impl_->handle && db_.IsOpen()) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &impl_->handle, DSQL_drop);
    }
    db_.Unregister(this);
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
    if (impl_->handle) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &impl_->handle, DSQL_drop);
    }
    impl_->handle = 0;
    impl_->prepared = false;
    impl_->cursorOpen = false;
    impl_->atEnd = true;
}

void Statement::SetText(std::string text) {
    Close();
    if (text == text_ && impl_->prepared) {  // same text: keep the prepared statement, forget the values
        for (auto& in : impl_->inputs) in.value = Null{};
        impl_->rowsAffected = -1;
        impl_->rowsAffectedPending = false;
        return;
    }
    if (impl_->handle && db_.IsOpen()) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &impl_->handle, DSQL_drop);
    }
    impl_->handle = 0;
    impl_->prepared = false;
    impl_->rowsAffected = -1;
    impl_->rowsAffectedPending = false;
    text_ = std::move(text);
}

void Statement::Prepare() {
    if (impl_->prepared) return;
    if (!db_.IsOpen()) throw Error("Database is not open");
    if (!tr_.IsActive()) throw Error("Transaction is not active");
    if (text_.empty()) throw Error("Statement text is empty");
    Impl& m = *impl_;
    PositionalText positional = ToPositional(text_);
    ISC_STATUS_ARRAY status;
    isc_db_handle dbh = db_.Handle();
    isc_tr_handle trh = tr_.Handle();
    if (!m.handle) {
        isc_dsql_allocate_statement(status, &dbh, &m.handle);
        CheckStatus(status, db_.Params().path);
    }
    const unsigned short dialect = static_cast<unsigned short>(db_.Dialect());
    m.out = MakeSqlda(1);
    isc_dsql_prepare(status, &trh, &m.handle, 0, positional.text.c_str(), dialect, m.out.get());
    CheckStatus(status, db_.Params().path);
    if (m.out->sqld > m.out->sqln) {
        m.out = MakeSqlda(m.out->sqld);
        isc_dsql_describe(status, &m.handle, dialect, m.out.get());
        CheckStatus(status, db_.Params().path);
    }
    m.in = MakeSqlda(1);
    isc_dsql_describe_bind(status, &m.handle, dialect, m.in.get());
    CheckStatus(status, db_.Params().path);
    if (m.in->sqld > m.in->sqln) {
        m.in = MakeSqlda(m.in->sqld);
        isc_dsql_describe_bind(status, &m.handle, dialect, m.in.get());
        CheckStatus(status, db_.Params().path);
    }

    char item = isc_info_sql_stmt_type;
    char buf[16] = {};
    isc_dsql_sql_info(status, &m.handle, 1, &item, sizeof buf, buf);
    CheckStatus(status, db_.Params().path);
    m.type = buf[0] == isc_info_sql_stmt_type ? static_cast<int>(isc_vax_integer(buf + 3, static_cast<short>(isc_vax_integer(buf + 1, 2)))) : 0;

    // Output buffers by type; the null indicator only where the column is nullable.
    const int nOut = m.out->sqld;
    m.outBuffers.assign(nOut, {});
    m.outInd.assign(nOut, 0);
    m.columnNames.clear();
    for (int i = 0; i < nOut; ++i) {
        XSQLVAR& v = m.out->sqlvar[i];
        size_t size = v.sqllen;
        switch (BaseType(v)) {
            case SQL_VARYING: size = v.sqllen + sizeof(short); break;
            case SQL_BLOB: case SQL_ARRAY: case SQL_QUAD: size = sizeof(ISC_QUAD); break;
            default: break;
        }
        m.outBuffers[i].assign(size + 8, 0);
        v.sqldata = m.outBuffers[i].data();
        v.sqlind = &m.outInd[i];
        v.sqltype |= 1;  // always ask for the indicator
        m.columnNames.emplace_back(v.aliasname, v.aliasname_length);
    }

    // Inputs: one per marker; names group the markers.
    if (static_cast<size_t>(m.in->sqld) != positional.markerNames.size())
        throw Error("Statement parameters do not match its markers");
    m.inputs.assign(m.in->sqld, {});
    m.markerNames = positional.markerNames;
    m.params.clear();
    for (int i = 0; i < m.in->sqld; ++i) {
        m.inputs[i].declaredType = BaseType(m.in->sqlvar[i]);
        const std::string& name = m.markerNames[i];
        auto it = std::find_if(m.params.begin(), m.params.end(), [&](auto& p) { return p.first == name; });
        if (it == m.params.end()) m.params.push_back({name, {i}});
        else it->second.push_back(i);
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
    if (m.cursorOpen) throw Error("Statement is still open: close it before executing it again");
    ISC_STATUS_ARRAY status;
    isc_db_handle dbh = db_.Handle();
    isc_tr_handle trh = tr_.Handle();
    const unsigned short dialect = static_cast<unsigned short>(db_.Dialect());

    // Materialise the values set on the parameters in a form the engine converts itself.
    size_t textIntoBlobs = 0;
    for (int i = 0; i < m.in->sqld; ++i) {
        XSQLVAR& v = m.in->sqlvar[i];
        Impl::Input& in = m.inputs[i];
        v.sqlind = &in.ind;
        in.ind = 0;
        v.sqlscale = 0;
        v.sqlsubtype = 0;
        const Variant* valp = &in.value;
        Variant asText;
        if (in.declaredType == SQL_BLOB && !qx::IsNull(in.value) && !std::holds_alternative<std::string>(in.value)) {
            asText = VariantToText(in.value);  // a blob takes the value's text
            valp = &asText;
        }
        const Variant& val = *valp;
        switch (val.index()) {
            case 0:
                in.ind = -1;
                if (in.declaredType == SQL_BLOB) {
                    // A blob is a quad in the message whatever its indicator: through a server the
                    // wire format has the 8 bytes, and a shorter field shifts every later one.
                    in.blob = {};
                    v.sqltype = SQL_BLOB | 1;
                    v.sqllen = sizeof(ISC_QUAD);
                    v.sqldata = reinterpret_cast<char*>(&in.blob);
                } else {
                    v.sqltype = SQL_TEXT | 1;
                    v.sqllen = 0;
                    v.sqldata = in.scalar;
                }
                break;
            case 1: {
                int64_t x = std::get<int64_t>(val);
                std::memcpy(in.scalar, &x, 8);
                v.sqltype = SQL_INT64 | 1;
                v.sqllen = 8;
                v.sqldata = in.scalar;
                break;
            }
            case 2: {
                double x = std::get<double>(val);
                std::memcpy(in.scalar, &x, 8);
                v.sqltype = SQL_DOUBLE | 1;
                v.sqllen = 8;
                v.sqldata = in.scalar;
                break;
            }
            case 3: {
                int64_t x = std::get<Currency>(val).units;
                std::memcpy(in.scalar, &x, 8);
                v.sqltype = SQL_INT64 | 1;
                v.sqlscale = -4;
                v.sqllen = 8;
                v.sqldata = in.scalar;
                break;
            }
            case 4: {
                const std::string& s = std::get<std::string>(val);
                // Short text goes into a blob as text, and the engine makes the blob: through a
                // server that saves the round trips of creating, writing and closing one. The
                // budget keeps the whole message well inside its 64 KB.
                const bool asBlob = in.declaredType == SQL_BLOB && (s.size() > kBlobTextBudget - textIntoBlobs);
                if (in.declaredType == SQL_BLOB && !asBlob) textIntoBlobs += s.size();
                if (asBlob) {
                    isc_blob_handle bh = 0;
                    in.blob = {};
                    isc_create_blob2(status, &dbh, &trh, &bh, &in.blob, 0, nullptr);
                    CheckStatus(status, db_.Params().path);
                    for (size_t off = 0; off < s.size(); off += 32767) {
                        unsigned short len = static_cast<unsigned short>(std::min<size_t>(32767, s.size() - off));
                        isc_put_segment(status, &bh, len, s.data() + off);
                        if (HasError(status)) {
                            ISC_STATUS_ARRAY ignored;
                            isc_cancel_blob(ignored, &bh);
                            CheckStatus(status, db_.Params().path);
                        }
                    }
                    isc_close_blob(status, &bh);
                    CheckStatus(status, db_.Params().path);
                    v.sqltype = SQL_BLOB | 1;
                    v.sqllen = sizeof(ISC_QUAD);
                    v.sqldata = reinterpret_cast<char*>(&in.blob);
                } else {
                    if (s.size() > 32767) throw Error("Text too long for a parameter");
                    v.sqltype = SQL_TEXT | 1;
                    v.sqllen = static_cast<short>(s.size());
                    v.sqldata = const_cast<char*>(s.data());
                }
                break;
            }
            default: {
                const DateTime& t = std::get<DateTime>(val);
                ISC_TIMESTAMP ts{t.day, t.timeOfDay};
                std::memcpy(in.scalar, &ts, sizeof ts);
                v.sqltype = SQL_TIMESTAMP | 1;
                v.sqllen = sizeof ts;
                v.sqldata = in.scalar;
                break;
            }
        }
    }

    XSQLDA* inDa = m.in->sqld > 0 ? m.in.get() : nullptr;
    m.rowsAffected = -1;
    m.rowsAffectedPending = false;
    if (IsSelect()) {
        isc_dsql_execute(status, &trh, &m.handle, dialect, inDa);
        CheckStatus(status, db_.Params().path);
        m.cursorOpen = true;
        m.atEnd = false;
        Next();
        return;
    }
    if (m.type == isc_info_sql_stmt_exec_procedure) {
        isc_dsql_execute2(status, &trh, &m.handle, dialect, inDa, m.out->sqld > 0 ? m.out.get() : nullptr);
        CheckStatus(status, db_.Params().path);
        return;
    }
    isc_dsql_execute(status, &trh, &m.handle, dialect, inDa);
    CheckStatus(status, db_.Params().path);
    m.rowsAffectedPending = m.type == isc_info_sql_stmt_insert || m.type == isc_info_sql_stmt_update ||
                            m.type == isc_info_sql_stmt_delete;
}

bool Statement::Eof() const { return !impl_->cursorOpen || impl_->atEnd; }

namespace {

Variant ReadColumn(Statement::Impl& m, int index, Connection& db, Transaction& tr);

// The cursor's next row into the output buffers; false at the end.
bool FetchRow(Statement::Impl& m, Connection& db) {
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = isc_dsql_fetch(status, &m.handle, static_cast<unsigned short>(db.Dialect()), m.out.get());
    if (rc == 100) return false;
    CheckStatus(status, db.Params().path);
    return true;
}

// Every column of the row in the output buffers, as the readers read them.
ReadAheadRows::Row ReadWholeRow(Statement::Impl& m, Connection& db, Transaction& tr) {
    const int columns = static_cast<int>(m.columnNames.size());
    ReadAheadRows::Row row;
    row.reserve(columns);
    for (int i = 0; i < columns; ++i) row.push_back(ReadColumn(m, i, db, tr));
    return row;
}

}  // namespace

void Statement::Next() {
    Impl& m = *impl_;
    if (!m.cursorOpen || m.atEnd) return;
    if (m.ahead) {
        ReadAheadRows& a = *m.ahead;
        if (++a.position < a.current.size()) return;
        std::unique_lock lock(a.mutex);
        a.changed.wait(lock, [&] { return !a.ready.empty() || a.finished; });
        if (!a.ready.empty()) {
            a.current = std::move(a.ready.front());
            a.ready.pop_front();
            a.position = 0;
            lock.unlock();
            a.changed.notify_all();
            return;
        }
        m.atEnd = true;
        if (a.failure) std::rethrow_exception(a.failure);
        return;
    }
    if (!FetchRow(m, db_)) m.atEnd = true;
}

void Statement::ReadAhead() {
    Impl& m = *impl_;
    if (m.ahead || !m.cursorOpen || m.atEnd) return;
    auto a = std::make_unique<ReadAheadRows>();
    a->current.push_back(ReadWholeRow(m, db_, tr_));
    ReadAheadRows* rows = a.get();
    a->reader = std::thread([this, rows] {
        Impl& m = *impl_;
        std::vector<ReadAheadRows::Row> batch;
        auto handOver = [&] {
            std::unique_lock lock(rows->mutex);
            rows->changed.wait(lock, [&] { return rows->ready.size() < ReadAheadRows::kBatchesAhead || rows->stop; });
            if (rows->stop) return false;
            rows->ready.push_back(std::move(batch));
            batch.clear();
            lock.unlock();
            rows->changed.notify_all();
            return true;
        };
        std::exception_ptr failure;
        try {
            while (FetchRow(m, db_)) {
                batch.push_back(ReadWholeRow(m, db_, tr_));
                if (batch.size() == ReadAheadRows::kBatchRows && !handOver()) return;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!batch.empty() && !handOver()) return;
        {
            std::lock_guard lock(rows->mutex);
            rows->failure = failure;
            rows->finished = true;
        }
        rows->changed.notify_all();
    });
    m.ahead = std::move(a);
}

void Statement::StopReadAhead() noexcept {
    Impl& m = *impl_;
    if (!m.ahead) return;
    {
        std::lock_guard lock(m.ahead->mutex);
        m.ahead->stop = true;
    }
    m.ahead->changed.notify_all();
    m.ahead->reader.join();
    m.ahead.reset();
}

void Statement::Close() {
    Impl& m = *impl_;
    StopReadAhead();
    if (!m.cursorOpen) return;
    m.cursorOpen = false;
    m.atEnd = true;
    if (!m.handle || !db_.IsOpen() || !tr_.IsActive()) return;
    ISC_STATUS_ARRAY status;
    isc_dsql_free_statement(status, &m.handle, DSQL_close);
    CheckStatus(status, db_.Params().path);
}

int64_t Statement::RowsAffected() {
    Impl& m = *impl_;
    if (!m.rowsAffectedPending) return m.rowsAffected;
    m.rowsAffectedPending = false;
    ISC_STATUS_ARRAY status;
    char item = isc_info_sql_records;
    char buf[64] = {};
    isc_dsql_sql_info(status, &m.handle, 1, &item, sizeof buf, buf);
    CheckStatus(status, db_.Params().path);
    int wanted = m.type == isc_info_sql_stmt_insert   ? isc_info_req_insert_count
                 : m.type == isc_info_sql_stmt_update ? isc_info_req_update_count
                                                      : isc_info_req_delete_count;
    int64_t count = 0;
    if (buf[0] == isc_info_sql_records) {
        const char* p = buf + 3;
        const char* end = buf + sizeof buf;
        while (p < end && *p != isc_info_end) {
            int code = static_cast<unsigned char>(*p);
            short len = static_cast<short>(isc_vax_integer(p + 1, 2));
            if (code == wanted) count = isc_vax_integer(p + 3, len);
            p += 3 + len;
        }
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
    for (size_t i = 0; i < impl_->columnNames.size(); ++i)
        if (EqualsNoCase(impl_->columnNames[i], name)) return Field(this, false, static_cast<int>(i));
    throw Error(fmt::format("Column {} not found", name));
}

Field Statement::Column(int index) {
    Prepare();
    if (index < 0 || index >= static_cast<int>(impl_->columnNames.size()))
        throw Error(fmt::format("Column index {} out of range", index));
    return Field(this, false, index);
}

int Statement::ColumnCount() {
    Prepare();
    return static_cast<int>(impl_->columnNames.size());
}

Field Statement::Param(std::string_view name) {
    Prepare();
    for (size_t i = 0; i < impl_->params.size(); ++i)
        if (EqualsNoCase(impl_->params[i].first, name)) return Field(this, true, static_cast<int>(i));
    throw Error(fmt::format("Parameter {} not found", name));
}

// ---- Field ----

Variant Field::AsVariant() const {
    Statement::Impl& m = *st_->impl_;
    if (isParam_) return m.inputs[m.params[id_].second.front()].value;
    if (!m.cursorOpen || m.atEnd) throw Error("No current row");
    if (m.ahead) return m.ahead->current[m.ahead->position][id_];
    return ReadColumn(m, id_, st_->db_, st_->tr_);
}

bool Field::IsNull() const { return qx::IsNull(AsVariant()); }
int32_t Field::AsInteger() const {
    const int64_t value = VariantToInt64(AsVariant());
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        ThrowOutOfRange(std::to_string(value));
    return static_cast<int32_t>(value);
}
int64_t Field::AsInt64() const { return VariantToInt64(AsVariant()); }
std::string Field::AsText() const { return VariantToText(AsVariant()); }
Currency Field::AsCurrency() const { return VariantToCurrency(AsVariant()); }
DateTime Field::AsDateTime() const { return VariantToDateTime(AsVariant()); }
double Field::AsDouble() const { return VariantToDouble(AsVariant()); }

void Field::SetVariant(const Variant& value) {
    if (!isParam_) throw Error("A column cannot be set");
    Statement::Impl& m = *st_->impl_;
    for (int pos : m.params[id_].second) {
        Statement::Impl::Input& in = m.inputs[pos];
        const std::string* text = std::get_if<std::string>(&value);
        if (text && text->empty() && !IsTextType(in.declaredType)) in.value = Null{};
        else in.value = value;
    }
}

void Field::SetInteger(int64_t value) { SetVariant(Variant(value)); }
void Field::SetText(std::string_view value) { SetVariant(Variant(std::string(value))); }
void Field::SetCurrency(Currency value) { SetVariant(Variant(value)); }
void Field::SetDate(DateTime value) { SetVariant(Variant(value)); }
void Field::SetDouble(double value) { SetVariant(Variant(value)); }
void Field::SetNull() { SetVariant(Variant(Null{})); }

namespace {

std::string ReadBlob(ISC_QUAD id, Connection& db, Transaction& tr) {
    ISC_STATUS_ARRAY status;
    isc_db_handle dbh = db.Handle();
    isc_tr_handle trh = tr.Handle();
    isc_blob_handle bh = 0;
    isc_open_blob2(status, &dbh, &trh, &bh, &id, 0, nullptr);
    CheckStatus(status, db.Params().path);
    std::string text;
    char segment[32768];
    for (;;) {
        unsigned short got = 0;
        ISC_STATUS rc = isc_get_segment(status, &bh, &got, sizeof segment, segment);
        if (rc == 0 || status[1] == isc_segment) {
            text.append(segment, got);
            continue;
        }
        if (status[1] == isc_segstr_eof) break;
        ISC_STATUS_ARRAY ignored;
        isc_close_blob(ignored, &bh);
        CheckStatus(status, db.Params().path);
    }
    isc_close_blob(status, &bh);
    CheckStatus(status, db.Params().path);
    return text;
}

Variant ReadColumn(Statement::Impl& m, int index, Connection& db, Transaction& tr) {
    const XSQLVAR& v = m.out->sqlvar[index];
    if (v.sqlind && *v.sqlind < 0) return Null{};
    const char* d = v.sqldata;
    switch (BaseType(v)) {
        case SQL_TEXT: {  // fixed-length text comes padded with blanks
            std::string_view s(d, static_cast<size_t>(v.sqllen));
            size_t e = s.size();
            while (e > 0 && s[e - 1] == ' ') --e;
            return std::string(s.substr(0, e));
        }
        case SQL_VARYING: {
            short len;
            std::memcpy(&len, d, sizeof len);
            return std::string(d + sizeof(short), static_cast<size_t>(len));
        }
        case SQL_SHORT: {
            short x;
            std::memcpy(&x, d, sizeof x);
            return ScaledToVariant(x, v.sqlscale);
        }
        case SQL_LONG: {
            int32_t x;
            std::memcpy(&x, d, sizeof x);
            return ScaledToVariant(x, v.sqlscale);
        }
        case SQL_INT64: {
            int64_t x;
            std::memcpy(&x, d, sizeof x);
            return ScaledToVariant(x, v.sqlscale);
        }
        case SQL_FLOAT: {
            float x;
            std::memcpy(&x, d, sizeof x);
            return static_cast<double>(x);
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double x;
            std::memcpy(&x, d, sizeof x);
            return x;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, d, sizeof ts);
            return DateTime{ts.timestamp_date, ts.timestamp_time};
        }
        case SQL_TYPE_DATE: {
            ISC_DATE x;
            std::memcpy(&x, d, sizeof x);
            return DateTime{x, 0};
        }
        case SQL_TYPE_TIME: {
            ISC_TIME x;
            std::memcpy(&x, d, sizeof x);
            return DateTime{DateTime::kZeroDay, x};
        }
        case SQL_BOOLEAN:
            return static_cast<int64_t>(*d != 0);
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, d, sizeof id);
            return ReadBlob(id, db, tr);
        }
        default:
            throw Error(fmt::format("Column {} has a type this program does not read ({})", m.columnNames[index], BaseType(v)));
    }
}

}  // namespace

}  // namespace qx
