#include "shell/core/GeneratorRights.h"

#include <optional>

#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Generators.h"
#include "run/RunContext.h"
#include "shell/core/DatabaseFile.h"

namespace qx {

namespace {

std::string Listed(const std::vector<std::string>& names, const char* separator) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : separator) + name;
    return text;
}

}  // namespace

void CheckGeneratorRights(RunContext& run, const std::vector<std::string>& sourceGenerators,
                          const std::filesystem::path& sourceFile, const std::vector<std::string>& targetGenerators,
                          const std::filesystem::path& targetFile) {
    Generators::Usable source = Generators(run.sqlTempQX1).UsableValues(sourceGenerators);
    Generators::Usable target = Generators(run.sqlTempQX2).UsableValues(targetGenerators);
    const std::optional<Error>& first = source.firstRefusal ? source.firstRefusal : target.firstRefusal;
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
    add(source.refused, 1, sourceFile);
    add(target.refused, 2, targetFile);
    throw first->Retold(ToCp1251("У пользователя ") + user +
                        ToCp1251(" нет права USAGE на генераторы, из которых конвертация берёт ключи: ") + where +
                        ToCp1251(".\rДайте ему эти права (") + grants +
                        ToCp1251(") или запустите конвертацию от имени владельца базы данных или SYSDBA (ISC_USER и "
                                 "ISC_PASSWORD).") +
                        "\n" + first->what());
}

}  // namespace qx
