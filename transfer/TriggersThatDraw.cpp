/*
 * Decides from trigger sources whether rows of a table must be sent one at a time.
 * WhyRowsGoOneAtATime reads the table's active triggers, strips each source to its code and
 * searches it for words that draw from a generator or may lead to a draw. The answer is a text for
 * the operator, empty when nothing was found; a RowWriter that gets a non-empty one gives up
 * batches.
 */
#include "transfer/TriggersThatDraw.h"

#include <regex>
#include <vector>

#include "db/AsciiCase.h"
#include "db/Encoding.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "run/RunContext.h"

namespace qx {

namespace {

// The source without its comments and quoted texts, where a word means nothing.
std::string CodeOnly(const std::string& source) {
    std::string code;
    for (size_t i = 0; i < source.size();) {
        if (source.compare(i, 2, "/*") == 0) {
            const size_t end = source.find("*/", i + 2);
            i = end == std::string::npos ? source.size() : end + 2;
            code += ' ';
        } else if (source.compare(i, 2, "--") == 0) {
            i = source.find('\n', i);
            if (i == std::string::npos) i = source.size();
            code += ' ';
        } else if (source[i] == '\'' || source[i] == '"') {
            const char quote = source[i];
            // A doubled quote needs no case of its own: 'it''s' is read as two literals side by
            // side, and both are dropped. An unclosed quote runs to the end of the source.
            size_t end = i + 1;
            while (end < source.size() && source[end] != quote) ++end;
            // A quoted name stays a name (a generator "Next"); a literal says nothing.
            code += quote == '"' ? source.substr(i, end + 1 - i) : std::string(" ");
            i = end + 1;
        } else {
            code += source[i++];
        }
    }
    // Upper case, because the patterns in WhatMayDraw are written in upper case and match by case.
    return AsciiUpper(code);
}

struct Trigger {
    std::string name;
    std::string source;
    bool sourceRead = true;
};

// Reads in a transaction of its own, rolled back at the end. Triggers that enforce check
// constraints are left out, as are system and inactive ones.
std::vector<Trigger> ActiveTriggers(RunContext& run, const std::string& table) {
    Transaction tr(run.db2);
    tr.Start();
    Statement st(run.db2, tr);
    st.SetText(
        "select t.rdb$trigger_name, t.rdb$trigger_source from rdb$triggers t "
        "where t.rdb$relation_name = :TABLE_NAME and coalesce(t.rdb$trigger_inactive, 0) = 0 "
        "and coalesce(t.rdb$system_flag, 0) = 0 "
        "and not exists (select * from rdb$check_constraints c where c.rdb$trigger_name = t.rdb$trigger_name) "
        "order by t.rdb$trigger_name");
    st.Param("TABLE_NAME").SetText(AsciiUpper(table));
    std::vector<Trigger> triggers;
    for (st.Execute(); !st.Eof(); st.Next()) {
        Trigger t;
        t.name = st.Column(0).AsText();
        t.name.erase(t.name.find_last_not_of(' ') + 1);
        // A null source is kept apart from an empty one: it counts as a reason, since nothing
        // shows what the trigger does.
        t.sourceRead = !st.Column(1).IsNull();
        if (t.sourceRead) t.source = st.Column(1).AsText();
        triggers.push_back(std::move(t));
    }
    st.Close();
    tr.Rollback();
    return triggers;
}

}  // namespace

std::string WhatMayDraw(const std::string& triggerSource) {
    // The first match gives the reason, so direct draws come before calls and writes, which may
    // draw further on, in a procedure or another table's triggers. The \b keeps longer words out:
    // IF (INSERTING) is not an INSERT.
    static const struct {
        std::regex words;
        const char* what;  // UTF-8
    } kMayDraw[] = {
        {std::regex(R"(\bGEN_ID\s*\()"), "берёт значения генератора"},
        {std::regex(R"(\bNEXT\s+VALUE\s+FOR\b)"), "берёт значения генератора"},
        {std::regex(R"(\bEXECUTE\s+(PROCEDURE|STATEMENT)\b)"), "вызывает процедуру или запрос"},
        {std::regex(R"(\b(INSERT|UPDATE|DELETE|MERGE|UPDATE\s+OR\s+INSERT)\b)"), "пишет в другие таблицы"},
    };
    const std::string code = CodeOnly(triggerSource);
    for (const auto& m : kMayDraw)
        if (std::regex_search(code, m.words)) return ToCp1251(m.what);
    return {};
}

std::string WhyRowsGoOneAtATime(RunContext& run, const std::string& targetTable) {
    const std::string table = AsciiUpper(targetTable);
    if (const auto known = run.rowsOneAtATime.find(table); known != run.rowsOneAtATime.end()) return known->second;
    std::string why;
    for (const Trigger& t : ActiveTriggers(run, table)) {
        const std::string what = t.sourceRead ? WhatMayDraw(t.source) : ToCp1251("его текст не прочитать");
        if (what.empty()) continue;
        why += (why.empty() ? ToCp1251("триггер ") : ", ") + t.name + " (" + what + ")";
    }
    // An empty answer is stored too, so a table without such triggers is not looked up again in
    // this run; the report lists only tables with a reason.
    run.rowsOneAtATime[table] = why;
    if (!why.empty()) run.report.writtenOneAtATime[table] = why;
    return why;
}

}  // namespace qx
