#pragma once

// The combined balance sheet (BILL) of a group of units: its members with the state of their
// unit sheets (BILJ), counts, warnings when the members changed since the last summing, and the
// summing itself.
//
// Rows are summed per position key: a common position (ID_Zq 0) is its own key; a member's own
// positions meet when they share side, parent and name (the smallest ID_BILPOZ of them is the
// key). Summing by name alone would merge "Inne papiery wartościowe" of the long- and the
// short-term assets.

#include "platform/data/MemTable.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace pellar {

inline const QString kCombinedAcquireFailed =
    QStringLiteral("Niepowodzenie przy dostępie do sprawozdań bilansu łacznego!");
inline const QString kCombinedReleaseFailed =
    QStringLiteral("Niepowodzenie przy zwalnianiu zasobów modułu sprawozdań bilansu łącznego");
inline const QString kCombinedListChanged = QStringLiteral(
    "Uwaga!!! Lista sprawozdań jednostkowych uległa zmianie. Zawartość sprawozdań jednostkowych może nie być "
    "zgodna z dotychczasowymi danymi bilansu łącznego. ");
inline const QString kCombinedOpenMembers = QStringLiteral(
    "Uwaga !! W systemie są otwarte sprawozdania, które mogły ulec zmianie. Zawartość sprawozdań "
    "jednostkowych może nie być zgodna z dotychczasowymi danymi bilansu łącznego. ");
inline const QString kCombinedNoMemberReports = QStringLiteral("Brak sprawozdań jednostkowych w grupie");
inline const QString kCombinedNoMemberRows = QStringLiteral(
    "Sprawozdania jednostkowe grupy nie zawierają żadnych pozycji bilansu. Bilans łączny pozostaje bez "
    "zmian.");
inline const QString kCombinedSummed = QStringLiteral(
    "Bilans łączny przeliczono. Zsumowane sprawozdania jednostkowe: %1, pozycje bilansu: %2.");

/// The period a combined module works in (MemMain's unless a caller says otherwise).
struct CombinedPeriod
{
    int ID_Wom = 0;
    QString ROK;
    QString OKRES;
    int OKRES2 = 0;
    static CombinedPeriod current();
};

/// Key of every balance position of the year that a group's sheet can hold: common positions
/// map to themselves, members' own ones to the smallest key of the same side, parent and name.
QHash<int, int> CombinedPositionKeys(int idWom, const QString &rok, int group);

class TdtmSprLaczne : public QObject
{
public:
    explicit TdtmSprLaczne(QObject *parent = nullptr);

    int Group() const { return m_group; }
    void setGroup(int group);
    CombinedPeriod Period;

    /// The members (ZqGRUPS rows of the group and period) with NazwaZq, TypSpr, Stan, WersjaSl.
    MemTable &TblZqGrups() { return m_members; }
    void RefreshMembers();

    void CountMemberReports(int &total, int &missing, int &unfinished);
    /// Shows each warning at most once; the stored sheet is not changed.
    void WarnMemberChanges();
    /// Sums the members' current unit sheets into the store's rows table (MemBILL) when the
    /// newly-initialised flag is set, records the summed versions on the member rows and clears
    /// the flag. No member rows: the stored sheet and the flag stay and the operator is told.
    bool SumMemberBalances(MemTable &memBill, int idSpraw);
    /// What the last summing took in: member reports and balance positions.
    int summedReports() const { return m_summedReports; }
    int summedPositions() const { return m_summedPositions; }

private:
    MemTable m_members{QStringLiteral("TblZqGrups")};
    int m_group = 0;
    int m_summedReports = 0;
    int m_summedPositions = 0;
};

/// The flag outlives the module: set when a planned combined report becomes its first version
/// and by "Przelicz", cleared by a successful summing.
void SetCombinedNewlyInitialised(bool value);
bool CombinedNewlyInitialised();

bool AcquireCombinedModule(int group);
bool ReleaseCombinedModule();
TdtmSprLaczne *CombinedModule();

} // namespace pellar
