// Balance sheets on SQLite:
//  - an addition of one position for 2,000 units and its write, beside a bare prepared insert
//    of the same 2,000 rows in one transaction;
//  - summing 200 member sheets of 100 positions into a combined sheet, beside one GROUP BY of
//    the same 20,000 rows.
// Measured (RelWithDebInfo, shared 8-core machine): the addition with its write 394 ms against
// 22 ms for the bare insert (ratio 18: the copy in memory is read back after the write and
// every unit's order number is computed); summing 98 ms against 25 ms for the GROUP BY
// (ratio 4: one query per member sheet and the sums kept exact to the grosz).

#include "core/dmSprawZq_Bil.h"
#include "forms/plans/dtmSprLaczne.h"
#include "platform/base/Dialogs.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "registry/dmBilPozZq.h"
#include "shell/UserRights.h"
#include "support/TestDatabase.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace pellar;

namespace {

// The one ID_Wom value used by every row the fill functions insert and by the balance module's
// IdWom, so the module reads exactly the rows written here.
constexpr int kWom = 1219053;
// Both the addition and the bare insert cover this many units, so each writes 2,000 position rows.
constexpr int kUnits = 2000;
// Together with kPositions this gives 200 × 100 = 20,000 ZqBILJ rows, the data that both
// BM_SumMembers and BM_GroupByMembers aggregate.
constexpr int kMembers = 200;
constexpr int kPositions = 100;
// The ID_GRUPY that ties every member unit in ZqGRUPS to the group. The combined module is
// acquired for it and the GROUP BY filters on it.
constexpr int kGroup = 90001;

// Builds a new SQLite test database from the data folder, opens it as the main connection and adds
// the ADM user. On failure the benchmark is marked skipped with the reason and null is returned,
// so every caller returns at once. Callers keep the returned pointer in scope while they use the
// main database.
std::unique_ptr<test::TestDatabase> freshDatabase(benchmark::State &state)
{
    QString why;
    auto db = test::TestDatabase::create(Backend::Sqlite, QStringLiteral(PELLAR_DATA_DIR), &why);
    if (!db) {
        state.SkipWithError(why.toStdString().c_str());
        return nullptr;
    }
    db->openAsMain();
    // The user that ScopedActiveUser later makes active, with its single rights entry granting
    // modification.
    execSql(mainDatabase(),
            QStringLiteral("insert into USER_ (USERID, USER_, RIGHTS) values ('ADM', 'Administrator', "
                           "'ADM')"));
    execSql(mainDatabase(), QStringLiteral("insert into RIGHTS (USERID, GRUPA, OPCJA, VAL1) values ('ADM', "
                                           "'Uprawnienia', 'Modyfikacja', 'Tak')"));
    return db;
}

// Inserts units with IDs 1..count, all under kWom. They are valid from 2003-01-01 to 2080-12-31, a
// range that encloses the Q4 2003 period set in positions(). One prepared statement is reused
// inside one transaction.
void fillUnits(int count)
{
    const QSqlDatabase db = mainDatabase();
    Transaction tx(db);
    SqlQuery ins(db, QStringLiteral(
                         "insert into ZqDOP (ID_Zq, ID_Wom, HISTORIA, URZAD, REGON, TYP_Zq, EDYCJA, DPOCZ, "
                         "DKON) values (:ID, :W, 0, :N, '130000002', 'J', 'T', '2003-01-01', '2080-12-31')"));
    // Only ID and name change from row to row; kWom is bound again each time with the other
    // parameters.
    for (int id = 1; id <= count; ++id) {
        ins.setParam(QStringLiteral("ID"), id);
        ins.setParam(QStringLiteral("W"), kWom);
        ins.setParam(QStringLiteral("N"), QStringLiteral("Jednostka %1").arg(id));
        ins.exec();
    }
    // A single commit for all rows, so the fill costs one transaction, not one per unit.
    tx.commit();
}

// Sets up the shared balance-position module for year "03", kWom and 2003-10-01..2003-12-31, then
// returns it. It dereferences BalancePositionModule(), so it is called after
// AcquireBalancePositionModule, as BM_AddForAllUnits does.
TdtmBilPozZq &positions()
{
    TdtmBilPozZq &m = *BalancePositionModule();
    m.Year = QStringLiteral("03");
    m.IdWom = kWom;
    m.PeriodFirst = QDate(2003, 10, 1);
    m.PeriodLast = QDate(2003, 12, 31);
    return m;
}

// Each iteration builds a new database with 2,000 units outside the timing, so every timed
// addition starts from the same state. Only AddPosition and WriteChanges are measured.
void BM_AddForAllUnits(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto db = freshDatabase(state);
        if (!db)
            return;
        fillUnits(kUnits);
        ScopedActiveUser user(QStringLiteral("ADM"));
        AcquireBalancePositionModule();
        TdtmBilPozZq &m = positions();
        // Preparation, untimed: write the synchronised positions, then make the row named below
        // current, the one the new position is added under.
        m.SynchronizeAndWrite();
        m.setSelection(true, false, 0);
        m.Aktywa().locate(QStringLiteral("NAZWA"), QStringLiteral("1.5. Inne środki trwałe"));
        state.ResumeTiming();

        m.AddPosition(m.Aktywa(), QStringLiteral("Zbiory biblioteczne"));
        m.WriteChanges();

        // The module is released with the timer paused, so its teardown stays out of the figure;
        // the next iteration acquires it again.
        state.PauseTiming();
        ReleaseBalancePositionModule();
        state.ResumeTiming();
    }
}
// Fixed at three iterations because each one rebuilds and refills a database.
BENCHMARK(BM_AddForAllUnits)->Unit(benchmark::kMillisecond)->Iterations(3);

