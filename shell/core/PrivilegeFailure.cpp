/*
 * Rewrites a missing SQL right as a message that names the user, the right, the object and the
 * database file, and says how to get past it. MissingRightOf takes the details out of the error;
 * when it finds none, the error is returned as it came. Object words the thing for the sentence,
 * and Grant composes a statement that the message leaves out when it is empty. Our text goes
 * before the first line feed and the engine's after it, which RunFiles::Told relies on to insert
 * its note.
 */
#include "shell/core/PrivilegeFailure.h"

#include <optional>
#include <string>

#include "db/AsciiCase.h"
#include "db/Encoding.h"
#include "db/FailureCause.h"
#include "shell/core/DatabaseFile.h"

namespace qx {

namespace {

std::string Text(const std::string& utf8) { return ToCp1251(utf8); }

// What the right is on, as the sentence needs it: "таблицу CUSTOMER".
std::string Object(const MissingRight& right) {
    const std::string kind = AsciiUpper(right.kind);
    // A kind not listed below keeps the engine's own word in lower case, so the sentence still
    // names the object.
    std::string word = AsciiLower(right.kind);
    if (kind == "TABLE") word = Text("таблицу");
    if (kind == "VIEW") word = Text("представление");
    if (kind == "GENERATOR" || kind == "SEQUENCE") word = Text("генератор");
    if (kind == "PROCEDURE") word = Text("процедуру");
    if (kind == "COLUMN") word = Text("колонку");
    return word + " " + right.object;
}

// The statement that gives the right, where one names it: ALTER is only the owner's, or, from
// Firebird 3, that of a user given ALTER ANY of the kind.
std::string Grant(const MissingRight& right, const std::string& user) {
    const std::string kind = AsciiUpper(right.kind), what = AsciiUpper(right.right);
    // This has to come before the general cases, which would put ALTER into an ordinary GRANT on
    // the object. For a generator the statement says SEQUENCE.
    if (what == "ALTER" && (kind == "TABLE" || kind == "GENERATOR" || kind == "SEQUENCE"))
        return "GRANT ALTER ANY " + std::string(kind == "TABLE" ? "TABLE" : "SEQUENCE") + " TO " + user +
               Text(", в Firebird 3 и новее");
    // These kinds need their keyword in the statement, as in GRANT EXECUTE ON PROCEDURE P TO U,
    // while a table or view is named alone.
    if (kind == "GENERATOR" || kind == "SEQUENCE" || kind == "PROCEDURE")
        return "GRANT " + what + " ON " + kind + " " + right.object + " TO " + user;
    if (kind == "TABLE" || kind == "VIEW") return "GRANT " + what + " ON " + right.object + " TO " + user;
    return {};
}

}  // namespace

Error PrivilegeFailure(const Error& failure, const OpenedDatabase& db) {
    const std::optional<MissingRight> right = MissingRightOf(failure);
    if (!right) return failure;
    const std::string grant = Grant(*right, db.user_name);
    std::string text = Text("У пользователя ") + db.user_name + Text(" нет права ") + right->right + Text(" на ") +
                       Object(*right) + Text(" в базе данных Tarvik ") + std::to_string(db.edition) + Text(" (файл ") +
                       PathText(db.file) + Text(").\rДайте ему это право") +
                       (grant.empty() ? std::string() : " (" + grant + ")") +
                       Text(" или запустите конвертацию от имени владельца базы данных или SYSDBA (ISC_USER и "
                            "ISC_PASSWORD).");
    return failure.Retold(text + "\n" + failure.what());
}

}  // namespace qx
