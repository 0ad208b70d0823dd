#include "shell/core/TargetAtSwap.h"

#include <fmt/format.h>

#include "db/Connection.h"
#include "db/Encoding.h"
#include "db/EngineCodes.h"
#include "db/Error.h"
#include "db/OtherAttachments.h"
#include "shell/core/DatabaseFile.h"
#include "shell/core/RunDatabases.h"

namespace qx {

std::string WhyTargetIsHeld(const RunSettings& settings, const std::filesystem::path& target) {
    Connection db(TargetConnection(settings, target));
    try {
        db.Open();
        const AttachmentsSeen seen = OtherAttachments(db);
        db.Close();
        if (seen.others == 0) return {};
        return ToCp1251("Пока шла конвертация, к файлу ") + PathText(target) +
               ToCp1251(fmt::format(" подключились другие программы ({}).", seen.others));
    } catch (const Error& e) {
        // Another engine has the file open; any other failure says nothing of other programs, and the
        // swap itself tells what keeps the file from being replaced.
        if (!e.HasEngineCode(engine::already_opened) && !e.HasEngineCode(engine::lock_timeout)) return {};
        return ToCp1251("Пока шла конвертация, файл ") + PathText(target) +
               ToCp1251(" открыла другая программа.\r") + e.what();
    }
}

}  // namespace qx
