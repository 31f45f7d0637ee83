// Rb-50 chapter sums. Targets: the recompute after a post in a 10,000-row report within 2x of the
// same chapter's in a 100-row one; RecalcAllChapters of the 10,000 within 3x of a bare summing
// pass (one walk adding the amounts and paragraph values, no sum rows written).

#include "forms/budget/RB50Sums.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

using namespace pellar;

namespace {

// rows position rows on sheet W/G, ten per chapter.
std::unique_ptr<RB50Sums> makeReport(int rows)
{
    auto s = std::make_unique<RB50Sums>(kRb50Kind, true);
    MemTable &t = s->Pos();
    ControlsDisabler quiet(t);
    for (int i = 0; i < rows; ++i) {
        // Ten rows make one chapter. For i = 1234: chapter 123, DZIAL "101", ROZDZIAL "10123", PAR
        // "404". DZIAL changes every 100 chapters, that is every 1,000 rows.
        const int chapter = i / 10;
        t.append();
        t.fieldByName(QStringLiteral("SYMBOL")).setValue(QStringLiteral("W"));
        t.fieldByName(QStringLiteral("KODN")).setValue(QStringLiteral("G"));
        t.fieldByName(QStringLiteral("DZIAL")).setValue(QString::number(100 + chapter / 100));
        t.fieldByName(QStringLiteral("ROZDZIAL")).setValue(QString::number(10000 + chapter));
        t.fieldByName(QStringLiteral("PAR")).setValue(QString::number(400 + i % 10));
        t.fieldByName(QStringLiteral("PAR4")).setValue(QStringLiteral("0"));
        t.fieldByName(QStringLiteral("KW1")).setValue(Money::fromGrosze(1000 + i));
        t.fieldByName(QStringLiteral("KW2")).setValue(Money::fromGrosze(500 + i));
        t.post();
    }
    // Every row carries SYMBOL "W" and KODN "G", so this sheet covers all rows. All chapters are
    // summed once here, so the timed recomputes start from current sums.
    s->setSheet(QStringLiteral("W"), QStringLiteral("G"));
    s->RecalcAllChapters();
    return s;
}

// Both the post and the chapter recompute fall inside the timing of each iteration.
void BM_RecalcChapterAfterPost(benchmark::State &state)
{
    auto s = makeReport(int(state.range(0)));
    MemTable &t = s->Pos();
    t.first();
    // For 100 rows this lands on row 50, in chapter 5; for 10,000 rows it lands on row 5000, in
    // chapter 500.
    t.moveBy(int(state.range(0)) / 2); // a chapter in the middle
    // Incremented before every post, so each post writes a KW1 value different from the one
    // before.
    qint64 amount = 1;
    for (auto _ : state) {
        t.edit();
        t.fieldByName(QStringLiteral("KW1")).setValue(Money::fromGrosze(++amount));
        t.post();
        s->RecalcChapter();
    }
}
BENCHMARK(BM_RecalcChapterAfterPost)->Arg(100)->Arg(10000);

void BM_RecalcAllChapters(benchmark::State &state)
{
    auto s = makeReport(int(state.range(0)));
    for (auto _ : state)
        s->RecalcAllChapters();
}
BENCHMARK(BM_RecalcAllChapters)->Arg(10000);

void BM_BareSummingPass(benchmark::State &state)
{
    auto s = makeReport(int(state.range(0)));
    MemTable &t = s->Pos();
    // The filter of Pos and the master link of the sums table are switched off before timing, so
    // the walk is a plain pass over the rows.
    t.setFiltered(false);
    s->Sums().setMasterLinkActive(false);
    // Field indexes are looked up once, outside the loop, so the timed walk reads fields by
    // position.
    const int symbol = t.fieldIndex(QStringLiteral("SYMBOL")), par = t.fieldIndex(QStringLiteral("PAR")),
              par4 = t.fieldIndex(QStringLiteral("PAR4")), kw1 = t.fieldIndex(QStringLiteral("KW1")),
              kw2 = t.fieldIndex(QStringLiteral("KW2"));
    for (auto _ : state) {
        Money sum1, sum2;
        qint64 control = 0;
        for (t.first(); !t.eof(); t.next()) {
            control += ParagraphValue(kRb50Kind, t.field(symbol).asString(), true, t.field(par).asString(),
                                      t.field(par4).asString());
            sum1 += t.field(kw1).asMoney();
            sum2 += t.field(kw2).asMoney();
        }
        // Keeps the control value and both sums alive, so the walk is not optimized away.
        benchmark::DoNotOptimize(control);
        benchmark::DoNotOptimize(sum1);
        benchmark::DoNotOptimize(sum2);
    }
}
BENCHMARK(BM_BareSummingPass)->Arg(10000);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
