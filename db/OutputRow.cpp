/*
 * Gives a statement's column descriptors buffers to fetch into and turns the bytes found there
 * into Variant values. Bind comes first, as it stores the addresses of the buffers and null flags
 * in the descriptor. FoldInlineText may then hide the trailing text columns, and Read decodes a
 * column by its type, opening a blob only when no inline text came for it.
 */
#include "db/OutputRow.h"

#include <cmath>
#include <cstring>
#include <fmt/format.h>

#include "db/Encoding.h"
#include "db/Error.h"

namespace qx {

namespace {

template <typename T>
T Load(const char* data) {
    // Copied rather than cast, since a char buffer promises no alignment for T.
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// Integer of an engine's scaled type as a value.
Variant Scaled(int64_t raw, int scale) {
    if (scale == 0) return raw;
    // Scale is a power of ten. Finer than four decimals becomes a double, with a double's
    // rounding: 12345 at scale -5 gives about 0.12345.
    if (scale >= -4) return Currency::FromScaled(raw, scale);
    return static_cast<double>(raw) * std::pow(10.0, scale);
}

}  // namespace

void OutputRow::Bind(Descriptor& columns) {
    const int n = columns.Count();
    // The descriptor will hold raw pointers into both vectors, so they get their full size before
    // the loop and must not be resized while it is in use.
    buffers_.assign(n, {});
    nullFlags_.assign(n, 0);
    names_.clear();
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = columns[i];
        size_t size = static_cast<size_t>(v.sqllen);
        switch (BaseType(v)) {
            // The text follows a two-byte length: for sqllen 10 that is 12 bytes, 20 with the
            // spare 8 added below.
            case SQL_VARYING: size = v.sqllen + sizeof(short); break;
            case SQL_BLOB: case SQL_ARRAY: case SQL_QUAD: size = sizeof(ISC_QUAD); break;
            default: break;
        }
        buffers_[i].assign(size + 8, 0);
        v.sqldata = buffers_[i].data();
        v.sqlind = &nullFlags_[i];
        v.sqltype |= 1;  // always ask for the indicator
        names_.emplace_back(v.aliasname, v.aliasname_length);
    }
    inlineText_.assign(n, -1);
}

void OutputRow::FoldInlineText(int shown, const std::vector<int>& inlineOf) {
    // With shown = 3 and inlineOf = {2}, column 2 takes its text from column 3. Buffers and null
    // flags of the hidden columns stay, because the descriptor still points at them.
    for (size_t k = 0; k < inlineOf.size(); ++k) inlineText_[inlineOf[k]] = shown + static_cast<int>(k);
    names_.resize(shown);
    inlineText_.resize(shown);
}

Variant OutputRow::Read(const Descriptor& columns, int index, const BlobPlace& place) const {
    if (const int text = inlineText_[index]; text >= 0) {
        const XSQLVAR& t = columns[text];
        // A NULL here does not tell a long blob from a missing one, so the blob column itself
        // decides below.
        if (!(t.sqlind && *t.sqlind < 0)) return std::string(t.sqldata + sizeof(short), static_cast<size_t>(Load<short>(t.sqldata)));
    }
    const XSQLVAR& v = columns[index];
    if (v.sqlind && *v.sqlind < 0) return Null{};
    const char* d = v.sqldata;
    switch (BaseType(v)) {
        case SQL_TEXT: {  // fixed-length text comes padded with blanks
            std::string_view s(d, static_cast<size_t>(v.sqllen));
            size_t e = s.size();
            while (e > 0 && s[e - 1] == ' ') --e;
            return std::string(s.substr(0, e));
        }
        case SQL_VARYING: return std::string(d + sizeof(short), static_cast<size_t>(Load<short>(d)));
        case SQL_SHORT: return Scaled(Load<short>(d), v.sqlscale);
        case SQL_LONG: return Scaled(Load<int32_t>(d), v.sqlscale);
        case SQL_INT64: return Scaled(Load<int64_t>(d), v.sqlscale);
        case SQL_FLOAT: return static_cast<double>(Load<float>(d));
        case SQL_DOUBLE:
        case SQL_D_FLOAT: return Load<double>(d);
        case SQL_TIMESTAMP: {
            const auto ts = Load<ISC_TIMESTAMP>(d);
            return DateTime{ts.timestamp_date, ts.timestamp_time};
        }
        case SQL_TYPE_DATE: return DateTime{Load<ISC_DATE>(d), 0};
        case SQL_TYPE_TIME: return DateTime{DateTime::kZeroDay, Load<ISC_TIME>(d)};
        case SQL_BOOLEAN: return static_cast<int64_t>(*d != 0);
        case SQL_BLOB: return ReadBlob(place, Load<ISC_QUAD>(d));
        default:
            throw Error(ToCp1251("Колонка ") + names_[index] +
                        ToCp1251(fmt::format(" имеет тип {}, который эта программа не читает.", BaseType(v))),
                        {}, place.name);
    }
}

std::vector<Variant> OutputRow::ReadAll(const Descriptor& columns, const BlobPlace& place) const {
    std::vector<Variant> row;
    row.reserve(names_.size());
    // Counts by names_, which FoldInlineText has cut, so hidden columns are left out.
    for (int i = 0; i < static_cast<int>(names_.size()); ++i) row.push_back(Read(columns, i, place));
    return row;
}

}  // namespace qx
