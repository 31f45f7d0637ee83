/*
 * Answers questions about reporting periods from one table of sixteen rows (four quarters, then
 * twelve months), looked up by the first character of the code. Names come straight from a row.
 * First and last days combine a row's months with the calendar year, taken as 2000 plus the
 * two-digit text. Quarter digits and month letters convert both ways through the quarter-ordered
 * letter strings, and the padding helpers clamp every length to 0..255.
 */
#include "shell/PeriodHelpers.h"

#include <algorithm>

namespace pellar {

namespace {

// One period: its code character, three spellings of its name, the months it spans (equal for a
// month) and the text of its last day.
struct PeriodRow
{
    char code;
    const char *name;
    const char *nameArabic;
    const char *nameCapital;
    int firstMonth;
    int lastMonth;
    const char *endDayText; // February's day is put in front separately
};

// The texts are the program's own; "31 sierpienia" is kept as the program has always printed it.
const PeriodRow periodTable[] = {
    {'1', "I kwartał", "1 kwartał", "I Kwartał", 1, 3, "31 marca"},
    {'2', "II kwartał", "2 kwartał", "II Kwartał", 4, 6, "30 czerwca"},
    {'3', "III kwartał", "3 kwartał", "III Kwartał", 7, 9, "30 września"},
    {'4', "IV kwartał", "4 kwartał", "IV Kwartał", 10, 12, "31 grudnia"},
    {'A', "Styczeń", "Styczeń", "Styczeń", 1, 1, "31 stycznia"},
    {'B', "Luty", "Luty", "Luty", 2, 2, "lutego"},
    {'C', "Marzec", "Marzec", "Marzec", 3, 3, "31 marca"},
    {'D', "Kwiecień", "Kwiecień", "Kwiecień", 4, 4, "30 kwietnia"},
    {'E', "Maj", "Maj", "Maj", 5, 5, "31 maja"},
    {'F', "Czerwiec", "Czerwiec", "Czerwiec", 6, 6, "30 czerwca"},
    {'G', "Lipiec", "Lipiec", "Lipiec", 7, 7, "31 lipca"},
    {'H', "Sierpień", "Sierpień", "Sierpień", 8, 8, "31 sierpienia"},
    {'I', "Wrzesień", "Wrzesień", "Wrzesień", 9, 9, "30 września"},
    {'J', "Październik", "Październik", "Październik", 10, 10, "31 października"},
    {'K', "Listopad", "Listopad", "Listopad", 11, 11, "30 listopada"},
    {'L', "Grudzień", "Grudzień", "Grudzień", 12, 12, "31 grudnia"},
};

// Only the first character is compared, so "1x" finds the first quarter; the scan stops at the
// first match in table order.
const PeriodRow *findPeriod(const QString &code)
{
    if (code.isEmpty())
        return nullptr;
    const QChar c = code.at(0);
    for (const PeriodRow &row : periodTable) {
        if (c == QLatin1Char(row.code))
            return &row;
    }
    return nullptr;
}

// 2000 + the two-digit year; 0 when the text is not a number.
int calendarYear(const QString &year)
{
    // The text is trimmed first, so " 4" gives 2004 like "04"; anything toInt rejects, an empty
    // text included, gives 0, which the callers treat as no year.
    bool ok = false;
    const int value = year.trimmed().toInt(&ok);
    return ok ? 2000 + value : 0;
}

// The month letters of each quarter, in month order.
const char *const quarterMonths[] = {"ABC", "DEF", "GHI", "JKL"};

int monthInQuarter(int subPeriod)
{
    switch (subPeriod) {
    case SubPeriodFirstMonth:
        return 0;
    case SubPeriodSecondMonth:
        return 1;
    case SubPeriodThirdMonth:
        return 2;
    default:
        return -1;
    }
}

} // namespace

QString PeriodName(const QString &code)
{
    const PeriodRow *row = findPeriod(code);
    return row ? QString::fromUtf8(row->name) : QString();
}

QString PeriodNameArabic(const QString &code)
{
    const PeriodRow *row = findPeriod(code);
    return row ? QString::fromUtf8(row->nameArabic) : QString();
}

QString PeriodNameCapital(const QString &code)
{
    const PeriodRow *row = findPeriod(code);
    return row ? QString::fromUtf8(row->nameCapital) : QString();
}

QDate PeriodFirstDay(const QString &year, const QString &code)
{
    const PeriodRow *row = findPeriod(code);
    const int calendar = calendarYear(year);
    if (!row || calendar == 0)
        return {};
    return QDate(calendar, row->firstMonth, 1);
}

QDate PeriodLastDay(const QString &year, const QString &code)
{
    const PeriodRow *row = findPeriod(code);
    const int calendar = calendarYear(year);
    if (!row || calendar == 0)
        return {};
    // The day count of the last month in that year gives the last day: year "04" with code "B"
    // gives 2004-02-29, with code "4" 2004-12-31.
    const QDate first(calendar, row->lastMonth, 1);
    return first.isValid() ? QDate(calendar, row->lastMonth, first.daysInMonth()) : QDate();
}

QDate PeriodEndNextDay(const QString &year, const QString &code)
{
    const QDate last = PeriodLastDay(year, code);
    return last.isValid() ? last.addDays(1) : QDate();
}

QString PeriodEndDayText(const QString &year, const QString &code)
{
    const PeriodRow *row = findPeriod(code);
    const int calendar = calendarYear(year);
    if (!row || calendar == 0)
        return {};
    // February's stored text has no day number; 2004 is a leap year, so year "04" gives "29
    // lutego" and "05" gives "28 lutego".
    if (row->code == 'B') {
        const int day = QDate::isLeapYear(calendar) ? 29 : 28;
        return QString::number(day) + QLatin1Char(' ') + QString::fromUtf8(row->endDayText);
    }
    return QString::fromUtf8(row->endDayText);
}

QString SubPeriodToMonthCode(const QString &code, int subPeriod)
{
    // An empty code, or a sub-period other than the three constants, returns the code as given.
    const int month = monthInQuarter(subPeriod);
    if (code.isEmpty() || month < 0)
        return code;
    const QChar c = code.at(0);
    if (c < QLatin1Char('1') || c > QLatin1Char('4'))
        return code;
    // The digit picks the quarter's letter string and the sub-period the letter in it: "2" with
    // SubPeriodSecondMonth gives "E". Only that letter is returned, whatever follows the digit.
    return QString(QLatin1Char(quarterMonths[c.unicode() - '1'][month]));
}

int ConvertedSubPeriod(const QString &code)
{
    Q_UNUSED(code);
    return 0;
}

bool MonthCodeToSubPeriod(const QString &code, QString &quarterCode, int &subPeriod)
{
    if (code.isEmpty())
        return false;
    const QChar c = code.at(0);
    // "H" is found in quarter index 2 at position 1, giving "3" and SubPeriodSecondMonth.
    for (int quarter = 0; quarter < 4; ++quarter) {
        for (int month = 0; month < 3; ++month) {
            if (c == QLatin1Char(quarterMonths[quarter][month])) {
                quarterCode = QString(QLatin1Char(char('1' + quarter)));
                subPeriod = month == 0 ? SubPeriodFirstMonth
                                       : (month == 1 ? SubPeriodSecondMonth : SubPeriodThirdMonth);
                return true;
            }
        }
    }
    // A code that is no month letter, quarter digits included, is passed back whole with
    // sub-period 0 and still counts as success.
    quarterCode = code;
    subPeriod = 0;
    return true;
}

QString FullYear(const QString &year)
{
    // The year text is not checked: "04" gives "2004", an empty text "20".
    return QStringLiteral("20") + year;
}

QString PadLeft(const QString &text, int length, QChar fill)
{
    // A negative length becomes 0, so the text comes back unchanged; PadLeft("7", 3, '0') gives
    // "007".
    length = std::clamp(length, 0, 255);
    if (text.size() >= length)
        return text;
    return QString(length - text.size(), fill) + text;
}

QString PadRight(const QString &text, int length, QChar fill)
{
    length = std::clamp(length, 0, 255);
    if (text.size() >= length)
        return text;
    return text + QString(length - text.size(), fill);
}

QString TruncateText(const QString &text, int length)
{
    // A length above 255 keeps at most 255 characters; a negative one gives an empty text.
    length = std::clamp(length, 0, 255);
    return text.left(length);
}

} // namespace pellar
