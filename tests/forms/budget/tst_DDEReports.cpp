// The band-template report: a vertical run end to end, the placeholders in both directions,
// a combined run, and the failures that must stop a run without leaving a file.

#include "forms/budget/DDEReports.h"
#include "support/QtPrinters.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellar;
using xlsx::Cell;
using xlsx::CellRange;

namespace {

// Builds a text cell with the given style (0 when omitted).
Cell text(const QString &t, int style = 0)
{
    return Cell{Cell::Type::Text, 0, t, {}, style};
}

// Fixture: the report reads sheet "dochody" of szablon.xlsx and writes wynik.xlsx in a fresh
// temporary folder. Handlers record "code text" errors and count OnEndReport calls. OnMoveTop and
// OnMoveNext step `record` and set check once record reaches `records`. With records = 3: top
// gives 0 (false), then next gives 1, 2 (false) and 3 (true), so three bodies are printed.
class ReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mgr.setJournal(&sent);
        report.SetDdeMgrClient(&mgr);
        report.InputSheet = QStringLiteral("dochody");
        report.OutputSheet = QStringLiteral("Dochody");
        report.InputBlank = dir.filePath(QStringLiteral("szablon.xlsx"));
        report.OutputBlank = dir.filePath(QStringLiteral("wynik.xlsx"));
        report.OnReportError = [this](QObject *, quint32 code, quint32 zero, const QString &t) {
            // Every error report passes 0 as its third argument.
            EXPECT_EQ(zero, 0u);
            errors << QStringLiteral("%1 %2").arg(code).arg(t);
        };
        report.OnEndReport = [this](QObject *) { ++ends; };
        report.OnMoveTop = [this](QObject *, bool &check) {
            record = 0;
            check = record >= records;
        };
        report.OnMoveNext = [this](QObject *, bool &check) {
            ++record;
            check = record >= records;
        };
    }
    // A template sheet "dochody": header A1:C2 (merged second row, 30 pt high), body A3:C3,
    // footer A4:C4.
    void writeTemplate(const std::function<void(xlsx::Workbook &)> &more = {})
    {
        // `more` edits the workbook before it is saved, so each test can reshape the template.
        xlsx::Workbook wb = xlsx::Workbook::create(QStringLiteral("dochody"));
        xlsx::Sheet &s = wb.sheets()[0];
        s.cellAt(1, 1) = text(QStringLiteral("Tytuł, zestawienie"));
        s.cellAt(2, 1) = text(QStringLiteral("Okres ~OKRES~"));
        s.merges << CellRange{2, 1, 2, 3};
        s.rowHeights[2] = 30;
        s.cellAt(3, 1) = text(QStringLiteral("1"), 1);
        s.cellAt(3, 2) = Cell{Cell::Type::Number, 20, {}, {}, 2};
        s.cellAt(3, 3) = text(QStringLiteral("stały"));
        s.cellAt(4, 1) = text(QStringLiteral("Koniec"));
        s.columnWidths[2] = 18;
        wb.names() << xlsx::DefinedName{QStringLiteral("REPORTHEADER"), -1, QStringLiteral("dochody!$A$1:$C$2")}
                   << xlsx::DefinedName{QStringLiteral("BODY"), -1, QStringLiteral("dochody!$A$3:$C$3")}
                   << xlsx::DefinedName{QStringLiteral("REPORTFOOTER"), -1, QStringLiteral("dochody!$A$4:$C$4")};
        if (more)
            more(wb);
        ASSERT_TRUE(wb.save(report.InputBlank));
    }
    // A failed load is reported through EXPECT_TRUE; the workbook is returned as loaded.
    xlsx::Workbook output()
    {
        xlsx::Workbook wb;
        EXPECT_TRUE(wb.load(report.OutputBlank)) << wb.errorString().toStdString();
        return wb;
    }
    // Compares cells by the text the server shows, so numbers and text compare alike.
    QString shown(const xlsx::Sheet &s, int r, int c) { return SpreadsheetServer::shownText(s.cell(r, c)); }

    QTemporaryDir dir;
    TDdeMgrClient mgr;
    TExcelDDEReport report;
    QStringList sent;
    QStringList errors;
    int ends = 0;
    int record = 0;
    int records = 0;
};

} // namespace

