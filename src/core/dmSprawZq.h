#pragma once

// The base report store: headers of every version of one report, its plan entry, the budget
// classification views, and the operations that create, save, close, correct, delete and
// re-plan report versions. The family stores (dmSprawZq_DW, _ZN, _RB, _PRB, _PU, _Bil) derive
// from it and add the memory tables of their kinds' rows.
//
// Hook interface for a family store (override these; everything else is inherited):
//   HandlesKind(kind)             the kinds whose rows the store holds; SaveReport of any other
//                                 kind returns false at once and writes nothing.
//   LoadReport(kind, IDSPRAW)     fill the kind's memory tables; false for a foreign kind.
//   SaveReportRows(target)        write the kind's rows of target.IDSPRAW. Called only by
//                                 SaveReport, which has already checked the right, reset
//                                 SumaKontrolna and refused a closed version, and which runs it
//                                 inside ONE transaction on DBi_Zq: return false (or throw) to have
//                                 every statement of the save undone; never commit yourself.
//                                 Use the row routines below (they join that transaction, add the
//                                 amounts of a final save to the control sum, and put their failure
//                                 text into lastErrorText()).
//   ResetsControlSum()            false for a store whose saves never touch the control sum
//                                 (balance sheets); default true.
//   OpenChapters(kind)            reopen the chapter view for the division of the current row
//                                 (ReopenChaptersForDivision).
//   DisableFamilyControls() / EnableFamilyControls()   suspend / resume the memory tables' display.
//   SourceOfKind(kind)            default: the table registered with registerSource() under
//                                 "Src" + kind + "2" (one-letter kinds), "Src" + kind, "SrcPRBZE".
// A family store's unit-level acquire/release pair is a ReportStoreSlot<TheStore>.
//
// Failures: every operation that writes runs through guarded(), which reports once in Polish
// through the dialog service and returns the operation's failure value (false, 0 or -1), leaving
// the database as it was before the call; lastErrorText() keeps the reason. The unit and period
// of a report travel as one PeriodKey (shell/PeriodKey.h). The row routines, the views and the loads of the
// row-routine stores return false with lastErrorText() and show nothing (their caller does).

#include "core/MemQueryView.h"
#include "core/ReportContext.h"
#include "core/SaveOutcome.h"
#include "platform/base/ProgramVersion.h"
#include "platform/data/MemTable.h"
#include "platform/data/Money.h"
#include "platform/data/RecordStamp.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace pellar {

class SqlQuery;
class TdtmSprawZq;

// Messages of the store modules.
inline const QString kStoreAcquireFailed =
    QStringLiteral("Niepowodzenie przy dostępie do tabel bazy sprawozdań!");
inline const QString kStoreReleaseFailed =
    QStringLiteral("Niepowodzenie przy zwalnianiu zasobów modułu sprawozdań");
inline const QString kPlannedStamp = QStringLiteral("wersja robocza");
inline const QString kDuplicateClassification =
    QStringLiteral("Taka klasyfikacja budżetowa już jest wprowadzona!");

/// Format: when, as the approval stored it (approvalText).
inline const QString kApprovedElsewhereNotice = QStringLiteral("Sprawozdanie zostało w międzyczasie zatwierdzone %1.");
/// The same of this workstation's own approval whose commit answer was lost.
inline const QString kApprovedHereNotice =
    QStringLiteral("Sprawozdanie zostało zatwierdzone na tym stanowisku %1 (połączenie z serwerem zostało "
                   "przerwane, zanim serwer potwierdził zatwierdzenie).");
/// The question after it: read the approved report anew, or close the window.
inline const QString kPlanCopyNoRight = QStringLiteral(
    "Nie posiadasz uprawnień do modyfikacji sprawozdań. Planów z poprzedniego okresu nie można skopiować.");
inline const QString kReloadAfterApproval = QStringLiteral(
    "Czy wczytać dane ponownie? Wprowadzone zmiany zostaną utracone.\r\n"
    "Wybierz \"Nie\", aby zamknąć okno bez zapisywania zmian.");

/// The approval refused at its last step: the version was written elsewhere while the wizard was open.
inline const QString kApprovalRefused = QStringLiteral("Sprawozdanie nie zostało zatwierdzone.");

