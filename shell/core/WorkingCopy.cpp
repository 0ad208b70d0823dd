#include "shell/core/WorkingCopy.h"

#include <string>
#include <system_error>

#include "db/Encoding.h"
#include "db/Error.h"
#include "platform/System.h"
#include "shell/core/DatabaseFile.h"

namespace qx {

namespace fs = std::filesystem;

namespace {

std::string Megabytes(std::uintmax_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); }

// A name beside the target: "QX.GDB" gives "QX.<tag>.GDB", keeping the target's letter case.
fs::path Beside(const fs::path& target, const char* tag) {
    return target.parent_path() / (target.stem().string() + "." + tag + target.extension().string());
}

[[noreturn]] void FileFailure(const char* whatUtf8, const fs::path& path, const std::error_code& ec) {
    throw Error(ToCp1251(whatUtf8) + PathText(path) + ToCp1251(". Проверьте права на папку и место на диске.\r") +
                ec.message());
}

// Makes what was written to the file durable.
void SyncToDisk(const fs::path& file) {
    if (const std::error_code ec = os::FlushFile(file))
        FileFailure("Не удалось записать на диск ", file, ec);
}

}  // namespace

void CheckFolderRoom(const fs::path& folder, std::uintmax_t needed, std::uintmax_t available) {
    if (available >= needed)
        return;
    throw Error(ToCp1251("В папке ") + PathText(folder) + ToCp1251(" недостаточно места для конвертации: нужно ") +
                Megabytes(needed) + ToCp1251(" МБ, свободно ") + Megabytes(available) +
                ToCp1251(" МБ.\rОсвободите место на диске и повторите конвертацию."));
}

WorkingCopy::WorkingCopy(fs::path target)
    : target_(std::move(target)), copy_(Beside(target_, "converting")), fresh_(Beside(target_, "fresh")) {}

void WorkingCopy::CheckRoom(std::uintmax_t expectedGrowth) const {
    std::error_code ec;
    const std::uintmax_t targetSize = fs::file_size(target_, ec);
    if (ec)
        FileFailure("Не удалось прочитать файл ", target_, ec);
    std::uintmax_t available = 0;
    if ((ec = os::FreeSpace(target_.parent_path(), available)))
        FileFailure("Не удалось узнать свободное место в папке ", target_.parent_path(), ec);
    // A stale copy's room is given back when it is replaced.
    std::uintmax_t stale = fs::file_size(copy_, ec);
    if (ec)
        stale = 0;
    CheckFolderRoom(target_.parent_path(), targetSize + expectedGrowth, available + stale);
}

void WorkingCopy::Make() {
    std::error_code ec;
    fs::remove(copy_, ec);
    if (ec)
        FileFailure("Не удалось удалить рабочую копию ", copy_, ec);
    if (!fs::copy_file(target_, copy_, fs::copy_options::overwrite_existing, ec) || ec) {
        const std::error_code failed = ec ? ec : std::make_error_code(std::errc::io_error);
        fs::remove(copy_, ec);
        FileFailure("Не удалось скопировать ", target_, failed);
    }
    try {
        SyncToDisk(copy_);
    } catch (...) {
        Discard();
        throw;
    }
}

void WorkingCopy::PutInPlace() {
    SyncToDisk(copy_);
    // The fresh target gets its second name first, through a link where the file system has them,
    // so that at every moment the target's name holds either the fresh or the converted database.
    const fs::path freshNew = Beside(target_, "fresh-new");
    std::error_code ec;
    fs::remove(freshNew, ec);
    if (const std::error_code failed = os::LinkOrCopy(target_, freshNew)) {
        fs::remove(freshNew, ec);
        FileFailure("Не удалось сохранить исходную базу ", target_, failed);
    }
    if ((ec = os::ReplaceFile(freshNew, fresh_)))
        FileFailure("Не удалось сохранить исходную базу ", fresh_, ec);
    if ((ec = os::ReplaceFile(copy_, target_)))
        FileFailure("Не удалось заменить ", target_, ec);
}

void WorkingCopy::Discard() noexcept {
    std::error_code ec;
    fs::remove(copy_, ec);
}

}  // namespace qx
