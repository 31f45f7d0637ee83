/*
 * Recomputes the chapter sum rows of a budget report. ChapterSums walks the position table in
 * PrimIndex order and gathers each DZIAL;ROZDZIAL chapter's amounts and control number into a
 * ChapterAccumulator. It writes them into the sum table's computed fields (APAR and the A-prefixed
 * amounts), and under autoSum into the entered ones as well. Every recompute first posts a pending
 * position edit and gives up when that fails. PositionKeeper restores the position table's index,
 * row and end state afterwards, and the walk relies on a chapter's rows lying next to each other
 * in PrimIndex order.
 */
#include "forms/budget/ChapterSums.h"

namespace pellar {

namespace {

const QString kDzial = QStringLiteral("DZIAL");
const QString kRozdzial = QStringLiteral("ROZDZIAL");
const QString kChapter = QStringLiteral("DZIAL;ROZDZIAL");
const QString kPrimIndex = QStringLiteral("PrimIndex");

// Puts the position table back where the recompute found it, whatever happened on the way.
class PositionKeeper
{
public:
    // The index is switched to PrimIndex so the walk follows the primary order whatever index was
    // current. The end state is kept only for a non-empty table.
    explicit PositionKeeper(MemTable &t)
        : m_t(t), m_index(t.indexName()), m_bookmark(t.bookmark()), m_eof(t.eof() && !t.isEmpty())
    {
        if (m_index != kPrimIndex)
            m_t.setIndexName(kPrimIndex);
    }
    ~PositionKeeper()
    {
        // A destructor must not throw, so any failure while restoring is swallowed here.
        try {
            if (m_index != kPrimIndex)
                m_t.setIndexName(m_index);
            // If the bookmarked row no longer exists, the cursor falls back to the first row. A
            // cursor that stood past the end is then moved forward one row.
            if (!m_t.gotoBookmark(m_bookmark))
                m_t.first();
            if (m_eof)
                m_t.next();
        } catch (const std::exception &) {
            // the table is gone or closed: nothing to restore
        }
    }

private:
    MemTable &m_t;
    QString m_index;
    MemTable::Bookmark m_bookmark;
    bool m_eof;
};

QString fieldText(MemTable &t, const QString &name)
{
    return t.fieldByName(name).asString();
}

} // namespace

// The ten income fields in the grid's order, matching the income list of AmountColumnsOf. Here
// fourDigit comes from the caller, while the expenditure layout always uses four digits.
BudgetLayout BudgetLayout::income(bool fourDigit)
{
    BudgetLayout l;
    l.kind = QStringLiteral("D");
    l.amounts =
        QStringList{QStringLiteral("R1"), QStringLiteral("R2"),  QStringLiteral("R3"), QStringLiteral("R4"),
                    QStringLiteral("R9"), QStringLiteral("R10"), QStringLiteral("R5"), QStringLiteral("R6"),
                    QStringLiteral("R7"), QStringLiteral("R8")};
    l.fourDigit = fourDigit;
    return l;
}

BudgetLayout BudgetLayout::expenditure()
{
    BudgetLayout l;
    l.kind = QStringLiteral("W");
    l.amounts = QStringList{QStringLiteral("R1"),  QStringLiteral("R10"), QStringLiteral("R4"),
                            QStringLiteral("R11"), QStringLiteral("R12"), QStringLiteral("R9")};
    l.fourDigit = true;
    return l;
}

// Example: " 12 " gives 12, while "401_1" and an out-of-range number both fail the conversion and
// give 0.
qint64 ControlInt(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok && !text.trimmed().isEmpty() ? value : 0;
}

// With fourDigit the two texts are joined before conversion: "401" and "1" give 4011, "401" and ""
// give 401, "" and "1" give 1. Without it only the paragraph counts.
qint64 ParagraphValue(const QString &par, const QString &par4, bool fourDigit)
{
    return ControlInt(fourDigit ? par + par4 : par);
}

ChapterAccumulator::ChapterAccumulator(const QString &dzial, const QString &rozdzial, int amountCount)
    : Sums(size_t(amountCount))
{
    Reset(dzial, rozdzial);
}

// The control number starts from the chapter codes themselves: DZIAL "756" and ROZDZIAL "75615"
// start it at 76371. The sums go back to default-constructed Money, so one accumulator can serve
// chapter after chapter.
void ChapterAccumulator::Reset(const QString &dzial, const QString &rozdzial)
{
    Dzial = dzial;
    Rozdzial = rozdzial;
    ControlNumber = ControlInt(dzial) + ControlInt(rozdzial);
    std::fill(Sums.begin(), Sums.end(), Money());
}

ChapterSums::ChapterSums(MemTable &positions, MemTable &sums, BudgetLayout layout)
    : m_pos(positions), m_sums(sums), m_layout(std::move(layout))
{
}

bool ChapterSums::postPending()
{
    // Only OperationAborted is caught; any other exception from post propagates. A post that
    // returns but leaves the table editing also reports failure.
    if (m_pos.isEditing()) {
        try {
            m_pos.post();
        } catch (const OperationAborted &) {
            return false;
        }
    }
    return !m_pos.isEditing();
}

void ChapterSums::accumulateChapter(ChapterAccumulator &acc, bool wholeReport)
{
    std::vector<MemField> amounts;
    // Field handles are taken once; amounts[i] lines up with layout.amounts[i] and with
    // acc.Sums[i].
    for (const QString &a : m_layout.amounts)
        amounts.push_back(m_pos.fieldByName(a));
    const MemField d = m_pos.fieldByName(kDzial), r = m_pos.fieldByName(kRozdzial);
    const MemField par = m_pos.fieldByName(QStringLiteral("PAR")),
                   par4 = m_pos.fieldByName(QStringLiteral("PAR4"));
    // The income form's chapter recompute leaves a row without a paragraph out of the control
    // number; the full recompute counts its fourth digit alone.
    const bool skipEmptyParagraph = !wholeReport && m_layout.kind == QLatin1String("D");
    // The chapter test compares the code texts exactly. The loop leaves the cursor on the first
    // row of the next chapter or at the end, which is what moves RecomputeAllSums forward.
    for (; !m_pos.eof() && d.asString() == acc.Dzial && r.asString() == acc.Rozdzial; m_pos.next()) {
        for (size_t i = 0; i < amounts.size(); ++i)
            acc.Sums[i] += amounts[i].asMoney();
        // Amounts are added before this test, so a row without a paragraph still counts in the
        // sums and is left out only of the control number.
        if (skipEmptyParagraph && par.asString().trimmed().isEmpty())
            continue;
        acc.ControlNumber += ParagraphValue(par.asString(), par4.asString(), m_layout.fourDigit);
    }
}

ChapterAccumulator ChapterSums::Compute(const QString &dzial, const QString &rozdzial)
{
    ChapterAccumulator acc(dzial, rozdzial, int(m_layout.amounts.size()));
    PositionKeeper keep(m_pos);
    // Rows are counted from the located row onward, so the result covers the whole chapter only
    // when locate lands on its first row in PrimIndex order. An unknown chapter gives zero sums
    // and a control number made of the codes alone.
    if (m_pos.locate(kChapter, QVariantList{dzial, rozdzial}))
        accumulateChapter(acc, false);
    return acc;
}

void ChapterSums::writeSumRow(const ChapterAccumulator &acc, bool autoSum)
{
    // An existing sum row is edited in place, otherwise one is appended. DZIAL and ROZDZIAL are
    // written in both cases, so a new row gets its chapter.
    if (m_sums.locate(kChapter, QVariantList{acc.Dzial, acc.Rozdzial}))
        m_sums.edit();
    else
        m_sums.append(); // the store's after-insert rule: entered "0" and 0
    m_sums.fieldByName(kDzial).setValue(acc.Dzial);
    m_sums.fieldByName(kRozdzial).setValue(acc.Rozdzial);
    // The control number is stored as decimal text, 76371 becoming "76371".
    const QString control = QString::number(acc.ControlNumber);
    m_sums.fieldByName(QStringLiteral("APAR")).setValue(control);
    for (int i = 0; i < m_layout.amounts.size(); ++i)
        m_sums.fieldByName(QLatin1Char('A') + m_layout.amounts[i]).setValue(acc.Sums[size_t(i)]);
    if (autoSum) {
        m_sums.fieldByName(QStringLiteral("PAR")).setValue(control);
        for (int i = 0; i < m_layout.amounts.size(); ++i)
            m_sums.fieldByName(m_layout.amounts[i]).setValue(acc.Sums[size_t(i)]);
    }
    m_sums.post();
}

bool ChapterSums::RecomputeChapterSum(bool autoSum)
{
    if (!postPending())
        return false;
    if (m_pos.isEmpty())
        return true;
    const QString dzial = fieldText(m_pos, kDzial);
    const QString rozdzial = fieldText(m_pos, kRozdzial);
    const ChapterAccumulator acc = Compute(dzial, rozdzial);
    // The sum table is a detail of the positions: the chapter's row is the visible one.
    PositionKeeper keep(m_pos);
    // If the current row's chapter cannot be located again, nothing is written and the call still
    // succeeds.
    if (!m_pos.locate(kChapter, QVariantList{dzial, rozdzial}))
        return true;
    writeSumRow(acc, autoSum);
    return true;
}

bool ChapterSums::RecomputeAllSums(bool autoSum)
{
    if (!postPending())
        return false;
    // The master link's prior state is kept so that Relink reactivates it on every exit,
    // exceptions included, and only when it was active before.
    const bool linked = m_sums.isMasterLinkActive();
    struct Relink
    {
        MemTable &sums;
        bool linked;
        ~Relink()
        {
            if (linked)
                sums.setMasterLinkActive(true);
        }
    } relink{m_sums, linked};
    m_sums.setMasterLinkActive(false);
    {
        ControlsDisabler quietPos(m_pos);
        ControlsDisabler quietSums(m_sums);
        PositionKeeper keep(m_pos);
        ChapterAccumulator acc({}, {}, int(m_layout.amounts.size()));
        m_pos.first();
        // Each pass starts at a chapter's first row, and accumulateChapter moves past it, so the
        // loop ends. A chapter is written once per contiguous run of its rows.
        while (!m_pos.eof()) {
            acc.Reset(fieldText(m_pos, kDzial), fieldText(m_pos, kRozdzial));
            accumulateChapter(acc, true);
            writeSumRow(acc, autoSum);
        }
        // Without autoSum, a row appended in this pass keeps the entered "0" of the after-insert
        // rule and is deleted here.
        PruneSumRows();
    }
    return true;
}

void ChapterSums::PruneSumRows()
{
    // When called from RecomputeAllSums the link is already off, so nothing is switched here.
    const bool linked = m_sums.isMasterLinkActive();
    if (linked)
        m_sums.setMasterLinkActive(false);
    ControlsDisabler quiet(m_sums);
    m_sums.first();
    while (!m_sums.eof()) {
        const QString entered = fieldText(m_sums, QStringLiteral("PAR")).trimmed();
        // lookup returns the DZIAL of a matching position row, or null when the chapter has none.
        const QVariant has = m_pos.lookup(
            kChapter, QVariantList{fieldText(m_sums, kDzial), fieldText(m_sums, kRozdzial)}, kDzial);
        // After deleteRecord the loop does not call next, relying on the deletion to leave the
        // cursor on the following row.
        if (entered.isEmpty() || entered == QLatin1String("0") || has.isNull())
            m_sums.deleteRecord();
        else
            m_sums.next();
    }
    if (linked)
        m_sums.setMasterLinkActive(true);
}

void ChapterSums::CopyComputedToEntered()
{
    // Works on the sum table's current row only; an empty table is left untouched.
    if (m_sums.isEmpty())
        return;
    m_sums.edit();
    m_sums.fieldByName(QStringLiteral("PAR")).setValue(fieldText(m_sums, QStringLiteral("APAR")));
    for (const QString &a : m_layout.amounts)
        m_sums.fieldByName(a).setValue(m_sums.fieldByName(QLatin1Char('A') + a).asMoney());
    m_sums.post();
}

} // namespace pellar