/// The version in work was approved on another workstation since it was loaded; nothing was
/// written.
class ApprovedElsewhereError : public DatabaseError
{
public:
    /// closed: DATAZAK as stored (the approval keeps no operator); here: the approval was this
    /// window's own, whose commit answer was lost.
    explicit ApprovedElsewhereError(const QDate &closed, bool here = false);
    /// When it was approved, without the words on what was not saved.
    const QString &notice() const { return m_notice; }
    const QDate &closed() const { return m_closed; }

private:
    QString m_notice;
    QDate m_closed;
};

/// What the database knows of an approval: "dnia 2024-05-01" (its DATAZAK), or "na innym
/// stanowisku" without a date; never the last writer's stamp.
QString approvalText(const QDate &closed);

// --- unit-level state ------------------------------------------------------------------------

/// The store in work: the one acquired last, cleared when that one is freed.
TdtmSprawZq *CurrentReportStore();
/// Base store on its own (period initialisation): created on first use, counted.
bool AcquireReportModule();
bool ReleaseReportModule();
/// The base store instance and its count (nullptr / 0 when none).
TdtmSprawZq *ReportModule();
int ReportStoreRefCount();

namespace detail {
void makeCurrentReportStore(TdtmSprawZq *store);
void forgetCurrentReportStore(TdtmSprawZq *store);
} // namespace detail

/// One shared, reference-counted store class: acquire creates it when absent, counts and makes
/// it CurrentReportStore; release frees it at zero (clearing CurrentReportStore when it was it).
/// Failures show kStoreAcquireFailed / kStoreReleaseFailed and return false.
template <class Store> class ReportStoreSlot
{
public:
    Store *instance() const { return m_instance; }
    int refCount() const { return m_count; }
    bool acquire();
    bool release();

private:
    Store *m_instance = nullptr;
    int m_count = 0;
};

// --- the store -------------------------------------------------------------------------------

class TdtmSprawZq : public QObject
{
    Q_OBJECT
public:
    explicit TdtmSprawZq(QObject *parent = nullptr);
    ~TdtmSprawZq() override;

    /// Where one version's rows go, as SaveReport received it.
    struct SaveTarget : PeriodKey
    {
        SaveTarget(const QString &kind, int idSpraw, const PeriodKey &key, bool final)
            : PeriodKey(key), kind(kind), IDSPRAW(idSpraw), final(final)
        {
        }
        QString kind;
        int IDSPRAW = 0;
        bool final = false;
    };

    // --- family operations (hooks) -----------------------------------------------------------
    /// True for the kinds whose rows this store holds (none for the base store).
    virtual bool HandlesKind(const QString &kind) const
    {
        Q_UNUSED(kind);
        return false;
    }
    virtual bool LoadReport(const QString &kind, int idSpraw);
    /// False while the memory rows of the shown version are only a part of it (their reading failed
    /// half way): then nothing is saved, corrected or approved from them.
    bool RowsReadWhole();
    /// The save contract: right "Modyfikacja"; SumaKontrolna := 0 (unless !ResetsControlSum());
    /// rows still as the last load read them (rememberLoadedRows) write nothing, unless final;
    /// a version closed after 1999-01-01 gives false and writes nothing; then SaveReportRows
    /// in one transaction. Failures are reported and undone. A commit whose answer was lost is
    /// settled by the stamp it wrote: stored means saved (said so, and true).
    bool SaveReport(const QString &kind, int idSpraw, const PeriodKey &key, bool final);
    virtual bool OpenChapters(const QString &kind);
    virtual bool CopyPlanFromPrevious(const PeriodKey &key, const QString &kind, int podtyp);
    /// The right the plan copy needs: "Inicjalizacja okresu spr." or "Modyfikacja".
    static bool MayCopyPlans();
    virtual bool FindPreviousReport(const PeriodKey &key, const QString &kind, int podtyp,
                                    QString &periodCode);
    virtual void DisableFamilyControls() {}
    virtual void EnableFamilyControls() {}
    virtual MemTable *SourceOfKind(const QString &kind);

