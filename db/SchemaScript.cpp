#include "db/SchemaScript.h"

#include <algorithm>
#include <cctype>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "db/AsciiCase.h"
#include "db/Connection.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Statement.h"
#include "db/Transaction.h"

namespace qx {
namespace {

struct ScriptStatement {
    std::string text;  // leading blanks and comments removed, terminator dropped
    int line = 1;      // where the statement starts, for error messages
};

bool StartsWith(std::string_view text, size_t pos, std::string_view what) {
    return text.substr(pos, what.size()) == what;
}

// Splits a script into statements ended by a terminator outside quotes and comments;
// "SET TERM x" switches the terminator for the statements that follow it.
class ScriptSplitter {
public:
    explicit ScriptSplitter(std::string_view text) : text_(text) {}

    std::vector<ScriptStatement> Split() {
        std::vector<ScriptStatement> out;
        std::string terminator = ";";
        size_t pos = 0;
        int line = 1;
        while (true) {
            size_t start = SkipBlanksAndComments(pos, line);
            if (start >= text_.size()) break;
            int startLine = line;
            size_t end = FindTerminator(start, terminator, line);
            if (end == std::string_view::npos)
                throw Error(fmt::format("Script statement at line {} has no terminator \"{}\"", startLine, terminator));
            ScriptStatement st{TrimRight(text_.substr(start, end - start)), startLine};
            pos = end + terminator.size();
            if (auto newTerm = SetTermArgument(st.text)) {
                terminator = *newTerm;
                continue;
            }
            out.push_back(std::move(st));
        }
        return out;
    }

private:
    size_t SkipBlanksAndComments(size_t pos, int& line) const {
        while (pos < text_.size()) {
            char c = text_[pos];
            if (c == '\n') {
                ++line;
                ++pos;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos;
            } else if (StartsWith(text_, pos, "--")) {
                while (pos < text_.size() && text_[pos] != '\n') ++pos;
            } else if (StartsWith(text_, pos, "/*")) {
                size_t close = text_.find("*/", pos + 2);
                size_t stop = close == std::string_view::npos ? text_.size() : close + 2;
                line += static_cast<int>(std::count(text_.begin() + pos, text_.begin() + stop, '\n'));
                pos = stop;
            } else {
                break;
            }
        }
        return pos;
    }

    // Position of the terminator that ends the statement starting at pos, or npos.
    size_t FindTerminator(size_t pos, const std::string& terminator, int& line) const {
        while (pos < text_.size()) {
            char c = text_[pos];
            if (c == '\n') ++line;
            if (StartsWith(text_, pos, terminator)) return pos;
            if (c == '\'' || c == '"') {
                size_t close = pos + 1;
                // a doubled quote inside a literal stands for itself
                while (true) {
                    close = text_.find(c, close);
                    if (close == std::string_view::npos)
                        throw Error(fmt::format("Unclosed quote in the script at line {}", line));
                    if (close + 1 < text_.size() && text_[close + 1] == c) {
                        close += 2;
                        continue;
                    }
                    break;
                }
                line += static_cast<int>(std::count(text_.begin() + pos + 1, text_.begin() + close, '\n'));
                pos = close + 1;
            } else if (StartsWith(text_, pos, "--")) {
                while (pos < text_.size() && text_[pos] != '\n') ++pos;
            } else if (StartsWith(text_, pos, "/*")) {
                size_t close = text_.find("*/", pos + 2);
                size_t stop = close == std::string_view::npos ? text_.size() : close + 2;
                line += static_cast<int>(std::count(text_.begin() + pos + 1, text_.begin() + stop, '\n'));
                pos = stop;
            } else {
                ++pos;
            }
        }
        return std::string_view::npos;
    }

    static std::string TrimRight(std::string_view s) {
        size_t n = s.size();
        while (n > 0 && std::isspace(static_cast<unsigned char>(s[n - 1]))) --n;
        return std::string(s.substr(0, n));
    }

    static std::optional<std::string> SetTermArgument(const std::string& statement);

