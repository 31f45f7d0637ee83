#pragma once

// Checks of a report's budget classification against the dictionaries of the current store
// before saving (income and expenditure, Rb-30 to Rb-33), the row check of the Rb-30 to Rb-33
// grids, the preparation of their paragraph lookup, and the names behind a classification.

#include "platform/data/MemTable.h"

#include <QString>

namespace pellar {

inline const QString kCheckingReport = QStringLiteral("Proszę czekać - sprawdzanie sprawozdania");
inline const QString kNoSuchClassification = QStringLiteral("Nie ma takiej podziałki klasyfikacyjnej.");
inline const QString kBadParagraphRow =
    QStringLiteral("Niepełne dane\r- błędna podziałka klasyfikacyjna -\rpopraw");
/// A row whose division or chapter the period's dictionary lacks.
inline const QString kBadClassificationRow =
    QStringLiteral("Nie ma takiej podziałki klasyfikacyjnej: dział %1, rozdział %2 nie występuje w słowniku "
                   "na okres sprawozdania.\rPopraw dział lub rozdział albo usuń wiersz.");

/// What the row being entered in a grid still lacks before its form may save or close.
struct RowGap
{
    QString message; ///< empty when nothing is missing; else said with the way out of the form
    QString field;   ///< the code cell that wants filling
    bool blank = false; ///< a new row with nothing typed beyond what the form proposed
};
/// The first empty code of an income or expenditure row (DZIAL, ROZDZIAL, PAR, and PAR4 when
/// digitRequired), as "Klasyfikacja ... jest niepełna." and the empty code ("Pusty rozdział!"...).
/// Blank: no chapter, paragraph, amount or remark yet, and no division but the one the form
/// proposed (a division typed in its place is typing: the row is said, never dropped).
RowGap ClassificationGap(MemTable &row, bool digitRequired, const QString &proposedDivision);
/// The same for a paragraph row of Rb-30 to Rb-33 (its code set by the form), as "Uzupełnij
/// paragraf dla kodu ..." and the empty code.
RowGap ParagraphGap(MemTable &row);
/// The rule of a paragraph row of Rb-30 to Rb-33 being entered: ParagraphGap, then a paragraph
/// the period's income (expenditure) dictionary lacks, said as its post refuses it
/// (kBadParagraphRow), the paragraph the cell that wants mending.
RowGap PlanParagraphGap(MemTable &row, bool expenditure);
/// Whether the current row holds an amount other than zero.
bool RowHoldsAmounts(MemTable &row);

/// True when the report may be saved (or there is nothing to check); false after the message of
/// the first fault, whose row stays current.
bool CheckReportBeforeSave();
/// The before-post check of an Rb-30 to Rb-33 row (throws OperationAborted to stop the post).
void CheckParagraph(MemTable &rows, bool expenditure);

/// The names behind a classification, for its description window. Expenditure rows (and the
/// Rb-50 sheets W, A and B) are named from the expenditure dictionaries.
struct ClassificationNames
{
    QString division, chapter, paragraph, digit;
};
ClassificationNames DescribeClassification(const QString &dzial, const QString &rozdzial, const QString &par,
                                           const QString &par4, bool expenditure);
/// Whether a row of a kind is an expenditure row (W; RB50 rows of sheets W, A and B).
bool IsExpenditureRow(const QString &kind, const QString &rb50Sheet = {});

} // namespace pellar
