/*
 * Turns a parent and child table pair into groups in GRP and rows filed under them. For each
 * parent it writes a group, then runs the child query for that parent's key and copies the result
 * under the new group. A last query collects the children no parent took and files them under the
 * root group. The root group has to exist beforehand, since its bounds are widened first and its
 * key is looked up later.
 */
#include "transfer/CopyGroupedTable.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "db/Encoding.h"
#include "db/Error.h"
#include "run/RunContext.h"
#include "transfer/InsertText.h"
#include "transfer/CopyRows.h"
#include "transfer/RowCopy.h"
#include "transfer/RowWriter.h"
#include "transfer/TargetSequences.h"

namespace qx {

void CopyGroupedTable(RunContext& run, const GroupedCopy& copy, const CopyRules& rules) {
    const std::string& T = copy.targetTable;
    const ColumnMap& map = run.columns;
    CheckColumnMap(map, T);
    run.reporter.ShowProgress(T);

    // The children's own key, which decides the row of key 0.
    const auto& targets = map.TargetColumns;
    // The key's place in the target list also finds its source column. When the key is absent,
    // find gives the end of the list, so with lists of equal length the test below fails and the
    // copy stops.
    const size_t keyPosition = static_cast<size_t>(std::find(targets.begin(), targets.end(), T + "_ID") - targets.begin());
    if (keyPosition >= map.SourceColumns.size())
        throw Error(ToCp1251(fmt::format("Таблица {0}: в списке колонок нет источника для {0}_ID", T)));

    Statement& parents = run.sql11;
    Statement& children = run.sql12;
    Statement& groupInsert = run.sql21;
    Statement& childInsert = run.sql22;

    parents.Run("select count(*) from " + copy.parentTable);
    const int parentCount = parents.Column(0).AsInteger();
    parents.Close();
    // GRP_LFT and GRP_RGT form a nested set in which each parent takes two numbers inside the
    // root. With 3 parents the root spans 1 to 8 and the groups use 2 to 7.
    groupInsert.Run(fmt::format("update grp set grp_rgt = {} where obj_id = {} and grp_lft = 1",
                                2 * parentCount + 2, copy.objectNumber));

    parents.Run("select * from " + copy.parentTable + " order by " + copy.parentNameColumn);
    // The text is set once and executed again for each parent with a new link value.
    children.SetText(fmt::format("select * from {} where {} = :{} order by {}", copy.childTable, copy.linkColumn,
                                 copy.linkColumn, copy.childOrderColumn));
    groupInsert.SetText(
        "insert into grp (GRP_ID, OBJ_ID, GRP_NAME, GRP_LFT, GRP_RGT) values (:GRP_ID, :OBJ_ID, :GRP_NAME, :GRP_LFT, "
        ":GRP_RGT)");
    childInsert.SetText(InsertText(T, map.TargetColumns, true));

    RowWriter groupWriter(run, groupInsert, {T, copy.parentTable, "GRP", {copy.linkColumn}, {}}, {});
    RowWriter childWriter(run, childInsert, {T, copy.childTable, T, KeyColumns(map), {}},
                          {.showsCounter = true, .ticksProgress = true, .batches = true});
    RowCopy row(childInsert, map, rules);
    // These are looked up late because a column exists only on an open cursor, and the name
    // parameter is needed only if a row of key 0 turns up.
    std::optional<Field> childKey, childGroup, childName;
    auto copyChildren = [&](Statement& cursor, int groupId) {
        if (cursor.Eof()) return;
        // The cursor's columns are bound again only when the row copy is not bound to it. childKey
        // belongs to the cursor and is renewed with it, while childGroup belongs to the insert and
        // is fetched once.
        if (!row.IsBoundTo(cursor)) {
            row.Bind(cursor);
            childKey = cursor.Column(map.SourceColumns[keyPosition]);
            if (!childGroup) childGroup = childInsert.Param("GRP_ID");
        }
        CopyRows(cursor, row, childWriter, run.CurrentUserGroupId, [&] {
            childGroup->SetInteger(groupId);
            // A NULL key reads as 0 too, so such a row also gets the not-specified name.
            if (childKey->AsInteger() == 0) {
                if (!childName) childName = childInsert.Param(T + "_NAME");
                childName->SetText(rules.notSpecifiedName);
            }
        });
    };

    if (!parents.Eof()) {
        Field parentName = parents.Column(copy.parentNameColumn);
        Field parentKey = parents.Column(copy.linkColumn);
        Field childLink = children.Param(copy.linkColumn);
        Field grpId = groupInsert.Param("GRP_ID");
        Field grpObject = groupInsert.Param("OBJ_ID");
        Field grpName = groupInsert.Param("GRP_NAME");
        Field grpLeft = groupInsert.Param("GRP_LFT");
        Field grpRight = groupInsert.Param("GRP_RGT");

        TargetKeys groupKeys(run, "grp_id");
        // Starts at the root's left bound, so the first group gets 2 and 3, the second 4 and 5.
        // This must stay in step with the right bound computed for the root above.
        int bound = 1;
        for (; !parents.Eof(); parents.Next()) {
            const int groupId = groupKeys.Next();
            groupWriter.Write({KeyValue(parentKey)}, [&] {
                grpId.SetInteger(groupId);
                grpObject.SetInteger(copy.objectNumber);
                grpName.SetText(parentName.AsText());
                grpLeft.SetInteger(++bound);
                grpRight.SetInteger(++bound);
            });
            // Has to come after the group is written and before its children, which are tied to
            // that last row.
            childWriter.BelongTo(groupWriter.LastRowAsParent());

            // A parent whose key is NULL reads as 0 and so collects the children linked to 0.
            children.Close();
            childLink.SetInteger(parentKey.AsInteger());
            children.Execute();
            copyChildren(children, groupId);
        }
        groupKeys.Finish();
    }
    parents.Close();

    // Children that no parent collected (link NULL or pointing at a missing parent) are still referred to
    // by other tables; they go into the root group instead of being lost.
    children.SetText(fmt::format(
        "select * from {0} c where c.{1} is null"
        " or (not exists (select * from {2} p where p.{1} = c.{1})"
        " and not (c.{1} = 0 and exists (select * from {2} p where p.{1} is null)))"
        " order by c.{3}",
        copy.childTable, copy.linkColumn, copy.parentTable, copy.childOrderColumn));
    // The inner exception concerns children linked to 0: if a parent with a NULL key exists, the
    // loop has already collected them, and taking them here would copy them twice.
    children.Execute();
    childWriter.BelongTo({});  // the root group was there before the run
    if (!children.Eof()) copyChildren(children, GetRootGrp(run, copy.objectNumber));
    children.Close();
    // The rows must be in the table before AttachToRootGrp, whose update would otherwise miss a
    // waiting row of key 0.
    childWriter.Flush();

    run.report.AddCopy(copy.childTable, T, childWriter.RowsGiven());
    AttachToRootGrp(run, T, T + "_ID", copy.objectNumber);
    if (rules.resetsSequence) ResetGenerator(run, T);
    run.tr2.CommitRetaining();
}

// Runs on sqlTempQX2, so the callers' open cursors and prepared inserts are left alone. Throws
// when the object has no root group.
int GetRootGrp(RunContext& run, int objectNumber) {
    Statement& st = run.sqlTempQX2;
    st.Run(fmt::format("select grp_id from grp where obj_id = {} and grp_lft = 1", objectNumber));
    if (st.Eof()) throw Error(ToCp1251("Нет данных для GetRootGrp"));
    return st.Column(0).AsInteger();
}

// Moves the row of key 0 out of whatever group its parent gave it. The root key is held as a plain
// number before the same statement is reused for the update.
void AttachToRootGrp(RunContext& run, const std::string& targetTable, const std::string& keyColumn,
                     int objectNumber) {
    const int root = GetRootGrp(run, objectNumber);
    run.sqlTempQX2.Run(fmt::format("update {} set grp_id = {} where {} = 0", targetTable, root, keyColumn));
}

}  // namespace qx
