/*
 * Fixed-point decimals held as a signed 128-bit count of units, with Scale decimals per whole
 * unit. fromString and the static add, subtract, multiply and divide return false on bad input or
 * overflow and then leave the output untouched; the operators wrap them and give a
 * default-constructed value on failure. Rounding is half away from zero throughout.
 */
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

// A value handed over in a QVariant reads as its decimal text (the amount readers take it so).
[[maybe_unused]] const bool kConvertsToText =
    QMetaType::registerConverter<ReportDecimal, QString>(&ReportDecimal::toString);

// Integer division rounding half away from zero.
__int128 divRound(__int128 a, __int128 b)
{
    // The result's sign comes from the operands' signs; the division runs on unsigned magnitudes
    // so the most negative value can be negated.
    const bool negative = (a < 0) != (b < 0);
    using U = unsigned __int128;
    const U ua = a < 0 ? 0 - U(a) : U(a);
    const U ub = b < 0 ? 0 - U(b) : U(b);
    U q = ua / ub;
    // Comparing the remainder with divisor minus remainder tests remainder*2 >= divisor without a
    // doubling that could overflow: 7/2 gives quotient 3, remainder 1, 1 >= 1, so 4; -5/2 gives
    // -3.
    if ((ua % ub) >= ub - ua % ub) // the remainder is at least half the divisor
        ++q;
    return negative ? __int128(0 - q) : __int128(q);
}

