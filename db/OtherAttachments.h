#pragma once
#include <cstddef>

namespace qx {

class Connection;

// Who else is attached to a database, as far as the server shows the user: Firebird 2.1 and later
// list attachments in MON$ATTACHMENTS (without the server's own workers), older servers name them
// (isc_info_user_names). Either shows every attachment only to SYSDBA, the database's owner and (from
// Firebird 2.5) a user in the role RDB$ADMIN; anyone else sees just the attachments made under the same
// user name. Which of them the user is, the server is asked.
struct AttachmentsSeen {
    std::size_t others = 0;  // attachments besides our own
    bool everyone = false;   // the server showed every attachment, not only the user's own
};

// `db` is open; `ours` is how many attachments to the database are our own, this one included.
AttachmentsSeen OtherAttachments(Connection& db, std::size_t ours = 1);

}  // namespace qx
