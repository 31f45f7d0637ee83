// Load and save of a 10,000-row expenditure report on the local back end, beside a bare
// prepared bulk insert of the same rows in one transaction (the floor any save stands on).
// A save of an unchanged report writes nothing, so every timed save follows a change of every
// row's amounts (made outside the timing).
// The load stands beside a bare read of the same rows (one query, every column's value taken).
// Run: bench_store --benchmark_counters_tabular=true; the ratios are save / bare insert and
// load / bare read.
#include "BenchMain.h"
#include "core/ReportContext.h"
#include "core/ReportRights.h"
#include "core/dmSprawZq_DW.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/SchemaInstaller.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace pellar;

namespace {

constexpr int Rows = 10000;
constexpr int Unit = 101;
constexpr int Wom = 7;

struct Fixture
{
    QTemporaryDir dir;
    int idSpraw = 0;
    TdtmSprawZq_DW *store = nullptr;

    Fixture()
    {
        openMainConnections(ConnectionSettings::sqlite(dir.filePath(QStringLiteral("bench.sqlite"))));
        SchemaInstaller(mainDatabase()).install(QStringLiteral(PELLAR_DATA_DIR));
        execSql(mainDatabase(),
                QStringLiteral("INSERT INTO ZqOBS (ROK,OKRES,OKRES2,ID_Zq,ID_Wom,REGON,TYP_Zq,TYPWom) "
                               "VALUES ('24','1',0,101,7,'123456785','J','G')"));
        setReportContextSource([] {
            ReportContext c;
            c.ID_Zq = Unit;
            c.ID_Wom = Wom;
            c.ROK = QStringLiteral("24");
            c.OKRES = QStringLiteral("1");
            c.TYPWom = QStringLiteral("G");
            return c;
        });
        setReportRightsCheck([](const QString &) { return true; });
        AcquireStoreDW();
        store = StoreDW();
        store->LoadReportHeaders(QStringLiteral("W"));
        idSpraw = store->MemSprawozd().fieldByName(QStringLiteral("IDSPRAW")).asInteger();
        MemTable &t = store->MemW2();
        store->DisableFamilyControls();
        for (int i = 0; i < Rows; ++i) {
            t.append();
            t.fieldByName(QStringLiteral("DZIAL")).setValue(QString::number(100 + i / 1000));
            t.fieldByName(QStringLiteral("ROZDZIAL")).setValue(QString::number(10000 + i / 50));
            t.fieldByName(QStringLiteral("PAR")).setValue(QString::number(i % 50 + 400));
            t.fieldByName(QStringLiteral("PAR4")).setValue(QStringLiteral("0"));
            for (const char *f : {"R1", "R10", "R4", "R11", "R12", "R9"})
                t.fieldByName(QString::fromLatin1(f)).setValue(Money::fromGrosze(i * 7 + 13));
            t.post();
        }
        store->EnableFamilyControls();
        // The planned report started (its first version) and stored once, as a form's first save.
        MemTable &h = store->MemSprawozd();
        h.edit();
        h.fieldByName(QStringLiteral("WERSJA")).setValue(0);
        h.post();
        if (!store->SaveReportHeaders() || !store->SaveCurrentReport(QStringLiteral("W"), false))
            std::fprintf(stderr, "the report was not stored: %s\n", qPrintable(store->lastErrorText()));
    }

    // The report read as stored (the bare insert writes its rows anew) and every row's amounts
    // moved by a grosz, as a report typed over throughout (not timed).
    void changeEveryRow()
    {
        store->LoadReport(QStringLiteral("W"), idSpraw);
        MemTable &t = store->MemW2();
        ++round;
        store->DisableFamilyControls();
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            for (const char *f : {"R1", "R10", "R4", "R11", "R12", "R9"}) {
                MemField field = t.fieldByName(QString::fromLatin1(f));
                field.setValue(field.asMoney() + Money::fromGrosze(round % 2 ? 1 : -1));
            }
            t.post();
        }
        store->EnableFamilyControls();
    }

    // A save of the report as changed: false, with the store's reason, when it was not stored.
    bool save(QString *why)
    {
        if (store->SaveCurrentReport(QStringLiteral("W"), false))
            return true;
        *why = store->lastErrorText();
        return false;
    }

    int round = 0;

