/*
 * Copies the users, then builds their grants in two steps: translated old rights first, then grant
 * 8 for everyone. The users come first because the last step selects from USR itself. Both grant
 * steps share sql21, so the first must be finished with it before the second runs.
 */
#include <vector>

#include "plan/Copy.h"
#include "plan/MigrationPlan.h"
#include "plan/ObjectNumbers.h"
#include "run/RunContext.h"
#include "schema_helpers/TranslateRight.h"
#include "transfer/RowWriter.h"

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

    const Field user = run.sql11.Column("IDUSER"), right = run.sql11.Column("IDPRAVO");
    Field grantUser = run.sql21.Param("USR_ID"), grantId = run.sql21.Param("GRANT_ID");
    RowWriter writer(run, run.sql21, {"prava => GRANTS", "prava", "GRANTS", {"IDUSER", "IDPRAVO"}, {}}, {.batches = true});
    std::vector<int> grants;
    for (; !run.sql11.Eof(); run.sql11.Next()) {
        run.reporter.StopPoint();
        // The key names the old row, not the new one: a right that stands for three grants is
        // written three times under one key.
        const RowKey key{KeyValue(user), KeyValue(right)};
        try {
            TranslateRight(right.AsInteger(), grants);
        } catch (const Error& e) {
            // A right that can't be translated costs only its own row; the loop goes on with the
            // next.
            writer.GiveUnreadable(key, e);
            continue;
        }
        for (int grant : grants) {
            writer.Write(key, [&] {
                grantId.SetInteger(grant);
                grantUser.SetInteger(user.AsInteger());
            });
        }
    }
    // Sends the rows still batched on sql21 before the caller gives it other SQL.
    writer.Flush();
}

}  // namespace

void UsersAndRights(RunContext& run) {
    Copy(run, kUserColumns, GroupedCopy{"Otdel", "Users", "USR", object::USR, "name", "Otdel", "idOtdel"});

    GrantsFromOldRights(run);

    // Grant 8 is every user's basic right in the new edition.
    run.sql21.Run("insert into grants (USR_ID, GRANT_ID) select USR_ID, 8 from USR");
}

}  // namespace qx
