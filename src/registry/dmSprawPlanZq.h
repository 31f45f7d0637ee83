#pragma once

// The plan of reports (ZqSPRAWPLAN): one entry per financial-plan symbol with division and chapter
// (Rb-30 to Rb-33), per budget part (Rb-50, Rb-27ZZ) or per group of units (the public-debt pair)
// for a unit and period. An entry's key PODTYP is the subtype of every report made for it.
//
// TdtmSprawPlanZq holds the entries of the unit selected in MemMain and the dictionaries, and
// carries the editor's add / mark-for-deletion / confirm / cancel cycle, so the window only binds
// to it. An entry without division and chapter (Rb-3x) or without VAL1 (the others) is a negative
// report: the kind is not filled in for the unit.
//
// Nothing is locked while the editor is open: marking, unmarking and removing an entry check,
// inside their transaction, that the stored entry is still the one the views loaded (TSTAMP and
// its mark); when another workstation changed or removed it, nothing is written and the operator
// is told who and when, and may read the entries anew. Adding an entry first writes the unit's
// row of the period, so two adds at one instant on the server are checked for a duplicate one
// after the other. A commit whose answer was lost is settled by reading the entry back.

#include "platform/data/MemTable.h"
#include "platform/data/RecordStamp.h"
#include "platform/data/RowClaim.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace pellar {

class TdtmSprawZq;

inline const QString kPlanModuleAcquireFailed =
    QStringLiteral("Niepowodzenie przy dostępie do tabel bazy planów sprawozdań!");
inline const QString kPlanModuleReleaseFailed =
    QStringLiteral("Niepowodzenie przy zwalnianiu zasobów modułu planu sprawozdań");
inline const QString kPlanDictionaryError = QStringLiteral("Błąd słownika części budżetowych");
inline const QString kPlanDuplicateEntry = QStringLiteral(
    "Niepowodzenie przy zapisie do tabel bazy planów sprawozdań! Powtórzenie wartości \"Symbol\", \"Dział\", "
    "\"Rozdział\" lub konflikt pracy w sieci! Zmień wartości w odpowiednich polach lub kliknij przycisk "
    "\"Anuluj zmianę\".");
inline const QString kPlanPostErrorRb30 = QStringLiteral(
    "Niepowodzenie przy zapisie do tabel bazy planów sprawozdań! Prawdopodobnie powtórzenie wartości Symbol, "
    "Dział, Rozdział lub konflikt pracy w sieci! Zmień wartości w odpowiednich polach lub kliknij przycisk "
    "\"Anuluj zmianę\".");
inline const QString kPlanPostError = QStringLiteral(
    "Niepowodzenie przy zapisie do tabel bazy planów sprawozdań! Zmień wartości w odpowiednich polach lub "
    "kliknij przycisk \"Anuluj zmianę\".");
inline const QString kPlanDeleteFailed =
    QStringLiteral("Niepowodzenie przy zapisie do tabel bazy planów sprawozdań!");
inline const QString kPlanConfirmDelete = QStringLiteral(
    "UWAGA! Usunięcie pozycji ze spisu oznacza automatyczne i bezpowrotne usunięcie wszystkich sprawozdań "
    "(wraz z korektami), jakie są przypisane do tej pozycji! Czy jesteś pewien, że chcesz usunąć pozycję z "
    "wykazu sprawozdań?");
inline const QString kPlanConfirmAdd =
    QStringLiteral("Czy jesteś pewien, że chcesz dodać pozycję do wykazu sprawozdań?");
inline const QString kPlanNeedDivisionChapter =
    QStringLiteral("Wprowadź wartości w pola \"Dział\" i \"Rozdział\"...");
inline const QString kPlanNeedBudgetPart =
    QStringLiteral("Wprowadź wartość w pole \"Nazwa części budżetowej\"...");
inline const QString kPlanNeedGroup = QStringLiteral("Wprowadź wartość w pole \"Nazwa grupy jednostek\"...");
inline const QString kPlanReplace300 = QStringLiteral(
    "UWAGA! Dodanie pozycji oznacza automatyczne i bezpowrotne usunięcie sprawozdań  z wykazu. Czy jesteś "
    "pewien, że chcesz wykonać tą operację?");
inline const QString kPlanReplaceNegativeRb3x =
    QStringLiteral("UWAGA! Dodanie pozycji oznacza automatyczne i bezpowrotne usunięcie sprawozdania "
                   "negatywnego, Czy jesteś "
                   "pewien, że chcesz wykonać tą operację?");