    // --- fields ------------------------------------------------------------------------------
    Money SumaKontrolna() const { return m_sumaKontrolna; }
    int DuplicateMode() const { return m_duplicateMode; }
    void setDuplicateMode(int mode) { m_duplicateMode = mode; }
    bool DuplicatesRenamed() const { return m_duplicatesRenamed; }
    void setDuplicatesRenamed(bool renamed) { m_duplicatesRenamed = renamed; }
    bool PartNamesEnabled() const { return m_partNamesEnabled; }
    QObject *CloseForm() const { return m_closeForm; }
    bool *CloseSaveFlag() const { return m_closeSaveFlag; }
    /// Why the last failed operation failed (also shown to the operator).
    QString lastErrorText() const { return m_lastError; }

    // --- components --------------------------------------------------------------------------
    /// Headers of the report in work, one row per version in WERSJA order.
    MemTable &MemSprawozd() { return m_memSprawozd; }
    /// Plan entries (ZqSPRAWPLAN) of one kind, unit and period; calculated field CZBNazwa.
    MemTable &rxqrZqSprawPlan() { return m_plan.table(); }
    bool isPlanEntryOpen() const { return m_plan.isOpen(); }
    MemTable &rxqrS_Dzial() { return m_dzial.table(); }
    MemTable &rxqrS_Rozdz() { return m_rozdz.table(); }
    MemTable &rxqrS_ParD() { return m_parD.table(); }
    MemTable &rxqrS_ParW() { return m_parW.table(); }
    MemTable &rxqrS_ParD4() { return m_parD4.table(); }
    MemTable &rxqrS_ParW4() { return m_parW4.table(); }
    /// Report data: DBi_Zq (the buffer while the import points it there). Dictionaries: DB_Zq.
    QSqlDatabase reportDatabase() const;
    QSqlDatabase dictionaryDatabase() const;
    /// Reads and writes report data on another open connection (empty: DBi_Zq again).
    void setReportConnection(const QString &connectionName) { m_reportConnection = connectionName; }
    /// What the window's opening offers when a reading anew finds the report gone (every version
    /// deleted elsewhere, only its planned entry left): start it anew. True when it was started
    /// and read; false (declined, no right) closes the window.
    void setStartAnew(std::function<bool()> start) { m_startAnew = std::move(start); }

    // --- headers and the current version -----------------------------------------------------
    int LoadReportHeaders(const QString &kind);
    int LoadReportHeadersFor(const QString &kind, const PeriodKey &key);
    /// Writes the editable header columns of the version in work (MemSprawozd's current row,
    /// right "Modyfikacja") when they differ from what was read; an approved version, or one
    /// unchanged, is neither written nor stamped.
    /// mendNoData false (a window's own header save as it closes or moves on): a NODATA that
    /// differs from the stored one and nothing else is not written; the stored flag is mended by
    /// the next save that writes anyway (rows, a verification, an approval).
    [[nodiscard]] SaveOutcome SaveReportHeaders(bool mendNoData = true);
    /// The verification's save: the header as SaveReportHeaders writes it (claiming the version
    /// only when it writes), and the version in work checked to be the one this window read, since
    /// the check runs on it. A version written elsewhere since this window read it is refused with
    /// the offer to read it anew: false, and nothing written. What the check then writes (error
    /// rows or counters that changed) goes through HoldFiguresForCheck.
    bool SaveHeadersBeforeCheck(const QString &kind);
    /// The stored stamp of a version no window of this program read (the error recount), taken
    /// before its figures are read; found false when the version is gone.
    static RecordStamp StoredVersionStamp(const QSqlDatabase &db, int idSpraw, bool *found = nullptr);
    /// Inside a check's transaction, before it writes results of a version no window read: the
    /// header row is held to the commit but not stamped, and the stored stamp must still be
    /// `read` (StoredVersionStamp), else ConcurrentChangeError and nothing of the check is written.
    static void HoldUnloadedFigures(const QSqlDatabase &db, int idSpraw, const QDateTime &read);
    /// Inside the check's transaction, before its counters are written: throws
    /// ConcurrentChangeError when the stored version is not the one this window read.
    void CheckVersionUnchanged(int idSpraw);
    /// Inside the check's transaction, before it writes error rows or counters that changed: the
    /// figures must still be the ones this window read (CheckVersionUnchanged), else
    /// ConcurrentChangeError and the check's results are not written. The header row is held to
    /// the check's commit but not stamped: results are no edit of the figures, so a save of
    /// figures elsewhere that read the version before is not refused for them.
    void HoldFiguresForCheck(int idSpraw);
    /// A check refused by a change made elsewhere: the save's one question, reading anew on Yes.
    void OfferReadingAnew(const QString &kind, const std::exception &refusal);
    /// True when the stored version in work is still the one this window read; else `refusal`
    /// with who changed it, the question to read it anew (done on Yes), and false.
    bool ConfirmVersionUnchanged(const QString &kind, const QString &refusal);
    bool LoadCurrentReport(const QString &kind);
    /// The version `picked` from the list of versions, while `shown` is shown: false when it was
    /// deleted elsewhere since the list was read. That is said, and the report read anew (the
    /// list, and the version shown, or the newest when it went too).
    bool ConfirmPickedVersion(const QString &kind, int picked, int shown);
    /// The rows of the version in work (never of an approved one); what the write did.
    [[nodiscard]] SaveOutcome SaveCurrentReport(const QString &kind, bool final);
    /// The form's save: header (NODATA with it) and rows of the current version in one
    /// transaction, each only when changed. Stored also when nothing needed writing (a closed
    /// version's rows are never written).
    [[nodiscard]] SaveOutcome SaveCurrentReportWithHeaders(const QString &kind, bool final);
    /// How many writes have ended with their outcome unknown (commit answer lost, server away).
    int unknownOutcomes() const { return m_unknownOutcomes; }
    /// A write whose commit answer was lost is not settled yet (the server has not answered since).
    bool commitOutcomeUnknown() const { return !m_uncertain.stamps.isEmpty(); }
    bool OpenPlanEntry(const QString &kind);
    bool OpenPlanEntryFor(const QString &kind, const PeriodKey &key);
    int CurrentSubtype(const QString &kind);

