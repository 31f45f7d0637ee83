/*
 * Converts report values between kinds: numbers for calculations, truth values, printed text, and
 * values taken from QVariant data. Each conversion switches on the value's type, so every kind has
 * a defined result, and the return after each switch covers values outside the enum. Printed
 * numbers use a decimal comma, and dates use a year-month-day pattern through
 * ReportFormat::formatDate.
 */
#include "platform/report/ReportValue.h"

#include "platform/data/Money.h"
#include "platform/report/ReportFormat.h"

namespace pellar {

// Null reads as zero and true as one. A date has no number: it returns false and leaves *out
// unchanged. For text, success is whatever ReportDecimal::fromString reports.
bool ReportValue::toNumber(ReportDecimal *out) const
{
    switch (type) {
    case Type::Number:
        *out = number;
        return true;
    case Type::Bool:
        *out = ReportDecimal::fromInt(boolean ? 1 : 0);
        return true;
    case Type::String:
        return ReportDecimal::fromString(string, out);
    case Type::Null:
        *out = ReportDecimal();
        return true;
    case Type::Date:
        return false;
    }
    return false;
}

bool ReportValue::toBool() const
{
    switch (type) {
    case Type::Bool:
        return boolean;
    case Type::Number:
        return !number.isZero();
    case Type::String:
        // Only "true" or "T" in any case, or exactly "1", are true; "tak", "yes" and "0" are
        // false.
        return string.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || string == QLatin1String("1")
               || string.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
    case Type::Date:
        return date.isValid();
    case Type::Null:
        return false;
    }
    return false;
}

QString ReportValue::toText() const
{
    switch (type) {
    case Type::Null:
        return {};
    case Type::String:
        return string;
    case Type::Bool:
        return boolean ? QStringLiteral("Tak") : QStringLiteral("Nie");
    case Type::Number:
        // Every '.' in the number's text becomes ',', the decimal comma of the printouts.
        return number.toString().replace(QLatin1Char('.'), QLatin1Char(','));
    case Type::Date:
        // A time of exactly midnight prints the date alone; any other time adds hours, minutes and
        // seconds.
        return ReportFormat::formatDate(date, date.time() == QTime(0, 0) ? QStringLiteral("yyyy-mm-dd")
                                                                           : QStringLiteral("yyyy-mm-dd hh:nn:ss"));
    }
    return {};
}

ReportValue ReportValue::fromVariant(const QVariant &variant)
{
    // Invalid and null variants become null before any type check.
    if (!variant.isValid() || variant.isNull())
        return null();
    const int id = variant.metaType().id();
    if (id == qMetaTypeId<ReportDecimal>())
        return fromNumber(variant.value<ReportDecimal>());
    // Money is carried over through its amount in grosze.
    if (id == qMetaTypeId<Money>())
        return fromNumber(ReportDecimal::fromGrosze(variant.value<Money>().grosze()));
    switch (id) {
    case QMetaType::Bool:
        return fromBool(variant.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        // Every integer kind goes through toLongLong into a whole decimal.
        return fromNumber(ReportDecimal::fromInt(variant.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return fromNumber(ReportDecimal::fromDouble(variant.toDouble()));
    case QMetaType::QDate:
        // A plain date becomes midnight, so toText prints it without a time.
        return fromDate(QDateTime(variant.toDate(), QTime(0, 0)));
    case QMetaType::QDateTime:
        return fromDate(variant.toDateTime());
    default:
        break;
    }
    // Any other type becomes text when it converts to QString; otherwise it becomes null.
    if (variant.canConvert<QString>())
        return fromString(variant.toString());
    return null();
}

} // namespace pellar
