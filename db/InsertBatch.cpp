#include "db/InsertBatch.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "db/Connection.h"
#include "db/Descriptor.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Handles.h"
#include "db/InputRow.h"
#include "db/NamedParams.h"
#include "db/PreparedTexts.h"
#include "db/Statement.h"
#include "db/StatementImpl.h"
#include "db/Status.h"
#include "db/Transaction.h"

namespace qx {

namespace {

// A block's limits, within what every Firebird from 2.0 takes: its text under 64 KB, its declared
// message well under 64 KB (text sent into blobs comes on top, within the input row's own budget),
// and rows enough to make a round trip rare without a long compile.
constexpr size_t kMaxRows = 64;
constexpr size_t kMinRows = 8;  // fewer are sent one by one: a block's prepare would cost more
constexpr size_t kMessageBytes = 30000;
constexpr size_t kTextBytes = 60000;
// Text into blob markers a block may carry before it is sent; the input row writes any beyond its
// own budget as blobs of their own, which is right but costs round trips.
constexpr size_t kBlobTextBytes = 24000;

struct CharacterSet {
    std::string name;
    int bytesPerCharacter = 1;
};
using CharacterSets = std::map<int, CharacterSet>;

CharacterSets ReadCharacterSets(Connection& db, Transaction& tr) {
    CharacterSets sets;
    Statement st(db, tr);
    for (st.Run("select rdb$character_set_id, rdb$character_set_name, rdb$bytes_per_character "
                "from rdb$character_sets");
         !st.Eof(); st.Next()) {
        std::string name = st.Column(1).AsText();
        name.erase(name.find_last_not_of(' ') + 1);
        sets[st.Column(0).AsInteger()] = {name, std::max(1, st.Column(2).AsInteger())};
    }
    return sets;
}

// The type a block declares for a marker: the one the engine described, so that every value is
// converted exactly as the insert itself converts it.
std::optional<std::string> Declaration(const InputRow::Declared& d, const CharacterSets& sets) {
    auto numeric = [&](int precision, const char* integer) {
        return d.scale < 0 ? fmt::format("NUMERIC({}, {})", precision, -d.scale) : std::string(integer);
    };
    auto characterSet = [&](int id) -> std::optional<const CharacterSet*> {
        const auto found = sets.find(id & 0xff);
        if (found == sets.end()) return std::nullopt;
        return &found->second;
    };
    switch (d.type) {
        case SQL_TEXT:
        case SQL_VARYING: {
            const auto set = characterSet(d.subtype);
            if (!set) return std::nullopt;
            return fmt::format("{}({}) CHARACTER SET {}", d.type == SQL_TEXT ? "CHAR" : "VARCHAR",
                               std::max(1, d.length / (*set)->bytesPerCharacter), (*set)->name);
        }
        case SQL_SHORT: return numeric(4, "SMALLINT");
        case SQL_LONG: return numeric(9, "INTEGER");
        case SQL_INT64: return numeric(18, "BIGINT");
        case SQL_FLOAT: return "FLOAT";
        case SQL_DOUBLE:
        case SQL_D_FLOAT: return "DOUBLE PRECISION";
        case SQL_TIMESTAMP: return "TIMESTAMP";
        case SQL_TYPE_DATE: return "DATE";
        case SQL_TYPE_TIME: return "TIME";
        case SQL_BOOLEAN: return "BOOLEAN";
        case SQL_BLOB: {
            std::string text = fmt::format("BLOB SUB_TYPE {}", d.subtype);
            if (d.subtype == 1 && d.scale > 0) {  // a text blob's character set, where described
                const auto set = characterSet(d.scale);
                if (!set) return std::nullopt;
                text += " CHARACTER SET " + (*set)->name;
            }
            return text;
        }
        default: return std::nullopt;
    }
}

// What one value of a marker takes in the message, with its null indicator and alignment.
size_t MessageBytes(const InputRow::Declared& d) {
    switch (d.type) {
        case SQL_TEXT: return static_cast<size_t>(d.length) + 4;
        case SQL_VARYING: return static_cast<size_t>(d.length) + 6;
        default: return 12;
    }
}

std::string ParamName(size_t row, size_t marker) { return fmt::format("P{}_{}", row, marker); }

}  // namespace

struct InsertBatch::Block {
    isc_stmt_handle handle = 0;
    Descriptor markers;
    InputRow inputs;
};

std::unique_ptr<InsertBatch> InsertBatch::For(Statement& insert) {
    Connection& db = insert.Database();
    if (!db.Profile().TakesExecuteBlock()) return nullptr;
    insert.Prepare();
    const Statement::Impl& m = *insert.impl_;
    if (m.type != isc_info_sql_stmt_insert || m.inputs.Count() == 0) return nullptr;

    const CharacterSets sets = ReadCharacterSets(db, insert.Trans());
    std::vector<std::string> declarations;
    size_t rowBytes = 0, rowText = insert.Text().size() + 4;
    for (int i = 0; i < m.inputs.Count(); ++i) {
        const auto declared = Declaration(m.inputs.DeclaredAt(i), sets);
        if (!declared) return nullptr;
        rowBytes += MessageBytes(m.inputs.DeclaredAt(i));
        rowText += declared->size() + ParamName(kMaxRows, i).size() * 2 + 8;
        declarations.push_back(*declared);
    }
    const size_t capacity = std::min({kMaxRows, kMessageBytes / rowBytes, kTextBytes / rowText});
    if (capacity < kMinRows) return nullptr;
    return std::unique_ptr<InsertBatch>(new InsertBatch(insert, capacity, std::move(declarations)));
}

InsertBatch::InsertBatch(Statement& insert, size_t capacity, std::vector<std::string> declarations)
    : insert_(insert), insertText_(insert.TextVersion()), capacity_(capacity), declarations_(std::move(declarations)) {
    rows_.reserve(capacity_);
}

InsertBatch::~InsertBatch() {
    if (!insert_.db_ || !insert_.db_->IsOpen()) return;
    for (auto& [rows, block] : blocks_) {
        if (!block->handle) continue;
        ISC_STATUS_ARRAY status;
        Client().isc_dsql_free_statement(status, &block->handle, DSQL_drop);
    }
}

bool InsertBatch::Full() const { return rows_.size() >= capacity_ || blobText_ >= kBlobTextBytes; }

void InsertBatch::CheckText() const {
    if (insert_.TextVersion() != insertText_)
        throw Error(ToCp1251("Запрос пакета вставки получил другой текст, пока строки ждали отправки: ") +
                        insert_.Text().substr(0, 120),
                    {}, insert_.DatabaseName());
}

void InsertBatch::Add() {
    CheckText();
    const InputRow& inputs = insert_.impl_->inputs;
    std::vector<Variant>& row = rows_.emplace_back();
    row.reserve(static_cast<size_t>(inputs.Count()));
    for (int i = 0; i < inputs.Count(); ++i) {
        const Variant& value = inputs.Get(i);
        if (inputs.DeclaredAt(i).type == SQL_BLOB)
            if (const auto* text = std::get_if<std::string>(&value)) blobText_ += text->size();
        row.push_back(value);
    }
}

void InsertBatch::Clear() {
    rows_.clear();
    blobText_ = 0;
    sent_ = 0;
}

void InsertBatch::Restore(size_t row) {
    CheckText();
    InputRow& inputs = insert_.impl_->inputs;
    const std::vector<Variant>& values = rows_.at(row);
    for (size_t i = 0; i < values.size(); ++i) inputs.Set(static_cast<int>(i), values[i]);
}

InsertBatch::Block& InsertBatch::BlockOf(size_t rows) {
    std::unique_ptr<Block>& slot = blocks_[rows];
    if (slot) return *slot;
    // "execute block (P0_0 INTEGER = ?, ...) as begin insert ... (:P0_0, ...); ... end"
    const size_t markers = declarations_.size();
    std::string text = "execute block (";
    for (size_t r = 0; r < rows; ++r)
        for (size_t i = 0; i < markers; ++i)
            text += fmt::format("{}{} {} = ?", r == 0 && i == 0 ? "" : ", ", ParamName(r, i), declarations_[i]);
    text += ")\ras begin\r";
    for (size_t r = 0; r < rows; ++r) {
        size_t marker = 0;
        text += ReplaceParams(insert_.Text(), [&](const std::string&) { return fmt::format(":{}", ParamName(r, marker++)); });
        text += ";\r";
    }
    text += "end";
    detail::NotePreparedText(text);

    auto block = std::make_unique<Block>();
    Connection& db = *insert_.db_;
    Transaction& tr = *insert_.tr_;
    const ClientApi& client = Client();
    const auto dialect = static_cast<unsigned short>(db.Dialect());
    ISC_STATUS_ARRAY status;
    client.isc_dsql_allocate_statement(status, &db.ClientHandle().value, &block->handle);
    CheckStatus(status, db.Name());
    Descriptor columns;
    client.isc_dsql_prepare(status, &tr.ClientHandle().value, &block->handle, 0, text.c_str(), dialect, columns.Get());
    if (HasError(status)) {
        ISC_STATUS_ARRAY ignored;
        client.isc_dsql_free_statement(ignored, &block->handle, DSQL_drop);
        CheckStatus(status, db.Name());
    }
    block->markers = Descriptor(static_cast<int>(rows * markers));
    client.isc_dsql_describe_bind(status, &block->handle, dialect, block->markers.Get());
    CheckStatus(status, db.Name());
    if (static_cast<size_t>(block->markers.Count()) != rows * markers)
        throw Error(ToCp1251("Сервер описал параметры пакета вставки не так, как он составлен."), {}, db.Name());
    block->inputs.Bind(block->markers);
    slot = std::move(block);
    return *slot;
}

void InsertBatch::SendBlock(size_t first, size_t rows) {
    Block& block = BlockOf(rows);
    const size_t markers = declarations_.size();
    for (size_t r = 0; r < rows; ++r)
        for (size_t i = 0; i < markers; ++i) block.inputs.Set(static_cast<int>(r * markers + i), rows_[first + r][i]);
    Connection& db = *insert_.db_;
    isc_tr_handle* tr = &insert_.tr_->ClientHandle().value;
    const BlobPlace place{&db.ClientHandle().value, tr, db.Name()};
    block.inputs.Fill(block.markers, place, db.Profile().MakesBlobsFromText());
    ISC_STATUS_ARRAY status;
    Client().isc_dsql_execute(status, tr, &block.handle, static_cast<unsigned short>(db.Dialect()), block.markers.Get());
    CheckStatus(status, db.Name());
}

void InsertBatch::SendAlone(size_t row) {
    Restore(row);
    insert_.Execute();
}

void InsertBatch::Send() {
    CheckText();
    Connection& db = insert_.Database();
    if (!db.IsOpen() || !insert_.Trans().IsActive()) insert_.Prepare();  // refuses as the insert would
    sent_ = 0;
    // Whole blocks first, then the rest in halving blocks, the last few alone: a handful of prepared
    // statements serve every count.
    while (sent_ < rows_.size()) {
        const size_t left = rows_.size() - sent_;
        size_t rows = capacity_;
        if (left < capacity_) {
            rows = 1;
            while (rows * 2 <= left) rows *= 2;
        }
        if (rows < kMinRows) {
            SendAlone(sent_);
            ++sent_;
            continue;
        }
        SendBlock(sent_, rows);
        sent_ += rows;
    }
    rows_.clear();
    blobText_ = 0;
}

}  // namespace qx
