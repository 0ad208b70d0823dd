#pragma once
#include <vector>

#include "db/Blob.h"
#include "db/Descriptor.h"
#include "db/MarkerType.h"
#include "db/Variant.h"

namespace qx {

// The values set on a statement's markers, and how they reach the engine.
class InputRow {
public:
    using Declared = MarkerType;

    // One value per marker, NULL to start with; the engine's declared type of each is remembered.
    void Bind(const Descriptor& markers);
    int Count() const { return static_cast<int>(inputs_.size()); }

    // Empty text set into a marker that is not of a text type sets NULL.
    void Set(int marker, const Variant& value);
    const Variant& Get(int marker) const { return inputs_[marker].value; }
    const Declared& DeclaredAt(int marker) const { return inputs_[marker].declared; }
    void Clear();

    // Lays every value into `markers` in a form the engine converts itself. A blob marker takes text
    // as text when the engine makes blobs from it (within a budget that keeps the message small);
    // otherwise the blob is written first through `place`.
    void Fill(Descriptor& markers, const BlobPlace& place, bool engineMakesBlobs);

private:
    struct Input {
        Declared declared;     // what the engine described for the marker
        Variant value;         // what was set
        std::string text;      // a non-text value set into a blob marker, as text
        char scalar[8] = {};
        ISC_QUAD blob{};
        short nullFlag = -1;
    };
    void FillOne(XSQLVAR& v, Input& in, const BlobPlace& place, bool engineMakesBlobs, size_t& textIntoBlobs);
    std::vector<Input> inputs_;
};

}  // namespace qx
