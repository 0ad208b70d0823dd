#include "shell/core/FolderClaim.h"

#include <system_error>

#include "db/Encoding.h"
#include "db/Error.h"
#include "platform/System.h"
#include "shell/core/DatabaseFile.h"

namespace qx {

namespace {

std::filesystem::path LockFile(const std::filesystem::path& target) {
    std::filesystem::path name = target.stem();  // path pieces only: a narrow string is not UTF-8 to every system
    name += ".converting.lock";
    return target.parent_path() / name;
}

}  // namespace

FolderClaim::FolderClaim(const std::filesystem::path& target) {
    const std::filesystem::path file = LockFile(target);
    std::error_code ec;
    lock_ = os::FileLock::Take(file, ec);
    if (lock_) return;
    const std::string folder = PathText(target.parent_path());
    if (ec == std::errc::device_or_resource_busy)
        throw Error(ToCp1251("В папке ") + folder +
                    ToCp1251(" уже идёт другая конвертация или пробный запуск.\rДождитесь, когда она закончится, и "
                             "повторите запуск."));
    throw Error(ToCp1251("Не удалось занять папку ") + folder + ToCp1251(" для конвертации: файл ") + PathText(file) +
                ToCp1251(" не создаётся. Проверьте права на папку и место на диске.\r") + SystemErrorText(ec));
}

FolderClaim::~FolderClaim() = default;

}  // namespace qx
