#pragma once

// Chapter sums and control numbers of the income (D) and expenditure (W) reports: the computed
// values of every chapter's sum row, kept beside the values entered from the paper report.

#include "platform/data/MemTable.h"
#include "platform/data/Money.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace pellar {

/// What differs between the two reports.
struct BudgetLayout
{
    QString kind;        ///< "D" or "W"
    QStringList amounts; ///< the amount fields, in the order of the grid
    /// The fourth paragraph digit is shown, required and part of the control number.
    bool fourDigit = true;

    static BudgetLayout income(bool fourDigit);
    static BudgetLayout expenditure();
};

/// int(text): the decimal integer of the text, 0 for an empty text or one that is no integer
/// (a duplicate renamed "401_1").
qint64 ControlInt(const QString &text);
/// What one position row adds to its chapter's control number.
qint64 ParagraphValue(const QString &par, const QString &par4, bool fourDigit);

/// The sums of one chapter (the income form's TD2Sum, the expenditure form's TW2Sum), exact to
/// the grosz.
struct ChapterAccumulator
{
    ChapterAccumulator(const QString &dzial, const QString &rozdzial, int amountCount);
    void Reset(const QString &dzial, const QString &rozdzial);
    QString Dzial;
    QString Rozdzial;
    qint64 ControlNumber = 0;
    std::vector<Money> Sums;
};

/// Recomputes the sum rows of a report over its position and sum tables (the store's MemD2 /
/// MemD2Sum or MemW2 / MemW2Sum). The position table needs the index "ChapterIndex" on
/// DZIAL;ROZDZIAL, so that one chapter is found without walking the report.
class ChapterSums
{
public:
    ChapterSums(MemTable &positions, MemTable &sums, BudgetLayout layout);

    const BudgetLayout &layout() const { return m_layout; }

    /// The sum row of the current position row's chapter. autoSum: the entered values become
    /// the computed ones too. False when the pending row could not be posted.
    bool RecomputeChapterSum(bool autoSum);
    /// Every chapter, then PruneSumRows. False when the pending row could not be posted.
    bool RecomputeAllSums(bool autoSum);
    /// Deletes the sum rows whose entered control number is "0" or empty, or whose chapter has
    /// no position row.
    void PruneSumRows();
    /// Copies the computed values of the current chapter into its entered ones.
    void CopyComputedToEntered();
    /// The chapter's values as a recompute gives them, the cursor left where it was.
    ChapterAccumulator Compute(const QString &dzial, const QString &rozdzial);

private:
    bool postPending();
    /// Adds the chapter's rows from the current one on; wholeReport: a step of RecomputeAllSums.
    void accumulateChapter(ChapterAccumulator &acc, bool wholeReport);
    void writeSumRow(const ChapterAccumulator &acc, bool autoSum);

    MemTable &m_pos;
    MemTable &m_sums;
    BudgetLayout m_layout;
};

} // namespace pellar