QString toDigits(unsigned __int128 v)
{
    // Zero is handled apart because the loop would leave the string empty; other values are built
    // least significant digit first by prepending.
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
    // NaN and infinities give the default value.
    if (!std::isfinite(value))
        return {};
    // Through the shortest decimal text, so 0.1 stays 0.1 and not 0.1000000000000000055...
    ReportDecimal d;
    // When the text does not parse, such as "1e+300" with an exponent beyond 30, d keeps its
    // default value.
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
    // Digits on both sides of one '.' build a single mantissa while fraction digits are counted;
    // from the 31st fraction digit on, digits are skipped, and a second '.' or any other character
    // ends the scan.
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
            // A mantissa above 10^36 fails the parse, so the multiplication above stays within 128
            // bits.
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
    // Anything after the digits must be an exponent marker and a whole number within plus or minus
    // 30; "12x" fails.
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
    // For "1.5e2": mantissa 15, one fraction digit, exponent 2, so shift is Scale + 1 and the
    // units are 15 times 10^(Scale+1), that is 150 whole units.
    if (shift >= 0) {
        if (shift > 36 || mantissa > pow10(37 - shift))
            return false;
        units = mantissa * pow10(shift);
    } else {
        // Excess decimals are divided off with rounding; beyond 36 places the mantissa, at most
        // 10^36, rounds to zero.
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
    __int128 r;
    // When rounding away from zero would overflow, the value is cut toward zero to a multiple of
    // step instead.
    if (__builtin_mul_overflow(divRound(m_units, step), step, &r))
        r = m_units - m_units % step; // rounding up would leave the mantissa's range
    return raw(r);
}

void ReportDecimal::digits(int decimals, QString *integerPart, QString *fraction) const
{
    decimals = qBound(0, decimals, Scale);
    const ReportDecimal r = rounded(decimals);
    const auto a = r.m_units < 0 ? 0 - (unsigned __int128)(r.m_units) : (unsigned __int128)(r.m_units);
    *integerPart = toDigits(a / One);
    // The fraction is padded on the left to Scale digits before it is cut to decimals; rounded()
    // has already zeroed the digits cut off.
    QString frac = toDigits(a % One).rightJustified(Scale, QLatin1Char('0'));
    *fraction = frac.left(decimals);
}

QString ReportDecimal::toString() const
{
    QString ip, frac;
    digits(Scale, &ip, &frac);
    // Trailing zeros go, so a whole value prints without a point, such as 2 rather than 2.000.
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString s = ip;
    if (!frac.isEmpty())
        s += QLatin1Char('.') + frac;
    if (m_units < 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

namespace {

using U128 = unsigned __int128;
constexpr __int128 MaxUnits = __int128(~U128(0) >> 1);

U128 magnitude(__int128 v)
{
    return v < 0 ? U128(0) - U128(v) : U128(v);
}

// The signed result of a magnitude, when it fits.
bool signedUnits(U128 magnitude, bool negative, __int128 *out)
{
    // The magnitude of the most negative 128-bit value is refused too, so results stay within plus
    // or minus MaxUnits.
    if (magnitude > U128(MaxUnits))
        return false;
    *out = negative ? -__int128(magnitude) : __int128(magnitude);
    return true;
}

} // namespace

bool ReportDecimal::add(const ReportDecimal &a, const ReportDecimal &b, ReportDecimal *out)
{
    __int128 r;
    if (__builtin_add_overflow(a.m_units, b.m_units, &r))
        return false;
    *out = raw(r);
    return true;
}

bool ReportDecimal::subtract(const ReportDecimal &a, const ReportDecimal &b, ReportDecimal *out)
{
    __int128 r;
    if (__builtin_sub_overflow(a.m_units, b.m_units, &r))
        return false;
    *out = raw(r);
    return true;
}

bool ReportDecimal::multiply(const ReportDecimal &a, const ReportDecimal &b, ReportDecimal *out)
{
    // (aw + ap/One) * (bw + bp/One) in units: every partial product checked, as the whole product
    // of two mantissas does not fit in 128 bits even when the result does.
    const U128 one = U128(One);
    const U128 x = magnitude(a.m_units), y = magnitude(b.m_units);
    // Each magnitude splits into whole units and the part below one.
    const U128 xw = x / one, xp = x % one, yw = y / one, yp = y % one;
    U128 ww, wp, pw, sum;
    const U128 pp = xp * yp; // below 10^20
    // The product of the two parts is in units squared; dividing by one brings it back to units,
    // rounded half up on the magnitude.
    U128 ppUnits = pp / one;
    if ((pp % one) * 2 >= one)
        ++ppUnits;
    if (__builtin_mul_overflow(xw, yw, &ww) || __builtin_mul_overflow(ww, one, &ww)
        || __builtin_mul_overflow(xw, yp, &wp) || __builtin_mul_overflow(xp, yw, &pw)
        || __builtin_add_overflow(ww, wp, &sum) || __builtin_add_overflow(sum, pw, &sum)
        || __builtin_add_overflow(sum, ppUnits, &sum))
        return false;
    __int128 r;
    if (!signedUnits(sum, (a.m_units < 0) != (b.m_units < 0), &r))
        return false;
    *out = raw(r);
    return true;
}

bool ReportDecimal::divide(const ReportDecimal &a, const ReportDecimal &b, ReportDecimal *out)
{
    if (b.m_units == 0)
        return false;
    // Long division: the whole quotient, then Scale decimals digit by digit, then the rounding.
    U128 x = magnitude(a.m_units), y = magnitude(b.m_units);
    U128 q = x / y, r = x % y;
    // Divisor and remainder are both shifted right by four bits so that ten times the remainder
    // fits.
    if (y > (~U128(0)) / 10) {
        // Ten times the remainder would not fit; a divisor this large loses nothing in the decimals kept.
        y >>= 4;
        r >>= 4;
    }
    // Each pass appends one decimal digit to q: for 1/3 the passes give 3, 33, 333 and so on, with
    // the remainder staying the same.
    for (int i = 0; i < Scale; ++i) {
        if (__builtin_mul_overflow(q, U128(10), &q))
            return false;
        r *= 10;
        if (__builtin_add_overflow(q, r / y, &q))
            return false;
        r %= y;
    }
    if (r * 2 >= y && __builtin_add_overflow(q, U128(1), &q))
        return false;
    __int128 units;
    if (!signedUnits(q, (a.m_units < 0) != (b.m_units < 0), &units))
        return false;
    *out = raw(units);
    return true;
}

ReportDecimal ReportDecimal::operator+(const ReportDecimal &o) const
{
    ReportDecimal r;
    add(*this, o, &r);
    return r;
}

ReportDecimal ReportDecimal::operator-(const ReportDecimal &o) const
{
    ReportDecimal r;
    subtract(*this, o, &r);
    return r;
}

ReportDecimal ReportDecimal::operator-() const
{
    return *this == ReportDecimal() ? *this : ReportDecimal() - *this;
}

ReportDecimal ReportDecimal::operator*(const ReportDecimal &o) const
{
    ReportDecimal r;
    multiply(*this, o, &r);
    return r;
}

ReportDecimal ReportDecimal::operator/(const ReportDecimal &o) const
{
    ReportDecimal r;
    divide(*this, o, &r);
    return r;
}

} // namespace pellar
