/*
 * Text conversions of the script language: numbers to and from text, fixed and pattern number
 * formatting, date serial numbers and date patterns. Every routine reads the single ScriptFormat
 * from scriptFormat() when it is called, so changing its separators changes all later output and
 * parsing. fixedDigits is the common rounding step. formatFixed, formatFloat and roundHalfAway all
 * start from its unsigned digit text, which always uses '.' as the point.
 */
#include "platform/script/ScriptFormat.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellar {

ScriptFormat &scriptFormat()
{
    static ScriptFormat format;
    return format;
}

QString floatToStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");
    // Example: 1e20 gives "1e+20", which becomes mantissa "1" plus exponent "E20". 1.5e-7 gives
    // "1.5e-07", which becomes "1,5E-7" with the default comma.
    QString text = QString::number(value, 'g', 15);
    QString exponent;
    const int e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        int power = text.mid(e + 1).toInt();
        exponent = QStringLiteral("E") + QString::number(power);
        text.truncate(e);
    }
    text.replace(QLatin1Char('.'), scriptFormat().decimalSeparator);
    return text + exponent;
}

bool textToFloat(const QString &text, double *value)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Both the configured separator and a comma become a point, so "1,5" and "1.5" both read as
    // 1.5.
    t.replace(scriptFormat().decimalSeparator, QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // Only digits, the point, signs and exponent letters pass, so "inf", "nan", inner spaces and
    // thousands separators are rejected before Qt parses the text.
    for (QChar c : t) {
        if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+')
              || c == QLatin1Char('e') || c == QLatin1Char('E')))
            return false;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok)
        *value = v;
    return ok;
}

bool textToInt(const QString &text, qint64 *value)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    int base = 10;
    // Example: "-$FF" sets negative, switches to base 16 and leaves "FF", which reads as 255, so
    // the result is -255.
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    const auto isDigit = [base](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (base == 16 && ((c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                               (c >= QLatin1Char('A') && c <= QLatin1Char('F'))));
    };
    if (t.isEmpty() || !std::all_of(t.cbegin(), t.cend(), isDigit))
        return false;
    // The magnitude is read unsigned: the smallest Int64 has no positive counterpart.
    bool ok = false;
    const quint64 magnitude = t.toULongLong(&ok, base);
    // The negative limit is one larger: "-9223372036854775808" has magnitude 2^63, and 0 -
    // magnitude gives the bit pattern of the smallest Int64.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    if (!ok || magnitude > limit)
        return false;
    *value = negative ? qint64(0 - magnitude) : qint64(magnitude);
    return true;
}

// Fixed-point text of |value| with the given decimals, rounded half away from zero on the
// value's 15 significant digits, so 2.675 prints as 2.68 as an accountant expects.
static QString fixedDigits(double value, int decimals)
{
    value = std::fabs(value);
    if (decimals < 0)
        decimals = 0;
    if (value == 0 || !std::isfinite(value))
        return decimals ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0");
    // Example: 2.675 gives "2.67500000000000e+00" (15 significant digits), so digits is
    // "267500000000000", exponent 0, intDigits 1 and keep 3. digits[3] is '5', so the digits
    // become "268" and the result is 2.68.
    const QString sci = QString::number(value, 'e', 14);
    const int e = sci.indexOf(QLatin1Char('e'));
    QString digits = sci.left(e);
    digits.remove(QLatin1Char('.'));
    int exponent = sci.mid(e + 1).toInt();
    int intDigits = exponent + 1; // digits before the point
    const int keep = intDigits + decimals;
    // Example: 0.0004 with 2 decimals has intDigits -3 and keep -1, so it rounds to zero.
    if (keep < 0)
        return fixedDigits(0, decimals);
    if (keep < digits.size()) {
        const bool up = digits[keep] >= QLatin1Char('5');
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            // Carry through trailing nines: 9.996 with 2 decimals keeps "999", which turns into
            // "000". No digit is left to raise, so '1' is prepended and intDigits grows to 2,
            // giving 10.00.
            while (i >= 0 && digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
                --i;
            }
            if (i >= 0) {
                digits[i] = QChar(digits[i].unicode() + 1);
            } else {
                digits.prepend(QLatin1Char('1'));
                ++intDigits;
            }
        }
    }
    // Place the point; pad with zeros on either side.
    QString intPart, fracPart;
    // With keep 0, 0.006 at 2 decimals keeps no digit and rounds up to "1" with intDigits -1, so
    // the fraction is "0" + "1" and the result is 0.01.
    if (intDigits <= 0) {
        intPart = QStringLiteral("0");
        fracPart = QString(-intDigits, QLatin1Char('0')) + digits;
    } else {
        if (digits.size() < intDigits)
            digits += QString(intDigits - digits.size(), QLatin1Char('0'));
        intPart = digits.left(intDigits);
        fracPart = digits.mid(intDigits);
    }
    if (fracPart.size() < decimals)
        fracPart += QString(decimals - fracPart.size(), QLatin1Char('0'));
    fracPart.truncate(decimals);
    return decimals ? intPart + QLatin1Char('.') + fracPart : intPart;
}

