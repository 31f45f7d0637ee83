#pragma once

// The balance positions of a year (ZqBILPOZ): one list of asset and one of liability positions
// per local-government unit, kept in line with the dictionary S_BILANSPOZ, extended by operators
// under the positions that allow it.
//
// TdtmBilPozZq works on a copy of the year's positions in memory: synchronisation, additions,
// deletions, moves and parent changes change only the copy, and WriteChanges writes the
// difference in one short transaction (a transaction held while the editor is open would lock
// the other workstations out). New positions carry temporary negative keys until written.
// Every position the write changes or removes must still be as Load read it (its TSTAMP and its
// values), and only the columns changed here are written; when another workstation wrote one
// first, nothing is written and the operator is told who and when. A position added here that
// the other workstation added meanwhile is refused the same way.

#include "core/BalanceShared.h"
#include "platform/data/MemTable.h"
#include "platform/data/RecordStamp.h"
#include "platform/data/RowClaim.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

namespace pellar {

inline const QString kBalanceModuleFailed = QStringLiteral("Niepowodzenie przy dostępie do modułu!");
inline const QString kBalanceCannotAddChild =
    QStringLiteral("Do tej pozycji nie można dodać nowej podpozycji.");
inline const QString kBalanceUsedWithValue =
    QStringLiteral("Nie można usunąć pozycji, dla której wprowadzono w sprawozdaniu \r\nniezerową wartość!");
inline const QString kBalanceUsedInClosed =
    QStringLiteral("Nie można usunąć pozycji, znajdującej się w zatwierdzonym sprawozdaniu!");
inline const QString kBalanceCancelQuestion = QStringLiteral(
    "UWAGA! Wybranie tej funkcji spowoduje usunięcie wprowadzonych zmian. Czy chcesz kontynuować?");
inline const QString kBalanceDescendantParent =
    QStringLiteral("Nie można wybrać pozycji podrzędnej jako nadrzędnej.");
/// The positions could not be brought in line with the dictionary; the reason goes to except.log.
inline const QString kBalanceSyncFailed = QStringLiteral(
    "Nie udało się uzgodnić pozycji bilansu ze słownikiem. Edycja pozycji nie zostanie otwarta.");
/// The reason goes to except.log.
inline const QString kBalanceWriteFailed =
    QStringLiteral("Nie udało się zapisać pozycji bilansu. Zmiany pozostały niezapisane.");

/// A position this window adds was added meanwhile on another workstation (the same dictionary
/// entry, or the same name under the same position for the same unit).
inline const QString kBalanceAddedElsewhere = QStringLiteral(
    "Pozycja „%1” została w międzyczasie dodana na innym stanowisku. Zmiany nie zostały zapisane.");

/// Order number of each side's total row.
inline constexpr int kBalanceTotalOrder = 10000;
/// ID_S_BILPOZ of a position added by an operator or imported is its ID_BILPOZ + this.
inline constexpr int kOwnPositionOffset = 10000;
/// Keys of positions not yet written count down from here (-1 means "none" to callers).
inline constexpr int kFirstTemporaryKey = -100;

class TdtmBilPozZq : public QObject, public BalanceModulePeriod
{
public:
    explicit TdtmBilPozZq(QObject *parent = nullptr);

    /// Reads and writes the positions on another open connection (empty: DB_Zq again).
    void setConnection(const QString &connectionName) { m_connection = connectionName; }

    // --- state the caller sets before working (also Year, Period, IdWom and the period days) --
    QString Kind = QStringLiteral("BILJ");
    /// Year, unit and period from MemMain (period "4", kind "BILJ").
    void setFromCurrentPeriod();

    MemTable &Aktywa() { return m_aktywa; }
    MemTable &Pasywa() { return m_pasywa; }
    MemTable &Units() { return m_units; }
    /// Reads the units of the local-government unit valid in the period anew.
    void LoadUnits();
    MemTable &ViewOf(const QString &side) { return side == QLatin1String("P") ? m_pasywa : m_aktywa; }

