// Packing a 10,000-row income archive with our ZIP writer against Info-ZIP's `zip -9 -P` on the
// same files, and our dBASE writer against python3-dbf writing the same rows. Run by hand:
//   build/bench/exchange/bench_exchange
// The ratios (ours / theirs) are printed after the table.
#include "platform/exchange/DbfWriter.h"
#include "platform/exchange/ZipArchive.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace pellar;

namespace {

// The number of income rows written to the table that every benchmark here packs, writes or feeds
// to the Python script.
constexpr int Rows = 10000;
// Passed both to our writer and to zip -P, so both archives are encrypted with the same password.
const QString Password = QStringLiteral("K123456");

// A function-local static, created on first use and shared by every benchmark; QTemporaryDir
// removes it when it is destroyed at exit.
QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The income table's columns as the export writes them.
DbfLayout incomeLayout()
{
    // There are 16 named columns, then 10 amount columns of width 15 with 2 decimals, 26 in all.
    // incomeRows must give its values in exactly this order.
    DbfLayout layout = {DbfField::numeric("ID_Zq", 10), DbfField::character("REGON", 9),
                        DbfField::character("REGON_2", 5), DbfField::character("WK", 2), DbfField::character("PK", 2),
                        DbfField::character("GK", 2), DbfField::character("GT", 1), DbfField::character("PT", 1),
                        DbfField::character("ROK", 2), DbfField::character("KWARTAL", 1), DbfField::date("DAT_SKW"),
                        DbfField::memo("UWAGI"), DbfField::character("DZIAL", 3), DbfField::character("ROZDZIAL", 5),
                        DbfField::character("STATUS", 1), DbfField::character("PAR", 4)};
    for (const char *name : {"R1", "R2", "R3", "R4", "R9", "R10", "R5", "R6", "R7", "R8"})
        layout.append(DbfField::numeric(name, 15, 2));
    return layout;
}

// Deterministic rows; every 50th carries a remark.
QList<QVariantList> incomeRows()
{
    QList<QVariantList> rows;
    rows.reserve(Rows);
    // For i = 123: ID_Zq is 4, REGON is "123450003" (nine characters), DZIAL 723, ROZDZIAL 60123,
    // STATUS "0" and PAR "0123". The remark is empty except when i is a multiple of 50.
    for (int i = 0; i < Rows; ++i) {
        QVariantList row = {1 + i % 40, QStringLiteral("12345%1").arg(i % 40, 4, 10, QLatin1Char('0')),
                            QStringLiteral("00012"), "02", "01", "02", "2", "1", "24", "4", QDate(2024, 12, 31),
                            i % 50 == 0 ? QStringLiteral("Uwagi do wiersza %1: zażółć gęślą jaźń").arg(i) : QString(),
                            QStringLiteral("%1").arg(600 + i % 200), QStringLiteral("%1").arg(60000 + i % 999),
                            QStringLiteral("%1").arg(i % 3), QStringLiteral("%1").arg(i % 9999, 4, 10, QLatin1Char('0'))};
        // For i = 1 and k = 0 the amount is "7919.01". The largest integer part, 9,999,999, gives
        // "9999999.99", ten characters, which fits the width of 15.
        for (int k = 0; k < 10; ++k)
            row.append(QStringLiteral("%1.%2").arg((i * 7919 + k * 104729) % 10000000).arg((i + k) % 100, 2, 10, QLatin1Char('0')));
        rows.append(row);
    }
    return rows;
}

// The archive's files: the income table with its memo file and a small configuration table.
QStringList archiveFiles()
{
    // The tables are written once, on the first call, and the list is cached. Any write failure
    // aborts, since none of the benchmarks can run without the files.
    static QStringList files;
    if (!files.isEmpty())
        return files;
    const QString dir = workDir().filePath("files");
    QDir().mkpath(dir);
    QString error;
    if (!writeDbfTable(dir + "/D4A00102ZQ.DBF", incomeLayout(), incomeRows(), &error) ||
        !writeDbfTable(dir + "/conf.dbf", {DbfField::character("KLUCZ", 20), DbfField::character("WARTOSC", 60)},
                       {{"WERSJA", "1.0"}, {"NAZWA", "Pellar"}}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::abort();
    }
    // The .DBT is the memo file that dBASE keeps beside a table with a memo column such as UWAGI,
    // so it is packed together with its table.
    files = {dir + "/D4A00102ZQ.DBF", dir + "/D4A00102ZQ.DBT", dir + "/conf.dbf"};
    return files;
}

// One writer is reused across iterations. The bytes counter holds the size of the archive from the
// last iteration, which RatioReporter reads for the size ratio.
void BM_PackIncomeArchive_Ours(benchmark::State &state)
{
    const QStringList files = archiveFiles();
    const QString archive = workDir().filePath("ours.zip");
    ZipWriter writer;
    for (auto _ : state) {
        if (!writer.pack(archive, files, Password))
            state.SkipWithError(qPrintable(writer.errorString()));
    }
    state.counters["bytes"] = double(QFileInfo(archive).size());
}

void BM_PackIncomeArchive_InfoZip(benchmark::State &state)
{
    const QStringList files = archiveFiles();
    const QString archive = workDir().filePath("infozip.zip");
    for (auto _ : state) {
        // zip adds to an existing archive rather than replacing it, so the old one is removed
        // first to keep every run the same.
        QFile::remove(archive);
        QProcess zip;
        // -j stores bare file names without folders, and -9 asks for the strongest compression.
        // Starting the process is inside the timing.
        zip.start("zip", QStringList{"-q", "-9", "-j", "-P", Password, archive} + files);
        // Waits up to 60 s; a timeout or a nonzero exit skips the benchmark.
        if (!zip.waitForFinished(60000) || zip.exitCode() != 0)
            state.SkipWithError("zip failed");
    }
    state.counters["bytes"] = double(QFileInfo(archive).size());
}

// Layout and rows are built once before the loop, so only the writing is timed, each time to the
// same path.
void BM_WriteIncomeTable_Ours(benchmark::State &state)
{
    const DbfLayout layout = incomeLayout();
    const QList<QVariantList> rows = incomeRows();
    const QString path = workDir().filePath("ours/D4A00102ZQ.DBF");
    QDir().mkpath(QFileInfo(path).path());
    for (auto _ : state) {
        QString error;
        if (!writeDbfTable(path, layout, rows, &error))
            state.SkipWithError(qPrintable(error));
    }
}

// python3-dbf appending the same rows (read from our own table first, outside the timing); the
// script reports the time of the writing alone, without the interpreter's start.
const char *const PythonWriter = R"(
import sys, time, dbf
src = dbf.Table(sys.argv[1]); src.open(dbf.READ_ONLY)
rows = [tuple(r) for r in src]
specs = src.structure(); src.close()
start = time.perf_counter()
t = dbf.Table(sys.argv[2], specs, dbf_type='db3', codepage='cp1250'); t.open(dbf.READ_WRITE)
for r in rows:
    t.append(r)
t.close()
print(time.perf_counter() - start)
)";

// The script reads the income table made by archiveFiles and writes a copy to target, which is
// removed first each iteration. Manual time uses the seconds the script prints, measured around
// its writing alone. The wait limit is five minutes.
void BM_WriteIncomeTable_PythonDbf(benchmark::State &state)
{
    const QStringList files = archiveFiles();
    const QString target = workDir().filePath("python/D4A00102ZQ.DBF");
    QDir().mkpath(QFileInfo(target).path());
    for (auto _ : state) {
        QFile::remove(target);
        QProcess python;
        python.start("/usr/bin/python3", {"-c", QString::fromLatin1(PythonWriter), files.first(), target});
        if (!python.waitForFinished(300000) || python.exitCode() != 0) {
            state.SkipWithError("python3-dbf failed");
            break;
        }
        state.SetIterationTime(python.readAllStandardOutput().trimmed().toDouble());
    }
}

BENCHMARK(BM_PackIncomeArchive_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackIncomeArchive_InfoZip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteIncomeTable_Ours)->Unit(benchmark::kMillisecond);
// Manual time with three iterations gives the run the name
// "BM_WriteIncomeTable_PythonDbf/iterations:3/manual_time", which main uses for its ratio lookup.
BENCHMARK(BM_WriteIncomeTable_PythonDbf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Our reporter records every run's time and bytes counter while it prints the table, so the
    // ratios below can be read after all runs finish. A ratio of 0 means one of the two runs is
    // missing.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios, ours / theirs (below 1 means ours is faster or smaller):\n");
    std::printf("  ZIP packing time  ours / zip -9 -P : %.2f\n",
                reporter.timeRatio("BM_PackIncomeArchive_Ours", "BM_PackIncomeArchive_InfoZip"));
    std::printf("  ZIP archive size  ours / zip -9 -P : %.3f\n",
                reporter.bytesRatio("BM_PackIncomeArchive_Ours", "BM_PackIncomeArchive_InfoZip"));
    std::printf("  dBASE writing     ours / python3-dbf: %.3f\n",
                reporter.timeRatio("BM_WriteIncomeTable_Ours", "BM_WriteIncomeTable_PythonDbf/iterations:3/manual_time"));
    benchmark::Shutdown();
    return 0;
}
