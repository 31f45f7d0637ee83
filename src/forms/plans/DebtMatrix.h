#pragma once

// The fixed amount tables of the debt reports (Rb-Z, Rb-N and their public-debt pair): rows with
// their captions, columns with a two-level header, the stored field of each cell and its tab
// order (down each column). One table drives the window, the saving and the printout.

#include "platform/data/MemTable.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace pellar {

struct DebtMatrixRow
{
    QString code;    ///< stored row code ("E41", "F7")
    QString printed; ///< number printed on the form ("F2." for stored F7), empty: the caption has it
    QString caption; ///< caption lines separated by "\n"
};

struct DebtMatrixColumn
{
    QString suffix;   ///< field suffix, empty for the total column
    QString group;    ///< upper header level (neighbours with the same group share one caption)
    QString subgroup; ///< middle level, likewise; empty: the lower header reaches up to the group
    QString header;   ///< lower header lines separated by "\n"
};

struct DebtMatrix
{
    QString name;
    QString rowsHeader = QStringLiteral("Wyszczególnienie");
    QList<DebtMatrixRow> rows;
    QList<DebtMatrixColumn> columns;

    QString field(int row, int column) const { return rows.at(row).code + columns.at(column).suffix; }
    /// Down each column: row r of column c comes at rows * c + r.
    int tabOrder(int row, int column) const { return int(rows.size()) * column + row; }
    int cellCount() const { return int(rows.size() * columns.size()); }
    /// The field of a tab order, empty when out of range.
    QString fieldAtTabOrder(int tabOrder) const;
    /// Stored order: row by row, within a row column by column.
    QStringList fields() const;
    QString firstField() const { return field(0, 0); }
    QString lastField() const { return field(int(rows.size()) - 1, int(columns.size()) - 1); }
};

/// Rb-Z debt titles E..E41 and PRBZ's matrix E.
const DebtMatrix &LiabilitiesMatrix();
/// Rb-Z guarantees: printed F1..F7 stored as F2, F7..F12.
const DebtMatrix &GuaranteesMatrixZ();
/// PRBZ guarantees: printed and stored F1..F7.
const DebtMatrix &GuaranteesMatrixPRBZ();
/// Rb-N and PRBN receivables N..N41.
const DebtMatrix &ReceivablesMatrix();

/// Inserts the one row when the table is empty (else edits it), sets every empty amount to 0 and
/// posts: a report saved untouched stores zeros, never empty amounts.
void ZeroEmptyFields(MemTable &table);

/// Gives the one row of a report table the keys of the version it belongs to (IDSPRAW, ROK,
/// KWARTAL), as loading does, so that a report filled from scratch is checked before it is
/// reloaded.
void StampReportRow(MemTable &table, MemTable &header);

/// Codes of the interest-type dictionary of the securities list: s, z, i (Rb-Z); s, z (PRBZ).
struct InterestType
{
    QString code;
    QString name;
};
QList<InterestType> InterestTypes(bool publicDebt);
bool IsInterestType(const QString &code, bool publicDebt);

/// The currency menu of the lists; the first three letters of an item are stored.
const QStringList &CurrencyMenuItems();
QString CurrencyCodeOf(const QString &menuItem);

/// The fixed-field debt reports: Rb-Z, Rb-N and the public-debt pair (PRBZ, PRBN).
bool IsFixedDebtKind(const QString &kind);

/// Gives LP the values 1..n in the table's order; the current row stays current.
void RenumberRows(MemTable &table);

} // namespace pellar
