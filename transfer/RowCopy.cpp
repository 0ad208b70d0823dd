/*
 * Carries one old row at a time from a cursor into an insert's parameters; running the insert is
 * left to the caller. The constructor settles a value rule for each pair of the map, Bind turns
 * the names into field handles, and Set moves the pairs in map order, then lets the row rules
 * overwrite what the pairs left. Bind has to come before Set, which otherwise has nothing to move
 * or uses an earlier cursor's handles. Key and FailingColumn read the cursor again, so it must
 * still stand on the row in question.
 */
#include "transfer/RowCopy.h"

#include <fmt/format.h>

#include <string_view>

#include "db/Encoding.h"
#include "db/ValueConversion.h"
#include "run/RunReporter.h"
#include "schema_helpers/PasswordDigest.h"
#include "schema_helpers/SplitMailAddress.h"
#include "transfer/RowWriter.h"
#include "transfer/ValueRules.h"

namespace qx {

namespace {

// The largest size_t, which no index into the pairs can reach.
constexpr size_t kNone = static_cast<size_t>(-1);

// Joins one lambda per rule type into a single visitor, so a rule type left without a lambda stops
// the build at std::visit.
template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};

// The first matching rule wins, so the order of the list decides when one rule names the source
// and another the target. Names are compared with letter case.
ValueRule RuleFor(const std::vector<ColumnRule>& rules, const std::string& source, const std::string& target) {
    for (const ColumnRule& r : rules) {
        const std::string& name = r.side == ColumnRule::Side::Source ? source : target;
        if (name == r.column) return r.rule;
    }
    return ValueRule::AsIs;
}

}  // namespace

// The constructor and Bind index the target list by source position without checking its length,
// so a map has to pass here first. Extra target names are allowed; no pair is made for them.
void CheckColumnMap(const ColumnMap& map, const std::string& targetTable) {
    if (map.SourceColumns.size() > map.TargetColumns.size())
        throw Error(ToCp1251(fmt::format("Таблица {}: в списке колонок источника больше имён, чем в списке цели",
                                         targetTable)));
}

std::vector<std::string> KeyColumns(const ColumnMap& map) {
    if (map.SourceColumns.empty()) return {};
    return {map.SourceColumns.front()};
}

// The insert, map and rules are kept by reference and must outlive the copy.
RowCopy::RowCopy(Statement& insert, const ColumnMap& map, const CopyRules& rules)
    : insert_(insert), map_(map), rules_(rules) {
    for (size_t i = 0; i < map.SourceColumns.size(); ++i) {
        Pair pair{RuleFor(rules.columns, map.SourceColumns[i], map.TargetColumns[i]), kNone};
        // A note read twice would mean a second blob read from the old database for every row.
        if (pair.rule == ValueRule::AsIs || pair.rule == ValueRule::DefaultDate) {
            // Source columns A, B, A, all AsIs, give the third pair sameValueAs = 0. The search
            // starts at 0, so it finds the first occurrence, which reads the cursor itself; links
            // never form a chain.
            for (size_t j = 0; j < i; ++j) {
                if (pairs_[j].rule == pair.rule && map.SourceColumns[j] == map.SourceColumns[i]) {
                    pair.sameValueAs = j;
                    break;
                }
            }
        }
        pairs_.push_back(pair);
    }
}

void RowCopy::Bind(Statement& source) {
    bound_.clear();
    for (size_t i = 0; i < pairs_.size(); ++i)
        bound_.push_back({source.Column(map_.SourceColumns[i]), insert_.Param(map_.TargetColumns[i])});
    rowRules_.clear();
    for (const RowRule& rule : rules_.rows) {
        auto p = [&](const std::string& name) { return insert_.Param(name); };
        // The order of the fields is a contract with Set, which takes them by index: change one
        // and the other must follow. SplitRecipient's first field is a cursor column; the rest are
        // parameters of the insert.
        std::vector<Field> fields = std::visit(
            Overloaded{
                [&](const FixedInteger& r) { return std::vector<Field>{p(r.param)}; },
                [&](const IntegerByNull& r) { return std::vector<Field>{p(r.tested), p(r.param)}; },
                [&](const NullOneByText& r) {
                    return std::vector<Field>{p(r.tested), p(r.nulledIfEqual), p(r.nulledOtherwise)};
                },
                [&](const SplitRecipient& r) {
                    return std::vector<Field>{source.Column(r.sourceColumn), p(r.nameParam), p(r.addressParam)};
                },
                [&](const Quotient& r) { return std::vector<Field>{p(r.numerator), p(r.denominator), p(r.result)}; },
                [&](const NullWithout& r) { return std::vector<Field>{p(r.tested), p(r.nulled)}; },
                [&](const UserGroup& r) { return std::vector<Field>{p(r.param)}; },
            },
            rule);
        rowRules_.push_back({&rule, std::move(fields)});
    }
    // Recorded only after every name is resolved: if Bind throws on a new cursor or text,
    // IsBoundTo stays false for it.
    source_ = &source;
    sourceText_ = source.TextVersion();
}

