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

TEST(SuccessText, IsTheTwoLineMessage) {
    EXPECT_EQ(ToUtf8(WithLineBreaks(SuccessText())),
              "Процесс конвертации успешно завершен.\nНажмите ОК для выхода из программы.");
}

}  // namespace
}  // namespace qx
