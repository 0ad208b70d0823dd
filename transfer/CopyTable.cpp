#include "transfer/CopyTable.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "db/Encoding.h"
#include "db/Error.h"
#include "run/RunContext.h"
#include "schema_helpers/SplitMailAddress.h"
#include "transfer/InsertText.h"
#include "transfer/TargetSequences.h"
#include "transfer/ValueRules.h"

namespace qx {

namespace {

enum class ColumnRule { Integer, Flag, Priority, DefaultDate, FirstFifty, AsIs };

// The old schema's conventions, recognised by the exact names the plan puts into the map.
ColumnRule RuleFor(const std::string& s, const std::string& t, int objectNumber) {
    if (s == "IDREKLAMA2" || s == "IDOTKAZ" || s == "IDPRICHINA2") return ColumnRule::Integer;
    if (s == "HISTORY" || s == "BUDIL") return ColumnRule::Flag;
    if (s == "PRIOR") return ColumnRule::Priority;
    if (s == "DATECR" && objectNumber == 8) return ColumnRule::DefaultDate;
    if (s == "UPGRADE" || s == "UCHEB" || s == "BACK") return ColumnRule::Flag;
    if (t == "WRK_NAME") return ColumnRule::FirstFifty;
    return ColumnRule::AsIs;
}

struct ColumnCopy {
    ColumnRule rule;
    Field source;
    Field target;
    std::string name;    // the source column
    size_t cutFrom = 0;  // FirstFifty: the length of a text cut in this row, else 0
    const Field* sameValueAs = nullptr;  // an earlier target of the same source column and rule
};

void CopyValue(ColumnCopy& c) {
    if (c.sameValueAs) {
        // A note read twice would mean a second blob read from the old database for every row.
        c.target.SetVariant(c.sameValueAs->AsVariant());
        return;
    }
    switch (c.rule) {
        case ColumnRule::Integer: c.target.SetInteger(c.source.AsInteger()); break;
        case ColumnRule::Flag: c.target.SetText(PlusToFlag(c.source.AsText())); break;
        case ColumnRule::Priority: c.target.SetInteger(PlusToPriority(c.source.AsText())); break;
        case ColumnRule::DefaultDate: c.target.SetVariant(NullDateToDefault(c.source.AsVariant())); break;
        case ColumnRule::FirstFifty: {
            // Single-byte text: 50 bytes are 50 characters.
            const std::string name = c.source.AsText();
            c.cutFrom = name.size() > 50 ? name.size() : 0;
            c.target.SetText(std::string_view(name).substr(0, 50));
            break;
        }
        case ColumnRule::AsIs: c.target.SetVariant(c.source.AsVariant()); break;
    }
}

// Target columns that have no source of their own, filled per object after the row's columns.
class ObjectRule {
public:
    ObjectRule(int objectNumber, Statement& source, Statement& insert) : object_(objectNumber) {
        auto p = [&](const char* name) { fields_.push_back(insert.Param(name)); };
        switch (object_) {
            case 4: p("WRK_STAGE_DATE_F"); p("WRK_STAT_ID"); break;
            case 8: p("EVENT_STAT"); p("EVENT_NOTE_F"); p("EVENT_NOTE_P"); break;
            case 10: fields_.push_back(source.Column("EMAIL")); p("PACK_TO"); p("PACK_EMAIL"); break;
            case 11:
                p("VALUT_ID"); p("TOV_COUS_ID"); p("SALES_AMO"); p("SALES_PLAN"); p("SALES_PRICE");
                p("WRK_ID"); p("COMP_ID_BUY");
                break;
            case 20: p("USR_GRP_ID"); break;
            case 21: p("OBJ_ID"); break;
            default: break;
        }
    }

