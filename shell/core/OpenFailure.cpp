/*
 * Turns an engine failure on one of the run's database files into instructions for the operator.
 * OpenFailure passes the error to OperatorText, which tries its cases from top to bottom and
 * returns the text of the first that matches, or an empty string, in which case the error goes
 * back as it came. One failure can carry several engine codes, so the cases overlap and their
 * order is part of the logic. The sentences are built in Windows-1251, with a carriage return
 * between lines of our own text and a line feed between the engine's text and ours.
 */
#include "shell/core/OpenFailure.h"

#include <regex>
#include <string>

#include "db/Encoding.h"
#include "db/EngineCodes.h"
#include "db/FailureCause.h"
#include "platform/System.h"
#include "shell/core/DatabaseFile.h"
#include "shell/core/RunSettings.h"

namespace qx {

namespace {

// Each Russian literal has to pass through this before it is joined to the rest: a raw UTF-8 piece
// would leave two encodings in one message.
std::string Text(const std::string& utf8) { return ToCp1251(utf8); }

// The port is shown even when the setting gave none: "db1" reads as host db1, port 3050, the
// default of ServerAddress. A malformed address makes ParseServerAddress throw its own Error
// instead.
std::string ServerText(const std::string& server) {
    const ServerAddress address = ParseServerAddress(server);
    return address.host + Text(", порт ") + std::to_string(address.port);
}

// "found 10.0" of the engine's message; the codes carry no numbers.
std::string OdsFound(const std::string& engineText) {
    // The pattern wants digits on both sides of the dot, so "found 10.0" yields "10.0". When the
    // engine words it differently, the message shows "?" and loses nothing but the version.
    std::smatch match;
    static const std::regex found("found ([0-9]+\\.[0-9]+)");
    return std::regex_search(engineText, match, found) ? match[1].str() : std::string("?");
}

// The gbak commands are only shown to the operator, not run. The backup's name swaps the last
// extension alone, so base.fdb is paired with base.fbk in the same folder.
std::string OldFormatText(const std::filesystem::path& file, const std::string& engineText) {
    std::filesystem::path backup = file;
    backup.replace_extension(".fbk");
    const std::string path = PathText(file);
    return Text("Файл ") + path + Text(" записан в старом формате (ODS ") + OdsFound(engineText) +
           Text("), встроенный Firebird 3 его не открывает. Файл не изменён.\r"
                "Укажите в QX_SERVER (или --server) адрес сервера, который работает с этим файлом, "
                "или переведите файл в новый формат:\r"
                "на старом сервере: gbak -b -user SYSDBA -password <пароль> \"") +
           path + "\" \"" + PathText(backup) + Text("\"\rздесь, убрав старый файл: gbak -c \"") + PathText(backup) +
           "\" \"" + path + "\"";
}

// The engine keeps a database's file name in its monitoring tables in 255 bytes of UTF-8: the list of
// attachments, which the checks read, fails for a longer one.
constexpr std::size_t kLongestFileName = 255;

// The limit counts bytes, not letters, and applies to the absolute path. A Cyrillic letter takes
// two bytes in UTF-8, so 130 of them already make 260 and pass the limit of 255.
std::size_t FileNameBytes(const std::filesystem::path& file) { return os::Utf8(std::filesystem::absolute(file)).size(); }

// Our text for the first case the failure matches; empty when none does.
std::string OperatorText(const Error& failure, const OpenedDatabase& db) {
    const std::string file = PathText(db.file);
    const std::string n = std::to_string(db.edition);
    const std::string product = Text("Tarvik ") + n;
    const std::string wanted = db.edition == 1 ? Text("базу данных Tarvik 1.9") : Text("свежую базу данных Tarvik 2.0");
    // Without a server the embedded engine opens the file itself, so the cases about the network
    // and about files on the server's computer are kept for a run through a server.
    const bool remote = !db.server.empty();

    if (failure.HasEngineCode(engine::wrong_ods))
        return OldFormatText(db.file, failure.what());
    // A truncated string can have other causes, so the path is measured as well. A name of exactly
    // 255 bytes still fits and goes on to the later cases.
    if (failure.HasEngineCode(engine::string_truncation) && FileNameBytes(db.file) > kLongestFileName)
        return Text("Путь к файлу ") + file + Text(" слишком длинный для сервера баз данных: ") +
               std::to_string(FileNameBytes(db.file)) + Text(" байт, а сервер принимает не больше ") +
               std::to_string(kLongestFileName) +
               Text(".\rПереложите папку с папками «1» и «2» ближе к корню диска или сократите имена папок и "
                    "повторите конвертацию.");
    if (remote && (failure.HasEngineCode(engine::network_error) || failure.HasEngineCode(engine::net_connect_err) ||
                   failure.HasEngineCode(engine::net_lookup_err)))
        return Text("Сервер Firebird ") + ServerText(db.server) +
               Text(", недоступен.\rПроверьте, что сервер запущен, и адрес в QX_SERVER (или --server).");
    if (failure.HasEngineCode(engine::login))
        return LoginRefusedLine(db.server, db.user_name) + Text("\rПроверьте имя и пароль в ISC_USER и ISC_PASSWORD.");
    // Both codes are read as somebody else being connected, which the conversion cannot work
    // beside.
    if (failure.HasEngineCode(engine::already_opened) || failure.HasEngineCode(engine::lock_timeout)) {
        if (db.edition == 2)
            return Text("Обнаружены подключения к базе Tarvik 2.\r"
                        "Конвертация возможна только при полном отключении от базы данных.");
        return Text("Обнаружены подключения к базе Tarvik 1 (файл ") + file +
               Text(").\rКонвертация возможна только при полном отключении от базы данных.");
    }
    // The engine uses no_priv for a missing SQL right as well as for a file it may not write.
    // CauseOf tells them apart; the SQL right falls through here and is worded by
    // PrivilegeFailure.
    if (failure.HasEngineCode(engine::no_priv) && CauseOf(failure) == FailureCause::Environment)
        return Text("Нет права записи в файл ") + file + Text(".\rРазрешите запись в файл базы данных ") + product +
               Text(" и повторите конвертацию.");
    if (failure.HasEngineCode(engine::read_only_database))
        return Text("База данных ") + product + Text(" (файл ") + file +
               Text(") открыта только для чтения.\rСнимите с неё режим «только чтение» и повторите конвертацию.");
    if (failure.HasEngineCode(engine::bad_db_format))
        return Text("Файл ") + file + Text(" не является базой данных.\rПоложите в папку «") + n + Text("» ") +
               wanted + Text(".");
    // The file opened as a database but lacks a table or column that a statement named, so it is
    // taken for a database of another product or edition.
    if (failure.HasEngineCode(engine::dsql_relation_err) || failure.HasEngineCode(engine::dsql_field_err))
        return Text("Файл ") + file + Text(" не является базой данных ") +
               (db.edition == 1 ? Text("Tarvik 1.9") : Text("Tarvik 2.0")) + Text(".\rПоложите в папку «") + n +
               Text("» ") + wanted + Text(".");
    // io_error is the general code that accompanies the narrower open and write codes. A write
    // failure is let through here, so that a full disk on the server still reaches its own message
    // below instead of being told as a file not found.
    if (remote && failure.HasEngineCode(engine::io_error) && !failure.HasEngineCode(engine::io_write_err))
        return Text("Сервер ") + ServerText(db.server) + Text(", не нашёл или не может открыть файл ") + file +
               Text(".\rФайл должен лежать на компьютере сервера по этому пути и быть доступен серверу.");
    if (failure.HasEngineCode(engine::io_open_err))
        return Text("Не удалось открыть файл ") + file +
               Text(".\rПроверьте, что файл на месте и доступен программе, и повторите конвертацию.");
    if (failure.HasEngineCode(engine::io_write_err))
        return Text("Не удалось записать в файл ") + file +
               Text(": возможно, на диске закончилось место.\rОсвободите место на диске и повторите конвертацию.");
    // This has to stay after the open and write cases: the general code would match those failures
    // too and call a sound file cut short.
    if (failure.HasEngineCode(engine::io_error))
        return Text("Файл ") + file + Text(" пуст, обрезан или не является базой данных.\rПоложите в папку «") + n +
               Text("» ") + wanted + Text(".");
    return {};
}

}  // namespace

std::string LoginRefusedLine(const std::string& server, const std::string& userName, bool again) {
    // A name that cannot be converted is shown with its bytes as they are, so the refusal is still
    // reported.
    const std::string user = os::Utf8ToCp1251(userName).value_or(userName);  // the settings' text is UTF-8
    if (server.empty())
        return Text(again ? "Снова отказано" : "Отказано") + Text(" во входе пользователю ") + user + ".";
    return Text("Сервер ") + ServerText(server) + Text(again ? ", снова отказал" : ", отказал") +
           Text(" во входе пользователю ") + user + ".";
}

Error OpenFailure(const Error& failure, const OpenedDatabase& database) {
    const std::string ours = OperatorText(failure, database);
    if (ours.empty())
        return failure;
    // The engine's lines come first here and ours last, the opposite of PrivilegeFailure, so code
    // that splits a message at its first line feed must know which of the two built it.
    return failure.Retold(std::string(failure.what()) + "\n" + ours);
}

}  // namespace qx
