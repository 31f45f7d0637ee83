// The spreadsheet export of the income and expenditure reports over the report store: cell
// codes, the written workbook, a code that names no amount, and LibreOffice reading the result.

#include "core/StoreFixture.h"

#include "forms/budget/ExcelExportDW.h"
#include "forms/budget/SpreadsheetServer.h"
#include "forms/budget/ui/ExcelExportDialog.h"
#include "shell/AppConfig.h"
#include "platform/workbook/Workbook.h"
#include "support/QtPrinters.h"
#include "platform/base/ui/DocumentOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace pellar;
using namespace pellar::test;
using xlsx::Cell;

namespace {

// The folder of shipped workbook templates. The export reads its template from here, and the test
// with a code that names no amount copies zq_D2.xlsx from here into a folder of its own.
const QString kTemplates = QStringLiteral(PELLAR_DATA_DIR "/templates");

// One report row to store: its classification codes as text and two amounts.
struct Position
{
    // When par4 is null, openReport leaves the PAR4 field unset.
    const char *dzial, *rozdz, *par, *par4;
    // For example, 123450 is 1234,50 zł and 10 is 0,10 zł; both go through Money::fromGrosze.
    qint64 r1, r4; // grosze
};

// Each TEST_P here runs once per store backend, through the macro at the end.
class ExcelExportTest : public IncomeStoreTest
{
protected:
    // Loads the kind's report header, sets version 0 and saves the header. It then appends the
    // rows to the kind's memory table: "W" picks MemW2, and any other kind picks MemD2. Rows are
    // only posted in memory; a test that needs them in the database saves them itself.
    void openReport(const QString &kind, const QList<Position> &rows)
    {
        // Exactly one header must load. An ASSERT failing inside this void helper returns only
        // from the helper, so the calling test goes on.
        ASSERT_EQ(store->LoadReportHeaders(kind), 1);
        // Started as an opening starts it: rows are stored only under a version 0 or later.
        MemTable &h = store->MemSprawozd();
        h.edit();
        h.fieldByName(QStringLiteral("WERSJA")).setValue(0);
        h.post();
        ASSERT_TRUE(store->SaveReportHeaders());
        MemTable &t = kind == QLatin1String("W") ? store->MemW2() : store->MemD2();
        for (const Position &p : rows) {
            t.append();
            t.fieldByName(QStringLiteral("DZIAL")).setValue(p.dzial);
            t.fieldByName(QStringLiteral("ROZDZIAL")).setValue(p.rozdz);
            t.fieldByName(QStringLiteral("PAR")).setValue(p.par);
            // Without par4, PAR4 keeps whatever value append gives it.
            if (p.par4)
                t.fieldByName(QStringLiteral("PAR4")).setValue(p.par4);
            t.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(p.r1));
            t.fieldByName(QStringLiteral("R4")).setValue(Money::fromGrosze(p.r4));
            t.post();
        }
    }
    // A workbook that fails to load records the library's error text, and the test continues with
    // an empty workbook.
    xlsx::Workbook load(const QString &path)
    {
        xlsx::Workbook wb;
        EXPECT_TRUE(wb.load(path)) << wb.errorString().toStdString();
        return wb;
    }
    // Rows and columns count from 1: cell (1, 1) shows "Rb-27S", and the template's cell E6 is (6,
    // 5).
    QString shown(const xlsx::Sheet &s, int r, int c) { return SpreadsheetServer::shownText(s.cell(r, c)); }

    // A fresh folder per test, removed with the fixture, so exported files never meet across
    // tests.
    QTemporaryDir out;
    NullProgress progress;
};

} // namespace

// Grosze are written right-aligned in 16 characters with a comma before the last two digits. So
// 123450 gives "1234,50" after nine spaces, and 999999999999999 fills all sixteen characters.
TEST(ExcelExportCells, AmountsAreWrittenSixteenWideWithTheDecimalComma)
{
    EXPECT_EQ(ExcelExportCells::amountText(123450), QStringLiteral("         1234,50"));
    EXPECT_EQ(ExcelExportCells::amountText(7), QStringLiteral("            0,07"));
    EXPECT_EQ(ExcelExportCells::amountText(-150), QStringLiteral("           -1,50"));
    EXPECT_EQ(ExcelExportCells::amountText(999999999999999), QStringLiteral("9999999999999,99"));
    // Surrounding spaces are allowed: " 3 " counts as the whole integer 3.
    for (const char *code : {"20", " 3 ", "0"})
        EXPECT_TRUE(ExcelExportCells::wholeInteger(QString::fromLatin1(code))) << code;
    // A sign, a decimal mark, a letter or an empty text each make the cell no code.
    for (const char *text : {"20,00", "1.5", "Razem, zł", "", "-3", "12a"})
        EXPECT_FALSE(ExcelExportCells::wholeInteger(QString::fromLatin1(text))) << text;
}

