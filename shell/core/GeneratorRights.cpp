#include "shell/core/GeneratorRights.h"

#include <optional>

#include "db/Encoding.h"
#include "db/Error.h"
#include "db/FailureCause.h"
#include "db/Generators.h"
#include "run/RunContext.h"
#include "shell/core/DatabaseFile.h"

namespace qx {

namespace {

// The generators among `names` the user may not draw from; the engine's first refusal in `first`.
std::vector<std::string> Refused(Generators generators, const std::vector<std::string>& names,
                                 std::optional<Error>& first) {
    try {
        generators.Values(names);  // one statement where every right is there
        return {};
    } catch (const Error& e) {
        if (CauseOf(e) != FailureCause::Privilege) throw;
    }
    std::vector<std::string> refused;
    for (const std::string& name : names) {
        try {
            generators.Value(name);
        } catch (const Error& e) {
            if (CauseOf(e) != FailureCause::Privilege) throw;
            if (!first) first = e;
            refused.push_back(name);
        }
    }
    return refused;
}

std::string Listed(const std::vector<std::string>& names, const char* separator) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : separator) + name;
    return text;
}

}  // namespace

void CheckGeneratorRights(RunContext& run, const std::vector<std::string>& sourceGenerators,
                          const std::filesystem::path& sourceFile, const std::vector<std::string>& targetGenerators,
                          const std::filesystem::path& targetFile) {
    std::optional<Error> first;
    const std::vector<std::string> source = Refused(Generators(run.sqlTempQX1), sourceGenerators, first);
    const std::vector<std::string> target = Refused(Generators(run.sqlTempQX2), targetGenerators, first);
    if (!first) return;
    const std::string user = run.db1.Params().user_name;
    std::string where, grants;
    auto add = [&](const std::vector<std::string>& names, int edition, const std::filesystem::path& file) {
        if (names.empty()) return;
        where += (where.empty() ? "" : ToCp1251("; ")) + Listed(names, ", ") + ToCp1251(" базы данных Tarvik ") +
                 std::to_string(edition) + ToCp1251(" (файл ") + PathText(file) + ")";
        for (const std::string& name : names)
            grants += (grants.empty() ? "" : "; ") + ("GRANT USAGE ON GENERATOR " + name + " TO " + user);
    };
    add(source, 1, sourceFile);
    add(target, 2, targetFile);
    throw first->Retold(ToCp1251("У пользователя ") + user +
                        ToCp1251(" нет права USAGE на генераторы, из которых конвертация берёт ключи: ") + where +
                        ToCp1251(".\rДайте ему эти права (") + grants +
                        ToCp1251(") или запустите конвертацию от имени владельца базы данных или SYSDBA (ISC_USER и "
                                 "ISC_PASSWORD).") +
                        "\n" + first->what());
}

}  // namespace qx
