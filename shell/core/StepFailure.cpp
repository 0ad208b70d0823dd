/*
 * Turns an engine error into the operator's message: the step, the file and its edition when a
 * database is given, then the report's path.
 */
#include "shell/core/StepFailure.h"

#include "db/Encoding.h"
#include "shell/core/DatabaseFile.h"

namespace qx {

Error StepFailure(const Error& failure, const std::string& step, const OpenedDatabase* database,
                  const std::filesystem::path& report) {
    std::string text = ToCp1251("Конвертация остановилась на шаге «") + step + ToCp1251("» из-за ошибки");
    if (database)
        text += ToCp1251(" при работе с файлом ") + PathText(database->file) + ToCp1251(" (база данных Tarvik ") +
                std::to_string(database->edition) + ")";
    text += ToCp1251("; её причина не в значениях записей.\rПришлите в поддержку этот текст целиком и отчёт ") +
            PathText(report) + ".";
    // The text above parts its lines with \r; the \n marks where the engine's own text starts.
    return failure.Retold(text + "\n" + failure.what());
}

}  // namespace qx