TEST_F(ReportTest, VerticalRunFillsBodiesBetweenHeaderAndFooter)
{
    writeTemplate();
    // The template's hash is taken before the run, to prove at the end that the run never writes
    // to it.
    const QByteArray before = [&] {
        QFile f(report.InputBlank);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }();
    records = 3;
    QStringList sections;
    report.OnSectionBegin = [&](QObject *, const QString &name, int n) { sections << QStringLiteral("%1:%2").arg(name).arg(n); };
    // Only BODY requests are checked. BODY is section 6, inR is the row inside the band, and the
    // header takes rows 1-2, so record r lands on row 3 + r with the column unchanged. data
    // arrives holding the template text; replacing it and setting check stores the new value.
    report.OnDataRequest = [&](QObject *, const QString &section, int number, QString &data, bool &check, int outR,
                               int outC, int inR, int inC) {
        if (section != QLatin1String("BODY"))
            return;
        EXPECT_EQ(number, 6);
        EXPECT_EQ(inR, 1);
        EXPECT_EQ(outR, 3 + record);
        EXPECT_EQ(outC, inC);
        if (data == QLatin1String("1")) {
            data = QStringLiteral("0%1").arg(record + 10); // 010, 011, 012: text cells keep the zero
            check = true;
        } else if (data == QLatin1String("20")) {
            data = QStringLiteral("         1234,50");
            check = true;
        }
    };
    // Fills the ~OKRES~ placeholder in header row 2.
    report.OnRequestByName = [&](QObject *, const QString &, QString &field, QString &value) {
        if (field == QLatin1String("OKRES"))
            value = QStringLiteral("I kwartał");
    };
    ASSERT_TRUE(report.ExecuteVertical()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(ends, 1);
    // The run ends with the link closed and the output sheet renamed to the copy's name.
    EXPECT_FALSE(report.Client().Active());
    EXPECT_EQ(report.OutputSheet, QStringLiteral("dochody (2)"));

    xlsx::Workbook wb = output();
    ASSERT_EQ(wb.sheets().size(), 1); // the template sheet is gone
    const xlsx::Sheet &s = wb.sheets()[0];
    EXPECT_EQ(s.name, QStringLiteral("dochody (2)"));
    EXPECT_EQ(shown(s, 1, 1), QStringLiteral("Tytuł, zestawienie"));
    EXPECT_EQ(shown(s, 2, 1), QStringLiteral("Okres I kwartał"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.cell(3 + i, 1)->type, Cell::Type::Text);
        EXPECT_EQ(s.cell(3 + i, 1)->text, QStringLiteral("0%1").arg(10 + i));
        EXPECT_EQ(s.cell(3 + i, 2)->type, Cell::Type::Number);
        EXPECT_EQ(s.cell(3 + i, 2)->number, 1234.5);
        EXPECT_EQ(s.cell(3 + i, 2)->style, 2);
        EXPECT_EQ(shown(s, 3 + i, 3), QStringLiteral("stały"));
    }
    // Three bodies fill rows 3-5, so the footer lands on row 6 and row 7 stays empty.
    EXPECT_EQ(shown(s, 6, 1), QStringLiteral("Koniec"));
    EXPECT_EQ(s.cell(7, 1), nullptr);
    // The header's merge, row height and column width are carried into the output.
    EXPECT_TRUE(s.merges.contains(CellRange{2, 1, 2, 3}));
    EXPECT_EQ(s.rowHeights.at(2), 30);
    EXPECT_EQ(s.columnWidth(2), 18);
    EXPECT_EQ(sections.first(), QStringLiteral("REPORTHEADER:1"));
    EXPECT_EQ(sections.count(QStringLiteral("BODY:6")), 3);
    EXPECT_EQ(sections.count(QStringLiteral("GROUPHEADER:2")), 3); // begun, never emitted
    EXPECT_TRUE(sent.contains(QStringLiteral("[ERROR(0)]")));
    // Each body is copied from the named range in a temporary "pellar-" workbook to the output
    // sheet, starting at W3K1.
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const QString &c) {
        return c.startsWith(QLatin1String("[COPY(\"'[pellar-")) && c.contains(QLatin1String("]dochody'!BODY\", \"'[")) &&
               c.endsWith(QLatin1String("]dochody (2)'!W3K1\")]"));
    }));
    QFile f(report.InputBlank);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256), before); // template untouched
}

