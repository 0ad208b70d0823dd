#include "db/InputRow.h"

#include <cstring>

#include "db/Encoding.h"
#include "db/Error.h"
#include "db/ValueConversion.h"

namespace qx {

namespace {

// Bytes of text per execution that blob markers may take as plain text.
constexpr size_t kBlobTextBudget = 32000;

bool IsTextType(int t) { return t == SQL_TEXT || t == SQL_VARYING || t == SQL_BLOB; }

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

}  // namespace

void InputRow::Bind(const Descriptor& markers) {
    inputs_.assign(markers.Count(), {});
    for (int i = 0; i < markers.Count(); ++i) {
        const XSQLVAR& v = markers[i];
        inputs_[i].declared = {BaseType(v), v.sqllen, v.sqlscale, v.sqlsubtype};
    }
}

void InputRow::Set(int marker, const Variant& value) {
    Input& in = inputs_[marker];
    const std::string* text = std::get_if<std::string>(&value);
    if (text && text->empty() && !IsTextType(in.declared.type))
        in.value = Null{};
    else
        in.value = value;
}

void InputRow::Clear() {
    for (Input& in : inputs_) in.value = Null{};
}

void InputRow::Fill(Descriptor& markers, const BlobPlace& place, bool engineMakesBlobs) {
    size_t textIntoBlobs = 0;
    for (int i = 0; i < Count(); ++i) FillOne(markers[i], inputs_[i], place, engineMakesBlobs, textIntoBlobs);
}

void InputRow::FillOne(XSQLVAR& v, Input& in, const BlobPlace& place, bool engineMakesBlobs, size_t& textIntoBlobs) {
    v.sqlind = &in.nullFlag;
    in.nullFlag = 0;
    v.sqlscale = 0;
    v.sqlsubtype = 0;
    const bool blobMarker = in.declared.type == SQL_BLOB;
    auto scalar = [&](int type, const void* bytes, short length, short scale = 0) {
        std::memcpy(in.scalar, bytes, static_cast<size_t>(length));
        v.sqltype = static_cast<short>(type | 1);
        v.sqllen = length;
        v.sqlscale = scale;
        v.sqldata = in.scalar;
    };
    auto blobId = [&](ISC_QUAD id) {
        in.blob = id;
        v.sqltype = SQL_BLOB | 1;
        v.sqllen = sizeof(ISC_QUAD);
        v.sqldata = reinterpret_cast<char*>(&in.blob);
    };
    auto text = [&](const std::string& s) {
        // Short text goes into a blob as text where the engine makes the blob: through a server that
        // saves the round trips of creating, writing and closing one. The budget keeps the whole
        // message well inside its 64 KB.
        if (blobMarker && (!engineMakesBlobs || s.size() > kBlobTextBudget - textIntoBlobs)) {
            blobId(WriteBlob(place, s));
            return;
        }
        if (blobMarker) textIntoBlobs += s.size();
        if (s.size() > 32767)
            throw Error(ToCp1251("Текст длиннее 32767 байт нельзя передать параметром запроса."), {}, place.name);
        v.sqltype = SQL_TEXT | 1;
        v.sqllen = static_cast<short>(s.size());
        v.sqldata = const_cast<char*>(s.data());
    };
    if (blobMarker && !IsNull(in.value) && !std::holds_alternative<std::string>(in.value)) {
        in.text = ToText(in.value);  // a blob takes the value's text
        text(in.text);
        return;
    }
    std::visit(Overloaded{
                   [&](Null) {
                       in.nullFlag = -1;
                       // A blob is a quad in the message whatever its indicator: through a server the
                       // wire format has the 8 bytes, and a shorter field shifts every later one.
                       if (blobMarker) {
                           blobId({});
                       } else {
                           v.sqltype = SQL_TEXT | 1;
                           v.sqllen = 0;
                           v.sqldata = in.scalar;
                       }
                   },
                   [&](int64_t x) { scalar(SQL_INT64, &x, 8); },
                   [&](double x) { scalar(SQL_DOUBLE, &x, 8); },
                   [&](const Currency& c) { scalar(SQL_INT64, &c.units, 8, -4); },
                   [&](const std::string& s) { text(s); },
                   [&](const DateTime& t) {
                       const ISC_TIMESTAMP ts{t.day, t.timeOfDay};
                       scalar(SQL_TIMESTAMP, &ts, sizeof ts);
                   },
               },
               in.value);
}

}  // namespace qx
