/*
 * Tests the print module against the report engine on both database backends. The fixture supplies
 * a fixed report context, makes a report store current, creates the module and writes one header
 * row whose IDSPRAW and kind steer every preparation. Each test inserts rows into the Zq tables,
 * calls one of the module's Prepare or Open methods, then loads a template through engineWith and
 * checks the placed texts, dataset values or extracted PDF text. TearDown undoes SetUp in reverse
 * order: it frees the module before the store is forgotten and destroyed. The last two tests need
 * no database and cover CSV file names, module lifetime and helper functions.
 */
#include "core/ReportContext.h"
#include "core/dmDrukZq.h"
#include "core/dmSprawZq.h"
#include "platform/base/Dialogs.h"
#include "platform/data/SqlQuery.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportValue.h"
#include "support/PdfText.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pellar;

namespace {

// Template folder built by pasting the compile-time PELLAR_DATA_DIR literal and "/templates".
// engineWith and every CSV export read their templates from here.
const QString kTemplates = QStringLiteral(PELLAR_DATA_DIR "/templates");
// IDSPRAW of the report under test. Rows written with kReport + 1 belong to another report and
// must never reach a printout, section or remark list.
constexpr int kReport = 41;

QVariant money(const char *text)
{
    // The text uses a dot as decimal separator. The parse result is dereferenced unchecked, so
    // callers pass only literals that parse.
    return QVariant::fromValue(*Money::parse(QString::fromLatin1(text)));
}

// The report variables as the form answers them.
void answerVariables(const QString &name, QVariant &value)
{
    // Built once and shared by every engine that uses this handler. "spraw_puste" and "poczta"
    // answer a single space rather than an empty string. The "tytul" title holds a CRLF, so it
    // prints on two lines.
    static const QHash<QString, QString> values = {
        {QStringLiteral("nazwa_zq"), QStringLiteral("Szkoła Podstawowa nr 3 w Łodzi")},
        {QStringLiteral("regon"), QStringLiteral("47105822300000")},
        {QStringLiteral("adresatZq"), QStringLiteral("Urząd Miasta Łodzi")},
        {QStringLiteral("stopka"), QStringLiteral("7A3F-19C2 Korekta Nr 1")},
        {QStringLiteral("data1"), QStringLiteral("30 września")},
        {QStringLiteral("rok1"), QStringLiteral("2005")},
        {QStringLiteral("data_spr"), QStringLiteral("2005-10-12")},
        {QStringLiteral("nazwa_woj"), QStringLiteral("łódzkie")},
        {QStringLiteral("nazwa_powiatu"), QStringLiteral("m. Łódź")},
        {QStringLiteral("nazwa_gminy"), QStringLiteral("Łódź")},
        {QStringLiteral("spraw_puste"), QStringLiteral(" ")},
        {QStringLiteral("tytul"),
         QStringLiteral("Sprawozdanie Rb-27S za 3 kwartał 2005 roku.\r\nRaport błędów dla Wom Łódź")},
        {QStringLiteral("poczta"), QStringLiteral(" ")},
    };
    // A name not in the table leaves value as the engine handed it in, so the template's own
    // default stays.
    const auto it = values.constFind(name);
    if (it != values.constEnd())
        value = *it;
}

using test::pdfText;

// Parameterised over the backend by PELLAR_ON_BOTH_BACKENDS at the end, so each TEST_P below runs
// once per backend.
class PrintModuleTest : public test::BothBackendsTest
{
protected:
    QString dataDir() const override { return QStringLiteral(PELLAR_DATA_DIR); }

    // Order matters: context source, then current store, then module creation, then the header.
    // The module and its Prepare methods read the context and the current store's MemSprawozd.
    void SetUp() override
    {
        BothBackendsTest::SetUp();
        // When the base setup skipped the backend or failed, nothing else is built. TearDown copes
        // with m_store still being null.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Year "05", period "3", end 2005-09-30. The CSV test expects these to produce the
        // proposed name "Rb-27S_2005_kwartal_3".
        setReportContextSource([] {
            ReportContext c;
            c.ROK = QStringLiteral("05");
            c.OKRES = QStringLiteral("3");
            c.DKON = QDate(2005, 9, 30);
            return c;
        });
        m_store = std::make_unique<TdtmSprawZq>();
        detail::makeCurrentReportStore(m_store.get());
        // ASSERT in SetUp only leaves SetUp. gtest then skips the test body because of the fatal
        // failure.
        ASSERT_TRUE(CreatePrintModule());
        m_module = dtmDrukZq();
        ASSERT_NE(m_module, nullptr);
        // Default header: kind "D", the income report. Tests for other kinds call setHeader again.
        setHeader(kReport, QStringLiteral("D"));
    }

    void TearDown() override
    {
        FreePrintModule();
        // Guarded because SetUp may have returned before the store was made.
        if (m_store)
            detail::forgetCurrentReportStore(m_store.get());
        m_store.reset();
        // An empty source resets the context so later tests start clean.
        setReportContextSource({});
        BothBackendsTest::TearDown();
    }