    void Apply(int currentUserGroupId) {
        auto& f = fields_;
        switch (object_) {
            case 4: f[1].SetInteger(f[0].IsNull() ? 1 : 2); break;
            case 8:
                if (f[0].AsText() == "0")
                    f[1].SetNull();
                else
                    f[2].SetNull();
                break;
            case 10: {
                const MailAddress mail = SplitMailAddress(f[0].AsText());
                f[1].SetText(mail.displayName);
                f[2].SetText(mail.address);
                break;
            }
            case 11: {
                f[0].SetInteger(2);
                f[1].SetInteger(0);
                const Currency amount = f[2].AsCurrency();
                if (amount.units == 0)
                    f[4].SetCurrency(Currency{});
                else
                    f[4].SetCurrency(f[3].AsCurrency().DividedBy(amount));
                if (f[5].IsNull()) f[6].SetNull();
                break;
            }
            case 20: f[0].SetInteger(currentUserGroupId); break;
            case 21: f[0].SetInteger(1); break;  // the members are companies
            default: break;
        }
    }

private:
    int object_;
    std::vector<Field> fields_;
};

// The place of a failed row, for the operator: the step, the row's key and, when our side found it,
// the column; the engine's text stays as the first lines.
Error RowFailure(const Error& e, const std::string& step, const std::string& keyColumn, const std::string& key,
                 const std::string& column) {
    std::string text = std::string(e.what()) + "\n" + ToCp1251("Ошибка при копировании ") + step + ToCp1251(": запись ") +
                       keyColumn + " = " + key;
    if (!column.empty()) text += ToCp1251(", колонка ") + column;
    text += ToCp1251(".\rИсправьте эту запись в базе данных Tarvik 1 и повторите конвертацию со свежей базой данных "
                     "Tarvik 2.");
    return Error(text, e.EngineCodes(), e.Database());
}

// The value that could not be read, when one of ours could not: found again only after a failure.
std::string FailingColumn(std::vector<ColumnCopy>& columns) {
    for (ColumnCopy& c : columns) {
        try {
            CopyValue(c);
        } catch (const Error&) {
            return c.name;
        }
    }
    return {};
}

}  // namespace

void CopyTable(RunContext& run, const std::string& sourceTable, const std::string& targetTable, int objectNumber,
               const std::string& sourceQuery) {
    const ColumnMap& map = run.columns;
    if (map.SourceColumns.size() > map.TargetColumns.size())
        throw Error(ToCp1251(fmt::format("Таблица {}: в списке колонок источника больше имён, чем в списке цели",
                                         targetTable)));

    const std::string step = sourceTable + " => " + targetTable;
    run.reporter.ShowProgress(step);

    // Only sql12, sql22 and the scratch statement are ours: the caller may be iterating on sql11 and sql21.
    Statement& source = run.sql12;
    Statement& insert = run.sql22;
    source.SetText(sourceQuery.empty() ? fmt::format("select * from {} ", sourceTable) : sourceQuery);
    insert.SetText(InsertText(targetTable, map.TargetColumns));
    source.Close();
    source.Execute();
    // The old rows are fetched ahead while the new ones are written; whatever way the copy ends, the
    // reading stops before anyone ends the old database's transaction.
    source.ReadAhead();
    struct CloseOnExit {
        Statement& statement;
        ~CloseOnExit() {
            try {
                statement.Close();
            } catch (...) {
            }
        }
    } closeSource{source};

    int64_t rowsRead = 0;
    if (!source.Eof()) {
        // Names are resolved once; each row only moves values.
        std::vector<ColumnCopy> columns;
        columns.reserve(map.SourceColumns.size());
        for (size_t i = 0; i < map.SourceColumns.size(); ++i) {
            const std::string& s = map.SourceColumns[i];
            const std::string& t = map.TargetColumns[i];
            columns.push_back({RuleFor(s, t, objectNumber), source.Column(s), insert.Param(t), s});
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            const ColumnRule rule = columns[i].rule;
            if (rule != ColumnRule::AsIs && rule != ColumnRule::DefaultDate)
                continue;
            for (size_t j = 0; j < i; ++j) {
                if (columns[j].rule == rule && map.SourceColumns[j] == map.SourceColumns[i]) {
                    columns[i].sameValueAs = &columns[j].target;
                    break;
                }
            }
        }
        ObjectRule objectRule(objectNumber, source, insert);

        std::string counterText;
        for (int counter = 0; !source.Eof(); ++counter) {
            bool reported = false;  // the reporter's own stop is no failure of the row
            try {
                for (ColumnCopy& c : columns) CopyValue(c);
                objectRule.Apply(run.CurrentUserGroupId);
                counterText = std::to_string(counter);
                reported = true;
                run.reporter.SetCounter(counterText);
                if (counter % 50 == 0) run.reporter.ProcessMessages();
                reported = false;
                insert.Execute();
                ++rowsRead;
                run.progress.RowCopied();
            } catch (const Error& e) {
                if (reported || columns.empty()) throw;
                std::string key, column;
                try {
                    key = columns.front().source.AsText();
                    column = FailingColumn(columns);
                } catch (const Error&) {
                }
                throw RowFailure(e, step, map.SourceColumns.front(), key, column);
            }
            for (ColumnCopy& c : columns) {
                if (c.cutFrom == 0) continue;
                run.reporter.Warning(fmt::format("{}: {} = {}, {} {}", step, map.SourceColumns.front(),
                                                 columns.front().source.AsText(), c.name,
                                                 ToCp1251(fmt::format("обрезано до 50 символов (было {})", c.cutFrom))));
            }
            source.Next();
        }
    }
    source.Close();
    run.report.AddCopy(sourceTable, targetTable, rowsRead);

    ResetGenerator(run, targetTable);
    run.tr2.CommitRetaining();
}

}  // namespace qx