double roundHalfAway(double value, int decimals)
{
    const double r = fixedDigits(value, decimals).toDouble();
    return value < 0 ? -r : r;
}

static QString groupThousands(const QString &intPart)
{
    QString out;
    const int n = intPart.size();
    for (int i = 0; i < n; ++i) {
        // A separator goes before each digit whose remaining count is a multiple of three:
        // "1234567" becomes 1, 234, 567 joined by the separator.
        if (i > 0 && (n - i) % 3 == 0)
            out += scriptFormat().thousandSeparator;
        out += intPart[i];
    }
    return out;
}

// The point is ignored, so "0.00" counts as zero and a small negative value that rounds to nothing
// prints without a minus.
static bool isZeroText(const QString &digits)
{
    for (QChar c : digits)
        if (c.isDigit() && c != QLatin1Char('0'))
            return false;
    return true;
}

QString formatFixed(double value, int decimals, bool thousands)
{
    const QString fixed = fixedDigits(value, decimals);
    const int point = fixed.indexOf(QLatin1Char('.'));
    QString intPart = point < 0 ? fixed : fixed.left(point);
    const QString fracPart = point < 0 ? QString() : fixed.mid(point + 1);
    if (thousands)
        intPart = groupThousands(intPart);
    QString out = intPart;
    if (!fracPart.isEmpty())
        out += scriptFormat().decimalSeparator + fracPart;
    if (value < 0 && !isZeroText(fixed))
        out.prepend(QLatin1Char('-'));
    return out;
}

static QStringList splitSections(const QString &format)
{
    // Splits at ';' outside quotes, keeping the quote characters for formatFloat:
    // "0.00;(0.00);'zero'" gives three sections.
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

QString formatFloat(const QString &format, double value)
{
    if (format.isEmpty())
        return floatToStr(value);
    const QStringList sections = splitSections(format);
    // The second section serves negatives and brings its own sign marks, so no minus is written.
    // The third serves exact zero. An absent or empty section falls back to the first.
    QString section = sections[0];
    bool writeSign = true;
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        section = sections[1];
        writeSign = false;
    } else if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        section = sections[2];
    }

    QString prefix, suffix;
    int intZeros = 0, fracZeros = 0, fracHashes = 0;
    bool seenPlaceholder = false, seenPoint = false, thousands = false;
    QChar quote;
    // Quoted text and any other character are literals: they go to the prefix before the first
    // placeholder or point, and to the suffix after it. A ',' anywhere only turns on grouping, and
    // a '#' before the point adds nothing to the counts.
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (seenPlaceholder ? suffix : prefix) += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            seenPlaceholder = true;
            if (seenPoint)
                (c == QLatin1Char('0') ? fracZeros : fracHashes) += 1;
            else if (c == QLatin1Char('0'))
                ++intZeros;
        } else if (c == QLatin1Char('.')) {
            seenPoint = true;
            seenPlaceholder = true;
        } else if (c == QLatin1Char(',')) {
            thousands = true;
        } else {
            (seenPlaceholder ? suffix : prefix) += c;
        }
    }
    // A section without placeholders prints only its literal text, not the number.
    if (!seenPlaceholder)
        return prefix + suffix;

    // Example: '#,##0.0#' with 1234.5 rounds to "1234.50". The trailing zero beyond the one
    // required '0' is chopped, and grouping gives 1 234,5 with the default separators.
    const QString fixed = fixedDigits(value, fracZeros + fracHashes);
    const int point = fixed.indexOf(QLatin1Char('.'));
    QString intPart = point < 0 ? fixed : fixed.left(point);
    QString fracPart = point < 0 ? QString() : fixed.mid(point + 1);
    while (fracPart.size() > fracZeros && fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    // With no '0' before the point, a zero integer part vanishes, so '#.##' prints 0.5 as ",5".
    if (intPart == QLatin1String("0") && intZeros == 0)
        intPart.clear();
    if (intPart.size() < intZeros)
        intPart.prepend(QString(intZeros - intPart.size(), QLatin1Char('0')));
    if (thousands)
        intPart = groupThousands(intPart);
    QString number = intPart;
    if (!fracPart.isEmpty())
        number += scriptFormat().decimalSeparator + fracPart;
    const bool negative = value < 0 && !isZeroText(fixed) && writeSign;
    return (negative ? QStringLiteral("-") : QString()) + prefix + number + suffix;
}

