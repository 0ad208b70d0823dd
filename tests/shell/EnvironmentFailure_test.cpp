/*
 * Checks how an engine error caused by the surroundings, such as a full disk, a lost server or a
 * lock, is reworded for the operator. A table of cases pairs an engine code and the database it
 * concerns with pieces of text that must appear in order. The reworded error must still carry the
 * original message, codes and database name. The second test covers the opposite side: errors
 * about data or table rights have to come back with their text untouched.
 */
#include "shell/core/EnvironmentFailure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/Encoding.h"
#include "db/EngineCodes.h"

namespace qx {
namespace {

struct EnvironmentCase {
    const char* name;
    long code;
    OpenedDatabase database;
    // When set, the target's path is passed as well, and the text can then say that the target was
    // not changed.
    bool workingCopy;
    std::vector<const char*> says;  // UTF-8 pieces of our text, in order
    std::vector<std::string> engineSaid = {};  // what the engine filled into its message
};

// Each part of the environment gets what failed, the file or server, and what to do; our text comes
// first, the engine's follows for support, and no record is ever blamed.
TEST(EnvironmentFailure, SaysWhatFailedWhereAndWhatToDo) {
    // The second value is the number of the folder named in the text, as in «2» for /w/2. The
    // third is the server: "dbhost/3051" is told as host dbhost, port 3051.
    const OpenedDatabase copy{"/w/2/QX.converting.GDB", 2, "", "SYSDBA"};
    const OpenedDatabase old{"/w/1/Qx.gdb", 1, "", "SYSDBA"};
    const OpenedDatabase served{"/w/1/Qx.gdb", 1, "dbhost/3051", "SYSDBA"};
    // The code alone does not settle the text. The same write error names the working copy and the
    // unchanged target in the first case, but the old database and folder «1» in the second.
    const std::vector<EnvironmentCase> cases = {
        {"full disk under the working copy", engine::io_write_err, copy, true,
         {"Не удалось записать на диск файл /w/2/QX.converting.GDB (рабочая копия новой базы данных)",
          "на диске с папкой «2» (/w/2) кончилось место", "Освободите место на этом диске и повторите конвертацию.",
          "Файл /w/2/QX.GDB не изменён"}},
        {"full disk under the old database", engine::io_write_err, old, false,
         {"/w/1/Qx.gdb (база данных Tarvik 1)", "на диске с папкой «1» (/w/1) кончилось место"}},
        {"a file that cannot be read", engine::io_error, old, false,
         {"Не удалось прочитать или записать файл /w/1/Qx.gdb", "Проверьте диск с папкой «1» (/w/1)"}},
        {"no right to write", engine::no_priv, old, false, {"Нет права записи в файл /w/1/Qx.gdb"},
         {"read-write", "database", "/w/1/Qx.gdb"}},
        {"read-only", engine::read_only_database, old, false, {"открыт только для чтения", "gfix -mode read_write"}},
        {"lost server", engine::network_error, served, false,
         {"Связь с сервером dbhost, порт 3051 прервалась во время работы с файлом /w/1/Qx.gdb",
          "Проверьте, что сервер работает"}},
        {"lock", engine::lock_timeout, old, false,
         {"Другая программа держит блокировку в файле /w/1/Qx.gdb", "Закройте программы"}},
        {"shutdown", 335544528L /* isc_shutdown */, served, false,
         {"Сервер прекратил работу с файлом /w/1/Qx.gdb", "gfix -online"}},
        {"memory", 335544430L /* isc_virmemexh */, served, false, {"Серверу не хватило памяти", "Закройте другие программы"}},
    };
    for (const EnvironmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Error::EngineArgument> said;
        // Each argument is tagged with the case's own code, which ties it to that part of the
        // engine's message.
        for (const std::string& text : c.engineSaid) said.push_back({c.code, text});
        const Error failure("engine's own line", {c.code}, "db", said);
        const Error told = EnvironmentFailure(failure, c.database, c.workingCopy ? "/w/2/QX.GDB" : "");
        const std::string text = ToUtf8(told.what());
        // Each search starts where the last piece was found, so pieces that appear in the wrong
        // order fail. A missing piece leaves the position alone, and the remaining ones are still
        // checked.
        size_t at = 0;
        for (const char* piece : c.says) {
            const size_t found = text.find(piece, at);
            EXPECT_NE(found, std::string::npos) << piece << "\n" << text;
            if (found != std::string::npos) at = found;
        }
        EXPECT_TRUE(text.ends_with("\nengine's own line")) << text;
        EXPECT_EQ(text.find("Исправьте"), std::string::npos) << text;
        // Rewording changes the text, while code that looks at the engine codes or the database
        // name must find the same values as before.
        EXPECT_EQ(told.EngineCodes(), failure.EngineCodes());
        EXPECT_EQ(told.Database(), "db");
    }
}

TEST(EnvironmentFailure, AnyOtherFailureComesBackUnchanged) {
    const Error refusedRow("string right truncation", {335544321L /* isc_arith_except */}, "db");
    EXPECT_STREQ(EnvironmentFailure(refusedRow, {"/w/1/Qx.gdb", 1, "", "SYSDBA"}).what(), "string right truncation");
    // The same code as a file that may not be written, but for a table: a right, not the disk.
    const Error noRight("no permission for SELECT access to TABLE CUSTOMER", {engine::no_priv}, "db",
                        {{engine::no_priv, "SELECT"}, {engine::no_priv, "TABLE"}, {engine::no_priv, "CUSTOMER"}});
    // The arguments make the difference: "read-write", "database" and a path mean the file, as in
    // the table above, while "SELECT", "TABLE" and a table name mean a missing grant, so the text
    // stays as it was.
    EXPECT_STREQ(EnvironmentFailure(noRight, {"/w/1/Qx.gdb", 1, "", "SYSDBA"}).what(), noRight.what());
}

}  // namespace
}  // namespace qx
