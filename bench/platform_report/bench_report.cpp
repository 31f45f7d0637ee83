// A 2,000-row income report with division sums: prepare it and write its PDF.
#include "platform/report/ListDataSet.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRenderer.h"

#include <QGuiApplication>
#include <QDir>
#include <benchmark/benchmark.h>

using namespace pellar;

namespace {

// The template has a title, a column header, a group header that breaks on DZIAL, the detail band
// bound to the data set "frD", a group footer summing R1 to R3 per division, a summary with
// COUNT() and the grand sums, and a page footer with page numbering. The detail band's dataset
// name must match the name that each benchmark registers.
const char *templateXml = R"(<report name="zq_frSprD">
  <page size="A4" orientation="landscape" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10">
    <band type="ReportTitle" name="Tytul" height="12">
      <text x="0" y="0" w="277" h="8" size="12" bold="true" align="center">Sprawozdanie Rb-27S – zestawienie dochodów</text>
    </band>
    <band type="PageHeader" name="Naglowek" height="8">
      <text x="0" y="0" w="20" h="7" frame="LTRB" bold="true" fill="#e0e0e0" align="center" valign="center">Dział</text>
      <text x="20" y="0" w="25" h="7" frame="LTRB" bold="true" fill="#e0e0e0" align="center" valign="center">Rozdział</text>
      <text x="45" y="0" w="20" h="7" frame="LTRB" bold="true" fill="#e0e0e0" align="center" valign="center">Paragraf</text>
      <text x="65" y="0" w="50" h="7" frame="LTRB" bold="true" fill="#e0e0e0" align="center" valign="center">Plan</text>
      <text x="115" y="0" w="50" h="7" frame="LTRB" bold="true" fill="#e0e0e0" align="center" valign="center">Wykonanie</text>
      <text x="165" y="0" w="50" h="7" frame="LTRB" bold="true" fill="#e0e0e0" align="center" valign="center">Zaległości</text>
      <text x="215" y="0" w="62" h="7" frame="LTRB" bold="true" fill="#e0e0e0" align="center" valign="center">Uwagi</text>
    </band>
    <band type="GroupHeader" name="ghDzial" height="6" condition="DZIAL">
      <text x="0" y="0" w="277" h="6" bold="true" valign="center">Dział [DZIAL]</text>
    </band>
    <band type="MasterData" name="Pozycje" dataset="frD" height="5">
      <text x="0" y="0" w="20" h="5" frame="LTRB" align="center" size="8">[DZIAL]</text>
      <text x="20" y="0" w="25" h="5" frame="LTRB" align="center" size="8">[ROZDZIAL]</text>
      <text x="45" y="0" w="20" h="5" frame="LTRB" align="center" size="8">[PAR]</text>
      <text x="65" y="0" w="50" h="5" frame="LTRB" align="right" size="8" format="### ### ##0.00">[R1]</text>
      <text x="115" y="0" w="50" h="5" frame="LTRB" align="right" size="8" format="### ### ##0.00">[R2]</text>
      <text x="165" y="0" w="50" h="5" frame="LTRB" align="right" size="8" format="### ### ##0.00">[R3]</text>
      <text x="215" y="0" w="62" h="5" frame="LTRB" size="8" wrap="false">[UWAGI]</text>
    </band>
    <band type="GroupFooter" name="gfDzial" group="ghDzial" height="6">
      <text x="0" y="0" w="65" h="6" frame="LTRB" bold="true" size="8" valign="center">Razem dział [DZIAL]</text>
      <text x="65" y="0" w="50" h="6" frame="LTRB" bold="true" align="right" size="8" valign="center" format="### ### ##0.00">[SUM([R1])]</text>
      <text x="115" y="0" w="50" h="6" frame="LTRB" bold="true" align="right" size="8" valign="center" format="### ### ##0.00">[SUM([R2])]</text>
      <text x="165" y="0" w="50" h="6" frame="LTRB" bold="true" align="right" size="8" valign="center" format="### ### ##0.00">[SUM([R3])]</text>
    </band>
    <band type="ReportSummary" name="Razem" height="8">
      <text x="0" y="1" w="65" h="6" frame="LTRB" bold="true" fill="#f0f0f0" valign="center">Ogółem ([COUNT()] pozycji)</text>
      <text x="65" y="1" w="50" h="6" frame="LTRB" bold="true" fill="#f0f0f0" align="right" valign="center" format="### ### ##0.00">[SUM([R1])]</text>
      <text x="115" y="1" w="50" h="6" frame="LTRB" bold="true" fill="#f0f0f0" align="right" valign="center" format="### ### ##0.00">[SUM([R2])]</text>
      <text x="165" y="1" w="50" h="6" frame="LTRB" bold="true" fill="#f0f0f0" align="right" valign="center" format="### ### ##0.00">[SUM([R3])]</text>
    </band>
    <band type="PageFooter" name="Stopka" height="8">
      <line x="0" y="1" w="277" h="0" frameWidth="0.5"/>
      <text x="0" y="2" w="200" h="5" size="7" italic="true">Wydrukowano programem Pellar – zażółć gęślą jaźń</text>
      <text x="200" y="2" w="77" h="5" size="8" align="right">Strona [PAGE#] z [TOTALPAGES]</text>
    </band>
  </page>
</report>)";

// Builds count rows already ordered by division, so each division is one unbroken run for the
// group header to break on.
QVector<QVariantMap> rows(int count)
{
    QVector<QVariantMap> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        // DZIAL rises by 10 every 100 rows. For example, i = 250 gives 600 + 2 * 10 = 620, and
        // 2,000 rows give 20 divisions, 600 to 790.
        const int dzial = 600 + (i / 100) * 10;
        QVariantMap row;
        row.insert(QStringLiteral("DZIAL"), QString::number(dzial));
        // ROZDZIAL is the division times 100 plus 1 to 5, changing every 20 rows. For example, i =
        // 250 gives 62000 + (12 % 5) + 1 = 62003.
        row.insert(QStringLiteral("ROZDZIAL"), QString::number(dzial * 100 + (i / 20) % 5 + 1));
        // PAR cycles through 690 to 739 every 50 rows and is zero-padded to four digits, so i = 0
        // gives "0690".
        row.insert(QStringLiteral("PAR"), QStringLiteral("%1").arg(690 + i % 50, 4, 10, QLatin1Char('0')));
        // The amounts grow with i, so each division's sums differ; R3 only cycles through 0.0 to
        // 0.6.
        row.insert(QStringLiteral("R1"), 1000.0 + i * 12.34);
        row.insert(QStringLiteral("R2"), 999.99 + i * 0.01);
        row.insert(QStringLiteral("R3"), (i % 7) * 0.1);
        // Rows 0, 13, 26 and so on carry a remark, and the rest an empty string, so the
        // non-wrapping column sees both.
        row.insert(QStringLiteral("UWAGI"),
                   i % 13 == 0 ? QStringLiteral("Korekta wpływów – środki z UE") : QString());
        out.append(row);
    }
    return out;
}

