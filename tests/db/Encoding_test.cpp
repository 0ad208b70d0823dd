#include "db/Encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

namespace qx {
namespace {

// A system whose error texts are whatever the test says, as a Russian or a Chinese Windows gives them.
class TextCategory : public std::error_category {
public:
    explicit TextCategory(std::string text) : text_(std::move(text)) {}
    const char* name() const noexcept override { return "text"; }
    std::string message(int) const override { return text_; }

private:
    std::string text_;
};

TEST(Encoding, SystemErrorTextIsCoreTextWhereItHasThatForm) {
    const struct {
        const char* utf8;
        std::string expected;
    } cases[] = {
        {"Access is denied (5)", "Access is denied (5)"},
        {"Отказано в доступе (5)", ToCp1251("Отказано в доступе (5)")},
        {"拒绝访问 (5)", "拒绝访问 (5)"},  // no Windows-1251 form: as the system gave it
    };
    for (const auto& c : cases) {
        const TextCategory category(c.utf8);
        EXPECT_EQ(SystemErrorText(std::error_code(5, category)), c.expected) << c.utf8;
    }
}

}  // namespace
}  // namespace qx
