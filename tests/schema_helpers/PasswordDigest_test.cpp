#include "schema_helpers/PasswordDigest.h"

#include <gtest/gtest.h>

#include "db/Encoding.h"

namespace qx {
namespace {

// Expected values computed with md5sum, independently of the digest's own code; the first three
// are RFC 1321's.
TEST(PasswordDigest, KnownAnswers) {
    const struct {
        const char* name;
        std::string password;
        const char* digest;
    } cases[] = {
        {"empty text: the digest of zero bytes", "", "D41D8CD98F00B204E9800998ECF8427E"},
        {"one letter", "a", "0CC175B9C0F1B6A831C399E269772661"},
        {"words", "message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        // printf 'пароль' | iconv -f utf-8 -t cp1251 | md5sum: the source delivers Windows-1251
        {"Cyrillic, Windows-1251 bytes", ToCp1251("пароль"), "749789E4982B0C563F6729AAC100A614"},
        // the UTF-8 bytes of the same word digest differently
        {"Cyrillic, UTF-8 bytes", "пароль", "E242F36F4F95F12966DA8FA2EFD59992"},
    };
    for (const auto& c : cases) EXPECT_EQ(PasswordDigest(c.password), c.digest) << c.name;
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
