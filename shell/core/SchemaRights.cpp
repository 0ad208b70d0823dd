#include "shell/core/SchemaRights.h"

#include <fmt/format.h>

#include <map>
#include <optional>
#include <string>

#include "db/AsciiCase.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/FailureCause.h"
#include "run/RunContext.h"
#include "shell/core/SourceGenerators.h"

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
    size_t generators = 0;
    auto attempt = [&](const std::string& sql, const std::string& what) {
        try {
            st.Run(sql);
        } catch (const Error& e) {
            if (CauseOf(e) != FailureCause::Privilege) throw;
            if (!first) first = e;
            if (what.empty()) {
                ++generators;
            } else {
                refused += (refused.empty() ? "" : ", ") + what;
            }
        }
    };
    for (const char* table : kAlteredTables)
        attempt(fmt::format("ALTER TABLE {} ADD QX$RIGHTS INTEGER", table), ToCp1251("таблицу ") + table);
    // Each set to the value it has: no server undoes anything else of this check, nor needs to.
    for (const auto& [name, value] : GeneratorValues(st))
        attempt(fmt::format("SET GENERATOR {} TO {}", QuotedName(name), value), {});
    tr.Rollback();
    if (!first) return;
    if (generators > 0)
        refused += (refused.empty() ? "" : ", ") + ToCp1251(fmt::format("генераторы ({})", generators));
    throw first->Retold(
        ToCp1251("Пользователь ") + user + ToCp1251(" не может изменить схему новой базы данных, а конвертация её "
                                                  "меняет: нет права ALTER на ") +
        refused +
        ToCp1251(".\rЗапустите конвертацию от имени владельца базы данных или SYSDBA (ISC_USER и ISC_PASSWORD) или "
                 "дайте пользователю ") +
        user + ToCp1251(" эти права: GRANT ALTER ANY TABLE TO ") + user + ToCp1251(" и GRANT ALTER ANY SEQUENCE TO ") +
        user + ToCp1251(" (Firebird 3 и новее).") + "\n" + first->what());
}

}  // namespace qx
