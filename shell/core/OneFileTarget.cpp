#include "shell/core/OneFileTarget.h"

#include <set>
#include <string>

#include "db/Encoding.h"
#include "db/Error.h"
#include "run/RunContext.h"
#include "shell/core/DatabaseFile.h"

namespace qx {

namespace {

// A file name as RDB$FILES holds it, padded with blanks; Firebird keeps it in UTF-8.
std::string FileName(std::string name) {
    while (!name.empty() && name.back() == ' ') name.pop_back();
    try {
        return ToCp1251(name);
    } catch (const Error&) {
        return name;
    }
}

}  // namespace

void CheckTargetIsOneFile(RunContext& run, const std::filesystem::path& targetFile) {
    Statement st(run.db2, run.tr2);
    st.Run("select RDB$FILE_NAME, RDB$FILE_START, RDB$SHADOW_NUMBER from RDB$FILES "
           "order by RDB$SHADOW_NUMBER, RDB$FILE_SEQUENCE");
    std::string secondary, shadows;
    std::set<int> shadowNumbers;
    for (; !st.Eof(); st.Next()) {
        const std::string file = FileName(st.Column(0).AsText());
        const int shadow = st.Column(2).AsInteger();
        if (shadow > 0) {
            shadows += (shadows.empty() ? "" : ", ") + file;
            shadowNumbers.insert(shadow);
        } else {
            secondary += (secondary.empty() ? "" : ", ") + file;
            if (const int start = st.Column(1).AsInteger(); start > 0)
                secondary += ToCp1251(" (со страницы ") + std::to_string(start) + ")";
        }
    }
    st.Close();
    if (secondary.empty() && shadows.empty()) return;

    const std::string target = PathText(targetFile);
    std::string drops;
    for (int number : shadowNumbers) drops += (drops.empty() ? "" : ", ") + ("DROP SHADOW " + std::to_string(number));
    if (!secondary.empty())
        throw Error(ToCp1251("Новая база данных Tarvik 2.0 (файл ") + target +
                    ToCp1251(") состоит из нескольких файлов; кроме первого, это ") + secondary +
                    ToCp1251(".\rКонвертация идёт в копии первого файла, а копия писала бы во вторичные файлы свежей "
                             "базы, поэтому конвертация не начата.\rСделайте из неё базу в одном файле: gbak -b ") +
                    target +
                    ToCp1251(" QX.fbk, затем gbak -c QX.fbk QX.single.GDB; положите QX.single.GDB в папку «2» под "
                             "именем QX.GDB и повторите конвертацию."));
    throw Error(ToCp1251("У новой базы данных Tarvik 2.0 (файл ") + target + ToCp1251(") есть теневая копия: ") +
                shadows +
                ToCp1251(".\rКонвертация идёт в копии файла базы, а копия писала бы в теневую копию свежей базы, "
                         "поэтому конвертация не начата.\rУдалите теневую копию (") +
                drops + ToCp1251(") и повторите конвертацию."));
}

}  // namespace qx
