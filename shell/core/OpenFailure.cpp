#include "shell/core/OpenFailure.h"

#include <regex>

#include "db/Encoding.h"
#include "db/EngineCodes.h"
#include "shell/core/RunSettings.h"

namespace qx {

namespace {

// A path for a message of the core; a name with no Windows-1251 form is kept as its bytes.
std::string PathText(const std::filesystem::path& path) {
    try {
        return ToCp1251(path.string());
    } catch (const Error&) {
        return path.string();
    }
}

std::string ServerText(const std::string& server) {
    const ServerAddress address = ParseServerAddress(server);
    return address.host + ToCp1251(", порт ") + std::to_string(address.port);
}

// "found 10.0" of the engine's message; the codes carry no numbers.
std::string OdsFound(const std::string& engineText) {
    std::smatch match;
    static const std::regex found("found ([0-9]+\\.[0-9]+)");
    return std::regex_search(engineText, match, found) ? match[1].str() : std::string("?");
}

std::string OldFormatText(const std::filesystem::path& file, const std::string& engineText) {
    std::filesystem::path backup = file;
    backup.replace_extension(".fbk");
    const std::string path = PathText(file);
    return ToCp1251("Файл ") + path + ToCp1251(" записан в старом формате (ODS ") + OdsFound(engineText) +
           ToCp1251("), встроенный Firebird 3 его не открывает. Файл не изменён.\r"
                    "Укажите в QX_SERVER (или --server) адрес сервера, который работает с этим файлом, "
                    "или переведите файл в новый формат:\r"
                    "на старом сервере: gbak -b -user SYSDBA -password <пароль> \"") +
           path + "\" \"" + PathText(backup) +
           ToCp1251("\"\rздесь, убрав старый файл: gbak -c \"") + PathText(backup) + "\" \"" + path + "\"";
}

}  // namespace

Error OpenFailure(const Error& failure, const OpenedDatabase& database) {
    const std::string engineText = failure.what();
    std::string message;
    if (failure.HasEngineCode(engine::kWrongOds)) {
        message = OldFormatText(database.file, engineText);
    } else if (!database.server.empty() && (failure.HasEngineCode(engine::kNetworkError) ||
                                            failure.HasEngineCode(engine::kNetConnectError) ||
                                            failure.HasEngineCode(engine::kNetLookupError))) {
        message = ToCp1251("Сервер Firebird ") + ServerText(database.server) +
                  ToCp1251(", недоступен.\rПроверьте, что сервер запущен, и адрес в QX_SERVER (или --server).");
    } else if (failure.HasEngineCode(engine::kLogin)) {
        const std::string who = database.server.empty() ? ToCp1251("Отказано")
                                                        : ToCp1251("Сервер ") + ServerText(database.server) +
                                                              ToCp1251(", отказал");
        message = who + ToCp1251(" во входе пользователю ") + database.user_name +
                  ToCp1251(".\rПроверьте имя и пароль в ISC_USER и ISC_PASSWORD.");
    } else if (!database.server.empty() && failure.HasEngineCode(engine::kIoError)) {
        message = ToCp1251("Сервер ") + ServerText(database.server) + ToCp1251(", не нашёл или не может открыть файл ") +
                  PathText(database.file) +
                  ToCp1251(".\rФайл должен лежать на компьютере сервера по этому пути и быть доступен серверу.");
    } else {
        return failure;
    }
    return Error(message + "\r" + engineText, failure.EngineCodes());
}

}  // namespace qx
