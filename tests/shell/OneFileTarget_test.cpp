// A new database of several files is refused before anything is written: a copy of its first file
// would write into the fresh database's other files. An old database of several files converts.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "shell/RunFolder.h"
#include "shell/core/ConversionRun.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

std::string Convert(const fs::path& folder) {
    SilentReporter reporter;
    return ConversionError(folder, reporter);
}

// The page a new file would start at for `pagesMore` pages more than the database has now.
int64_t PageAfter(const fs::path& database, int64_t pagesMore) {
    return static_cast<int64_t>(fs::file_size(database) / 8192) + pagesMore;
}

TEST(OneFileTarget, ATargetOfSeveralFilesIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        const char* extraFile;       // in folder 2
        const char* sql;             // {file}: the extra file's path
        bool bytesKept;              // a shadow mirrors every page, the header the check's attachment counts in too
        std::string (*message)(const fs::path& target, const fs::path& extra);  // UTF-8
    };
    const Case cases[] = {
        {"a secondary file", "QX.GD2", "ALTER DATABASE ADD FILE '{file}' STARTING AT PAGE 380", true,
         [](const fs::path& target, const fs::path& extra) {
             return "Новая база данных Tarvik 2.0 (файл " + target.string() +
                    ") состоит из нескольких файлов; кроме первого, это " + extra.string() +
                    " (со страницы 380).\rКонвертация идёт в копии первого файла, а копия писала бы во вторичные "
                    "файлы свежей базы, поэтому конвертация не начата.\rСделайте из неё базу в одном файле: gbak -b " +
                    target.string() +
                    " QX.fbk, затем gbak -c QX.fbk QX.single.GDB; положите QX.single.GDB в папку «2» под именем "
                    "QX.GDB и повторите конвертацию.";
         }},
        {"a shadow", "QX.SHD", "CREATE SHADOW 1 '{file}'", false,
         [](const fs::path& target, const fs::path& extra) {
             return "У новой базы данных Tarvik 2.0 (файл " + target.string() + ") есть теневая копия: " +
                    extra.string() +
                    ".\rКонвертация идёт в копии файла базы, а копия писала бы в теневую копию свежей базы, поэтому "
                    "конвертация не начата.\rУдалите теневую копию (DROP SHADOW 1) и повторите конвертацию.";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFolder folder;
        const fs::path extra = folder.TargetFile().parent_path() / c.extraFile;
        std::string sql = c.sql;
        sql.replace(sql.find("{file}"), 6, extra.string());
        folder.ExecTarget(sql);
        ASSERT_TRUE(fs::exists(extra));
        const fs::path folder2 = folder.TargetFile().parent_path();
        const auto sourceBefore = folder.SourceRows();
        const auto targetBefore = folder.TargetRows();
        const std::string extraBefore = FileBytes(extra);
        std::set<std::string> names = FileNames(folder2);
        names.insert("conversion-refused-report.txt");  // refused at its checks

        EXPECT_EQ(Convert(folder.Path()), c.message(folder.TargetFile(), extra));

        if (c.bytesKept) {
            EXPECT_TRUE(FileBytes(extra) == extraBefore) << c.extraFile << " changed";
        }
        EXPECT_EQ(folder.SourceRows(), sourceBefore);
        EXPECT_EQ(folder.TargetRows(), targetBefore);
        EXPECT_EQ(TargetMark(folder.TargetFile()), "019");
        EXPECT_EQ(FileNames(folder2), names);  // no working copy, no fresh copy kept
    }
}

// The old database is only read and rolled back, so its secondary files are no risk.
TEST(OneFileTarget, AnOldDatabaseOfSeveralFilesConvertsAndKeepsItsRows) {
    RunFolder folder;
    const fs::path secondary = folder.SourceFile().parent_path() / "QX.GD2";
    folder.ExecSource(fmt::format("ALTER DATABASE ADD FILE '{}' STARTING AT PAGE {}", secondary.string(),
                                  PageAfter(folder.SourceFile(), 5)));
    {
        // Companies enough to fill the first file's last pages and go on into the second.
        Connection db(SourceParams(folder.SourceFile()));
        db.Open();
        Transaction tr(db);
        tr.Start();
        Statement st(db, tr);
        st.SetText("insert into customer (idcust, company, address) values (:id, :company, :address)");
        for (int id = 1; id <= 2000; ++id) {
            st.Param("id").SetInteger(id);
            st.Param("company").SetText(fmt::format("company {}", id));
            st.Param("address").SetText(std::string(150, 'a'));
            st.Execute();
        }
        tr.Commit();
        db.Close();
    }
    ASSERT_GT(fs::file_size(secondary), 5u * 8192);
    const auto sourceBefore = folder.SourceRows();

    EXPECT_EQ(Convert(folder.Path()), "");

    EXPECT_EQ(folder.SourceRows(), sourceBefore);
    EXPECT_EQ(TargetMark(folder.TargetFile()), "0");
    Connection db(TargetParams(folder.TargetFile()));
    db.Open();
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    st.Run("select count(*) from COMP");
    EXPECT_EQ(st.Column(0).AsInteger(), 2000);
}

}  // namespace
}  // namespace qx::test
