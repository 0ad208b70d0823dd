#include "db/AsciiCase.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

// Only A to Z fold: Windows-1251 letters ("\xC0" А, "\xE0" а) stay as they are whatever the locale.
TEST(AsciiCase, FoldsOnlyLatinLetters) {
    EXPECT_EQ(AsciiUpper("idSdelka_2$"), "IDSDELKA_2$");
    EXPECT_EQ(AsciiLower("CUSTOMER"), "customer");
    EXPECT_EQ(AsciiUpper("\xE0\xC0z"), "\xE0\xC0Z");
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"IDSALE", "idSale", true}, {"", "", true},           {"idsale", "idsale2", false},
        {"\xE0", "\xC0", false},    {"@", "`", false},         {"[", "{", false},
    };
    for (const auto& c : cases) EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace qx
