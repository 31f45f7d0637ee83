#pragma once

// The layouts of the tax-income report (Rb-PDP, kind P) and of the lost-income application
// (kind U) by reporting year, the field moves of Rb-PDP and the periods both are due in.

#include <QList>
#include <QString>
#include <QStringList>

namespace pellar {

inline const QString kNotDueInPeriod =
    QStringLiteral("Sprawozdanie nie jest obsługiwane w ustawionym okresie sprawozdawczo-budżetowym.");
inline const QString kErrorCaption = QStringLiteral("BŁĄD");

/// P and U are due only in the periods "2" and "4".
bool IsTaxFormPeriod(const QString &okres);
/// From "03" on the later layouts apply (two-digit years compared as text).
bool IsLayoutFrom2003(const QString &year2);

/// One row of Rb-PDP: fields of the three columns, empty where the row has none.
struct TaxIncomeRow
{
    QString item;
    QString caption;
    QStringList fields; ///< "Wykonanie", lowered rates, reliefs
};
QList<TaxIncomeRow> TaxIncomeRows(bool from2003);
/// The headings of the three amount columns, as the window and the printout head them.
const QStringList &TaxIncomeHeadings();
/// The fields in tab order (row by row).
QStringList TaxIncomeFields(bool from2003);
enum class TaxMove
{
    Up,
    Down,
    Next,
    Previous,
};
/// Where a key moves from a field; empty: nowhere (the field stays).
QString TaxIncomeStep(const QString &field, TaxMove move, bool from2003);

/// One field of the lost-income application.
struct LostIncomeLine
{
    QString item;
    QString field;
    QString caption;
};
struct LostIncomeSheet
{
    QString title;
    QList<LostIncomeLine> lines;
};
QList<LostIncomeSheet> LostIncomeSheets(bool from2003);
/// The columns the layout from "03" does not show (zeroed in its corrections).
const QStringList &LostIncomeHiddenFrom2003();

} // namespace pellar