void RowCopy::CopyValue(size_t i) {
    BoundPair& c = bound_[i];
    if (pairs_[i].sameValueAs != kNone) {
        // The earlier pair's parameter already holds this row's value with the rule applied,
        // because both callers go through the pairs in ascending order.
        c.target.SetVariant(bound_[pairs_[i].sameValueAs].target.AsVariant());
        return;
    }
    switch (pairs_[i].rule) {
        case ValueRule::AsIs: c.target.SetVariant(c.source.AsVariant()); break;
        case ValueRule::ZeroForNull: c.target.SetInteger(c.source.AsInteger()); break;
        case ValueRule::PlusToFlag: c.target.SetText(PlusToFlag(c.source.AsText())); break;
        case ValueRule::PlusToPriority: c.target.SetInteger(PlusToPriority(c.source.AsText())); break;
        case ValueRule::DefaultDate: c.target.SetVariant(NullDateToDefault(c.source.AsVariant())); break;
        case ValueRule::EmptyForNull: {
            const Variant value = c.source.AsVariant();
            if (IsNull(value))
                c.target.SetText("");
            else
                c.target.SetVariant(value);
            break;
        }
        case ValueRule::PasswordDigest: c.target.SetText(PasswordDigest(c.source.AsText())); break;
        case ValueRule::FirstFifty: {
            // Single-byte text: 50 bytes are 50 characters.
            const std::string text = c.source.AsText();
            // Set back to 0 when the text fits, or the last row's cut would be reported again. A
            // text of 50 bytes gives 0, one of 51 gives 51.
            c.cutFrom = text.size() > 50 ? text.size() : 0;
            c.target.SetText(std::string_view(text).substr(0, 50));
            break;
        }
    }
}

// Pairs go first because the row rules test and overwrite parameters the pairs have just filled; a
// later row rule also sees what an earlier one wrote. If a value throws midway, the parameters
// after it still hold the previous row.
void RowCopy::Set(int currentUserGroupId) {
    for (size_t i = 0; i < bound_.size(); ++i) CopyValue(i);
    for (BoundRowRule& b : rowRules_) {
        std::vector<Field>& f = b.fields;
        std::visit(Overloaded{
                       [&](const FixedInteger& r) { f[0].SetInteger(r.value); },
                       [&](const IntegerByNull& r) { f[1].SetInteger(f[0].IsNull() ? r.ifNull : r.ifSet); },
                       [&](const NullOneByText& r) {
                           // One of the two parameters is nulled and the other keeps the value it
                           // had.
                           if (f[0].AsText() == r.text)
                               f[1].SetNull();
                           else
                               f[2].SetNull();
                       },
                       [&](const SplitRecipient&) {
                           const MailAddress mail = SplitMailAddress(f[0].AsText());
                           f[1].SetText(mail.displayName);
                           f[2].SetText(mail.address);
                       },
                       [&](const Quotient&) {
                           const Currency denominator = f[1].AsCurrency();
                           // A zero denominator gives a result of zero, so no division by zero is
                           // tried.
                           if (denominator.units == 0)
                               f[2].SetCurrency(Currency{});
                           else
                               f[2].SetCurrency(f[0].AsCurrency().DividedBy(denominator));
                       },
                       [&](const NullWithout&) {
                           if (f[0].IsNull()) f[1].SetNull();
                       },
                       [&](const UserGroup&) { f[0].SetInteger(currentUserGroupId); },
                   },
                   *b.rule);
    }
}

// Relies on the cut lengths the last Set left, and on the cursor for the key.
std::vector<std::string> RowCopy::CutWarnings(const std::string& step) const {
    std::vector<std::string> warnings;
    std::string key;  // read once, where a text was cut; "?" when it cannot be read
    for (size_t i = 0; i < bound_.size(); ++i) {
        if (bound_[i].cutFrom == 0) continue;
        if (key.empty()) key = ToText(Key());
        warnings.push_back(fmt::format("{}: {} = {}, {} {}", step, map_.SourceColumns.front(), key,
                                       map_.SourceColumns[i],
                                       ToCp1251(fmt::format("обрезано до 50 символов (было {})", bound_[i].cutFrom))));
    }
    return warnings;
}

// Goes in Set's order, so it stops at the same pair, and it writes the insert's parameters again
// on the way. Row rules are not repeated: a failure in one of them gives an empty name.
std::string RowCopy::FailingColumn() {
    // Found again only after a failure: each value is read once more until one cannot be.
    for (size_t i = 0; i < bound_.size(); ++i) {
        try {
            CopyValue(i);
        } catch (const Error&) {
            return map_.SourceColumns[i];
        }
    }
    return {};
}

Variant RowCopy::Key() const { return bound_.empty() ? Variant(std::string("?")) : KeyValue(bound_.front().source); }

}  // namespace qx
