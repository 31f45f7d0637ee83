#pragma once

// Report kind codes (TYPSPR) with their data tables and kind predicates, and the small flag,
// list and field helpers that go with them. Code comparisons are exact (case-sensitive).

#include <QString>
#include <QStringList>

class QSqlQuery;
class QSqlRecord;

namespace pellar {

// The data table of a kind ("D" -> "ZqD2", "BILL" -> "ZqBILJ"...); empty for any other code.
QString ReportKindToTable(const QString &kind);

bool IsBalanceKind(const QString &kind); // BILS, BILB, BILJ, BILL
bool IsDebtKind(const QString &kind);    // PRBN, PRBZ
bool IsRb50Kind(const QString &kind);    // RB50, RBZZ
bool IsRbKind(const QString &kind);      // begins with "RB"
bool IsRb3xKind(const QString &kind);    // begins with "RB3"
bool IsRbOrDebtKind(const QString &kind);
bool IsBasicReportKind(const QString &kind); // Rb-3x, or D, W, F, Z, N, P, U
// The income report with four-digit paragraphs: kind "D" from the year "04" on (text order).
bool IsIncomeKind2004(const QString &year, const QString &period, const QString &kind);
// "Edycja" for "M", "Import" for "D", "Imp. z Wom" for "Z"; empty otherwise.
QString DataSourceText(const QString &source);

// True only for exactly "T".
bool IsFlagT(const QString &flag);
QString BoolToTN(bool value);

// Clears the list and adds the ";"-separated items of the text, each trimmed of blanks and
// control characters. A final ";" adds no empty item; an empty text gives an empty list.
void SplitSemicolonList(QStringList &list, const QString &text);

// True when one of the fields has exactly that name (case-sensitive).
bool QueryHasField(const QSqlQuery &query, const QString &fieldName);
bool QueryHasField(const QSqlRecord &record, const QString &fieldName);

} // namespace pellar