    // --- lifecycle ---------------------------------------------------------------------------
    /// Whether a new version of the kind can be made for the unit: it needs the unit's row of the
    /// period and the kind due to the unit's type in the period.
    enum class Dueness
    {
        NoUnitInPeriod,
        NotDue,
        Due
    };
    Dueness ReportDueness(const PeriodKey &key, const QString &kind);
    bool IsReportDue(const PeriodKey &key, const QString &kind)
    {
        return ReportDueness(key, kind) == Dueness::Due;
    }
    /// New IDSPRAW, or 0 (no subtype, not due, or only-new and the report exists, or a failure).
    int CreateReportVersion(const QString &kind, const PeriodKey &key, int podtyp, bool onlyNew);
    /// One report for CreatePlannedReportVersions: kind, unit and subtype (-1: CurrentSubtype).
    struct PlannedReport
    {
        QString kind;
        int ID_Wom = 0;
        int ID_Zq = 0;
        int PODTYP = -1;
    };
    /// CreateReportVersion(kind, PeriodKey(ID_Wom, ID_Zq, period), PODTYP, only-new) for every entry
    /// in order, writing the same rows, but with each statement prepared once and all of them in one
    /// transaction. The number of reports created; -1 on a failure, which is reported once and
    /// leaves nothing written. ids (when given) gets each entry's new IDSPRAW, 0 where none was made.
    int CreatePlannedReportVersions(const Period &period, const QList<PlannedReport> &reports,
                                    QList<int> *ids = nullptr);
    int CreateReportForCurrentUnit(const QString &kind);
    bool StartPlannedReport(const QString &kind, const PeriodKey &key, int podtyp);
    /// Closing date today and the control stamp (right "Zamykanie sprawozdań").
    bool CloseReport(int idSpraw);
    bool CloseCurrentReport();
    /// The approval's last step, before "Zatwierdzanie zakończone." is said: the header as the wizard left
    /// it (its report date) and the close of the version in work, in one transaction. A refusal
    /// (written, approved or deleted elsewhere meanwhile, a failure) says "Sprawozdanie nie zostało
    /// zatwierdzone." with its reason, and writes nothing.
    bool ApproveCurrentReport();
    /// New IDSPRAW with the rows held in memory, or 0 while a version is open or on a failure.
    /// A window whose list of versions is no longer the stored one (a version made or deleted
    /// elsewhere) is refused with the question to read the report anew, which shows its newest
    /// version; an older version chosen from a list that is up to date is corrected.
    int CreateCorrectionVersionFor(const QString &kind, int idSpraw, const PeriodKey &key);
    int CreateCorrectionVersion(const QString &kind);
    /// Right "Usuwanie sprawozdań"; false for a missing or sent version.
    bool DeleteReportVersion(int idSpraw);
    bool RebuildUnitPlan(const PeriodKey &key);

