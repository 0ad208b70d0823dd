#include "plan/Copy.h"
#include "plan/MigrationPlan.h"
#include "plan/ObjectNumbers.h"
#include "run/RunContext.h"
#include "transfer/RowWriter.h"
#include "transfer/TargetSequences.h"

namespace qx {

namespace {

const ColumnPair kMaterials[] = {
    {"IDITEM", "MAT_ID"},
    {"ITEM", "MAT_NAME"},
};

const ColumnPair kMailings[] = {
    {"IDORDER", "PACK_ID"},
    {"IDUSER", "USR_ID"},
    {"IDCUST", "COMP_ID"},
    {"EMAIL", "PACK_EMAIL"},
    {"EMAIL", "PACK_TO"},
    {"SUBJECT", "PACK_SUBJ"},
    {"DATECR", "PACK_DATE"},
    {"IDORDERSTATUS", "PACK_STAT_ID"},
};

const ColumnPair kMailingMaterials[] = {
    {"IDORDER", "PACK_ID"},
    {"IDITEM", "MAT_ID"},
};

// A material listed twice on one mailing is linked once.
constexpr const char* kMailingMaterialQuery = "select idItem, idOrder from items group by idItem, idOrder";

// Material files keep their old keys; missing values arrive as 0 and empty text. The key sequence
// moves past the copied keys so that files added later in the new edition get keys of their own.
void CopyMaterialFiles(RunContext& run) {
    run.sql11.Run("select * from ITEMPATH");
    run.sql21.SetText("INSERT INTO MAT_FILE (MAT_FILE_ID, MAT_ID, MAT_FILE_NAME) VALUES (:MAT_FILE_ID, :MAT_ID, :MAT_FILE_NAME)");
    const Field path = run.sql11.Column("IDPATH"), item = run.sql11.Column("IDITEM"), name = run.sql11.Column("PATH");
    Field fileId = run.sql21.Param("MAT_FILE_ID"), material = run.sql21.Param("MAT_ID");
    Field fileName = run.sql21.Param("MAT_FILE_NAME");
    RowWriter writer(run, run.sql21, {"ITEMPATH => MAT_FILE", "ITEMPATH", "MAT_FILE", {"IDPATH"}, {}}, {.batches = true});
    for (; !run.sql11.Eof(); run.sql11.Next()) {
        writer.Write({KeyValue(path)}, [&] {
            fileId.SetInteger(path.AsInteger());
            material.SetInteger(item.AsInteger());
            fileName.SetText(name.AsText());
        });
    }
    writer.Flush();
    ResetGenerator(run, "MAT_FILE");
}

}  // namespace

void MaterialsAndMailings(RunContext& run) {
    Copy(run, kMaterials, GroupedCopy{"GRITEM", "ITEM", "MAT", object::MAT, "Item", "GRITEM", "IDGRITEM"});

    CopyMaterialFiles(run);  // committed by the mailing copy

    Copy(run, kMailings, TableCopy{"ORDERS", "PACK", object::PACK});
    Copy(run, kMailingMaterials, TableCopy{"ITEMS", "PACK_MAT_LNK", object::PACK_MAT_LNK, kMailingMaterialQuery});
}

}  // namespace qx
