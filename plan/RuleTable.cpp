#include "plan/RuleTable.h"

#include "db/Encoding.h"
#include "plan/ObjectNumbers.h"

namespace qx {

namespace {

constexpr int kEveryObject = 0;  // no object has number 0

// Products and sales are priced in the second currency.
constexpr int kSecondCurrency = 2;

struct ObjectColumnRule {
    int object;
    ColumnRule rule;
};

// Tried in this order for each pair of a copy's map; names compare exactly, letter case included.
const ObjectColumnRule kColumnRules[] = {
    // Missing references of a deal or company become 0, the not-specified row.
    {kEveryObject, BySource("IDREKLAMA2", ValueRule::ZeroForNull)},
    {kEveryObject, BySource("IDOTKAZ", ValueRule::ZeroForNull)},
    {kEveryObject, BySource("IDPRICHINA2", ValueRule::ZeroForNull)},
    // The old schema marks a set flag with "+".
    {kEveryObject, BySource("HISTORY", ValueRule::PlusToFlag)},
    {kEveryObject, BySource("BUDIL", ValueRule::PlusToFlag)},
    {kEveryObject, BySource("PRIOR", ValueRule::PlusToPriority)},
    // The new edition shows no event without a date.
    {object::EVENT, BySource("DATECR", ValueRule::DefaultDate)},
    {kEveryObject, BySource("UPGRADE", ValueRule::PlusToFlag)},
    {kEveryObject, BySource("UCHEB", ValueRule::PlusToFlag)},
    {kEveryObject, BySource("BACK", ValueRule::PlusToFlag)},
    // A deal's name has 50 characters in the new schema.
    {kEveryObject, ByTarget("WRK_NAME", ValueRule::FirstFifty)},
    // Refusal reasons, client sources and segments must have a name, even an empty one.
    {kEveryObject, BySource("Otkaz", ValueRule::EmptyForNull)},
    {kEveryObject, BySource("Reklama2", ValueRule::EmptyForNull)},
    {kEveryObject, BySource("Segmentt2", ValueRule::EmptyForNull)},
    // The new edition keeps only a password's digest.
    {kEveryObject, BySource("PASS", ValueRule::PasswordDigest)},
};

struct ObjectRowRule {
    int object;
    RowRule rule;
};

// Target columns without a source of their own, filled after each row's columns in this order.
const ObjectRowRule kRowRules[] = {
    // A stage with a fact date is done (2), one without is open (1).
    {object::WRK_STAGE, IntegerByNull{"WRK_STAGE_DATE_F", "WRK_STAT_ID", 1, 2}},
    // An open event ("0") keeps its note as the plan, a done one as the fact.
    {object::EVENT, NullOneByText{"EVENT_STAT", "0", "EVENT_NOTE_F", "EVENT_NOTE_P"}},
    // The old recipient text holds name and address in one.
    {object::PACK, SplitRecipient{"EMAIL", "PACK_TO", "PACK_EMAIL"}},
    // A sale is priced per unit, with no reason and, without a deal, no buyer.
    {object::SALES, FixedInteger{"VALUT_ID", kSecondCurrency}},
    {object::SALES, FixedInteger{"TOV_COUS_ID", 0}},
    {object::SALES, Quotient{"SALES_PLAN", "SALES_AMO", "SALES_PRICE"}},
    {object::SALES, NullWithout{"WRK_ID", "COMP_ID_BUY"}},
    // A client list belongs to the user group the plan is filling.
    {object::USR_LST, UserGroup{"USR_GRP_ID"}},
    // The members of client lists are companies.
    {object::USR_LNK, FixedInteger{"OBJ_ID", object::COMP}},
    // Every deal type uses template type 3.
    {object::WRK_TYPE, FixedInteger{"WRK_TMPL_TYPE_ID", 3}},
    {object::TOV, FixedInteger{"VALUT_ID", kSecondCurrency}},
};

// Link tables have neither key nor generator. Compared exactly, letter case included.
const char* const kTablesWithoutKey[] = {"PACK_MAT_LNK", "USR_LNK"};

// The group copy names the row of key 0 so, whatever its own name.
constexpr const char* kNotSpecified = "*не указано*";

}  // namespace

CopyRules RulesFor(int objectNumber, const std::string& targetTable) {
    CopyRules rules;
    for (const ObjectColumnRule& r : kColumnRules)
        if (r.object == kEveryObject || r.object == objectNumber) rules.columns.push_back(r.rule);
    for (const ObjectRowRule& r : kRowRules)
        if (r.object == objectNumber) rules.rows.push_back(r.rule);
    for (const char* table : kTablesWithoutKey)
        if (targetTable == table) rules.resetsSequence = false;
    rules.notSpecifiedName = ToCp1251(kNotSpecified);
    return rules;
}

}  // namespace qx
