#include "transfer/CopyGroupedTable.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "db/Encoding.h"
#include "db/Error.h"
#include "run/RunContext.h"
#include "schema_helpers/PasswordDigest.h"
#include "transfer/InsertText.h"
#include "transfer/TargetSequences.h"

namespace qx {

namespace {

enum class ChildRule { Digest, EmptyForNull, AsIs };

ChildRule RuleFor(const std::string& sourceColumn) {
    if (sourceColumn == "PASS") return ChildRule::Digest;
    // Client sources and segments must have a name, even an empty one.
    if (sourceColumn == "Reklama2" || sourceColumn == "Segmentt2") return ChildRule::EmptyForNull;
    return ChildRule::AsIs;
}

// Writes the current row of the child cursor into the target table under a given group.
class ChildRowCopier {
public:
    ChildRowCopier(RunContext& run, const std::string& targetTable, int objectNumber)
        : run_(run), targetTable_(targetTable), objectNumber_(objectNumber), insert_(run.sql22) {
        const ColumnMap& map = run.columns;
        const auto& targets = map.TargetColumns;
        const auto key = std::find(targets.begin(), targets.end(), targetTable + "_ID");
        keyPosition_ = static_cast<size_t>(key - targets.begin());
        if (keyPosition_ >= map.SourceColumns.size()) keyPosition_ = std::string::npos;
        for (const std::string& s : map.SourceColumns) rules_.push_back(RuleFor(s));
    }

    // Resolves the child cursor's columns; again whenever the cursor gets a new text.
    void Bind(Statement& child) {
        const ColumnMap& map = run_.columns;
        if (keyPosition_ == std::string::npos)
            throw Error(ToCp1251(fmt::format("Таблица {0}: в списке колонок нет источника для {0}_ID", targetTable_)));
        if (!group_) {
            group_ = insert_.Param("GRP_ID");
            for (size_t i = 0; i < map.SourceColumns.size(); ++i) targets_.push_back(insert_.Param(map.TargetColumns[i]));
            if (objectNumber_ == 38) currency_ = insert_.Param("VALUT_ID");
        }
        sources_.clear();
        for (size_t i = 0; i < map.SourceColumns.size(); ++i) sources_.push_back(child.Column(map.SourceColumns[i]));
        bound_ = &child;
    }

    void Copy(Statement& child, int groupId) {
        if (bound_ != &child) Bind(child);
        group_->SetInteger(groupId);
        for (size_t i = 0; i < sources_.size(); ++i) {
            const ChildRule rule = rules_[i];
            if (rule == ChildRule::Digest) {
                targets_[i].SetText(PasswordDigest(sources_[i].AsText()));
                continue;
            }
            const Variant value = sources_[i].AsVariant();
            if (rule == ChildRule::EmptyForNull && IsNull(value))
                targets_[i].SetText("");
            else
                targets_[i].SetVariant(value);
        }
        if (currency_) currency_->SetInteger(2);  // every product is priced in currency 2
        if (sources_[keyPosition_].AsInteger() == 0) {
            if (!name_) name_ = insert_.Param(targetTable_ + "_NAME");
            name_->SetText(ToCp1251("*не указано*"));
        }
        insert_.Execute();
        ++copied_;
    }

    void Unbind() { bound_ = nullptr; }
    int64_t Copied() const { return copied_; }

private:
    RunContext& run_;
    const std::string& targetTable_;
    int objectNumber_;
    Statement& insert_;
    size_t keyPosition_;
    Statement* bound_ = nullptr;
    std::vector<ChildRule> rules_;
    std::optional<Field> group_, currency_, name_;
    std::vector<Field> sources_, targets_;
    int64_t copied_ = 0;
};

}  // namespace

void CopyGroupedTable(RunContext& run, const std::string& parentTable, const std::string& childTable,
                      const std::string& targetTable, int objectNumber, const std::string& childOrderColumn,
                      const std::string& parentNameColumn, const std::string& linkColumn) {
    const std::string& T = targetTable;
    if (run.columns.SourceColumns.size() > run.columns.TargetColumns.size())
        throw Error(ToCp1251(
            fmt::format("Таблица {}: в списке колонок источника больше имён, чем в списке цели", targetTable)));
    run.reporter.ShowProgress(T);

    Statement& parents = run.sql11;
    Statement& children = run.sql12;
    Statement& groupInsert = run.sql21;

    parents.Run("select count(*) from " + parentTable);
    const int parentCount = parents.Column(0).AsInteger();
    parents.Close();
    groupInsert.Run(fmt::format("update grp set grp_rgt = {} where obj_id = {} and grp_lft = 1",
                                2 * parentCount + 2, objectNumber));

    parents.Run("select * from " + parentTable + " order by " + parentNameColumn);
    children.SetText(fmt::format("select * from {} where {} = :{} order by {}", childTable, linkColumn, linkColumn,
                                 childOrderColumn));
    groupInsert.SetText(
        "insert into grp (GRP_ID, OBJ_ID, GRP_NAME, GRP_LFT, GRP_RGT) values (:GRP_ID, :OBJ_ID, :GRP_NAME, :GRP_LFT, "
        ":GRP_RGT)");
    run.sql22.SetText(InsertText(T, run.columns.TargetColumns, true));

    ChildRowCopier copier(run, T, objectNumber);
    if (!parents.Eof()) {
        Field parentName = parents.Column(parentNameColumn);
        Field parentKey = parents.Column(linkColumn);
        Field childLink = children.Param(linkColumn);
        Field grpId = groupInsert.Param("GRP_ID");
        Field grpObject = groupInsert.Param("OBJ_ID");
        Field grpName = groupInsert.Param("GRP_NAME");
        Field grpLeft = groupInsert.Param("GRP_LFT");
        Field grpRight = groupInsert.Param("GRP_RGT");

        int bound = 1;
        for (; !parents.Eof(); parents.Next()) {
            const int groupId = NextTargetId(run, "grp_id");
            grpId.SetInteger(groupId);
            grpObject.SetInteger(objectNumber);
            grpName.SetText(parentName.AsText());
            grpLeft.SetInteger(++bound);
            grpRight.SetInteger(++bound);
            groupInsert.Execute();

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
        childTable, linkColumn, parentTable, childOrderColumn));
    children.Execute();
    copier.Unbind();
    if (!children.Eof()) {
        const int root = GetRootGrp(run, objectNumber);
        for (; !children.Eof(); children.Next()) copier.Copy(children, root);
    }
    children.Close();

    run.report.AddCopy(childTable, T, copier.Copied());
    AttachToRootGrp(run, T, T + "_ID", objectNumber);
    ResetGenerator(run, T);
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
