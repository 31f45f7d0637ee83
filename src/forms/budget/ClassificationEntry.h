#pragma once

// The classification codes typed into the income and expenditure grids: how each code is
// filled out and whether a row's classification is in the dictionaries of the report period.

#include "forms/budget/ChapterSums.h"

#include <QString>

namespace pellar {

class TdtmSprawZq;

/// Columns of the codes in both grids.
enum BudgetCodeColumn
{
    ColDzial = 0,
    ColRozdzial = 1,
    ColPar = 2,
    ColPar4 = 3,
};

/// The code as the lookup pads it: a division to three characters, a paragraph to three and the
/// fourth digit to one, with "0" on the left; a chapter as typed. Empty stays empty.
QString PadClassificationCode(int column, const QString &code);

/// The row's codes, each in its dictionary valid at the period end: division, division and
/// chapter, a paragraph of at most three characters and, when the layout has four digits, the
/// fourth digit. Opens the chapters of the division.
bool IsRowClassificationValid(TdtmSprawZq &store, const BudgetLayout &layout, const QString &dzial,
                              const QString &rozdzial, const QString &par, const QString &par4);

/// The dictionary of a code column: division, chapters (opened for the division), paragraphs
/// or fourth digits of the kind. Null for an amount column.
MemTable *CodeDictionary(TdtmSprawZq &store, const BudgetLayout &layout, int column, const QString &dzial);
/// Whether the code is in the column's dictionary (the chapter together with its division).
bool IsCodeInDictionary(TdtmSprawZq &store, const BudgetLayout &layout, int column, const QString &dzial,
                        const QString &code);

} // namespace pellar