    bool HasInvalidIncomeClassification(int idSpraw);
    bool HasInvalidExpenditureClassification(int idSpraw);
    bool HasInvalidRb3xClassification(int idSpraw, const QString &kind);
    bool HasInvalidRb50Classification(int idSpraw);

    // --- row routines of the family stores (copy by column position) -------------------------
    bool LoadSingleRowTable(int idSpraw, MemTable &table, const QString &selectSql);
    bool LoadRowTable(int idSpraw, MemTable &table, const QString &selectSql);
    bool SaveSingleRowTable(int idSpraw, const PeriodKey &key, MemTable &table, const QString &deleteSql,
                            const QString &insertSql, bool final);
    bool SaveRowTable(const QString &kind, int idSpraw, const PeriodKey &key, MemTable &table,
                      const QString &deleteSql, const QString &insertSql, bool final);
    bool SaveDebtSingleRowTable(int idSpraw, const PeriodKey &key, MemTable &table, const QString &deleteSql,
                                const QString &insertSql, bool final);
    bool SaveDebtRowTable(const QString &kind, int idSpraw, const PeriodKey &key, MemTable &table,
                          const QString &deleteSql, const QString &insertSql, bool final);

    // --- classification views and part names -------------------------------------------------
    bool OpenDivisions();
    bool OpenChaptersForDivision(const QString &division);
    /// Reopens the chapter view even when it is open for that division.
    bool ReopenChaptersForDivision(const QString &division);
    bool OpenIncomeParagraphs(const QString &unitType);
    bool OpenExpenditureParagraphs(const QString &unitType);
    bool OpenIncomeParagraphDigits();
    bool OpenExpenditureParagraphDigits();
    bool ReopenQuery(MemQueryView &view);
    bool OpenParagraphsForUnitType(MemQueryView &view, const QString &unitType);
    void EnablePartNames();
    void DisablePartNames();

    // --- close menu --------------------------------------------------------------------------
    /// A form registers itself when its close drop-down opens.
    void SetCloseTarget(QObject *form, bool *saveFlag);
    void Zamknijizapiszzmiany1Click();
    void Zamknijbezzapisywaniazmian1Click();

protected:
    // --- hooks ------------------------------------------------------------------------------
    virtual bool SaveReportRows(const SaveTarget &target);
    virtual bool ResetsControlSum() const { return true; }

    // --- services for the family stores ------------------------------------------------------
    /// The unit's row of ZqOBS for the period; found false leaves the texts empty.
    struct UnitIdentity
    {
        bool found = false;
        QString REGON, WK, PK, GK, GT, PT, REGON_2, TYP_Zq;
    };
    UnitIdentity readUnitIdentity(const PeriodKey &key);
    /// DAT_SKW of the header (a null date when missing).
    QDate readHeaderReportDate(int idSpraw);
    /// Adds every non-empty amount (Money or Float field) of the table's current row.
    void addRowToControlSum(MemTable &table, int firstField = 0);
    void addToControlSum(Money amount) { m_sumaKontrolna += amount; }
    bool isClosedInDatabase(int idSpraw);
    /// The rows of version idSpraw were read: with the header read before them, this is a reading
    /// anew, and the version's stamp becomes the one that header carried.
    void noteRowsRead(int idSpraw, bool whole);
    void resetControlSum() { m_sumaKontrolna = Money(); }
    void registerSource(const QString &name, MemTable *table) { m_sources.insert(name, table); }
    MemQueryView &chapterView() { return m_rozdz; }
    MemQueryView &planView() { return m_plan; }
    void setLastError(const QString &text) { m_lastError = text; }