TEST_P(ExcelExportTest, CellCodesOfHeaderAndBody)
{
    setPeriod(QStringLiteral("2"));
    openReport(QStringLiteral("D"), {{"010", "01010", "031", "0", 123450, 10}});
    MemTable &rows = store->MemD2();
    rows.first();
    // rok is the two-digit year and okres the period. header selects headerText over bodyText.
    struct Case
    {
        const char *rok, *okres, *cell;
        bool header;
        const char *written; // nullptr: copied as it stands
    };
    // Header code 1 with period 2 gives "30 czerwca", and code 2 with year "04" gives "2004". Body
    // code 3 gives "0310" for years 04 and 24 but "031" for 03. Codes 20 and 23 give R1 (1234,50)
    // and R4 (0,10). Code 21 names an amount never set, so it gives 0,00. Text that is not a whole
    // integer, and header code 7, are left as they stand.
    const Case cases[] = {
        {"24", "2", "1", true, "30 czerwca"},
        {"04", "1", "2", true, "2004"},
        {"24", "2", "Kwoty w złotych, z groszami", true, nullptr},
        {"24", "2", "7", true, nullptr},
        {"24", "2", "1", false, "010"},
        {"24", "2", "2", false, "01010"},
        {"04", "2", "3", false, "0310"},
        {"03", "2", "3", false, "031"},
        {"24", "2", "20", false, "         1234,50"},
        {"24", "2", "23", false, "            0,10"},
        {"24", "2", "21", false, "            0,00"},
        {"24", "2", "Dział", false, nullptr},
        {"24", "2", "20,5", false, nullptr},
    };
    for (const Case &c : cases) {
        // A new cell writer for each case, because the year and period are fixed when it is built.
        ExcelExportCells cells(rows, QStringLiteral("D"), QString::fromLatin1(c.rok), QString::fromLatin1(c.okres));
        QString written;
        int code = 0;
        // The return value says whether the cell was replaced; the written text is compared only
        // when it was.
        const bool replaced = c.header ? cells.headerText(QString::fromUtf8(c.cell), written)
                                       : cells.bodyText(QString::fromUtf8(c.cell), written, code);
        EXPECT_EQ(replaced, c.written != nullptr) << c.cell;
        if (c.written) {
            EXPECT_EQ(written, QString::fromUtf8(c.written)) << c.cell;
        }
    }
    ExcelExportCells cells(rows, QStringLiteral("D"), QStringLiteral("24"), QStringLiteral("2"));
    QString written;
    int code = 0;
    // A whole integer that names no amount throws ExcelExportCodeError rather than returning
    // false.
    for (const char *noAmount : {"0", "5", "18", "30", "99"})
        EXPECT_THROW(cells.bodyText(QString::fromLatin1(noAmount), written, code), ExcelExportCodeError) << noAmount;
    // Expenditure: the paragraph without its fourth digit, whatever the year.
    openReport(QStringLiteral("W"), {{"801", "80101", "401", "0", 5, 0}});
    store->MemW2().first();
    ExcelExportCells spending(store->MemW2(), QStringLiteral("W"), QStringLiteral("24"), QStringLiteral("2"));
    // 401 comes out without its fourth digit 0, though for year 24 income code 3 writes four
    // digits.
    ASSERT_TRUE(spending.bodyText(QStringLiteral("3"), written, code));
    EXPECT_EQ(written, QStringLiteral("401"));
    ASSERT_TRUE(spending.bodyText(QStringLiteral("25"), written, code)); // R9, the last amount
}

