#pragma once
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx {

// The one error type of the system. The message is Windows-1251 text, as all text of the core.
// An error raised by the engine also carries the engine's status codes (isc_* values), so that a
// caller can tell, say, a missing file from a refused login without parsing English text; and the
// database it concerns (the connection string it was opened with), so that nobody searches the text.
class Error : public std::runtime_error {
public:
    // The texts the engine filled into its message, each with the code it belongs to: which right on
    // which table, say, that the codes alone do not tell.
    struct EngineArgument {
        long code;
        std::string text;
    };

    explicit Error(const std::string& message, std::vector<long> engineCodes = {}, std::string database = {},
                   std::vector<EngineArgument> engineArguments = {})
        : std::runtime_error(message),
          engineCodes_(std::move(engineCodes)),
          database_(std::move(database)),
          engineArguments_(std::move(engineArguments)) {}

    // The same failure told in other words: codes, arguments and database stay.
    Error Retold(const std::string& message) const { return Error(message, engineCodes_, database_, engineArguments_); }

    const std::vector<long>& EngineCodes() const { return engineCodes_; }
    bool HasEngineCode(long code) const {
        return std::find(engineCodes_.begin(), engineCodes_.end(), code) != engineCodes_.end();
    }
    // The texts the engine gave with `code`, in order; empty when it gave none.
    std::vector<std::string> EngineArguments(long code) const {
        std::vector<std::string> texts;
        for (const EngineArgument& a : engineArguments_)
            if (a.code == code) texts.push_back(a.text);
        return texts;
    }
    // Empty when the error did not come from an operation on a database.
    const std::string& Database() const { return database_; }
    // The column or parameter whose value could not be converted, when that is what failed.
    const std::string& Column() const { return column_; }
    Error InColumn(std::string column) const {
        Error e(*this);
        e.column_ = std::move(column);
        return e;
    }

private:
    std::vector<long> engineCodes_;
    std::string database_;
    std::vector<EngineArgument> engineArguments_;
    std::string column_;
};

}  // namespace qx
