#include "platform/report/ReportDecimal.h"

#include <cmath>

namespace pellar {

namespace {

constexpr __int128 pow10(int n)
{
    __int128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

constexpr __int128 One = pow10(ReportDecimal::Scale);

// Integer division rounding half away from zero.
__int128 divRound(__int128 a, __int128 b)
{
    const bool negative = (a < 0) != (b < 0);
    const __int128 ua = a < 0 ? -a : a;
    const __int128 ub = b < 0 ? -b : b;
    __int128 q = ua / ub;
    if ((ua % ub) * 2 >= ub)
        ++q;
    return negative ? -q : q;
}

QString toDigits(__int128 v)
{
    if (v == 0)
        return QStringLiteral("0");
    QString s;
    while (v > 0) {
        s.prepend(QChar(u'0' + int(v % 10)));
        v /= 10;
    }
    return s;
}

} // namespace

ReportDecimal ReportDecimal::fromInt(qint64 value)
{
    return raw(__int128(value) * One);
}

ReportDecimal ReportDecimal::fromGrosze(qint64 grosze)
{
    return raw(__int128(grosze) * pow10(Scale - 2));
}

ReportDecimal ReportDecimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return {};
    // Through the shortest decimal text, so 0.1 stays 0.1 and not 0.1000000000000000055...
    ReportDecimal d;
    fromString(QString::number(value, 'g', 15), &d);
    return d;
}

bool ReportDecimal::fromString(const QString &input, ReportDecimal *out)
{
    QString text = input.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.isEmpty())
        return false;
    int pos = 0;
    bool negative = false;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++pos;
    }
    __int128 mantissa = 0;
    int fractionDigits = 0;
    bool anyDigit = false, inFraction = false;
    int dropped = 0; // digits beyond what the mantissa keeps, for rounding
    int firstDropped = -1;
    for (; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (c.isDigit()) {
            anyDigit = true;
            if (inFraction && fractionDigits >= 30) {
                if (firstDropped < 0)
                    firstDropped = c.digitValue();
                ++dropped;
                continue;
            }
            mantissa = mantissa * 10 + c.digitValue();
            if (inFraction)
                ++fractionDigits;
            if (mantissa > pow10(36))
                return false;
        } else if (c == u'.' && !inFraction) {
            inFraction = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return false;
    int exponent = 0;
    if (pos < text.size()) {
        if (text[pos] != u'e' && text[pos] != u'E')
            return false;
        bool ok = false;
        exponent = text.mid(pos + 1).toInt(&ok);
        if (!ok || exponent > 30 || exponent < -30)
            return false;
    }
    Q_UNUSED(dropped);
    // value = mantissa * 10^(exponent - fractionDigits); keep Scale decimals.
    const int shift = exponent - fractionDigits + Scale;
    __int128 units;
    if (shift >= 0) {
        if (shift > 36 || mantissa > pow10(37 - shift))
            return false;
        units = mantissa * pow10(shift);
    } else {
        units = -shift > 36 ? 0 : divRound(mantissa, pow10(-shift));
    }
    *out = raw(negative ? -units : units);
    return true;
}

double ReportDecimal::toDouble() const
{
    return double(m_units) / double(One);
}

ReportDecimal ReportDecimal::rounded(int decimals) const
{
    decimals = qBound(0, decimals, Scale);
    const __int128 step = pow10(Scale - decimals);
    return raw(divRound(m_units, step) * step);
}

void ReportDecimal::digits(int decimals, QString *integerPart, QString *fraction) const
{
    decimals = qBound(0, decimals, Scale);
    const ReportDecimal r = rounded(decimals);
    const __int128 a = r.m_units < 0 ? -r.m_units : r.m_units;
    *integerPart = toDigits(a / One);
    QString frac = toDigits(a % One).rightJustified(Scale, QLatin1Char('0'));
    *fraction = frac.left(decimals);
}

QString ReportDecimal::toString() const
{
    QString ip, frac;
    digits(Scale, &ip, &frac);
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString s = ip;
    if (!frac.isEmpty())
        s += QLatin1Char('.') + frac;
    if (m_units < 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

ReportDecimal ReportDecimal::operator*(const ReportDecimal &o) const
{
    // Split so that the product of two large amounts does not leave 128 bits.
    const __int128 whole = m_units / One, part = m_units % One;
    return raw(whole * o.m_units + divRound(part * o.m_units, One));
}

ReportDecimal ReportDecimal::operator/(const ReportDecimal &o) const
{
    if (o.m_units == 0)
        return {};
    return raw(divRound(m_units * One, o.m_units));
}

} // namespace pellar
