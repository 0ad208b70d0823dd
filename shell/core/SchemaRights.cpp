#include "shell/core/SchemaRights.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/AsciiCase.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/FailureCause.h"
#include "run/RunContext.h"

namespace qx {

namespace {

// What the conversion does to the new database's schema, each tried as the run does it: a column added
// to COMP and WRK (as for a custom field, and the rights to drop and add WRK's key), and a key of WRK
// that refers to WRK_STAGE, as the stages phase restores it.
const char* const kProbes[] = {
    "ALTER TABLE WRK ADD QX$RIGHTS INTEGER",
    "ALTER TABLE COMP ADD QX$RIGHTS INTEGER",
    "ALTER TABLE WRK ADD CONSTRAINT QX$RIGHTS_FK FOREIGN KEY (WRK_STAGE_ID) REFERENCES WRK_STAGE (WRK_STAGE_ID)",
};

std::string ObjectWord(const MissingRight& right) {
    const std::string kind = AsciiUpper(right.kind);
    return (kind == "TABLE" ? ToCp1251("таблицу ") : AsciiLower(right.kind) + " ") + right.object;
}

// The statement that gives the right: ALTER is only the owner's, or, from Firebird 3, that of a user
// given ALTER ANY TABLE.
std::string Grant(const MissingRight& right, const std::string& user) {
    if (EqualsNoCase(right.right, "ALTER")) return "GRANT ALTER ANY TABLE TO " + user + ToCp1251(" (Firebird 3 и новее)");
    return "GRANT " + AsciiUpper(right.right) + " ON " + right.object + " TO " + user;
}

}  // namespace

void CheckSchemaRights(RunContext& run) {
    const std::string user = run.db2.Params().user_name;
    if (EqualsNoCase(user, "SYSDBA")) return;
    Transaction tr(run.db2);
    tr.Start();
    Statement st(run.db2, tr);
    std::vector<std::pair<std::string, std::vector<std::string>>> refused;  // right, its objects, in order
    std::string grants;
    std::optional<Error> first;
    for (const char* probe : kProbes) {
        try {
            st.Run(probe);
        } catch (const Error& e) {
            const std::optional<MissingRight> right = MissingRightOf(e);
            if (!right) throw;
            if (!first) first = e;
            auto same = std::find_if(refused.begin(), refused.end(), [&](const auto& r) { return r.first == right->right; });
            if (same == refused.end()) same = refused.insert(refused.end(), {right->right, {}});
            const std::string object = ObjectWord(*right);
            if (std::find(same->second.begin(), same->second.end(), object) == same->second.end())
                same->second.push_back(object);
            const std::string grant = Grant(*right, user);
            if (grants.find(grant) == std::string::npos) grants += (grants.empty() ? "" : "; ") + grant;
        }
    }
    tr.Rollback();
    if (!first) return;
    std::string rights;
    for (const auto& [right, objects] : refused) {
        rights += (rights.empty() ? "" : "; ") + right + ToCp1251(" на ");
        for (size_t i = 0; i < objects.size(); ++i) rights += (i == 0 ? "" : ", ") + objects[i];
    }
    throw first->Retold(ToCp1251("Пользователь ") + user +
                        ToCp1251(" не может изменить схему новой базы данных, а конвертация её меняет: нет права ") +
                        rights +
                        ToCp1251(".\rЗапустите конвертацию от имени владельца базы данных или SYSDBA (ISC_USER и "
                                 "ISC_PASSWORD) или дайте пользователю ") +
                        user + ToCp1251(" эти права: ") + grants + "." + "\n" + first->what());
}

}  // namespace qx