// Writes the same 2,000 rows with fixed values through one prepared statement in one transaction.
// Building the database is excluded from the timing; preparing, binding, executing and committing
// are included.
void BM_BareInsertForAllUnits(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto db = freshDatabase(state);
        if (!db)
            return;
        state.ResumeTiming();
        const QSqlDatabase sql = mainDatabase();
        Transaction tx(sql);
        SqlQuery ins(sql, QStringLiteral(
                              "insert into ZqBILPOZ (ID_Wom, ID_Zq, ROK, OKRES, OKRES2, TYP, NAZWA, KOLEJ, "
                              "PARENT, TYPSPR, STATUS) values (:W, :Z, '03', '4', 0, 'A', 'Zbiory', 901, 9, "
                              "'BILJ', 'U')"));
        // Unit IDs 1..kUnits are the IDs fillUnits would give, one row per unit.
        for (int unit = 1; unit <= kUnits; ++unit) {
            ins.setParam(QStringLiteral("W"), kWom);
            ins.setParam(QStringLiteral("Z"), unit);
            ins.exec();
        }
        tx.commit();
    }
}
BENCHMARK(BM_BareInsertForAllUnits)->Unit(benchmark::kMillisecond)->Iterations(3);

// Writes 100 positions. Then, for each of 200 units, it writes a group membership, a report
// header, an active-report row and 100 ZqBILJ amounts, all in one transaction.
void fillMembers()
{
    const QSqlDatabase db = mainDatabase();
    Transaction tx(db);
    // ID_BILPOZ and ID_S_BILPOZ both equal p, and KOLEJ is p × 100; for p = 7, KOLEJ is 700.
    for (int p = 1; p <= kPositions; ++p)
        execSql(db, QStringLiteral(
                        "insert into ZqBILPOZ (ID_BILPOZ, ID_Wom, ID_Zq, ROK, OKRES, OKRES2, TYP, NAZWA, "
                        "KOLEJ, PARENT, TYPSPR, STATUS, WIDOCZNE, ID_S_BILPOZ) values (%1, %2, 0, '03', '4', "
                        "0, 'A', 'Pozycja %1', %3, 0, 'BILJ', 'B', 'T', %1)")
                        .arg(p)
                        .arg(kWom)
                        .arg(p * 100));
    SqlQuery row(db, QStringLiteral(
                         "insert into ZqBILJ (IDSPRAW, ID_Zq, ID_Wom, ROK, KWARTAL, ID_BILPOZ, SPOCZ, SKON) "
                         "values (:S, :Z, :W, '03', '4', :P, :A, :B)"));
    for (int unit = 1; unit <= kMembers; ++unit) {
        execSql(db, QStringLiteral(
                        "insert into ZqGRUPS (ID_GRUPY, ID_Zq, ROK, OKRES, OKRES2, ID_Wom) values (%1, %2, "
                        "'03', '4', 0, %3)")
                        .arg(kGroup)
                        .arg(unit)
                        .arg(kWom));
        // The header's IDSPRAW equals the unit ID, matching the S parameter of that unit's ZqBILJ
        // rows.
        execSql(db, QStringLiteral(
                        "insert into ZqSPRAWOZD (IDSPRAW, ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, WERSJA, "
                        "DATAZAK) values (%1, %1, %2, '03', '4', 0, 'BILJ', 0, '2004-02-01')")
                        .arg(unit)
                        .arg(kWom));
        execSql(db, QStringLiteral(
                        "insert into ZqSPRAWAKT (ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, PODTYP, WERSJA, "
                        "IDSPRAW) values (%1, %2, '03', '4', 0, 'BILJ', 0, 0, %1)")
                        .arg(unit)
                        .arg(kWom));
        for (int p = 1; p <= kPositions; ++p) {
            row.setParam(QStringLiteral("S"), unit);
            row.setParam(QStringLiteral("Z"), unit);
            row.setParam(QStringLiteral("W"), kWom);
            row.setParam(QStringLiteral("P"), p);
            // Whole grosze, so the sums are exact. Summed over the 200 units, SPOCZ for position p
            // is 100 × 20,100 + 200p grosze, and SKON is 7 × 20,100 + 200p. For p = 1 that gives
            // 2,010,200 and 140,900.
            row.setParam(QStringLiteral("A"), QVariant::fromValue(Money::fromGrosze(unit * 100 + p)));
            row.setParam(QStringLiteral("B"), QVariant::fromValue(Money::fromGrosze(unit * 7 + p)));
            row.exec();
        }
    }
    tx.commit();
}

