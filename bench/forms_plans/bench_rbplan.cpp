// The financial-plan form's own work on a 2,000-paragraph Rb-30 on the local back end, beside
// the store's bare load and save: opening (load, split, totals) against the bare load, saving
// (join, save) against the bare save, and one recomputation after a posted row against a bare
// sum of the section's rows. The report is started and stored first; a save of unchanged rows
// writes nothing, so every timed save follows a change of every row's amounts (not timed), and a
// save the store refuses stops the benchmark. Run: bench_rbplan --benchmark_counters_tabular=true.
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

// Constants shared by the fixture and the benchmark. Entry's three strings equal the VAL1, DZIAL
// and ROZDZIAL of the plan row the fixture inserts.
constexpr int Paragraphs = 2000;
const QString Kind = QStringLiteral("RB30");
const RbPlanEntry Entry{QStringLiteral("3"), QStringLiteral("750"), QStringLiteral("75023")};
const QStringList AllSheets{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                            QStringLiteral("D1"), QStringLiteral("D2")};

// Opens a SQLite database in a temporary directory, installs the schema, and inserts matching
// ZqOBS and ZqSPRAWPLAN rows. It then fills 2,000 RB30 rows and stores the report once. Any
// failure is kept in `error`, which the benchmark checks before measuring.
struct Fixture
{
    QTemporaryDir dir;
    int idSpraw = 0;
    TdtmSprawZq_RB *store = nullptr;
    // A member initializer, so it runs before the constructor body, ahead of the connections and
    // the store.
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
        // OpenPlanEntry and LoadReportHeaders run first; IDSPRAW is then read from the loaded
        // header row and used by every later load and the row count.
        store->OpenPlanEntry(Kind);
        store->LoadReportHeaders(Kind);
        idSpraw = store->MemSprawozd().fieldByName(QStringLiteral("IDSPRAW")).asInteger();
        MemTable &t = store->MemRB30();
        // Family controls are disabled around the bulk fill and re-enabled after it.
        store->DisableFamilyControls();
        for (int i = 0; i < Paragraphs; ++i) {
            t.append();
            // KOD alternates G/M; PAR changes every 20 rows (100 to 199). For i = 37: KOD "M", PAR
            // "101", PAR4 "8" (18 % 10), and R1, R4 and R5 are 37 * 7 + 13 = 272 grosze.
            t.fieldByName(QStringLiteral("KOD")).setValue(i % 2 ? QStringLiteral("M") : QStringLiteral("G"));
            t.fieldByName(QStringLiteral("PAR")).setValue(QString::number(100 + i / 20));
            t.fieldByName(QStringLiteral("PAR4")).setValue(QString::number((i / 2) % 10));
            for (const char *f : {"R1", "R4", "R5"})
                t.fieldByName(QString::fromLatin1(f)).setValue(Money::fromGrosze(i * 7 + 13));
            t.post();
        }
        store->EnableFamilyControls();
        // The planned report started (its first version) and stored once, as a form's first save.
        MemTable &h = store->MemSprawozd();
        h.edit();
        h.fieldByName(QStringLiteral("WERSJA")).setValue(0);
        h.post();
        // The save results are checked first. The row count then confirms that all 2,000 rows
        // reached ZqRB30 under this IDSPRAW.
        if (!store->SaveReportHeaders().stored() || !store->SaveCurrentReport(Kind, false).stored())
            error = QStringLiteral("the report was not stored: ") + store->lastErrorText();
        else if (scalarInt(QStringLiteral("SELECT COUNT(*) FROM ZqRB30 WHERE IDSPRAW=%1").arg(idSpraw)) != Paragraphs)
            error = QStringLiteral("the stored report does not hold its rows");
    }

    static int scalarInt(const QString &sql)
    {
        SqlQuery q(mainDatabase(), sql);
        q.exec();
        // Returns -1 when the query yields no row, which never equals Paragraphs.
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Every row's amounts moved by a grosz, as a report typed over throughout (not timed).
    void changeEveryRow()
    {
        MemTable &t = store->MemRB30();
        // Odd rounds add a grosz and even rounds take it back, so amounts alternate between two
        // values without drifting. Every call changes every row, so the save that follows has rows
        // to write.
        ++round;
        store->DisableFamilyControls();
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            for (const char *f : {"R1", "R4", "R5"}) {
                MemField field = t.fieldByName(QString::fromLatin1(f));
                field.setValue(field.asMoney() + Money::fromGrosze(round % 2 ? 1 : -1));
            }
            t.post();
        }
        store->EnableFamilyControls();
    }

    QString error;
    int round = 0;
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

// Best of five; `prepare` runs before each, outside the timing.
double best(const std::function<void()> &work, const std::function<void()> &prepare = {})
{
    // Starts far above any measured time, so the first run always replaces it.
    double b = 1e9;
    for (int i = 0; i < 5; ++i) {
        // prepare runs outside seconds(), so only work is measured.
        if (prepare)
            prepare();
        b = std::min(b, seconds(work));
    }
    return b;
}

// Handed to RunBenchmarksWithFixture by main.
Fixture *g_fixture = nullptr;

void BM_FormAgainstStore(benchmark::State &state)
{
    Fixture &f = *g_fixture;
    // A fixture that failed to store its report skips the benchmark with that message.
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toStdString().c_str());
        return;
    }
    // Iterations(1) makes this body run once; each measurement inside it is a best of five.
    for (auto _ : state) {
        const double bareLoad = best([&] { f.store->LoadReport(Kind, f.idSpraw); });
        const double open = best([&] {
            f.store->LoadReport(Kind, f.idSpraw);
            f.sections.load(f.store->MemRB30(), QStringLiteral("1"), true);
            f.sections.computeTotals(Entry, QStringLiteral("1"), AllSheets);
        });
        // Split and totals are timed on their own, on the rows left by the last open run.
        const double split = best([&] { f.sections.load(f.store->MemRB30(), QStringLiteral("1"), true); });
        const double totals = best([&] { f.sections.computeTotals(Entry, QStringLiteral("1"), AllSheets); });
        state.counters["bare_load_ms"] = bareLoad * 1000;
        state.counters["split_ms"] = split * 1000;
        state.counters["totals_ms"] = totals * 1000;
        bool stored = true;
        // `stored` is latched: once any save is refused it stays false through the rest of both
        // save measurements, and it is checked only after both.
        const auto saveCounted = [&] { stored = f.store->SaveCurrentReport(Kind, false).stored() && stored; };
        // The sections hold what the form shows: the change goes into them before the join.
        const auto changeSections = [&] {
            f.changeEveryRow();
            f.sections.load(f.store->MemRB30(), QStringLiteral("1"), true);
        };
        // The bare save is preceded by changeEveryRow each time, so every save has changed rows to
        // write.
        const double bareSave = best(saveCounted, [&] { f.changeEveryRow(); });
        // The sections are reloaded after each change, so the join carries the changed amounts
        // into MemRB30 before the timed save.
        const double save = best(
            [&] {
                f.sections.join(f.store->MemRB30());
                saveCounted();
            },
            changeSections);
        if (!stored) {
            state.SkipWithError(("a save was refused: " + f.store->lastErrorText().toStdString()).c_str());
            return;
        }
        // The recompute covers sheet A only, and the bare sum walks that same table.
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
        // Each ratio divides the form's time by the matching bare store or walk time.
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