    // Leaves MemSprawozd with exactly one row, since emptyTable runs first. IDSPRAW is writable
    // only while the row is appended and is read-only again afterwards.
    void setHeader(int idSpraw, const QString &kind)
    {
        MemTable &h = m_store->MemSprawozd();
        h.emptyTable();
        h.setFieldReadOnly(QStringLiteral("IDSPRAW"), false);
        h.append();
        h.fieldByName(QStringLiteral("IDSPRAW")).setValue(idSpraw);
        h.fieldByName(QStringLiteral("TYPSPR")).setValue(kind);
        h.post();
        h.setFieldReadOnly(QStringLiteral("IDSPRAW"), true);
    }

    void insert(const QString &table, const QList<std::pair<QString, QVariant>> &values)
    {
        // The key column is IDBL for the error table and IDD for every other table. The returned
        // key is dropped.
        insertReturningKey(db(), table, table == u"ZqBLEDY" ? QStringLiteral("IDBL") : QStringLiteral("IDD"),
                           values);
    }

    // Income: two divisions, three chapters (sum rows with the entered sums), five positions.
    void fillIncomeReport(int idSpraw = kReport)
    {
        // Chapter sum row: STATUS "1". PAR carries the control number that the printout shows as
        // liczbaKontrolna, not a paragraph.
        const auto sum = [&](const char *d, const char *r, const char *cn, const char *r1, const char *r4) {
            insert(QStringLiteral("ZqD2"), {{QStringLiteral("IDSPRAW"), idSpraw},
                                            {QStringLiteral("DZIAL"), QString::fromLatin1(d)},
                                            {QStringLiteral("ROZDZIAL"), QString::fromLatin1(r)},
                                            {QStringLiteral("STATUS"), QStringLiteral("1")},
                                            {QStringLiteral("PAR"), QString::fromLatin1(cn)},
                                            {QStringLiteral("R1"), money(r1)},
                                            {QStringLiteral("R4"), money(r4)}});
        };
        // Position row: STATUS "0". The printed paragraph is PAR followed by PAR4, e.g. "069" and
        // "0" give "0690". The remark defaults to a null QVariant.
        const auto pos = [&](const char *d, const char *r, const char *par, const char *par4, const char *r1,
                             const char *r4, const QVariant &remark = {}) {
            insert(QStringLiteral("ZqD2"), {{QStringLiteral("IDSPRAW"), idSpraw},
                                            {QStringLiteral("DZIAL"), QString::fromLatin1(d)},
                                            {QStringLiteral("ROZDZIAL"), QString::fromLatin1(r)},
                                            {QStringLiteral("STATUS"), QStringLiteral("0")},
                                            {QStringLiteral("PAR"), QString::fromLatin1(par)},
                                            {QStringLiteral("PAR4"), QString::fromLatin1(par4)},
                                            {QStringLiteral("R1"), money(r1)},
                                            {QStringLiteral("R4"), money(r4)},
                                            {QStringLiteral("UWAGI"), remark}});
        };
        // Entered sums agree with their positions. Chapter 75011: 0.10 + 0.20 = 0.30. Chapter
        // 80101: 999999.99 + 0.01 = 1000000.00 and 750000.00 + 0.01 = 750000.01.
        sum("750", "75011", "76819", "0.30", "0.30");
        pos("750", "75011", "069", "0", "0.10", "0.10",
            QStringLiteral("Opłaty za duplikaty – zażółć gęślą jaźń"));
        pos("750", "75011", "097", "0", "0.20", "0.20");
        sum("750", "75023", "76603", "1234.56", "1000.00");
        pos("750", "75023", "083", "0", "1234.56", "1000.00");
        sum("801", "80101", "81592", "1000000.00", "750000.01");
        pos("801", "80101", "069", "0", "999999.99", "750000.00");
        pos("801", "80101", "092", "0", "0.01", "0.01");
        // Another report's rows never show.
        insert(QStringLiteral("ZqD2"), {{QStringLiteral("IDSPRAW"), idSpraw + 1},
                                        {QStringLiteral("DZIAL"), QStringLiteral("750")},
                                        {QStringLiteral("ROZDZIAL"), QStringLiteral("75011")},
                                        {QStringLiteral("STATUS"), QStringLiteral("0")},
                                        {QStringLiteral("PAR"), QStringLiteral("069")},
                                        {QStringLiteral("R1"), money("5.00")}});
    }

    // Replaces m_engine on every call, destroying the previous engine. Callers take a fresh
    // reference each time and never keep one across calls. A failed load is an EXPECT, so the
    // error string is reported and prepare() then fails visibly.
    ReportEngine &engineWith(const QString &templateName)
    {
        m_engine = std::make_unique<ReportEngine>();
        EXPECT_TRUE(m_engine->loadTemplate(kTemplates, templateName))
            << m_engine->errorString().toStdString();
        // Datasets come from the module, so the module must already have been prepared for the
        // kind the template expects.
        m_module->registerDataSets(*m_engine);
        m_engine->setVariableHandler(answerVariables);
        return *m_engine;
    }

