/*
 * Checks the budget classification of report rows against the dictionaries of the current report
 * store. Before a save, CheckReportBeforeSave picks the data set of the report's kind and runs
 * three scans in turn. It stops at the first scan that reports: rows with missing codes, then rows
 * whose codes the dictionaries lack, then repeated classifications. Each fault shows its message
 * and leaves its row current. The grids ask ClassificationGap, ParagraphGap and PlanParagraphGap
 * what a row being entered still lacks, and use CheckParagraph as the before-post check of Rb-30
 * to Rb-33 rows. DescribeClassification looks up the names behind a classification's codes.
 */
#include "core/ClassificationChecks.h"

#include "core/ReportContext.h"
#include "core/ReportOpen.h"
#include "core/ReportServices.h"
#include "core/dmSprawZq.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "shell/PeriodHelpers.h"
#include "shell/dmMainZq.h"

namespace pellar {

namespace {

// Appended to the row-check faults and to the gap messages, so each of them also says how the
// operator can leave the editing.
const QString kLeaveHint = QStringLiteral(
    "\r\nAby wyjść z edycji sprawozdania należy poprawić wszystkie błędne rekordy lub wybrać 'Zamknij bez "
    "zapisywania zmian'");

bool year2004OrLater()
{
    return printUnitData().year2004OrLater;
}

// A field the table lacks reads as empty text, so PAR4 can be asked for on tables that have no
// such field.
QString text(MemTable &t, const char *name)
{
    const MemField f = t.findField(QString::fromLatin1(name));
    return f.isValid() ? f.asString() : QString();
}

// An empty code, a code longer than the column allows and an inactive dictionary all count as not
// found, so locate is only tried on a usable code.
bool inDictionary(MemTable &dict, const char *field, const QString &code, int maxLength)
{
    return !code.isEmpty() && code.size() <= maxLength && dict.isActive() &&
           dict.locate(QString::fromLatin1(field), code);
}

// Always returns true, so the checks can end with return fault(...) and chain through ||.
bool fault(const QString &message)
{
    showError(message, QStringLiteral("classification.fault"));
    return true;
}

// The fourth paragraph digit is required on expenditure reports always, and on any kind from 2004
// on.
bool digitRequiredDW(const QString &kind)
{
    return kind == QLatin1String("W") || year2004OrLater();
}

QString incompleteText(const QString &d, const QString &r, const QString &p, const QString &p4)
{
    return QStringLiteral("Klasyfikacja dz. %1 rozdz. %2 par. %3%4 jest niepełna.").arg(d, r, p, p4);
}

QString incompleteCodeText(const QString &code)
{
    return QStringLiteral("Uzupełnij paragraf dla kodu %1.").arg(code);
}

// The code cell a row lacks, named as the row check names it.
QString emptyCodeText(const QString &field)
{
    if (field == QLatin1String("DZIAL"))
        return QStringLiteral("Pusty dział!");
    if (field == QLatin1String("ROZDZIAL"))
        return QStringLiteral("Pusty rozdział!");
    if (field == QLatin1String("PAR4"))
        return QStringLiteral("Pusta 4 cyfra paragrafu!");
    return QStringLiteral("Pusty paragraf!");
}

// Nothing typed into a new row: no amount and no remark.
bool holdsNothing(MemTable &t)
{
    return !RowHoldsAmounts(t) && text(t, "UWAGI").trimmed().isEmpty();
}

// --- income and expenditure --------------------------------------------------------------------

bool findIncompleteDW(MemTable &t, const QString &kind)
{
    // Returns at the first row that lacks a division, chapter, paragraph or required digit. The
    // digit appears in the message only when it is required.
    const bool digit = digitRequiredDW(kind);
    for (t.first(); !t.eof(); t.next()) {
        const QString d = text(t, "DZIAL"), r = text(t, "ROZDZIAL"), p = text(t, "PAR"), p4 = text(t, "PAR4");
        if (d.isEmpty() || r.isEmpty() || p.isEmpty() || (digit && p4.isEmpty()))
            return fault(incompleteText(d, r, p, digit ? p4 : QString()));
    }
    return false;
}

// The codes are checked in order division, chapter, paragraph, so the first missing or unknown one
// is reported. Income rows have their paragraph checked only; expenditure rows also have the
// fourth digit checked.
bool checkRowDW(TdtmSprawZq &s, MemTable &t, const QString &kind)
{
    const QString d = text(t, "DZIAL"), r = text(t, "ROZDZIAL"), p = text(t, "PAR"), p4 = text(t, "PAR4");
    if (d.isEmpty())
        return fault(QStringLiteral("Pusty dział!"));
    if (!inDictionary(s.rxqrS_Dzial(), "DZIAL", d, 3))
        return fault(kNoSuchClassification + QStringLiteral("\r\nDZIAŁ - ") + d + kLeaveHint);
    // The chapters are opened for this row's division before the chapter is looked up in them, so
    // the order of these steps matters.
    s.OpenChaptersForDivision(d);
    if (r.isEmpty())
        return fault(QStringLiteral("Pusty rozdział!"));
    if (!inDictionary(s.rxqrS_Rozdz(), "ROZDZIAL", r, 5))
        return fault(kNoSuchClassification + QStringLiteral("\r\nROZDZIAŁ - ") + r + kLeaveHint);
    if (p.isEmpty())
        return fault(QStringLiteral("Pusty paragraf!"));
    if (kind == QLatin1String("D")) {
        if (!inDictionary(s.rxqrS_ParD(), "PAR", p, 3))
            return fault(kNoSuchClassification + QStringLiteral("\r\nPARAGRAF - ") + p + kLeaveHint);
    } else if (kind == QLatin1String("W")) {
        if (!inDictionary(s.rxqrS_ParW(), "PAR", p, 3))
            return fault(kNoSuchClassification + QStringLiteral("\r\nPARAGRAF - ") + p + kLeaveHint);
        if (p4.isEmpty())
            return fault(QStringLiteral("Pusta 4 cyfra paragrafu!"));
        if (!inDictionary(s.rxqrS_ParW4(), "PAR4", p4, 1))
            return fault(kNoSuchClassification + QStringLiteral("\r\nPARAGRAF 4 CYFRA - ") + p4 + kLeaveHint);
    }
    return false;
}

// Stops on the first faulty row, and that row stays current for the operator.
bool checkAllRowsDW(TdtmSprawZq &s, MemTable &t, const QString &kind)
{
    for (t.first(); !t.eof(); t.next()) {
        if (checkRowDW(s, t, kind))
            return true;
    }
    return false;
}

bool findDuplicateDW(MemTable &t, const QString &kind)
{
    // Each row is compared only with the row before it, so a repeated classification is found when
    // the two rows sit next to each other. The fourth digit is part of the key only where it is
    // required; otherwise rows that differ only in PAR4 count as repeats.
    const bool digit = digitRequiredDW(kind);
    QStringList previous;
    for (t.first(); !t.eof(); t.next()) {
        QStringList key{text(t, "DZIAL"), text(t, "ROZDZIAL"), text(t, "PAR"),
                        digit ? text(t, "PAR4") : QString()};
        if (key == previous)
            return fault(
                QStringLiteral("Klasyfikacja dz. %1 rozdz. %2 par. %3%4 jest wprowadzona dwukrotnie.")
                    .arg(key[0], key[1], key[2], key[3]));
        previous = key;
    }
    return false;
}

// --- Rb-30 to Rb-33 ---------------------------------------------------------------------------------

bool digitRequiredRB(const QString &code)
{
    // Code M always needs the fourth digit, code G needs it only from 2004 on, and other codes
    // never need it.
    return code == QLatin1String("M") || (code == QLatin1String("G") && year2004OrLater());
}

// Rows without a code are skipped. The fourth digit is asked for only when the table has a PAR4
// field at all.
bool findCodeWithoutParagraphRB(MemTable &t)
{
    const bool hasDigit = t.hasField(QStringLiteral("PAR4"));
    for (t.first(); !t.eof(); t.next()) {
        const QString code = text(t, "KOD");
        if (code.isEmpty())
            continue;
        if (text(t, "PAR").isEmpty() || (hasDigit && digitRequiredRB(code) && text(t, "PAR4").isEmpty()))
            return fault(incompleteCodeText(code));
    }
    return false;
}

// Only G and M rows are checked. G paragraphs are looked up in the income dictionary, with no
// digit check. M paragraphs and their fourth digit are looked up in the expenditure dictionaries.
bool checkRowRB(TdtmSprawZq &s, MemTable &t)
{
    const QString code = text(t, "KOD"), p = text(t, "PAR"), p4 = text(t, "PAR4");
    if (code != QLatin1String("G") && code != QLatin1String("M"))
        return false;
    if (p.isEmpty())
        return fault(QStringLiteral("Pusty paragraf!"));
    if (code == QLatin1String("G"))
        return !inDictionary(s.rxqrS_ParD(), "PAR", p, 3) && fault(kNoSuchClassification);
    if (!inDictionary(s.rxqrS_ParW(), "PAR", p, 3))
        return fault(kNoSuchClassification);
    if (p4.isEmpty())
        return fault(QStringLiteral("Pusta 4 cyfra paragrafu!"));
    return !inDictionary(s.rxqrS_ParW4(), "PAR4", p4, 1) && fault(kNoSuchClassification);
}

bool checkAllRowsRB(TdtmSprawZq &s, MemTable &t)
{
    for (t.first(); !t.eof(); t.next()) {
        if (checkRowRB(s, t))
            return true;
    }
    return false;
}

bool findDuplicateParagraphRB(MemTable &t)
{
    const bool hasDigit = t.hasField(QStringLiteral("PAR4"));
    QHash<QString, int> seen;
    for (t.first(); !t.eof(); t.next()) {
        const QString code = text(t, "KOD"), p = text(t, "PAR"), p4 = text(t, "PAR4");
        if (code.isEmpty() || p.isEmpty() || (hasDigit && digitRequiredRB(code) && p4.isEmpty()))
            continue;
        // The unit separator keeps the parts apart, so paragraph 1 with digit 23 never meets
        // paragraph 12 with digit 3. The hash finds repeats anywhere in the table. Rows that still
        // lack codes are left out.
        const QString key = code + QLatin1Char('\x1f') + p + QLatin1Char('\x1f') + p4;
        if (seen.contains(key))
            return fault(
                QStringLiteral("Paragraf %1%2 dla kodu %3 jest wprowadzony dwukrotnie.").arg(p, p4, code));
        seen.insert(key, 1);
    }
    return false;
}

} // namespace

RowGap ClassificationGap(MemTable &row, bool digitRequired, const QString &proposedDivision)
{
    RowGap gap;
    const QString d = text(row, "DZIAL"), r = text(row, "ROZDZIAL"), p = text(row, "PAR"), p4 = text(row, "PAR4");
    // Listed in check order, so the gap names the first empty code. With DZIAL 801 and ROZDZIAL
    // empty, the field is ROZDZIAL even when PAR is empty too.
    const QList<std::pair<const char *, bool>> codes{
        {"DZIAL", d.isEmpty()}, {"ROZDZIAL", r.isEmpty()}, {"PAR", p.isEmpty()}, {"PAR4", digitRequired && p4.isEmpty()}};
    for (const auto &[field, empty] : codes) {
        if (empty) {
            gap.field = QString::fromLatin1(field);
            break;
        }
    }
    if (gap.field.isEmpty())
        return gap;
    gap.message = incompleteText(d, r, p, digitRequired ? p4 : QString()) + QStringLiteral("\r\n") +
                  emptyCodeText(gap.field) + kLeaveHint;
    // For example, with proposed division 801, an inserted row holding only DZIAL 801 is blank.
    // With DZIAL 852 it is not blank, since that division was typed. A row that is not being
    // inserted is never blank.
    gap.blank = row.state() == MemTable::State::Insert && (d.isEmpty() || d == proposedDivision) && r.isEmpty() &&
                p.isEmpty() && holdsNothing(row);
    return gap;
}

RowGap ParagraphGap(MemTable &row)
{
    RowGap gap;
    const QString code = text(row, "KOD");
    // A row without a code has no gap, since the code comes from the form.
    if (code.isEmpty())
        return gap;
    if (text(row, "PAR").isEmpty())
        gap.field = QStringLiteral("PAR");
    else if (row.hasField(QStringLiteral("PAR4")) && digitRequiredRB(code) && text(row, "PAR4").isEmpty())
        gap.field = QStringLiteral("PAR4");
    if (gap.field.isEmpty())
        return gap;
    gap.message = incompleteCodeText(code) + QStringLiteral("\r\n") + emptyCodeText(gap.field) + kLeaveHint;
    // A fourth digit typed is typing (the form proposes none): the row is said, not dropped.
    gap.blank = row.state() == MemTable::State::Insert && text(row, "PAR").isEmpty() &&
                (!row.hasField(QStringLiteral("PAR4")) || text(row, "PAR4").isEmpty()) && holdsNothing(row);
    return gap;
}

namespace {
// Whether the period's dictionary of income (expenditure) paragraphs holds the paragraph.
bool paragraphKnown(const QString &p, bool expenditure)
{
    // Without a current store, no paragraph counts as known.
    TdtmSprawZq *s = CurrentReportStore();
    return s && inDictionary(expenditure ? s->rxqrS_ParW() : s->rxqrS_ParD(), "PAR", p, 3);
}
} // namespace

RowGap PlanParagraphGap(MemTable &row, bool expenditure)
{
    // A gap in the codes comes first; only a row with a complete paragraph is then tested against
    // the dictionary.
    RowGap gap = ParagraphGap(row);
    const QString p = text(row, "PAR");
    // As the post's check (CheckParagraph) judges it.
    if (!gap.field.isEmpty() || p.isEmpty() || paragraphKnown(p, expenditure))
        return gap;
    gap.field = QStringLiteral("PAR");
    gap.message = kBadParagraphRow;
    return gap;
}

// Only Money and Float fields are read, each as money, and a null counts as zero. For example, a
// Float of 0.00 next to a null Money gives false.
bool RowHoldsAmounts(MemTable &row)
{
    for (int f = 0; f < row.fieldCount(); ++f) {
        const FieldType type = row.fieldDef(f).type;
        if (type != FieldType::Money && type != FieldType::Float)
            continue;
        const MemField field = row.field(f);
        if (!field.isNull() && !field.asMoney().isZero())
            return true;
    }
    return false;
}

bool CheckReportBeforeSave()
{
    TdtmSprawZq *s = CurrentReportStore();
    // No store, or an empty report list, means there is nothing to check, and the report may be
    // saved.
    if (!s || s->MemSprawozd().isEmpty())
        return true;
    CursorGuard hourglass;
    ScopedStoreWaitMessage wait(kCheckingReport);
    const QString kind = s->MemSprawozd().fieldByName(QStringLiteral("TYPSPR")).asString();
    MemTable *t = FindKindDataSet(kind);
    // A kind without a data set, or an empty report, also passes unchecked.
    if (!t || IsReportEmpty(kind))
        return true;
    ControlsDisabler quiet(*t);
    const MemTable::Bookmark place = t->bookmark();
    // The || stops at the first scan that reports, so at most one fault message is shown, and the
    // cursor stays on its row.
    const bool faulty = IsRbKind(kind)
                            ? findCodeWithoutParagraphRB(*t) || checkAllRowsRB(*s, *t) || findDuplicateParagraphRB(*t)
                            : findIncompleteDW(*t, kind) || checkAllRowsDW(*s, *t, kind) || findDuplicateDW(*t, kind);
    // A faulty row is shown; a sound report keeps the cursor on the row it was on.
    if (!faulty && t->bookmarkValid(place))
        t->gotoBookmark(place);
    return !faulty;
}

void CheckParagraph(MemTable &rows, bool expenditure)
{
    const QString p = text(rows, "PAR");
    // A new row with no paragraph is dropped: cancel discards it, and the exception stops the
    // post.
    if (p.isEmpty() && rows.state() == MemTable::State::Insert) {
        rows.cancel();
        throw OperationAborted();
    }
    // A known paragraph lets the post go on, with empty amounts made zero.
    if (!p.isEmpty() && paragraphKnown(p, expenditure)) {
        NullsToZero(rows);
        return;
    }
    // An unknown or missing paragraph stops a row that is being edited; in any other state the
    // call returns with no effect.
    if (rows.isEditing()) {
        showError(kBadParagraphRow, QStringLiteral("classification.row"));
        throw OperationAborted();
    }
}

// RB50 rows are expenditure on sheets W, A and B. Every other kind except W is treated as income.
bool IsExpenditureRow(const QString &kind, const QString &rb50Sheet)
{
    if (kind == QLatin1String("W"))
        return true;
    if (kind == QLatin1String("RB50"))
        return rb50Sheet == QLatin1String("W") || rb50Sheet == QLatin1String("A") ||
               rb50Sheet == QLatin1String("B");
    return false;
}

ClassificationNames DescribeClassification(const QString &dzial, const QString &rozdzial, const QString &par,
                                           const QString &par4, bool expenditure)
{
    ClassificationNames n;
    TdtmSprawZq *s = CurrentReportStore();
    if (!s)
        return n;
    // An empty code, an inactive dictionary or a code that is not found gives an empty name.
    auto nameOf = [](MemTable &dict, const char *field, const QString &code) {
        return !code.isEmpty() && dict.isActive() && dict.locate(QString::fromLatin1(field), code)
                   ? dict.fieldByName(QStringLiteral("NAZWA")).asString()
                   : QString();
    };
    n.division = nameOf(s->rxqrS_Dzial(), "DZIAL", dzial);
    s->OpenChaptersForDivision(dzial);
    // The chapter is located by the pair of division and chapter, after the chapters were opened
    // for the division, so a chapter code is named within its own division.
    if (s->rxqrS_Rozdz().isActive())
        n.chapter = s->rxqrS_Rozdz().locate(QStringLiteral("DZIAL;ROZDZIAL"), {dzial, rozdzial})
                        ? s->rxqrS_Rozdz().fieldByName(QStringLiteral("NAZWA")).asString()
                        : QString();
    // Expenditure paragraphs are named from the expenditure dictionaries.
    n.paragraph = nameOf(expenditure ? s->rxqrS_ParW() : s->rxqrS_ParD(), "PAR", par);
    // The fourth digit is named from the digit dictionary on the same side as the paragraph.
    n.digit = nameOf(expenditure ? s->rxqrS_ParW4() : s->rxqrS_ParD4(), "PAR4", par4);
    return n;
}

} // namespace pellar
