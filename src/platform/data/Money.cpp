/*
 * Turns typed text, driver values and doubles into Money, and Money back into text. Every parse
 * ends in parseDecimal, which keeps three fraction digits and rounds on the third. parseWithBlanks
 * first drops group blanks, and text with an exponent is first spelled out by plainDecimalText.
 * Doubles are written by std::to_chars in fixed form, and those shortest round-tripping digits are
 * parsed as text, so no binary rounding reaches the grosze. Typed amounts may have 15 whole digits
 * and stored ones 16.
 */
#include "platform/data/Money.h"

#include <charconv>
#include <cmath>

namespace pellar {

namespace {

// Beyond this the grosze would not fit comfortably in 64 bits after a few sums.
constexpr int MaxIntegerDigits = 15;
// What a NUMERIC(18,2) column holds.
constexpr int MaxStoredIntegerDigits = 16;

// Reads an optional sign, whole digits and at most one comma or dot; the magnitude is built first
// and the sign applied last. E.g. "-12,345" gives whole 12 and fraction {3,4,5}, so 1234 grosze,
// rounded up to 1235 by the third digit, then -1235.
std::optional<Money> parseDecimal(QStringView text, int maxIntegerDigits = MaxIntegerDigits)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 whole = 0;
    int significantDigits = 0;
    int fraction[3] = {0, 0, 0};
    int fractionDigits = 0;
    bool anyDigit = false;
    bool seenSeparator = false;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            anyDigit = true;
            const int d = c - u'0';
            if (seenSeparator) {
                // Only three fraction digits are kept; later ones must still be digits but cannot
                // change the result, so "1,0049" gives 100 grosze.
                if (fractionDigits < 3)
                    fraction[fractionDigits] = d;
                ++fractionDigits;
            } else {
                // Leading zeros are not counted, so "0000012" has 2 significant digits and passes
                // any limit.
                if (significantDigits > 0 || d != 0)
                    ++significantDigits;
                if (significantDigits > maxIntegerDigits)
                    return std::nullopt;
                whole = whole * 10 + d;
            }
        } else if ((c == u',' || c == u'.') && !seenSeparator) {
            seenSeparator = true;
        } else {
            return std::nullopt;
        }
    }
    // A sign or separator alone is refused; "5," is 500 grosze and ",5" is 50.
    if (!anyDigit)
        return std::nullopt;
    qint64 grosze = whole * 100 + fraction[0] * 10 + fraction[1];
    if (fraction[2] >= 5) // half away from zero: the sign is applied afterwards
        ++grosze;
    return Money::fromGrosze(negative ? -grosze : grosze);
}

std::optional<Money> parseWithBlanks(const QString &text, int maxIntegerDigits)
{
    QString compact;
    compact.reserve(text.size());
    bool hasDigit = false;
    // White space around the text is no part of it: a cell copied from a spreadsheet ends in a
    // line break.
    for (const QChar c : text.trimmed()) {
        // These blanks are dropped anywhere in the text, so "1 234,56" is parsed as "1234,56".
        if (c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QLatin1Char('\t'))
            continue;
        if (c.isDigit())
            hasDigit = true;
        compact.append(c);
    }
    if (!hasDigit)
        return std::nullopt;
    return parseDecimal(compact, maxIntegerDigits);
}

bool hasExponent(QStringView text)
{
    return text.contains(QLatin1Char('e'), Qt::CaseInsensitive);
}

// Exponent text is spelled out digit for digit before parsing; plainDecimalText refuses blanks or
// a comma inside it.
std::optional<Money> fromDecimalText(const QString &text)
{
    if (!hasExponent(text))
        return parseWithBlanks(text, MaxStoredIntegerDigits);
    const QString plain = plainDecimalText(text);
    if (plain.isEmpty())
        return std::nullopt;
    return parseDecimal(plain, MaxStoredIntegerDigits);
}

} // namespace

