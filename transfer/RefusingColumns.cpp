#include "transfer/RefusingColumns.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <set>
#include <string_view>

#include "db/AsciiCase.h"
#include "db/Connection.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/ValueConversion.h"

namespace qx {

namespace {

// RDB$FIELDS.RDB$FIELD_TYPE
constexpr int kSmallint = 7, kInteger = 8, kFloat = 10, kDFloat = 11, kDate = 12, kTime = 13, kChar = 14,
              kInt64 = 16, kDouble = 27, kTimestamp = 35, kVarchar = 37, kCstring = 40;

// What the system tables declare of one column.
struct Declared {
    std::string name;
    bool notNull = false;
    int type = 0;
    int scale = 0;
    int characters = 0;  // of a text type
    std::string characterSet;  // of a text type: its name, or empty when the system tables do not say
    int bytesPerCharacter = 1;
    std::string check;   // the domain's check as written, or empty
};

struct Key {
    std::string name;  // the constraint's, or the unique index's
    std::vector<std::string> columns;
};

// The system tables keep names in fixed-width columns, padded with blanks.
std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

bool IsText(int type) { return type == kChar || type == kVarchar || type == kCstring; }
bool IsNumeric(int type) {
    return type == kSmallint || type == kInteger || type == kInt64 || type == kFloat || type == kDFloat ||
           type == kDouble;
}
bool IsNumber(const Variant& v) {
    return std::holds_alternative<int64_t>(v) || std::holds_alternative<double>(v) ||
           std::holds_alternative<Currency>(v);
}

// " CHARACTER SET UTF8" for a column of a multi-byte set, where a cast must count characters, not bytes.
std::string MultiByteSet(const Declared& c) {
    return c.bytesPerCharacter > 1 && !c.characterSet.empty() ? " CHARACTER SET " + c.characterSet : std::string();
}

// The column's type in words that both CAST and InterBase 6 take; empty for one that CAST cannot
// make (blob, array, unknown). Numerics are named by what their storage holds, which is what the
// engine enforces.
std::string TypeName(const Declared& c) {
    const int decimals = -c.scale;
    switch (c.type) {
        case kSmallint: return decimals > 0 ? fmt::format("NUMERIC(4,{})", decimals) : "SMALLINT";
        case kInteger: return decimals > 0 ? fmt::format("NUMERIC(9,{})", decimals) : "INTEGER";
        case kInt64: return fmt::format("NUMERIC(18,{})", decimals);
        case kFloat: return "FLOAT";
        case kDFloat:
        case kDouble: return "DOUBLE PRECISION";
        case kDate: return "DATE";
        case kTime: return "TIME";
        case kTimestamp: return "TIMESTAMP";
        case kChar: return fmt::format("CHAR({}){}", c.characters, MultiByteSet(c));
        case kVarchar:
        case kCstring: return fmt::format("VARCHAR({}){}", c.characters, MultiByteSet(c));
        default: return {};
    }
}

// A value as the message shows it: text in guillemets, at most 40 characters of it.
std::string Shown(const Variant& v) {
    if (const auto* text = std::get_if<std::string>(&v))
        return ToCp1251("«") + (text->size() > 40 ? text->substr(0, 40) + "..." : *text) + ToCp1251("»");
    try {
        return ToText(v);
    } catch (const Error&) {
        return "?";
    }
}

// "1 символ", "2 символа", "5 символов".
std::string Counted(size_t n, const char* one, const char* few, const char* many) {
    const size_t last = n % 10, lastTwo = n % 100;
    const char* word = many;
    if (last == 1 && lastTwo != 11)
        word = one;
    else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        word = few;
    return std::to_string(n) + " " + word;
}

bool IsUtf8(const std::string& characterSet) { return characterSet == "UTF8" || characterSet == "UNICODE_FSS"; }

// The text's length in the column's characters, trailing blanks included, as the engine counts it;
// nothing for a multi-byte set whose characters we cannot count.
std::optional<size_t> Characters(const std::string& text, const Declared& c) {
    if (IsUtf8(c.characterSet))
        return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char b) {
            return (static_cast<unsigned char>(b) & 0xC0) != 0x80;  // a character's first byte
        }));
    if (c.bytesPerCharacter > 1) return std::nullopt;
    return text.size();
}

