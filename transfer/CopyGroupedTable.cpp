#include "transfer/CopyGroupedTable.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "db/Encoding.h"
#include "db/Error.h"
#include "run/RunContext.h"
#include "transfer/InsertText.h"
#include "transfer/RowCopy.h"
#include "transfer/RowRefusal.h"
#include "transfer/TargetSequences.h"

namespace qx {

namespace {

// Writes the current row of the child cursor into the target table under a given group; the row of
// key 0 gets the name the rules give it.
class ChildRowCopier {
public:
    ChildRowCopier(RunContext& run, const std::string& childTable, const std::string& targetTable,
                   const CopyRules& rules)
        : run_(run),
          childTable_(childTable),
          targetTable_(targetTable),
          rules_(rules),
          insert_(run.sql22),
          row_(insert_, run.columns, rules) {
        const ColumnMap& map = run.columns;
        const auto& targets = map.TargetColumns;
        const auto key = std::find(targets.begin(), targets.end(), targetTable + "_ID");
        keyPosition_ = static_cast<size_t>(key - targets.begin());
        if (keyPosition_ >= map.SourceColumns.size()) keyPosition_ = std::string::npos;
    }

    void Copy(Statement& child, int groupId) {
        if (!row_.IsBoundTo(child)) Bind(child);
        run_.reporter.StopPoint();
        try {
            group_->SetInteger(groupId);
            row_.Set(run_.CurrentUserGroupId);
            if (key_->AsInteger() == 0) {
                if (!name_) name_ = insert_.Param(targetTable_ + "_NAME");
                name_->SetText(rules_.notSpecifiedName);
            }
            insert_.Execute();
        } catch (const Error& e) {
            throw row_.Located(e, targetTable_, childTable_, targetTable_);
        }
        ++copied_;
        row_.WarnOfCuts(run_.reporter, targetTable_);
    }

    void Unbind() { row_.Unbind(); }
    int64_t Copied() const { return copied_; }

private:
    // Resolves the child cursor's columns; again whenever the cursor gets a new text.
    void Bind(Statement& child) {
        if (keyPosition_ == std::string::npos)
            throw Error(ToCp1251(fmt::format("Таблица {0}: в списке колонок нет источника для {0}_ID", targetTable_)));
        if (!group_) group_ = insert_.Param("GRP_ID");
        row_.Bind(child);
        key_ = child.Column(run_.columns.SourceColumns[keyPosition_]);
    }

    RunContext& run_;
    const std::string& childTable_;
    const std::string& targetTable_;
    const CopyRules& rules_;
    Statement& insert_;
    RowCopy row_;
    size_t keyPosition_;
    std::optional<Field> group_, key_, name_;
    int64_t copied_ = 0;
};

}  // namespace

void CopyGroupedTable(RunContext& run, const GroupedCopy& copy, const CopyRules& rules) {
    const std::string& T = copy.targetTable;
    CheckColumnMap(run.columns, T);
    run.reporter.ShowProgress(T);

    Statement& parents = run.sql11;
    Statement& children = run.sql12;
    Statement& groupInsert = run.sql21;

    parents.Run("select count(*) from " + copy.parentTable);
    const int parentCount = parents.Column(0).AsInteger();
    parents.Close();
    groupInsert.Run(fmt::format("update grp set grp_rgt = {} where obj_id = {} and grp_lft = 1",
                                2 * parentCount + 2, copy.objectNumber));

    parents.Run("select * from " + copy.parentTable + " order by " + copy.parentNameColumn);
    children.SetText(fmt::format("select * from {} where {} = :{} order by {}", copy.childTable, copy.linkColumn,
                                 copy.linkColumn, copy.childOrderColumn));
    groupInsert.SetText(
        "insert into grp (GRP_ID, OBJ_ID, GRP_NAME, GRP_LFT, GRP_RGT) values (:GRP_ID, :OBJ_ID, :GRP_NAME, :GRP_LFT, "
        ":GRP_RGT)");
    run.sql22.SetText(InsertText(T, run.columns.TargetColumns, true));

    ChildRowCopier copier(run, copy.childTable, T, rules);
    if (!parents.Eof()) {
        Field parentName = parents.Column(copy.parentNameColumn);
        Field parentKey = parents.Column(copy.linkColumn);
        Field childLink = children.Param(copy.linkColumn);
        Field grpId = groupInsert.Param("GRP_ID");
        Field grpObject = groupInsert.Param("OBJ_ID");
        Field grpName = groupInsert.Param("GRP_NAME");
        Field grpLeft = groupInsert.Param("GRP_LFT");
        Field grpRight = groupInsert.Param("GRP_RGT");

        int bound = 1;
        for (; !parents.Eof(); parents.Next()) {
            run.reporter.StopPoint();
            const int groupId = NextTargetId(run, "grp_id");
            grpId.SetInteger(groupId);
            grpObject.SetInteger(copy.objectNumber);
            grpName.SetText(parentName.AsText());
            grpLeft.SetInteger(++bound);
            grpRight.SetInteger(++bound);
            try {
                groupInsert.Execute();
            } catch (const Error& e) {
                throw RowRefused(e, {T, copy.parentTable, KeyOf(parents, {copy.linkColumn})}, groupInsert, "GRP");
            }

            // A parent whose key is NULL reads as 0 and so collects the children linked to 0.
            children.Close();
            childLink.SetInteger(parentKey.AsInteger());
            children.Execute();
            for (; !children.Eof(); children.Next()) copier.Copy(children, groupId);
        }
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
    children.Execute();
    copier.Unbind();
    if (!children.Eof()) {
        const int root = GetRootGrp(run, copy.objectNumber);
        for (; !children.Eof(); children.Next()) copier.Copy(children, root);
    }
    children.Close();

    run.report.AddCopy(copy.childTable, T, copier.Copied());
    AttachToRootGrp(run, T, T + "_ID", copy.objectNumber);
    if (rules.resetsSequence) ResetGenerator(run, T);
    run.tr2.CommitRetaining();
}

int GetRootGrp(RunContext& run, int objectNumber) {
    Statement& st = run.sqlTempQX2;
    st.Run(fmt::format("select grp_id from grp where obj_id = {} and grp_lft = 1", objectNumber));
    if (st.Eof()) throw Error(ToCp1251("Нет данных для GetRootGrp"));
    return st.Column(0).AsInteger();
}

void AttachToRootGrp(RunContext& run, const std::string& targetTable, const std::string& keyColumn,
                     int objectNumber) {
    const int root = GetRootGrp(run, objectNumber);
    run.sqlTempQX2.Run(fmt::format("update {} set grp_id = {} where {} = 0", targetTable, root, keyColumn));
}

}  // namespace qx
