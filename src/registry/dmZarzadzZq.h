#pragma once

// The register of budget units: ZqDOP with its history rows, the consolidation settings ZqKONS,
// and the operations that keep the rest of the database in step with the register (a new
// identifier, uniqueness of identifiers and REGON numbers, deletion of a unit with its reports,
// a new REGON, name or kind carried into the periods concerned, the units served rebuilt).
//
// Rows with an empty EDYCJA are rows a wizard appended and has not completed (its draft): they
// count for no check of a typed REGON, but a draft belongs to its wizard: no other wizard takes
// its identifier or deletes it while the program that made it runs (shell/WizardDrafts.h).

#include "platform/data/MemTable.h"
#include "platform/data/RecordStamp.h"
#include "platform/data/RowClaim.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QSet>
#include <QVariantMap>

#include <functional>

namespace pellar {

class ProgressSink;

inline const QString kRegisterAcquireFailed = QStringLiteral("Niepowodzenie przy dostępie do modułu zarządzania Zq!");
inline const QString kRegisterReleaseFailed = QStringLiteral("Niepowodzenie przy zwalnianiu zasobów modułu zarządzania Zq");
inline const QString kNoRightToDeleteReports =
    QStringLiteral("Nie posiadasz uprawnień do usuwania sprawozdań. Jednostka nie została usunięta.");
inline const QString kUnitDeletionFailed =
    QStringLiteral("Usunięcie jednostki nie powiodło się. Dane jednostki pozostały bez zmian.");
inline const QString kNoRightToDeleteGroup =
    QStringLiteral("Nie posiadasz uprawnień do usuwania sprawozdań. Grupa nie została usunięta.");
inline const QString kGroupDeletionFailed =
    QStringLiteral("Usunięcie grupy nie powiodło się. Dane grupy pozostały bez zmian.");
inline const QString kUnitTypeChangeRefused = QStringLiteral(
    "W aktualnym lub późniejszych okresach są zainicjowane sprawozdania. Zmiana typu jednostki nie może być "
    "przeprowadzona. Należy usunąć wszystkie sprawozdania z aktualnego i późniejszych okresów a następnie "
    "ponowić próbę zmiany typu jednostki.");

/// The 20 report data tables cleared per period with a unit or a group.
const QStringList &ReportDataTables();
/// Every stored column of ZqDOP, in table order.
const QStringList &RegisterColumns();

inline constexpr int kFirstUnitIdentifier = 1;
inline constexpr int kLastUnitIdentifier = 89999;
/// DKON of a row that is still open.
QDate OpenEndDate();

/// The consolidation settings of a register row.
struct ConsolidationSettings
{
    bool consolidation = true;
    QStringList kinds; // empty: "WSZYSTKIE"
};
/// The twelve kinds a unit's consolidation can be limited to, in their stored order.
const QStringList &ConsolidationKinds();
/// "WSZYSTKIE" for all or none chosen, else ";D;W;...;" in the stored order.
QString ConsolidationKindsText(const QStringList &kinds);
QStringList ParseConsolidationKinds(const QString &text);

/// A new register row under the identifier: the local-government unit and its codes from
/// MemMain, history 0, valid from the current period's first day to the open end.
QVariantMap NewRegisterRow(int idZq);

/// A register row to delete with everything of it in the periods its interval covers.
struct RegisterEntry
{
    int idZq = 0;
    int idWom = 0;
    int historia = 0;
    QDate from, to;
    QString name;  // named in the question
    bool group = false;
    RecordStamp stamp; // as the window read the row: the deletion claims it
};

class TdtmZarzadzZq : public QObject
{
    Q_OBJECT
public:
    explicit TdtmZarzadzZq(QObject *parent = nullptr);

    /// The register view: rows of units (no groups) ordered by identifier and history, with the
    /// calculated RegonPelny and ED.
    MemTable &Tbl_ZqDop() { return m_view; }
    /// Reads the view anew; the current row stays on the same unit row when it still exists.
    void Refresh();
    /// Moves the view to a row; false when it is not shown.
    bool LocateRow(int idZq, int historia);

    // --- identifiers and REGON -------------------------------------------------------------------
    /// The highest identifier plus one while in range, else the lowest that no row uses (a
    /// wizard's draft included); identifiers in `passed` are taken too. 0 when none is free.
    int NextUnitIdentifier(const QSet<int> &passed = {});
    static bool IsIdentifierInRange(int identifier);
    /// No completed row uses the identifier.
    bool IsIdentifierFree(int identifier);
    /// No row at all uses the identifier (a draft of another wizard included).
    bool IsIdentifierUnused(int identifier);
    bool IsRegonUnique(const QString &regon, const QString &regon2, int identifier);
    /// Validates and shows the message of the error code (plain box); false on an error. With a
    /// five-digit REGON_2 the fourteen-digit check digit is tested too, as a warning only.
    bool CheckRegonText(const QString &regon, const QString &regon2 = {});
    bool CheckRegon2Text(const QString &regon2);

