#include "shell/core/OpenFailure.h"

#include <string>

#include "db/EngineCodes.h"
#include "db/Encoding.h"

namespace qx {

namespace {

std::string PathText(const std::filesystem::path& path) {
    try {
        return ToCp1251(path.string());
    } catch (const Error&) {
        return path.string();
    }
}

std::string Text(const std::string& utf8) { return ToCp1251(utf8); }

// Our text for the first code of the list the failure carries; empty when none matches.
std::string OperatorText(const Error& failure, const std::string& file, int edition) {
    const std::string n = std::to_string(edition);
    const std::string product = Text("Tarvik ") + n;
    const std::string wanted = edition == 1 ? Text("базу данных Tarvik 1.9") : Text("свежую базу данных Tarvik 2.0");
    if (failure.HasEngineCode(engine::already_opened) || failure.HasEngineCode(engine::lock_timeout)) {
        if (edition == 2)
            return Text("Обнаружены подключения к базе Tarvik 2.\r"
                        "Конвертация возможна только при полном отключении от базы данных.");
        return Text("Обнаружены подключения к базе Tarvik 1 (файл ") + file +
               Text(").\rКонвертация возможна только при полном отключении от базы данных.");
    }
    if (failure.HasEngineCode(engine::no_priv))
        return Text("Нет права записи в файл ") + file + Text(".\rРазрешите запись в файл базы данных ") + product +
               Text(" и повторите конвертацию.");
    if (failure.HasEngineCode(engine::read_only_database))
        return Text("База данных ") + product + Text(" (файл ") + file +
               Text(") открыта только для чтения.\rСнимите с неё режим «только чтение» и повторите конвертацию.");
    if (failure.HasEngineCode(engine::bad_db_format))
        return Text("Файл ") + file + Text(" не является базой данных.\rПоложите в папку «") + n + Text("» ") +
               wanted + Text(".");
    if (failure.HasEngineCode(engine::dsql_relation_err) || failure.HasEngineCode(engine::dsql_field_err))
        return Text("Файл ") + file + Text(" не является базой данных ") +
               (edition == 1 ? Text("Tarvik 1.9") : Text("Tarvik 2.0")) + Text(".\rПоложите в папку «") + n +
               Text("» ") + wanted + Text(".");
    if (failure.HasEngineCode(engine::io_open_err))
        return Text("Не удалось открыть файл ") + file +
               Text(".\rПроверьте, что файл на месте и доступен программе, и повторите конвертацию.");
    if (failure.HasEngineCode(engine::io_write_err))
        return Text("Не удалось записать в файл ") + file +
               Text(": возможно, на диске закончилось место.\rОсвободите место на диске и повторите конвертацию.");
    if (failure.HasEngineCode(engine::io_error))
        return Text("Файл ") + file + Text(" пуст, обрезан или не является базой данных.\rПоложите в папку «") + n +
               Text("» ") + wanted + Text(".");
    return {};
}

}  // namespace

Error OpenFailure(const Error& failure, const std::filesystem::path& file, int edition) {
    const std::string ours = OperatorText(failure, PathText(file), edition);
    if (ours.empty())
        return failure;
    return Error(std::string(failure.what()) + "\n" + ours, failure.EngineCodes());
}

}  // namespace qx
