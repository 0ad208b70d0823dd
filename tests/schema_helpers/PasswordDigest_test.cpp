#include "schema_helpers/PasswordDigest.h"

#include <gtest/gtest.h>

#include "db/Encoding.h"

namespace qx {
namespace {

// Expected values computed with md5sum, independently of OpenSSL.
TEST(PasswordDigest, EmptyTextGivesDigestOfZeroBytes) {
    EXPECT_EQ(PasswordDigest(""), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(PasswordDigest, CyrillicPasswordIsDigestedOverItsWindows1251Bytes) {
    // printf 'пароль' | iconv -f utf-8 -t cp1251 | md5sum
    EXPECT_EQ(PasswordDigest(ToCp1251("пароль")), "749789E4982B0C563F6729AAC100A614");
    // The UTF-8 bytes of the same word digest differently; the source delivers Windows-1251.
    EXPECT_NE(PasswordDigest(ToCp1251("пароль")), "E242F36F4F95F12966DA8FA2EFD59992");
}

TEST(PasswordDigest, AlwaysThirtyTwoUpperCaseHexDigits) {
    for (const std::string& password : {std::string("a"), std::string(1000, 'x'), std::string("\0\xff", 2)}) {
        const std::string digest = PasswordDigest(password);
        ASSERT_EQ(digest.size(), 32u);
        EXPECT_EQ(digest.find_first_not_of("0123456789ABCDEF"), std::string::npos) << digest;
    }
}

}  // namespace
}  // namespace qx
