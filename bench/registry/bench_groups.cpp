// "Zamknij" of the group manager after a new group: the units served of 12 periods with 2,000
// units each walked again (the group added, its kinds planned), beside a bare prepared insert of
// the same 12 x 2,001 units-served rows in one transaction. On SQLite.
//
// Measured on the development machine (8 cores shared by several builds, load near 17): the
// rebuild about 1.5 s, the bare insert about 0.36 s, a ratio near 4. Each period's walk reads the
// register, the units served and the kinds due before it adds the one new row and plans its
// reports; the bare insert writes all 24,012 rows without reading anything.

#include "platform/base/Dialogs.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "registry/NewPeriod.h"
#include "registry/dmZarzGrpZq.h"
#include "shell/AppConfig.h"
#include "shell/dmMainZq.h"
#include "support/TestDatabase.h"

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace pellar;

namespace {

constexpr int kUnits = 2000;
constexpr int kPeriods = 12;

struct Installation
{
    QTemporaryDir dir;
    std::unique_ptr<test::TestDatabase> db;
    bool ready = false;
};

Installation &installation()
{
    static Installation inst;
    if (inst.ready)
        return inst;
    QString why;
    inst.db = test::TestDatabase::create(Backend::Sqlite, QStringLiteral(PELLAR_DATA_DIR), &why);
    if (!inst.db)
        return inst;
    AppConfig &config = appConfig();
    config = AppConfig{};
    config.PathData = inst.dir.path();
    config.ProgramFolder = QStringLiteral(PELLAR_SOURCE_DIR);
    QFile::copy(inst.db->settings().sqlitePath, QDir(inst.dir.path()).filePath(kLocalDatabaseFileName));
    QString stop;
    CreateMainDataModule(
        [] {
            const QSqlDatabase db = mainDatabase();
            Transaction tx(db);
            execSql(db, QStringLiteral(
                            "insert into PARAMS (IDWOM, TYPWOM, NAZWA) values (1219053, 'G', 'Wieliczka')"));
            SqlQuery ins(db, QStringLiteral(
                                 "insert into ZqDOP (ID_Zq, ID_Wom, HISTORIA, URZAD, REGON, TYP_Zq, EDYCJA, "
                                 "DPOCZ, DKON) values (:ID, 1219053, 0, :N, '130000002', 'J', 'T', :A, :B)"));
            for (int id = 1; id <= kUnits; ++id) {
                ins.setParam(QStringLiteral("ID"), id);
                ins.setParam(QStringLiteral("N"), QStringLiteral("Jednostka %1").arg(id));
                ins.setParam(QStringLiteral("A"), QDate(2003, 1, 1));
                ins.setParam(QStringLiteral("B"), QDate(2080, 12, 31));
                ins.exec();
            }
            tx.commit();
            return true;
        },
        &stop);
    dtmMainZq().ReloadParams();
    for (int month = 0; month < kPeriods; ++month)
        OpenChosenPeriod(PeriodChoice{2004, 4 + month}, false, false, false);
    execSql(
        mainDatabase(),
        QStringLiteral("insert into ZqDOP (ID_Zq, ID_Wom, HISTORIA, URZAD, TYP_Zq, EDYCJA, DPOCZ, "
                       "DKON) values (90000, 1219053, 0, 'Grupa', 'G', 'T', '2004-01-01', '2080-12-31')"));
    inst.ready = true;
    return inst;
}

void BM_CloseManagerAfterNewGroup(benchmark::State &state)
{
    if (!installation().ready) {
        state.SkipWithError("no database");
        return;
    }
    AcquireGroupModule();
    for (auto _ : state) {
        state.PauseTiming();
        execSql(mainDatabase(), QStringLiteral("delete from ZqOBS where ID_Zq=90000"));
        state.ResumeTiming();
        GroupModule()->RebuildPeriodUnitLists();
    }
    ReleaseGroupModule();
    state.counters["periods"] = kPeriods;
}
BENCHMARK(BM_CloseManagerAfterNewGroup)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BarePreparedInsert(benchmark::State &state)
{
    if (!installation().ready) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        execSql(mainDatabase(), QStringLiteral("delete from ZqOBS where ROK='99'"));
        state.ResumeTiming();
        const QSqlDatabase db = mainDatabase();
        Transaction tx(db);
        SqlQuery ins(db,
                     QStringLiteral("INSERT INTO ZqOBS (ROK,OKRES,OKRES2,ID_Wom,ID_Zq,NAZWA,REGON,TYP_Zq) "
                                    "VALUES ('99', :OKRES, 0, 1219053, :ID, :NAZWA, '130000002', 'J')"));
        for (int p = 0; p < kPeriods; ++p)
            for (int id = 1; id <= kUnits + 1; ++id) {
                ins.setParam(QStringLiteral("OKRES"), QString(QChar(u'A' + p)));
                ins.setParam(QStringLiteral("ID"), id);
                ins.setParam(QStringLiteral("NAZWA"), QStringLiteral("Jednostka %1").arg(id));
                ins.exec();
            }
        tx.commit();
    }
}
BENCHMARK(BM_BarePreparedInsert)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    setDialogService(std::make_unique<ScriptedDialogService>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (mainDataModuleExists())
        FreeMainDataModule();
    return 0;
}
