#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "db/AsciiCase.h"
#include "db/Error.h"
#include "db/PreparedTexts.h"
#include "run/RunReporter.h"
#include "shell/RunFolder.h"
#include "shell/core/ConversionRun.h"
#include "tools/sample/SampleGenerator.h"

namespace qx::test {
namespace {

// What InterBase 6's SQL lacks, found in a statement text outside its quoted literals and comments.
std::vector<std::string> InterBase6Lacks(const std::string& sql) {
    std::vector<std::string> tokens;
    for (size_t i = 0; i < sql.size();) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        if (c == '\'' || c == '"') {  // a literal or a quoted name: skipped whole
            const size_t close = sql.find(static_cast<char>(c), i + 1);
            i = close == std::string::npos ? sql.size() : close + 1;
        } else if (sql.compare(i, 2, "/*") == 0) {
            const size_t close = sql.find("*/", i + 2);
            i = close == std::string::npos ? sql.size() : close + 2;
        } else if (sql.compare(i, 2, "--") == 0) {
            i = std::min(sql.find('\n', i), sql.size());
        } else if (std::isalnum(c) || c == '_' || c == '$') {
            std::string word;
            while (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_' || sql[i] == '$'))
                word += AsciiUpper(sql[i++]);
            tokens.push_back(word);
        } else {
            if (!std::isspace(c)) tokens.emplace_back(1, static_cast<char>(c));
            ++i;
        }
    }
    static const char* const kWords[] = {"CASE", "COALESCE", "NULLIF", "IIF", "MERGE", "RETURNING", "FIRST", "SKIP",
                                         "ROWS", "LIST", "BOOLEAN", "OVER"};
    static const std::vector<std::vector<std::string>> kPhrases = {
        {"EXECUTE", "BLOCK"}, {"EXECUTE", "STATEMENT"}, {"UPDATE", "OR", "INSERT"},
        {"FROM", "(", "SELECT"}, {"JOIN", "(", "SELECT"}, {",", "(", "SELECT"}};  // the last three: derived tables
    std::vector<std::string> found;
    for (const char* w : kWords)
        if (std::find(tokens.begin(), tokens.end(), w) != tokens.end()) found.emplace_back(w);
    for (const auto& phrase : kPhrases)
        if (std::search(tokens.begin(), tokens.end(), phrase.begin(), phrase.end()) != tokens.end())
            found.push_back(phrase.front() + " " + phrase[1] + (phrase.size() > 2 ? " " + phrase[2] : ""));
    if (!tokens.empty() && tokens.front() == "WITH") found.emplace_back("WITH");
    return found;
}

// Every statement the run prepared that InterBase 6 could not take, with what it lacks.
std::vector<std::string> Refused(const std::vector<std::string>& texts) {
    std::vector<std::string> refused;
    for (const std::string& text : texts) {
        const auto lacks = InterBase6Lacks(text);
        if (!lacks.empty()) refused.push_back(lacks.front() + ": " + text.substr(0, 200));
    }
    return refused;
}

bool Asks(const std::vector<std::string>& texts, const std::string& what) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(what) != std::string::npos; });
}

TEST(InterBase6Lacks, FindsWhatTheOldServerDoesNotParseAndNothingInItsOwnSql) {
    const std::pair<const char*, bool> cases[] = {
        {"update history h set h.iduser = coalesce(x, 1)", true},
        {"select (case when a = 1 then 2 end) from t", true},
        {"select first 10 * from t", true},
        {"select count(*) from (select a from t)", true},
        {"with x as (select 1 from rdb$database) select * from x", true},
        {"update or insert into t (a) values (1)", true},
        {"insert into t (a) values (1) returning a", true},
        {"execute block as begin end", true},
        {"select sum(a) over () from t", true},
        {"select 'case, coalesce and first' from t /* rows */", false},
        {"update users set iduser = 1 where iduser = 0", false},
        {"select s.IDSDELKA, max(es.idetaps) as idetaps from sdelka s left join etap e on idEtap = s.idEtap", false},
        {"insert into OPL (OPL_ID) values (Gen_ID(OPL_ID, 1))", false},
        {"SET GENERATOR WRK_ID TO 5", false},
    };
    for (const auto& [sql, lacks] : cases) EXPECT_EQ(!InterBase6Lacks(sql).empty(), lacks) << sql;
}