TEST_P(ExcelExportTest, IncomeReportIntoTheWorkbook)
{
    setPeriod(QStringLiteral("2"));
    // The second row is the largest amount tested: 99999999999999 grosze is 999999999999,99 zł.
    // Its R4 of -250 grosze must come out as -2.5.
    openReport(QStringLiteral("D"), {{"010", "01010", "031", "0", 10000000, 10}, {"801", "80101", "069", "1", 99999999999999, -250}});
    // Read back from the database, as an opened report has them: round figures too.
    ASSERT_TRUE(store->SaveCurrentReport(QStringLiteral("D"), false));
    ASSERT_TRUE(store->LoadCurrentReport(QStringLiteral("D"))) << messages().join(QLatin1Char('\n')).toStdString();
    const QString path = out.filePath(QStringLiteral("dochody.xlsx"));
    // Any failure explains itself through messages(), which the assertion prints.
    ASSERT_TRUE(ExportReportToWorkbook(*store, QStringLiteral("D"), kTemplates, path, progress))
        << messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages().isEmpty());
    const xlsx::Workbook wb = load(path);
    ASSERT_EQ(wb.sheets().size(), 1);
    const xlsx::Sheet &s = wb.sheets()[0];
    EXPECT_EQ(s.name, QStringLiteral("dochody (2)"));
    EXPECT_EQ(shown(s, 1, 1), QStringLiteral("Rb-27S"));
    EXPECT_EQ(shown(s, 2, 7), QStringLiteral("30 czerwca"));
    // The year stands in the header as a number cell, not as text.
    EXPECT_EQ(s.cell(2, 8)->type, Cell::Type::Number);
    EXPECT_EQ(s.cell(2, 8)->number, 2024);
    EXPECT_EQ(shown(s, 3, 1), QStringLiteral("Kwoty w złotych, z groszami"));
    EXPECT_EQ(shown(s, 4, 7), QStringLiteral("Dochody wykonane (wpływy minus zwroty)"));
    EXPECT_EQ(shown(s, 5, 1), QStringLiteral("(1)"));
    // Codes are text cells in a text style, so "010" keeps its leading zero. Amounts are numbers
    // in złoty: 10000000 grosze becomes 100000, formatted "#,##0.00".
    EXPECT_EQ(s.cell(6, 1)->type, Cell::Type::Text);
    EXPECT_EQ(s.cell(6, 1)->text, QStringLiteral("010"));
    EXPECT_EQ(s.cell(6, 3)->text, QStringLiteral("0310"));
    EXPECT_EQ(s.cell(6, 4)->number, 100000);
    EXPECT_EQ(s.cell(6, 5)->number, 0);
    EXPECT_EQ(s.cell(6, 7)->number, 0.1);
    EXPECT_TRUE(wb.isTextStyle(s.cell(6, 3)->style));
    EXPECT_EQ(wb.numberFormat(s.cell(6, 4)->style), QStringLiteral("#,##0.00"));
    EXPECT_EQ(s.cell(7, 3)->text, QStringLiteral("0691"));
    EXPECT_EQ(s.cell(7, 4)->number, 999999999999.99);
    EXPECT_EQ(s.cell(7, 7)->number, -2.5);
    EXPECT_EQ(shown(s, 9, 1), QStringLiteral("Zestawienie wykonane w programie Pellar"));
    // Nothing lies below the footer row.
    EXPECT_EQ(s.cell(10, 1), nullptr);
    // A row height set in the template survives the export.
    EXPECT_EQ(s.rowHeights.at(4), 48);
    EXPECT_EQ(store->MemD2().eof(), true); // left past its last row
}

TEST_P(ExcelExportTest, ExpenditureReportWithoutRows)
{
    openReport(QStringLiteral("W"), {});
    const QString path = out.filePath(QStringLiteral("wydatki.xlsx"));
    ASSERT_TRUE(ExportReportToWorkbook(*store, QStringLiteral("W"), kTemplates, path, progress));
    const xlsx::Workbook wb = load(path);
    const xlsx::Sheet &s = wb.sheets()[0];
    // There is no setPeriod here, so the date is the fixture's default "31 marca" rather than "30
    // czerwca". The "(2)" in the sheet name stays either way.
    EXPECT_EQ(s.name, QStringLiteral("Wydatki (2)"));
    EXPECT_EQ(shown(s, 1, 1), QStringLiteral("Rb-28S"));
    EXPECT_EQ(shown(s, 2, 7), QStringLiteral("31 marca"));
    EXPECT_EQ(shown(s, 4, 9), QStringLiteral("Wydatki, które nie wygasły z upływem roku budżetowego"));
    // With no body rows the footer stands at row 7, two rows higher than with the two-row income
    // export.
    EXPECT_EQ(shown(s, 7, 1), QStringLiteral("Zestawienie wykonane w programie Pellar")); // header, then footer
}

