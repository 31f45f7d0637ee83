// Staging and loading a 10,000-row income archive through the import against a bare prepared
// insert of the same rows in one transaction, and reading the income table with our dBASE reader
// against python3-dbfread. SQLite databases in a temporary folder. Run by hand:
//   build/bench/exchange/bench_import
// The ratios (ours / theirs) are printed after the table.
#include "exchange/ExchangeIo.h"
#include "exchange/ExchangeLayouts.h"
#include "exchange/dmUnArchZq.h"
#include "platform/base/Dialogs.h"
#include "platform/data/SchemaInstaller.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "platform/exchange/DbfReader.h"
#include "shell/FolderHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace pellar;

namespace {

// The number of income rows in the staged archive, the bare insert and both reads.
constexpr int Rows = 10000;
// The archive's file name. Its password comes from ArchivePassword applied to this name, both when
// packing and for the import.
const QString Archive = QStringLiteral("R4400102ZQ.ZIP");

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Returns the open Qt connection with this name, or opens name.sqlite in the work folder. "main"
// gets the full install, with the dictionaries that classificationLines and the import read;
// "buffer" and "bare" get only the schema. Connections stay open, so data persists between
// benchmarks.
QSqlDatabase database(const QString &name)
{
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    const QSqlDatabase db = openConnection(name, ConnectionSettings::sqlite(workDir().filePath(name + ".sqlite")));
    // The main database has the dictionaries the buffer tests read.
    if (name == QLatin1String("main"))
        SchemaInstaller(db).install(QStringLiteral(PELLAR_DATA_DIR));
    else
        SchemaInstaller(db).installSchema(SchemaInstaller::schemaFile(QStringLiteral(PELLAR_DATA_DIR)));
    return db;
}

// Classification lines the dictionaries know, each once, as a real report has them.
QList<std::pair<QStringList, QString>> classificationLines()
{
    // Built once from the main database's dictionaries and cached. Chapters are "DZIAL/ROZDZIAL"
    // pairs, and paragraphs are those whose GPW contains G, each with "0" appended.
    static QList<std::pair<QStringList, QString>> lines;
    if (!lines.isEmpty())
        return lines;
    QStringList chapters, paragraphs;
    SqlQuery c(database("main"), "SELECT DZIAL, ROZDZIAL FROM S_ROZDZ ORDER BY DZIAL, ROZDZIAL");
    c.exec();
    while (c.next())
        chapters << c.string("DZIAL") + "/" + c.string("ROZDZIAL");
    SqlQuery p(database("main"), "SELECT PAR FROM S_PARD WHERE GPW LIKE '%G%' ORDER BY PAR");
    p.exec();
    while (p.next())
        paragraphs << p.string("PAR");
    // Row i takes paragraph i mod P and chapter (i / P) mod C, so all paragraphs of a chapter are
    // used before the next chapter. With P = 3, rows 0–2 use chapter 0 and row 3 starts chapter 1.
    for (int i = 0; lines.size() < Rows; ++i)
        lines.append({chapters[i / paragraphs.size() % chapters.size()].split('/'), paragraphs[i % paragraphs.size()] + "0"});
    return lines;
}

// Gives one value per layout column, in layout order, so the rows fit whatever columns the layout
// lists. Known names get fixed values; DZIAL, ROZDZIAL and PAR come from classification line i.
// Any other numeric column with two decimals gets an amount such as "15838.02" for i = 2. All
// remaining columns get a null.
QList<QVariantList> incomeRows(const ExchangeLayout &layout)
{
    const auto lines = classificationLines();
    QList<QVariantList> rows;
    for (int i = 0; i < Rows; ++i) {
        QVariantList row;
        for (const ExchangeColumn &c : layout.columns) {
            const QString n = c.name;
            // Named columns are tested before the amount rule, so a named numeric column keeps its
            // fixed value.
            if (n == "ID_ZQ") row << 1;
            else if (n == "REGON") row << "123456789";
            else if (n == "REGON_2") row << "00012";
            else if (n == "WK" || n == "GK") row << "02";
            else if (n == "PK") row << "01";
            else if (n == "GT") row << "2";
            else if (n == "PT") row << "1";
            else if (n == "ROK") row << "04";
            else if (n == "KWARTAL") row << "4";
            else if (n == "DZIAL") row << lines[i].first[0];
            else if (n == "ROZDZIAL") row << lines[i].first[1];
            else if (n == "STATUS") row << "0";
            else if (n == "PAR") row << lines[i].second;
            else if (c.type == 'N' && c.decimals == 2) row << QStringLiteral("%1.%2").arg((i * 7919) % 1000000).arg(i % 100, 2, 10, QLatin1Char('0'));
            else row << QVariant();
        }
        rows << row;
    }
    return rows;
}

// The archive: the income table of one report, its header and its unit.
void makeArchive()
{
    // Every benchmark calls this; only the first call in the process does the work.
    static bool made = false;
    if (made)
        return;
    made = true;
    // Set first, before the layouts below are looked up and the tables written.
    setExchangeSchemaFile(SchemaInstaller::schemaFile(QStringLiteral(PELLAR_DATA_DIR)));
    const QString dir = workDir().filePath("files");
    QDir().mkpath(dir);
    const ExchangeLayout &d = exchangeLayout("D"), &x = exchangeLayout("X"), &j = exchangeLayout("J");
    QVariantList header, unit;
    // Each value is looked up by column name; a column missing from the map gets a null QVariant.
    // The unit row below is built the same way.
    for (const ExchangeColumn &c : x.columns) {
        const QHash<QString, QVariant> v = {{"IDSPRAW", 1}, {"ID_ZQ", 1}, {"ID_WOM", 1}, {"ROK", "04"}, {"OKRES", "4"},
                                            {"OKRES2", 0}, {"TYPSPR", "D"}, {"PODTYP", 0}, {"WERSJA", 0}, {"STAMP", "A1"}};
        header << v.value(c.name);
    }
    for (const ExchangeColumn &c : j.columns) {
        const QHash<QString, QVariant> v = {{"ROK", "04"}, {"OKRES", "4"}, {"OKRES2", 0}, {"ID_ZQ", 1}, {"ID_WOM", 1},
                                            {"NAZWA", "Szkoła"}, {"REGON", "123456789"}, {"REGON_2", "00012"}};
        unit << v.value(c.name);
    }
    QString error;
    const QString stem = QStringLiteral("4400102ZQ.DBF");
    // Writes the income, header and unit tables. It then packs five files: the three tables plus
    // the .DBT memo files of D and X. Any failure aborts.
    if (!WriteExchangeTable(dir + "/D" + stem, {&d, incomeRows(d)}, &error) ||
        !WriteExchangeTable(dir + "/X" + stem, {&x, {header}}, &error) ||
        !WriteExchangeTable(dir + "/J" + stem, {&j, {unit}}, &error) ||
        !PackFiles({dir + "/D" + stem, dir + "/D4400102ZQ.DBT", dir + "/X" + stem, dir + "/X4400102ZQ.DBT", dir + "/J" + stem},
                   workDir().filePath(Archive), ArchivePassword(Archive), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::abort();
    }
    // A unit in main with the same year, period, IDs, name and REGONs as the archive's unit row.
    execSql(database("main"), "insert into ZqOBS (ROK, OKRES, OKRES2, ID_Zq, ID_Wom, NAZWA, REGON, REGON_2) values "
                              "('04', '4', 0, 1, 1, 'Szkoła', '123456789', '00012')");
}

// Before each iteration, the report, amount and error tables in main are emptied outside the
// timing, so every load starts from the same state. The timed part covers building the import,
// unpacking, staging the header file, unit matching and loading the staged report.
void BM_StageAndLoad_Import(benchmark::State &state)
{
    makeArchive();
    ScopedScriptedDialogs dialogs;
    ArchivePlace place;
    place.idWom = 1;
    place.typWom = "G";
    for (auto _ : state) {
        state.PauseTiming();
        for (const char *sql : {"delete from ZqSPRAWOZD", "delete from ZqSPRAWAKT", "delete from ZqD2", "delete from ZqD2SUM",
                                "delete from ZqBLEDY"})
            execSql(database("main"), sql);
        state.ResumeTiming();
        // The import works between two connections: the main database and the buffer it stages
        // into.
        TdtmUnArchZq import(database("main"), database("buffer"), place);
        import.setFolders(workDir().filePath("temp"), workDir().filePath("copies"));
        import.checkRight = false;
        if (!import.UnpackArchive(workDir().path(), Archive) || !import.StageArchive("X4400102ZQ.DBF"))
            state.SkipWithError("staging failed");
        import.BuildUnitMatchTable();
        import.MatchBudgetUnits();
        // The staged header's IDSPRAW is read from the first row in the buffer and names the
        // report to load.
        SqlQuery h(database("buffer"), "select IDSPRAW from ZqSPRAWOZD");
        h.exec();
        h.next();
        if (!import.LoadReportFromBuffer(h.integer("IDSPRAW"), true))
            state.SkipWithError("loading failed");
    }
}

// Uses a separate "bare" database, so main is untouched. Rows are built once; the old rows are
// deleted outside the timing.
void BM_BarePreparedInsert(benchmark::State &state)
{
    makeArchive();
    const ExchangeLayout &d = exchangeLayout("D");
    const QList<QVariantList> rows = incomeRows(d);
    const QSqlDatabase db = database("bare");
    for (auto _ : state) {
        state.PauseTiming();
        execSql(db, "delete from ZqD2");
        state.ResumeTiming();
        Transaction t(db);
        QSqlQuery q(db);
        // IDSPRAW is fixed at 1 and the 24 placeholders follow. The D layout, minus DAT_SKW and
        // UWAGI, must list these 24 columns in this order, because values are bound by position in
        // layout order.
        q.prepare("insert into ZqD2 (IDSPRAW, ID_Zq, REGON, REGON_2, WK, PK, GK, GT, PT, ROK, KWARTAL, DZIAL, ROZDZIAL, "
                  "STATUS, PAR, R1, R2, R3, R4, R9, R10, R5, R6, R7, R8) values (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                  "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const QVariantList &row : rows) {
            int i = 0;
            for (int c = 0; c < row.size(); ++c) {
                const QString n = d.columns[c].name;
                if (n == "DAT_SKW" || n == "UWAGI")
                    continue;
                q.bindValue(i++, row[c]);
            }
            q.exec();
        }
        t.commit();
    }
}

// Reads the income table that makeArchive wrote, not the unpacked copy. A new reader each
// iteration keeps opening the file inside the timing.
void BM_ReadIncomeTable_Ours(benchmark::State &state)
{
    makeArchive();
    for (auto _ : state) {
        DbfReader reader;
        QList<DbfRecord> records;
        if (!reader.open(workDir().filePath("files/D4400102ZQ.DBF")) || !reader.readAll(records))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(records);
    }
}

// Manual time uses the seconds the script measures around list(dbfread.DBF(...)), which excludes
// interpreter start and module import. The wait limit is two minutes.
void BM_ReadIncomeTable_Dbfread(benchmark::State &state)
{
    makeArchive();
    for (auto _ : state) {
        QProcess python;
        python.start("/usr/bin/python3",
                     {"-c", "import sys, time, dbfread\nt = time.perf_counter()\nrows = list(dbfread.DBF(sys.argv[1], "
                            "encoding='cp1250'))\nprint(time.perf_counter() - t)",
                      workDir().filePath("files/D4400102ZQ.DBF")});
        python.waitForFinished(120000);
        state.SetIterationTime(python.readAllStandardOutput().trimmed().toDouble());
    }
}

BENCHMARK(BM_StageAndLoad_Import)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePreparedInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadIncomeTable_Ours)->Unit(benchmark::kMillisecond);
// This registration produces the name ".../iterations:3/manual_time" that main passes to
// timeRatio.
BENCHMARK(BM_ReadIncomeTable_Dbfread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The reporter records every run while printing, and the ratios are computed from its maps
    // after all runs finish.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios, ours / theirs:\n");
    std::printf("  staging + loading / bare prepared insert: %.2f\n",
                reporter.timeRatio("BM_StageAndLoad_Import", "BM_BarePreparedInsert"));
    std::printf("  dBASE reading     ours / dbfread        : %.3f\n",
                reporter.timeRatio("BM_ReadIncomeTable_Ours", "BM_ReadIncomeTable_Dbfread/iterations:3/manual_time"));
    return 0;
}
