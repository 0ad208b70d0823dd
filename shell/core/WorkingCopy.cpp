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
    fs::path name = target.stem();  // path pieces only: a narrow string is not UTF-8 to every system
    name += ".";
    name += tag;
    name += target.extension();
    return target.parent_path() / name;
}

[[noreturn]] void FileFailure(const char* whatUtf8, const fs::path& path, const std::error_code& ec) {
    throw Error(ToCp1251(whatUtf8) + PathText(path) + ToCp1251(". Проверьте права на папку и место на диске.\r") +
                SystemErrorText(ec));
}

// Makes what was written to the file durable.
void SyncToDisk(const fs::path& file) {
    if (const std::error_code ec = os::FlushFile(file))
        FileFailure("Не удалось записать на диск ", file, ec);
}

// A move that reports a failure may still have happened (the rename went through, making it durable
// did not): where the file is now is what counts.
bool MovedAway(const fs::path& from) {
    std::error_code ec;
    return !fs::exists(from, ec) && !ec;
}

}  // namespace

std::string UntouchedTargetNote(const fs::path& target) {
    return ToCp1251("Файл ") + PathText(target) + ToCp1251(" не изменён: конвертация шла в его рабочей копии.");
}

void CheckFolderRoom(const fs::path& folder, std::uintmax_t needed, std::uintmax_t available) {
    if (available >= needed)
        return;
    throw Error(ToCp1251("В папке ") + PathText(folder) + ToCp1251(" недостаточно места для конвертации: нужно ") +
                Megabytes(needed) + ToCp1251(" МБ, свободно ") + Megabytes(available) +
                ToCp1251(" МБ.\rОсвободите место на диске и повторите конвертацию."));
}

WorkingCopy::WorkingCopy(fs::path target)
    : target_(std::move(target)),
      copy_(Beside(target_, "converting")),
      fresh_(Beside(target_, "fresh")),
      converted_(Beside(target_, "converted")) {}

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

void WorkingCopy::PutInPlace(const SwapChecks& checks) {
    SyncToDisk(copy_);
    // Right before the rename: another program attached since the run's checks would go on working with
    // the fresh database under the converted one's name.
    if (checks.beforeRename)
        if (const std::string held = checks.beforeRename(); !held.empty()) KeepConverted(held);
    // The fresh target gets its second name first, through a link where the file system has them,
    // so that at every moment the target's name holds either the fresh or the converted database.
    const fs::path freshNew = Beside(target_, "fresh-new");
    std::error_code ec;
    fs::remove(freshNew, ec);
    if (const std::error_code failed = os::LinkOrCopy(target_, freshNew)) {
        fs::remove(freshNew, ec);
        KeepConverted("Не удалось сохранить исходную базу ", target_, failed);
    }
    if ((ec = os::ReplaceFile(freshNew, fresh_)) && !MovedAway(freshNew)) {
        const std::error_code failed = ec;
        fs::remove(freshNew, ec);
        KeepConverted("Не удалось сохранить исходную базу ", fresh_, failed);
    }
    if ((ec = os::ReplaceFile(copy_, target_)) && !MovedAway(copy_))
        KeepConverted("Не удалось заменить ", target_, ec);
    // A program that attached between the check and the rename still has the fresh database open, and a
    // server finds an open database by its path: verified, not assumed.
    if (checks.afterRename)
        if (const std::string wrong = checks.afterRename(); !wrong.empty()) UndoSwap(wrong);
}

void WorkingCopy::UndoSwap(const std::string& why) {
    // The converted database gets a name of its own before the fresh one takes the target's back, so
    // that each name holds one of them at every moment.
    std::error_code ec;
    fs::remove(converted_, ec);
    std::error_code failed = os::LinkOrCopy(target_, converted_);
    if (failed) failed = os::ReplaceFile(target_, converted_);
    if (!failed) failed = os::ReplaceFile(fresh_, target_);
    if (failed)
        throw Error(why + ToCp1251("\rВернуть на место свежую базу данных не удалось: сконвертированная база — в файле ") +
                    PathText(fs::exists(converted_, ec) ? converted_ : target_) + ToCp1251(", свежая — в файле ") +
                    PathText(fs::exists(fresh_, ec) ? fresh_ : target_) +
                    ToCp1251(".\rЗакройте программы, которые открыли эти файлы (например, сервер баз данных), и "
                             "положите сконвертированную базу на место ") +
                    PathText(target_) + ToCp1251(" вручную.\r") + SystemErrorText(failed));
    keptConverted_ = converted_;
    throw Error(why + KeptText());
}

void WorkingCopy::KeepConverted(const std::string& whyUtf8, const fs::path& file, const std::error_code& ec) {
    throw Error(Keep(ToCp1251(whyUtf8) + PathText(file) + ".") + "\r" + SystemErrorText(ec));
}

void WorkingCopy::KeepConverted(const std::string& why) { throw Error(Keep(why)); }

std::string WorkingCopy::Keep(const std::string& why) {
    // A copy under the working name would be replaced by the next run: it gets a name of its own.
    os::ReplaceFile(copy_, converted_);
    keptConverted_ = MovedAway(copy_) ? converted_ : copy_;
    return why + KeptText();
}

std::string WorkingCopy::KeptText() const {
    std::string text = ToCp1251("\rФайл ") + PathText(target_) +
                       ToCp1251(" остался свежей базой данных Tarvik 2.0, а сконвертированная база сохранена в файле ") +
                       PathText(keptConverted_) + ToCp1251(".\rЗакройте программы, которые открыли ") +
                       PathText(target_) + ToCp1251(" (например, сервер баз данных), и замените его файлом ") +
                       PathText(keptConverted_) + ToCp1251(" вручную.");
    if (keptConverted_ == copy_)
        text += ToCp1251(" Сделайте это до следующего запуска программы: он заменит файл ") + PathText(copy_) + ".";
    return text;
}

void WorkingCopy::Discard() noexcept {
    if (keptConverted_ == copy_) return;
    std::error_code ec;
    fs::remove(copy_, ec);
}

}  // namespace qx
