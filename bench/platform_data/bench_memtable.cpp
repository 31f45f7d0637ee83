// Speed of the in-memory table on report-sized and larger data: bulk append, indexed locate,
// ordered walk and a grid-style edit pass.
#include "platform/data/MemTable.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <random>

using namespace pellar;

namespace {

constexpr int Rows = 100000;

// Seven fields and two unique indexes: PrimIndex over the three code fields, and ById over IDD.
void define(MemTable &t)
{
    t.addField("IDD", FieldType::Integer)
        .addField("DZIAL", FieldType::String, 3)
        .addField("ROZDZIAL", FieldType::String, 5)
        .addField("PAR", FieldType::String, 7)
        .addField("R1", FieldType::Money)
        .addField("R2", FieldType::Money)
        .addField("UWAGI", FieldType::Memo)
        .addIndex("PrimIndex", "DZIAL;ROZDZIAL;PAR", MemTable::Unique)
        .addIndex("ById", "IDD", MemTable::Unique);
}

// Keys in shuffled order, so that the indexes never see sorted input.
std::vector<int> shuffledKeys()
{
    // The keys are 0 to Rows - 1, shuffled with a fixed seed, so every run sees the same order.
    std::vector<int> keys(Rows);
    for (int i = 0; i < Rows; ++i)
        keys[size_t(i)] = i;
    std::mt19937 random(42);
    std::shuffle(keys.begin(), keys.end(), random);
    return keys;
}

// Fields are set by position, in define's order; UWAGI stays empty. For key 12345: IDD 12345,
// DZIAL "012", ROZDZIAL "00345", PAR "0004" (12345 % 7 = 4), R1 12345 and R2 24690 grosze. DZIAL
// and ROZDZIAL together recover the key, so PrimIndex stays unique.
void fill(MemTable &t, const std::vector<int> &keys)
{
    for (int key : keys) {
        t.append();
        t.field(0).setValue(key);
        t.field(1).setValue(QString::number(key / 1000).rightJustified(3, QLatin1Char('0')));
        t.field(2).setValue(QString::number(key % 1000).rightJustified(5, QLatin1Char('0')));
        t.field(3).setValue(QString::number(key % 7).rightJustified(4, QLatin1Char('0')));
        t.field(4).setValue(Money::fromGrosze(key));
        t.field(5).setValue(Money::fromGrosze(2 * key));
        t.post();
    }
}

// A new table is defined, opened and filled in every iteration, so the timing covers appends and
// posts into both indexes.
void BM_AppendPost(benchmark::State &state)
{
    const auto keys = shuffledKeys();
    for (auto _ : state) {
        MemTable t;
        define(t);
        t.open();
        fill(t, keys);
        benchmark::DoNotOptimize(t.recordCount());
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_AppendPost)->Unit(benchmark::kMillisecond);

// The sorted view is set before open, so the order is kept up to date during the whole fill.
void BM_AppendPostSortedView(benchmark::State &state)
{
    const auto keys = shuffledKeys();
    for (auto _ : state) {
        MemTable t;
        define(t);
        t.setIndexFieldNames("DZIAL;ROZDZIAL;PAR");
        t.open();
        fill(t, keys);
        t.first();
        benchmark::DoNotOptimize(t.recNo());
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_AppendPostSortedView)->Unit(benchmark::kMillisecond);

// Keys cycle in their shuffled order; each one is present, so every locate finds a row.
void BM_LocateIndexed(benchmark::State &state)
{
    MemTable t;
    define(t);
    t.open();
    const auto keys = shuffledKeys();
    fill(t, keys);
    size_t i = 0;
    for (auto _ : state) {
        const int key = keys[i++ % keys.size()];
        benchmark::DoNotOptimize(t.locate(QStringLiteral("IDD"), key));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocateIndexed);

// The three key strings are built as fill builds them, so each lookup matches exactly one row.
// Building the strings falls inside the timing.
void BM_LocateThreeFieldKey(benchmark::State &state)
{
    MemTable t;
    define(t);
    t.open();
    const auto keys = shuffledKeys();
    fill(t, keys);
    size_t i = 0;
    for (auto _ : state) {
        const int key = keys[i++ % keys.size()];
        benchmark::DoNotOptimize(t.locate(QStringLiteral("DZIAL;ROZDZIAL;PAR"),
                                          {QString::number(key / 1000).rightJustified(3, QLatin1Char('0')),
                                           QString::number(key % 1000).rightJustified(5, QLatin1Char('0')),
                                           QString::number(key % 7).rightJustified(4, QLatin1Char('0'))}));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocateThreeFieldKey);

void BM_SortedIteration(benchmark::State &state)
{
    MemTable t;
    define(t);
    t.open();
    fill(t, shuffledKeys());
    for (auto _ : state) {
        // Clearing the index names at the end of each iteration forces this call to rebuild the
        // order every time.
        t.setIndexFieldNames(QStringLiteral("DZIAL;ROZDZIAL;PAR")); // the order is built afresh
        Money total;
        for (t.first(); !t.eof(); t.next())
            total += t.field(4).asMoney();
        benchmark::DoNotOptimize(total);
        t.setIndexFieldNames({});
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_SortedIteration)->Unit(benchmark::kMillisecond);

// Only R2 is edited, not a field of the sort order, so no row moves within the order while the
// walk runs.
void BM_EditEveryRowInOrder(benchmark::State &state)
{
    MemTable t;
    define(t);
    t.open();
    fill(t, shuffledKeys());
    t.setIndexFieldNames(QStringLiteral("DZIAL;ROZDZIAL;PAR"));
    for (auto _ : state) {
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            // R2 is set from R1 plus a grosz, so every pass writes the same values after the
            // first.
            t.field(5).setValue(t.field(4).asMoney() + Money::fromGrosze(1));
            t.post();
        }
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_EditEveryRowInOrder)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
