// A site named a custom company field with a word a newer server reserves: the conversion still reads
// its old companies. Made with gfix, which the Linux build has, so the test stays with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "db/Encoding.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "run/RunReporter.h"
#include "shell/RunFolder.h"

namespace qx::test {
namespace {

// A site named a custom company field with a word a newer server reserves (BOOLEAN): the old rows are
// read plainly where the server will not prepare them with their short notes inside, and convert.
TEST(ReservedWordField, ACustomFieldNamedWithAReservedWordConverts) {
    RunFolder folder;
    const std::string source = folder.SourceFile().string();
    // Only a dialect 3 database takes the quoted name; the old database goes back to dialect 1 after.
    ASSERT_EQ(std::system(("gfix -sql_dialect 3 '" + source + "' 2>&1").c_str()), 0);
    {
        ConnectionParams params = SourceParams(folder.SourceFile());
        params.dialect = 3;
        Connection db(params);
        db.Open();
        Transaction tr(db);
        tr.Start();
        Statement st(db, tr);
        st.Run("alter table customer add \"BOOLEAN\" varchar(20)");
        tr.CommitRetaining();
        st.Run(ToCp1251("insert into customer (idcust, company, other, \"BOOLEAN\") values (5, 'c', 'заметка', 'да')"));
        st.Run(ToCp1251("insert into customfields (fieldname, caption, fieldsize) values ('BOOLEAN', 'Флаг', 20)"));
        tr.Commit();
        db.Close();
    }
    ASSERT_EQ(std::system(("gfix -sql_dialect 1 '" + source + "' 2>&1").c_str()), 0);

    SilentReporter reporter;
    EXPECT_EQ(ConversionError(folder.Path(), reporter), "");

    Connection db(TargetParams(folder.TargetFile()));
    db.Open();
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    st.Run(ToCp1251("select trim(FLD_NAME) from FLD where FLD_CAPT = 'Флаг'"));
    ASSERT_FALSE(st.Eof());
    const std::string column = st.Column(0).AsText();
    st.Run("select " + column + ", COMP_NOTE from COMP where COMP_ID = 5");
    ASSERT_FALSE(st.Eof());
    EXPECT_EQ(ToUtf8(st.Column(0).AsText()), "да");
    EXPECT_EQ(ToUtf8(st.Column(1).AsText()), "заметка");
    st.Close();
    tr.Commit();
}

}  // namespace
}  // namespace qx::test
