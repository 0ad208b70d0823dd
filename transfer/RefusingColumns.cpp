#include "transfer/RefusingColumns.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <set>

#include "db/AsciiCase.h"
#include "db/Connection.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/ValueConversion.h"
#include "transfer/CheckCondition.h"
#include "transfer/RefusalProbes.h"
#include "transfer/TargetColumns.h"

namespace qx {

namespace {

bool IsNumber(const Variant& v) {
    return std::holds_alternative<int64_t>(v) || std::holds_alternative<double>(v) ||
           std::holds_alternative<Currency>(v);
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
std::optional<size_t> Characters(const std::string& text, const DeclaredColumn& c) {
    if (IsUtf8(c.characterSet))
        return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char b) {
            return (static_cast<unsigned char>(b) & 0xC0) != 0x80;  // a character's first byte
        }));
    if (c.bytesPerCharacter > 1) return std::nullopt;
    return text.size();
}

// Why a value the engine would not take as the column's type does not fit.
std::string WhyNotTaken(const DeclaredColumn& c, const Variant& v) {
    const auto* text = std::get_if<std::string>(&v);
    if (text && c.IsText()) {
        // Blanks at the end are cut without a word, so only the rest has to fit.
        const std::string kept = text->substr(0, text->find_last_not_of(' ') + 1);
        const std::optional<size_t> keptCharacters = Characters(kept, c);
        const std::string room = ToCp1251(", а колонка вмещает ") +
                                 ToCp1251(Counted(static_cast<size_t>(c.characters), "символ", "символа", "символов"));
        if (!keptCharacters && kept.size() > static_cast<size_t>(c.characters))
            return ToCp1251("текст занимает " + Counted(text->size(), "байт", "байта", "байт")) + room;
        if (keptCharacters && *keptCharacters > static_cast<size_t>(c.characters))
            return ToCp1251("длина текста " + Counted(*Characters(*text, c), "символ", "символа", "символов")) + room;
    }
    if (IsNumber(v) && c.IsNumeric())
        return ToCp1251("число ") + Shown(v) + ToCp1251(" не помещается в ") + c.TypeName();
    return ToCp1251("значение ") + Shown(v) + ToCp1251(" нельзя записать как ") + c.TypeName();
}

// Tries one finding; a system table or probe the engine will not answer leaves only that finding out.
template <typename F>
void Guarded(F&& find) {
    try {
        find();
    } catch (const Error&) {
    }
}

// The findings for one refused row, one per column, in the order found.
class Findings {
public:
    Findings(const std::vector<DeclaredColumn>& declared, const std::vector<WrittenValue>& values)
        : declared_(declared), values_(values) {}

    const DeclaredColumn* Declared(const std::string& column) const {
        const std::string upper = AsciiUpper(column);
        for (const DeclaredColumn& c : declared_)
            if (c.name == upper) return &c;
        return nullptr;
    }
    const Variant* Value(const std::string& column) const {
        for (const WrittenValue& w : values_)
            if (AsciiUpper(w.column) == column) return &w.value;
        return nullptr;
    }
    // The row's values of `columns`; nothing when one is missing or NULL, which neither repeats a key
    // nor refers to anything.
    std::optional<std::vector<Variant>> Values(const std::vector<std::string>& columns) const {
        std::vector<Variant> values;
        for (const std::string& column : columns) {
            const Variant* v = Value(column);
            if (!v || IsNull(*v)) return std::nullopt;
            values.push_back(*v);
        }
        return values;
    }
    bool Refused(const std::string& column) const { return refused_.count(column) > 0; }
    void Refuse(const std::string& column, std::string why) {
        if (refused_.insert(column).second) found_.push_back({column, std::move(why)});
    }
    std::vector<RefusingColumn> Found() && { return std::move(found_); }

private:
    const std::vector<DeclaredColumn>& declared_;
    const std::vector<WrittenValue>& values_;
    std::set<std::string> refused_;
    std::vector<RefusingColumn> found_;
};

// "«a», 5", as the message lists several values.
std::string ShownValues(const std::vector<Variant>& values) {
    std::string shown;
    for (const Variant& v : values) shown += (shown.empty() ? "" : ", ") + Shown(v);
    return shown;
}

std::string Listed(const std::vector<std::string>& names) {
    std::string listed;
    for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + name;
    return listed;
}

