// The comparison of two periods: the period lists, the modes, the reports looked up per side
// (a missing or merely planned one asks), the positions of both reports side by side, and the
// printout as a PDF; the window itself on the offscreen platform.

#include "core/StoreFixture.h"

#include "forms/budget/PorownajOkresyZq.h"
#include "forms/budget/ui/InpDWZq.h"
#include "forms/budget/ui/PorownajOkresyZqFrm.h"
#include "core/ReportServices.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRenderer.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace pellar;
using namespace pellar::test;

namespace {

// Tests the two-period comparison: listing the periods, choosing the mode from the kind and the
// two years, looking up one report per side, laying both reports' positions side by side and
// printing them as a PDF. The fixture seeds five periods and the unit name in SetUp, and each test
// adds reports through report(). compare() replaces the viewer with a callback that prepares the
// engine, collects the text of four bands into the lines member and writes the PDF. The window
// test swaps the form's static show hook and resets it afterwards.
const QString kTemplates = QStringLiteral(PELLAR_DATA_DIR "/templates");

// One position row of a report: classification codes, an optional fourth digit (null pointer
// stores NULL) and the two amounts in grosze.
struct Row
{
    const char *dzial, *rozdz, *status, *par, *par4;
    qint64 r1, r4;
};

class ComparisonTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // With no database for this backend, SetUp seeds nothing.
        if (!m_database)
            return;
        // Period "2" makes II kwartał 2024 the current period, which the list tests expect on the
        // right.
        setPeriod(QStringLiteral("2"));
        // The missing-report message quotes this unit name word for word.
        exec(QStringLiteral("UPDATE ZqOBS SET NAZWA = 'Szkoła Podstawowa nr 1'"));
        // Rows with OPOTW 'B' are the ones the comparison lists; 24/1 appears twice, as the
        // quarter (OKRES2 0) and as January (OKRES2 -200, type M).
        for (const auto &[rok, okres, okres2, typ] :
             {std::tuple{"03", "4", 0, "K"}, std::tuple{"04", "1", 0, "K"}, std::tuple{"24", "1", -200, "M"},
              std::tuple{"24", "1", 0, "K"}, std::tuple{"24", "2", 0, "K"}})
            exec(QStringLiteral("INSERT INTO OKRESD (ROK,OKRES,OKRES2,TYPOKRESU,OPOTW) VALUES ('%1','%2',%3,'%4','B')")
                     .arg(QLatin1String(rok), QLatin1String(okres))
                     .arg(okres2)
                     .arg(QLatin1String(typ)));
        // Opened with 'A' only, so Open leaves it out of the list (five rows, not six).
        exec(QStringLiteral("INSERT INTO OKRESD (ROK,OKRES,OKRES2,TYPOKRESU,OPOTW) VALUES ('24','3',0,'K','A')"));
    }
    // Writes a report in three steps: the header in ZqSPRAWOZD, its ZqSPRAWAKT row, then each
    // position into the kind's table (for example ZqD2 for "D"). A negative wersja marks a merely
    // planned entry.
    void report(int id, const char *rok, const char *okres, const char *kind, int wersja, const char *autoSum,
                const QList<Row> &rows)
    {
        exec(QStringLiteral("INSERT INTO ZqSPRAWOZD (IDSPRAW,ID_Zq,ID_Wom,ROK,OKRES,OKRES2,TYPSPR,PODTYP,WERSJA,AUTOSUM) "
                            "VALUES (%1,%2,%3,'%4','%5',0,'%6',0,%7,'%8')")
                 .arg(id).arg(kUnit).arg(kWom)
                 .arg(QLatin1String(rok), QLatin1String(okres), QLatin1String(kind))
                 .arg(wersja)
                 .arg(QLatin1String(autoSum)));
        // The same key and wersja as the header, pointing back to it by IDSPRAW.
        exec(QStringLiteral("INSERT INTO ZqSPRAWAKT (ID_Zq,ID_Wom,ROK,OKRES,OKRES2,TYPSPR,PODTYP,WERSJA,IDSPRAW) "
                            "VALUES (%1,%2,'%3','%4',0,'%5',0,%6,%7)")
                 .arg(kUnit).arg(kWom)
                 .arg(QLatin1String(rok), QLatin1String(okres), QLatin1String(kind))
                 .arg(wersja)
                 .arg(id));
        for (const Row &r : rows) {
            // The table name is built from the kind, so "W" rows land in ZqW2.
            SqlQuery q(db(), QStringLiteral("INSERT INTO Zq%1 (IDSPRAW,DZIAL,ROZDZIAL,STATUS,PAR,PAR4,R1,R4) VALUES "
                                            "(:IDSPRAW,:DZIAL,:ROZDZIAL,:STATUS,:PAR,:PAR4,:R1,:R4)")
                                 .arg(QLatin1String(kind) + QLatin1Char('2')));
            q.setParam(QStringLiteral("IDSPRAW"), id);
            q.setParam(QStringLiteral("DZIAL"), QString::fromLatin1(r.dzial));
            q.setParam(QStringLiteral("ROZDZIAL"), QString::fromLatin1(r.rozdz));
            q.setParam(QStringLiteral("STATUS"), QString::fromLatin1(r.status));
            q.setParam(QStringLiteral("PAR"), QString::fromLatin1(r.par));
            // A null par4 is written as a null QVariant so the column holds NULL rather than an
            // empty string.
            q.setParam(QStringLiteral("PAR4"), r.par4 ? QVariant(QString::fromLatin1(r.par4)) : QVariant());
            // Amounts go in as Money from grosze, so 100000 is stored as 1 000,00.
            q.setParam(QStringLiteral("R1"), QVariant::fromValue(Money::fromGrosze(r.r1)));
            q.setParam(QStringLiteral("R4"), QVariant::fromValue(Money::fromGrosze(r.r4)));
            q.exec();
        }
    }
    // Returns the list row of the period with this year, period and sub-period, or -1 if it is not
    // listed.
    int indexOf(TPorownajOkresyZq &data, const char *rok, const char *okres, int okres2 = 0)
    {
        for (int i = 0; i < data.Periods().size(); ++i)
            if (data.Periods()[i].Rok == QLatin1String(rok) && data.Periods()[i].Okres == QLatin1String(okres) &&
                data.Periods()[i].Okres2 == okres2)
                return i;
        return -1;
    }
    // Runs a comparison; the printout is kept as PDF and its position lines as text.
    bool compare(TPorownajOkresyZq &data, const QString &kind, const QString &pdfName)
    {
        lines.clear();
        // Compare passes the prepared engine and the template path to this callback in place of
        // showing the report; its return value becomes the callback's result.
        return data.Compare(kind, kTemplates, [&](ReportEngine &engine, const QString &path) {
            EXPECT_TRUE(QFile::exists(path));
            // A failed prepare fails the test with the engine's message and returns false.
            if (!engine.prepare()) {
                ADD_FAILURE() << engine.errorString().toStdString();
                return false;
            }
            for (const ReportPreparedPage &page : engine.preparedReport().pages) {
                // Keyed by the object's top, so the QMap yields one text line per vertical
                // position, top to bottom; only the position, chapter, total and column-header
                // bands are kept.
                QMap<double, QStringList> byLine;
                for (const ReportPlacedObject &o : page.objects)
                    if (o.bandName == QLatin1String("Pozycje") || o.bandName == QLatin1String("ghRozdzial") ||
                        o.bandName == QLatin1String("Razem") || o.bandName == QLatin1String("Kolumny"))
                        byLine[o.rect.top()] << o.text.trimmed();
                for (const QStringList &l : byLine)
                    lines << l.join(QLatin1Char('|'));
            }
            // Written even when the figures are wrong, so the PDF can be inspected.
            const QString pdf = pdfFolder() + QLatin1Char('/') + pdfName;
            QString error;
            EXPECT_TRUE(ReportRenderer::writePdf(engine.preparedReport(), pdf, &error)) << error.toStdString();
            return true;
        });
    }
    QString pdfFolder()
    {
        // When PELLAR_SHOT_DIR is set the PDFs are kept there; otherwise they go to the temporary
        // directory and vanish with it.
        const QString shots = qEnvironmentVariable("PELLAR_SHOT_DIR");
        return shots.isEmpty() ? tmp.path() : shots;
    }

    QTemporaryDir tmp;
    QStringList lines;
};

} // namespace

