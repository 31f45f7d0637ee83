/*
 * Rounds balance amounts to whole złoty and to thousands, half away from zero, from a double or
 * from Money in grosze. It also copies query rows into a memory table, optionally only those whose
 * validity covers the period, and copies a memory table into a database table with one insert per
 * row. It reads the current period from the main data module and checks the right to modify a
 * balance.
 */
#include "core/BalanceShared.h"

#include "platform/base/Dialogs.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlQuery.h"
#include "shell/PeriodHelpers.h"
#include "shell/UserRights.h"
#include "shell/dmMainZq.h"

#include <QSqlRecord>

#include <cmath>

namespace pellar {

namespace {
// Integer division truncates toward zero and the remainder takes the numerator's sign, so a
// remainder of at least half moves the result one step away from zero. For example, 1500/1000
// gives 2, -1500/1000 gives -2 and 1499/1000 gives 1. The denominator must be positive.
qint64 halfAwayFromZero(qint64 numerator, qint64 denominator)
{
    const qint64 q = numerator / denominator;
    const qint64 r = numerator % denominator;
    if (2 * std::llabs(r) >= denominator)
        return numerator < 0 ? q - 1 : q + 1;
    return q;
}
} // namespace

qint64 RoundPL(double x)
{
    // NaN and infinities give 0.
    if (!std::isfinite(x))
        return 0;
    const double t = std::trunc(x);
    // An exact half rounds away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (std::fabs(t - x) == 0.5)
        return qint64(x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5));
    return qint64(std::llround(x));
}

qint64 RoundThousands(double x)
{
    // The whole-złoty value divided exactly: no second pass through a binary fraction.
    return halfAwayFromZero(RoundPL(x), 1000);
}

qint64 RoundPL(Money amount)
{
    // For example, 250 grosze gives q=2 and r=50, and since 2*50 >= 100 the result is 3 zł.
    return halfAwayFromZero(amount.grosze(), 100);
}

qint64 RoundThousands(Money amount)
{
    // For example, 14 999 500 grosze gives 149 995 zł, then q=149 and r=995, so the result is 150.
    return halfAwayFromZero(RoundPL(amount), 1000);
}

void CopyValidRows(SqlQuery &query, MemTable &table, const QString &year, bool validOnly, int idWom,
                   const QString &period, const QDate &periodFirst, const QDate &periodLast)
{
    if (!table.isActive())
        table.open();
    table.emptyTable();
    // Only the parameters the query declares are set; Okres2 is always 0.
    const std::pair<const char *, QVariant> params[] = {
        {"Rok", year}, {"Okres", period}, {"Okres2", 0}, {"idwom", idWom}};
    for (const auto &[name, value] : params)
        if (query.hasParam(QLatin1String(name)))
            query.setParam(QLatin1String(name), value);
    query.exec();
    table.disableControls();
    // Controls are enabled again even when the loop throws.
    struct Reattach
    {
        MemTable &t;
        ~Reattach() { t.enableControls(); }
    } reattach{table};
    while (query.next()) {
        if (validOnly) {
            const QDate from = query.date(QStringLiteral("DPOCZ"));
            const QDate to = query.date(QStringLiteral("DKON"));
            // With validOnly, a row is kept only when its dates are valid and ordered and its
            // range covers the whole period, that is, DPOCZ is at most periodFirst and DKON at
            // least periodLast.
            if (!from.isValid() || !to.isValid() || from > periodFirst || to < periodLast || to < from)
                continue;
        }
        table.append();
        const QSqlRecord rec = query.record();
        // Values are copied by column position, up to the smaller count, and read-only fields are
        // skipped.
        const int n = std::min(rec.count(), table.fieldCount());
        for (int i = 0; i < n; ++i)
            if (!table.fieldDef(i).readOnly)
                table.field(i).setValue(query.value(i));
        table.post();
    }
}

void CopyMemoryTableToTable(MemTable &table, const QSqlDatabase &db, const QString &tableName,
                            const QStringList &columns)
{
    // Each column is named both in the list and as a mark: {"A","B"} gives "INSERT INTO T (A,B)
    // VALUES (:A,:B)".
    QStringList marks;
    for (const QString &c : columns)
        marks << QLatin1Char(':') + c;
    SqlQuery ins(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(tableName, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    table.disableControls();
    struct Reattach
    {
        MemTable &t;
        ~Reattach() { t.enableControls(); }
    } reattach{table};
    for (table.first(); !table.eof(); table.next()) {
        for (const QString &c : columns)
            ins.setParam(c, table.fieldByName(c).value());
        ins.exec();
    }
}

BalancePeriod CurrentBalancePeriod()
{
    BalancePeriod p;
    // Without the data module, or with MemMain closed or empty, a default BalancePeriod is
    // returned.
    if (!mainDataModuleExists())
        return p;
    MemTable &m = dtmMainZq().MemMain();
    if (!m.isActive() || m.isEmpty())
        return p;
    p.ID_Wom = m.fieldByName(QStringLiteral("ID_Wom")).asInteger();
    p.ROK = m.fieldByName(QStringLiteral("ROK")).asString();
    p.OKRES = m.fieldByName(QStringLiteral("OKRES")).asString();
    p.OKRES2 = m.fieldByName(QStringLiteral("OKRES2")).asInteger();
    p.first = PeriodFirstDay(p.ROK, p.OKRES);
    p.last = PeriodLastDay(p.ROK, p.OKRES);
    return p;
}

void BalanceModulePeriod::setFromCurrentPeriod()
{
    const BalancePeriod p = CurrentBalancePeriod();
    Year = p.ROK;
    IdWom = p.ID_Wom;
    PeriodFirst = p.first;
    PeriodLast = p.last;
}

bool MayModifyBalance()
{
    if (HasRight(kRightsGroup, kRightModifyReports))
        return true;
    // Without the right, the error is shown here, so callers only need to stop.
    showError(kBalanceNoModifyRight);
    return false;
}

} // namespace pellar
