#include "shell/core/DatabaseFile.h"

#include <system_error>
#include <vector>

#include "db/AsciiCase.h"
#include "db/Encoding.h"
#include "db/Error.h"

namespace qx {

namespace {

}  // namespace

std::string PathText(const std::filesystem::path& path) {
    try {
        return ToCp1251(path.string());
    } catch (const Error&) {
        return path.string();
    }
}

std::filesystem::path FindDatabaseFile(const std::filesystem::path& folder, const std::string& fileName) {
    const std::filesystem::path absFolder = std::filesystem::absolute(folder).lexically_normal();
    const std::filesystem::path exact = absFolder / fileName;
    std::error_code ec;
    if (std::filesystem::is_regular_file(exact, ec))
        return exact;

    std::vector<std::filesystem::path> matches;
    const std::string wanted = AsciiLower(fileName);
    for (std::filesystem::directory_iterator it(absFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (AsciiLower(it->path().filename().string()) == wanted && it->is_regular_file(ec))
            matches.push_back(it->path());
    }
    if (matches.size() == 1)
        return matches.front();
    if (matches.empty())
        throw Error(ToCp1251("Не найден файл базы данных ") + PathText(exact));
    // Two files that differ only in letter case: converting the wrong one is worse than stopping.
    throw Error(ToCp1251("В папке ") + PathText(absFolder) + ToCp1251(" несколько файлов с именем ") + fileName +
                ToCp1251(", оставьте один"));
}

}  // namespace qx
