#pragma once

// The form tables of the Rb-50 and Rb-27ZZ reports: position rows and one sum row per chapter,
// copied from the store's row table on loading and rebuilt into it before the store writes.
// Control numbers and chapter sums are computed here, exact to the grosz, one chapter at a time
// after a post or for every chapter at once.

#include "platform/data/MemTable.h"
#include "platform/data/Money.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace pellar {

inline const QString kRb50Kind = QStringLiteral("RB50");
inline const QString kRbzzKind = QStringLiteral("RBZZ");
/// Format: the classification that a stored report repeats.
inline const QString kStoredDuplicate = QStringLiteral(
    "Sprawozdanie zapisane w bazie zawiera powtórzoną podziałkę klasyfikacji budżetowej: %1.\r"
    "Sprawozdania nie można wczytać. Popraw dane źródłowe (np. ponów import).");
/// The bounds of every amount of the two forms: from minus this to this.
inline constexpr Money kRb50LargestAmount = Money::fromGrosze(100'000'000'000LL);
/// Format: the refusal of AmountOutOfRangeText, column title, typed text.
inline const QString kAmountOutOfRange = QStringLiteral("%1\r\nW kolumnie %2 wpisano %3.");
/// Format: column title, typed text.
inline const QString kAmountNotNumber = QStringLiteral("W kolumnie %1 wpisano niepoprawną kwotę: %2.");

/// The integer value of a code text; 0 for empty text or text that is no integer ("401_1").
qint64 CodeValue(const QString &text);
/// What one position row adds to its chapter's control number. Rb-50: paragraph × 10 + fourth
/// digit on the W, A and B sheets and, from 2004 on, on the D sheets; the paragraph alone on D
/// sheets before. Rb-27ZZ: paragraph and fourth digit joined as text (075 + "1" = 751).
qint64 ParagraphValue(const QString &kind, const QString &symbol, bool fourDigit, const QString &par,
                      const QString &par4);
/// The control number of a chapter as stored: a 32-bit sum, cut to the seven-character field.
QString ControlNumberText(qint64 sum);
/// Checks an amount typed into a grid cell or a sum field: empty text is 0; more than two
/// decimals (while checks is set) and values beyond ±1 000 000 000 (the message every amount
/// field gives, AmountOutOfRangeText) give the Polish message naming the column, and *value stays
/// untouched.
QString CheckAmountText(const QString &column, const QString &text, bool checks, Money *value);
/// Four-digit paragraphs apply from the year "04" on (two-digit years before 2090).
bool FourDigitYear(const QString &rok);

class RB50Sums
{
public:
    /// kind "RB50" or "RBZZ".
    RB50Sums(const QString &kind, bool fourDigit);
    ~RB50Sums();

    const QString &kind() const { return m_kind; }
    bool isRb50() const { return m_kind == kRb50Kind; }
    bool fourDigit() const { return m_fourDigit; }
    /// InpRB50 / InpRBZZ and InpRB50SUM / InpRBZZSUM.
    MemTable &Pos() { return *m_pos; }
    MemTable &Sums() { return *m_sums; }
    /// The position amounts in grid order (KW1, KW2 or R1, R2, R4, R11, R12, R10, R5, R6).
    const QStringList &amountFields() const { return m_amounts; }
    /// The computed sums of the sum table (AKW1... / AR1...), in the same order.
    QStringList computedFields() const;
    /// The chapter key: DZIAL;ROZDZIAL;SYMBOL;KODN (Rb-50) or DZIAL;ROZDZIAL.
    const QString &chapterKey() const { return m_chapterKey; }

    // --- state -------------------------------------------------------------------------------
    bool autoSum = true;
    bool summing() const { return m_summing; }
    /// Rb-50: the shown sheet; the position table shows only its rows.
    void setSheet(const QString &symbol, const QString &part);
    QString sheetSymbol() const { return m_symbol; }
    QString sheetPart() const { return m_part; }
    /// Orders the position rows by PrimIndex (false) or ParIndex (true).
    void sortByParagraph(bool byParagraph);
    bool sortedByParagraph() const;

    // --- store -------------------------------------------------------------------------------
    /// Copies the store's rows (position rows with STATUS 0, sum rows with any other STATUS,
    /// rows without STATUS skipped); then, when editable, every chapter is recomputed. A row the
    /// form tables hold already gives false with kStoredDuplicate in *error; the tables are then
    /// emptied.
    bool LoadFromStore(MemTable &store, bool editable, QString *error = nullptr);
    /// Rebuilds the store's rows: each chapter's sum row right before its position rows, in
    /// PrimIndex order; sum rows of chapters without positions are dropped. Throws what the
    /// store table refuses; the form tables are left as they were either way.
    void SaveToStore(MemTable &store);
    /// The classification that a stored report repeats (empty when none), read from the
    /// database with bound parameters.
    static QString FindStoredDuplicate(const QString &kind, int idSpraw);

    // --- sums --------------------------------------------------------------------------------
    void RecalcAllChapters();
    /// The current position row's chapter; nothing while the row is incomplete or a
    /// computation runs. The row being edited is posted first.
    void RecalcChapter();
    /// The chapter of the key given (chapterKey's values), as RecalcChapter; a chapter left
    /// without position rows is not touched (its sum row is not saved).
    void RecalcChapterOf(const QVariantList &key);
    /// The chapter key of the current position row (as it is now, edits included); empty when none.
    QVariantList currentChapter();
    /// Whether the current position row holds what its chapter needs to be computed.
    bool currentRowComplete();
    /// The copy button: entered := computed for the shown sum row.
    void CopyComputed();

private:
    struct Scope;
    void defineRb50();
    void defineRbzz();
    /// The classification, status, amount and remark fields both tables of either form carry.
    void addRowFields(MemTable &t) const;
    void applyFilter();
    QVariantList keyOf(MemTable &t);
    void storeChapter(const QVariantList &key, qint64 control, const std::vector<Money> &sums);
    qint64 rowValue();

    QString m_kind;
    bool m_fourDigit;
    // Field numbers of the position table, read once (the walks touch every row).
    int m_fDzial = -1, m_fRozdzial = -1, m_fPar = -1, m_fPar4 = -1, m_fSymbol = -1, m_fKodn = -1;
    std::vector<int> m_fAmounts;
    std::unique_ptr<MemTable> m_pos;
    std::unique_ptr<MemTable> m_sums;
    QStringList m_amounts;
    QString m_chapterKey;
    QString m_symbol;
    QString m_part;
    bool m_summing = false;
};

} // namespace pellar
