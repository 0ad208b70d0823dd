#include "shell/core/MessageText.h"

#include <gtest/gtest.h>

#include "db/Encoding.h"

namespace qx {
namespace {

TEST(ErrorBoxText, AddsAFullStopWhenTheLastCharacterSortsAfterIt) {
    struct Case {
        std::string message, shown;
    };
    const Case cases[] = {
        {"version 1.8", "version 1.8."},  // a digit sorts after "."
        {"ends in a letter", "ends in a letter."},
        {"already.", "already."},
        {"question?", "question?."},
        {"comma,", "comma,"},  // "," sorts before "."
        {"space ", "space "},
        {"", ""},
        {ToCp1251("невозможно"), ToCp1251("невозможно.")},  // Windows-1251 letters are above 0x7F
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

TEST(WithLineBreaks, TurnsCarriageReturnsIntoLineBreaks) {
    EXPECT_EQ(WithLineBreaks("one\rtwo\r"), "one\ntwo\n");
    EXPECT_EQ(WithLineBreaks("one\r\ntwo\nthree"), "one\ntwo\nthree");
}

TEST(BoxLines, BreaksALongPathBetweenItsFoldersAndOtherLongLinesAtABlank) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t width;
        std::string shown;
    };
    const Case cases[] = {
        {"short lines stay, with their ends", "короткая строка\rи ещё одна\nи третья", 20,
         "короткая строка\rи ещё одна\nи третья"},
        {"a path, blanks in its folders' names", "Не найден файл C:\\Базы клиентов\\Филиал\\1\\Qx.gdb", 24,
         "Не найден файл C:\\\rБазы клиентов\\Филиал\\1\\\rQx.gdb"},
        {"a POSIX path", "в отчёте /tmp/папка/вторая папка/2/conversion-report.txt.", 30,
         "в отчёте /tmp/папка/\rвторая папка/2/\rconversion-report.txt."},
        {"a separator in the first sixth gives way to a blank", "a/b слово слово слово", 12, "a/b слово\rслово слово"},
        {"words", "слово слово слово слово слово", 12, "слово слово\rслово слово\rслово"},
        {"nothing to break at: nothing is cut", "абвгдеёжзийклмнопрст", 8, "абвгдеёж\rзийклмно\rпрст"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToUtf8(BoxLines(ToCp1251(c.text), c.width)), c.shown) << c.name;
}

TEST(SuccessText, IsTheTwoLineMessage) {
    EXPECT_EQ(ToUtf8(WithLineBreaks(SuccessText())),
              "Процесс конвертации успешно завершен.\nНажмите ОК для выхода из программы.");
}

}  // namespace
}  // namespace qx
