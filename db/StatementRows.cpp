// The rows of an open result: the current one fetched from the engine as the caller steps on, or, once
// asked, read ahead by a thread of its own while the caller works on the rows before; the rows and
// values are the same either way.
#include <string>

#include "db/Connection.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Handles.h"
#include "db/Statement.h"
#include "db/StatementImpl.h"
#include "db/Status.h"
#include "db/Transaction.h"

namespace qx {

bool Statement::FetchRow() {
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc =
        Client().isc_dsql_fetch(status, &impl_->handle, Dialect(), impl_->columns.Get());
    if (rc == 100) return false;
    CheckStatus(status, db_->Name());
    return true;
}

void Statement::Next() {
    Impl& m = *impl_;
    if (!m.cursorOpen || m.atEnd) return;
    if (m.ahead) {
        bool more = false;
        try {
            more = m.ahead->Next();
        } catch (...) {
            m.atEnd = true;
            throw;
        }
        m.atEnd = !more;
        return;
    }
    if (!FetchRow()) m.atEnd = true;
}

void Statement::ReadAhead() {
    Impl& m = *impl_;
    if (m.ahead || !m.cursorOpen || m.atEnd) return;
    const std::string& database = db_->Name();
    const BlobPlace place{&db_->ClientHandle().value, &tr_->ClientHandle().value, database};
    m.ahead.emplace(m.row.ReadAll(m.columns, place), [this, place](ReadAhead::Row& row) {
        if (!FetchRow()) return false;
        row = impl_->row.ReadAll(impl_->columns, place);
        return true;
    });
}

void Statement::StopReadAhead() noexcept { impl_->ahead.reset(); }

Variant Statement::ColumnValue(int index) {
    Impl& m = *impl_;
    if (!m.cursorOpen || m.atEnd)
        throw Error(ToCp1251("У запроса нет текущей строки: ") + Beginning(text_), {}, DatabaseName());
    if (m.ahead) return m.ahead->Current()[index];
    const std::string& database = db_->Name();
    return m.row.Read(m.columns, index, {&db_->ClientHandle().value, &tr_->ClientHandle().value, database});
}

}  // namespace qx