TEST_F(ReportTest, WithoutBodyOrMoveTopOnlyHeaderAndFooter)
{
    // BODY is moved to the single cell CV100, which the template leaves empty, so no body rows
    // appear and the footer follows the header on row 3.
    writeTemplate([](xlsx::Workbook &wb) {
        wb.names().removeAt(1);
        wb.names() << xlsx::DefinedName{QStringLiteral("BODY"), -1, QStringLiteral("dochody!$CV$100")};
    });
    records = 2;
    int moves = 0;
    // check turns true on the second call: moves 1 gives false, moves 2 gives true.
    report.OnMoveNext = [&](QObject *, bool &check) { check = ++moves >= records; };
    ASSERT_TRUE(report.ExecuteVertical());
    EXPECT_EQ(moves, 2); // the records are still stepped through
    xlsx::Workbook wb = output();
    EXPECT_EQ(shown(wb.sheets()[0], 3, 1), QStringLiteral("Koniec"));

    // Without OnMoveTop no record is stepped at all.
    report.OnMoveTop = nullptr;
    moves = 0;
    ASSERT_TRUE(report.ExecuteVertical());
    EXPECT_EQ(moves, 0);
}

struct PlaceholderCase
{
    const char *cell;
    const char *vertical;
    const char *horizontal;
};

class Placeholders : public ReportTest, public ::testing::WithParamInterface<PlaceholderCase>
{
};

// H_REPORTHEADER makes A1 part of a horizontal band too, so one cell is filled by both kinds of
// run.
TEST_P(Placeholders, BothDirections)
{
    const PlaceholderCase &c = GetParam();
    writeTemplate([&](xlsx::Workbook &wb) {
        wb.sheets()[0].cellAt(1, 1) = text(QString::fromUtf8(c.cell));
        wb.names() << xlsx::DefinedName{QStringLiteral("H_REPORTHEADER"), -1, QStringLiteral("dochody!$A$1:$A$2")};
    });
    // Only placeholder number 12 gets a value.
    report.OnRequestByNum = [](QObject *, const QString &, int &number, QString &value) {
        if (number == 12)
            value = QStringLiteral("15,00");
    };
    report.OnRequestByName = [](QObject *, const QString &, QString &field, QString &value) {
        if (field == QLatin1String("ROK"))
            value = QStringLiteral("04");
        else if (field == QLatin1String("OKRES"))
            value = QString();
        else if (field == QLatin1String("NR"))
            value = QStringLiteral("2");
    };
    ASSERT_TRUE(report.ExecuteVertical());
    EXPECT_EQ(shown(output().sheets()[0], 1, 1), QString::fromUtf8(c.vertical)) << c.cell;
    ASSERT_TRUE(report.ExecuteHorizontal());
    EXPECT_EQ(shown(output().sheets()[0], 1, 1), QString::fromUtf8(c.horizontal)) << c.cell;
}

// "#" with four digits asks OnRequestByNum for that number ("#0012" gives "15,00"); "#12" and
// "#12a4" are left as typed. An empty ~OKRES~ value is dropped in the vertical run but kept as
// written in the horizontal one. A lone "~" stays. "#0013#0012" gives "15" vertically and
// "#001315,00" horizontally.
INSTANTIATE_TEST_SUITE_P(
    Table, Placeholders,
    ::testing::Values(PlaceholderCase{"Razem #0012 zł", "Razem 15,00 zł", "Razem 15,00 zł"},
                      PlaceholderCase{"Razem #12 zł", "Razem #12 zł", "Razem #12 zł"},
                      PlaceholderCase{"#12a4", "#12a4", "#12a4"},
                      PlaceholderCase{"#0013#0012", "15", "#001315,00"},
                      PlaceholderCase{"~ROK~/~NR~", "04/2", "04/2"},
                      PlaceholderCase{"~ROK~/~OKRES~", "04/", "04/~OKRES~"},
                      PlaceholderCase{"~ROK~ ~", "04 ~", "04 ~"}));