TEST(PeriodComparison, Modes)
{
    struct Case
    {
        const char *kind, *left, *right;
        int mode;
    };
    // For income, both years before 2004 give mode 0, one side before 2004 gives 1 in either
    // order, and both from 2004 give 2; expenditure gives 3 here whatever the years.
    for (const Case &c : {Case{"D", "02", "03", 0}, Case{"D", "03", "04", 1}, Case{"D", "24", "03", 1},
                          Case{"D", "04", "24", 2}, Case{"W", "02", "03", 3}, Case{"W", "03", "24", 3}})
        EXPECT_EQ(TPorownajOkresyZq::ModeOf(QLatin1String(c.kind), QLatin1String(c.left), QLatin1String(c.right)),
                  c.mode)
            << c.kind << c.left << c.right;
}

TEST_P(ComparisonTest, ListsStandOnTheCurrentPeriodAndTheOneBefore)
{
    TPorownajOkresyZq data(db());
    ASSERT_TRUE(data.Open());
    ASSERT_EQ(data.Periods().size(), 5); // the period opened by the sibling program only is left out
    // Right starts on the current period (24/2) and left on the one before it (the 24/1 quarter).
    EXPECT_EQ(data.RightIndex(), indexOf(data, "24", "2"));
    EXPECT_EQ(data.LeftIndex(), indexOf(data, "24", "1"));
    // The January row is found by its sub-period -200, not by the quarter number.
    const auto &month = data.Periods()[indexOf(data, "24", "1", -200)];
    EXPECT_EQ(month.OkresTekst(), QStringLiteral("Styczeń"));
    EXPECT_EQ(month.Text(), QStringLiteral("styczeń 2024"));
    EXPECT_EQ(data.Periods()[indexOf(data, "04", "1")].Text(), QStringLiteral("I kwartał 2004"));

    setPeriod(QStringLiteral("A")); // January: stored as quarter 1, sub-period -200
    ASSERT_TRUE(data.Open());
    EXPECT_EQ(data.RightIndex(), indexOf(data, "24", "1", -200));
    // Current period 4 is not opened, so neither list can stand on it.
    setPeriod(QStringLiteral("4")); // not opened here: both lists on the first row
    ASSERT_TRUE(data.Open());
    EXPECT_EQ(data.RightIndex(), 0);
    EXPECT_EQ(data.LeftIndex(), 0);
    // Both sides on the same row: Compare refuses and shows kEqualPeriods once.
    EXPECT_FALSE(compare(data, QStringLiteral("D"), QStringLiteral("rowne.pdf")));
    EXPECT_EQ(messages(), QStringList{kEqualPeriods});
}

