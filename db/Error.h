#pragma once
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx {

// The one error type of the system. The message is Windows-1251 text, as all text of the core.
// An error raised by the engine also carries the engine's status codes (isc_* values), so that a
// caller can tell, say, a missing file from a refused login without parsing English text.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, std::vector<long> engineCodes = {})
        : std::runtime_error(message), engineCodes_(std::move(engineCodes)) {}

    const std::vector<long>& EngineCodes() const { return engineCodes_; }
    bool HasEngineCode(long code) const {
        return std::find(engineCodes_.begin(), engineCodes_.end(), code) != engineCodes_.end();
    }

private:
    std::vector<long> engineCodes_;
};

}  // namespace qx
