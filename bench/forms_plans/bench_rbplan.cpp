// The financial-plan form's own work on a 2,000-paragraph Rb-30 on the local back end, beside
// the store's bare load and save: opening (load, split, totals) against the bare load, saving
// (join, save) against the bare save, and one recomputation after a posted row against a bare
// sum of the section's rows. Run: bench_rbplan --benchmark_counters_tabular=true.
#include "BenchMain.h"
#include "core/ReportContext.h"
#include "core/ReportRights.h"
#include "core/dmSprawZq_RB.h"
#include "forms/plans/RbPlanSections.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/SchemaInstaller.h"
#include "platform/data/SqlQuery.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

using namespace pellar;

namespace {

constexpr int Paragraphs = 2000;
const QString Kind = QStringLiteral("RB30");
const RbPlanEntry Entry{QStringLiteral("3"), QStringLiteral("750"), QStringLiteral("75023")};
const QStringList AllSheets{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                            QStringLiteral("D1"), QStringLiteral("D2")};

struct Fixture
{
    QTemporaryDir dir;
    int idSpraw = 0;
    TdtmSprawZq_RB *store = nullptr;
    RbPlanSections sections{*RbPlanMemberOf(Kind), true};

    Fixture()
    {
        openMainConnections(ConnectionSettings::sqlite(dir.filePath(QStringLiteral("bench.sqlite"))));
        SchemaInstaller(mainDatabase()).install(QStringLiteral(PELLAR_DATA_DIR));
        execSql(mainDatabase(),
                QStringLiteral("INSERT INTO ZqOBS (ROK,OKRES,OKRES2,ID_Zq,ID_Wom,REGON,TYP_Zq,TYPWom) "
                               "VALUES ('24','1',0,101,7,'123456785','J','G')"));
        execSql(mainDatabase(),
                QStringLiteral(
                    "INSERT INTO ZqSPRAWPLAN (ID_Zq,ID_Wom,ROK,KWARTAL,OKRES2,TYPSPR,DZIAL,ROZDZIAL,VAL1) "
                    "VALUES (101,7,'24','1',0,'RB30','750','75023','3')"));
        setReportContextSource([] {
            ReportContext c;
            c.ID_Zq = 101;
            c.ID_Wom = 7;
            c.ROK = QStringLiteral("24");
            c.OKRES = QStringLiteral("1");
            c.TYPWom = QStringLiteral("G");
            return c;
        });
        setReportRightsCheck([](const QString &) { return true; });
        AcquireStoreRB();
        store = StoreRB();
        store->OpenPlanEntry(Kind);
        store->LoadReportHeaders(Kind);
        idSpraw = store->MemSprawozd().fieldByName(QStringLiteral("IDSPRAW")).asInteger();
        MemTable &t = store->MemRB30();
        store->DisableFamilyControls();
        for (int i = 0; i < Paragraphs; ++i) {
            t.append();
            t.fieldByName(QStringLiteral("KOD")).setValue(i % 2 ? QStringLiteral("M") : QStringLiteral("G"));
            t.fieldByName(QStringLiteral("PAR")).setValue(QString::number(100 + i / 20));
            t.fieldByName(QStringLiteral("PAR4")).setValue(QString::number((i / 2) % 10));
            for (const char *f : {"R1", "R4", "R5"})
                t.fieldByName(QString::fromLatin1(f)).setValue(Money::fromGrosze(i * 7 + 13));
            t.post();
        }
        store->EnableFamilyControls();
        static_cast<void>(store->SaveCurrentReport(Kind, false));
    }
    ~Fixture()
    {
        ReleaseStoreRB();
        closeMainConnections();
    }
};

double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double best(const std::function<void()> &work)
{
    double b = 1e9;
    for (int i = 0; i < 5; ++i)
        b = std::min(b, seconds(work));
    return b;
}

Fixture *g_fixture = nullptr;

void BM_FormAgainstStore(benchmark::State &state)
{
    Fixture &f = *g_fixture;
    for (auto _ : state) {
        const double bareLoad = best([&] { f.store->LoadReport(Kind, f.idSpraw); });
        const double open = best([&] {
            f.store->LoadReport(Kind, f.idSpraw);
            f.sections.load(f.store->MemRB30(), QStringLiteral("1"), true);
            f.sections.computeTotals(Entry, QStringLiteral("1"), AllSheets);
        });
        const double split = best([&] { f.sections.load(f.store->MemRB30(), QStringLiteral("1"), true); });
        const double totals = best([&] { f.sections.computeTotals(Entry, QStringLiteral("1"), AllSheets); });
        state.counters["bare_load_ms"] = bareLoad * 1000;
        state.counters["split_ms"] = split * 1000;
        state.counters["totals_ms"] = totals * 1000;
        const double bareSave = best([&] { static_cast<void>(f.store->SaveCurrentReport(Kind, false)); });
        const double save = best([&] {
            f.sections.join(f.store->MemRB30());
            static_cast<void>(f.store->SaveCurrentReport(Kind, false));
        });
        MemTable &a = *f.sections.table(QStringLiteral("TblA"));
        const double recompute =
            best([&] { f.sections.computeTotals(Entry, QStringLiteral("1"), {QStringLiteral("A")}); });
        const double bareSum = best([&] {
            Money r1, r4, r5;
            const MemField f1 = a.fieldByName(QStringLiteral("R1"));
            const MemField f4 = a.fieldByName(QStringLiteral("R4"));
            const MemField f5 = a.fieldByName(QStringLiteral("R5"));
            for (a.first(); !a.eof(); a.next()) {
                r1 += f1.asMoney();
                r4 += f4.asMoney();
                r5 += f5.asMoney();
            }
            benchmark::DoNotOptimize(r1);
        });
        state.counters["open_ratio"] = open / bareLoad;
        state.counters["save_ratio"] = save / bareSave;
        state.counters["recompute_ratio"] = recompute / bareSum;
        state.counters["open_ms"] = open * 1000;
        state.counters["save_ms"] = save * 1000;
        state.counters["recompute_ms"] = recompute * 1000;
    }
}

BENCHMARK(BM_FormAgainstStore)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksWithFixture(argc, argv, g_fixture);
}
