// A 2,000-row income report exported through the template zq_D2.xlsx, beside libxlsxwriter
// writing the same cells (values and their three formats) from scratch. libxlsxwriter cannot
// keep a template's formats, so it is a speed peer only.
// Run: bench_excel_export --benchmark_counters_tabular=true; the ratio is export / libxlsxwriter
// (about 1.9 on the development machine: 172 ms against 92 ms of processor time).
#include "core/ReportContext.h"
#include "core/ReportRights.h"
#include "core/dmSprawZq_DW.h"
#include "forms/budget/ExcelExportDW.h"
#include "platform/data/Database.h"
#include "platform/data/SchemaInstaller.h"
#include "platform/data/SqlQuery.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>

using namespace pellar;

namespace {

// With these formulas DZIAL steps every 400 rows and ROZDZIAL every 20, so the 2,000 rows hold 5
// DZIAL codes, 100 ROZDZIAL codes and 20 PAR codes within each ROZDZIAL.
constexpr int Rows = 2000;
// The ten amount fields, in the order both the fixture and the peer use; the peer writes
// kAmounts[c] to column 3 + c, so R9 and R10 go to columns 7 and 8, between R4 and R5.
const char *const kAmounts[] = {"R1", "R2", "R3", "R4", "R9", "R10", "R5", "R6", "R7", "R8"};

// Gives each amount cell its own grosz value: row 2, column 3 gives 2 * 1013 + 21 + 1 = 2048. Each
// row spans 64 values, less than the 1013 step, so values from different rows never coincide.
qint64 amountOf(int row, int column)
{
    return qint64(row) * 1013 + column * 7 + 1;
}

// Built once in main before any benchmark runs, so the database, schema and 2,000-row fill are
// never timed; both benchmarks and the ratio loop reuse the same store and rows.
struct Fixture
{
    QTemporaryDir dir;
    TdtmSprawZq_DW *store = nullptr;

    Fixture()
    {
        openMainConnections(ConnectionSettings::sqlite(dir.filePath(QStringLiteral("bench.sqlite"))));
        SchemaInstaller(mainDatabase()).install(QStringLiteral(PELLAR_DATA_DIR));
        // The ID_Zq, ID_Wom, ROK, OKRES and TYPWom of this row match the values the report context
        // source below returns.
        execSql(mainDatabase(), QStringLiteral("INSERT INTO ZqOBS (ROK,OKRES,OKRES2,ID_Zq,ID_Wom,REGON,TYP_Zq,TYPWom) "
                                               "VALUES ('24','2',0,101,7,'123456785','J','G')"));
        setReportContextSource([] {
            ReportContext c;
            c.ID_Zq = 101;
            c.ID_Wom = 7;
            c.ROK = QStringLiteral("24");
            c.OKRES = QStringLiteral("2");
            c.TYPWom = QStringLiteral("G");
            return c;
        });
        // Returns true for any right name, so the export never stops on a rights check.
        setReportRightsCheck([](const QString &) { return true; });
        AcquireStoreDW();
        store = StoreDW();
        // Loads the headers of kind "D", the same kind that exportIncome passes to the export.
        store->LoadReportHeaders(QStringLiteral("D"));
        MemTable &t = store->MemD2();
        for (int i = 0; i < Rows; ++i) {
            t.append();
            // Codes are zero-padded text. For i = 1234: DZIAL 10 + 3 = "013", ROZDZIAL 1000 + 61 =
            // "01061", PAR 14 + 30 = "044", PAR4 "4".
            t.fieldByName(QStringLiteral("DZIAL")).setValue(QStringLiteral("%1").arg(10 + i / 400, 3, 10, QLatin1Char('0')));
            t.fieldByName(QStringLiteral("ROZDZIAL")).setValue(QStringLiteral("%1").arg(1000 + i / 20, 5, 10, QLatin1Char('0')));
            t.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("%1").arg(i % 20 + 30, 3, 10, QLatin1Char('0')));
            t.fieldByName(QStringLiteral("PAR4")).setValue(QString::number(i % 10));
            for (int c = 0; c < 10; ++c)
                t.fieldByName(QLatin1String(kAmounts[c])).setValue(Money::fromGrosze(amountOf(i, c)));
            t.post();
        }
    }
    // Releases the store before closing the connections, the reverse of the order the constructor
    // opened them in.
    ~Fixture()
    {
        ReleaseStoreDW();
        closeMainConnections();
    }
};

// Set in main before RunSpecifiedBenchmarks; the benchmark functions dereference it without a
// check.
Fixture *g_fixture = nullptr;

