#pragma once
#include <stdexcept>
#include <string>

namespace qx {

// The one error type of the system. The message is Windows-1251 text, as all text of the core.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace qx