TEST_P(ComparisonTest, IncomeOf2003And2004AddsUpTheFourthDigits)
{
    // 2003 rows carry no fourth digit; the status "1" row and the 035 row have no counterpart on
    // the right.
    report(501, "03", "4", "D", 0, "T",
           {{"010", "01010", "0", "031", nullptr, 100000, 50000},
            {"010", "01010", "1", "31", nullptr, 100000, 50000},
            {"756", "75601", "0", "035", nullptr, 2000, 1999}});
    // Two 031 rows split by fourth digit 0 and 1, plus an 069 row found only on the right.
    report(502, "04", "1", "D", 1, "N",
           {{"010", "01010", "0", "031", "0", 60000, 10},
            {"010", "01010", "0", "031", "1", 40050, 20},
            {"801", "80101", "0", "069", "0", 0, 12345}});
    TPorownajOkresyZq data(db());
    ASSERT_TRUE(data.Open());
    data.SetLeftIndex(indexOf(data, "03", "4"));
    data.SetRightIndex(indexOf(data, "04", "1"));
    // Mode 1, because one year is before 2004 and the other is not.
    ASSERT_TRUE(compare(data, QStringLiteral("D"), QStringLiteral("porownanie-tryb1.pdf")));
    EXPECT_EQ(data.Mode(), 1);
    EXPECT_EQ(data.LeftId(), QStringLiteral("501"));
    EXPECT_EQ(data.RightId(), QStringLiteral("502"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
    // The first line is the column header; its fourth and fifth cells name the left and right
    // periods.
    EXPECT_EQ(lines.value(0).section(QLatin1Char('|'), 3, 3), QStringLiteral("IV kwartał 2003"));
    EXPECT_EQ(lines.value(0).section(QLatin1Char('|'), 4, 4), QStringLiteral("I kwartał 2004"));
    // Three-digit position lines start with two empty cells and a 0xx code; chapter and total
    // lines do not match.
    const QStringList positions = lines.filter(QRegularExpression(QStringLiteral("^\\|\\|0\\d\\d\\|")));
    ASSERT_EQ(positions.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    // 031 of 2004 is 600,00 + 400,50 over its fourth digits.
    EXPECT_EQ(positions[0], QStringLiteral("||031|1 000,00|500,00||1 000,50|0,30||-499,70"));
    // A side without the position counts as nothing in the change.
    EXPECT_EQ(positions[1], QStringLiteral("||035|20,00|19,99|||||-19,99"));
    // Only on the right: change 123,45 - 0 = 123,45.
    EXPECT_EQ(positions[2], QStringLiteral("||069||||0,00|123,45||123,45"));
    EXPECT_TRUE(lines.contains(QStringLiteral("010|01010|razem|1 000,00|500,00|||||-500,00")))
        << lines.join(QLatin1Char('\n')).toStdString();
    // Left 1 000,00 + 20,00 and 500,00 + 19,99; right 1 000,50 and 0,30 + 123,45 = 123,75; change
    // 123,75 - 519,99 = -396,24, as for each position the right R4 less the left R4.
    EXPECT_TRUE(lines.contains(QStringLiteral("Razem pozycje|1 020,00|519,99|0,00|1 000,50|123,75|0,00|-396,24")));
}

TEST_P(ComparisonTest, ExpenditureComparesFourDigitPositions)
{
    // Round figures as plans have them (the server's driver writes them with an exponent).
    report(601, "24", "1", "W", 0, "T",
           {{"801", "80101", "0", "401", "0", 10000000, 1200000000}, {"801", "80101", "0", "401", "1", 5, 5}});
    report(602, "24", "2", "W", 0, "T", {{"801", "80101", "0", "401", "0", 10000000, 100000000}});
    TPorownajOkresyZq data(db());
    ASSERT_TRUE(data.Open());
    // Left and right stay on the default 24/1 and 24/2 from Open.
    ASSERT_TRUE(compare(data, QStringLiteral("W"), QStringLiteral("porownanie-tryb3.pdf")));
    EXPECT_EQ(data.Mode(), 3);
    const QStringList positions = lines.filter(QRegularExpression(QStringLiteral("^\\|\\|401")));
    ASSERT_EQ(positions.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    // 1 200 000 000 grosze prints as 12 000 000,00; change 1 000 000,00 - 12 000 000,00.
    EXPECT_EQ(positions[0],
              QStringLiteral("||4010|100 000,00|12 000 000,00||100 000,00|1 000 000,00||-11 000 000,00"));
    // Fourth digit 1 exists only on the left, so its right side is empty and the change is -0,05.
    EXPECT_EQ(positions[1], QStringLiteral("||4011|0,05|0,05|||||-0,05"));
}

TEST_P(ComparisonTest, MissingOrPlannedSideAsksAndMayGoOn)
{
    report(701, "24", "1", "D", 0, "T", {{"010", "01010", "0", "031", "0", 100, 100}});
    report(702, "24", "2", "D", -1, "T", {}); // only a planned entry
    TPorownajOkresyZq data(db());
    ASSERT_TRUE(data.Open());
    (*m_dialogs)->enqueue(Answer::No);
    // Answer No stops the comparison before anything is printed, so compare returns false.
    EXPECT_FALSE(compare(data, QStringLiteral("D"), QStringLiteral("brak.pdf")));
    // Only the right side asks; the left report 701 is found.
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages().first(),
              QStringLiteral("W okresie sprawozdawczym II kwartał 2024, wybranym w prawym oknie,\n\r"
                             "akutalnie wybrana Zq: Szkoła Podstawowa nr 1\n\r"
                             "nie ma wprowadzonego sprawozdania typu Rb-27S.\n\rKontynuować?"));
    clearMessages();
    (*m_dialogs)->enqueue(Answer::Yes);
    // Answer Yes goes on with the right side empty.
    ASSERT_TRUE(compare(data, QStringLiteral("D"), QStringLiteral("porownanie-brak-strony.pdf")));
    // A side without a report is passed on as id "0".
    EXPECT_EQ(data.RightId(), QStringLiteral("0"));
    const QStringList positions = lines.filter(QRegularExpression(QStringLiteral("^\\|\\|031")));
    ASSERT_EQ(positions.size(), 1);
    EXPECT_EQ(positions[0], QStringLiteral("||0310|1,00|1,00|||||-1,00"));
    QVariant v;
    // The comparison answers RAutoSum itself after a run.
    ASSERT_TRUE(data.Variable(QStringLiteral("RAutoSum"), v));
    EXPECT_EQ(v.toString(), QStringLiteral("T"));
}

TEST_P(ComparisonTest, OtherVariablesComeFromTheFormsPrintVariables)
{
    PrintUnitData unit;
    unit.Wojewodztwo = QStringLiteral("DOLNOŚLĄSKIE");
    // The print-unit source supplies the province name that the forms' print variables return.
    setPrintUnitSource([unit] { return unit; });
    // Installs the forms' variables, which the comparison falls back to for names it does not
    // know.
    InstallBudgetForms();
    TPorownajOkresyZq data(db());
    QVariant v;
    ASSERT_TRUE(data.Variable(QStringLiteral("nazwa_woj"), v));
    EXPECT_EQ(v.toString(), QStringLiteral("DOLNOŚLĄSKIE"));
    EXPECT_FALSE(data.Variable(QStringLiteral("no_such_variable"), v));
    // Both static hooks are reset so later tests do not see this unit.
    TPorownajOkresyZq::SetReportVariables({});
    setPrintUnitSource({});
}

TEST_P(ComparisonTest, WindowListsThePeriodsAndPrints)
{
    report(801, "24", "1", "W", 0, "T", {{"801", "80101", "0", "401", "0", 1000, 900}});
    report(802, "24", "2", "W", 0, "N", {{"801", "80101", "0", "401", "0", 1000, 1900}});
    TPorownajOkresyZq data(db());
    ASSERT_TRUE(data.Open());
    // The window reads the periods already opened in data; it does not call Open itself.
    TPorownajOkresyZqFrm window(data, kTemplates);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zestawienie analityczno-porównawcze"));
    ASSERT_EQ(window.LeftList()->rowCount(), 5);
    // Columns are year and period text.
    EXPECT_EQ(window.LeftList()->item(3, 0)->text(), QStringLiteral("2024"));
    EXPECT_EQ(window.LeftList()->item(3, 1)->text(), QStringLiteral("I kwartał"));
    EXPECT_EQ(window.RightList()->currentRow(), indexOf(data, "24", "2"));
    window.show();
    const QString shots = qEnvironmentVariable("PELLAR_SHOT_DIR");
    if (!shots.isEmpty())
        window.grab().save(shots + QStringLiteral("/porownanie-okno.png"));
    int shown = 0;
    // Replaces showing the report with a counter, so clicks print nothing on screen.
    TPorownajOkresyZqFrm::SetShowReport([&](ReportEngine &engine, const QString &) {
        ++shown;
        return engine.prepare();
    });
    // Distinct periods on the two sides: one report is shown.
    window.ExpenditureButton()->click();
    EXPECT_EQ(shown, 1);
    // Moving left onto the right's period makes the next comparison refuse.
    window.LeftList()->setCurrentCell(indexOf(data, "24", "2"), 0);
    window.IncomeButton()->click();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(messages(), QStringList{kEqualPeriods});
    // Reset so the static hook does not leak into other tests.
    TPorownajOkresyZqFrm::SetShowReport({});
}

PELLAR_ON_BOTH_BACKENDS(ComparisonTest);
