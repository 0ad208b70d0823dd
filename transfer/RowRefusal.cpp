/*
 * Words a refused row for the operator: where it came from, which columns are to blame and what to
 * do next. One RowRefused takes columns already known; the other finds them from the values still
 * in the failed statement's parameters and passes them to the first. The LocatedRow they return
 * becomes an Error only in Message, so a caller can fill in madeByCleanup before that and change
 * the advice.
 */
#include "transfer/RowRefusal.h"

#include <algorithm>

#include "db/AsciiCase.h"
#include "db/Encoding.h"
#include "db/Statement.h"

namespace qx {

std::string PlaceText(const RowPlace& place) {
    return place.step + ToCp1251(": запись ") + (place.key.empty() ? "" : place.key + " ") + ToCp1251("таблицы ") +
           place.sourceTable;
}

LocatedRow RowRefused(const Error& failure, const RowPlace& place, const std::string& table,
                      const std::vector<RefusingColumn>& columns) {
    std::string where = PlaceText(place);
    // Columns A (why "x") and B (no why) of table T give ", колонка A таблицы T: x; колонка B";
    // the table is named once, after the first column.
    for (size_t i = 0; i < columns.size(); ++i) {
        where += (i == 0 ? ", " : "; ") + ToCp1251("колонка ") + columns[i].column;
        if (i == 0) where += ToCp1251(" таблицы ") + table;
        if (!columns[i].why.empty()) where += ": " + columns[i].why;
    }
    return {failure, where};
}

Error LocatedRow::Message() const {
    const std::string advice =
        madeByCleanup.empty()
            ? ToCp1251("Исправьте эту запись в базе данных Tarvik 1 и повторите конвертацию со свежей базой данных "
                       "Tarvik 2.")
            : ToCp1251("Этой записи нет в базе данных Tarvik 1: ") + madeByCleanup +
                  ToCp1251(". Исправьте в базе данных Tarvik 1 записи, из-за которых она добавлена или с которыми "
                           "она не уживается в новой базе, и повторите конвертацию со свежей базой данных Tarvik 2.");
    // The engine codes and database go along, so whoever catches the new error can still read
    // them.
    return Error(std::string(failure.what()) + "\n" + ToCp1251("Ошибка при копировании ") + where + ".\r" + advice,
                 failure.EngineCodes(), failure.Database());
}

// An empty `written` takes every parameter. If reading one throws, the values gathered before it
// are still returned.
std::vector<WrittenValue> WrittenValues(Statement& write, const std::vector<std::string>& written) {
    std::vector<WrittenValue> values;
    try {
        for (const std::string& name : write.ParamNames()) {
            auto named = [&](std::string_view w) { return EqualsNoCase(w, name); };
            if (written.size() == 0 || std::any_of(written.begin(), written.end(), named))
                values.push_back({name, write.Param(name).AsVariant()});
        }
    } catch (const Error&) {
    }
    return values;
}

// Has to run before the parameters are filled for another row. When no column is found to blame,
// the text names only the place.
LocatedRow RowRefused(const Error& failure, const RowPlace& place, Statement& write, const std::string& targetTable,
                      const std::vector<std::string>& written) {
    return RowRefused(failure, place, targetTable,
                      RefusingColumns(write.Database(), write.Trans(), targetTable, WrittenValues(write, written)));
}

}  // namespace qx
