#include "plan/Copy.h"
#include "plan/MigrationPlan.h"
#include "plan/ObjectNumbers.h"
#include "run/RunContext.h"
#include "transfer/RowWriter.h"
#include "transfer/TargetSequences.h"

namespace qx {

namespace {

const ColumnPair kStageKinds[] = {
    {"IDETAP", "STAGE_ID"},
    {"ETAP", "STAGE_NAME"},
};

const ColumnPair kDealStages[] = {
    {"IDETAPS", "WRK_STAGE_ID"},
    {"IDSDELKA", "WRK_ID"},
    {"IDUSER", "USR_ID"},
    {"DATEPLAN", "WRK_STAGE_DATE_P"},
    {"DATEFACT", "WRK_STAGE_DATE_F"},
    {"IDETAP", "STAGE_ID"},
    {"NOTE", "WRK_STAGE_NOTE"},
    {"DATEBEGIN", "WRK_STAGE_DATE_S"},
    {"IDCUST", "COMP_ID"},
    {"IDCUST", "WRK_STAT_ID"},
};

// Each stage takes its company from its deal; stages of missing deals stay behind.
constexpr const char* kDealStageQuery = "select s.idCust, e.* from etaps e join sdelka s on s.idSdelka = e.idSdelka";

// The deals phase dropped this key; WRK_STAGE is filled now, so it comes back.
void RestoreDealStageKey(RunContext& run) {
    run.sql21.Run(
        "ALTER TABLE WRK ADD CONSTRAINT FK_WRK_RELATIONS_WRK_STAG FOREIGN KEY (WRK_STAGE_ID) "
        "REFERENCES WRK_STAGE (WRK_STAGE_ID) ON DELETE SET NULL");
    run.tr2.CommitRetaining();
}

// Every deal type but 0 gets every stage kind, a template keyed by the two as in the old database.
// Committed by the next copy of the run.
void FillStageTemplates(RunContext& run) {
    run.sql21.Run("select WRK_TYPE_ID from WRK_TYPE where WRK_TYPE_ID <> 0");
    run.sql23.SetText(
        "insert into STAGE_TMPL (STAGE_TMPL_ID, STAGE_ID, WRK_TYPE_ID) "
        "values (:STAGE_TMPL_ID, :STAGE_ID, :WRK_TYPE_ID)");
    run.sql22.SetText("select STAGE_ID from STAGE");
    const Field dealType = run.sql21.Column(0);
    Field templateId = run.sql23.Param("STAGE_TMPL_ID");
    Field templateStage = run.sql23.Param("STAGE_ID"), templateType = run.sql23.Param("WRK_TYPE_ID");
    RowWriter writer(run, run.sql23,
                     {"SdelkaType, ETAP => STAGE_TMPL", "SdelkaType, ETAP", "STAGE_TMPL", {"IdSdelkaType", "IDETAP"}, {}},
                     {.batches = true});
    TargetKeys templateKeys(run, "STAGE_TMPL_ID");
    for (; !run.sql21.Eof(); run.sql21.Next()) {
        run.sql22.Close();
        run.sql22.Execute();
        const Field stage = run.sql22.Column(0);
        for (; !run.sql22.Eof(); run.sql22.Next()) {
            const int templateKey = templateKeys.Next();
            writer.Write({KeyValue(dealType), KeyValue(stage)}, [&] {
                templateId.SetInteger(templateKey);
                templateStage.SetInteger(stage.AsInteger());
                templateType.SetInteger(dealType.AsInteger());
            });
        }
    }
    templateKeys.Finish();
    writer.Flush();
}

}  // namespace

void StagesAndTemplates(RunContext& run) {
    Copy(run, kStageKinds, FlatCopy{"ETAP", "STAGE", object::STAGE});
    Copy(run, kDealStages, TableCopy{"ETAPS", "WRK_STAGE", object::WRK_STAGE, kDealStageQuery});

    RestoreDealStageKey(run);
    FillStageTemplates(run);
}

}  // namespace qx