    std::unique_ptr<TdtmSprawZq> m_store;
    TdtmDrukZq *m_module = nullptr;
    std::unique_ptr<ReportEngine> m_engine;
};

TEST_P(PrintModuleTest, IncomePrintoutPlacesPositionsChapterAndDivisionSums)
{
    fillIncomeReport();
    // Preparing for income switches the module's kind table to ZqD2.
    ASSERT_TRUE(m_module->PrepareD2Print());
    EXPECT_EQ(m_module->KindTable(), QStringLiteral("ZqD2"));
    ReportEngine &engine = engineWith(QStringLiteral("zq_frSprD.frf"));
    ASSERT_TRUE(engine.prepare()) << engine.errorString().toStdString();
    EXPECT_TRUE(engine.warnings().isEmpty()) << engine.warnings().join(u'\n').toStdString();
    const PreparedReport &r = engine.preparedReport();

    // textsOf lists an object's texts in print order: one per division band, chapter band or
    // position row.
    EXPECT_EQ(r.textsOf(QStringLiteral("dzial")),
              (QStringList{QStringLiteral("Dział 750"), QStringLiteral("Dział 801")}));
    EXPECT_EQ(r.textsOf(QStringLiteral("rozdzial")),
              (QStringList{QStringLiteral("75011"), QStringLiteral("75023"), QStringLiteral("80101")}));
    EXPECT_EQ(r.textsOf(QStringLiteral("liczbaKontrolna")),
              (QStringList{QStringLiteral("76819"), QStringLiteral("76603"), QStringLiteral("81592")}));
    EXPECT_EQ(r.textsOf(QStringLiteral("paragraf")),
              (QStringList{QStringLiteral("0690"), QStringLiteral("0970"), QStringLiteral("0830"),
                           QStringLiteral("0690"), QStringLiteral("0920")}));
    // Amounts print with a space as thousands separator and a comma as decimal separator, e.g.
    // 999999.99 becomes "999 999,99".
    EXPECT_EQ(r.textsOf(QStringLiteral("pozR1")),
              (QStringList{QStringLiteral("0,10"), QStringLiteral("0,20"), QStringLiteral("1 234,56"),
                           QStringLiteral("999 999,99"), QStringLiteral("0,01")}));
    EXPECT_EQ(
        r.textsOf(QStringLiteral("rozdzialR4")),
        (QStringList{QStringLiteral("0,30"), QStringLiteral("1 000,00"), QStringLiteral("750 000,01")}));
    // Division totals are sums of the chapter sum rows. Division 750: 0.30 + 1234.56 = 1234.86.
    // Division 801: 1000000.00. The grand total is 1001234.86. For R4: 0.30 + 1000.00 + 750000.01
    // = 751000.31.
    EXPECT_EQ(r.textsOf(QStringLiteral("dzialR1")),
              (QStringList{QStringLiteral("1 234,86"), QStringLiteral("1 000 000,00")}));
    EXPECT_EQ(r.textsOf(QStringLiteral("ogolemR1")), QStringList{QStringLiteral("1 001 234,86")});
    EXPECT_EQ(r.textsOf(QStringLiteral("ogolemR4")), QStringList{QStringLiteral("751 000,31")});
    EXPECT_EQ(r.textsOf(QStringLiteral("uwaga")),
              QStringList{QStringLiteral("Opłaty za duplikaty – zażółć gęślą jaźń")});
    EXPECT_EQ(r.textsOf(QStringLiteral("stopka")),
              QStringList{QStringLiteral("Pieczęć kontrolna: 7A3F-19C2 Korekta Nr 1")});
    // The report's date above "(rok, miesiąc, dzień)".
    EXPECT_EQ(r.textsOf(QStringLiteral("data_spr")), QStringList{QStringLiteral("2005-10-12")});

    // The division totals of the entered chapter sums.
    TdrukQuery &divisions = *m_module->query(QStringLiteral("Query1"));
    // Query1 yields one row per division: two here, because the kReport + 1 row is filtered out.
    divisions.first();
    ASSERT_EQ(divisions.rawRecordCount(), 2);
    EXPECT_EQ(divisions.value(QStringLiteral("DZIAL")).toString(), QStringLiteral("750"));
    // Converted straight from the query value, the sum has a comma but no thousands separator,
    // unlike the printed "1 234,86".
    EXPECT_EQ(ReportValue::fromVariant(divisions.value(QStringLiteral("SUM OF R1"))).toText(),
              QStringLiteral("1234,86"));

    QTemporaryDir dir;
    // Renders the prepared report to a PDF in the temporary folder and returns its text. "Strona 1
    // z 1" proves the whole report fits on one page.
    const QString text = pdfText(r, dir.filePath(QStringLiteral("rb27s.pdf")));
    for (const char *expected :
         {"Rb-27S", "Szkoła Podstawowa nr 3 w Łodzi", "47105822300000", "Urząd Miasta Łodzi",
          "30 września 2005 roku", "Razem dział 801", "1 001 234,86", "zażółć gęślą jaźń",
          "Pieczęć kontrolna: 7A3F-19C2 Korekta Nr 1", "Strona 1 z 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

TEST_P(PrintModuleTest, ExpenditurePrintoutsByChapterAndByParagraphGroup)
{
    // Kind "W" is the expenditure report. Every row below lies in division 801.
    setHeader(kReport, QStringLiteral("W"));
    const auto row = [&](const char *status, const char *r, const char *par, const char *par4, const char *r1,
                         const char *r4) {
        insert(QStringLiteral("ZqW2"), {{QStringLiteral("IDSPRAW"), kReport},
                                        {QStringLiteral("DZIAL"), QStringLiteral("801")},
                                        {QStringLiteral("ROZDZIAL"), QString::fromLatin1(r)},
                                        {QStringLiteral("STATUS"), QString::fromLatin1(status)},
                                        {QStringLiteral("PAR"), QString::fromLatin1(par)},
                                        {QStringLiteral("PAR4"), QString::fromLatin1(par4)},
                                        {QStringLiteral("R1"), money(r1)},
                                        {QStringLiteral("R4"), money(r4)}});
    };
    // Chapter 80101's entered sums match its positions: R1 2000.00 + 1000.00 = 3000.00 and R4
    // 2000.25 + 500.25 = 2500.50. The grand total R1 is 3000.00 + 10.00 = 3010.00.
    row("1", "80101", "89022", "", "3000.00", "2500.50");
    row("0", "80101", "401", "0", "2000.00", "2000.25");
    row("0", "80101", "411", "0", "1000.00", "500.25");
    row("1", "80104", "84515", "", "10.00", "0.00");
    row("0", "80104", "421", "0", "10.00", "0.00");
    // Paragraph groups: salaries (401, 411) and materials (421).
    const qint64 salaries =
        insertReturningKey(db(), QStringLiteral("S_GRPPAR"), QStringLiteral("ID_GrpPar"),
                           {{QStringLiteral("NAZWA"), QStringLiteral("Wynagrodzenia i pochodne")},
                            {QStringLiteral("TYP"), QStringLiteral("W")}});
    const qint64 materials =
        insertReturningKey(db(), QStringLiteral("S_GRPPAR"), QStringLiteral("ID_GrpPar"),
                           {{QStringLiteral("NAZWA"), QStringLiteral("Zakup materiałów")},
                            {QStringLiteral("TYP"), QStringLiteral("W")}});
    for (const auto &[par, group] :
         {std::pair{"401", salaries}, std::pair{"411", salaries}, std::pair{"421", materials}}) {
        // A new statement is built for each paragraph, with its group key and paragraph bound as
        // parameters.
        SqlQuery q(db(), QStringLiteral("UPDATE S_PARW SET ID_GrpPar=:G WHERE PAR=:PAR"));
        q.setParam(QStringLiteral("G"), group);
        q.setParam(QStringLiteral("PAR"), QString::fromLatin1(par));
        q.exec();
    }

    // Groups are assigned before preparing, so the datasets see the updated S_PARW.
    ASSERT_TRUE(m_module->PrepareW2Print());
    EXPECT_EQ(m_module->KindTable(), QStringLiteral("ZqW2"));
    {
        ReportEngine &engine = engineWith(QStringLiteral("zq_frSprW.frf"));
        ASSERT_TRUE(engine.prepare()) << engine.errorString().toStdString();
        const PreparedReport &r = engine.preparedReport();
        // Only position rows print a paragraph, as PAR followed by PAR4. The sum rows' numbers
        // 89022 and 84515 never appear.
        EXPECT_EQ(r.textsOf(QStringLiteral("paragraf")),
                  (QStringList{QStringLiteral("4010"), QStringLiteral("4110"), QStringLiteral("4210")}));
        EXPECT_EQ(r.textsOf(QStringLiteral("dzialR4")), QStringList{QStringLiteral("2 500,50")});
        EXPECT_EQ(r.textsOf(QStringLiteral("ogolemR1")), QStringList{QStringLiteral("3 010,00")});
        // None of the inserted rows has UWAGI, so no remark object is placed.
        EXPECT_TRUE(r.textsOf(QStringLiteral("uwaga")).isEmpty());
        QTemporaryDir dir;
        const QString text = pdfText(r, dir.filePath(QStringLiteral("rb28s.pdf")));
        for (const char *expected :
             {"Rb-28S", "Zaangażowanie", "Wydatki wykonane", "w tym wymagalne", "Ogółem", "3 010,00"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    }
    {
        // The same prepared module feeds a second template that groups positions by paragraph
        // group and prints the bare PAR.
        ReportEngine &engine = engineWith(QStringLiteral("zqfrSprW_par.frf"));
        ASSERT_TRUE(engine.prepare()) << engine.errorString().toStdString();
        const PreparedReport &r = engine.preparedReport();
        EXPECT_EQ(r.textsOf(QStringLiteral("grupa")), (QStringList{QStringLiteral("Wynagrodzenia i pochodne"),
                                                                   QStringLiteral("Zakup materiałów")}));
        EXPECT_EQ(r.textsOf(QStringLiteral("paragraf")),
                  (QStringList{QStringLiteral("401"), QStringLiteral("411"), QStringLiteral("421")}));
        // Salaries R4: 2000.25 + 500.25 = 2500.50. Materials: 421's 0.00.
        EXPECT_EQ(r.textsOf(QStringLiteral("grupaR4")),
                  (QStringList{QStringLiteral("2 500,50"), QStringLiteral("0,00")}));
        EXPECT_EQ(r.textsOf(QStringLiteral("ogolemR1")), QStringList{QStringLiteral("3 010,00")});
        QTemporaryDir dir;
        EXPECT_TRUE(pdfText(r, dir.filePath(QStringLiteral("rb28s_par.pdf")))
                        .contains(QStringLiteral("Zakup materiałów")));
    }
}

TEST_P(PrintModuleTest, CsvExportWritesTheCsvTemplateAndLoadsThePrintTemplateBack)
{
    fillIncomeReport();
    ASSERT_TRUE(m_module->PrepareD2Print());
    ReportEngine &engine = engineWith(QStringLiteral("zq_frSprD.frf"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Rb-27S_2005_kwartal_3.csv"));
    QStringList asked;
    // Records the dialog's title, proposed name and filter, and answers with the temporary path in
    // place of the user.
    m_module->setSaveFileAsker([&](const QString &title, const QString &proposed, const QString &filter) {
        asked << title << proposed << filter;
        return path;
    });
    // Captures message texts instead of showing dialogs. An empty list means no message was
    // raised.
    ScopedScriptedDialogs scripted;
    ASSERT_TRUE(m_module->ExportReportToCsv(engine, kTemplates, QStringLiteral("zq_frSprD.frf"),
                                            QStringLiteral("zq_frSprD_csv.frf"), QStringLiteral("Rb-27S")));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Eksport sprawozdania do formatu CSV..."),
                                  QStringLiteral("Rb-27S_2005_kwartal_3"), QStringLiteral("*.CSV|*.CSV")}));
    // After exporting, the engine is back on the print template.
    EXPECT_EQ(engine.reportTemplate().name, QStringLiteral("zq_frSprD"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The CSV is written in the Windows-1250 code page with CRLF line ends. Empty lines are
    // dropped before counting.
    QStringDecoder decoder("windows-1250");
    const QStringList lines =
        QString(decoder.decode(f.readAll())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Ten lines: a title line, a column heading and the eight rows of report 41. The foreign row
    // is not exported.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_TRUE(lines[0].startsWith(
        QStringLiteral("Rb-27S 2005 30 września;Szkoła Podstawowa nr 3 w Łodzi;47105822300000")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Dział;Rozdział;Paragraf;Plan;Należności;")));
    // Each data line has 13 fields. Sum rows carry the control number in the paragraph column. R1
    // fills the Plan field and R4 the seventh field.
    EXPECT_EQ(lines[2], QStringLiteral("750;75011;76819;0,30;;;0,30;;;;;;"));
    EXPECT_EQ(lines[3], QStringLiteral("750;75011;0690;0,10;;;0,10;;;;;;"));
    EXPECT_EQ(lines[9], QStringLiteral("801;80101;0920;0,01;;;0,01;;;;;;"));
    EXPECT_TRUE(scripted->texts().isEmpty());

    // Cancelled: nothing written, nothing asked further.
    m_module->setSaveFileAsker([](const QString &, const QString &, const QString &) { return QString(); });
    EXPECT_FALSE(m_module->ExportReportToCsv(engine, kTemplates, QStringLiteral("zq_frSprD.frf"),
                                             QStringLiteral("zq_frSprD_csv.frf"), QStringLiteral("Rb-27S")));

    // A missing CSV template: its message, no file, and the print template is back.
    const QString other = dir.filePath(QStringLiteral("brak.csv"));
    m_module->setSaveFileAsker([&](const QString &, const QString &, const QString &) { return other; });
    EXPECT_FALSE(m_module->ExportReportToCsv(engine, kTemplates, QStringLiteral("zq_frSprD.frf"),
                                             QStringLiteral("zq_frBrak_csv.frf"), QStringLiteral("Rb-27S")));
    // The message joins its text and the missing file name with a lone carriage return.
    EXPECT_EQ(scripted->texts(), QStringList{QStringLiteral(
                                     "Brak pliku definiującego wydruk sprawozdania\r(zq_frBrak_csv.frf)")});
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(engine.reportTemplate().name, QStringLiteral("zq_frSprD"));
}

TEST_P(PrintModuleTest, Rb3xSectionsHoldTheRowsOfTheLastPreparationOnly)
{
    // Header kind "RB31". Rows go to ZqRB31, and section tables are named frRB31 followed by KOD
    // and PAR.
    setHeader(kReport, QStringLiteral("RB31"));
    const auto row = [&](int id, const char *kod, const char *par, const char *r1,
                         const QVariant &remark = {}) {
        insert(QStringLiteral("ZqRB31"), {{QStringLiteral("IDSPRAW"), id},
                                          {QStringLiteral("DZIAL"), QStringLiteral("801")},
                                          {QStringLiteral("ROZDZIAL"), QStringLiteral("80101")},
                                          {QStringLiteral("KOD"), QString::fromLatin1(kod)},
                                          {QStringLiteral("PAR"), QString::fromLatin1(par)},
                                          {QStringLiteral("R1"), money(r1)},
                                          {QStringLiteral("R4"), money("1.00")},
                                          {QStringLiteral("UWAGI"), remark}});
    };
    row(kReport, "G", "", "10.00", QStringLiteral("Stan na początek roku"));
    // A remark holding an empty string is excluded just like a null one.
    row(kReport, "Q", "110", "20.00", QString()); // an empty remark is not printed
    row(kReport, "Q", "111", "30.00");
    // The same section code under another report, which must not reach frRB31Q110.
    row(kReport + 1, "Q", "110", "99.00", QStringLiteral("obca"));

    ASSERT_TRUE(m_module->PrepareRB31Print());
    // Prepared twice in a row: the section still has a single row, so each preparation replaces
    // the previous rows instead of adding to them.
    ASSERT_TRUE(m_module->PrepareRB31Print());
    EXPECT_EQ(m_module->KindTable(), QStringLiteral("RB31"));
    MemTable *q110 = m_module->memTable(QStringLiteral("frRB31Q110"));
    ASSERT_NE(q110, nullptr);
    ASSERT_EQ(q110->recordCount(), 1);
    q110->first();
    EXPECT_EQ(q110->fieldByName(QStringLiteral("R1")).asMoney(), *Money::parse(QStringLiteral("20.00")));
    // A code with empty PAR gives a section named by the code alone.
    EXPECT_EQ(m_module->memTable(QStringLiteral("frRB31G"))->recordCount(), 1);
    MemTable *t210 = m_module->memTable(QStringLiteral("frRB31T210"));
    // A section with no matching rows is still opened, just empty.
    EXPECT_TRUE(t210->isActive());
    EXPECT_EQ(t210->recordCount(), 0);

    // Remarks come only from report 41's non-empty UWAGI.
    TdrukQuery &remarks = m_module->qrUwagi();
    QStringList printed;
    for (remarks.first(); !remarks.eof(); remarks.next())
        printed << remarks.value(QStringLiteral("UWAGI")).toString();
    EXPECT_EQ(printed, QStringList{QStringLiteral("Stan na początek roku")});

    // Releasing closes the section tables and drops the copy of the remarks.
    m_module->ReleaseRB31Print();
    EXPECT_FALSE(q110->isActive());
    EXPECT_FALSE(m_module->hasRemarksCopy());
}

TEST_P(PrintModuleTest, Rb3xRowsOnANewPageTakeTheirSectionsHeadingAlong)
{
    // Every row of every section, and ever more cost paragraphs, so that the page breaks once in
    // each section in turn: no page starts with a row that has no title and headings above it.
    for (const QString &kind : {QStringLiteral("RB30"), QStringLiteral("RB31"), QStringLiteral("RB32"),
                                QStringLiteral("RB33")}) {
        SCOPED_TRACE(kind.toStdString());
        // Starts each kind from an empty table, so earlier iterations' rows cannot add pages.
        execSql(db(), QStringLiteral("DELETE FROM Zq") + kind);
        setHeader(kReport, kind);
        const auto row = [&](const QString &kod, const QString &par) {
            insert(QStringLiteral("Zq") + kind, {{QStringLiteral("IDSPRAW"), kReport},
                                                 {QStringLiteral("DZIAL"), QStringLiteral("801")},
                                                 {QStringLiteral("ROZDZIAL"), QStringLiteral("80101")},
                                                 {QStringLiteral("KOD"), kod},
                                                 {QStringLiteral("PAR"), par},
                                                 {QStringLiteral("R1"), money("1.00")}});
        };
        // One row per section the module defines for the kind. A section without a number gets PAR
        // "083" so its row still has a paragraph.
        for (const auto &[letter, number] : TdtmDrukZq::Rb3xSections(kind))
            row(letter, number.isEmpty() ? QStringLiteral("083") : number);
        // Adds cost paragraphs 401 to 445 one by one, re-preparing and re-printing after each.
        // This makes the page break fall at every point in turn. pages keeps the largest page
        // count seen and restarts for each kind.
        for (int paragraphs = 1, pages = 1; paragraphs <= 45; ++paragraphs) {
            row(QStringLiteral("M"), QStringLiteral("%1").arg(400 + paragraphs));
            const bool prepared = kind == u"RB30"   ? m_module->PrepareRB30Print()
                                  : kind == u"RB31" ? m_module->PrepareRB31Print()
                                  : kind == u"RB32" ? m_module->PrepareRB32Print()
                                                    : m_module->PrepareRB33Print();
            ASSERT_TRUE(prepared);
            ReportEngine &engine = engineWith(QStringLiteral("zq_frSpr%1.frf").arg(kind));
            ASSERT_TRUE(engine.prepare()) << engine.errorString().toStdString();
            const PreparedReport &r = engine.preparedReport();
            pages = std::max(pages, int(r.pages.size()));
            // Page index 0 is skipped, since the first page always opens with the report header.
            for (int page = 1; page < r.pages.size(); ++page) {
                QString first;
                // The page footer is skipped. The first other object shows which band opens the
                // page.
                for (const ReportPlacedObject &o : r.pages[page].objects)
                    if (o.bandType != ReportBandType::PageFooter) {
                        first = o.bandName;
                        break;
                    }
                EXPECT_TRUE(first.startsWith(QStringLiteral("Sekcja")) || first == QStringLiteral("Podpisy"))
                    << paragraphs << " paragraphs, page " << page + 1 << " starts with " << first.toStdString();
            }
            // Checked only after the last paragraph, when the page count has had its chance to
            // grow past one.
            if (paragraphs == 45) {
                EXPECT_GE(pages, 2); // the breaks were met
            }
        }
    }
    // As the officer reads it: the second page opens with its section's title.
    QTemporaryDir dir;
    // m_engine still holds the last preparation: RB33 with all 45 extra paragraphs.
    const QString text = pdfText(m_engine->preparedReport(), dir.filePath(QStringLiteral("rb33.pdf")));
    // The extracted text separates pages with form feeds, so section 1 is the second page.
    const QString second = text.section(u'\f', 1, 1).trimmed();
    EXPECT_TRUE(second.startsWith(QStringLiteral("B. KOSZTY")) || second.startsWith(QStringLiteral("C. ")))
        << text.toStdString();
}

TEST_P(PrintModuleTest, TaxPrintoutsGiveThePeriodAndTheAddresseeRoom)
{
    // The period line stays within the middle column; a four-line addressee keeps its size.
    for (const char *name : {"zq_frSprP.frf", "zq_frSprU.frf", "zq_frSprU_1.frf"}) {
        SCOPED_TRACE(name);
        // Character 8 of the file name is the kind: "P", "U" and "U" for both U templates.
        const QString kind = QString::fromLatin1(name).mid(8, 1);
        setHeader(kReport, kind);
        ASSERT_TRUE(m_module->FilterTablesToReport(kind));
        ReportEngine &engine = engineWith(QString::fromLatin1(name));
        // Replaces engineWith's handler for this engine only. The addressee gets four
        // carriage-return lines, one of them empty. Every other variable keeps the shared answers.
        engine.setVariableHandler([](const QString &variable, QVariant &value) {
            if (variable == QLatin1String("adresatZq"))
                value = QStringLiteral("REGIONALNA IZBA\rOBRACHUNKOWA\r\rw Wrocławiu");
            else
                answerVariables(variable, value);
        });
        ASSERT_TRUE(engine.prepare()) << engine.errorString().toStdString();
        const ReportPreparedPage &page = engine.preparedReport().pages.first();
        QRectF period, voivodeship, addressee;
        double addresseeSize = 0, periodSize = 0;
        for (const ReportPlacedObject &o : page.objects) {
            if (o.objectName == QLatin1String("okres")) {
                period = o.rect;
                periodSize = o.font.size;
            } else if (o.objectName == QLatin1String("adresat")) {
                addressee = o.rect;
                addresseeSize = o.font.size;
            } else if (o.text.startsWith(QStringLiteral("Województwo:"))) {
                voivodeship = o.rect;
            }
        }
        // Default QRectF values are null, so this fails when any of the three objects was not
        // placed.
        ASSERT_FALSE(period.isNull() || voivodeship.isNull() || addressee.isNull());
        // The period must end before the voivodeship column starts, at size 6.5. The addressee
        // must keep size 8 and end above that column.
        EXPECT_LE(period.right(), voivodeship.left()) << period.right() << " " << voivodeship.left();
        EXPECT_DOUBLE_EQ(periodSize, 6.5);
        EXPECT_DOUBLE_EQ(addresseeSize, 8.0);
        EXPECT_LE(addressee.bottom(), voivodeship.top());
    }
}

TEST_P(PrintModuleTest, RemarksOfOneTableKindsReadTheKindsRealTable)
{
    // Kinds whose data live in one table, each paired with the table that holds its remarks.
    const struct
    {
        const char *kind;
        const char *table;
    } cases[] = {{"Z", "ZqZ2"}, {"N", "ZqN2"}, {"PRBZ", "ZqPRBZE"}, {"PRBN", "ZqPRBN"}, {"BILJ", "ZqBILJ"}};
    for (const auto &c : cases) {
        // The header changes per case, but rows from earlier cases stay in their own tables.
        setHeader(kReport, QString::fromLatin1(c.kind));
        insert(QString::fromLatin1(c.table),
               {{QStringLiteral("IDSPRAW"), kReport},
                {QStringLiteral("UWAGI"), QStringLiteral("Uwaga %1").arg(QLatin1String(c.kind))}});
        ASSERT_TRUE(m_module->PrepareRemarksQuery()) << c.kind;
        EXPECT_EQ(m_module->KindTable(), QString::fromLatin1(c.table));
        TdrukQuery &remarks = m_module->qrUwagi();
        remarks.first();
        ASSERT_FALSE(remarks.eof()) << c.kind;
        EXPECT_EQ(remarks.value(QStringLiteral("UWAGI")).toString(),
                  QStringLiteral("Uwaga %1").arg(QLatin1String(c.kind)));
    }
    // A kind absent from the mapping makes the remarks query fail.
    setHeader(kReport, QStringLiteral("XYZ"));
    EXPECT_FALSE(m_module->PrepareRemarksQuery());
}

TEST_P(PrintModuleTest, FailingRemarksFilterIsSwitchedOffAndLogged)
{
    setHeader(kReport, QStringLiteral("Z"));
    insert(QStringLiteral("ZqZ2"),
           {{QStringLiteral("IDSPRAW"), kReport}, {QStringLiteral("UWAGI"), QStringLiteral("Jedna")}});
    ASSERT_TRUE(m_module->PrepareRemarksQuery());
    ScopedScriptedDialogs scripted;
    // The one-table remarks have no Rb-50 key: the filter cannot work and prints unfiltered.
    m_module->UwagiBlobInitOpen(m_module->qrUwagi(), TdtmDrukZq::RemarksFilter::RB50);
    EXPECT_EQ(scripted->texts(), QStringList{kRemarksFilterNotOn});
    TdrukQuery &remarks = m_module->qrUwagi();
    remarks.first();
    EXPECT_FALSE(remarks.eof());
    // Closes and frees what UwagiBlobInitOpen opened.
    m_module->UwagiBlobCloseFree();
}

TEST_P(PrintModuleTest, ErrorListPrintout)
{
    // Two error rows for report 41. The header is still the "D" set in SetUp.
    for (const auto &[pole, opis] :
         {std::pair{"R4", "Wykonanie większe od planu"}, std::pair{"PAR", "Brak paragrafu"}})
        insert(QStringLiteral("ZqBLEDY"), {{QStringLiteral("IDSPRAW"), kReport},
                                           {QStringLiteral("POLE"), QString::fromLatin1(pole)},
                                           {QStringLiteral("POLEOPIS"), QString::fromLatin1(pole)},
                                           {QStringLiteral("OPIS"), QString::fromUtf8(opis)},
                                           {QStringLiteral("LEWA"), money("10.50")},
                                           {QStringLiteral("PRAWA"), money("7.00")},
                                           {QStringLiteral("OPERATOR"), QStringLiteral("<=")},
                                           {QStringLiteral("DZIAL"), QStringLiteral("750")},
                                           {QStringLiteral("ROZDZIAL"), QStringLiteral("75011")},
                                           {QStringLiteral("PAR"), QStringLiteral("0690")}});
    ASSERT_TRUE(m_module->OpenErrorsQuery());
    ReportEngine &engine = engineWith(QStringLiteral("zq_frErr.frf"));
    ASSERT_TRUE(engine.prepare()) << engine.errorString().toStdString();
    const PreparedReport &r = engine.preparedReport();
    // The printed order is the reverse of insertion order, so the error query sorts the rows
    // itself.
    EXPECT_EQ(r.textsOf(QStringLiteral("opis")),
              (QStringList{QStringLiteral("Brak paragrafu"), QStringLiteral("Wykonanie większe od planu")}));
    EXPECT_EQ(r.textsOf(QStringLiteral("lewa")),
              (QStringList{QStringLiteral("10,50"), QStringLiteral("10,50")}));
    // The count line counts the report's error rows.
    EXPECT_EQ(r.textsOf(QStringLiteral("liczba")), QStringList{QStringLiteral("Liczba błędów: 2")});
    // The title starts with the first line of the handler's two-line "tytul".
    EXPECT_TRUE(r.textsOf(QStringLiteral("tytul"))
                    .value(0)
                    .startsWith(QStringLiteral("Sprawozdanie Rb-27S za 3 kwartał")));
    QTemporaryDir dir;
    EXPECT_TRUE(pdfText(r, dir.filePath(QStringLiteral("bledy.pdf")))
                    .contains(QStringLiteral("Wykonanie większe od planu")));
}

// Instantiates every TEST_P above for each backend.
PELLAR_ON_BOTH_BACKENDS(PrintModuleTest);

// Year "05" becomes 2005. A digit period adds "_kwartal_" and the digit. The letters give the
// suffixes shown: K gives XI, B gives II, H gives VIII, and C gives none.
TEST(PrintModule, CsvFileNames)
{
    const struct
    {
        const char *base, *year, *period, *name;
    } cases[] = {
        {"Rb-27S", "05", "3", "Rb-27S_2005_kwartal_3"}, {"Rb-27S", "05", "K", "Rb-27S_2005-XI"},
        {"Rb-27S", "04", "1", "Rb-27S_2004_kwartal_1"}, {"Rb-27S", "04", "B", "Rb-27S_2004-II"},
        {"Rb-28S", "06", "H", "Rb-28S_2006-VIII"},      {"Rb-28S", "06", "C", "Rb-28S_2006"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TdtmDrukZq::CsvFileName(QString::fromLatin1(c.base), QString::fromLatin1(c.year),
                                          QString::fromLatin1(c.period)),
                  QString::fromLatin1(c.name));
}

TEST(PrintModule, ModuleLifeRoundPlAndEmptyValues)
{
    // Not part of the fixture, so no store or context is set. Creating twice keeps the first
    // instance.
    EXPECT_TRUE(CreatePrintModule());
    TdtmDrukZq *first = dtmDrukZq();
    EXPECT_TRUE(CreatePrintModule());
    EXPECT_EQ(dtmDrukZq(), first);
    // memTable returns null for a name the module does not define.
    EXPECT_NE(first->memTable(QStringLiteral("frRB30W052")), nullptr);
    EXPECT_EQ(first->memTable(QStringLiteral("frRB32K100")), nullptr);
    // Freeing clears the instance returned by dtmDrukZq.
    EXPECT_TRUE(FreePrintModule());
    EXPECT_EQ(dtmDrukZq(), nullptr);

    // Registering twice is accepted, and the function stays registered.
    RegisterRoundPL();
    RegisterRoundPL();
    EXPECT_TRUE(IsRoundPLRegistered());
    EXPECT_EQ(RoundPLCategory(), QStringLiteral("Matematyczne"));

    // A variant with no type, or one typed as a string but made without a value, counts as empty.
    // A variant holding an empty string or a zero does not.
    EXPECT_TRUE(IsVariantEmpty(QVariant()));
    EXPECT_TRUE(IsVariantEmpty(QVariant(QMetaType::fromType<QString>())));
    EXPECT_FALSE(IsVariantEmpty(QVariant(QString())));
    EXPECT_FALSE(IsVariantEmpty(QVariant(0)));
}

} // namespace
