#include "platform/data/Money.h"

#include <charconv>
#include <cmath>

namespace pellar {

namespace {

// Beyond this the grosze would not fit comfortably in 64 bits after a few sums.
constexpr int MaxIntegerDigits = 15;

std::optional<Money> parseDecimal(QStringView text)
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
                if (fractionDigits < 3)
                    fraction[fractionDigits] = d;
                ++fractionDigits;
            } else {
                if (significantDigits > 0 || d != 0)
                    ++significantDigits;
                if (significantDigits > MaxIntegerDigits)
                    return std::nullopt;
                whole = whole * 10 + d;
            }
        } else if ((c == u',' || c == u'.') && !seenSeparator) {
            seenSeparator = true;
        } else {
            return std::nullopt;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    qint64 grosze = whole * 100 + fraction[0] * 10 + fraction[1];
    if (fraction[2] >= 5) // half away from zero: the sign is applied afterwards
        ++grosze;
    return Money::fromGrosze(negative ? -grosze : grosze);
}

} // namespace

std::optional<Money> Money::parse(const QString &text)
{
    QString compact;
    compact.reserve(text.size());
    bool hasDigit = false;
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QLatin1Char('\t'))
            continue;
        if (c.isDigit())
            hasDigit = true;
        compact.append(c);
    }
    if (!hasDigit)
        return std::nullopt;
    return parseDecimal(compact);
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
    const double product = double(m_grosze) * factor;
    const auto viaText = fromDouble(product / 100.0);
    return viaText ? *viaText : Money(qint64(std::round(product)));
}

QString Money::toString() const
{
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