// Why a value the engine would not take as the column's type does not fit.
std::string WhyNotTaken(const Declared& c, const Variant& v) {
    const auto* text = std::get_if<std::string>(&v);
    if (text && IsText(c.type)) {
        // Blanks at the end are cut without a word, so only the rest has to fit.
        const std::string kept = Trimmed(*text);
        const std::optional<size_t> keptCharacters = Characters(kept, c);
        const std::string room = ToCp1251(", а колонка вмещает ") +
                                 ToCp1251(Counted(static_cast<size_t>(c.characters), "символ", "символа", "символов"));
        if (!keptCharacters && kept.size() > static_cast<size_t>(c.characters))
            return ToCp1251("текст занимает " + Counted(text->size(), "байт", "байта", "байт")) + room;
        if (keptCharacters && *keptCharacters > static_cast<size_t>(c.characters))
            return ToCp1251("длина текста " + Counted(*Characters(*text, c), "символ", "символа", "символов")) + room;
    }
    if (IsNumber(v) && IsNumeric(c.type))
        return ToCp1251("число ") + Shown(v) + ToCp1251(" не помещается в ") + TypeName(c);
    return ToCp1251("значение ") + Shown(v) + ToCp1251(" нельзя записать как ") + TypeName(c);
}

std::vector<Declared> DeclaredColumns(Statement& st, const std::string& table) {
    st.SetText(
        "select rf.RDB$FIELD_NAME, rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, f.RDB$FIELD_TYPE, f.RDB$FIELD_SCALE, "
        "f.RDB$FIELD_LENGTH, f.RDB$CHARACTER_LENGTH, f.RDB$VALIDATION_SOURCE, cs.RDB$CHARACTER_SET_NAME, "
        "cs.RDB$BYTES_PER_CHARACTER "
        "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
        "left join RDB$CHARACTER_SETS cs on cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
        "where rf.RDB$RELATION_NAME = :TABLE_NAME");
    st.Param("TABLE_NAME").SetText(table);
    st.Execute();
    std::vector<Declared> columns;
    for (; !st.Eof(); st.Next()) {
        Declared c;
        c.name = Trimmed(st.Column(0).AsText());
        c.notNull = st.Column(1).AsInteger() == 1 || st.Column(2).AsInteger() == 1;
        c.type = st.Column(3).AsInteger();
        c.scale = st.Column(4).AsInteger();
        c.characters = st.Column(6).IsNull() ? st.Column(5).AsInteger() : st.Column(6).AsInteger();
        c.check = st.Column(7).AsText();
        c.characterSet = Trimmed(st.Column(8).AsText());
        c.bytesPerCharacter = std::max(1, st.Column(9).AsInteger());
        columns.push_back(std::move(c));
    }
    st.Close();
    return columns;
}

