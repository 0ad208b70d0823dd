#include "shell/core/OpenFailure.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "db/Encoding.h"
#include "db/EngineCodes.h"
#include "platform/System.h"
#include "run/RunReporter.h"
#include "shell/RunFolder.h"
#include "shell/core/ConversionRun.h"

namespace qx::test {
namespace {

// An InterBase 6 file says ODS 10 in its header page: the 16-bit version at byte 18, without the
// flag Firebird sets there.
void MakeOldFormat(const std::filesystem::path& file) {
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(18);
    const char ods10[2] = {10, 0};
    f.write(ods10, 2);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line, '\r');) lines.push_back(line);
    return lines;
}

TEST(OpenFailure, AnOldFormatFileGetsTheWayOutAndStaysAsItWas) {
    RunFolder folder;
    MakeOldFormat(folder.SourceFile());
    const std::string sourceBefore = FileBytes(folder.SourceFile());
    const auto targetBefore = folder.TargetRows();

    SilentReporter reporter;
    RunSettings settings;
    settings.workingFolder = folder.Path();
    std::string text;
    try {
        ConversionRun(reporter, settings).Execute();
    } catch (const Error& e) {
        EXPECT_TRUE(e.HasEngineCode(engine::wrong_ods));
        text = ToUtf8(e.what());
    }
    const std::string file = (folder.Path() / "1" / "Qx.gdb").string();
    const std::string backup = (folder.Path() / "1" / "Qx.fbk").string();
    // The engine's text comes first, for support; ours is the last line of the message.
    EXPECT_NE(text.find("unsupported on-disk structure"), std::string::npos) << text;
    const auto lines = Lines(text.substr(text.rfind('\n') + 1));
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0], "Файл " + file +
                            " записан в старом формате (ODS 10.0), встроенный Firebird 3 его не открывает. "
                            "Файл не изменён.");
    EXPECT_EQ(lines[1], "Укажите в QX_SERVER (или --server) адрес сервера, который работает с этим файлом, "
                        "или переведите файл в новый формат:");
    EXPECT_EQ(lines[2], "на старом сервере: gbak -b -user SYSDBA -password <пароль> \"" + file + "\" \"" + backup + "\"");
    EXPECT_EQ(lines[3], "здесь, убрав старый файл: gbak -c \"" + backup + "\" \"" + file + "\"");

    EXPECT_EQ(FileBytes(folder.SourceFile()), sourceBefore);
    EXPECT_EQ(folder.TargetRows(), targetBefore);
}

// The engine lists attachments with each file's name in 255 bytes of UTF-8, and the checks read that
// list: folders of about 120 Cyrillic letters are too long, which the operator is told in our words.
TEST(OpenFailure, AFolderPathTooLongForTheEngineIsToldAsSuchAndChangesNothing) {
    RunFolder prepared;
    const std::filesystem::path folder = prepared.Path() /
                                         os::PathFromUtf8("Базы клиентов для перехода на новую версию программы") /
                                         os::PathFromUtf8("Филиал на Северной улице, бухгалтерия и отдел продаж") /
                                         os::PathFromUtf8("Конвертация");
    for (const char* sub : {"1", "2"}) {
        std::filesystem::create_directories(folder / sub);
        std::filesystem::copy(prepared.Path() / sub, folder / sub, std::filesystem::copy_options::recursive);
    }
    const std::filesystem::path target = folder / "2" / "QX.GDB";
    ASSERT_GT(os::Utf8(target).size(), 255u);
    const auto targetBefore = EveryRowOf(TargetParams(target));

    SilentReporter reporter;
    RunSettings settings;
    settings.workingFolder = folder;
    ConversionRun run(reporter, settings);
    const std::string text = ErrorOf(run);

    const std::string ours = text.substr(text.rfind('\n') + 1);
    EXPECT_EQ(Lines(ours).at(0), "Путь к файлу " + os::Utf8(target) + " слишком длинный для сервера баз данных: " +
                                     std::to_string(os::Utf8(target).size()) +
                                     " байт, а сервер принимает не больше 255.")
        << text;
    EXPECT_EQ(EveryRowOf(TargetParams(target)), targetBefore);
    EXPECT_FALSE(std::filesystem::exists(folder / "2" / "QX.converting.GDB"));
    EXPECT_FALSE(std::filesystem::exists(folder / "2" / "QX.fresh.GDB"));
}

TEST(OpenFailure, LeavesAFailureItDoesNotKnowAsItWas) {
    const Error failure("some other failure", {335544321});
    const Error result = OpenFailure(failure, {"/data/1/Qx.gdb", 1, "", "SYSDBA"});
    EXPECT_STREQ(result.what(), "some other failure");
    EXPECT_EQ(result.EngineCodes(), failure.EngineCodes());
}

}  // namespace
}  // namespace qx::test
