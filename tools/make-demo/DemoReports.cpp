/*
 * Writes the income (D) and expenditure (W) reports of one unit for quarters 1 and 2 of 2004
 * through the DW store. Each quarter's context is installed before the store is acquired and is
 * cleared at the end. MarkDemoReportsWithData then sets NODATA on every begun report from the
 * amount columns of its tables, which it finds in the schema of the Firebird or local back end.
 */
#include "DemoReports.h"

#include "core/ReportContext.h"
#include "core/ReportRights.h"
#include "core/dmSprawZq_DW.h"
#include "forms/budget/ChapterSums.h"
#include "platform/data/Database.h"
#include "platform/data/Money.h"
#include "platform/data/SqlQuery.h"
#include "shell/ReportKinds.h"
#include "shell/dmMainZq.h"

#include <QHash>

namespace pellar {

namespace {

// One sheet row; the plan goes into R1 and the execution, scaled by quarter, into R4.
struct DemoRow
{
    const char *dzial, *rozdzial, *par, *par4;
    qint64 plan, done; // grosze: R1 and R4
};

// Quarter 2 continues quarter 1: the amounts since the start of the year grow.
const DemoRow kIncome[] = {
    {"801", "80101", "083", "0", 1200000, 285050},
    {"801", "80101", "092", "0", 50000, 12345},
    {"801", "80101", "097", "0", 80000, 20000},
};
// Expenditure rows of the same chapter as the income rows, in grosze.
const DemoRow kExpenditure[] = {
    {"801", "80101", "401", "0", 185000000, 44875020},
    {"801", "80101", "411", "0", 32000000, 7812099},
    {"801", "80101", "421", "0", 4500000, 1020017},
    {"801", "80101", "426", "0", 9000000, 3100000},
    {"801", "80101", "430", "0", 3500000, 760040},
};

// Unlike the Rb-50 fill, this creates no version: at least one header must already exist. A
// planned header (negative WERSJA) is started with its own PODTYP. Rows already present mean an
// earlier run, and the function returns true.
bool fillReport(TdtmSprawZq_DW &store, const QString &kind, const ReportContext &c, int quarter)
{
    if (store.LoadReportHeaders(kind) < 1)
        return false;
    MemTable &header = store.MemSprawozd();
    header.last();
    if (header.fieldByName(QStringLiteral("WERSJA")).asInteger() < 0) {
        if (!store.StartPlannedReport(kind, c.key(),
                                      header.fieldByName(QStringLiteral("PODTYP")).asInteger()))
            return false;
        if (store.LoadReportHeaders(kind) < 1)
            return false;
    }
    if (!store.LoadCurrentReport(kind))
        return false;
    // Kind "W" uses the expenditure table; any other kind uses the income table.
    MemTable &rows = kind == QLatin1String("W") ? store.MemW2() : store.MemD2();
    if (!rows.isEmpty())
        return true; // filled by an earlier run
    const bool income = kind == QLatin1String("D");
    const DemoRow *first = income ? std::begin(kIncome) : std::begin(kExpenditure);
    const DemoRow *last = income ? std::end(kIncome) : std::end(kExpenditure);
    for (const DemoRow *r = first; r != last; ++r) {
        rows.append();
        rows.fieldByName(QStringLiteral("DZIAL")).setValue(QString::fromLatin1(r->dzial));
        rows.fieldByName(QStringLiteral("ROZDZIAL")).setValue(QString::fromLatin1(r->rozdzial));
        rows.fieldByName(QStringLiteral("PAR")).setValue(QString::fromLatin1(r->par));
        rows.fieldByName(QStringLiteral("PAR4")).setValue(QString::fromLatin1(r->par4));
        rows.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(r->plan));
        // R4 grows each quarter. For example, 285050 gives 285050+1001 = 286051 grosze (2 860,51)
        // in quarter 1 and 570100+2002 = 572102 grosze (5 721,02) in quarter 2.
        rows.fieldByName(QStringLiteral("R4")).setValue(Money::fromGrosze(r->done * quarter + quarter * 1001));
        rows.post();
    }
    // The chapter sums as the form computes them on saving, summed automatically.
    ChapterSums(rows, income ? store.MemD2Sum() : store.MemW2Sum(),
                income ? BudgetLayout::income(true) : BudgetLayout::expenditure())
        .RecomputeAllSums(true);
    header.edit();
    // "T" records that the chapter sums were computed automatically, as RecomputeAllSums just did.
    header.fieldByName(QStringLiteral("AutoSum")).setValue(QStringLiteral("T"));
    header.post();
    return store.SaveCurrentReportWithHeaders(kind, false).stored();
}

} // namespace

