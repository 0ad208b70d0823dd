#include "transfer/Refusals.h"

#include "db/Encoding.h"
#include "db/FailureCause.h"
#include "db/ValueConversion.h"
#include "run/RunContext.h"
#include "transfer/RowRefusal.h"

namespace qx {

bool Refusals::ListedAsFollowing(const RowKey& key, int64_t row, int64_t parentRow) {
    if (parentRow == 0 || !run_.listsRefusedRows) return false;
    const std::string* parentPlace = run_.rowOrder.NotWritten(parentRow);
    if (!parentPlace) return false;
    // Listed in the order numbered: whatever waits from before goes first.
    run_.rowOrder.SendWaitingBefore(row);
    const std::string where = Where(key);
    run_.report.refused.Add({place_.sourceTable, where, {}, *parentPlace});
    run_.rowOrder.NoteNotWritten(row, where);
    return true;
}

bool Refusals::Explain(const Error& failure, const RowKey& key, int64_t row, Failed failed) {
    const FailureCause cause = CauseOf(failure);
    // The environment's failure names no row: a full disk is never a bad record. Nor does a missing
    // right: the run tells it.
    if (cause == FailureCause::Environment || cause == FailureCause::Privilege) throw failure;
    // An engine code not known as a row's fault (a site's trigger may raise anything) ends a trial too,
    // naming the row it stopped at, but never asks to fix it nor says the row is not the cause.
    if (cause != FailureCause::RowValues && !failure.EngineCodes().empty())
        throw Error(std::string(failure.what()) + "\n" + ToCp1251("Конвертация остановилась на записи ") +
                        Where(key) +
                        ToCp1251(": новая база данных не приняла её по причине, которую программа не распознаёт, "
                                 "в значениях записи или вне их.\rПришлите в поддержку этот текст целиком и отчёт о "
                                 "конвертации из папки «2»."),
                    {}, failure.Database());
    LocatedRow located = Located(failure, key, failed);
    if (const std::string* made = MadeByCleanup(key)) located.madeByCleanup = *made;
    // A trial lists what the row's own values caused (the engine's codes say so, or our reader found a
    // value it cannot read); anything else would fail the rows after it too.
    const bool rowsOwn =
        cause == FailureCause::RowValues || (failed == Failed::Reading && failure.EngineCodes().empty());
    if (!run_.listsRefusedRows || !rowsOwn) throw located.Message();
    const std::string where =
        located.madeByCleanup.empty() ? located.where
                                      : located.where + ToCp1251(" (этой записи нет в базе данных Tarvik 1: ") +
                                            located.madeByCleanup + ")";
    run_.report.refused.Add({place_.sourceTable, where, failure.what(), {}});
    run_.rowOrder.NoteNotWritten(row, Where(key));
    return false;
}

LocatedRow Refusals::Located(const Error& failure, const RowKey& key, Failed failed) {
    const RowPlace place{place_.step, place_.sourceTable, KeyText(key)};
    if (failed == Failed::Writing) return RowRefused(failure, place, write_, place_.targetTable, place_.written);
    // The parameters hold part of the last row, so no column of the new table is blamed: the old
    // column whose value could not be read is.
    std::string column = unreadColumn_ ? unreadColumn_() : std::string();
    if (column.empty()) column = failure.Column();
    if (!column.empty()) return RowRefused(failure, place, place_.sourceTable, {{column, ""}});
    return RowRefused(failure, place, place_.targetTable, {});
}

const std::string* Refusals::MadeByCleanup(const RowKey& key) const {
    if (place_.keyColumns.empty() || IsNull(key.first)) return nullptr;
    try {
        return run_.madeByCleanup.Why(place_.sourceTable, ToInt64(key.first));
    } catch (const Error&) {
        return nullptr;  // a key that is no number is none the clean-up made
    }
}

std::string Refusals::Where(const RowKey& key) const {
    return PlaceText({place_.step, place_.sourceTable, KeyText(key)});
}

std::string Refusals::KeyText(const RowKey& key) const {
    std::string text;
    const Variant* values[] = {&key.first, &key.second};
    for (size_t i = 0; i < place_.keyColumns.size() && i < 2; ++i) {
        if (!text.empty()) text += ", ";
        text += place_.keyColumns[i] + " = ";
        try {
            text += ToText(*values[i]);
        } catch (const Error&) {
            text += "?";
        }
    }
    return text;
}

}  // namespace qx
