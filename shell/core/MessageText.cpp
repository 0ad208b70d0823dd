#include "shell/core/MessageText.h"

#include "db/Encoding.h"
#include "shell/core/DatabaseFile.h"

namespace qx {

std::string ErrorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + ".";
    return message;
}

std::string WithLineBreaks(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            result += text[i];
        } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
            result += '\n';
        }
    }
    return result;
}

std::string SuccessText() {
    return ToCp1251("Процесс конвертации успешно завершен.\rНажмите ОК для выхода из программы.");
}

std::string TrialSuccessText(bool sourceAsFound) {
    if (!sourceAsFound)
        return ToCp1251("Пробный запуск: конвертация пройдёт успешно. Новая база данных осталась как была, а "
                        "генераторы старой базы вернуть не удалось: подробности в предупреждениях отчёта.");
    return ToCp1251("Пробный запуск: конвертация пройдёт успешно. Обе базы данных остались как были.");
}

std::string WarningsLine(size_t warnings, const std::filesystem::path& report, bool reportWritten) {
    if (warnings == 0) return {};
    const std::string count = ToCp1251("Предупреждений: ") + std::to_string(warnings);
    if (!reportWritten) return count + ToCp1251("; записать их в отчёт ") + PathText(report) + ToCp1251(" не удалось.");
    return count + ToCp1251(", они перечислены в отчёте ") + PathText(report) + ".";
}

}  // namespace qx
