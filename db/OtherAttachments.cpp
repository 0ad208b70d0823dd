#include "db/OtherAttachments.h"

#include <string>

#include "db/AsciiCase.h"
#include "db/Connection.h"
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

}  // namespace

AttachmentsSeen OtherAttachments(Connection& db, std::size_t ours) {
    const std::size_t listed = Listed(db);
    return {listed > ours ? listed - ours : 0, EqualsNoCase(db.Params().user_name, "SYSDBA")};
}

}  // namespace qx
