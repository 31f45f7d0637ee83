/*
 * Tests the report-date rules for a period named by a two-digit year and a one-character code: the
 * default date, the latest accepted date, the check that returns an error text or an empty string,
 * and the exact texts of those messages. Unknown codes make both the default and the check throw
 * PeriodDateError.
 */
#include "shell/ReportDates.h"

#include <gtest/gtest.h>

using namespace pellar;

namespace {

// Hour and minute default to midnight, so most cases are a bare day.
QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// A report date is a day: the time of day of "now" is not kept.
TEST(ReportDates, DefaultIsTheDayAfterThePeriodOrToday)
{
    struct Case
    {
        const char *year;
        const char *code;
        QDateTime now;
        QDateTime expected;
    };
    // The default is the day after the period ends unless "now" is later: code "1" of 2004 ends on
    // 31 March, so 15 March gives 1 April, while 2 April 10:30 gives 2 April 00:00.
    const Case cases[] = {
        {"04", "1", at(2004, 3, 15, 12), at(2004, 4, 1)},
        {"04", "1", at(2004, 4, 2, 10, 30), at(2004, 4, 2)},
        {"04", "B", at(2004, 1, 5), at(2004, 3, 1)}, // leap year: February has 29 days
        {"03", "B", at(2003, 1, 5), at(2003, 3, 1)},
        {"04", "L", at(2004, 12, 1), at(2005, 1, 1)},
        {"04", "4", at(2005, 1, 1), at(2005, 1, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.year) + "/" + c.code);
        EXPECT_EQ(DefaultReportDateOf(QString::fromLatin1(c.year), QString::fromLatin1(c.code), c.now),
                  c.expected);
    }
}

TEST(ReportDates, LatestAcceptedDateFiveYearsOn)
{
    // Five years on, each code's limit is the last day of the month after its period ends, e.g.
    // "1" ends in March 2004 and gives 30 April 2009.
    const std::pair<const char *, QDate> cases[] = {
        {"1", QDate(2009, 4, 30)},  {"C", QDate(2009, 4, 30)},  {"D", QDate(2009, 4, 30)},
        {"2", QDate(2009, 7, 31)},  {"F", QDate(2009, 7, 31)},  {"G", QDate(2009, 7, 31)},
        {"3", QDate(2009, 10, 31)}, {"I", QDate(2009, 10, 31)}, {"J", QDate(2009, 10, 31)},
        {"4", QDate(2011, 1, 31)},  {"L", QDate(2011, 1, 31)},  {"A", QDate(2009, 1, 31)},
        {"B", QDate(2009, 2, 28)},  {"E", QDate(2009, 5, 31)},  {"H", QDate(2009, 8, 31)},
        {"K", QDate(2009, 11, 30)},
    };
    for (const auto &[code, expected] : cases)
        EXPECT_EQ(LatestReportDate(QStringLiteral("04"), QString::fromLatin1(code)), expected) << code;
    // A leap year five years on keeps 29 February.
    EXPECT_EQ(LatestReportDate(QStringLiteral("07"), QStringLiteral("B")), QDate(2012, 2, 29));
}

TEST(ReportDates, CheckRefusesDatesOutsideThePeriodsWindow)
{
    struct Case
    {
        const char *code;
        QDateTime date;
        QString message;
    };
    // The lower bound is exact to the minute, but 30 April 2009 at 18:00 still passes, so only the
    // day counts at the upper bound.
    const Case cases[] = {
        {"1", at(2004, 3, 31, 23, 59), kReportDateBeforePeriodEnd},
        {"1", at(2004, 4, 1), QString()},
        {"1", at(2009, 4, 30, 18), QString()},
        {"1", at(2009, 5, 1), kReportDateTooLate},
        {"L", at(2011, 1, 31), QString()},
        {"L", at(2011, 2, 1), kReportDateTooLate},
        {"L", at(2004, 12, 31), kReportDateBeforePeriodEnd},
        {"1", QDateTime(), kReportDateEmpty}, // no date is said to be none, not one too early
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(CheckReportDateOf(QStringLiteral("04"), QString::fromLatin1(c.code), c.date), c.message);
    }
}

TEST(ReportDates, MessagesAreExact)
{
    EXPECT_EQ(kReportDateBeforePeriodEnd,
              QStringLiteral("Błąd! Data sprawozdania przed końcem okresu sprawozdawczego"));
    EXPECT_EQ(kReportDateTooLate,
              QStringLiteral("Błąd! Data sprawozdania z okresu późniejszego niż wymagany rozporządzeniem"));
    EXPECT_EQ(kReportDateChangeCancelled, QStringLiteral(". Zmiana w dacie anulowana."));
    EXPECT_EQ(kReportDateEmpty, QStringLiteral("Błąd! Data sprawozdania jest pusta"));
}

TEST(ReportDates, UnknownPeriodCodeIsAnError)
{
    // An empty code, digits outside 1 to 4 and letters after L are all refused.
    for (const char *code : {"", "0", "5", "M", "x"}) {
        EXPECT_THROW(DefaultReportDateOf(QStringLiteral("04"), QString::fromLatin1(code)), PeriodDateError)
            << code;
        EXPECT_THROW(CheckReportDateOf(QStringLiteral("04"), QString::fromLatin1(code), at(2004, 6, 1)),
                     PeriodDateError)
            << code;
    }
}

} // namespace