// The template copy gets the number 5 in its cell E6. The export must fail with one message naming
// the code, the cell, the sheet and the template path. It must also leave no file behind.
TEST_P(ExcelExportTest, CodeNamingNoAmountGivesAMessageAndNoFile)
{
    QTemporaryDir templates;
    xlsx::Workbook wb;
    ASSERT_TRUE(wb.load(kTemplates + QStringLiteral("/zq_D2.xlsx")));
    wb.sheets()[0].cellAt(6, 5).number = 5; // REGON_2, a text
    ASSERT_TRUE(wb.save(templates.filePath(QStringLiteral("zq_D2.xlsx"))));
    openReport(QStringLiteral("D"), {{"010", "01010", "031", "0", 100, 0}});
    const QString path = out.filePath(QStringLiteral("dochody.xlsx"));
    // Passing the copy's folder makes the export read the altered zq_D2.xlsx.
    EXPECT_FALSE(ExportReportToWorkbook(*store, QStringLiteral("D"), templates.path(), path, progress));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages().first(),
              QStringLiteral("Kod 5 w komórce E6 arkusza \u201Edochody\u201D szablonu %1 nie wskazuje kwoty "
                             "sprawozdania. Skoroszyt nie został zapisany.")
                  .arg(QDir::toNativeSeparators(templates.filePath(QStringLiteral("zq_D2.xlsx")))));
    EXPECT_FALSE(QFile::exists(path));
    // Hidden files are listed too, so a leftover temporary file from a half-written save would
    // also show.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_P(ExcelExportTest, MissingTemplateIsShownInPolishWithItsCode)
{
    openReport(QStringLiteral("D"), {});
    QTemporaryDir empty;
    const QString path = out.filePath(QStringLiteral("dochody.xlsx"));
    EXPECT_FALSE(ExportReportToWorkbook(*store, QStringLiteral("D"), empty.path(), path, progress));
    // The message gives the template path in native separators, followed by the code line exactly
    // as written here.
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Brak pliku szablonu %1.\n(1525 Open file not found)")
                                          .arg(QDir::toNativeSeparators(empty.filePath(QStringLiteral("zq_D2.xlsx"))))});
    EXPECT_FALSE(QFile::exists(path));
}

// LibreOffice Calc reads the exported workbook: numbers stay numbers, codes keep their zeros.
TEST_P(ExcelExportTest, LibreOfficeReadsTheExport)
{
    if (backend() != Backend::Sqlite)
        GTEST_SKIP() << "the peer check runs once";
    // Skipped when soffice is not on the PATH.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice Calc (libreoffice-calc-nogui) is not installed";
    setPeriod(QStringLiteral("2"));
    openReport(QStringLiteral("D"), {{"010", "01010", "031", "0", 123450, 10}});
    const QString path = out.filePath(QStringLiteral("dochody.xlsx"));
    ASSERT_TRUE(ExportReportToWorkbook(*store, QStringLiteral("D"), kTemplates, path, progress));
    QProcess p;
    p.setWorkingDirectory(out.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), out.path()); // a profile of its own
    p.setProcessEnvironment(env);
    // A headless conversion to CSV, using its own user profile inside the output folder. The
    // checks below split each line on ';'.
    p.start(soffice, {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                      QStringLiteral("-env:UserInstallation=file://") + out.filePath(QStringLiteral("profile")),
                      QStringLiteral("--convert-to"),
                      QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,false,false,false,-1"),
                      QStringLiteral("--outdir"), out.path(), path});
    // Up to three minutes, since starting LibreOffice can be slow.
    ASSERT_TRUE(p.waitForFinished(180000));
    const QStringList csvs = QDir(out.path()).entryList({QStringLiteral("*.csv")});
    // The CSV is named after both the workbook and its sheet, so the single sheet gives exactly
    // this one file. LibreOffice's stderr is shown on failure.
    ASSERT_EQ(csvs, QStringList{QStringLiteral("dochody-dochody (2).csv")}) << p.readAllStandardError().toStdString();
    QFile f(out.filePath(csvs.first()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 7);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Rb-27S;")));
    EXPECT_EQ(lines[1].section(QLatin1Char(';'), 6, 7), QStringLiteral("30 czerwca;2024"));
    // LibreOffice may quote this cell because its text holds a comma, so both forms are accepted.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("\"Kwoty w złotych, z groszami\"")) ||
                lines[2].startsWith(QStringLiteral("Kwoty w złotych, z groszami")));
    // Amounts read back as plain numbers with a point: 123450 grosze becomes 1234.5 and 10 becomes
    // 0.1. The code "0310" keeps its leading zero.
    EXPECT_EQ(lines[5].section(QLatin1Char(';'), 0, 6), QStringLiteral("010;01010;0310;1234.5;0;0;0.1"));
}


