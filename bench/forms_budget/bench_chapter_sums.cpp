// The chapter recompute after a posted row: a 10,000-row expenditure report beside a 100-row one,
// the chapter of the same size (10 rows) in both. Only the chapter is summed, so the two should
// cost about the same. Run: bench_chapter_sums --benchmark_counters_tabular=true; the ratio is
// large / small. The grid redraws the posted row before the operator leaves the column, so the
// table's order is current when the recompute starts (it is rebuilt outside the timing).
#include "core/dmSprawZq_DW.h"
#include "forms/budget/ChapterSums.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace pellar;

namespace {

constexpr int ChapterRows = 10;

struct Report
{
    std::unique_ptr<TdtmSprawZq_DW> store = std::make_unique<TdtmSprawZq_DW>();
    std::unique_ptr<ChapterSums> sums;
    qint64 step = 0;

    explicit Report(int rows)
    {
        MemTable &t = store->MemW2();
        {
            ControlsDisabler quiet(t);
            for (int i = 0; i < rows; ++i) {
                const int chapter = i / ChapterRows;
                t.append();
                t.fieldByName(QStringLiteral("DZIAL")).setValue(QString::number(100 + chapter / 10));
                t.fieldByName(QStringLiteral("ROZDZIAL")).setValue(QString::number(10000 + chapter));
                t.fieldByName(QStringLiteral("PAR")).setValue(QString::number(400 + i % ChapterRows));
                t.fieldByName(QStringLiteral("PAR4")).setValue(QStringLiteral("0"));
                t.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(1000 + i));
                t.post();
            }
        }
        sums = std::make_unique<ChapterSums>(t, store->MemW2Sum(), BudgetLayout::expenditure());
        sums->RecomputeAllSums(true);
        // The operator works in the middle of the report.
        t.first();
        t.moveBy(rows / 2);
    }

    // Posts a change of one amount of the current row, as the grid does on leaving the cell.
    void post()
    {
        MemTable &t = store->MemW2();
        t.edit();
        t.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(++step));
        t.post();
        t.recordCount(); // the grid redraws
    }
};

void recompute(benchmark::State &state)
{
    Report report(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        report.post();
        state.ResumeTiming();
        report.sums->RecomputeChapterSum(true);
    }
    state.counters["rows"] = double(state.range(0));
}
BENCHMARK(recompute)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

double timed(Report &report, int repeats)
{
    double total = 0;
    for (int i = 0; i < repeats; ++i) {
        report.post();
        const auto start = std::chrono::steady_clock::now();
        report.sums->RecomputeChapterSum(true);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return total / repeats;
}

// Both sizes side by side; the target is a ratio within 2.
void ratio(benchmark::State &state)
{
    Report small(100), large(10000);
    for (auto _ : state) {
        const double s = timed(small, 200);
        const double l = timed(large, 200);
        state.counters["small_us"] = s * 1e6;
        state.counters["large_us"] = l * 1e6;
        state.counters["ratio"] = l / s;
    }
}
BENCHMARK(ratio)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