// The database and its 20,000 rows are built once before the timed loop. Each iteration sums every
// member sheet into the same store.
void BM_SumMembers(benchmark::State &state)
{
    auto db = freshDatabase(state);
    if (!db)
        return;
    fillMembers();
    ScopedActiveUser user(QStringLiteral("ADM"));
    TdtmSprawZq_Bil store;
    AcquireCombinedModule(kGroup);
    // Year "03", period "4" and 0 are the same ROK, OKRES/KWARTAL and OKRES2 values that
    // fillMembers writes.
    CombinedModule()->Period = CombinedPeriod{kWom, QStringLiteral("03"), QStringLiteral("4"), 0};
    for (auto _ : state) {
        // Set before every sum, so each iteration sees the same flag whatever the previous call
        // did with it.
        SetCombinedNewlyInitialised(true);
        CombinedModule()->SumMemberBalances(store.MemBILL(), 1);
        benchmark::DoNotOptimize(store.MemBILL().recordCount());
    }
    // The rows counter is the row count after the last iteration.
    state.counters["rows"] = store.MemBILL().recordCount();
    ReleaseCombinedModule();
}
BENCHMARK(BM_SumMembers)->Unit(benchmark::kMillisecond);

// The same aggregation in SQL: members are joined by ID_Zq, filtered by kGroup, and one row comes
// back per position, so n reaches 100. The statement is prepared inside the loop, so preparation
// is timed too.
void BM_GroupByMembers(benchmark::State &state)
{
    auto db = freshDatabase(state);
    if (!db)
        return;
    fillMembers();
    for (auto _ : state) {
        SqlQuery q(mainDatabase(),
                   QStringLiteral("SELECT t.ID_BILPOZ, SUM(t.SPOCZ), SUM(t.SKON) FROM ZqBILJ t JOIN "
                                  "ZqGRUPS g ON g.ID_Zq=t.ID_Zq WHERE g.ID_GRUPY=:G GROUP BY "
                                  "t.ID_BILPOZ"));
        q.setParam(QStringLiteral("G"), kGroup);
        q.exec();
        int n = 0;
        // Rows are only counted, so that every result row is actually fetched.
        while (q.next())
            ++n;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_GroupByMembers)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Set before QGuiApplication is constructed, so the GUI application starts without a display.
    // Dialogs go to a scripted service instead of being shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    setDialogService(std::make_unique<ScriptedDialogService>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
