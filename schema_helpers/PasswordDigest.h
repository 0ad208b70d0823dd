#pragma once
#include <string>

namespace qx {

// 32 upper-case hex digits of the MD5 of the password's bytes.
std::string PasswordDigest(const std::string& password);

}  // namespace qx
