#include <fmt/format.h>

#include "db/Encoding.h"
#include "plan/Copy.h"
#include "plan/MigrationPlan.h"
#include "plan/ObjectNumbers.h"
#include "run/RunContext.h"
#include "transfer/RowWriter.h"
#include "transfer/TargetSequences.h"

namespace qx {

namespace {

// The shared lists' user group.
constexpr int kSharedListsGroup = 1;

const ColumnPair kSharedLists[] = {
    {"IDGRKLIENT", "USR_LST_ID"},
    {"GRKLIENT", "USR_LST_NAME"},
    {"IDGRKLIENT", "USR_GRP_ID"},
};

const ColumnPair kPersonalLists[] = {
    {"IDLOCGRKL", "USR_LST_ID"},
    {"LOCGRKL", "USR_LST_NAME"},
    {"IDLOCGRKL", "USR_GRP_ID"},
};

const ColumnPair kSharedMembers[] = {
    {"IDGRKLIENT", "USR_LST_ID"},
    {"IDCUST", "REC_ID"},
    {"IDCUST", "OBJ_ID"},
};

const ColumnPair kPersonalMembers[] = {
    {"IDLOCGRKL", "USR_LST_ID"},
    {"IDCUST", "REC_ID"},
    {"IDUSER", "USR_ID"},
    {"IDCUST", "OBJ_ID"},
};

// A company entered twice in one shared list is linked once.
constexpr const char* kSharedMemberQuery = "select distinct g.idgrklient, g.idcust, g.idcust from gr_kl g";
// The owner comes from the list; members of a missing list stay behind.
constexpr const char* kPersonalMemberQuery =
    "select l.*, l2.iduser from loc_kl l join locgrkl l2 on l2.idlocgrkl = l.idlocgrkl";

// Every owner of personal lists gets a user group of their own holding those lists.
// The owner cursor on sql11 and the group insert on sql21 stay open across the copies, which read
// through sql12, write through sql22 and draw keys through the scratch statement.
void CopyPersonalLists(RunContext& run) {
    run.sql11.Run("select iduser from locgrkl group by iduser");
    run.sql21.SetText(fmt::format(
        "INSERT INTO USR_GRP (USR_GRP_ID, OBJ_ID, USR_ID, USR_GRP_NAME, USR_GRP_LFT, USR_GRP_RGT) "
        "VALUES (:USR_GRP_ID, 1, :USR_ID, '{}', 1, 2)",
        ToCp1251("Личные группы компаний")));
    const Field owner = run.sql11.Column(0);
    Field groupId = run.sql21.Param("USR_GRP_ID"), groupOwner = run.sql21.Param("USR_ID");
    // Unbatched: each owner's lists are copied, and committed, right after the owner's group.
    RowWriter groups(run, run.sql21, {"LOCGRKL => USR_GRP", "LOCGRKL", "USR_GRP", {"IDUSER"}, {}}, {});
    TargetKeys groupKeys(run, "USR_GRP_ID");
    for (; !run.sql11.Eof(); run.sql11.Next()) {
        run.CurrentUserGroupId = groupKeys.Next();
        groups.Write({KeyValue(owner)}, [&] {
            groupId.SetInteger(run.CurrentUserGroupId);
            groupOwner.SetInteger(owner.AsInteger());
        });

        Copy(run, kPersonalLists,
             TableCopy{"LOCGRKL", "USR_LST", object::USR_LST, "select * from locgrkl where iduser = " + owner.AsText(),
                       groups.LastRowAsParent()});
    }
    groupKeys.Finish();
}

}  // namespace

void ClientListsAndLinks(RunContext& run) {
    run.CurrentUserGroupId = kSharedListsGroup;
    Copy(run, kSharedLists, TableCopy{"GRKLIENT", "USR_LST", object::USR_LST});

    CopyPersonalLists(run);

    Copy(run, kSharedMembers, TableCopy{"GR_KL", "USR_LNK", object::USR_LNK, kSharedMemberQuery});
    Copy(run, kPersonalMembers, TableCopy{"LOC_KL", "USR_LNK", object::USR_LNK, kPersonalMemberQuery});

    // All group trees are built by now; committed with the settings.
    ResetGenerator(run, "GRP");
}

}  // namespace qx
