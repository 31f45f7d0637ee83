// Opening a period for a register of 2,000 units with 10 kinds due each, on SQLite.
// Target: well under 2 s per opening.

#include "platform/base/Dialogs.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "registry/PeriodInit.h"
#include "shell/AppConfig.h"
#include "shell/dmMainZq.h"
#include "support/TestDatabase.h"

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace pellar;

namespace {

constexpr int kUnits = 2000;

// Runs inside CreateMainDataModule's callback and writes the commune and its units in one
// transaction.
void fillRegister()
{
    const QSqlDatabase db = mainDatabase();
    Transaction tx(db);
    execSql(db, QStringLiteral("insert into PARAMS (IDWOM, TYPWOM, NAZWA) values (1219053, 'G', 'Wieliczka')"));
    // Ten kinds due in the first quarter for a commune: the shipped four and six more.
    for (const char *kind : {"K1", "K2", "K3", "K4", "K5", "K6"})
        execSql(db, QStringLiteral("insert into ZqS_TYPOKR (TYPSPR, OKRES, OKRES2, GMPW) values ('%1', '1', 0, 'GM')")
                        .arg(QLatin1String(kind)));
    // The insert is prepared once and rebound for each unit.
    SqlQuery ins(db, QStringLiteral("insert into ZqDOP (ID_Zq, ID_Wom, HISTORIA, URZAD, REGON, TYP_Zq, EDYCJA, DPOCZ, "
                                    "DKON) values (:ID, 1219053, 0, :N, '130000002', 'J', 'T', :A, :B)"));
    for (int id = 1; id <= kUnits; ++id) {
        ins.setParam(QStringLiteral("ID"), id);
        ins.setParam(QStringLiteral("N"), QStringLiteral("Jednostka %1").arg(id));
        // The dates cover every period that is opened.
        ins.setParam(QStringLiteral("A"), QDate(2003, 1, 1));
        ins.setParam(QStringLiteral("B"), QDate(2080, 12, 31));
        ins.exec();
    }
    tx.commit();
}

// Each iteration builds a fresh database and module while timing is paused, so only
// InitReportingPeriod is measured.
void BM_OpenPeriod(benchmark::State &state)
{
    QString why;
    for (auto _ : state) {
        state.PauseTiming();
        // The temporary directory is deleted at the end of each iteration.
        QTemporaryDir dir;
        auto db = test::TestDatabase::create(Backend::Sqlite, QStringLiteral(PELLAR_DATA_DIR), &why);
        if (!db) {
            state.SkipWithError(why.toStdString().c_str());
            return;
        }
        AppConfig &config = appConfig();
        config = AppConfig{};
        config.PathData = dir.path();
        config.ProgramFolder = QStringLiteral(PELLAR_SOURCE_DIR);
        // The test database file becomes this installation's local database.
        QFile::copy(db->settings().sqlitePath, QDir(dir.path()).filePath(kLocalDatabaseFileName));
        QString stop;
        CreateMainDataModule([] { fillRegister(); return true; }, &stop);
        dtmMainZq().ReloadParams();
        state.ResumeTiming();

        InitReportingPeriod(QStringLiteral("04"), QStringLiteral("1"), 0, false, false, false);

        state.PauseTiming();
        // Counts the reports the opening created; the counter keeps the last iteration's count.
        SqlQuery q(mainDatabase(), QStringLiteral("select count(*) from ZqSPRAWAKT"));
        q.exec();
        q.next();
        state.counters["reports"] = q.value(0).toInt();
        // Freed so the next iteration's CreateMainDataModule starts over.
        FreeMainDataModule();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPeriod)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Always offscreen, whatever the environment holds.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Scripted dialogs answer any question, so no opening waits on a window.
    setDialogService(std::make_unique<ScriptedDialogService>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