// The same sample converted as a Firebird 3 server and as the most careful profile gives the same
// target rows; under that profile no statement needs what InterBase 6 lacks, while under Firebird 3
// the folded events repair does (so the check can fail).
TEST(EngineProfileRun, TheCarefulProfileConvertsTheSameRowsWithInterBase6Sql) {
    RunFolder asked, careful;
    std::filesystem::remove(asked.SourceFile());
    MakeSourceDatabase(asked.SourceFile());
    FillSampleSource(SourceParams(asked.SourceFile()), SampleOptions{11, 1});
    // Removed first: the Windows library's copy_file refuses to overwrite, whatever it is told.
    std::filesystem::remove(careful.SourceFile());
    std::filesystem::copy_file(asked.SourceFile(), careful.SourceFile());

    auto convert = [](const RunFolder& folder, const std::string& engine) {
        SilentReporter reporter;
        RunSettings settings;
        settings.workingFolder = folder.Path();
        settings.engine = engine;
        RecordPreparedTexts(true);
        ConversionRun run(reporter, settings);
        run.Execute();
        std::vector<std::string> texts = PreparedTexts();
        RecordPreparedTexts(false);
        EXPECT_NE(run.Report().source.profile.find(engine.empty() ? "Firebird 3+" : "InterBase 6"), std::string::npos);
        return texts;
    };
    const auto askedTexts = convert(asked, "");
    const auto carefulTexts = convert(careful, "interbase6");

    EXPECT_EQ(careful.TargetRows(), asked.TargetRows());
    EXPECT_EQ(Refused(carefulTexts), std::vector<std::string>{});
    // Nothing is asked of the new tables' declarations while every row goes in.
    EXPECT_FALSE(Asks(carefulTexts, "RDB$RELATION_FIELDS"));
    EXPECT_FALSE(Asks(askedTexts, "RDB$RELATION_FIELDS"));
    const auto refusedUnderFirebird = Refused(askedTexts);
    ASSERT_FALSE(refusedUnderFirebird.empty());
    EXPECT_NE(refusedUnderFirebird.front().find("update history h set"), std::string::npos) << refusedUnderFirebird.front();
    EXPECT_GT(carefulTexts.size(), 100u);
}

// Locating a refused row asks the system tables and the engine only what InterBase 6 has: the columns'
// declarations, the checks, the unique keys, and each value cast to its column's type.
TEST(EngineProfileRun, ARefusedRowIsLocatedWithInterBase6Sql) {
    RunFolder folder;
    folder.ExecSource("alter table itempath alter path type varchar(300)");
    folder.ExecSource("insert into itempath (idpath, iditem, path) values (8, 1, '" + std::string(260, 'f') + "')");
    folder.ExecTarget("alter table MAT_FILE add constraint CK_MAT_FILE_MAT check (MAT_ID >= 0)");
    SilentReporter reporter;
    RunSettings settings;
    settings.workingFolder = folder.Path();
    settings.engine = "interbase6";
    RecordPreparedTexts(true);
    ConversionRun run(reporter, settings);
    EXPECT_THROW(run.Execute(), Error);
    const std::vector<std::string> texts = PreparedTexts();
    RecordPreparedTexts(false);

    EXPECT_EQ(Refused(texts), std::vector<std::string>{});
    for (const char* asked : {"RDB$RELATION_FIELDS", "RDB$CHECK_CONSTRAINTS", "RDB$INDICES", "select cast(",
                              "select 1 from rdb$database where not", "select count(*) from MAT_FILE where"})
        EXPECT_TRUE(Asks(texts, asked)) << asked;
}

}  // namespace
}  // namespace qx::test