inline const QString kPlanReplaceNegative = QStringLiteral(
    "UWAGA! Dodanie pozycji ze spisu oznacza automatyczne i bezpowrotne usunięcie sprawozdania negatywnego, "
    "Czy jesteś pewien, że chcesz wykonać tą operację?");
inline const QString kPlanFinishBeforeTabChange =
    QStringLiteral("Przed zmianą typu sprawozdania musisz dokończyć lub anulować rozpoczętą operację!");
inline const QString kPlanFinishBeforeClose =
    QStringLiteral("Przed zamknięciem formularza musisz dokończyć lub anulować rozpoczętą operację!");
/// Followed by the reason.
inline const QString kPlanCreateReportsFailed =
    QStringLiteral("Nie udało się utworzyć wszystkich zaplanowanych sprawozdań: ");
/// The Rb-33 symbol whose entry replaces every Rb-33 entry with a division or chapter.
inline const QString kRb33ReplacingSymbol = QStringLiteral("300");

/// "Wprowadzenie do zestawu zapisu bez określonego działu i rozdziału ..." with the tab caption.
QString NegativeEntryQuestion(int tab);

/// The eight tabs of the editor, in their order.
enum PlanTab
{
    TabRb30,
    TabRb31,
    TabRb32,
    TabRb33,
    TabRb50,
    TabRbZZ,
    TabPRBN,
    TabPRBZ,
    PlanTabCount
};

/// Which of the three views a tab shows.
enum class PlanView
{
    Rb3x, // tblZqSprawPlanRb30
    Rb50, // tblZqSprawPlanRb50 (Rb-50, Rb-27ZZ)
    Debt, // tblZqSprawPlanRbBP (public-debt pair)
};

struct PlanTabInfo
{
    QString kind;    // TYPSPR
    QString caption; // tab caption ("Rb 30")
    PlanView view;
    QString fixedSymbol; // VAL1 of Rb-30, Rb-31, Rb-32; empty otherwise
    QString symbolTitle; // grid title of VAL1
    QString symbolLabel; // two-line label of the symbol edit (financial-plan tabs)
};
const PlanTabInfo &planTab(int tab);

class TdtmSprawPlanZq : public QObject
{
    Q_OBJECT
public:
    /// Where the editor is in its cycle.
    enum class Mode
    {
        Idle,
        Adding, // "&Utwórz pozycję" down, an entry being prepared
        Marked, // "Usuń pozycję" down, the selected entry marked "T"
    };

    /// The entry being added: what the entry controls chose.
    struct Draft
    {
        QString VAL1;
        QString DZIAL;
        QString ROZDZIAL;
        QString VAL3;
    };

    /// Opens the dictionaries and the entries of MemMain's unit and period. Throws on a database
    /// failure (CreatePlanModule reports it).
    explicit TdtmSprawPlanZq(QObject *parent = nullptr);
    ~TdtmSprawPlanZq() override;

    /// Reads and writes the entries on another open connection (empty: DB_Zq again); call
    /// Refresh afterwards.
    void setConnection(const QString &connectionName) { m_connection = connectionName; }

    // --- components ---------------------------------------------------------------------------
    MemTable &tblZqSprawPlanRb30() { return m_rb30; }
    MemTable &tblZqSprawPlanRb50() { return m_rb50; }
    MemTable &tblZqSprawPlanRbBP() { return m_rbBP; }
    MemTable &view(PlanView which);
    /// The view of the active tab.
    MemTable &tabView() { return view(planTab(m_tab).view); }
    /// S_CZESCIB with NAZWAF, every row.
    MemTable &tblS_CzesciBudz() { return m_czesci; }
    /// S_DDP with PTNazwa.
    MemTable &tblS_GrupyJedn() { return m_grupy; }
    /// The Rb-33 symbols, by SYMBOL.
    MemTable &rxqrRb3xSymb() { return m_symbols; }

    // --- tabs ---------------------------------------------------------------------------------
    /// True when the tab's kind is due in the current period.
    static bool IsTabShown(int tab);
    int activeTab() const { return m_tab; }
    /// pgSprawPlanChanging: false (after the message) while adding or marking.
    bool pgSprawPlanChanging();
    /// pgSprawPlanChange: the tab's view filtered by its kind.
    void pgSprawPlanChange(int tab);

    /// The entries read anew for MemMain's unit and period; the selected entry stays when it can.
    void Refresh();
    /// Selects the entry of a key in the active tab's view; false when it is not shown.
    bool LocateEntry(int podtyp);
    /// srcSprawplanRb30DataChange: the store's chapters follow the division of the selected entry.
    void srcSprawplanRb30DataChange();

