#include "shell/core/EnvironmentFailure.h"

#include <string>

#include "db/Encoding.h"
#include "db/EngineCodes.h"
#include "db/FailureCause.h"
#include "shell/core/DatabaseFile.h"
#include "shell/core/RunSettings.h"
#include "shell/core/WorkingCopy.h"

namespace qx {

namespace {

std::string Text(const std::string& utf8) { return ToCp1251(utf8); }

// What the file is, for the parentheses after its name.
std::string Role(const OpenedDatabase& db, bool workingCopy) {
    if (workingCopy) return Text(" (рабочая копия новой базы данных)");
    return Text(" (база данных Tarvik ") + std::to_string(db.edition) + ")";
}

std::string ServerText(const std::string& server) {
    const ServerAddress address = ParseServerAddress(server);
    return address.host + Text(", порт ") + std::to_string(address.port);
}

std::string DiskText(const Error& failure, const OpenedDatabase& db, const std::string& file) {
    const std::string folder =
        Text("«") + std::to_string(db.edition) + Text("» (") + PathText(db.file.parent_path()) + ")";
    if (failure.HasEngineCode(engine::read_only_database))
        return Text("Файл ") + file + Text(" открыт только для чтения: база данных в режиме «только чтение».\r"
                                           "Снимите этот режим (gfix -mode read_write) и повторите конвертацию.");
    if (failure.HasEngineCode(engine::no_priv))
        return Text("Нет права записи в файл ") + file + Text(".\rРазрешите запись в этот файл и повторите конвертацию.");
    if (failure.HasEngineCode(engine::io_write_err))
        return Text("Не удалось записать на диск файл ") + file + Text(": на диске с папкой ") + folder +
               Text(" кончилось место, диск недоступен или файл достиг предельного размера (на диске FAT32 это 4 ГБ)."
                    "\rОсвободите место на этом диске и повторите конвертацию.");
    return Text("Не удалось прочитать или записать файл ") + file +
           Text(": диск недоступен, на нём кончилось место или файл повреждён.\rПроверьте диск с папкой ") + folder +
           Text(", освободите на нём место и повторите конвертацию.");
}

// Our text for the part of the environment that failed; empty when it is not the environment's.
std::string OperatorText(const Error& failure, const OpenedDatabase& db, bool workingCopy) {
    const std::string file = PathText(db.file) + Role(db, workingCopy);
    switch (EnvironmentPartOf(failure)) {
        case EnvironmentPart::None: return {};
        case EnvironmentPart::Disk: return DiskText(failure, db, file);
        case EnvironmentPart::Connection:
            if (!db.server.empty())
                return Text("Связь с сервером ") + ServerText(db.server) + Text(" прервалась во время работы с файлом ") +
                       file + Text(".\rПроверьте, что сервер работает, и повторите конвертацию.");
            return Text("Подключение к файлу ") + file + Text(" потеряно.\rПовторите конвертацию.");
        case EnvironmentPart::Lock:
            return Text("Другая программа держит блокировку в файле ") + file +
                   Text(": конвертация не может изменить занятые ею записи.\rЗакройте программы, которые работают с "
                        "этой базой данных (Tarvik, средства администрирования), и повторите конвертацию.");
        case EnvironmentPart::Server:
            return Text("Сервер прекратил работу с файлом ") + file +
                   Text(": сервер останавливается, база данных отключена (shutdown) или работу прервал администратор."
                        "\rДождитесь, когда сервер снова заработает, верните базу в обычный режим (gfix -online), "
                        "если она отключена, и повторите конвертацию.");
        case EnvironmentPart::Memory:
            return Text(db.server.empty() ? "Программе" : "Серверу") + Text(" не хватило памяти при работе с файлом ") +
                   file + Text(".\rЗакройте другие программы на этом компьютере и повторите конвертацию.");
    }
    return {};
}

}  // namespace

Error EnvironmentFailure(const Error& failure, const OpenedDatabase& database, const std::filesystem::path& target) {
    std::string text = OperatorText(failure, database, !target.empty());
    if (text.empty()) return failure;
    if (!target.empty()) {
        text += '\r';
        text += UntouchedTargetNote(target);
    }
    return failure.Retold(text + "\n" + failure.what());
}

}  // namespace qx