// The condition of a check's source ("CHECK (VALUE > 0)" gives "(VALUE > 0)"), each name that `place`
// knows put in place by its text; quoted literals stay as they are. Empty when the source is no check.
std::string Condition(const std::string& source,
                      const std::function<std::optional<std::string>(const std::string&)>& place) {
    size_t i = source.find_first_not_of(" \t\r\n");
    if (i == std::string::npos || AsciiUpper(source.substr(i, 5)) != "CHECK") return {};
    i += 5;
    std::string out;
    auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
    while (i < source.size()) {
        const char c = source[i];
        if (c == '\'' || c == '"') {
            const size_t close = source.find(c, i + 1);
            const size_t end = close == std::string::npos ? source.size() : close + 1;
            const std::string quoted = source.substr(i, end - i);
            std::optional<std::string> put;
            if (c == '"' && quoted.size() >= 2) put = place(quoted.substr(1, quoted.size() - 2));
            out += put ? *put : quoted;
            i = end;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t end = i;
            while (end < source.size() && isNameChar(source[end])) ++end;
            const std::string name = source.substr(i, end - i);
            // A qualified name ("T.C") is left alone: the probe has no table to qualify it by.
            const bool qualified = (i > 0 && source[i - 1] == '.') || (end < source.size() && source[end] == '.');
            const std::optional<std::string> put = qualified ? std::nullopt : place(AsciiUpper(name));
            out += put ? *put : name;
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Whether the engine takes the value as the column's type; a probe it cannot prepare throws.
bool Takes(Statement& st, const Declared& c, const Variant& value) {
    st.SetText("select cast(:V as " + TypeName(c) + ") from rdb$database");
    st.Param("V").SetVariant(value);
    try {
        st.Execute();
    } catch (const Error&) {
        return false;
    }
    st.Close();
    return true;
}

// Whether a check's condition is false for the values set by `bind`.
bool Breaks(Statement& st, const std::string& condition, const std::function<void(Statement&)>& bind) {
    st.SetText("select 1 from rdb$database where not " + condition);
    bind(st);
    st.Execute();
    const bool broken = !st.Eof();
    st.Close();
    return broken;
}

// Tries one finding; a system table or probe the engine will not answer leaves only that finding out.
template <typename F>
void Guarded(F&& find) {
    try {
        find();
    } catch (const Error&) {
    }
}

}  // namespace

std::vector<RefusingColumn> RefusingColumns(Connection& db, Transaction& tr, const std::string& table,
                                            const std::vector<WrittenValue>& values) {
    std::vector<RefusingColumn> found;
    const std::string tableName = AsciiUpper(table);
    try {
        Statement st(db, tr);
        const std::vector<Declared> declared = DeclaredColumns(st, tableName);
        auto declaredAs = [&](const std::string& column) -> const Declared* {
            const std::string upper = AsciiUpper(column);
            for (const Declared& c : declared)
                if (c.name == upper) return &c;
            return nullptr;
        };
        auto valueOf = [&](const std::string& column) -> const Variant* {
            for (const WrittenValue& w : values)
                if (AsciiUpper(w.column) == column) return &w.value;
            return nullptr;
        };
        std::set<std::string> refused;  // one finding per column is enough
        auto refuse = [&](const std::string& column, std::string why) {
            if (refused.insert(column).second) found.push_back({column, std::move(why)});
        };

        // Each value against its own column: NOT NULL, the type and its length, the domain's check.
        for (const WrittenValue& w : values) {
            const Declared* c = declaredAs(w.column);
            if (!c) continue;
            if (IsNull(w.value)) {
                if (c->notNull) refuse(c->name, ToCp1251("пусто (NULL), а колонка обязательна (NOT NULL)"));
            } else if (!TypeName(*c).empty()) {
                Guarded([&] {
                    if (!Takes(st, *c, w.value)) refuse(c->name, WhyNotTaken(*c, w.value));
                });
            }
            if (c->check.empty() || refused.count(c->name) || TypeName(*c).empty()) continue;
            Guarded([&] {
                auto value = [&](const std::string& name) -> std::optional<std::string> {
                    if (name != "VALUE") return std::nullopt;
                    return "cast(:V as " + TypeName(*c) + ")";
                };
                const std::string condition = Condition(c->check, value);
                auto bind = [&](Statement& s) { s.Param("V").SetVariant(w.value); };
                if (!condition.empty() && Breaks(st, condition, bind))
                    refuse(c->name, ToCp1251("значение ") + Shown(w.value) + ToCp1251(" не проходит проверку ") +
                                        c->check);
            });
        }

        // The table's checks, with the row's values in place of its columns (NULL for those not written).
        Guarded([&] {
            st.SetText(
                "select cc.RDB$CONSTRAINT_NAME, t.RDB$TRIGGER_SOURCE from RDB$RELATION_CONSTRAINTS rc "
                "join RDB$CHECK_CONSTRAINTS cc on cc.RDB$CONSTRAINT_NAME = rc.RDB$CONSTRAINT_NAME "
                "join RDB$TRIGGERS t on t.RDB$TRIGGER_NAME = cc.RDB$TRIGGER_NAME "
                "where rc.RDB$RELATION_NAME = :TABLE_NAME and rc.RDB$CONSTRAINT_TYPE = 'CHECK'");
            st.Param("TABLE_NAME").SetText(tableName);
            st.Execute();
            std::vector<std::pair<std::string, std::string>> checks;  // name, source; each check has two triggers
            for (; !st.Eof(); st.Next()) {
                std::pair<std::string, std::string> check{Trimmed(st.Column(0).AsText()), st.Column(1).AsText()};
                if (std::find(checks.begin(), checks.end(), check) == checks.end()) checks.push_back(std::move(check));
            }
            st.Close();
            for (const auto& [name, source] : checks) {
                Guarded([&, &name = name, &source = source] {
                    std::vector<std::pair<std::string, const Declared*>> params;  // param name, column
                    const std::string condition = Condition(
                        source,
                        [&](const std::string& column) -> std::optional<std::string> {
                            const Declared* c = declaredAs(column);
                            if (!c || TypeName(*c).empty()) return std::nullopt;
                            const std::string param = fmt::format("C{}", params.size());
                            params.push_back({param, c});
                            return "cast(:" + param + " as " + TypeName(*c) + ")";
                        });
                    if (condition.empty()) return;
                    const bool broken = Breaks(st, condition, [&](Statement& s) {
                        for (const auto& [param, c] : params) {
                            const Variant* v = valueOf(c->name);
                            s.Param(param).SetVariant(v ? *v : Variant{});
                        }
                    });
                    if (!broken) return;
                    for (const auto& [param, c] : params) {
                        const Variant* v = valueOf(c->name);
                        if (!v) continue;
                        refuse(c->name, ToCp1251("значение ") + Shown(*v) + ToCp1251(" не проходит проверку ") +
                                            source + ToCp1251(" (ограничение ") + name + ")");
                    }
                });
            }
        });

        // Unique keys: a row with the same values is there already.
        Guarded([&] {
            st.SetText(
                "select i.RDB$INDEX_NAME, rc.RDB$CONSTRAINT_NAME, s.RDB$FIELD_NAME from RDB$INDICES i "
                "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                "left join RDB$RELATION_CONSTRAINTS rc on rc.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                "where i.RDB$RELATION_NAME = :TABLE_NAME and i.RDB$UNIQUE_FLAG = 1 "
                "and (i.RDB$INDEX_INACTIVE is null or i.RDB$INDEX_INACTIVE = 0) "
                "order by i.RDB$INDEX_NAME, s.RDB$FIELD_POSITION");
            st.Param("TABLE_NAME").SetText(tableName);
            st.Execute();
            std::vector<Key> keys;
            std::string index;
            for (; !st.Eof(); st.Next()) {
                const std::string rowIndex = Trimmed(st.Column(0).AsText());
                if (keys.empty() || rowIndex != index) {
                    index = rowIndex;
                    const std::string constraint = Trimmed(st.Column(1).AsText());
                    keys.push_back({constraint.empty() ? rowIndex : constraint, {}});
                }
                keys.back().columns.push_back(Trimmed(st.Column(2).AsText()));
            }
            st.Close();
            for (const Key& key : keys) {
                Guarded([&] {
                    std::string where, columns, shown;
                    for (const std::string& column : key.columns) {
                        const Variant* v = valueOf(column);
                        if (!v || IsNull(*v)) return;  // NULLs never repeat a key
                        const std::string sep = where.empty() ? "" : ", ";
                        where += (where.empty() ? "" : " and ") + column + " = :" + column;
                        columns += sep + column;
                        shown += sep + Shown(*v);
                    }
                    if (where.empty()) return;
                    st.SetText("select count(*) from " + tableName + " where " + where);
                    for (const std::string& column : key.columns) st.Param(column).SetVariant(*valueOf(column));
                    st.Execute();
                    const bool taken = st.Column(0).AsInt64() > 0;
                    st.Close();
                    if (taken)
                        refuse(columns, ToCp1251(key.columns.size() > 1 ? "значения " : "значение ") + shown +
                                            ToCp1251(" уже есть в этой таблице (ключ ") + key.name + ")");
                });
            }
        });

        // Foreign keys: the row names a row of another table that is not there.
        Guarded([&] {
            st.SetText(
                "select rc.RDB$CONSTRAINT_NAME, s.RDB$FIELD_NAME, up.RDB$RELATION_NAME, us.RDB$FIELD_NAME "
                "from RDB$RELATION_CONSTRAINTS rc "
                "join RDB$REF_CONSTRAINTS r on r.RDB$CONSTRAINT_NAME = rc.RDB$CONSTRAINT_NAME "
                "join RDB$RELATION_CONSTRAINTS up on up.RDB$CONSTRAINT_NAME = r.RDB$CONST_NAME_UQ "
                "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = rc.RDB$INDEX_NAME "
                "join RDB$INDEX_SEGMENTS us on us.RDB$INDEX_NAME = up.RDB$INDEX_NAME "
                "and us.RDB$FIELD_POSITION = s.RDB$FIELD_POSITION "
                "where rc.RDB$RELATION_NAME = :TABLE_NAME and rc.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' "
                "order by rc.RDB$CONSTRAINT_NAME, s.RDB$FIELD_POSITION");
            st.Param("TABLE_NAME").SetText(tableName);
            st.Execute();
            struct ForeignKey {
                std::string name, parentTable;
                std::vector<std::string> columns, parentColumns;
            };
            std::vector<ForeignKey> keys;
            for (; !st.Eof(); st.Next()) {
                const std::string name = Trimmed(st.Column(0).AsText());
                if (keys.empty() || keys.back().name != name) keys.push_back({name, Trimmed(st.Column(2).AsText()), {}, {}});
                keys.back().columns.push_back(Trimmed(st.Column(1).AsText()));
                keys.back().parentColumns.push_back(Trimmed(st.Column(3).AsText()));
            }
            st.Close();
            for (const ForeignKey& key : keys) {
                Guarded([&] {
                    std::string where, columns, shown, parentColumns;
                    for (size_t i = 0; i < key.columns.size(); ++i) {
                        const Variant* v = valueOf(key.columns[i]);
                        if (!v || IsNull(*v)) return;  // a NULL refers to nothing
                        const std::string sep = i == 0 ? "" : ", ";
                        where += fmt::format("{}{} = :V{}", i == 0 ? "" : " and ", key.parentColumns[i], i);
                        columns += sep + key.columns[i];
                        parentColumns += sep + key.parentColumns[i];
                        shown += sep + Shown(*v);
                    }
                    st.SetText("select count(*) from " + key.parentTable + " where " + where);
                    for (size_t i = 0; i < key.columns.size(); ++i)
                        st.Param(fmt::format("V{}", i)).SetVariant(*valueOf(key.columns[i]));
                    st.Execute();
                    const bool there = st.Column(0).AsInt64() > 0;
                    st.Close();
                    if (there) return;
                    std::string why = ToCp1251(key.columns.size() > 1 ? "значений " : "значения ");
                    why += shown;
                    why += ToCp1251(" нет в колонке ");
                    why += parentColumns;
                    why += ToCp1251(" таблицы ");
                    why += key.parentTable;
                    why += ToCp1251(" (внешний ключ ");
                    why += key.name + ")";
                    refuse(columns, std::move(why));
                });
            }
        });
    } catch (const Error&) {
    }
    return found;
}

}  // namespace qx
