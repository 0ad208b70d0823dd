#include "shell/core/MessageText.h"

#include <fmt/format.h>

#include <algorithm>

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

std::string BoxLines(const std::string& text, std::size_t width) {
    std::string result;
    result.reserve(text.size() + text.size() / width + 1);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        std::string_view line(text.data() + start, end - start);
        while (line.size() > width) {
            const std::string_view head = line.substr(0, width + 1);  // a blank just after the width still counts
            std::size_t cut = head.find_last_of("/\\", width - 1);
            std::size_t next;
            if (cut != std::string_view::npos && cut + 1 > width / 6) {
                next = ++cut;  // the separator ends the line
            } else if ((cut = head.find_last_of(' ')) != std::string_view::npos && cut > 0) {
                next = cut + 1;  // the blank gives way to the break
            } else {
                cut = next = width;
            }
            result.append(line.substr(0, cut)).push_back('\r');
            line.remove_prefix(next);
        }
        result.append(line);
        if (end < text.size()) result.push_back(text[end]);
        start = end + 1;
    }
    return result;
}

std::string SuccessText() {
    return ToCp1251("Процесс конвертации успешно завершен.\rНажмите ОК для выхода из программы.");
}

std::string TrialSuccessText(bool sourceAsFound) {
    if (!sourceAsFound)
        return ToCp1251("Пробный запуск: конвертация пройдёт успешно. Новая база данных осталась как была, а "
                        "генераторы старой базы не все возвращены к прежним значениям: подробности в "
                        "предупреждениях отчёта.");
    return ToCp1251("Пробный запуск: конвертация пройдёт успешно. Обе базы данных остались как были.");
}

std::string SourceStateText(bool sourceAsFound) {
    if (sourceAsFound) return ToCp1251("База данных Tarvik 1 осталась без изменений.");
    return ToCp1251("Строки базы данных Tarvik 1 остались без изменений, а её генераторы не все возвращены к "
                    "прежним значениям: подробности в предупреждениях отчёта.");
}

std::string WarningsLine(size_t warnings, const std::filesystem::path& report, bool reportWritten) {
    if (warnings == 0) return {};
    const std::string count = ToCp1251("Предупреждений: ") + std::to_string(warnings);
    if (!reportWritten) return count + ToCp1251("; записать их в отчёт ") + PathText(report) + ToCp1251(" не удалось.");
    return count + ToCp1251(", они перечислены в отчёте ") + PathText(report) + ".";
}

std::string RefusedRowsText(const RunReport::RefusedRows& refused, const std::filesystem::path& report) {
    // A few on the console or in the window; the report's file names the rest.
    constexpr size_t kShown = 10;
    std::string text = ToCp1251(fmt::format(
        "Пробный запуск: конвертация не пройдёт. Строк старой базы, которые новая база не примет: {}.", refused.total));
    const size_t shown = std::min(kShown, refused.listed.size());
    for (size_t i = 0; i < shown; ++i) {
        const RunReport::RefusedRow& row = refused.listed[i];
        text += "\r  " + row.where;
        if (!row.follows.empty())
            text += ToCp1251(" — не записана: не принята строка, к которой она относится (") + row.follows + ")";
    }
    if (static_cast<int64_t>(shown) < refused.total) text += "\r  ...";
    if (static_cast<int64_t>(refused.listed.size()) < refused.total)
        text += ToCp1251(fmt::format("\rПервые {} из них перечислены в отчёте ", refused.listed.size())) +
                PathText(report) + ToCp1251(", остальные там посчитаны по таблицам.");
    else
        text += ToCp1251("\rВсе они перечислены в отчёте ") + PathText(report) + ".";
    text += ToCp1251(" Исправьте эти записи в базе данных Tarvik 1 и повторите пробный запуск.");
    return text;
}

}  // namespace qx
