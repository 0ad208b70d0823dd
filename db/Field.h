#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "db/Currency.h"
#include "db/DateTime.h"
#include "db/Variant.h"

namespace qx {

class Statement;

// A column of the current row, or a named parameter (every occurrence of the name), of a statement.
// Readers: NULL reads as 0 / empty text / Null / 0 / 30 December 1899.
// Setters convert to the engine's type of each occurrence; empty text set into a parameter that is
// not of a text type sets NULL.
class Field {
public:
    bool IsNull() const;
    int32_t AsInteger() const;  // text is parsed as a whole number (or fails); fractions cut toward zero
    int64_t AsInt64() const;
    std::string AsText() const;
    Variant AsVariant() const;
    Currency AsCurrency() const;
    DateTime AsDateTime() const;
    double AsDouble() const;

    void SetInteger(int64_t value);
    void SetText(std::string_view value);
    void SetVariant(const Variant& value);  // Null sets NULL
    void SetCurrency(Currency value);
    void SetDate(DateTime value);
    void SetDouble(double value);
    void SetNull();

private:
    friend class Statement;
    // A reader's conversion of the value; a failure of ours names the column or parameter.
    template <typename Convert>
    auto Converted(Convert convert) const;
    Field(Statement* st, bool isParam, int id, uint64_t textVersion)
        : st_(st), isParam_(isParam), id_(id), textVersion_(textVersion) {}
    Statement* st_;
    bool isParam_;
    int id_;  // column index, or the index of a parameter name
    uint64_t textVersion_;  // the statement's text it was taken under
};

}  // namespace qx
