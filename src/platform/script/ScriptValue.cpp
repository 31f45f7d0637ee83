/*
 * Converts between script values and host types. Factories build a ScriptValue from objects, Qt
 * dates and QVariant, and the to* methods turn the stored value into another type or throw
 * ScriptError when they cannot. Every method dispatches on type(), which is the index of the
 * alternative held in m_value, so the Type enum order must match the variant's alternative order.
 * Dates are held as Double day numbers through dateTimeToNumber and numberToDateTime. toDateTime
 * also accepts ISO strings.
 */
#include "platform/script/ScriptValue.h"

#include "platform/script/ScriptError.h"
#include "platform/script/ScriptFormat.h"
#include "platform/script/ScriptObject.h"

#include <cmath>

namespace pellar {

ScriptValue ScriptValue::fromObject(std::shared_ptr<ScriptObject> object)
{
    // A null pointer leaves the default Null value instead of an Object holding nothing, so
    // isObject() implies a non-null pointer.
    ScriptValue v;
    if (object)
        v.m_value = std::move(object);
    return v;
}

// The aliasing constructor with an empty owner gives a pointer that counts no references, so the
// value never deletes the object. A null borrowed pointer gives Null, as with the shared overload.
ScriptValue ScriptValue::fromObject(ScriptObject *borrowed)
{
    // Non-owning: the host keeps the object alive.
    return fromObject(std::shared_ptr<ScriptObject>(std::shared_ptr<ScriptObject>(), borrowed));
}

ScriptValue ScriptValue::fromDateTime(const QDateTime &value)
{
    // An invalid date-time gives Null rather than a number.
    return value.isValid() ? ScriptValue(dateTimeToNumber(value)) : ScriptValue();
}

ScriptValue ScriptValue::fromDate(const QDate &value)
{
    // A date alone becomes its midnight, so its day number has no fraction.
    return value.isValid() ? ScriptValue(dateTimeToNumber(QDateTime(value, QTime(0, 0)))) : ScriptValue();
}

ScriptValue ScriptValue::fromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QDate:
        return fromDate(value.toDate());
    case QMetaType::QDateTime:
        return fromDateTime(value.toDateTime());
    case QMetaType::QTime:
        // A time alone becomes a fraction of a day. For example, 06:00 is 21600000 ms, and
        // dividing by 86400000 gives 0.25.
        return value.toTime().msecsSinceStartOfDay() / 86400000.0;
    default:
        // Any other type falls back to QVariant's string form.
        return value.toString();
    }
}

static QString typeName(ScriptValue::Type type)
{
    switch (type) {
    case ScriptValue::Type::Null: return QStringLiteral("Null");
    case ScriptValue::Type::Bool: return QStringLiteral("Boolean");
    case ScriptValue::Type::Int: return QStringLiteral("Integer");
    case ScriptValue::Type::Double: return QStringLiteral("Double");
    case ScriptValue::Type::String: return QStringLiteral("String");
    case ScriptValue::Type::Object: return QStringLiteral("obiekt");
    }
    return {};
}

QString ScriptValue::toString() const
{
    switch (type()) {
    case Type::Null: return {};
    case Type::Bool: return boolRef() ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Int: return QString::number(intRef());
    case Type::Double: return floatToStr(doubleRef());
    case Type::String: return stringRef();
    case Type::Object: break;
    }
    throw ScriptError(QStringLiteral("Obiektu nie można zamienić na tekst"));
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. A result that fitsInt64 rejects
// throws instead of being cast.
static qint64 bankersRound(double v)
{
    const double r = std::nearbyint(v); // the default mode rounds half to even, as the scripts expect
    if (!fitsInt64(r))
        throw ScriptError(QStringLiteral("Liczba %1 poza zakresem liczb całkowitych").arg(floatToStr(v)));
    return qint64(r);
}

qint64 ScriptValue::toInt() const
{
    switch (type()) {
    case Type::Int: return intRef();
    case Type::Double: return bankersRound(doubleRef());
    case Type::Bool: return boolRef() ? 1 : 0;
    case Type::String: {
        qint64 i = 0;
        // Integer text is tried first so large integers keep full precision. Otherwise text that
        // textToFloat accepts is rounded like a Double, so text reading 2.5 gives 2.
        if (textToInt(stringRef(), &i))
            return i;
        double d = 0;
        if (textToFloat(stringRef(), &d))
            return bankersRound(d);
        throw ScriptError(QStringLiteral("'%1' nie jest poprawną liczbą całkowitą").arg(stringRef()));
    }
    default: break;
    }
    throw ScriptError(QStringLiteral("Wartości typu %1 nie można zamienić na liczbę").arg(typeName(type())));
}

double ScriptValue::toDouble() const
{
    switch (type()) {
    case Type::Int: return double(intRef());
    case Type::Double: return doubleRef();
    case Type::Bool: return boolRef() ? 1 : 0;
    case Type::String: {
        double d = 0;
        // Here the float parse comes first, and the integer parse only covers text that
        // textToFloat rejects.
        if (textToFloat(stringRef(), &d))
            return d;
        qint64 i = 0;
        if (textToInt(stringRef(), &i))
            return double(i);
        throw ScriptError(QStringLiteral("'%1' nie jest poprawną liczbą").arg(stringRef()));
    }
    default: break;
    }
    throw ScriptError(QStringLiteral("Wartości typu %1 nie można zamienić na liczbę").arg(typeName(type())));
}

bool ScriptValue::toBool() const
{
    switch (type()) {
    case Type::Bool: return boolRef();
    case Type::Int: return intRef() != 0;
    case Type::Double: return doubleRef() != 0;
    case Type::String: {
        // Trimmed and case-insensitive, so " TRUE " is true. Other text counts by its numeric
        // value, with nonzero meaning true.
        const QString t = stringRef().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (textToFloat(t, &d))
            return d != 0;
        throw ScriptError(QStringLiteral("'%1' nie jest poprawną wartością logiczną").arg(stringRef()));
    }
    default: break;
    }
    throw ScriptError(QStringLiteral("Wartości typu %1 nie można zamienić na wartość logiczną").arg(typeName(type())));
}

ScriptObject *ScriptValue::toObject() const
{
    return isObject() ? std::get<std::shared_ptr<ScriptObject>>(m_value).get() : nullptr;
}

std::shared_ptr<ScriptObject> ScriptValue::objectRef() const
{
    return isObject() ? std::get<std::shared_ptr<ScriptObject>>(m_value) : nullptr;
}

QDateTime ScriptValue::toDateTime() const
{
    if (isNull())
        return {};
    if (isString()) {
        const QDateTime dt = QDateTime::fromString(stringRef().trimmed(), Qt::ISODate);
        if (dt.isValid())
            return dt;
        const QDate d = QDate::fromString(stringRef().trimmed(), Qt::ISODate);
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    return numberToDateTime(toDouble());
}

QVariant ScriptValue::toVariant() const
{
    switch (type()) {
    case Type::Null: return {};
    case Type::Bool: return boolRef();
    case Type::Int: return intRef();
    case Type::Double: return doubleRef();
    case Type::String: return stringRef();
    case Type::Object: break;
    }
    return {};
}

QString ScriptValue::debugText() const
{
    switch (type()) {
    case Type::Null: return QStringLiteral("Null");
    // Strings are quoted so that an empty string reads differently from Null. Bool and numbers
    // show their type name before their text.
    case Type::String: return QLatin1Char('\'') + stringRef() + QLatin1Char('\'');
    case Type::Object: return QStringLiteral("<obiekt>");
    default: return typeName(type()) + QLatin1Char(' ') + toString();
    }
}

} // namespace pellar