// Quarters run in order and the loop stops at the first failure. The store is acquired and
// released once per quarter, so each quarter writes under its own context.
bool FillDemoReports(int idWom, int idZq)
{
    // The demonstration writes as the administrator would, for the unit and period it names.
    ScopedReportRights rights([](const QString &) { return true; });
    bool ok = true;
    for (int quarter = 1; ok && quarter <= 2; ++quarter) {
        ReportContext c;
        c.ID_Wom = idWom;
        c.ID_Zq = idZq;
        c.ROK = QStringLiteral("04");
        c.OKRES = QString::number(quarter);
        c.OKRES2 = 0;
        c.TYPWom = QStringLiteral("G");
        c.OPERATOR = QStringLiteral("ADM");
        setReportContextSource([c] { return c; });
        if (!AcquireStoreDW()) {
            ok = false;
            break;
        }
        // W is written only when D succeeded.
        ok = fillReport(*StoreDW(), QStringLiteral("D"), c, quarter) &&
             fillReport(*StoreDW(), QStringLiteral("W"), c, quarter);
        ReleaseStoreDW();
    }
    // The context source is cleared on failure as well.
    setReportContextSource({});
    return ok;
}

void MarkDemoReportsWithData()
{
    const QSqlDatabase db = mainDatabase();
    // The amount columns of each table are cached for the whole call, including tables that have
    // none.
    QHash<QString, QStringList> amountsOf;
    // The amount columns of a table as the schema declares them, on either back end.
    const auto amounts = [&](const QString &table) {
        auto found = amountsOf.constFind(table);
        if (found != amountsOf.cend())
            return *found;
        QStringList columns;
        if (backend(db) == Backend::Firebird) {
            // NUMERIC(18,2) is stored scaled; a float or double column is an amount too.
            SqlQuery info(db, QStringLiteral("SELECT TRIM(rf.RDB$FIELD_NAME) AS NAME FROM RDB$RELATION_FIELDS rf "
                                             "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                                             "WHERE rf.RDB$RELATION_NAME = :T "
                                             "AND (f.RDB$FIELD_SCALE < 0 OR f.RDB$FIELD_TYPE IN (10, 27))"));
            // Firebird keeps unquoted relation names in upper case, hence toUpper.
            info.setParam(QStringLiteral("T"), table.toUpper());
            info.exec();
            while (info.next())
                columns << info.string(QStringLiteral("NAME"));
        } else {
            // The declared type is matched by prefix, so "NUMERIC(18,2)" and "DOUBLE PRECISION"
            // both count as amounts.
            SqlQuery info(db, QStringLiteral("PRAGMA table_info(%1)").arg(table));
            info.exec();
            while (info.next()) {
                const QString type = info.string(QStringLiteral("type")).toUpper();
                if (type.startsWith(QLatin1String("NUMERIC")) || type.startsWith(QLatin1String("DOUBLE")))
                    columns << info.string(QStringLiteral("name"));
            }
        }
        return *amountsOf.insert(table, columns);
    };
    QList<std::pair<int, QString>> reports;
    {
        // Ids are collected first, so the updates run only after this query has finished.
        SqlQuery q(db, QStringLiteral("SELECT IDSPRAW, TYPSPR FROM ZqSPRAWOZD WHERE WERSJA >= 0"));
        q.exec();
        while (q.next())
            reports.append({q.integer(QStringLiteral("IDSPRAW")), q.string(QStringLiteral("TYPSPR"))});
    }
    for (const auto &[id, kind] : reports) {
        QStringList tables{ReportKindToTable(kind)};
        // These kinds keep amounts in extra tables as well as in their main one.
        if (kind == QLatin1String("Z"))
            tables << QStringLiteral("ZqZ2KZ") << QStringLiteral("ZqZ2PW");
        else if (kind == QLatin1String("PRBZ"))
            tables << QStringLiteral("ZqPRBZF") << QStringLiteral("ZqPRBZK") << QStringLiteral("ZqPRBZP");
        bool withData = false;
        for (const QString &table : std::as_const(tables)) {
            const QStringList columns = table.isEmpty() ? QStringList() : amounts(table);
            // An empty table name or a table without amount columns is skipped. Once one table
            // shows data, the remaining tables are not queried.
            if (columns.isEmpty() || withData)
                continue;
            // For example, "SELECT COUNT(*) FROM T WHERE IDSPRAW=:ID AND (R1 <> 0 OR R4 <> 0)". A
            // NULL amount never satisfies <> 0.
            SqlQuery rows(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IDSPRAW=:ID AND (%2 <> 0)")
                                  .arg(table, columns.join(QStringLiteral(" <> 0 OR "))));
            rows.setParam(QStringLiteral("ID"), id);
            rows.exec();
            withData = rows.next() && rows.value(0).toInt() > 0;
        }
        SqlQuery flag(db, QStringLiteral("UPDATE ZqSPRAWOZD SET NODATA=:F WHERE IDSPRAW=:ID"));
        // A report whose tables were never queried also gets "T".
        flag.setParam(QStringLiteral("F"), withData ? QStringLiteral("N") : QStringLiteral("T"));
        flag.setParam(QStringLiteral("ID"), id);
        flag.exec();
    }
}

} // namespace pellar
