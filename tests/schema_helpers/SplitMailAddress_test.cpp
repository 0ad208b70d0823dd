#include "schema_helpers/SplitMailAddress.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "db/Encoding.h"

namespace qx {
namespace {

struct SplitCase {
    const char* text;
    const char* displayName;
    const char* address;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.text)) << " -> name " << ::testing::PrintToString(std::string(c.displayName))
        << ", address " << ::testing::PrintToString(std::string(c.address));
}

// The case's number and the letters and digits of its text, so the output shows which text failed.
std::string CaseName(const ::testing::TestParamInfo<SplitCase>& info) {
    std::string name = std::to_string(info.index) + "_";
    for (const char* p = info.param.text; *p && name.size() < 32; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
}

class SplitMailAddressCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitMailAddressCases, SplitsIntoNameAndAddress) {
    const SplitCase& c = GetParam();
    const MailAddress m = SplitMailAddress(c.text);
    EXPECT_EQ(m.displayName, c.displayName);
    EXPECT_EQ(m.address, c.address);
}

INSTANTIATE_TEST_SUITE_P(
    Recipients, SplitMailAddressCases,
    ::testing::Values(
        SplitCase{"\"Ivan Petrov\" <ivan@example.com>", "Ivan Petrov", "ivan@example.com"},
        SplitCase{"Ivan Petrov <ivan@example.com>", "Ivan Petrov", "ivan@example.com"},
        SplitCase{"ivan@example.com", "", "ivan@example.com"},
        SplitCase{"", "", ""},
        SplitCase{" \t\r\n ", "", ""},
        // "<" without ">": the whole text is the address, the part before "<" the name
        SplitCase{"Ivan <ivan@example.com", "Ivan", "Ivan <ivan@example.com"},
        // ">" before the last "<": no address between them
        SplitCase{"a > b <c", "a > b", ""},
        // ">" without "<": the whole text is the address, no name
        SplitCase{"ivan@example.com>", "", "ivan@example.com>"},
        // the last of each bracket counts; both parts are trimmed
        SplitCase{"  <x> Name  < ivan@example.com >\t", "<x> Name", "ivan@example.com"},
        SplitCase{"<ivan@example.com>", "", "ivan@example.com"},
        // quotes: a leading one and a trailing one go, each on its own
        SplitCase{"\"Ivan <i@e.c>", "Ivan", "i@e.c"},
        SplitCase{"Ivan\" <i@e.c>", "Ivan", "i@e.c"},
        SplitCase{"\" <i@e.c>", "", "i@e.c"},
        SplitCase{"\"\"\" <i@e.c>", "\"", "i@e.c"}),
    CaseName);

TEST(SplitMailAddress, KeepsAtMost255CharactersAfterALeadingQuote) {
    const std::string longName(300, 'n');
    const MailAddress m = SplitMailAddress("\"" + longName + "\" <a@b.c>");
    EXPECT_EQ(m.displayName, std::string(255, 'n'));  // the closing quote was cut off with the rest
    EXPECT_EQ(m.address, "a@b.c");

    const MailAddress unquoted = SplitMailAddress(longName + " <a@b.c>");
    EXPECT_EQ(unquoted.displayName, longName);
}

TEST(SplitMailAddress, KeepsCyrillicLettersAtTheEdges) {
    // Windows-1251 letters are bytes above 0x80 and must not be taken for blanks.
    const MailAddress m = SplitMailAddress(ToCp1251("\"Иван Я\" <я@пример.рф>"));
    EXPECT_EQ(m.displayName, ToCp1251("Иван Я"));
    EXPECT_EQ(m.address, ToCp1251("я@пример.рф"));
}

}  // namespace
}  // namespace qx
