#pragma once

// What the balance-sheet forms and the balance dictionaries share: the roundings of amounts, the
// copies of rows between queries, memory tables and tables, the year and period worked on, and
// the reference-counted life of their data modules.

#include "platform/data/Money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace pellar {

/// Writes of balance positions, mappings and combined sums need the right "Modyfikacja".
inline const QString kBalanceNoModifyRight = QStringLiteral("Brak uprawnień do modyfikacji danych.");

class MemTable;
class SqlQuery;

/// Whole złoty, halves away from zero (2.5 -> 3, -2.5 -> -3). 64 bits: no wrap for large sums.
qint64 RoundPL(double amount);
/// Whole thousands of złoty: RoundPL(RoundPL(x) / 1000), so 1499.50 -> 1500 -> 2.
qint64 RoundThousands(double amount);
/// The same, exact from grosze.
qint64 RoundPL(Money amount);
qint64 RoundThousands(Money amount);

/// Empties the table and appends every row of the (prepared, unexecuted) query, column i into
/// field i. With validOnly, only rows valid through the whole period: DPOCZ <= first day,
/// DKON >= last day and DKON >= DPOCZ. The query's parameters Rok, Okres, Okres2 and idwom, when
/// present, are set from the arguments. Failures throw.
void CopyValidRows(SqlQuery &query, MemTable &table, const QString &year, bool validOnly, int idWom,
                   const QString &period, const QDate &periodFirst, const QDate &periodLast);

/// Appends every row of the memory table into the database table, by field name for the
/// table's columns that the memory table has. Runs inside the caller's transaction.
void CopyMemoryTableToTable(MemTable &table, const QSqlDatabase &db, const QString &tableName,
                            const QStringList &columns);

/// The current period of MemMain as the balance modules need it (empty without a period).
struct BalancePeriod
{
    int ID_Wom = 0;
    QString ROK;   ///< "03"
    QString OKRES; ///< the period's quarter digit
    int OKRES2 = 0;
    QDate first, last;
};
BalancePeriod CurrentBalancePeriod();

/// The year, unit and period a balance module works on ("4": the year's end).
struct BalanceModulePeriod
{
    QString Year; ///< "03"
    QString Period = QStringLiteral("4");
    int IdWom = 0;
    QDate PeriodFirst, PeriodLast; ///< the current reporting period
    /// Year, unit and period days from MemMain.
    void setFromCurrentPeriod();
};

/// The active operator's right "Modyfikacja"; without it says kBalanceNoModifyRight.
bool MayModifyBalance();

/// One shared data module, created by the first acquire and freed by the last release.
template <class Module> class SharedModule
{
public:
    Module *instance() const { return m_instance; }
    void acquire()
    {
        if (!m_instance) {
            m_count = 0;
            m_instance = new Module();
        }
        ++m_count;
    }
    void release()
    {
        if (m_instance && --m_count <= 0) {
            delete m_instance;
            m_instance = nullptr;
            m_count = 0;
        }
    }

private:
    Module *m_instance = nullptr;
    int m_count = 0;
};

} // namespace pellar