TEST_F(ReportTest, CombinedRunFeedsTheVerticalPhaseFromTheHorizontalOne)
{
    // Horizontal bands cover columns A and B of rows 1-2; vertical bands cover rows 1 and 2 across
    // A..C. The horizontal phase first spreads column B over columns 2-3 for each record, then the
    // vertical phase copies row 2 down per record.
    writeTemplate([](xlsx::Workbook &wb) {
        xlsx::Sheet &s = wb.sheets()[0];
        s.cells.clear();
        s.merges.clear();
        s.cellAt(1, 1) = text(QStringLiteral("Nazwa"));
        s.cellAt(2, 1) = text(QStringLiteral("~WIERSZ~"));
        s.cellAt(1, 2) = text(QStringLiteral("~KOL~"));
        s.cellAt(2, 2) = text(QStringLiteral("#0001"));
        wb.names().clear();
        wb.names() << xlsx::DefinedName{QStringLiteral("H_REPORTHEADER"), -1, QStringLiteral("dochody!$A$1:$A$2")}
                   << xlsx::DefinedName{QStringLiteral("H_BODY"), -1, QStringLiteral("dochody!$B$1:$B$2")}
                   << xlsx::DefinedName{QStringLiteral("REPORTHEADER"), -1, QStringLiteral("dochody!$A$1:$C$1")}
                   << xlsx::DefinedName{QStringLiteral("BODY"), -1, QStringLiteral("dochody!$A$2:$C$2")};
    });
    records = 2;
    int starts = 0;
    report.OnStartReport = [&](QObject *) { ++starts; };
    report.OnRequestByName = [&](QObject *, const QString &, QString &field, QString &value) {
        if (field == QLatin1String("KOL"))
            value = QStringLiteral("k%1").arg(record + 1);
        else if (field == QLatin1String("WIERSZ"))
            value = QStringLiteral("w%1").arg(record + 1);
    };
    report.OnRequestByNum = [&](QObject *, const QString &, int &, QString &value) { value = QString::number(record + 1); };
    ASSERT_TRUE(report.ExecuteCombined()) << errors.join(QLatin1Char('\n')).toStdString();
    // OnStartReport fires once per phase, and InputSheet is back to "dochody" afterwards.
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(report.InputSheet, QStringLiteral("dochody"));
    const xlsx::Workbook wb = output();
    ASSERT_EQ(wb.sheets().size(), 1);
    const xlsx::Sheet &s = wb.sheets()[0];
    EXPECT_EQ(shown(s, 1, 1), QStringLiteral("Nazwa"));
    EXPECT_EQ(shown(s, 1, 2), QStringLiteral("k1"));
    EXPECT_EQ(shown(s, 1, 3), QStringLiteral("k2"));
    // The horizontal phase wrote the numbers; the vertical phase copies its filled row per record.
    EXPECT_EQ(shown(s, 2, 1), QStringLiteral("w1"));
    EXPECT_EQ(shown(s, 2, 2), QStringLiteral("1"));
    EXPECT_EQ(shown(s, 3, 3), QStringLiteral("2"));
}

// Without a template the run reports 1525, still calls OnEndReport once, closes the link and
// writes no file.
TEST_F(ReportTest, MissingTemplateReports1525AndEnds)
{
    ASSERT_FALSE(report.ExecuteVertical());
    EXPECT_EQ(errors, QStringList{QStringLiteral("1525 Open file not found")});
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(report.Client().Active());
    EXPECT_FALSE(QFile::exists(report.OutputBlank));
}

TEST_F(ReportTest, BandTooLongStopsTheRunWithoutAFile)
{
    // A 4100-character cell in the body row makes the BODY band too long; the run stops with 1135
    // before OnEndReport and leaves no file.
    writeTemplate([](xlsx::Workbook &wb) { wb.sheets()[0].cellAt(3, 3) = text(QString(4100, QLatin1Char('x'))); });
    records = 1;
    ASSERT_FALSE(report.ExecuteVertical());
    EXPECT_EQ(errors, QStringList{QStringLiteral("1135 Band too long: BODY")});
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(QFile::exists(report.OutputBlank));
}

TEST_F(ReportTest, FailedSaveIsReportedAndLeavesNoFile)
{
    writeTemplate();
    // The folder "brak" does not exist, so saving fails with 1128 and no OnEndReport.
    report.OutputBlank = dir.filePath(QStringLiteral("brak/wynik.xlsx"));
    ASSERT_FALSE(report.ExecuteVertical());
    EXPECT_EQ(errors, QStringList{QStringLiteral("1128 Save Error")});
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(QFile::exists(report.OutputBlank));
    // Nor may the result overwrite its own template.
    errors.clear();
    // Saving over the template also fails with 1128; the template keeps its single sheet.
    report.OutputBlank = report.InputBlank;
    ASSERT_FALSE(report.ExecuteVertical());
    EXPECT_EQ(errors, QStringList{QStringLiteral("1128 Save Error")});
    xlsx::Workbook wb;
    ASSERT_TRUE(wb.load(report.InputBlank));
    EXPECT_EQ(wb.sheets().size(), 1);
}

