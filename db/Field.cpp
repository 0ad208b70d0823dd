/*
 * Reads and writes one column or parameter through its statement: a field holds no value, just an
 * index and the version of the text it was taken under. Both directions have the statement check
 * that version before the index is used. The typed readers convert what AsVariant gives, and the
 * typed setters wrap their argument and end in SetVariant.
 */
#include "db/Field.h"

#include <limits>

#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Statement.h"
#include "db/ValueConversion.h"

namespace qx {

Variant Field::AsVariant() const {
    st_->CheckField(textVersion_);
    return isParam_ ? st_->ParamValue(id_) : st_->ColumnValue(id_);
}

bool Field::IsNull() const { return qx::IsNull(AsVariant()); }

template <typename Convert>
auto Field::Converted(Convert convert) const {
    // Read outside the try, so that a failure to get the value is not blamed on the value's
    // conversion.
    const Variant value = AsVariant();
    try {
        return convert(value);
    } catch (const Error& e) {
        // Our own conversion failed: the column or parameter is named, so that the row's is.
        if (!e.EngineCodes().empty() || !e.Column().empty()) throw;
        throw e.InColumn(st_->FieldName(isParam_, id_));
    }
}

int32_t Field::AsInteger() const {
    return Converted([](const Variant& v) {
        const int64_t value = ToInt64(v);
        // The range is checked on all 64 bits before the cast, which would otherwise drop the high
        // ones: 4294967297 would read as 1.
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
            throw Error(ToCp1251("Значение ") + std::to_string(value) + ToCp1251(" не умещается в целое число"));
        return static_cast<int32_t>(value);
    });
}

int64_t Field::AsInt64() const { return Converted(ToInt64); }
std::string Field::AsText() const { return Converted(ToText); }
Currency Field::AsCurrency() const { return Converted(ToCurrency); }
DateTime Field::AsDateTime() const { return Converted(ToDateTime); }
double Field::AsDouble() const { return Converted(ToDouble); }

void Field::SetVariant(const Variant& value) {
    if (!isParam_) throw Error(ToCp1251("Колонке результата запроса нельзя присвоить значение."));
    st_->CheckField(textVersion_);
    st_->SetParamValue(id_, value);
}

void Field::SetInteger(int64_t value) { SetVariant(Variant(value)); }
void Field::SetText(std::string_view value) { SetVariant(Variant(std::string(value))); }
void Field::SetCurrency(Currency value) { SetVariant(Variant(value)); }
void Field::SetDate(DateTime value) { SetVariant(Variant(value)); }
void Field::SetDouble(double value) { SetVariant(Variant(value)); }
void Field::SetNull() { SetVariant(Variant(Null{})); }

}  // namespace qx