// Each value against its own column: NOT NULL, the type and its length, the domain's check.
void CheckOwnColumns(Statement& st, const std::vector<WrittenValue>& values, Findings& findings) {
    for (const WrittenValue& w : values) {
        const DeclaredColumn* c = findings.Declared(w.column);
        if (!c) continue;
        if (IsNull(w.value)) {
            if (c->notNull) findings.Refuse(c->name, ToCp1251("пусто (NULL), а колонка обязательна (NOT NULL)"));
        } else if (!c->TypeName().empty()) {
            Guarded([&] {
                if (!TakesAsType(st, *c, w.value)) findings.Refuse(c->name, WhyNotTaken(*c, w.value));
            });
        }
        if (c->check.empty() || findings.Refused(c->name) || c->TypeName().empty()) continue;
        Guarded([&] {
            const std::string condition = CheckCondition(c->check, [&](const std::string& name) -> std::optional<std::string> {
                if (name != "VALUE") return std::nullopt;
                return "cast(:V as " + c->TypeName() + ")";
            });
            auto bind = [&](Statement& s) { s.Param("V").SetVariant(w.value); };
            if (!condition.empty() && BreaksCondition(st, condition, bind))
                findings.Refuse(c->name, ToCp1251("значение ") + Shown(w.value) + ToCp1251(" не проходит проверку ") +
                                             c->check);
        });
    }
}

// The table's checks, with the row's values in place of its columns (NULL for those not written).
void CheckTableChecks(Statement& st, const std::string& table, Findings& findings) {
    for (const CheckConstraint& check : CheckConstraints(st, table)) {
        Guarded([&] {
            std::vector<std::pair<std::string, const DeclaredColumn*>> params;  // param name, column
            const std::string condition =
                CheckCondition(check.source, [&](const std::string& column) -> std::optional<std::string> {
                    const DeclaredColumn* c = findings.Declared(column);
                    if (!c || c->TypeName().empty()) return std::nullopt;
                    const std::string param = fmt::format("C{}", params.size());
                    params.push_back({param, c});
                    return "cast(:" + param + " as " + c->TypeName() + ")";
                });
            if (condition.empty()) return;
            const bool broken = BreaksCondition(st, condition, [&](Statement& s) {
                for (const auto& [param, c] : params) {
                    const Variant* v = findings.Value(c->name);
                    s.Param(param).SetVariant(v ? *v : Variant{});
                }
            });
            if (!broken) return;
            for (const auto& [param, c] : params)
                if (const Variant* v = findings.Value(c->name))
                    findings.Refuse(c->name, ToCp1251("значение ") + Shown(*v) + ToCp1251(" не проходит проверку ") +
                                                 check.source + ToCp1251(" (ограничение ") + check.name + ")");
        });
    }
}

// Unique keys: a row with the same values is there already.
void CheckUniqueKeys(Statement& st, const std::string& table, Findings& findings) {
    for (const UniqueKey& key : UniqueKeys(st, table)) {
        Guarded([&] {
            const std::optional<std::vector<Variant>> values = findings.Values(key.columns);
            if (!values || !HoldsRow(st, table, key.columns, *values)) return;
            findings.Refuse(Listed(key.columns), ToCp1251(key.columns.size() > 1 ? "значения " : "значение ") +
                                                     ShownValues(*values) +
                                                     ToCp1251(" уже есть в этой таблице (ключ ") + key.name + ")");
        });
    }
}

// Foreign keys: the row names a row of another table that is not there.
void CheckForeignKeys(Statement& st, const std::string& table, Findings& findings) {
    for (const ForeignKey& key : ForeignKeys(st, table)) {
        Guarded([&] {
            const std::optional<std::vector<Variant>> values = findings.Values(key.columns);
            if (!values || HoldsRow(st, key.parentTable, key.parentColumns, *values)) return;
            findings.Refuse(Listed(key.columns),
                            ToCp1251(key.columns.size() > 1 ? "значений " : "значения ") + ShownValues(*values) +
                                ToCp1251(" нет в колонке ") + Listed(key.parentColumns) + ToCp1251(" таблицы ") +
                                key.parentTable + ToCp1251(" (внешний ключ ") + key.name + ")");
        });
    }
}

}  // namespace

std::vector<RefusingColumn> RefusingColumns(Connection& db, Transaction& tr, const std::string& table,
                                            const std::vector<WrittenValue>& values) {
    const std::string tableName = AsciiUpper(table);
    try {
        Statement st(db, tr);
        const std::vector<DeclaredColumn> declared = DeclaredColumns(st, tableName);
        Findings findings(declared, values);
        CheckOwnColumns(st, values, findings);
        Guarded([&] { CheckTableChecks(st, tableName, findings); });
        Guarded([&] { CheckUniqueKeys(st, tableName, findings); });
        Guarded([&] { CheckForeignKeys(st, tableName, findings); });
        return std::move(findings).Found();
    } catch (const Error&) {
        return {};
    }
}

}  // namespace qx