    // --- the cycle ----------------------------------------------------------------------------
    Mode mode() const { return m_mode; }
    const Draft &draft() const { return m_draft; }
    /// Whether the division and chapter lists take a choice (adding; on Rb 33 once a symbol is chosen).
    bool divisionEnabled() const;
    /// Whether the symbol, budget part and group lists take a choice (adding).
    bool listsEnabled() const { return m_mode == Mode::Adding; }

    /// "&Utwórz pozycję": starts an entry of the active tab. False while an entry is marked.
    bool BtnAddClick();
    /// "Usuń pozycję": marks the selected entry; false (button released) when the view is empty.
    bool btnDeleteClick();
    /// "Anuluj zmiany w zest.": clears the mark, drops the entry being added.
    void btnCancelClick();
    /// "&Potwierdź zmiany w zest.": deletes the marked entry or adds the prepared one, asking what
    /// the kind asks. The mode afterwards says whether a refusal kept the operation open.
    void btnAcceptClick();

    void setDraftSymbol(const QString &symbol);     // Rb 33
    void setDraftDivision(const QString &division); // clears the chapter
    void setDraftChapter(const QString &chapter);
    void setDraftBudgetPart(int czbId);    // VAL1 := CZESCBUDZET, VAL3 := CZB_ID; 0 clears
    void setDraftGroup(const QString &pt); // VAL1 := PT

    /// Whether the prepared entry repeats one of the unit's plan in the period.
    bool IsPlanEntryDuplicate();

    /// FormClose: false (after the message) while an operation is open or an entry of the unit is
    /// marked. In every case the planned reports of the period's plan entries are created.
    bool FormClose();

private:
    QSqlDatabase db() const;
    void defineView(MemTable &table, const QString &calcName, int calcSize);
    void loadDictionaries();
    void loadViews();
    int selectedKey(MemTable &table);
    bool selectedMarked();
    void setMark(int podtyp, bool marked);
    int insertDraft();
    /// Removes an entry with every report made for it; rb33Rows also clears the Rb-33 rows of
    /// the entry's classification in the period.
    void removeEntry(int podtyp, const QString &kind, bool rb33Rows);
    bool removeEntryReported(int podtyp, const QString &kind, bool rb33Rows);
    /// An entry as the views loaded it (its stamp and mark); one no view holds, as stored now.
    ReadRow entryAsRead(int podtyp);
    /// Another workstation wrote the entry first: says who and when and asks whether to read
    /// the entries anew; "Nie" keeps the views as they are until the next refresh.
    void concurrentChange(const ConcurrentChangeError &e);
    /// Refresh, unless the operator has just chosen to keep the views after a concurrent change.
    void refreshUnlessKept();
    void acceptDeletion();
    void acceptRb3x();
    void acceptOther();
    /// Walks the view and offers to remove the negative entries the new one replaces.
    void replaceNegativeEntries(int newKey, const QString &question);
    bool askWarning(const QString &text, const QString &id);

    MemTable m_rb30;
    MemTable m_rb50;
    MemTable m_rbBP;
    MemTable m_czesci;
    MemTable m_grupy;
    MemTable m_symbols;
    QHash<int, QString> m_partNames;
    QHash<QString, QString> m_groupNames;
    int m_tab = TabRb30;
    Mode m_mode = Mode::Idle;
    Draft m_draft;
    QString m_chapterDivision;
    bool m_chaptersOpen = false;
    QString m_connection;
    bool m_keepViews = false;
};

/// The plan module in work (nullptr when none).
TdtmSprawPlanZq *PlanModule();
/// Creates the module under the hourglass; kPlanModuleAcquireFailed and false on a failure.
bool CreatePlanModule();
/// Frees it; kPlanModuleReleaseFailed and false on a failure.
bool FreePlanModule();

/// What the editor holds while it is open: the base report store with its divisions, the plan
/// module, and the list of units served limited to budget units ("J"). Everything is released in
/// the destructor, also after a failure; ok() is false when a step failed (it has said why).
class PlanEditorSession
{
public:
    PlanEditorSession();
    ~PlanEditorSession();
    PlanEditorSession(const PlanEditorSession &) = delete;
    PlanEditorSession &operator=(const PlanEditorSession &) = delete;
    bool ok() const { return m_module; }

private:
    void acquire();
    void release();
    static int currentUnit();

    bool m_store = false;
    bool m_module = false;
    bool m_filtered = false;
};

} // namespace pellar