    // --- rows ----------------------------------------------------------------------------------
    /// The stored row (every column) or an empty map.
    QVariantMap readRow(int idZq, int historia);
    /// Stores a wizard's new row under its own key; the row gets its stamp (TSTAMP, OPERATOR) as
    /// stored. A key already used throws DatabaseError (isKeyTaken tells it apart); no row is
    /// ever replaced.
    void insertRow(QVariantMap &row);
    /// The same with the identifier allocated inside the insert's transaction: `next` gives the
    /// first candidate and, after a key another workstation took meanwhile, the next one (the
    /// identifiers found taken are passed to it). Returns the identifier, 0 when none was free
    /// (nothing stored).
    int insertRowWithNewIdentifier(QVariantMap &row, const std::function<int(const QSet<int> &passed)> &next);
    /// A register row as a window read it (every column by name, TSTAMP and OPERATOR among them):
    /// what a write claims.
    static ReadRow claimOf(const QVariantMap &read);
    /// Writes the columns of `row` whose values differ from `read`, on the condition that the
    /// stored row is still as read (else ConcurrentChangeError, nothing written); joins a running
    /// transaction. Written, `row` and `read` get the new stamp and `read` becomes `row`; nothing
    /// changed, nothing is written and false returned.
    bool updateRowAsRead(QVariantMap &read, QVariantMap &row);
    /// Deletes the row on the condition that it is still as read (a draft: also still a draft);
    /// else ConcurrentChangeError and nothing is deleted.
    void deleteRowAsRead(const QVariantMap &read, bool draft);
    /// Whether a failed write met a key already stored.
    static bool isKeyTaken(const DatabaseError &e);

    // --- deletion ----------------------------------------------------------------------------
    /// Deletes the current row of the view and every report of the unit in the periods the row
    /// covers, all in one transaction, after the right "Usuwanie sprawozdań" and the operator's
    /// Yes (asked once more when approved or sent reports would go). True when deleted.
    bool DeleteUnit();
    /// The deletion of a unit or group row: the right, the question, the second question naming
    /// the approved and sent reports that go, then everything in one transaction; a failure rolls
    /// all back and is reported. True when deleted.
    bool DeleteRegisterEntry(const RegisterEntry &entry);
    /// The rows of one period (reports and their remarks, plan, error rows, control data, units
    /// served, memberships: a unit's as a member and its list rows, a group's own); joins a
    /// running transaction of the main connection.
    void DeleteUnitPeriodData(int idWom, int idZq, const QString &year, const QString &periodCode, int subPeriod,
                              bool group = false);

    // --- propagation ------------------------------------------------------------------------
    bool ChangeRegonInPeriods(int idZq, const QString &regon, const QString &regon2, const QDate &date);
    void ChangeRegonInPeriod(int idZq, const QString &regon, const QString &regon2, const QString &year,
                             const QString &periodCode, int subPeriod);
    bool RenameUnitInPeriods(int idZq, const QString &name, const QDate &date);
    bool ChangeUnitTypeInPeriods(int idZq, const QString &newType, const QDate &date);
    /// The check of ChangeUnitTypeInPeriods without its message: true when a report of the
    /// periods concerned forbids the change.
    bool UnitTypeChangeForbidden(int idZq, const QDate &date);
    /// The write of ChangeUnitTypeInPeriods without its check.
    void WriteUnitTypeInPeriods(int idZq, const QString &newType, const QDate &date);

    // --- consolidation ------------------------------------------------------------------------
    bool FindConsolidationRow(int idZq, int idWom, int historia, ConsolidationSettings *settings = nullptr);
    bool EnsureConsolidationRow(int idZq, int idWom, int historia);
    void DeleteConsolidationRow(int idZq, int idWom, int historia);
    bool SaveConsolidationRow(int idZq, int idWom, int historia, const ConsolidationSettings &settings);

    /// The units served of every opened period (those starting on `from` or later when given)
    /// derived anew from the register, with their planned reports (MemMain's period is kept).
    /// False, changing nothing, when the report store cannot be had (it said why).
    bool RebuildPeriodUnitLists(const QDate &from = {}, ProgressSink *progress = nullptr);

    /// The last day of the last period this program opened, as the quarter's end; null when none.
    QDate LiquidationDate();

private:
    struct PeriodRef
    {
        QString year;
        QString code;
    };
    /// OKRESD periods (all of them) whose DKON lies in [from, to], as (year, period code).
    QList<PeriodRef> periodsEndingIn(const QDate &from, const QDate &to);
    /// The interval of the unit's first row that contains the date; false when none.
    bool intervalContaining(int idZq, const QDate &date, QDate *from, QDate *to);

    MemTable m_view;
};

/// Shared by reference count: the register window and the unit wizard each hold one reference.
bool AcquireRegisterModule();
bool ReleaseRegisterModule();
/// The module while a reference is held; nullptr otherwise.
TdtmZarzadzZq *RegisterModule();

/// Removes the drafts of programs that ended without finishing or cancelling their wizards (the
/// drafts of programs still running stay); a failure leaves them to the next wizard.
void RemoveDraftsOfEndedPrograms();
/// The note that a draft is this run's goes with the draft's wizard (a note left over names a
/// stamp no row holds any more, and goes at the next start).
void ForgetDraftNote(int idZq, int historia);

/// The database upgrade's rebuilding of every period's units and plans, between an acquire and a
/// release of the register module. Throws DatabaseError when it cannot be done.
void RebuildAllPeriodUnitLists();

} // namespace pellar
