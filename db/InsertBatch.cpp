#include "db/InsertBatch.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "db/AsciiCase.h"
#include "db/ClientApi.h"
#include "db/Connection.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/NamedParams.h"
#include "db/Statement.h"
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
std::optional<std::string> Declaration(const MarkerType& d, const CharacterSets& sets) {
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
size_t MessageBytes(const MarkerType& d) {
    switch (d.type) {
        case SQL_TEXT: return static_cast<size_t>(d.length) + 4;
        case SQL_VARYING: return static_cast<size_t>(d.length) + 6;
        default: return 12;
    }
}

// A key drawn in the text would be drawn anew when a refused block is sent again, and the engine's undo
// of the block gives no draw back: such an insert goes one row at a time.
bool DrawsFromGenerator(const std::string& insert) {
    const std::string upper = AsciiUpper(insert);
    return upper.find("GEN_ID") != std::string::npos || upper.find("NEXT VALUE FOR") != std::string::npos;
}

std::string ParamName(size_t row, size_t marker) { return fmt::format("P{}_{}", row, marker); }

// Bytes of text a row sends into blob markers.
size_t BlobTextBytes(const std::vector<MarkerType>& types, const std::vector<Variant>& row) {
    size_t bytes = 0;
    for (size_t i = 0; i < row.size(); ++i)
        if (types[i].type == SQL_BLOB)
            if (const auto* text = std::get_if<std::string>(&row[i])) bytes += text->size();
    return bytes;
}

}  // namespace

std::unique_ptr<InsertBatch> InsertBatch::For(Statement& insert) {
    Connection& db = insert.Database();
    if (!db.Profile().TakesExecuteBlock()) return nullptr;
    if (!insert.IsInsert() || DrawsFromGenerator(insert.Text())) return nullptr;
    const std::vector<MarkerType> types = insert.MarkerTypes();
    if (types.empty()) return nullptr;

    const CharacterSets sets = ReadCharacterSets(db, insert.Trans());
    std::vector<std::string> declarations;
    size_t rowBytes = 0, rowText = insert.Text().size() + 4;
    for (size_t i = 0; i < types.size(); ++i) {
        const auto declared = Declaration(types[i], sets);
        if (!declared) return nullptr;
        rowBytes += MessageBytes(types[i]);
        rowText += declared->size() + ParamName(kMaxRows, i).size() * 2 + 8;
        declarations.push_back(*declared);
    }
    const size_t capacity = std::min({kMaxRows, kMessageBytes / rowBytes, kTextBytes / rowText});
    if (capacity < kMinRows) return nullptr;
    return std::unique_ptr<InsertBatch>(new InsertBatch(insert, capacity, std::move(declarations)));
}

InsertBatch::InsertBatch(Statement& insert, size_t capacity, std::vector<std::string> declarations)
    : insert_(insert),
      insertText_(insert.TextVersion()),
      capacity_(capacity),
      declarations_(std::move(declarations)),
      types_(insert.MarkerTypes()) {
    rows_.reserve(capacity_);
}

InsertBatch::~InsertBatch() = default;

bool InsertBatch::TextFull() const { return blobText_ >= kBlobTextBytes; }

void InsertBatch::CheckText() const {
    if (insert_.TextVersion() != insertText_)
        throw Error(ToCp1251("Запрос пакета вставки получил другой текст, пока строки ждали отправки: ") +
                        insert_.Text().substr(0, 120),
                    {}, insert_.Database().Name());
}

void InsertBatch::Add() {
    CheckText();
    rows_.push_back(insert_.MarkerValues());
    blobText_ += BlobTextBytes(types_, rows_.back());
}

void InsertBatch::DropFirst(size_t rows) {
    for (size_t r = 0; r < rows; ++r) blobText_ -= BlobTextBytes(types_, rows_[r]);
    rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(rows));
}

void InsertBatch::RestoreFirst() {
    CheckText();
    insert_.SetMarkerValues(rows_.front());
    DropFirst(1);
}

Statement& InsertBatch::BlockOf(size_t rows) {
    std::unique_ptr<Statement>& slot = blocks_[rows];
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
    auto block = std::make_unique<Statement>(insert_.Database(), insert_.Trans());
    block->SetText(std::move(text), {.positionalMarkers = true});
    if (block->MarkerTypes().size() != rows * markers)
        throw Error(ToCp1251("Сервер описал параметры пакета вставки не так, как он составлен."), {},
                    insert_.Database().Name());
    slot = std::move(block);
    return *slot;
}

void InsertBatch::SendBlock(size_t rows) {
    Statement& block = BlockOf(rows);
    for (size_t r = 0; r < rows; ++r) block.SetMarkerValues(rows_[r], r * declarations_.size());
    block.Execute();
}

// The size of the next block for `count` rows: whole blocks first, then halving ones.
size_t InsertBatch::NextBlock(size_t count) const {
    if (count >= capacity_) return capacity_;
    size_t rows = 1;
    while (rows * 2 <= count) rows *= 2;
    return rows;
}

void InsertBatch::Send(size_t count) {
    CheckText();
    insert_.Prepare();  // refuses as the insert would: a closed database, no transaction
    count = std::min(count, rows_.size());
    // Whole blocks first, then the rest in halving blocks, the last few alone: a handful of prepared
    // statements serve every count.
    while (count > 0) {
        size_t rows = NextBlock(count);
        if (rows < kMinRows) {
            insert_.SetMarkerValues(rows_.front());
            insert_.Execute();
            rows = 1;
        } else {
            SendBlock(rows);
        }
        DropFirst(rows);
        count -= rows;
    }
}

}  // namespace qx