    /// Runs one operation of the store and is its only failure path: a standard exception thrown
    /// by body (a database, memory-table or store failure) is reported once through the dialog
    /// service as "failure" followed by its reason (kept in lastErrorText()), afterFailure runs
    /// first when given (restore the cursor, reload what the form shows), and `failed` is returned.
    /// Open the operation's Transaction inside body, so a failure has rolled it back before the
    /// message. Other exceptions pass on.
    ///     return guarded(kSaveFailed, false, [&] { Transaction tx(db); ...; tx.commit(); return true; });
    /// A commit whose answer was lost but which is found stored is the operation's success: a bool
    /// operation gives true; any other gives what its body, taking a `Result &`, set there before
    /// the commit (a new version's id), else `failed`.
    template <class Result, class Body>
    Result guarded(const QString &failure, Result failed, Body &&body,
                   const std::function<void()> &afterFailure = {})
    {
        Result made = failed;
        try {
            Result result;
            if constexpr (std::is_invocable_v<Body &, Result &>)
                result = body(made);
            else
                result = body();
            applyClaimedStamps();
            return result;
        } catch (const std::exception &caught) {
            // The transaction has ended: a write the server refused as meeting another's is
            // named by what is stored now.
            const std::optional<ConcurrentChangeError> named = namedConflict(caught);
            const std::exception &e = named ? *named : caught;
            keepIfUncertain(e);
            dropAttempt();
            const QString reason = failureReason(e);
            if (afterFailure)
                afterFailure();
            // A save whose commit answer was lost, found stored after all, has succeeded.
            const bool saved = reportFailureOf(e, failure, reason);
            if (saved) {
                if constexpr (std::is_same_v<Result, bool>)
                    return true;
                else
                    return made;
            }
            return failed;
        }
    }
    /// Inside a save's transaction, before a version's header or rows are written: the stored
    /// header must still be the one loaded into MemSprawozd (LASTMODIFY), else
    /// ConcurrentChangeError; the header is stamped anew (LASTMODIFY, OPERATOR), and the memory
    /// row takes the new stamp once the operation succeeded.
    void claimVersion(int idSpraw);
    /// The rows of version idSpraw were read whole into these tables: a later save of that
    /// version whose tables still hold what was read writes nothing. Call after a load that
    /// read the stored rows as they are (not after one that renamed or left out rows).
    void rememberLoadedRows(int idSpraw, const QList<MemTable *> &tables);
    /// Forgets it (a load that failed or changed what it read).
    void forgetLoadedRows() { m_loadedRows = {}; }
    /// Whether the change check compares the field: what a save writes from the memory row. Not
    /// generated keys, calculated fields nor the memory-only remark marker (JESTU); a family
    /// store leaves out what its save takes from elsewhere (the header, the unit, the plan entry).
    virtual bool comparesField(const MemTable &table, const FieldDef &field) const;
    /// The digest of what a save of the table would write, by content: rows rebuilt from a
    /// form's sheets with what was read compare equal whatever their row ids.
    QByteArray writtenDigest(const MemTable &table) const;
    /// What a save offers when another workstation wrote the version first: reload it.
    void setReloadAfterConflict(std::function<void()> reload) { m_reloadAfterConflict = std::move(reload); }
    /// The Polish reason of a failure: the operator's sentence of a database error, the text of a
    /// memory-table or store failure.
    static QString failureReason(const std::exception &e);

private:
    struct PointerRow
    {
        bool found = false;
        int IDSPRAW = 0;
        int WERSJA = 0;
        QVariant DAT_SKW;
    };

    void defineHeaderTable();
    void definePlanView();
    void defineDictionaryViews();
    void computePartName(MemTable &plan);

