#include "shell/ReportDates.h"

#include "shell/PeriodHelpers.h"

namespace pellar {

namespace {

QDate periodEndNextDay(const QString &year, const QString &code)
{
    const QDate next = PeriodEndNextDay(year, code);
    if (!next.isValid())
        throw PeriodDateError(year, code);
    return next;
}

} // namespace

PeriodDateError::PeriodDateError(const QString &year, const QString &code)
    : std::invalid_argument(QStringLiteral("Nieprawidłowy okres sprawozdawczy: rok \"%1\", okres \"%2\".")
                                .arg(year, code)
                                .toStdString())
{
}

QDateTime DefaultReportDateOf(const QString &year, const QString &code, const QDateTime &now)
{
    // A report date is a day, as the approval stores it: the time of day is not kept.
    const QDateTime periodEnd = periodEndNextDay(year, code).startOfDay();
    const QDateTime today = now.date().startOfDay();
    return today > periodEnd ? today : periodEnd;
}

QDate LatestReportDate(const QString &year, const QString &code)
{
    // Five years on, counted from the year of the day after the period: a December or fourth
    // quarter thus runs to 31 January seven calendar years later (December 2004: 2011-01-31).
    const int y = periodEndNextDay(year, code).year() + 5;
    switch (code.at(0).unicode()) {
    case '1':
    case 'C':
    case 'D':
        return QDate(y, 4, 30);
    case '2':
    case 'F':
    case 'G':
        return QDate(y, 7, 31);
    case '3':
    case 'I':
    case 'J':
        return QDate(y, 10, 31);
    case '4':
    case 'L':
        return QDate(y + 1, 1, 31);
    case 'A':
        return QDate(y, 1, 31);
    case 'B':
        return QDate(y, 3, 1).addDays(-1);
    case 'E':
        return QDate(y, 5, 31);
    case 'H':
        return QDate(y, 8, 31);
    case 'K':
        return QDate(y, 11, 30);
    default:
        throw PeriodDateError(year, code);
    }
}

QString CheckReportDateOf(const QString &year, const QString &code, const QDateTime &date)
{
    // No date at all is not a date before the period's end: say what it is.
    if (!date.isValid())
        return kReportDateEmpty;
    QString message;
    if (date < periodEndNextDay(year, code).startOfDay())
        message = kReportDateBeforePeriodEnd;
    if (date.date() > LatestReportDate(year, code))
        message = kReportDateTooLate;
    return message;
}

} // namespace pellar