    ~Fixture()
    {
        ReleaseStoreDW();
        closeMainConnections();
    }
};

Fixture *g_fixture = nullptr;

Fixture &fixture()
{
    return *g_fixture;
}

// The same 10,000 rows, written with one prepared statement in one transaction, nothing else.
void bareInsert(const Fixture &f)
{
    const QSqlDatabase db = mainDatabase();
    Transaction tx(db);
    execSql(db, QStringLiteral("DELETE FROM ZqW2 WHERE IDSPRAW=%1").arg(f.idSpraw));
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "INSERT INTO ZqW2 (IDSPRAW,ID_Wom,ID_Zq,REGON,ROK,KWARTAL,STATUS,DZIAL,ROZDZIAL,PAR,PAR4,"
        "R1,R10,R4,R11,R12,R9) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < Rows; ++i) {
        const double amount = (i * 7 + 13) / 100.0;
        const QVariant values[] = {f.idSpraw,
                                   Wom,
                                   Unit,
                                   QStringLiteral("123456785"),
                                   QStringLiteral("24"),
                                   QStringLiteral("1"),
                                   QStringLiteral("0"),
                                   QString::number(100 + i / 1000),
                                   QString::number(10000 + i / 50),
                                   QString::number(i % 50 + 400),
                                   QStringLiteral("0"),
                                   amount,
                                   amount,
                                   amount,
                                   amount,
                                   amount,
                                   amount};
        for (int v = 0; v < 17; ++v)
            q.bindValue(v, values[v]);
        q.exec();
    }
    tx.commit();
}

// The same rows read with one query, every value taken from the driver, nothing else.
void bareRead(const Fixture &f)
{
    QSqlQuery q(mainDatabase());
    q.setForwardOnly(true);
    q.exec(QStringLiteral("SELECT * FROM ZqW2 WHERE IDSPRAW=%1").arg(f.idSpraw));
    const int columns = q.record().count();
    qint64 seen = 0;
    while (q.next())
        for (int c = 0; c < columns; ++c)
            seen += q.value(c).isNull() ? 0 : 1;
    benchmark::DoNotOptimize(seen);
}

double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BareBulkInsert(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        bareInsert(f);
    state.counters["rows"] = Rows;
}

void BM_SaveExpenditureReport(benchmark::State &state)
{
    Fixture &f = fixture();
    QString why;
    for (auto _ : state) {
        state.PauseTiming();
        f.changeEveryRow();
        state.ResumeTiming();
        if (!f.save(&why)) {
            state.SkipWithError(("save failed: " + why.toStdString()).c_str());
            break;
        }
    }
    state.counters["rows"] = Rows;
}

void BM_LoadExpenditureReport(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.store->SaveCurrentReport(QStringLiteral("W"), false).stored()) {
        state.SkipWithError("the report to load was not stored");
        return;
    }
    for (auto _ : state) {
        if (!f.store->LoadReport(QStringLiteral("W"), f.idSpraw))
            state.SkipWithError("load failed");
    }
    state.counters["rows"] = Rows;
}

// The side-by-side figure: best of five runs of each, in one process.
void BM_SaveToBareRatio(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        double bare = 1e9, save = 1e9, load = 1e9, read = 1e9;
        for (int i = 0; i < 5; ++i) {
            bare = std::min(bare, seconds([&] { bareInsert(f); }));
            f.changeEveryRow();
            QString why;
            bool stored = true;
            save = std::min(save, seconds([&] { stored = f.save(&why); }));
            if (!stored) {
                state.SkipWithError(("save failed: " + why.toStdString()).c_str());
                return;
            }
            load = std::min(load, seconds([&] { f.store->LoadReport(QStringLiteral("W"), f.idSpraw); }));
            read = std::min(read, seconds([&] { bareRead(f); }));
        }
        state.counters["bare_ms"] = bare * 1000;
        state.counters["save_ms"] = save * 1000;
        state.counters["load_ms"] = load * 1000;
        state.counters["bare_read_ms"] = read * 1000;
        state.counters["save_ratio"] = save / bare;
        state.counters["load_ratio"] = load / read;
    }
}

BENCHMARK(BM_BareBulkInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveExpenditureReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadExpenditureReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToBareRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksWithFixture(argc, argv, g_fixture);
}
