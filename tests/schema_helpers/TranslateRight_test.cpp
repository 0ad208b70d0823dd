/*
 * Checks the translation of right codes into lists of grants from two sides. A parameterized test
 * compares the full list, in order, for chosen codes, and a sweep over the 16-bit range makes sure
 * no grant turns up twice. Both hand in a vector that may still hold earlier results, so both
 * depend on each call replacing its contents.
 */
#include "schema_helpers/TranslateRight.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qx {
namespace {

struct Case {
    int code;
    std::vector<int> grants;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << "code " << c.code << " -> " << ::testing::PrintToString(c.grants);
}

class TranslateRightTable : public ::testing::TestWithParam<Case> {};

TEST_P(TranslateRightTable, GivesTheGrantsInOrder) {
    const Case& c = GetParam();
    // A call that appended, or left the vector alone for an unknown code, would fail below because
    // 99 and 98 would still be there.
    std::vector<int> grants = {99, 98};  // left over from an earlier code
    EXPECT_EQ(TranslateRight(c.code, grants), static_cast<int>(c.grants.size()));
    EXPECT_EQ(grants, c.grants);
}

INSTANTIATE_TEST_SUITE_P(
    KnownAndUnknownCodes, TranslateRightTable,
    ::testing::Values(
        Case{1044, {7, 10520, 10600, 16820, 10700, 10860, 16860, 17720, 10500, 10980, 10780, 10800, 10740,
                    10760, 10680, 10660, 10820, 10720, 10620, 10840, 10560}},
        Case{1016, {5101, 5151, 5351, 5401, 5451, 5501, 7301, 5551, 1101, 1151, 1201, 1551, 1401, 1501, 1351,
                    1301, 3301, 1451}},
        Case{1000, {1050, 1100, 1400}},
        Case{1032, {5, 4}},
        Case{1055, {1181, 1231, 1581, 1331, 1281, 3331, 2181}},
        Case{1056, {3381}},
        Case{66536, {1050, 1100, 1400}},  // only the low 16 bits count
        Case{1005, {}},                   // a gap in the old numbering
        Case{1041, {}},
        Case{999, {}},
        Case{1057, {}},
        Case{-1, {}},
        Case{0, {}}),
    [](const ::testing::TestParamInfo<Case>& info) {
        const int code = info.param.code;
        // GoogleTest names cannot hold a minus sign, so -1 becomes CodeMinus1.
        return (code < 0 ? "CodeMinus" : "Code") + std::to_string(code < 0 ? -code : code);
    });

TEST(TranslateRight, NoGrantComesFromTwoCodesAndNoneIsEight) {
    std::map<int, int> codeOfGrant;
    std::vector<int> grants;
    int translated = 0;
    for (int code = 0; code <= 0xFFFF; ++code) {
        if (TranslateRight(code, grants) > 0) ++translated;
        // A code without grants must leave the vector empty, or the previous code's grants would
        // come round again and fail as duplicates.
        for (int g : grants) {
            EXPECT_NE(g, 8) << "code " << code;
            // emplace keeps the first code that gave the grant, so the message can name both.
            auto [it, inserted] = codeOfGrant.emplace(g, code);
            EXPECT_TRUE(inserted) << "grant " << g << " from codes " << it->second << " and " << code;
        }
    }
    EXPECT_EQ(translated, 57 - 14);  // 1000..1056 without the fourteen gaps
}

}  // namespace
}  // namespace qx