static const QDateTime &epoch()
{
    static const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return base;
}

double dateTimeToNumber(const QDateTime &value)
{
    const qint64 days = epoch().date().daysTo(value.date());
    // Only the date and time-of-day parts count: two days after day zero at noon gives 2.5.
    return double(days) + value.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime numberToDateTime(double value)
{
    // floor keeps the fraction non-negative, so -0.25 is the day before day zero at 18:00.
    const double days = std::floor(value);
    qint64 ms = qint64(std::llround((value - days) * 86400000.0));
    // QTime::addMSecs wraps past midnight, so a fraction that rounds to a full day would give
    // midnight of the same day; it is held at the last millisecond instead.
    if (ms >= 86400000)
        ms = 86399999;
    return QDateTime(epoch().date().addDays(qint64(days)), QTime(0, 0).addMSecs(int(ms)));
}

QString formatDateTime(const QString &format, const QDateTime &value)
{
    // Month and day names always come from the Polish locale, whatever the system locale is.
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    const QDate d = value.date();
    const QTime t = value.time();
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    QString out;
    bool afterHour = false;
    const int n = format.size();
    for (int i = 0; i < n;) {
        const QChar c = format[i];
        const QChar lc = c.toLower();
        // run counts the following characters that are equal ignoring case, so "yyyy" and "YYyy"
        // are both one token of length 4.
        int run = 1;
        while (i + run < n && format[i + run].toLower() == lc)
            ++run;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int end = format.indexOf(c, i + 1);
            if (end < 0)
                end = n;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // Tested before the letters so that the 'm' of "am/pm" is not taken for a month.
        if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        bool hour = false;
        switch (lc.unicode()) {
        case 'y':
            out += run >= 3 ? QString::number(d.year()) : two(d.year() % 100);
            break;
        case 'm':
            // A run of one or two m means minutes when the previous token was an hour, so "hh:mm"
            // shows minutes while "dd/mm" shows the month.
            if (afterHour && run <= 2)
                out += run == 2 ? two(t.minute()) : QString::number(t.minute());
            else if (run >= 4)
                out += polish.standaloneMonthName(d.month(), QLocale::LongFormat);
            else if (run == 3)
                out += polish.standaloneMonthName(d.month(), QLocale::ShortFormat);
            else
                out += run == 2 ? two(d.month()) : QString::number(d.month());
            break;
        case 'd':
            // Five or more d expand the short date format recursively; four and three give the
            // long and short weekday name.
            if (run >= 5)
                out += formatDateTime(scriptFormat().shortDateFormat, value);
            else if (run == 4)
                out += polish.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (run == 3)
                out += polish.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += run == 2 ? two(d.day()) : QString::number(d.day());
            break;
        case 'h':
            out += run >= 2 ? two(t.hour()) : QString::number(t.hour());
            hour = true;
            break;
        case 'n':
            out += run >= 2 ? two(t.minute()) : QString::number(t.minute());
            break;
        case 's':
            out += run >= 2 ? two(t.second()) : QString::number(t.second());
            break;
        case 'z':
            out += run >= 3 ? QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'))
                            : QString::number(t.msec());
            break;
        case 'c':
            // The short date, followed by the long time only when the time is not exactly
            // midnight.
            out += formatDateTime(scriptFormat().shortDateFormat, value);
            if (t.msecsSinceStartOfDay() != 0)
                out += QLatin1Char(' ') + formatDateTime(scriptFormat().longTimeFormat, value);
            break;
        case '/':
            out += QString(run, scriptFormat().dateSeparator);
            break;
        case ':':
            out += QString(run, scriptFormat().timeSeparator);
            break;
        default:
            out += format.mid(i, run);
            break;
        }
        // Spaces and colons leave the hour flag as it is; every other token sets it to whether
        // that token was an hour.
        if (lc != QLatin1Char(' ') && lc != QLatin1Char(':'))
            afterHour = hour;
        i += run;
    }
    return out;
}

} // namespace pellar