    /// Which rows the views show: one unit's and the common ones; or all units' (or only the
    /// common ones) when allUnits is set.
    void setSelection(bool allUnits, bool commonOnly, int selectedUnit);
    int SelectedUnit() const { return m_selectedUnit; }

    /// Reads the year's positions and the units of the period; pending changes are dropped.
    void Load();
    /// True while the copy differs from what Load read.
    bool isModified();

    /// Brings the copy in line with the dictionary; first drops pending changes unless the
    /// running operation keeps them (ResetToDictionary).
    void SynchronizeWithDictionary();
    /// "Anuluj zmiany": asks when something is pending, then reloads as the window opened.
    void CancelChanges();
    /// "Ustaw jak w słowniku": operators' positions go (or are hidden), then synchronises.
    void ResetToDictionary();
    /// Loads, synchronises and writes at once (the import, with no editor open).
    bool SynchronizeAndWrite();

    /// Adds under the view's current position; for every unit of the list when none is selected.
    /// Returns the number of positions added; firstAdded, when given, gets the first one's key.
    /// The cursor stays on the position it was on.
    int AddPosition(MemTable &view, const QString &name, int *firstAdded = nullptr);
    bool CanDeletePosition(MemTable &view, bool showMessages);
    void DeletePosition(MemTable &view);
    void HidePosition(MemTable &view);
    void MovePositionUp(MemTable &view);
    void MovePositionDown(MemTable &view);
    /// What choosing the view's current row as a parent gives: -1 (not allowed), the row's key,
    /// or its parent's for an operator's position.
    int ParentOfChoice(MemTable &view);
    /// Sets PARENT of the position `positionId`; refuses the position itself and its descendants
    /// with a message.
    bool ChangeParent(MemTable &view, int positionId, int newParent);
    /// The name of the current position's parent ("" at top level).
    QString ParentName(MemTable &view);

    int NextChildOrder(MemTable &view, int parentId, int parentOrder, int unit);
    bool RenumberChildren(MemTable &view, int parentId, int parentOrder, int unit);

    /// Writes the copy in one transaction: additions, changes, deletions (a deletion whose
    /// position a report now uses becomes a hiding, its BILMAP rows go with a deletion). Checks
    /// the right "Modyfikacja". On failure rolls back, says so, and keeps the copy; when another
    /// workstation wrote a position first, the operator may read the positions anew instead.
    bool WriteChanges();

    static bool isDictionaryRow(MemTable &t);

private:
    QSqlDatabase db() const;
    void defineView(MemTable &t, const QString &side);
    void loadSide(MemTable &t, const QString &side);
    void syncSide(MemTable &t, const QString &side);
    bool canDeleteStored(int idBilPoz, const QString &kind, bool showMessages);
    ReadRow rowAsRead(int id, const QString &operatorId) const;
    void refuseDuplicate(const QSqlDatabase &db, const QVariantList &values, bool dictionary, int parent);
    void removeCurrent(MemTable &t);
    void moveBy(MemTable &view, int step);
    bool rowFiltered(MemTable &t) const;

    MemTable m_aktywa{QStringLiteral("tblBilPozAktywa")};
    MemTable m_pasywa{QStringLiteral("tblBilPozPasywa")};
    MemTable m_units{QStringLiteral("rxqrZqDOP")};
    QHash<int, QVariantList> m_original; // stored columns as read, by key
    QSet<int> m_deleted;                 // stored keys deleted in the copy
    QHash<int, RecordStamp> m_loadedStamps; // stamps as read, by key
    QString m_connection;
    int m_nextTemp = kFirstTemporaryKey;
    bool m_allUnits = false;
    bool m_commonOnly = false;
    int m_selectedUnit = 0;
    bool m_keepPending = false;
};

bool AcquireBalancePositionModule();
bool ReleaseBalancePositionModule();
TdtmBilPozZq *BalancePositionModule();

} // namespace pellar
