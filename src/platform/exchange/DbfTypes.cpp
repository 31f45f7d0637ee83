/*
 * Parses, rescales, compares and prints exact decimal numbers, each held as a 64-bit count of
 * 10^-scale units, and forms dBASE column names. parse builds the units and scale from text;
 * unitsAtScale converts to another scale only when no digit is lost and nothing overflows, and
 * operator== compares through it.
 */
#include "platform/exchange/DbfTypes.h"

#include <limits>

namespace pellar {

namespace {

constexpr int MaxDigits = 18; // every 18-digit number fits in qint64

bool multiplyByPowerOf10(qint64 &value, int power)
{
    for (int i = 0; i < power; ++i) {
        // Checks before each multiply so the value never overflows: 10^18 is above the qint64
        // maximum divided by 10, so raising it once more returns false.
        if (value > std::numeric_limits<qint64>::max() / 10 || value < std::numeric_limits<qint64>::min() / 10)
            return false;
        value *= 10;
    }
    return true;
}

} // namespace

QString dbfFieldName(const QString &name)
{
    return name.trimmed().left(10).toUpper();
}

std::optional<DbfDecimal> DbfDecimal::parse(QStringView text)
{
    text = text.trimmed();
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    qint64 units = 0;
    int scale = 0;
    int digits = 0;
    bool seenDot = false;
    for (; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (c == u'.') {
            if (seenDot)
                return std::nullopt;
            seenDot = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Leading zeros are not counted, so "0000.5" has one significant digit; only significant
        // digits count toward the limit, which keeps units below 10^18.
        if (digits > 0 || c != u'0')
            ++digits;
        if (digits > MaxDigits)
            return std::nullopt;
        units = units * 10 + (c.unicode() - u'0');
        if (seenDot)
            ++scale;
    }
    // At least one digit somewhere: "-", "." and "" are not numbers.
    const qsizetype signLength = (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) ? 1 : 0;
    // Counts the characters left after the sign and the dot; every other character was a digit, so
    // a positive count means at least one digit.
    if (text.size() - signLength - (seenDot ? 1 : 0) <= 0)
        return std::nullopt;
    // Each digit after the dot added one to scale: "-12.50" gives units -1250 with scale 2.
    return DbfDecimal(negative ? -units : units, scale);
}

std::optional<qint64> DbfDecimal::unitsAtScale(int scale) const
{
    qint64 value = m_units;
    if (scale >= m_scale) {
        if (!multiplyByPowerOf10(value, scale - m_scale))
            return std::nullopt;
        return value;
    }
    // The remainder test also works for negative units, since a nonzero last digit gives a nonzero
    // remainder of either sign.
    for (int i = scale; i < m_scale; ++i) {
        if (value % 10 != 0)
            return std::nullopt;
        value /= 10;
    }
    return value;
}

QString DbfDecimal::toString() const
{
    const bool negative = m_units < 0;
    // Through unsigned so that the smallest qint64 has a magnitude too.
    const quint64 magnitude = negative ? quint64(0) - quint64(m_units) : quint64(m_units);
    QString digits = QString::number(magnitude);
    if (m_scale > 0) {
        // Left-pads with zeros so at least one digit precedes the dot: units 5 at scale 2 become
        // "005", then "0.05".
        if (digits.size() <= m_scale)
            digits = QString(m_scale - digits.size() + 1, u'0') + digits;
        digits.insert(digits.size() - m_scale, u'.');
    }
    return negative ? u'-' + digits : digits;
}

bool DbfDecimal::operator==(const DbfDecimal &other) const
{
    // Compares at the larger scale, where neither side drops digits; if scaling up overflows, the
    // values count as unequal.
    const int scale = std::max(m_scale, other.m_scale);
    const auto a = unitsAtScale(scale);
    const auto b = other.unitsAtScale(scale);
    return a && b && *a == *b;
}

} // namespace pellar
