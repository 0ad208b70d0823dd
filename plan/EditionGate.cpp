/*
 * Decides whether the conversion may start, by looking at the other attachments and at the version
 * marks in ver and main. A refusal is thrown as an Error, so simply returning means the check has
 * passed. The marks are read through the run's own statements, which need both databases open, and
 * each check replaces what its statement held.
 */
#include "plan/EditionGate.h"

#include "db/Encoding.h"
#include "db/Error.h"
#include "db/OtherAttachments.h"
#include "run/RunContext.h"

namespace qx {

void CheckTargetIsFree(RunContext& run) {
    const AttachmentsSeen seen = OtherAttachments(run.db2);
    if (seen.others > 0)
        throw Error(ToCp1251("Обнаружены подключения к базе Tarvik 2.\r"
                             "Конвертация возможна только при полном отключении от базы данных."));
    // A limited view does not stop the run: zero visible others passes, with a warning that the
    // count may be incomplete.
    if (!seen.everyone) {
        const std::string user = run.db2.Params().user_name;
        run.reporter.Warning(ToCp1251("Сервер показывает пользователю ") + user +
                             ToCp1251(" только его собственные подключения: проверки, что к базам данных не "
                                      "подключены другие программы, видят лишь подключения под этим именем, а "
                                      "генераторы старой базы возвращаются только там, где их значения объясняет "
                                      "сама конвертация. Чтобы проверки видели всех, запускайте конвертацию от "
                                      "имени SYSDBA или владельца базы данных."));
    }
}

void CheckSourceEdition(RunContext& run) {
    Statement& st = run.sql11;
    st.Run("select ver from ver");
    // An empty table reads like NULL: version 0.
    const int ver = st.Eof() ? 0 : st.Column(0).AsInteger();
    // Tested before the general comparison, which would otherwise report a failed attempt as
    // version 1.-1.
    if (ver == -1)
        throw Error(ToCp1251("Предыдущая попытка конвертации не прошла успешно.\r"
                             "Использование базы данных для Tarvik 1 невозможно."));
    // Only 9 passes. A mark of 7 is reported as version 1.7, an empty table as 1.0.
    if (ver != 9)
        throw Error(ToCp1251("База данных для Tarvik 1 не той версии.\rОбнаружена версия 1.") + std::to_string(ver));
}

void CheckTargetEdition(RunContext& run, const std::string& targetFile) {
    Statement& st = run.sql21;
    st.Run("select main_value from main where main_name = 'MinorVersion'");
    if (st.Eof())  // no mark at all reads like an empty one
        throw Error(ToCp1251("База данных для Tarvik 2 не той версии.\rОбнаружена версия 2.0"));
    const std::string minor = st.Column(0).AsText();
    // The mark is compared as text first, because its leading zero counts: "019" passes, while
    // "19" falls through and is refused as 2.19.
    if (minor == "-1")
        throw Error(ToCp1251("Предыдущая попытка конвертации не прошла успешно.\r"
                             "Использование базы данных для Tarvik 2 невозможно."));
    if (minor == "019")
        return;
    int version = 0;
    // Only a mark that is neither of the two known texts gets here. If it is not a number, the
    // reader's error is thrown again with the file named and its engine codes and database kept.
    try {
        version = st.Column(0).AsInteger();
    } catch (const Error& e) {
        // The reading rules make this the reader's conversion error, not the wrong-version message.
        throw Error(std::string(e.what()) + ToCp1251("\rОтметка версии MinorVersion в таблице main файла ") +
                        targetFile + ToCp1251(" не число; нужна свежая база данных Tarvik 2.0."),
                    e.EngineCodes(), e.Database());
    }
    // A finished conversion leaves 0 as its mark, so a database that was already converted is
    // refused here as 2.0.
    throw Error(ToCp1251("База данных для Tarvik 2 не той версии.\rОбнаружена версия 2.") + std::to_string(version));
}

}  // namespace qx
