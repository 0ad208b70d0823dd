#pragma once
#include <functional>

namespace qx {

class Statement;
class RowCopy;
class RowWriter;

// The loop of every copy through a column map: each row of the cursor, from the one it stands on,
// through the map and the copy's rules into the writer; `alsoSet` fills what the copy adds to every
// row (its group, the not-specified name). A text cut to fit is warned of once the row is written.
void CopyRows(Statement& source, RowCopy& row, RowWriter& writer, int currentUserGroupId,
              const std::function<void()>& alsoSet = {});

}  // namespace qx
