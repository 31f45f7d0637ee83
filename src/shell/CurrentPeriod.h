#pragma once

// The current reporting period and unit (MemMain) and the lists that go with them: the years and
// periods this program has opened, the local-government unit of the period, the budget units
// served in it, the report list of the selected unit, and the kinds of report due.

#include "platform/data/MemTable.h"
#include "platform/data/SqlQuery.h"
#include "shell/ReportList.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

namespace pellar {

/// Which of the main window's selectors changed the period.
enum class PeriodSelector
{
    Year,
    Period,
};

/// "kwart. 1" for a quarter row, "styczeń"... for a month of a quarter; empty otherwise.
QString OkresTekst(const QString &okres, int okres2);

class CurrentPeriod : public QObject
{
    Q_OBJECT
public:
    /// params: the one-row PARAMS table of the main data module (IDWom, RIOw).
    explicit CurrentPeriod(MemTable &params, QObject *parent = nullptr);

    /// The one-row current period and unit. Its field names are read by the parameter binding of
    /// other modules' queries: ROK, OKRES, Okres2, DPOCZ, DKON, ID_Wom, ID_Zq, TYPWom, WK, PK, GK,
    /// GT, PT, REGON, ZWK, NAZWA, Gmina, Powiat, Wojewodztwo, TblTypNgmL, RioW, OkresOkres2,
    /// OkresNazwa, REGON_2.
    MemTable &MemMain() { return m_memMain; }
    /// The row of the unit-name selector: NazwaJedn, ID_Zq.
    MemTable &memTemp() { return m_memTemp; }
    /// Parameters named like MemMain's fields take their values (others stay null).
    SqlQuery::FieldSource memMainSource();

    MemTable &rxqrROK() { return m_rok; }
    MemTable &rxqrOkres() { return m_okres; }
    MemTable &rxqrOkresD() { return m_okresD; }
    MemTable &rxqrWomObs() { return m_womObs; }
    MemTable &rxqrZqObs() { return m_zqObs; }
    ReportList &reportList() { return m_reports; }
    /// The selected unit's register row (ZqDOP) valid at the end of the current period: its
    /// address, REGON, territorial codes and signatories, UWAGI as AdresatZq. Empty when none.
    MemTable &OpenZqDopAkt();
    MemTable &rxqrZqDopAkt() { return m_zqDopAkt; }

    /// Opens MemMain and memTemp (one empty row each) and the period lists.
    void open();
    /// Re-reads the years and the periods of MemMain's year.
    void ReloadPeriodLists();
    /// The last year and the last period of it that this program has opened becomes current;
    /// then the unit lists are opened. Nothing is chosen when no period is opened.
    void ChooseCurrentPeriod();
    /// True when a period opened by this program exists.
    bool HasOpenedPeriod();

    /// Re-reads the local-government unit and the units served for MemMain's year and period;
    /// the first unit becomes the selected one.
    void ReopenUnitLists();
    /// The unit lists, and the report list when it is open, read anew.
    void ReopenPeriodViews();
    /// Opens the report list of the selected unit.
    void OpenReportList();
    /// Filters the report list by the main window's tab.
    void SetReportTab(ReportTab tab);

    /// The year selector wrote a year: MemMain is edited with it and the periods follow.
    void SelectYear(const QString &rok);
    /// The period selector chose the OKRESD row of that key (OpZam): MemMain is edited with it.
    /// False when the current year has no such period.
    bool SelectPeriod(const QString &okresOkres2);
    /// The year or period selector changed MemMain (or the import wrote a year): makes the period
    /// current and re-reads the unit lists. False when nothing changed.
    bool SwitchPeriod(PeriodSelector sender);
    /// Moves the current period to a year and period code (the import's file), as the selectors
    /// would; false when this program has not opened that period.
    bool SetCurrentPeriod(const QString &rok, const QString &periodCode);
    /// Makes the unit of that identifier the selected one; false when it is not served.
    bool SelectUnit(int idZq);
    /// The import's preview: the file's year and period become current and the report's unit the
    /// selected one; false when that unit is not served in that period here.
    bool SelectImportUnit(const QString &year, const QString &periodCode, int idZq);

    /// (Re)reads the kinds due in the period (empty: the current one).
    bool OpenKindsDueQuery(const QString &period = {});
    bool IsKindDueInPeriod(const QString &kind, const QString &period = {});
    bool CanApproveEmptyReport(const QString &kind);

    QDateTime DefaultReportDate(const QDateTime &now = QDateTime::currentDateTime()) const;
    /// Empty when acceptable, else the message (see ReportDates.h).
    QString CheckReportDate(const QDateTime &date) const;
    bool IsYear2004OrLater() const { return m_year2004OrLater; }

    QString rok() const;
    QString okres() const;

Q_SIGNALS:
    /// The selected unit was set anew: the main window recomputes its buttons.
    void unitSelected();
    /// The period changed through the selectors: every function button is disabled and recomputed.
    void periodSwitched();

private:
    void reloadOkresD(const QString &rok);
    void setPeriodFromOkresDRow(bool withKey);
    void onWomObsRow();
    void onZqObsRow();
    void afterMemMainPost();
    void followMemMain();
    ReportListKey reportKey();
    QString unitKind();

    MemTable &m_params;
    MemTable m_memMain;
    MemTable m_memTemp;
    MemTable m_rok;
    MemTable m_okres;
    MemTable m_okresD;
    MemTable m_womObs;
    MemTable m_zqObs;
    MemTable m_zqDopAkt;
    ReportList m_reports;
    QString m_okresDYear;
    bool m_loadingUnits = false;
    bool m_year2004OrLater = false;

    bool m_kindsDueOpen = false;
    QString m_kindsDuePeriod;
    QStringList m_kindsDue;
};

} // namespace pellar