    std::string_view text_;
};

// The words of a statement, upper-cased, split at blanks.
std::vector<std::string> Words(std::string_view statement) {
    std::vector<std::string> words;
    std::string word;
    for (char c : statement) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += AsciiUpper(c);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

std::optional<std::string> ScriptSplitter::SetTermArgument(const std::string& statement) {
    auto words = Words(statement);
    if (words.size() < 2 || words[0] != "SET" || words[1] != "TERM") return std::nullopt;
    if (words.size() != 3) throw Error("SET TERM needs exactly one terminator: " + statement);
    // the terminator keeps its letter case as written
    size_t at = statement.find_last_of(" \t\r\n");
    return statement.substr(at + 1);
}

struct ScriptHeader {
    int dialect = 3;
    std::string characterSet;  // empty: the engine's default
};

// Takes the leading SET SQL DIALECT and SET NAMES off the statement list.
ScriptHeader TakeHeader(std::vector<ScriptStatement>& statements) {
    ScriptHeader header;
    size_t taken = 0;
    for (; taken < statements.size(); ++taken) {
        auto words = Words(statements[taken].text);
        if (words.size() == 4 && words[0] == "SET" && words[1] == "SQL" && words[2] == "DIALECT") {
            if (words[3] != "1" && words[3] != "3") throw Error("Unsupported SQL dialect in the script: " + words[3]);
            header.dialect = words[3][0] - '0';
        } else if (words.size() == 3 && words[0] == "SET" && words[1] == "NAMES") {
            header.characterSet = words[2];
        } else {
            break;
        }
    }
    statements.erase(statements.begin(), statements.begin() + static_cast<std::ptrdiff_t>(taken));
    for (const auto& st : statements) {
        auto words = Words(st.text);
        if (words.size() >= 2 && words[0] == "SET" && (words[1] == "NAMES" || words[1] == "SQL"))
            throw Error(fmt::format("\"{}\" at line {} must come first in the script", st.text, st.line));
    }
    return header;
}

bool IsCommit(const std::string& statement) {
    auto words = Words(statement);
    return (words.size() == 1 && words[0] == "COMMIT") || (words.size() == 2 && words[0] == "COMMIT" && words[1] == "WORK");
}

void RunStatements(Connection& db, const std::vector<ScriptStatement>& statements) {
    Transaction tr(db);
    Statement st(db, tr);
    for (const auto& s : statements) {
        if (IsCommit(s.text)) continue;  // every statement is committed anyway
        try {
            tr.Start();
            st.SetText(s.text);
            st.Execute();
            st.Close();
            tr.Commit();  // DDL must be committed before later statements use its objects
        } catch (const Error& e) {
            if (tr.IsActive()) {
                try {
                    tr.Rollback();
                } catch (const Error&) {
                }
            }
            throw Error(fmt::format("{}\nScript statement at line {}: {}", e.what(), s.line, s.text.substr(0, 200)));
        }
    }
}

}  // namespace

void CreateDatabaseFromScript(const ConnectionParams& params, std::string_view scriptText) {
    auto statements = ScriptSplitter(scriptText).Split();
    ScriptHeader header = TakeHeader(statements);

    ConnectionParams p = params;
    p.dialect = header.dialect;  // the script's statements are written for its own dialect
    Connection db(p);
    db.CreateDatabase(header.dialect, header.characterSet);
    try {
        // Each statement is committed on its own, and with synchronous writes every commit waits
        // for the disk: the load runs with them off, and they are switched on again at the end.
        ConnectionParams loading = p;
        loading.forced_writes = false;
        db.Close();
        db.SetParams(loading);
        db.Open();
        RunStatements(db, statements);
        db.Close();
        ConnectionParams finished = p;
        finished.forced_writes = true;
        db.SetParams(finished);
        db.Open();
        db.Close();
    } catch (const Error&) {
        // a half-made database would only block the next attempt
        try {
            if (!db.IsOpen()) db.Open();
            db.DropDatabase();
        } catch (const Error&) {
        }
        throw;
    }
}

void CreateDatabaseFromScriptFile(const ConnectionParams& params, const std::filesystem::path& scriptFile) {
    std::ifstream in(scriptFile, std::ios::binary);
    if (!in) throw Error("Cannot read the script " + scriptFile.string());
    std::string utf8((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // script files are UTF-8 like every source file; the engine gets the core's Windows-1251
    CreateDatabaseFromScript(params, ToCp1251(utf8));
}

}  // namespace qx
