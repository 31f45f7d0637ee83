#pragma once

#include "platform/report/ReportDecimal.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace pellar {

// One value of a report expression.
struct ReportValue
{
    enum class Type { Null, Number, String, Date, Bool };

    Type type = Type::Null;
    ReportDecimal number;
    QString string;
    QDateTime date;
    bool boolean = false;

    static ReportValue null() { return {}; }
    static ReportValue fromNumber(const ReportDecimal &n)
    {
        ReportValue v;
        v.type = Type::Number;
        v.number = n;
        return v;
    }
    static ReportValue fromString(const QString &s)
    {
        ReportValue v;
        v.type = Type::String;
        v.string = s;
        return v;
    }
    static ReportValue fromBool(bool b)
    {
        ReportValue v;
        v.type = Type::Bool;
        v.boolean = b;
        return v;
    }
    static ReportValue fromDate(const QDateTime &d)
    {
        ReportValue v;
        v.type = Type::Date;
        v.date = d;
        return v;
    }
    // Numbers of any kind (int, double, ReportDecimal, Money as grosze) become exact decimals.
    static ReportValue fromVariant(const QVariant &variant);

    bool isNull() const { return type == Type::Null; }
    // A number, a text that reads as a number, a Boolean as 1/0; false otherwise.
    bool toNumber(ReportDecimal *out) const;
    bool toBool() const;
    // Plain text without a display format: numbers with a comma ("12,5"), dates "yyyy-mm-dd".
    QString toText() const;
};

} // namespace pellar
