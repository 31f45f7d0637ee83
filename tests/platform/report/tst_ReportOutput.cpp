/*
 * Tests the outputs of a prepared income report: a PDF whose text is read back with the external
 * pdftotext tool, CSV rows and files, and proposed CSV file names. preparedIncomeReport builds the
 * report afresh through ReportEngine with the fixture setup, so each test starts from the same
 * pages. Failure cases check that writing to a missing directory or a full disk returns false with
 * a message, and that a full disk leaves no file. The CSV tests check row order, Windows-1250
 * encoding, quoting, and the notice for characters that code page cannot hold.
 */
#include "ReportFixture.h"

#include "platform/report/ReportCsvExport.h"
#include "platform/report/ReportRenderer.h"
#include "platform/base/DiskFull.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pellar;
using namespace pellar::test;

namespace {

PreparedReport preparedIncomeReport()
{
    ReportEngine engine;
    setUpIncomeReport(engine);
    // EXPECT_TRUE rather than ASSERT_TRUE, because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(engine.prepare());
    return engine.preparedReport();
}

} // namespace

TEST(ReportOutput, PdfHoldsSelectableText)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("wydruk.pdf"));
    QString error;
    ASSERT_TRUE(ReportRenderer::writePdf(preparedIncomeReport(), pdf, &error, QStringLiteral("Rb-27S"))) << error.toStdString();

    QProcess pdftotext;
    // -layout keeps text on its printed lines, and "-" sends the text to standard output, which is
    // read below.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    ASSERT_EQ(pdftotext.exitCode(), 0);
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const char *expected : {"Sprawozdanie Rb-27S – Gmina Łódź", "Strona 1 z 1", "Rozdział 75023", "1 234,56",
                                 "Razem dział 750: 1 234,86", "Ogółem: 1 001 234,86", "A1B2C3 Korekta Nr 2"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

TEST(ReportOutput, PdfToAnUnwritablePlaceFails)
{
    QString error;
    EXPECT_FALSE(ReportRenderer::writePdf(preparedIncomeReport(), QStringLiteral("/nonexistent/dir/x.pdf"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Nie można zapisać pliku /nonexistent/dir/x.pdf")));
    // An empty PreparedReport also fails, even to a writable path.
    EXPECT_FALSE(ReportRenderer::writePdf(PreparedReport(), QStringLiteral("/tmp/x.pdf"), &error));
}

// "Zapisz PDF" onto a full disk: false with the disk named, and no file, not even an empty one.
TEST(ReportOutput, PdfToAFullDiskFailsAndLeavesNoFile)
{
    SmallDisk disk(256);
    // The test is skipped, not failed, where no small file system can be mounted.
    if (!disk.ready())
        GTEST_SKIP() << "no small file system can be mounted here";
    disk.fill(2 * 1024);
    const QString pdf = disk.filePath(QStringLiteral("wydruk.pdf"));
    QString error;
    EXPECT_FALSE(ReportRenderer::writePdf(preparedIncomeReport(), pdf, &error, QStringLiteral("Rb-27S")));
    EXPECT_TRUE(error.contains(diskFullMessage(disk.path()))) << error.toStdString();
    // Not even an empty or partial file may remain after the failed write.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{});
    disk.empty();
}

TEST(ReportOutput, CsvHasOneRowPerPrintedLine)
{
    const QStringList rows = ReportCsvExport::rows(preparedIncomeReport());
    // One row per printed line, top to bottom; objects sharing a line are joined with ";", as in
    // "Rozdział 75011;1".
    const QStringList expected = {
        QStringLiteral("Sprawozdanie Rb-27S – Gmina Łódź"),
        QStringLiteral("Strona 1 z 1"),
        QStringLiteral("Dział 750"),
        QStringLiteral("Rozdział 75011;1"),
        QStringLiteral("0690;0,10"),
        QStringLiteral("0970;0,20"),
        QStringLiteral("Rozdział 75023;2"),
        QStringLiteral("0830;1 234,56"),
        QStringLiteral("Razem dział 750: 1 234,86"),
        QStringLiteral("Dział 801"),
        QStringLiteral("Rozdział 80101;3"),
        QStringLiteral("0690;1 000 000,01"),
        QStringLiteral("0920;-0,01"),
        QStringLiteral("Razem dział 801: 1 000 000,00"),
        QStringLiteral("Ogółem: 1 001 234,86"),
        QStringLiteral("Rozdziałów: 3, pozycji: 5"),
        QStringLiteral("A1B2C3 Korekta Nr 2"),
    };
    EXPECT_EQ(rows, expected);
}

TEST(ReportOutput, CsvFileIsWindows1250WithQuotedSeparators)
{
    PreparedReport report;
    report.pages.append(ReportPreparedPage());
    const auto place = [&](double x, double y, const QString &text) {
        ReportPlacedObject o;
        o.rect = QRectF(x, y, 10, 5);
        o.text = text;
        report.pages[0].objects.append(o);
    };
    // "b;c" is placed first but further right, yet it comes out second: objects on a line are
    // ordered by x, and a field holding the separator is quoted.
    place(50, 10, QStringLiteral("b;c"));
    place(10, 10, QStringLiteral("Łódź"));
    place(10, 20, QStringLiteral("  "));      // an empty line is dropped
    place(10, 30, QStringLiteral("\"x\"\ny")); // quotes doubled, line breaks become blanks
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Rb-27S_2005_kwartal_3.csv"));
    QString error;
    ASSERT_TRUE(ReportCsvExport::write(report, path, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QStringDecoder decoder("windows-1250");
    ASSERT_TRUE(decoder.isValid());
    // Rows end with CRLF, the whitespace-only line yields no row, and embedded quotes are doubled
    // inside a quoted field.
    EXPECT_EQ(QString(decoder.decode(bytes)), QStringLiteral("Łódź;\"b;c\"\r\n\"\"\"x\"\" y\"\r\n"));
    EXPECT_EQ(bytes.left(4), QByteArray("\xA3\xF3\x64\x9F")); // Ł ó d ź in Windows-1250
}

// A character the CSV file's code page lacks is written as "?" and said, never dropped quietly;
// a text that fits says nothing.
TEST(ReportOutput, CsvSaysWhatWindows1250CannotHold)
{
    struct Case
    {
        QString text;
        QString lacking;
        QByteArray written;
    };
    const Case cases[] = {
        {QStringLiteral("Łódź"), QString(), QByteArray("\xA3\xF3\x64\x9F\r\n")},
        {QStringLiteral("Peña"), QStringLiteral("ñ"), QByteArray("Pe?a\r\n")},
        {QStringLiteral("Ж \U0001F600"), QStringLiteral("Ж"), QByteArray("? ?\r\n")},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        PreparedReport report;
        report.pages.append(ReportPreparedPage{});
        ReportPlacedObject o;
        o.rect = QRectF(10, 10, 10, 5);
        o.text = c.text;
        report.pages[0].objects.append(o);
        const QString path = dir.filePath(QStringLiteral("wydruk.csv"));
        // The notice starts as "-", so the test also proves that write clears it when every
        // character fits.
        QString error, notice = QStringLiteral("-");
        ASSERT_TRUE(ReportCsvExport::write(report, path, &error, &notice)) << error.toStdString();
        // For "Ж 😀" both characters become "?", but the expected notice names only Ж.
        EXPECT_EQ(notice, c.lacking.isEmpty() ? QString() : ReportCsvExport::csvLackingNotice(c.lacking));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.written);
    }
}

TEST(ReportOutput, CsvFileNameFollowsYearAndPeriod)
{
    struct Case
    {
        const char *base, *year, *period, *expected;
    };
    // A two-digit year becomes 2005 or 2006. A digit period gives "_kwartal_" plus the digit,
    // though "5" gives the year alone. Some letter periods add a Roman-numeral suffix, and others,
    // such as "C" and "L", give the year alone.
    const Case cases[] = {
        {"Rb-27S", "05", "3", "Rb-27S_2005_kwartal_3"}, {"Rb-27S", "05", "K", "Rb-27S_2005-XI"},
        {"Rb-27S", "04", "1", "Rb-27S_2004_kwartal_1"}, {"Rb-27S", "04", "B", "Rb-27S_2004-II"},
        {"Rb-28S", "06", "H", "Rb-28S_2006-VIII"},       {"Rb-28S", "06", "C", "Rb-28S_2006"},
        {"Rb-28S", "06", "L", "Rb-28S_2006"},            {"Rb-28S", "06", "5", "Rb-28S_2006"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReportCsvExport::proposedFileName(QString::fromLatin1(c.base), QString::fromLatin1(c.year),
                                                    QString::fromLatin1(c.period)),
                  QString::fromLatin1(c.expected));
}
