#pragma once
#include <cctype>
#include <string>
#include <string_view>

#include "transfer/TransferFixture.h"

namespace qx::test {

// A transfer fixture whose table cases arrange the old and the new database a statement at a time.
class ArrangedDatabases : public TransferFixture {
public:
    void Old(std::string_view sql) { ExecSource(sql); }
    void OldDdl(std::string_view sql) { SourceDdl(sql); }
    void NewDdl(std::string_view sql) { TargetDdl(sql); }
};

// A text of `length` times `c`: wider than a column allows.
inline std::string Text(char c, int length) { return std::string(static_cast<size_t>(length), c); }

// A case's description as a test name: letters and digits kept, the rest "_".
inline std::string CaseTestName(const char* description) {
    std::string name;
    for (const char* p = description; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

}  // namespace qx::test
