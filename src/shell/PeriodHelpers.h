#pragma once

// Reporting periods: names, first and last days, month letters and quarter sub-periods,
// and the padding of short texts. Stateless; nothing here shows a message.
//
// A period code is one character: "1".."4" the quarters, "A".."L" the months. Only the first
// character of a code text counts; an empty text is no code. A year is the two-digit text ROK
// ("04"), the calendar year being 2000 + its number. A null QDate stands for "no date".

#include <QChar>
#include <QDate>
#include <QString>

namespace pellar {

// Sub-periods marking the first, second and third month of a quarter held by the quarter's digit.
inline constexpr int SubPeriodFirstMonth = -200;
inline constexpr int SubPeriodSecondMonth = -100;
inline constexpr int SubPeriodThirdMonth = -50;

// "I kwartał", "Styczeń"...; empty for an empty or unknown code.
QString PeriodName(const QString &code);
// "1 kwartał", "Styczeń"...
QString PeriodNameArabic(const QString &code);
// "I Kwartał", "Styczeń"...
QString PeriodNameCapital(const QString &code);

// First and last day of the period; null for an unknown code or a year that is not a number.
QDate PeriodFirstDay(const QString &year, const QString &code);
QDate PeriodLastDay(const QString &year, const QString &code);
// The day after the last day (the instant the period ends); null when the last day is.
QDate PeriodEndNextDay(const QString &year, const QString &code);
// "31 marca", "29 lutego"...; empty for an unknown code or a year that is not a number.
QString PeriodEndDayText(const QString &year, const QString &code);

// A quarter digit with sub-period -200/-100/-50 becomes the letter of that month of the quarter;
// every other pair returns the code unchanged.
QString SubPeriodToMonthCode(const QString &code, int subPeriod);
// The sub-period that goes with a code converted by SubPeriodToMonthCode.
int ConvertedSubPeriod(const QString &code);
// A month letter becomes its quarter digit and -200/-100/-50; any other code itself and 0.
// False for an empty code, the outputs then untouched.
bool MonthCodeToSubPeriod(const QString &code, QString &quarterCode, int &subPeriod);
// "20" followed by the two-digit year.
QString FullYear(const QString &year);

// Fill characters put before (PadLeft) or after (PadRight) the text up to the length; a text
// already that long is returned unchanged. Lengths are 0 to 255.
QString PadLeft(const QString &text, int length, QChar fill);
QString PadRight(const QString &text, int length, QChar fill);
// The first length characters of the text.
QString TruncateText(const QString &text, int length);

} // namespace pellar

// The kind, flag, folder and transaction helpers are reached through this header as well.
#include "shell/FolderHelpers.h"
#include "shell/ReportKinds.h"
