#pragma once

// Report dates of a reporting period: the date proposed for a new report and the check of a
// date entered by the operator. The year is the two-digit text ROK, the code a period code.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <stdexcept>

namespace pellar {

inline const QString kReportDateBeforePeriodEnd =
    QStringLiteral("Błąd! Data sprawozdania przed końcem okresu sprawozdawczego");
inline const QString kReportDateTooLate =
    QStringLiteral("Błąd! Data sprawozdania z okresu późniejszego niż wymagany rozporządzeniem");
/// What the forms append to a refused date before showing it.
inline const QString kReportDateEmpty = QStringLiteral("Błąd! Data sprawozdania jest pusta");
inline const QString kReportDateChangeCancelled = QStringLiteral(". Zmiana w dacie anulowana.");

/// A period code (or year) that has no last day.
class PeriodDateError : public std::invalid_argument
{
public:
    explicit PeriodDateError(const QString &year, const QString &code);
};

/// The day after the period's last day at midnight, or the day of `now` (at midnight) when that
/// is later.
/// Throws PeriodDateError for a code other than "1".."4", "A".."L".
QDateTime DefaultReportDateOf(const QString &year, const QString &code,
                              const QDateTime &now = QDateTime::currentDateTime());

/// The latest report date the regulation accepts for the period (five years on).
QDate LatestReportDate(const QString &year, const QString &code);

/// Empty when the date is acceptable as the report date of a report of the period, otherwise
/// the message. Only the day counts: any time on the last accepted day is accepted.
QString CheckReportDateOf(const QString &year, const QString &code, const QDateTime &date);

} // namespace pellar
