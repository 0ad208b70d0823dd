#include <vector>

#include "plan/Copy.h"
#include "plan/MigrationPlan.h"
#include "plan/ObjectNumbers.h"
#include "run/RunContext.h"
#include "schema_helpers/TranslateRight.h"
#include "transfer/RowRefusal.h"

namespace qx {

namespace {

const ColumnPair kUserColumns[] = {
    {"idUser", "USR_ID"},
    {"NAME", "USR_NAME"},
    {"PASS", "USR_PASS"},
    {"EMAIL", "USR_EMAIL"},
};

// Every distinct old right of every user becomes the new grants it stands for.
void GrantsFromOldRights(RunContext& run) {
    run.sql11.Run("select iduser, idpravo from prava group by iduser, idpravo");
    run.sql21.SetText("insert into grants (USR_ID, GRANT_ID) values (:USR_ID, :GRANT_ID)");

    std::vector<int> grants;
    while (!run.sql11.Eof()) {
        run.reporter.StopPoint();
        TranslateRight(run.sql11.Column("IDPRAVO").AsInteger(), grants);
        for (int grant : grants) {
            WriteRow(
                run.sql21, "GRANTS",
                [&] {
                    run.sql21.Param("GRANT_ID").SetInteger(grant);
                    run.sql21.Param("USR_ID").SetInteger(run.sql11.Column("idUser").AsInteger());
                },
                [&] { return RowPlace{"prava => GRANTS", "prava", KeyOf(run.sql11, {"IDUSER", "IDPRAVO"})}; });
        }
        run.sql11.Next();
    }
}

}  // namespace

void UsersAndRights(RunContext& run) {
    Copy(run, kUserColumns, GroupedCopy{"Otdel", "Users", "USR", object::USR, "name", "Otdel", "idOtdel"});

    GrantsFromOldRights(run);

    // Grant 8 is every user's basic right in the new edition.
    run.sql21.Run("insert into grants (USR_ID, GRANT_ID) select USR_ID, 8 from USR");
}

}  // namespace qx
