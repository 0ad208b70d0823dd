#include "shell/core/SchemaRights.h"

#include <fmt/format.h>

#include <optional>
#include <string>

#include "db/AsciiCase.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/FailureCause.h"
#include "run/RunContext.h"

namespace qx {

namespace {

// The tables whose schema the conversion changes.
const char* const kAlteredTables[] = {"WRK", "COMP"};

}  // namespace

void CheckSchemaRights(RunContext& run) {
    const std::string user = run.db2.Params().user_name;
    if (EqualsNoCase(user, "SYSDBA")) return;
    Transaction tr(run.db2);
    tr.Start();
    Statement st(run.db2, tr);
    std::string refused;
    std::optional<Error> first;
    for (const char* table : kAlteredTables) {
        try {
            st.Run(fmt::format("ALTER TABLE {} ADD QX$RIGHTS INTEGER", table));
        } catch (const Error& e) {
            if (CauseOf(e) != FailureCause::Privilege) throw;
            if (!first) first = e;
            refused += (refused.empty() ? "" : ", ") + ToCp1251("таблицу ") + table;
        }
    }
    tr.Rollback();
    if (!first) return;
    throw first->Retold(
        ToCp1251("Пользователь ") + user + ToCp1251(" не может изменить схему новой базы данных, а конвертация её "
                                                  "меняет: нет права ALTER на ") +
        refused +
        ToCp1251(".\rЗапустите конвертацию от имени владельца базы данных или SYSDBA (ISC_USER и ISC_PASSWORD) или "
                 "дайте пользователю ") +
        user + ToCp1251(" это право: GRANT ALTER ANY TABLE TO ") + user + ToCp1251(" (Firebird 3 и новее).") + "\n" +
        first->what());
}

}  // namespace qx
