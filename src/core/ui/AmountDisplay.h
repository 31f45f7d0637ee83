#pragma once

// Amounts shown whole: the formats and widths of grid columns, amount fields that never cut
// their text without a mark.

#include "platform/data/Money.h"

#include <QString>

class QLineEdit;
class QTableView;

namespace pellar {
class MemTableModel;
}

namespace pellar {

/// Display formats of a grid's amount columns: "1 234,56" (amounts) or "1 235" (whole złoty).
void SetFieldFormats(MemTableModel *model, bool amounts);
/// The widest text of an amount that may be typed into a field taking ±largest: the smallest
/// amount, "-999 999 999 999,99" (whole złoty "-999 999 999 999").
QString WidestAmountText(bool amounts = true, Money largest = kLargestTypedAmount);
/// The width a grid cell needs to show the text whole, without the elide mark.
int CellWidthForText(const QTableView *grid, const QString &text);
/// Widens the amount columns of a grid on a memory table (its Money and Float fields) that are
/// too narrow for WidestAmountText: every amount that may be typed there shows whole. Call after
/// the form has set its widths.
void FitAmountColumns(QTableView *grid, bool amounts = true, Money largest = kLargestTypedAmount);
/// The room an edit has for its text, in pixels.
int FieldTextRoom(const QLineEdit *edit);
/// The width at which the edit shows the text whole in its font.
int FieldWidthForText(const QLineEdit *edit, const QString &text);
/// An amount field (a sum under a grid, an "Ed_" field): right-aligned, and what it shows is never
/// cut without a mark. Text too wide for the field is shown in a smaller font, down to a size
/// still read at a glance; beyond that, while not edited, its leading digits give way to "…" and
/// the whole amount is the field's tool tip. With `widest`, the field is kept at least as wide as
/// that text needs in its own font.
void FitAmountField(QLineEdit *edit, const QString &widest = {});
/// Whether the amount field shows its text cut (with the mark).
bool AmountFieldCut(const QLineEdit *edit);

} // namespace pellar