// Splits the mantissa into digits and the place of its point, moves the point by the exponent and
// pads with zeros. E.g. "1e-05": digits "1", point at 1, moved to -4, so four zeros are prepended
// and the point sits at 0, giving whole "0" and fraction "00001".
QString plainDecimalText(const QString &text)
{
    const QString t = text.trimmed();
    if (!hasExponent(t))
        return t;
    qsizetype i = 0;
    const qsizetype n = t.size();
    QString sign;
    if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        if (t[i] == QLatin1Char('-'))
            sign = QStringLiteral("-");
        ++i;
    }
    // The mantissa's digits and how many of them stand before its point.
    QString digits;
    qsizetype pointAt = -1;
    for (; i < n && t[i] != QLatin1Char('e') && t[i] != QLatin1Char('E'); ++i) {
        // Only ASCII digits and one dot are accepted before the exponent; anything else makes the
        // text no number.
        if (t[i].isDigit() && t[i].unicode() < 128)
            digits += t[i];
        else if (t[i] == QLatin1Char('.') && pointAt < 0)
            pointAt = digits.size();
        else
            return {};
    }
    // A mantissa without digits, or an 'e' with nothing after it, is no number.
    if (digits.isEmpty() || i + 1 >= n)
        return {};
    bool ok = false;
    const int exponent = t.mid(i + 1).toInt(&ok);
    // Far beyond any amount: refused rather than spelled out as thousands of zeros.
    if (!ok || exponent > 40 || exponent < -40)
        return {};
    if (pointAt < 0)
        pointAt = digits.size();
    pointAt += exponent;
    if (pointAt <= 0) {
        digits.prepend(QString(-pointAt, QLatin1Char('0')));
        pointAt = 0;
    } else if (pointAt > digits.size()) {
        digits.append(QString(pointAt - digits.size(), QLatin1Char('0')));
    }
    QString whole = digits.left(pointAt);
    QString fraction = digits.mid(pointAt);
    // Leading zeros of the whole part and trailing zeros of the fraction go, so "1.50e1" gives
    // digits "150" with the point at 2, and the result "15".
    while (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // A zero drops its sign: "-0e3" gives "0".
    const bool zero = whole == QLatin1String("0") && fraction.isEmpty();
    return (zero ? QString() : sign) + whole + (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
}

// Only string values containing an exponent are rewritten; a string that plainDecimalText refuses
// is handed back unchanged.
QVariant plainNumericValue(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    if (!hasExponent(text))
        return value;
    const QString plain = plainDecimalText(text);
    return plain.isEmpty() ? value : QVariant(plain);
}

std::optional<Money> Money::fromValue(const QVariant &value)
{
    // One rule whatever the type: at most the 16 whole digits of a NUMERIC(18,2) column.
    constexpr quint64 kLargestWhole = 9'999'999'999'999'999ULL;
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::SChar: {
        // Whole złoty: the bound of sixteen nines keeps the grosze, at most about 1e18, inside
        // qint64.
        const qint64 whole = value.toLongLong();
        if (whole < -qint64(kLargestWhole) || whole > qint64(kLargestWhole))
            return std::nullopt;
        return Money::fromGrosze(whole * 100);
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar: {
        const quint64 whole = value.toULongLong();
        if (whole > kLargestWhole)
            return std::nullopt;
        return Money::fromGrosze(qint64(whole) * 100);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Values at or past 1e17 are refused before formatting; below that, parseDecimal's
        // 16-digit limit decides, so 2e16 is refused there.
        if (!std::isfinite(d) || std::fabs(d) >= 1e17)
            return std::nullopt;
        char buffer[512];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);
        if (result.ec != std::errc())
            return std::nullopt;
        return parseDecimal(QString::fromLatin1(buffer, result.ptr - buffer), MaxStoredIntegerDigits);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return fromDecimalText(value.toString());
    default:
        // A decimal type of another library (the reports' exact decimal) as its decimal text.
        if (value.metaType().id() >= QMetaType::User &&
            QMetaType::canConvert(value.metaType(), QMetaType::fromType<QString>()))
            return fromDecimalText(value.toString());
        return std::nullopt;
    }
}

std::optional<Money> Money::parse(const QString &text)
{
    // Typed text is limited to 15 whole digits, one fewer than a stored value.
    return parseWithBlanks(text, MaxIntegerDigits);
}

std::optional<Money> Money::fromDouble(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        return std::nullopt;
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return std::nullopt;
    return parseDecimal(QString::fromLatin1(buffer, result.ptr - buffer));
}

Money Money::multipliedBy(double factor) const
{
    // The product is in grosze; dividing by 100 and going through fromDouble rounds on its
    // shortest decimal form, e.g. 1 grosz times 0.5 gives 0.005, which rounds to 1 grosz. Products
    // beyond fromDouble's range fall back to std::round, which also rounds half away from zero.
    const double product = double(m_grosze) * factor;
    const auto viaText = fromDouble(product / 100.0);
    return viaText ? *viaText : Money(qint64(std::round(product)));
}

QString Money::toString() const
{
    // Works on the magnitude so that the remainder's two digits never carry a sign: -5 grosze
    // gives "0" and "05", then "-0.05".
    const qint64 magnitude = m_grosze < 0 ? -m_grosze : m_grosze;
    QString text = QString::number(magnitude / 100) + QLatin1Char('.') +
                   QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    if (m_grosze < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString Money::format(bool groupThousands, QChar decimalSeparator) const
{
    const qint64 magnitude = m_grosze < 0 ? -m_grosze : m_grosze;
    QString whole = QString::number(magnitude / 100);
    if (groupThousands) {
        // Blanks are inserted from the right so the earlier positions stay valid: "1234567"
        // becomes "1234 567", then "1 234 567".
        for (qsizetype pos = whole.size() - 3; pos > 0; pos -= 3)
            whole.insert(pos, QLatin1Char(' '));
    }
    QString text =
        whole + decimalSeparator + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    if (m_grosze < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

} // namespace pellar