    // Throwing bodies; the public operations wrap them in a transaction and a message.
    int createReportVersionBody(const QString &kind, const PeriodKey &key, int podtyp, bool onlyNew);
    bool startPlannedReportBody(const QString &kind, const PeriodKey &key, int podtyp);
    /// mendNoData: a header whose NODATA alone differs from the stored one is written too.
    void saveReportHeadersBody(bool mendNoData);
    void setReloadOfCurrent(const QString &kind);
    bool saveReportBody(const SaveTarget &target);
    bool copyPlanBody(const PeriodKey &key, const QString &kind, int podtyp);
    /// Closes the version (its stamp, DATAZAK), claiming it; inside the caller's transaction.
    void closeReportBody(int idSpraw);
    /// The plan copy of a window showing the report goes only into a version the window lists;
    /// another one (the shown one deleted elsewhere, a new one planned) is refused as deleted.
    void refuseUnlistedTarget(const PeriodKey &key, const QString &kind, int podtyp, int target);
    int loadHeadersBody(const QString &kind, const PeriodKey &key);
    PointerRow readPointerRow(const PeriodKey &key, const QString &kind, int podtyp, bool compareSubPeriod);
    QDate storedClosingDate(int idSpraw);
    bool kindDueInPeriod(const QString &kind, const QString &period, const QString &unitType);
    int findPreviousSimpleSource(const PeriodKey &key, const QString &kind, int podtyp, QString *periodCode);
    int findPreviousPlanSource(const PeriodKey &key, const QString &kind, int podtyp, QString *periodCode);
    int targetOfPlanCopy(const PeriodKey &key, const QString &kind, int podtyp);
    bool copyIncomeExpenditurePlan(const QString &kind, int source, int target, const PeriodKey &key);
    bool copyRbPlanRows(const QString &kind, int source, int target, const PeriodKey &key);
    void fillUnitColumns(const QString &table, int target, const PeriodKey &key);
    bool classificationShortfall(const QString &countSql, const QString &validSql, int idSpraw,
                                 const QString &gpw);
    bool saveRows(const QString &kind, int idSpraw, const PeriodKey &key, MemTable &table,
                  const QString &deleteSql, const QString &insertSql, bool final, bool manyRows, bool debt);
    bool loadRows(int idSpraw, MemTable &table, const QString &selectSql, bool manyRows);
    bool refuseWithoutRight(const QString &option, const QString &message);
    void reportFailure(const QString &what, const QString &detail);
    /// Says the failure; true only when it was a lost commit answer and the save proved stored.
    bool reportFailureOf(const std::exception &e, const QString &what, const QString &detail);
    /// The one way a write refused by a change made elsewhere speaks: `notice` (who changed the
    /// version and when, or that it was deleted or approved) and the question to read it anew;
    /// `what` failed and `lossQuestion` only where something was typed. True for "Tak".
    bool askAfterRefusal(const QString &what, const QString &detail, const QString &notice, bool typed,
                         const QString &lossQuestion);
    void applyClaimedStamps();
    void applyStamps(const QHash<int, RecordStamp> &stamps, const QList<int> &rows,
                     const QHash<int, QVariantList> &headers);
    /// A refusal of the server's that said nothing of who wrote first (an update conflict): the
    /// same refusal naming the newest write of the report in work, or that its version is gone.
    std::optional<ConcurrentChangeError> namedConflict(const std::exception &e);
    /// A save's body, run once more when the server met a write of the version that left its
    /// stamp as this window read it: a check's results, which claim nothing of the figures.
    bool saveOnceMoreAfterResults(int idSpraw, const std::function<bool()> &body);
    bool metOnlyResults(const std::exception &e, int idSpraw);
    /// Forgets what a write that did not commit claimed and wrote: the database holds none of it.
    void dropAttempt()
    {
        m_claimed.clear();
        m_savedRows.clear();
        m_savedHeaders.clear();
    }
    /// A commit whose answer was lost: what it wrote is kept to be looked for once the server answers.
    void keepIfUncertain(const std::exception &e);
    /// Reads the stamps the uncertain save wrote: true when stored (taken as saved), false when
    /// not, nothing while the server is away.
    std::optional<bool> settleUncertainSave();
    void reloadVersion(const QString &kind, int idSpraw, const PeriodKey &key);
    bool openInMemory(int idSpraw);
    void refuseApprovedElsewhere(int idSpraw);
    /// Throws ConcurrentChangeError (deleted) when the version is not stored or only planned.
    void refuseUnstartedVersion(int idSpraw);
    bool rowsUnchangedSinceLoad(int idSpraw) const;
    /// Something of the version in work (its rows, its written header columns) differs from what
    /// was read or last saved.
    bool hasUnsavedChanges();
    /// Throws ConcurrentChangeError when the report's versions in the database are not the ones
    /// MemSprawozd lists.
    void refuseStaleVersionList(int idSpraw);
    /// The IDSPRAW of every version MemSprawozd lists.
    QSet<int> listedVersions();
    /// Drops from MemSprawozd every version not in listed and goes back to current.
    void keepOnlyListed(const QSet<int> &listed, int current);
    /// The rows of the open version in work, unchanged in memory, written again so that they carry
    /// the header's new report date.
    void redateRows(int idSpraw);
    /// The header columns a save writes, of MemSprawozd's current row.
    QVariantList writtenHeaderValues();

