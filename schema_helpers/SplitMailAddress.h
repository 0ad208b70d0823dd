#pragma once
#include <string>

namespace qx {

struct MailAddress {
    std::string displayName;
    std::string address;
};

// Splits a recipient text such as "\"Name\" <a@b.c>" into display name and address.
MailAddress SplitMailAddress(const std::string& text);

}  // namespace qx
