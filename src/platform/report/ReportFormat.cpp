/*
 * Formats report numbers and dates from pattern strings. formatValue picks formatNumber or
 * formatDate by the value's type and the pattern's letters, and otherwise falls back to the
 * value's text. formatNumber writes the decimal comma and uses a space to group thousands.
 */
#include "platform/report/ReportFormat.h"

#include <QRegularExpression>

namespace pellar {

namespace ReportFormat {

namespace {

bool isDigitPlace(QChar c)
{
    return c == u'0' || c == u'#';
}

} // namespace

// Digit places are '0' (always shown) and '#' (shown when needed). Text before the first digit
// place and after the last is copied as it is, so "0.00 zł" keeps " zł".
QString formatNumber(const ReportDecimal &value, const QString &patternIn)
{
    QString pattern = patternIn;
    const int semicolon = pattern.indexOf(QLatin1Char(';'));
    bool useNegativeSection = false;
    if (semicolon >= 0) {
        // A negative value uses a non-empty section after ';', and no minus sign is added. A zero,
        // or a pattern that ends at ';', uses the first section.
        if (value.isNegative() && semicolon + 1 < pattern.size()) {
            pattern = pattern.mid(semicolon + 1);
            useNegativeSection = true;
        } else {
            pattern = pattern.left(semicolon);
        }
    }
    int first = -1, last = -1;
    for (int i = 0; i < pattern.size(); ++i) {
        if (isDigitPlace(pattern[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return pattern; // no digit places: a literal text
    const QString prefix = pattern.left(first);
    const QString suffix = pattern.mid(last + 1);
    const QString body = pattern.mid(first, last - first + 1);
    const int point = body.indexOf(QLatin1Char('.'));
    const QString intPattern = point >= 0 ? body.left(point) : body;
    const QString fracPattern = point >= 0 ? body.mid(point + 1) : QString();
    // A comma or space among the integer places turns on grouping. Only the count of zeros sets
    // the minimum widths.
    const bool grouping = intPattern.contains(QLatin1Char(',')) || intPattern.contains(QLatin1Char(' '));
    const int minInt = int(intPattern.count(QLatin1Char('0')));
    const int minDec = int(fracPattern.count(QLatin1Char('0')));
    const int maxDec = minDec + int(fracPattern.count(QLatin1Char('#')));

    QString ip, frac;
    value.digits(maxDec, &ip, &frac);
    // Trailing zeros are trimmed down to the required decimals, so "0.0#" shows 1.50 as 1,5.
    while (frac.size() > minDec && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    if (ip.size() < minInt)
        ip = ip.rightJustified(minInt, QLatin1Char('0'));
    // For example, "1234567" gets a space at 4 and then at 1, giving "1 234 567".
    if (grouping) {
        for (int i = int(ip.size()) - 3; i > 0; i -= 3)
            ip.insert(i, QLatin1Char(' '));
    }
    QString text = ip;
    if (!frac.isEmpty())
        text += QLatin1Char(',') + frac;
    if (text.isEmpty())
        text = QStringLiteral("0");
    // The minus sign appears only if some shown digit is non-zero, so -0.001 with "0.00" prints as
    // 0,00.
    const bool shownNonZero = text.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (value.isNegative() && shownNonZero && !useNegativeSection)
        text.prepend(QLatin1Char('-'));
    return prefix + text + suffix;
}

QString formatDate(const QDateTime &value, const QString &pattern)
{
    if (!value.isValid())
        return {};
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    int i = 0;
    auto run = [&](QChar c) {
        int n = 0;
        while (i + n < pattern.size() && pattern[i + n].toLower() == c)
            ++n;
        return n;
    };
    while (i < pattern.size()) {
        const QChar c = pattern[i].toLower();
        // Letters are matched without regard to case. A run of 3 or more y gives a four-digit year
        // and shorter runs give two digits. m is the month and n the minute. Runs of 2 or more
        // give two digits, and other characters are copied.
        const int n = (c == u'y' || c == u'm' || c == u'd' || c == u'h' || c == u'n' || c == u's') ? run(c) : 0;
        if (n == 0) {
            out += pattern[i++];
            continue;
        }
        auto num = [](int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); };
        if (c == u'y')
            out += n >= 3 ? num(d.year(), 4) : num(d.year() % 100, 2);
        else if (c == u'm')
            out += num(d.month(), n >= 2 ? 2 : 1);
        else if (c == u'd')
            out += num(d.day(), n >= 2 ? 2 : 1);
        else if (c == u'h')
            out += num(t.hour(), n >= 2 ? 2 : 1);
        else if (c == u'n')
            out += num(t.minute(), n >= 2 ? 2 : 1);
        else
            out += num(t.second(), n >= 2 ? 2 : 1);
        i += n;
    }
    return out;
}

QString formatValue(const ReportValue &value, const QString &pattern)
{
    if (pattern.isEmpty())
        return value.toText();
    // A number pattern says nothing about dates and a date pattern nothing about numbers.
    if (value.type == ReportValue::Type::Number && (pattern.contains(u'0') || pattern.contains(u'#')))
        return formatNumber(value.number, pattern);
    // A date is formatted only if the pattern holds y, m or d, so a time-only pattern such as
    // "hh:nn" falls back to toText.
    if (value.type == ReportValue::Type::Date && pattern.contains(QRegularExpression(QStringLiteral("[yYmMdD]"))))
        return formatDate(value.date, pattern);
    return value.toText();
}

} // namespace ReportFormat
} // namespace pellar
