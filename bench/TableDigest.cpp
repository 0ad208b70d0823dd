/*
 * Hashes each user table into one 64-bit value, feeding it the columns of every row as text, in a
 * sorted row order.
 */
#include "bench/TableDigest.h"

#include <fmt/format.h>

#include "bench/TargetCatalog.h"
#include "db/Statement.h"

namespace qx::bench {

namespace {

// FNV-1a, 64 bits
void Mix(uint64_t& h, const std::string& bytes) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
}

}  // namespace

std::map<std::string, Digest> DigestTables(Connection& db, Transaction& tr) {
    std::map<std::string, Digest> digests;
    Statement st(db, tr);
    for (const std::string& table : UserTables(db, tr)) {
        const std::vector<ColumnInfo> columns = Columns(db, tr, table);
        std::string order;
        // Sorts by column position and leaves blobs out of the key: ID, a blob and NAME give "1,
        // 3".
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].type.rfind("BLOB", 0) != 0) order += fmt::format("{}{}", order.empty() ? "" : ", ", i + 1);
        st.Run(fmt::format("select * from {}{}", table, order.empty() ? "" : " order by " + order));
        Digest d{0, 14695981039346656037ull};
        const int n = st.ColumnCount();
        for (; !st.Eof(); st.Next()) {
            for (int i = 0; i < n; ++i) {
                Field f = st.Column(i);
                // Null gets a marker, since an empty string adds no bytes and would look the same.
                Mix(d.hash, f.IsNull() ? std::string("\x01N", 2) : f.AsText());
                // Ends each value, so that "ab", "c" and "a", "bc" feed different bytes.
                Mix(d.hash, std::string("\x1f", 1));
            }
            ++d.rows;
        }
        digests[table] = d;
    }
    st.Close();
    return digests;
}

}  // namespace qx::bench