TEST_F(ReportTest, ExceptionFromAHandlerPassesThroughWithoutAFile)
{
    writeTemplate();
    records = 1;
    // An exception thrown by a handler leaves ExecuteVertical unchanged and no output file
    // remains.
    report.OnDataRequest = [](QObject *, const QString &section, int, QString &, bool &, int, int, int, int) {
        if (section == QLatin1String("BODY"))
            throw std::runtime_error("zły kod");
    };
    EXPECT_THROW(report.ExecuteVertical(), std::runtime_error);
    EXPECT_FALSE(QFile::exists(report.OutputBlank));
}

TEST_F(ReportTest, OwnBandsAreLimitedAndBelongToThePreparation)
{
    writeTemplate([](xlsx::Workbook &wb) {
        wb.names() << xlsx::DefinedName{QStringLiteral("RAZEM"), -1, QStringLiteral("dochody!$A$4:$B$4")};
    });
    records = 1;
    QList<int> numbers;
    // Own bands must be added during OnSectionPrepare. Numbers run from 13 to 33 (21 bands); the
    // 22nd call returns 0 and reports 1133.
    report.OnSectionPrepare = [&](QObject *) {
        for (int i = 0; i < 22; ++i)
            numbers << report.AddVerticalBand(QStringLiteral("RAZEM"));
    };
    // Prints the own band after the single body. RAZEM covers row 4 of the template, whose cell A1
    // reads "Koniec".
    report.OnMoveNext = [&](QObject *, bool &check) {
        report.PrintVerticalBand(QStringLiteral("RAZEM"));
        check = true;
    };
    ASSERT_TRUE(report.ExecuteVertical());
    EXPECT_EQ(numbers.first(), 13);
    EXPECT_EQ(numbers[20], 33);
    EXPECT_EQ(numbers[21], 0);
    EXPECT_EQ(errors, QStringList{QStringLiteral("1133 LIMIT EXCEEDED")});
    const xlsx::Workbook wb = output();
    EXPECT_EQ(shown(wb.sheets()[0], 4, 1), QStringLiteral("Koniec")); // header 2 rows, body, own band
    EXPECT_EQ(shown(wb.sheets()[0], 5, 1), QStringLiteral("Koniec")); // then the footer

    errors.clear();
    report.OnSectionPrepare = nullptr;
    // Adding a band outside the preparation, here in OnMoveTop, still returns 13 but reports 1134.
    report.OnMoveTop = [&](QObject *, bool &check) {
        EXPECT_EQ(report.AddVerticalBand(QStringLiteral("RAZEM")), 13);
        check = true;
    };
    ASSERT_TRUE(report.ExecuteVertical());
    EXPECT_EQ(errors, QStringList{QStringLiteral("1134 ALLAGIAL CALL")});
}

TEST_F(ReportTest, TemporaryFolderWithBlanksIsUsedWhole)
{
    writeTemplate();
    QTemporaryDir parent;
    // A temporary folder whose path contains blanks; TMPDIR points there for this run only.
    const QString spaced = parent.filePath(QStringLiteral("Documents and Settings/Temp"));
    ASSERT_TRUE(QDir().mkpath(spaced));
    const QByteArray previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", spaced.toLocal8Bit());
    QString opened;
    report.OnStartReport = [&](QObject *) {};
    const bool ok = report.ExecuteVertical();
    for (const QString &c : std::as_const(sent))
        if (c.startsWith(QLatin1String("[OPEN(")))
            opened = c;
    // TMPDIR is restored before any assertion, so a failure cannot leave it changed for later
    // tests.
    if (previous.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previous);
    ASSERT_TRUE(ok) << errors.join(QLatin1Char('\n')).toStdString();
    // The OPEN command must carry the whole blank-containing path; the temporary "pellar-" copy is
    // removed after the run.
    EXPECT_TRUE(opened.startsWith(QStringLiteral("[OPEN(\"") + spaced + QStringLiteral("/pellar-"))) << opened.toStdString();
    EXPECT_TRUE(QDir(spaced).entryList(QDir::Files).isEmpty()); // the copy is gone again
}
