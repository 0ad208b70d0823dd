#pragma once
#include <string>
#include <vector>

#include "db/Blob.h"
#include "db/Descriptor.h"
#include "db/Variant.h"

namespace qx {

// The buffers a fetched row lands in, laid out for a statement's columns, and the values read from them.
class OutputRow {
public:
    // A buffer per column by its type; every column gets a null indicator.
    void Bind(Descriptor& columns);
    // The first `shown` columns are the statement's own; each later one holds the text of a short blob
    // of the shown column that `inlineOf` names for it (NULL when the blob is long or missing), so
    // that the blob is read only when its text did not come in the row.
    void FoldInlineText(int shown, const std::vector<int>& inlineOf);
    const std::vector<std::string>& Names() const { return names_; }  // of the shown columns

    // The value of a column of the row last fetched; a blob is read through `place`.
    Variant Read(const Descriptor& columns, int index, const BlobPlace& place) const;
    std::vector<Variant> ReadAll(const Descriptor& columns, const BlobPlace& place) const;

private:
    std::vector<std::vector<char>> buffers_;
    std::vector<short> nullFlags_;
    std::vector<std::string> names_;
    std::vector<int> inlineText_;  // per shown column: the column with its blob's text, or -1
};

}  // namespace qx
