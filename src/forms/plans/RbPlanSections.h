#pragma once

// The form-side tables of one financial-plan report: the store's rows split into the detail
// tables of the paragraph sections and the tables of fixed rows, the totals and control numbers
// of the member's formulas, and the join back into the store before saving. No widgets.

#include "forms/plans/RbPlanMembers.h"
#include "platform/data/MemTable.h"
#include "platform/data/Money.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace pellar {

inline const QString kParagraphRepeated = QStringLiteral("Taki paragraf już jest wprowadzony!");
inline const QString kDuplicatesMarked = QStringLiteral(
    "Sprawozdanie zawiera podwójną podziałkę klasyfikacyjną. Podwojone rekordy zostały oznaczone przez "
    "przyrostek  "
    "\"_numer\" po numerze paragrafu.  Żeby było możliwe zapisanie sprawozdania należy poprawić błędy ");
inline const QString kSheetCZeroed = QStringLiteral(
    "Na zakładce \"C. Rozliczenie wyniku\" zostały \r\nwyzerowane dane. Zmiany zostaną uwzględnione\r\n"
    "po zapisaniu sprawozdania.");
/// Rows of the store that the form does not show (named after the colon, one per line).
inline const QString kRowsNotShown = QStringLiteral(
    "Sprawozdanie zawiera wiersze, których formularz nie pokazuje. Przy zapisaniu sprawozdania\r\n"
    "zostaną pominięte:\r\n%1");
/// The bound of every amount of the form tables, in grosze (1 000 000 000 zł).
inline constexpr qint64 kPlanAmountBound = 100000000000LL;

/// The plan entry's symbol, division and chapter.
struct RbPlanEntry
{
    QString VAL1, DZIAL, ROZDZIAL;
};

class RbPlanSections
{
public:
    /// fourDigit: the year is 2004 or later (section A keyed by PAR and PAR4).
    RbPlanSections(const RbPlanMember &member, bool fourDigit);
    ~RbPlanSections();
    RbPlanSections(const RbPlanSections &) = delete;
    RbPlanSections &operator=(const RbPlanSections &) = delete;

    const RbPlanMember &member() const { return m_member; }
    bool fourDigit() const { return m_fourDigit; }
    /// "TblA", "TblA1", "TblC" ...; nullptr for an unknown name.
    MemTable *table(const QString &name) const;
    /// Every table in the order of saving (TblA, TblA1, TblB, TblB1, then the sheets).
    QList<MemTable *> tables() const;
    /// The sheet a table belongs to.
    const RbSheet *sheetOf(const MemTable *table) const;
    bool isDetail(const MemTable *table) const;

    /// While off the tables' hooks do nothing (filling, recomputing).
    bool handlers() const { return m_handlers; }
    void setHandlers(bool on) { m_handlers = on; }
    /// 0 refuse silently, 1 refuse with kParagraphRepeated, 2 (loading) add a "_n" suffix.
    int duplicateMode = 1;
    /// Called after a row was posted or deleted by the operator (the unsaved-changes mark).
    std::function<void(MemTable &)> onChanged;
    /// Whether the operator may delete a detail row now (the version is editable).
    std::function<bool()> mayDelete;
    /// The paragraph check of a detail row before it is posted (throws OperationAborted).
    std::function<void(MemTable &rows, bool expenditure)> checkParagraph;

    struct LoadResult
    {
        bool duplicates = false;  ///< rows got a "_n" suffix
        bool sheetZeroed = false; ///< Rb-31 sheet C outside Q4 held amounts that were zeroed
        QStringList dropped;      ///< rows of the store the form does not show ("K 120")
    };
    /// Splits the store's rows. okres: the header's period; editable: the version may be edited
    /// (only then is Rb-31's sheet C outside Q4 zeroed).
    LoadResult load(MemTable &store, const QString &okres, bool editable);
    /// Empties the store's table and appends every form row in the order of saving.
    void join(MemTable &store);

    /// The control number of a section: int(VAL1) + int(DZIAL) + int(ROZDZIAL) + sum of
    /// int(PAR + PAR4) over the detail rows; a text that is no whole number counts 0.
    static qint64 ControlNumber(const RbPlanEntry &entry, MemTable &detail);
    /// The next duplicate suffix of a paragraph ("401" -> "401_1", "401_1" -> "401_2"); empty
    /// when the result would not fit into 7 characters.
    static QString NextDuplicateName(const QString &par);
    static qint64 WholeNumber(const QString &text);

    /// Computes the formulas of the given sheets in member order. Nothing is written when a total
    /// falls outside ±1 000 000 000 or a control number is longer than 7 characters: false and
    /// the Polish message naming the row in *error.
    bool computeTotals(const RbPlanEntry &entry, const QString &okres, const QStringList &sheets,
                       QString *error = nullptr);
    /// The sheets whose formulas run together with the sheet (Rb-31: A, B and C together).
    QStringList totalsGroup(const QString &sheet) const;

    /// Value of a fixed row's amount (0 when absent or empty).
    Money amount(const QString &kod, const QString &par, const QString &field) const;
    /// PAR of the control row of the code ("H"/"N").
    QString controlText(const QString &kod) const;

private:
    void buildTables();
    MemTable *fixedTableOf(const QString &kod, const QString &par) const;
    bool locateFixed(MemTable &t, const QString &kod, const QString &par) const;

    const RbPlanMember &m_member;
    bool m_fourDigit;
    bool m_handlers = true;
    bool m_loading = false;
    bool m_loadDuplicates = false;
    std::vector<std::unique_ptr<MemTable>> m_tables;
    QList<const RbSheet *> m_tableSheets;
    QList<bool> m_tableDetail;
};

} // namespace pellar
