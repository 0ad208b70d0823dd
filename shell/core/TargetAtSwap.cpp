/*
 * Makes sure, around the rename that gives the converted copy the target's name, that no other
 * program holds the database, each time through a new connection. TargetSwapChecks hands
 * WorkingCopy::PutInPlace two callbacks that share the version mark: the first reads it from the
 * working copy, the second compares it with what the target's name opens after the rename. An
 * empty string lets the swap go on; a reason makes PutInPlace keep the converted database aside or
 * undo the swap.
 */
#include "shell/core/TargetAtSwap.h"

#include <fmt/format.h>

#include <memory>

#include "db/Connection.h"
#include "db/Encoding.h"
#include "db/EngineCodes.h"
#include "db/Error.h"
#include "db/OtherAttachments.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "shell/core/DatabaseFile.h"
#include "shell/core/RunDatabases.h"

namespace qx {

namespace {

// Either code is taken as the file being in use. This only picks the wording: another error gives
// the CheckFailed text, which is not empty either and so stops the swap just the same.
bool HeldByAnotherEngine(const Error& e) {
    return e.HasEngineCode(engine::already_opened) || e.HasEngineCode(engine::lock_timeout);
}

std::string CheckFailed(const std::filesystem::path& file, const Error& e) {
    return ToCp1251("Не удалось проверить, что файл ") + PathText(file) +
           ToCp1251(" не открыт другими программами.\r") + e.what();
}

// Who else holds `file`: the reason, or empty. `seen` says how.
std::string HeldBy(const RunSettings& settings, const std::filesystem::path& file, const std::string& since) {
    Connection db(TargetConnection(settings, file));
    try {
        db.Open();
        const AttachmentsSeen seen = OtherAttachments(db);
        // Closed before the answer goes back, so that this check's own attachment does not hold
        // the file when the rename follows.
        db.Close();
        if (seen.others == 0) return {};
        return since + ToCp1251("к файлу ") + PathText(file) +
               ToCp1251(fmt::format(" подключились другие программы ({}).", seen.others));
    } catch (const Error& e) {
        if (HeldByAnotherEngine(e))
            return since + ToCp1251("файл ") + PathText(file) + ToCp1251(" открыла другая программа.\r") + e.what();
        return CheckFailed(file, e);
    }
}

// Gives an empty mark when the row is absent; engine errors go to the caller, which words them for
// its own moment.
std::string MarkOf(const RunSettings& settings, const std::filesystem::path& file) {
    Connection db(TargetConnection(settings, file));
    db.Open();
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    st.Run("select main_value from main where main_name = 'MinorVersion'");
    const std::string mark = st.Eof() ? std::string() : st.Column(0).AsText();
    st.Close();
    tr.Rollback();
    db.Close();
    return mark;
}

}  // namespace

std::string WhyTargetIsHeld(const RunSettings& settings, const std::filesystem::path& target) {
    return HeldBy(settings, target, ToCp1251("Пока шла конвертация, "));
}

std::string WhySwapDidNotHold(const RunSettings& settings, const WorkingCopy& copy, const std::string& convertedMark) {
    const std::filesystem::path& target = copy.Target();
    try {
        const std::string mark = MarkOf(settings, target);
        if (mark != convertedMark)
            return ToCp1251("После замены файл ") + PathText(target) +
                   ToCp1251(" всё ещё открывается как свежая база данных (отметка версии «") + mark +
                   ToCp1251("»): её держит открытой сервер баз данных или программа, подключившаяся к ней во время "
                            "замены.");
    } catch (const Error& e) {
        if (HeldByAnotherEngine(e))
            return ToCp1251("Во время замены файл ") + PathText(target) + ToCp1251(" открыла другая программа.\r") +
                   e.what();
        return CheckFailed(target, e);
    }
    // The mark matched, so the target's name leads to the converted database; what remains is a
    // program still attached to the fresh one, now under its second name.
    return HeldBy(settings, copy.KeptFresh(), ToCp1251("Во время замены "));
}

WorkingCopy::SwapChecks TargetSwapChecks(const RunSettings& settings, const WorkingCopy& copy) {
    // Shared by both callbacks, so what the first writes reaches the second; they must run in that
    // order. settings and copy are captured by reference and must outlive the callbacks.
    auto convertedMark = std::make_shared<std::string>();
    return {[&settings, &copy, convertedMark] {
                try {
                    *convertedMark = MarkOf(settings, copy.Copy());  // nobody else has the working copy
                } catch (const Error& e) {
                    // Without the mark the check after the rename would have nothing to compare
                    // with, so the swap stops here, before any file is moved.
                    return ToCp1251("Не удалось прочитать отметку версии сконвертированной базы (файл ") +
                           PathText(copy.Copy()) + ToCp1251("), чтобы проверить замену.\r") + e.what();
                }
                return WhyTargetIsHeld(settings, copy.Target());
            },
            [&settings, &copy, convertedMark] { return WhySwapDidNotHold(settings, copy, *convertedMark); }};
}

}  // namespace qx