void BM_PrepareAndWritePdf(benchmark::State &state)
{
    ReportTemplate t;
    QString error;
    // The template and the rows are built once, outside the timed loop; each iteration only copies
    // the template into a new engine.
    ReportTemplate::fromXml(QString::fromUtf8(templateXml), &t, &error);
    // state.range(0) is the Arg given at registration, 2000 here.
    ListDataSet data(rows(int(state.range(0))));
    // Every iteration overwrites the same file in the temporary directory.
    const QString pdf = QDir::temp().filePath(QStringLiteral("bench_report.pdf"));
    int pages = 0;
    for (auto _ : state) {
        // A fresh engine per iteration keeps no prepared state between runs; the data set is
        // registered by pointer and lives outside the loop, so it outlasts every engine.
        ReportEngine engine;
        engine.setTemplate(t);
        engine.registerDataSet(QStringLiteral("frD"), &data);
        // The || short-circuits, so writePdf runs only after a successful prepare(); either
        // failure marks the benchmark skipped and leaves the loop.
        if (!engine.prepare() || !ReportRenderer::writePdf(engine.preparedReport(), pdf, &error)) {
            state.SkipWithError("report failed");
            break;
        }
        // Overwritten on every pass, so the counter reports the last iteration's page count.
        pages = int(engine.preparedReport().pages.size());
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PrepareAndWritePdf)->Arg(2000)->Unit(benchmark::kMillisecond);

// The same preparation without the PDF; subtracting its time from the benchmark above gives the
// cost of writing.
void BM_PrepareOnly(benchmark::State &state)
{
    ReportTemplate t;
    QString error;
    ReportTemplate::fromXml(QString::fromUtf8(templateXml), &t, &error);
    ListDataSet data(rows(int(state.range(0))));
    for (auto _ : state) {
        ReportEngine engine;
        engine.setTemplate(t);
        engine.registerDataSet(QStringLiteral("frD"), &data);
        // DoNotOptimize keeps prepare()'s result live so the call cannot be dropped.
        benchmark::DoNotOptimize(engine.prepare());
    }
}
BENCHMARK(BM_PrepareOnly)->Arg(2000)->Unit(benchmark::kMillisecond);

// The shipped income template: chapters with their positions as detail, division and grand totals.
void BM_IncomeTemplatePrepareAndWritePdf(benchmark::State &state)
{
    ReportTemplate t;
    QString error;
    // A missing template file skips this benchmark instead of failing the run.
    if (!loadReportTemplate(QStringLiteral(PELLAR_DATA_DIR "/templates"), QStringLiteral("zq_frSprD.frf"), &t,
                            &error)) {
        state.SkipWithError("template missing");
        return;
    }
    QVector<QVariantMap> positions = rows(int(state.range(0)));
    QVector<QVariantMap> chapters;
    // Each position gets IDSPRAW 1 before it is copied, so the chapter rows carry it too. A
    // chapter row starts wherever ROZDZIAL differs from the previous chapter's. Because the rows
    // are ordered, comparing with the last one is enough: 2,000 rows give 100 chapters.
    for (QVariantMap &p : positions) {
        p.insert(QStringLiteral("IDSPRAW"), 1);
        if (chapters.isEmpty() ||
            chapters.last().value(QStringLiteral("ROZDZIAL")) != p.value(QStringLiteral("ROZDZIAL"))) {
            // The chapter copies the first position of its run, amounts included, with PAR
            // replaced and UWAGI removed.
            QVariantMap c = p;
            c.insert(QStringLiteral("PAR"), QStringLiteral("12345"));
            c.remove(QStringLiteral("UWAGI"));
            chapters.append(c);
        }
    }
    // remarks is left empty, so qrUwagi yields no rows.
    ListDataSet sums(chapters), detail(positions), remarks;
    const QString pdf = QDir::temp().filePath(QStringLiteral("bench_report_rb27s.pdf"));
    int pages = 0;
    for (auto _ : state) {
        ReportEngine engine;
        engine.setTemplate(t);
        engine.registerDataSet(QStringLiteral("frSumD"), &sums);
        engine.registerDataSet(QStringLiteral("frD"), &detail);
        engine.registerDataSet(QStringLiteral("qrUwagi"), &remarks);
        // Any variable other than DZIAL, ROZDZIAL or a name starting with R or PAR receives a
        // fixed text. The R prefix already covers ROZDZIAL and R1 to R3.
        engine.setVariableHandler([](const QString &name, QVariant &value) {
            if (name != u"DZIAL" && name != u"ROZDZIAL" && !name.startsWith(u'R') && !name.startsWith(u"PAR"))
                value = QStringLiteral("Szkoła Podstawowa nr 3 w Łodzi");
        });
        if (!engine.prepare() || !ReportRenderer::writePdf(engine.preparedReport(), pdf, &error)) {
            state.SkipWithError("report failed");
            break;
        }
        pages = int(engine.preparedReport().pages.size());
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_IncomeTemplatePrepareAndWritePdf)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // An explicitly set platform is kept; otherwise the offscreen one lets the benchmark run
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the PDF
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