// The forms' menu item: the save dialog proposing the report's name in the documents folder, the export under the progress
// window, then the result handed to the desktop's program (a hook here).
TEST_P(ExcelExportTest, MenuItemAsksForTheFileAndOpensTheResult)
{
    openReport(QStringLiteral("W"), {{"801", "80101", "401", "0", 100, 50}});
    // The menu item looks for its templates in PathFrm.
    appConfig().PathFrm = kTemplates;
    const QString path = out.filePath(QStringLiteral("wydatki.xlsx"));
    QString askedFolder, askedFilter;
    QStringList opened;
    // The chooser hook receives the proposed path (askedFolder holds a full file name) and the
    // filter. Returning an empty string means the operator cancelled.
    SetExcelExportFileChooser([&](QWidget *, const QString &folder, const QString &filter) {
        askedFolder = folder;
        askedFilter = filter;
        return QString();
    });
    bool programFound = true;
    // The opener hook records each opened path and reports whether a program was found, controlled
    // by programFound.
    setDocumentOpener([&](const QUrl &url) {
        opened << url.toLocalFile();
        return programFound;
    });
    EXPECT_FALSE(ExportExcelClick(nullptr, *store, QStringLiteral("W"))); // cancelled: nothing happens
    // the report's name in the documents folder, not the folder's own name
    EXPECT_EQ(QFileInfo(askedFolder).path(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_TRUE(QFileInfo(askedFolder).fileName().startsWith(QStringLiteral("Rb-28S "))) << askedFolder.toStdString();
    EXPECT_TRUE(askedFolder.endsWith(QStringLiteral(" roku.xlsx"))) << askedFolder.toStdString();
    EXPECT_EQ(askedFilter, QStringLiteral("Skoroszyt Excela (*.xlsx)"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(messages().isEmpty());

    // A known umask makes the permission checks predictable; the old mask is restored after the
    // second export.
    const mode_t mask = ::umask(022);
    SetExcelExportFileChooser([&](QWidget *, const QString &, const QString &) { return path; });
    ASSERT_TRUE(ExportExcelClick(nullptr, *store, QStringLiteral("W")));
    // The exported workbook is handed to the opener under exactly the chosen path.
    EXPECT_EQ(opened, QStringList{path});
    xlsx::Workbook wb = load(path);
    EXPECT_EQ(wb.sheets()[0].cell(6, 3)->text, QStringLiteral("401"));
    // A file the operator saves, readable by others as any other (umask 022 here).
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::ReadGroup | QFileDevice::ReadOther);
    EXPECT_TRUE(messages().isEmpty());

    // No program for workbooks: the operator learns where the file lies.
    programFound = false;
    const QString second = out.filePath(QStringLiteral("wydatki-2.xlsx"));
    SetExcelExportFileChooser([&](QWidget *, const QString &, const QString &) { return second; });
    ASSERT_TRUE(ExportExcelClick(nullptr, *store, QStringLiteral("W")));
    ::umask(mask);
    // The second export must be readable by others too, though no program opened it.
    EXPECT_EQ(QFileInfo(second).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
    ASSERT_EQ(messages().size(), 1);
    // The single message must name where the unopened file lies.
    EXPECT_TRUE(messages().first().contains(second)) << messages().first().toStdString();
    const QString shots = qEnvironmentVariable("PELLAR_SHOT_DIR");
    // When PELLAR_SHOT_DIR is set, the first export is copied out once, from the Sqlite run only.
    if (!shots.isEmpty() && backend() == Backend::Sqlite)
        QFile::copy(path, shots + QStringLiteral("/eksport-wydatki.xlsx"));
    // Empty hooks restore the default chooser and opener for the tests that follow.
    SetExcelExportFileChooser({});
    setDocumentOpener({});
}

// Instantiates every ExcelExportTest case for both store backends.
PELLAR_ON_BOTH_BACKENDS(ExcelExportTest);
