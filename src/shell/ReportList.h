#pragma once

// The report list of the main window: the current versions (ZqSPRAWAKT) of the selected unit's
// reports in the current period, with the texts computed from each report's header, filtered by
// the main window's tab.

#include "platform/data/MemTable.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace pellar {

class SqlQuery;

/// The tabs of the main window that filter the report list.
enum class ReportTab
{
    Reports,    ///< "Sprawozdania": kinds with neither "RB" nor "BIL"
    Rb3x,       ///< "Rb-3x, 50, 27ZZ": kinds beginning with "RB"
    PublicDebt, ///< "Dług publiczny": kinds beginning with "PRB"
    Dispatch,   ///< "Wysyłka/Import": no "BIL", and the "BILJ" kinds
    Management, ///< "Zarządzanie": every kind
    Balance,    ///< "Bilans": "BILJ" kinds, or "BILL" kinds for a group (TYP_Zq "G")
    Other,      ///< any other tab: every kind
};

/// The tab of that caption; Other for a caption that is none of the above.
ReportTab reportTabFromCaption(const QString &caption);
/// Whether a row of the kind shows on the tab; unitKind is TYP_Zq of the selected unit.
bool reportTabShowsKind(ReportTab tab, const QString &kind, const QString &unitKind);

/// The day before which a closing or sending date counts as none.
QDate noDateLimit();
/// "Brak", "Otwarte" or "Zatwierdzone" from the header's version and closing date.
QString reportStatusText(const QVariant &headerVersion, const QDate &closingDate);
/// "Brak", "Pierwotne" or "Korekta n".
QString reportVersionText(const QVariant &version);
/// "Nie wysłane", "Nie dotyczy" or "Wysłane".
QString reportDispatchText(const QString &przekaz, const QDateTime &sendingDate);
/// The name shown for a report: the kind's short name, with the plan entry when there is one.
QString reportFullName(const QString &kind, const QString &kindName, bool hasPlanRow, const QString &val1,
                       const QString &dzial, const QString &rozdzial);

/// The key the list is linked by: unit, local-government unit, year, period and sub-period.
struct ReportListKey
{
    QVariant idZq;
    QVariant idWom;
    QString rok;
    QString okres;
    int okres2 = 0;

    bool operator==(const ReportListKey &other) const = default;
};

class ReportList
{
public:
    ReportList();

    MemTable &table() { return m_table; }
    bool isOpen() const { return m_open; }

    /// Reads the list anew for the key; every computed column is computed again.
    void reload(const QSqlDatabase &db, const ReportListKey &key);
    /// Reads every unit's current versions of the year and period (all sub-periods), unfiltered.
    void reloadPeriod(const QSqlDatabase &db, const QString &rok, const QString &okres);
    /// Reads the list anew for the key it was last read for.
    void refresh(const QSqlDatabase &db);
    void close();
    const ReportListKey &key() const { return m_key; }

    /// Which rows show; takes effect at once.
    void setTab(ReportTab tab, const QString &unitKind);
    ReportTab tab() const { return m_tab; }

private:
    void applyFilter();
    void fill(SqlQuery &q);

    MemTable m_table;
    ReportListKey m_key;
    bool m_open = false;
    ReportTab m_tab = ReportTab::Other;
    QString m_unitKind;
};

} // namespace pellar
