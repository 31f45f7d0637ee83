#pragma once

// Opening a reporting period: the period rows shared with the sibling program, the
// local-government unit and the budget units and groups served in the period, the group
// memberships carried over from the current period, and the planned reports that are due.
// Nothing here shows a message; database errors propagate to the caller.
//
// Two encodings of a period meet here: OKRES/OKRESD keep a quarter digit with the sub-period
// 0, -200, -100 or -50; everything else keeps the period code ("1".."4", "A".."L") with 0.

#include <QDate>
#include <QString>

namespace pellar {

/// The local-government unit for which the kinds marked "S" are due as well.
inline constexpr int kLocalUnitSeeingKindsS = 10381;

/// The period key of OKRESD.OPZAM and MemMain.OkresOkres2: the quarter digit followed by "000"
/// for the quarter, "200" and "100" for its first and second month, "050" for the third.
QString PeriodKeyText(const QString &quarter, int subPeriod);

/// What InitReportingPeriod leaves behind: the bounds of the period's OKRESD row.
struct OpenedPeriod
{
    QString periodCode; // "1".."4" or "A".."L"
    QDate DPOCZ;
    QDate DKON;
    bool inserted = false; // false: a row of the sibling program was taken over
};

/// The whole opening of a period. takeOverExisting: the period has an OKRESD row that only the
/// sibling program opened; that row (and, for a quarter, its OKRES row) gets "B" appended to
/// OPOTW and keeps everything else. Otherwise new rows are inserted. The period rows are written
/// last, in one commit, after the units and reports: until then the period is not opened, and a
/// second run completes what an interrupted one left.
OpenedPeriod InitReportingPeriod(const QString &year, const QString &quarter, int subPeriod,
                                 bool copyFinancialPlans, bool copyReportList, bool takeOverExisting);

/// Adds the register rows (units and groups) valid on lastDay to the units served of the period,
/// never changing a row already there, then plans the due reports; with the flags also the plan of
/// reports with subtypes and the financial plans are carried over from earlier periods.
void AddPeriodUnits(const QString &year, const QString &periodCode, int subPeriod, const QDate &lastDay,
                    bool copyFinancialPlans, bool copyReportList);

/// Creates the planned reports of every unit served by the rules of the kinds-due table.
/// Always true.
bool BuildReportPlan(const QString &year, const QString &periodCode, int subPeriod, const QDate &lastDay);

/// Creates the planned reports of the period's entries in the plan of reports. Always true.
bool CreatePlannedReports(const QString &year, const QString &periodCode, int subPeriod = 0,
                          const QDate &lastDay = {});

/// The local-government unit's row of the period (names of its commune, county and voivodeship
/// from the dictionary's parent links). False when the dictionary has no named row for lastDay
/// or the period already has the row.
bool AddPeriodLocalUnit(const QString &year, const QString &periodCode, int subPeriod, const QDate &lastDay);

/// The memberships of the groups in MemMain's period, copied into the new period (quarter digit
/// and sub-period as in OKRESD); rows already there are kept.
void CopyGroupMembersToPeriod(const QString &year, const QString &quarter, int subPeriod);

/// Whether the kind is planned for a unit of that TYP_Zq, by the GMPW letters of the kind's row.
bool IsKindPlannedForUnit(const QString &kind, const QString &gmpw, const QString &unitType,
                          const QString &localUnitType, int localUnitId);

} // namespace pellar
