#include "db/OtherAttachments.h"

#include <string>

#include "db/AsciiCase.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Statement.h"
#include "db/Transaction.h"

namespace qx {

namespace {

std::size_t Listed(Connection& db) {
    if (!db.Profile().ShowsAttachments()) return db.AttachedUserNames().size();
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    st.Run(std::string("select count(*) from mon$attachments") +
           (db.Profile().ListsSystemAttachments() ? " where mon$system_flag = 0" : ""));
    const std::size_t listed = static_cast<std::size_t>(st.Column(0).AsInt64());
    st.Close();
    tr.Commit();
    return listed;
}

std::string Trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// SYSDBA, the owner, or in the role RDB$ADMIN, by the server's own answer. A server that will not say
// is taken to show only the user's own attachments.
bool SeesEveryone(Connection& db) {
    const bool roles = db.Profile().ShowsAttachments();  // no older server needs the role asked
    try {
        Transaction tr(db);
        tr.Start();
        Statement st(db, tr);
        st.Run(std::string("select current_user, ") + (roles ? "current_role" : "''") +
               ", rdb$owner_name from rdb$relations where rdb$relation_name = 'RDB$DATABASE'");
        const std::string user = Trimmed(st.Column(0).AsText());
        const std::string role = Trimmed(st.Column(1).AsText());
        const std::string owner = Trimmed(st.Column(2).AsText());
        st.Close();
        tr.Commit();
        return EqualsNoCase(user, "SYSDBA") || EqualsNoCase(user, owner) || EqualsNoCase(role, "RDB$ADMIN");
    } catch (const Error&) {
        return false;
    }
}

}  // namespace

AttachmentsSeen OtherAttachments(Connection& db, std::size_t ours) {
    const std::size_t listed = Listed(db);
    return {listed > ours ? listed - ours : 0, SeesEveryone(db)};
}

}  // namespace qx
