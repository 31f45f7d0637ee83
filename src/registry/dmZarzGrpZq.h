#pragma once

// Groups of units: register rows of kind "G" (identifiers 90000..99999) whose members are listed
// per period in ZqGRUPS. The module holds the group list, the members of the selected group in
// MemMain's period, the two lists of the group wizard (units still available, units chosen) and
// the operations; the group list printout "frWykazGrupZq.frf" is built from it.

#include "platform/data/MemTable.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <memory>

namespace pellar {

class ProgressSink;
class ReportEngine;
class TdtmZarzadzZq;

inline const QString kGroupAcquireFailed =
    QStringLiteral("Niepowodzenie przy dostępie do modułu zarządzania grupami Zq!");
inline const QString kGroupReleaseFailed =
    QStringLiteral("Niepowodzenie przy zwalnianiu zasobów modułu zarządzania grupami Zq");
inline const QString kGroupListTemplate = QStringLiteral("frWykazGrupZq.frf");

inline constexpr int kFirstGroupIdentifier = 90000;
inline constexpr int kLastGroupIdentifier = 99999;
/// Periods from this day on get groups when the units served are rebuilt.
inline QDate FirstGroupPeriodDay()
{
    return QDate(2003, 1, 1);
}

class TdtmZarzGrpZq : public QObject
{
    Q_OBJECT
public:
    /// Holds a reference to the register module while it exists.
    explicit TdtmZarzGrpZq(QObject *parent = nullptr);
    ~TdtmZarzGrpZq() override;

    /// The groups (ZqDOP rows of kind "G") ordered by identifier and start.
    MemTable &tblZqDop() { return m_groups; }
    /// The members of the selected group in MemMain's period, with the member's register data
    /// (first row of the member in ZqDOP): Nazwa, Edycja, Miejsc, Ulica, Kodpocz, Poczta, Regon, ...
    MemTable &tblZqGrups() { return m_members; }
    /// Wizard lists: units served in the period that are not groups and not chosen; the chosen ones.
    MemTable &tblZqDopAll() { return m_available; }
    MemTable &tblZqDopDodane() { return m_chosen; }

    /// Reads the groups anew (keeping the selected one) and the members of the selected group.
    void Refresh();
    bool LocateGroup(int idZq);
    /// The members of the current group row, read anew (also after the group list moved).
    void RefreshMembers();

    // --- identifiers ----------------------------------------------------------------------
    // An identifier is free for a new group when no register row uses it (another wizard's draft
    // included) and no members are stored under it (a group deleted while they stayed in periods
    // outside its interval). Identifiers in `passed` count as taken.
    int NextGroupIdentifier(const QSet<int> &passed = {});
    int FirstFreeGroupIdentifier(const QSet<int> &passed = {});
    bool IsGroupIdentifierValid(int identifier);

    // --- members in the wizard ---------------------------------------------------------------
    /// Fills the chosen members from the selected group's members in the period and builds both lists.
    void OpenChosenMembers();
    void CloseChosenMembers();
    QList<int> chosenMembers() const { return m_chosenIds; }
    void AddMember();    // the current available unit
    void RemoveMember(); // the current chosen unit
    /// Stores the wizard's own additions and removals of the selected group's members in MemMain's
    /// period, in one transaction; members another workstation added or removed meanwhile stay as
    /// it left them, and other periods keep theirs. A group deleted meanwhile throws
    /// ConcurrentChangeError and nothing is stored.
    void SaveGroupMembers();
    /// Inside the members' write: holds the selected group's row, so that two saves of its members
    /// take turns; a group deleted meanwhile throws ConcurrentChangeError.
    void HoldGroup();
    /// Whether the database holds the wizard's additions and none of its removals for the group
    /// and period (what a save whose answer was lost is settled by).
    bool ChosenMembersStored();

    // --- register changes ----------------------------------------------------------------
    /// As the deletion of a unit: the right, the questions, everything in the periods the row
    /// covers in one transaction; a failure is reported. True when deleted.
    bool DeleteGroup();
    /// The group's name into its units-served rows of the periods of the interval containing date.
    void RenameGroupInPeriods(int idZq, const QString &name, const QDate &date);
    /// Adds the groups (and units) to the units served of every period from 2003 on and plans
    /// their reports; MemMain's period is kept.
    void RebuildPeriodUnitLists(ProgressSink *progress = nullptr);

    // --- printout ------------------------------------------------------------------------
    /// Loads the template and binds "frDBDataSetMaster" (groups) and "frDBDataSetDetail" (members
    /// of MemMain's period) with the marks "r1"/"r2"; false (error shown) when the template is missing.
    bool PrepareGroupList(ReportEngine &engine);
    QString groupListTemplatePath() const;

    TdtmZarzadzZq &registerModule() { return *m_register; }

private:
    bool identifierUsed(int identifier);
    void fillUnits(MemTable &table, const QList<int> &ids, bool available);
    QSet<int> storedMembers(const QSqlDatabase &db);

    TdtmZarzadzZq *m_register = nullptr;
    MemTable m_groups;
    MemTable m_members;
    MemTable m_available;
    MemTable m_chosen;
    QList<int> m_chosenIds; // memTemp
    QList<int> m_loadedIds; // the members when the wizard's lists opened
};

/// Shared by reference count: the manager, the wizard and the database upgrade hold references.
bool AcquireGroupModule();
bool ReleaseGroupModule();
TdtmZarzGrpZq *GroupModule();

} // namespace pellar