// Wall-clock seconds of one call, measured with steady_clock; used only for the ratio line printed
// after the benchmarks.
double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes export.xlsx in the temporary directory on every call. Any failed export aborts the whole
// run, so no time is ever reported for it.
void exportIncome(Fixture &f)
{
    NullProgress progress;
    if (!ExportReportToWorkbook(*f.store, QStringLiteral("D"), QStringLiteral(PELLAR_DATA_DIR "/templates"),
                                f.dir.filePath(QStringLiteral("export.xlsx")), progress))
        std::abort();
}

// The same cells: the header texts, the codes as text, the amounts as numbers with "#,##0.00".
void writeWithLibxlsxwriter(Fixture &f)
{
    // The UTF-8 path is kept in a local, so the bytes behind constData stay valid while
    // workbook_new uses them.
    const QByteArray path = f.dir.filePath(QStringLiteral("peer.xlsx")).toUtf8();
    lxw_workbook *wb = workbook_new(path.constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "dochody (2)");
    lxw_format *text = workbook_add_format(wb);
    format_set_num_format(text, "@");
    format_set_border(text, LXW_BORDER_THIN);
    lxw_format *amount = workbook_add_format(wb);
    format_set_num_format(amount, "#,##0.00");
    format_set_border(amount, LXW_BORDER_THIN);
    lxw_format *head = workbook_add_format(wb);
    format_set_bold(head);
    format_set_text_wrap(head);
    format_set_border(head, LXW_BORDER_THIN);
    // The header layout is row 0 for the title, row 1 for two cells and row 3 for 13 column
    // headers (three code columns plus ten amounts). Data start at zero-based row 5.
    worksheet_write_string(ws, 0, 0, "Rb-27S", head);
    worksheet_write_string(ws, 1, 6, "30 czerwca", nullptr);
    worksheet_write_number(ws, 1, 7, 2024, nullptr);
    for (int c = 0; c < 13; ++c)
        worksheet_write_string(ws, 3, lxw_col_t(c), "Nagłówek kolumny", head);
    MemTable &t = f.store->MemD2();
    int row = 5;
    // Walks MemD2 in its current order. The sheet row number advances together with next().
    for (t.first(); !t.eof(); t.next(), ++row) {
        worksheet_write_string(ws, lxw_row_t(row), 0, t.fieldByName(QStringLiteral("DZIAL")).asString().toUtf8().constData(), text);
        worksheet_write_string(ws, lxw_row_t(row), 1, t.fieldByName(QStringLiteral("ROZDZIAL")).asString().toUtf8().constData(), text);
        // PAR and PAR4 share one cell: "044" and "4" give "0444".
        const QString par = t.fieldByName(QStringLiteral("PAR")).asString() + t.fieldByName(QStringLiteral("PAR4")).asString();
        worksheet_write_string(ws, lxw_row_t(row), 2, par.toUtf8().constData(), text);
        for (int c = 0; c < 10; ++c)
            worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(3 + c),
                                   t.fieldByName(QLatin1String(kAmounts[c])).asMoney().toDouble(), amount);
    }
    // workbook_close is where the file is written; any error it returns aborts the run.
    if (workbook_close(wb) != LXW_NO_ERROR)
        std::abort();
}

void BM_ExportIncome2000(benchmark::State &state)
{
    for (auto _ : state)
        exportIncome(*g_fixture);
    state.counters["rows"] = Rows;
}

void BM_LibxlsxwriterSameCells(benchmark::State &state)
{
    for (auto _ : state)
        writeWithLibxlsxwriter(*g_fixture);
    state.counters["rows"] = Rows;
}

BENCHMARK(BM_ExportIncome2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibxlsxwriterSameCells)->Unit(benchmark::kMillisecond);

} // namespace

// The QCoreApplication and the fixture both exist before benchmark::Initialize, and the fixture
// lives until main returns.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Fixture fixture;
    g_fixture = &fixture;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // One more timed pair for the ratio line.
    double ours = 0, peer = 0;
    // Three extra pairs run after the benchmarks. The ratio of the summed times equals the ratio
    // of the means; the printed milliseconds are each sum divided by 3.
    for (int i = 0; i < 3; ++i) {
        ours += seconds([&] { exportIncome(fixture); });
        peer += seconds([&] { writeWithLibxlsxwriter(fixture); });
    }
    std::printf("ratio export / libxlsxwriter: %.2f (%.1f ms / %.1f ms)\n", ours / peer, ours / 3 * 1000,
                peer / 3 * 1000);
    benchmark::Shutdown();
    return 0;
}