    MemTable m_memSprawozd;
    MemQueryView m_plan{QStringLiteral("rxqrZqSprawPlan")};
    MemQueryView m_dzial{QStringLiteral("rxqrS_Dzial")};
    MemQueryView m_rozdz{QStringLiteral("rxqrS_Rozdz")};
    MemQueryView m_parD{QStringLiteral("rxqrS_ParD")};
    MemQueryView m_parW{QStringLiteral("rxqrS_ParW")};
    MemQueryView m_parD4{QStringLiteral("rxqrS_ParD4")};
    MemQueryView m_parW4{QStringLiteral("rxqrS_ParW4")};
    QHash<QString, MemTable *> m_sources;
    // Name lookups behind CZBNazwa, read once per EnablePartNames.
    QHash<int, QString> m_partNames;
    QHash<QString, QString> m_groupNames;
    bool m_partNamesLoaded = false;

    Money m_sumaKontrolna;
    int m_rowsReadFrom = 0;      // the version whose rows were read last
    bool m_rowsReadWhole = true; // and whether all of them were
    int m_duplicateMode = 2;
    bool m_duplicatesRenamed = false;
    bool m_partNamesEnabled = false;
    QPointer<QObject> m_closeForm;
    bool *m_closeSaveFlag = nullptr;
    QString m_lastError;
    QString m_reportConnection;
    // Versions stamped by the operation in progress, applied to MemSprawozd when it succeeds.
    QHash<int, RecordStamp> m_claimed;
    // The stamps of the versions as read from the database: forms set the header's LastModify
    // field themselves before a save, so the check cannot take the loaded stamp from there.
    QHash<int, QDateTime> m_loadedStamps;
    // The stamps the last header load read. They become the loaded ones of the version whose rows
    // the tables hold only when its rows are read too: a header reload alone (after a check) must
    // not make stale rows pass for the stored ones.
    QHash<int, QDateTime> m_headerStamps;
    std::function<void()> m_reloadAfterConflict;
    // The version whose rows the tables hold as read (or as last saved), with their digests.
    struct LoadedRows
    {
        int idSpraw = 0;
        QList<std::pair<MemTable *, QByteArray>> digests;
    };
    LoadedRows m_loadedRows;
    // The written header columns of each version as read (or as last saved).
    QHash<int, QVariantList> m_loadedHeaders;
    // What the operation in progress wrote, taken as read once it succeeded.
    QList<int> m_savedRows;
    QHash<int, QVariantList> m_savedHeaders;
    // What a save whose commit answer was lost wrote, until the stored stamps tell.
    struct UncertainSave
    {
        QHash<int, RecordStamp> stamps;
        QList<int> rows;
        QHash<int, QVariantList> headers;
    };
    UncertainSave m_uncertain;
    friend class WriteWatch;
    // The commands watching what the writes meet, innermost last.
    QList<WriteWatch *> m_watches;
    void noteOutcome(const SaveOutcome &outcome);
    /// A write that gave false: what it met, a failure when nothing was noted.
    SaveOutcome notStored(const SaveOutcome &met) const;
    // Set by a reading anew that found every version deleted and none started anew.
    bool m_reportGone = false;
    std::function<bool()> m_startAnew;
    int m_unknownOutcomes = 0;
};

// --- template ----------------------------------------------------------------------------------

void showStoreError(const QString &text);

template <class Store> bool ReportStoreSlot<Store>::acquire()
{
    try {
        if (!m_instance) {
            m_count = 0;
            m_instance = new Store();
        }
        ++m_count;
        detail::makeCurrentReportStore(m_instance);
        return true;
    } catch (...) {
        showStoreError(kStoreAcquireFailed);
        return false;
    }
}

template <class Store> bool ReportStoreSlot<Store>::release()
{
    try {
        --m_count;
        if (m_count <= 0) {
            Store *store = m_instance;
            m_instance = nullptr;
            m_count = 0;
            detail::forgetCurrentReportStore(store);
            delete store;
        }
        return true;
    } catch (...) {
        showStoreError(kStoreReleaseFailed);
        return false;
    }
}

} // namespace pellar
