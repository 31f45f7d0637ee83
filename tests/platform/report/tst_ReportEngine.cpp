/*
 * Runs ReportEngine end to end. Each test builds a ReportTemplate, from XML or from the band
 * helpers below, registers data sets under the names its bands use, calls prepare, and reads the
 * texts and positions the engine placed on each prepared sheet. The cases cover master/detail with
 * groups and totals, page breaks with repeated headers and footers, keeping bands together, pages
 * continued below the previous one, shrinking and stretching texts, disabled pages, template
 * errors, loading from a folder, and list, memory-table and SQL data sources. Band and page flags
 * are also read back through toXml so they are checked after a round trip.
 */
#include "ReportFixture.h"

#include "platform/data/MemTable.h"
#include "platform/report/MemTableDataSet.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/SqlQueryDataSet.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pellar;
using namespace pellar::test;

namespace {

// Builds the expected QStringList from UTF-8 literals, so Polish letters in the expectations
// compare equal to the engine's QString output.
QStringList strings(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *s : items)
        out.append(QString::fromUtf8(s));
    return out;
}

// Sets only the band's type, name and height; every other field keeps its default.
ReportTemplateBand band(ReportBandType type, const QString &name, double height)
{
    ReportTemplateBand b;
    b.type = type;
    b.name = name;
    b.height = height;
    return b;
}

// Sets a text object's name, its box in millimetres relative to the band, and the memo whose
// bracketed expressions the engine fills in.
ReportTemplateObject text(const QString &name, const QRectF &rect, const QString &memo)
{
    ReportTemplateObject o;
    o.name = name;
    o.rect = rect;
    o.memo = memo;
    return o;
}

// One MasterData of n numbered rows with a page footer; used for page breaks.
ReportTemplate longListTemplate(int pages = 1)
{
    // Each template page gets the same header, data, summary and footer bands, all 10 mm high,
    // with the data band reading the data set lista. The header text carries the page's 1-based
    // part number so template pages can be told apart on the sheets.
    ReportTemplate t;
    for (int p = 0; p < pages; ++p) {
        ReportTemplatePage page;
        ReportTemplateBand header = band(ReportBandType::PageHeader, QStringLiteral("ph%1").arg(p), 10);
        header.objects.append(text(QStringLiteral("naglowek"), QRectF(0, 0, 100, 5),
                                   QStringLiteral("Część %1, strona [PAGE#]").arg(p + 1)));
        ReportTemplateBand data = band(ReportBandType::MasterData, QStringLiteral("md%1").arg(p), 10);
        data.dataSet = QStringLiteral("lista");
        data.objects.append(text(QStringLiteral("nr"), QRectF(0, 0, 30, 10), QStringLiteral("[NR]")));
        ReportTemplateBand footer = band(ReportBandType::PageFooter, QStringLiteral("pf%1").arg(p), 10);
        footer.objects.append(text(QStringLiteral("strona"), QRectF(0, 0, 50, 10), QStringLiteral("[PAGE#]/[TOTALPAGES]")));
        ReportTemplateBand summary = band(ReportBandType::ReportSummary, QStringLiteral("rs%1").arg(p), 10);
        summary.objects.append(text(QStringLiteral("suma"), QRectF(0, 0, 50, 10), QStringLiteral("[SUM([NR])]")));
        // The summary is listed before the footer, yet the footer still prints on every sheet; the
        // page-break test expects one footer text per sheet.
        page.bands = {header, data, summary, footer};
        t.pages.append(page);
    }
    return t;
}

// Produces rows with NR running from 1 to count, so count 0 gives an empty set. The sum of 1..n is
// n(n+1)/2; for example, 60 gives 1830.
std::unique_ptr<ListDataSet> numbers(int count)
{
    QVector<QVariantMap> rows;
    for (int i = 1; i <= count; ++i)
        rows.append(row({{QStringLiteral("NR"), i}}));
    return std::make_unique<ListDataSet>(rows);
}

} // namespace

TEST(ReportEngine, MasterDetailGroupsAndTotals)
{
    ReportEngine engine;
    setUpIncomeReport(engine);
    ASSERT_TRUE(engine.prepare()) << engine.errorString().toStdString();
    const PreparedReport &r = engine.preparedReport();
    // Everything fits on one sheet, so [TOTALPAGES] resolves to 1.
    ASSERT_EQ(r.pages.size(), 1);
    EXPECT_EQ(r.textsOf(QStringLiteral("title")), strings({"Sprawozdanie Rb-27S – Gmina Łódź"}));
    EXPECT_EQ(r.textsOf(QStringLiteral("pageNo")), strings({"Strona 1 z 1"}));
    // The group header prints once for each change of DZIAL in the chapter rows: 750, 750, 801
    // gives two headers.
    EXPECT_EQ(r.textsOf(QStringLiteral("dzialNaglowek")), strings({"Dział 750", "Dział 801"}));
    EXPECT_EQ(r.textsOf(QStringLiteral("rozdzial")), strings({"Rozdział 75011", "Rozdział 75023", "Rozdział 80101"}));
    EXPECT_EQ(r.textsOf(QStringLiteral("lp")), strings({"1", "2", "3"}));
    // Only positions whose DZIAL and ROZDZIAL match a printed chapter appear. The 852 row has no
    // chapter, so five rows remain and COUNT(Pozycje) is 5.
    EXPECT_EQ(r.textsOf(QStringLiteral("par")), strings({"0690", "0970", "0830", "0690", "0920"}));
    // The format "### ### ##0.00" renders a space for thousands and a comma for decimals, so
    // 1000000.01 becomes "1 000 000,01".
    EXPECT_EQ(r.textsOf(QStringLiteral("kwota")), strings({"0,10", "0,20", "1 234,56", "1 000 000,01", "-0,01"}));
    // The footer shows the division of the group it closes, not of the next one.
    EXPECT_EQ(r.textsOf(QStringLiteral("sumaDzial")),
              strings({"Razem dział 750: 1 234,86", "Razem dział 801: 1 000 000,00"}));
    // The grand total sums only printed positions: 1 234,86 + 1 000 000,00 = 1 001 234,86. The
    // 99,99 of division 852 is not included.
    EXPECT_EQ(r.textsOf(QStringLiteral("ogolem")), strings({"Ogółem: 1 001 234,86"}));
    EXPECT_EQ(r.textsOf(QStringLiteral("ilosc")), strings({"Rozdziałów: 3, pozycji: 5"}));
    EXPECT_EQ(r.textsOf(QStringLiteral("stopka")), strings({"A1B2C3 Korekta Nr 2"}));
    EXPECT_TRUE(engine.warnings().isEmpty()) << engine.warnings().join(QLatin1Char('\n')).toStdString();

    // Order on the page: title, page header, then the bands in data order.
    const ReportPreparedPage &page = r.pages.first();
    // Collapses consecutive objects of the same band into one entry, which gives the sequence of
    // bands down the sheet.
    QStringList bands;
    for (const ReportPlacedObject &o : page.objects)
        if (bands.isEmpty() || bands.last() != o.bandName)
            bands.append(o.bandName);
    EXPECT_EQ(bands, strings({"Tytul", "Naglowek", "ghDzial", "Rozdzialy", "Pozycje", "Rozdzialy", "Pozycje",
                              "gfDzial", "ghDzial", "Rozdzialy", "Pozycje", "gfDzial", "Podsumowanie", "Stopka"}));
    // Positions: the detail of the first chapter sits 10 mm from the left margin, below the chapter row.
    const auto first = std::find_if(page.objects.begin(), page.objects.end(),
                                    [](const ReportPlacedObject &o) { return o.objectName == QLatin1String("par"); });
    ASSERT_NE(first, page.objects.end());
    // The 10 mm left margin plus the object's x of 10 mm gives 20.
    EXPECT_DOUBLE_EQ(first->rect.left(), 20.0);
    // Top margin 10, title 12, page header 6, group header 6 and chapter row 6 put the first
    // detail row at 40.
    EXPECT_DOUBLE_EQ(first->rect.top(), 10.0 + 12 + 6 + 6 + 6);
    EXPECT_EQ(first->frame, QStringLiteral("LTRB"));
    // The page footer sits at the bottom margin.
    EXPECT_DOUBLE_EQ(page.objects.last().rect.top(), 297.0 - 10 - 8 + 1);
}

// A chapter's line shows the sum of the rounded figures printed under it, before they print; the
// division's line sums the chapters' printed figures.
TEST(ReportEngine, AMasterLineSumsItsOwnDetailRecordsAhead)
{
    ReportEngine engine;
    setUpIncomeReport(engine);
    ReportTemplate t = engine.reportTemplate();
    // Adds one 60 mm text at x 100 to the chapter band and one to the division footer. Every other
    // band is skipped by continue, so nothing is appended to it.
    for (ReportTemplateBand &b : t.pages[0].bands) {
        ReportTemplateObject o = text(QString(), QRectF(100, 0, 60, 6), QString());
        o.format = QStringLiteral("0");
        if (b.name == u"Rozdzialy") {
            o.name = QStringLiteral("rozdzialZl");
            // ROUNDPL rounds each position to a whole number before SUM adds them, and the chapter
            // line gets these figures before its detail rows print. For 75011, 0.10 and 0.20 round
            // to 0, giving "0 z 2". For 75023 the result is 1235. For 80101, 1000000.01 and -0.01
            // give 1000000.
            o.memo = QStringLiteral("[SUM(ROUNDPL([R1]), Pozycje)] z [COUNT(Pozycje)]");
        } else if (b.name == u"gfDzial") {
            o.name = QStringLiteral("dzialZl");
            // The inner SUM totals each chapter and the outer SUM adds the chapters of the closing
            // division, so division 750 gets 0 + 1235 = 1235.
            o.memo = QStringLiteral("[SUM(SUM(ROUNDPL([R1]), Pozycje), Rozdzialy)]");
        } else {
            continue;
        }
        b.objects.append(o);
    }
    // The template is copied out, changed and set again; the data sets and handler registered by
    // the fixture stay in place.
    engine.setTemplate(t);
    ASSERT_TRUE(engine.prepare()) << engine.errorString().toStdString();
    const PreparedReport &r = engine.preparedReport();
    EXPECT_EQ(r.textsOf(QStringLiteral("rozdzialZl")), strings({"0 z 2", "1235 z 1", "1000000 z 2"}));
    EXPECT_EQ(r.textsOf(QStringLiteral("dzialZl")), strings({"1235", "1000000"}));
    // The positions and the running totals print as before.
    EXPECT_EQ(r.textsOf(QStringLiteral("kwota")), strings({"0,10", "0,20", "1 234,56", "1 000 000,01", "-0,01"}));
    EXPECT_EQ(r.textsOf(QStringLiteral("ogolem")), strings({"Ogółem: 1 001 234,86"}));
    EXPECT_TRUE(engine.warnings().isEmpty()) << engine.warnings().join(QLatin1Char('\n')).toStdString();
}

TEST(ReportEngine, PageBreaksRepeatHeadersAndFooters)
{
    ReportEngine engine;
    engine.setTemplate(longListTemplate());
    engine.registerDataSet(QStringLiteral("lista"), numbers(60));
    ASSERT_TRUE(engine.prepare()) << engine.errorString().toStdString();
    const PreparedReport &r = engine.preparedReport();
    // 297 - 10 - 10 margins - 10 header - 10 footer = 257 mm: 25 rows of 10 mm per page.
    ASSERT_EQ(r.pages.size(), 3);
    // Rows 1–25 go on the first sheet and 26–50 on the second. Rows 51–60 go on the third, where
    // the 10 mm summary still fits below them.
    EXPECT_EQ(r.pages[0].textsOf(QStringLiteral("nr")).size(), 25);
    EXPECT_EQ(r.pages[1].textsOf(QStringLiteral("nr")).first(), QStringLiteral("26"));
    EXPECT_EQ(r.pages[2].textsOf(QStringLiteral("nr")), strings({"51", "52", "53", "54", "55", "56", "57", "58", "59", "60"}));
    // Every sheet gets its own footer, and [TOTALPAGES] shows 3 even on sheets laid out before the
    // last one.
    EXPECT_EQ(r.textsOf(QStringLiteral("strona")), strings({"1/3", "2/3", "3/3"}));
    // The header keeps its template page's part number 1 while [PAGE#] counts sheets.
    EXPECT_EQ(r.textsOf(QStringLiteral("naglowek")), strings({"Część 1, strona 1", "Część 1, strona 2", "Część 1, strona 3"}));
    // SUM([NR]) without a band name sums all 60 rows across the breaks: 60 × 61 / 2 = 1830.
    EXPECT_EQ(r.textsOf(QStringLiteral("suma")), strings({"1830"}));
    for (const ReportPreparedPage &page : r.pages) {
        for (const ReportPlacedObject &o : page.objects) {
            if (o.objectName == QLatin1String("nr")) {
                // Row bottoms stay at or above 277, the top of the 10 mm footer that rests on the
                // bottom margin; the 0.001 allows for floating-point error.
                EXPECT_LE(o.rect.bottom(), 297.0 - 10 - 10 + 0.001);
            }
        }
    }
}

TEST(ReportEngine, SummaryThatDoesNotFitGoesToANewPage)
{
    // The summary takes the last row along (the signatures never stand alone); a band not kept
    // with the previous one goes alone.
    const struct
    {
        bool keep;
        QStringList firstPageEnd, secondPageRows;
    } cases[] = {{true, strings({"23", "24"}), strings({"25"})}, {false, strings({"24", "25"}), {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keep);
        ReportTemplate t = longListTemplate();
        for (ReportTemplateBand &b : t.pages[0].bands)
            if (b.type == ReportBandType::ReportSummary)
                b.keepWithPrevious = c.keep;
        ReportEngine engine;
        engine.setTemplate(t);
        engine.registerDataSet(QStringLiteral("lista"), numbers(25));
        ASSERT_TRUE(engine.prepare());
        const PreparedReport &r = engine.preparedReport();
        ASSERT_EQ(r.pages.size(), 2);
        // Either way, the summary sums all 25 rows: 325.
        EXPECT_EQ(r.pages[1].textsOf(QStringLiteral("suma")), strings({"325"}));
        // mid takes the last two rows of the first sheet: from index 22 of 24 rows with keep, or
        // from index 23 of 25 rows without.
        EXPECT_EQ(r.pages[0].textsOf(QStringLiteral("nr")).mid(c.keep ? 22 : 23), c.firstPageEnd);
        EXPECT_EQ(r.pages[1].textsOf(QStringLiteral("nr")), c.secondPageRows);
        // The carried row stands below the page header, the summary below it.
        if (c.keep) {
            double rowTop = -1, sumTop = -1;
            for (const ReportPlacedObject &o : r.pages[1].objects) {
                if (o.objectName == QLatin1String("nr"))
                    rowTop = o.rect.top();
                if (o.objectName == QLatin1String("suma"))
                    sumTop = o.rect.top();
            }
            // Top margin 10 plus page header 10 puts the carried row at 20, and the summary one
            // row lower at 30.
            EXPECT_DOUBLE_EQ(rowTop, 20.0);
            EXPECT_DOUBLE_EQ(sumTop, 30.0);
        }
    }
    // Read from and written to the template file.
    ReportTemplate t;
    QString error;
    ASSERT_TRUE(ReportTemplate::fromXml(QStringLiteral(R"(<report><page>
        <band type="MasterData" name="md" dataset="x" height="6" keepWithPrevious="true"/>
        <band type="ReportSummary" name="rs" height="6" keepWithPrevious="false"/>
        <band type="PageFooter" name="pf" height="6"/>
        </page><page><band type="ReportSummary" name="rs2" height="6"/></page></report>)"), &t, &error))
        << error.toStdString();
    ReportTemplate back;
    // Parses the XML written by toXml, so each flag is checked both as first read and after
    // writing.
    ASSERT_TRUE(ReportTemplate::fromXml(t.toXml(), &back, &error)) << error.toStdString();
    for (const ReportTemplate &x : {t, back}) {
        EXPECT_TRUE(x.pages[0].bands[0].keepWithPrevious);
        EXPECT_FALSE(x.pages[0].bands[1].keepWithPrevious);
        // A page footer without the attribute reads as false.
        EXPECT_FALSE(x.pages[0].bands[2].keepWithPrevious);
        EXPECT_TRUE(x.pages[1].bands[0].keepWithPrevious); // the summary's default
    }
}

TEST(ReportEngine, ATablesRowsOnANewPageTakeTheirHeadingAlong)
{
    // Page header 10, rows 10, footer 10: 25 bands a page. Each group's heading prints again above
    // the rows that run onto the next page, and never stands last on a page.
    const struct
    {
        const char *name;
        QList<int> groups; // rows of each group
        QList<QStringList> pages;
        // Defaults to true, so only the last case lets the summary go alone.
        bool keep = true; // the summary kept with the last row
    } cases[] = {
        {"rows run over", {30},
         {strings({"Grupa 1", "1"}), strings({"Grupa 1", "25", "26", "27", "28", "29", "30", "Suma"})}},
        {"the summary carries the last row", {24},
         {strings({"Grupa 1", "1"}), strings({"Grupa 1", "24", "Suma"})}},
        {"a heading would stand last", {23, 3},
         {strings({"Grupa 1", "1"}), strings({"Grupa 2", "24", "25", "26", "Suma"})}},
        {"the summary alone", {24}, {strings({"Grupa 1", "1"}), strings({"Suma"})}, false},
    };
    // In {30}, heading 1 and 24 rows fill the first sheet, and the heading repeats above rows
    // 25–30. In {23, 3}, the first sheet holds heading 1 and 23 rows, 24 bands in all; heading 2
    // would be the 25th and last band, so it moves to the second sheet with rows 24–26.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReportTemplate t = longListTemplate();
        ReportTemplateBand heading = band(ReportBandType::GroupHeader, QStringLiteral("gh"), 10);
        heading.condition = QStringLiteral("[GRUPA]");
        // With reprintOnNewPage, the heading prints again above rows that continue on a new sheet.
        heading.reprintOnNewPage = true;
        heading.objects.append(text(QStringLiteral("grupa"), QRectF(0, 0, 50, 10), QStringLiteral("Grupa [GRUPA]")));
        // Inserting at index 1 gives the order header, heading, data, summary, footer.
        t.pages[0].bands.insert(1, heading);
        for (ReportTemplateBand &b : t.pages[0].bands)
            if (b.type == ReportBandType::ReportSummary)
            {
                b.objects[0].memo = QStringLiteral("Suma");
                b.keepWithPrevious = c.keep;
            }
        QVector<QVariantMap> rows;
        for (int g = 0; g < c.groups.size(); ++g)
            for (int i = 0; i < c.groups[g]; ++i)
                rows.append(row({{QStringLiteral("NR"), int(rows.size()) + 1}, {QStringLiteral("GRUPA"), g + 1}}));
        ReportEngine engine;
        engine.setTemplate(t);
        engine.registerDataSet(QStringLiteral("lista"), std::make_unique<ListDataSet>(rows));
        ASSERT_TRUE(engine.prepare()) << engine.errorString().toStdString();
        const PreparedReport &r = engine.preparedReport();
        ASSERT_EQ(r.pages.size(), c.pages.size());
        for (int p = 0; p < r.pages.size(); ++p) {
            QStringList texts;
            double y = 0;
            for (const ReportPlacedObject &o : r.pages[p].objects) {
                // Page header and footer objects are skipped, so the list holds only headings,
                // rows and the summary.
                if (o.bandType == ReportBandType::PageHeader || o.bandType == ReportBandType::PageFooter)
                    continue;
                texts.append(o.text);
                // Tops never move upward within a sheet; the 0.001 allows for rounding in placed
                // positions.
                EXPECT_GE(o.rect.top(), y - 0.001) << o.text.toStdString(); // one below the other
                y = o.rect.top();
            }
            // The first page: its head; the others whole.
            EXPECT_EQ(p == 0 ? texts.mid(0, 2) : texts, c.pages[p]) << texts.join(u' ').toStdString();
            // No sheet may end with a heading text, and every heading text starts with Grupa.
            EXPECT_NE(texts.last().left(5), QStringLiteral("Grupa"));
        }
    }
    ReportTemplate t;
    QString error;
    ASSERT_TRUE(ReportTemplate::fromXml(QStringLiteral(R"(<report><page>
        <band type="MasterData" name="md" dataset="x" height="6" reprintOnNewPage="true"/>
        <band type="MasterData" name="md2" dataset="x" height="6"/>
        </page></report>)"), &t, &error)) << error.toStdString();
    ReportTemplate back;
    ASSERT_TRUE(ReportTemplate::fromXml(t.toXml(), &back, &error)) << error.toStdString();
    for (const ReportTemplate &x : {t, back}) {
        EXPECT_TRUE(x.pages[0].bands[0].reprintOnNewPage);
        EXPECT_FALSE(x.pages[0].bands[1].reprintOnNewPage);
    }
}

TEST(ReportEngine, APageOnThePreviousOneGoesOnBelowItWhileThereIsRoom)
{
    // The signatures' page prints below the list's summary on its sheet, on a sheet of its own
    // when they do not fit there (25 bands of 10 mm a sheet) or when no page printed before.
    const struct
    {
        int rows;
        bool listShown;
        QList<QStringList> sheets; // texts of each sheet below its page header
        double signaturesTop;
    } cases[] = {
        {5, true, {strings({"1", "2", "3", "4", "5", "15", "1/1", "podpisy"})}, 80},
        {23, true, {strings({"21", "22", "23", "276", "1/2"}), strings({"podpisy"})}, 10},
        {5, false, {strings({"podpisy"})}, 10},
    };
    // With 5 rows the list ends at 80: margin 10, header 10, rows from 20 to 70, summary from 70
    // to 80. The 20 mm signatures title fits below that, and its object at y 10 lands at 90. With
    // 23 rows the summary ends at 260, only 17 mm above the footer at 277, so the signatures open
    // a sheet at the top margin of 10.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows);
        ReportTemplate t = longListTemplate();
        ReportTemplatePage signatures;
        // printOnPreviousPage lets this template page continue on the last sheet of the page
        // before it.
        signatures.printOnPreviousPage = true;
        ReportTemplateBand title = band(ReportBandType::ReportTitle, QStringLiteral("podpisy"), 20);
        title.objects.append(text(QStringLiteral("podpisy"), QRectF(0, 10, 50, 10), QStringLiteral("podpisy")));
        signatures.bands = {title};
        t.pages.append(signatures);
        ReportEngine engine;
        engine.setTemplate(t);
        // With page 0 switched off there is no sheet to continue, so the signatures open one.
        engine.setPageEnabled(0, c.listShown);
        engine.registerDataSet(QStringLiteral("lista"), numbers(c.rows));
        ASSERT_TRUE(engine.prepare()) << engine.errorString().toStdString();
        const PreparedReport &r = engine.preparedReport();
        ASSERT_EQ(r.pages.size(), c.sheets.size());
        for (int p = 0; p < r.pages.size(); ++p) {
            QStringList texts;
            // Texts come in placement order, so the list's footer "1/1" precedes the signatures
            // placed after it.
            for (const ReportPlacedObject &o : r.pages[p].objects)
                if (o.bandType != ReportBandType::PageHeader)
                    texts.append(o.text);
            // Compares only the tail of each sheet, as many texts as expected, so earlier rows
            // need not be listed.
            EXPECT_EQ(texts.mid(qMax(0, int(texts.size() - c.sheets[p].size()))), c.sheets[p])
                << texts.join(u' ').toStdString();
        }
        for (const ReportPlacedObject &o : r.pages.last().objects) {
            if (o.objectName == QLatin1String("podpisy")) {
                // signaturesTop is the band's top; the object sits 10 mm inside the band.
                EXPECT_DOUBLE_EQ(o.rect.top(), c.signaturesTop + 10);
            }
        }
    }
    ReportTemplate t;
    QString error;
    ASSERT_TRUE(ReportTemplate::fromXml(QStringLiteral(R"(<report><page/><page printOnPreviousPage="true"/></report>)"),
                                        &t, &error))
        << error.toStdString();
    ReportTemplate back;
    ASSERT_TRUE(ReportTemplate::fromXml(t.toXml(), &back, &error)) << error.toStdString();
    for (const ReportTemplate &x : {t, back}) {
        EXPECT_FALSE(x.pages[0].printOnPreviousPage);
        EXPECT_TRUE(x.pages[1].printOnPreviousPage);
    }
}

TEST(ReportEngine, TextsThatDoNotFitShrinkIntoTheirBox)
{
    ReportTemplate t;
    QString error;
    ASSERT_TRUE(ReportTemplate::fromXml(QStringLiteral(R"(<report><page>
        <band type="ReportTitle" name="rt" height="30">
          <text name="adresat" x="0" y="0" w="60" h="9" size="10" bold="true">[adresat]</text>
          <text name="okres" x="0" y="10" w="80" h="5" size="10" wrap="false">za okres od początku roku do dnia 31 grudnia 2004 roku</text>
          <text name="krotki" x="0" y="20" w="50" h="5" size="10">Adresat</text>
        </band>
        </page></report>)"), &t, &error)) << error.toStdString();
    ReportEngine engine;
    engine.setTemplate(t);
    // The value is far longer than the 60 mm by 9 mm box can hold at 10 pt.
    engine.setVariableHandler([](const QString &name, QVariant &value) {
        if (name == QLatin1String("adresat"))
            value = QStringLiteral("REGIONALNA IZBA OBRACHUNKOWA w Krakowie\rZespół Zamiejscowy w Tarnowie");
    });
    ASSERT_TRUE(engine.prepare()) << engine.errorString().toStdString();
    const QList<ReportPlacedObject> &objects = engine.preparedReport().pages.first().objects;
    ASSERT_EQ(objects.size(), 3);
    // Objects 0 and 1 do not fit at their 10 pt design size, so they are shrunk to a size of at
    // least 5 and below 10.
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_LT(objects[i].font.size, 10.0);
        EXPECT_GE(objects[i].font.size, 5.0);
        // What the renderer draws at that size stays within the box.
        QFont font(objects[i].font.family);
        font.setPointSizeF(objects[i].font.size);
        font.setBold(objects[i].font.bold);
        // A 1×1 image set to 300 dpi gives font metrics at print resolution; 300 / 0.0254 is about
        // 11811 dots per metre.
        QImage device(1, 1, QImage::Format_RGB32);
        device.setDotsPerMeterX(qRound(300 / 0.0254));
        device.setDotsPerMeterY(qRound(300 / 0.0254));
        const double dotsPerMm = 300 / 25.4;
        // The box in dots is narrowed by 1.6 mm in width and keeps the placed height; at 300 dpi,
        // 1 mm is about 11.81 dots.
        const QRectF box(0, 0, (objects[i].rect.width() - 1.6) * dotsPerMm, objects[i].rect.height() * dotsPerMm);
        // Measures the text in the placed font, wrapping only when the object wraps. The 1e6
        // height leaves room for any number of lines.
        const QRectF need = QFontMetricsF(font, &device)
                                .boundingRect(QRectF(0, 0, box.width(), 1e6),
                                              objects[i].wordWrap ? int(Qt::TextWordWrap) : 0, objects[i].text);
        // Allows one dot of slack for rounding.
        EXPECT_LE(need.width(), box.width() + 1);
        EXPECT_LE(need.height(), box.height() + 1);
    }
    EXPECT_DOUBLE_EQ(objects[2].font.size, 10.0); // a text that fits keeps its size
}

TEST(ReportEngine, SwitchedOffPagesAreLeftOut)
{
    ReportEngine engine;
    engine.setTemplate(longListTemplate(3));
    engine.registerDataSet(QStringLiteral("lista"), numbers(3));
    // Only template page 1 stays on. Its header carries part 2, while [PAGE#] starts at 1 because
    // disabled pages produce no sheet.
    engine.setPageEnabled(0, false);
    engine.setPageEnabled(2, false);
    ASSERT_TRUE(engine.prepare());
    const PreparedReport &r = engine.preparedReport();
    ASSERT_EQ(r.pages.size(), 1);
    EXPECT_EQ(r.textsOf(QStringLiteral("naglowek")), strings({"Część 2, strona 1"}));
    // prepare runs again on the same engine and data set. With pages 1 and 2 on, the three rows
    // fit one sheet each, giving 1/2 and 2/2.
    engine.setPageEnabled(2, true);
    ASSERT_TRUE(engine.prepare());
    EXPECT_EQ(engine.preparedReport().textsOf(QStringLiteral("strona")), strings({"1/2", "2/2"}));
}

TEST(ReportEngine, EmptyDataPrintsNoGroupsButTheFrame)
{
    ReportEngine engine;
    setUpIncomeReport(engine);
    // Registering under an existing name replaces the fixture's chapter set with an empty one.
    engine.registerDataSet(QStringLiteral("frSum"), std::make_unique<ListDataSet>());
    ASSERT_TRUE(engine.prepare());
    const PreparedReport &r = engine.preparedReport();
    // With no chapters there are no positions and no group headers or footers. The summary still
    // prints, and SUM over no rows gives 0,00.
    EXPECT_TRUE(r.textsOf(QStringLiteral("sumaDzial")).isEmpty());
    EXPECT_EQ(r.textsOf(QStringLiteral("ogolem")), strings({"Ogółem: 0,00"}));
}

TEST(ReportEngine, TemplateErrorsStopPreparing)
{
    struct Case
    {
        const char *xml;
        const char *error;
    };
    // Each template parses, but prepare stops at its error: an unknown data set, an incomplete
    // expression with the position of the fault, a SUM naming an unknown band, or nesting beyond
    // 100 levels, where the quoted expression is cut off with an ellipsis.
    const Case cases[] = {
        {"<report><page><band type=\"MasterData\" name=\"md\" dataset=\"brak\" height=\"5\"/></page></report>",
         "Brak zbioru danych \"brak\" pasma md"},
        {"<report><page><band type=\"ReportTitle\" name=\"t\" height=\"5\"><text>[1 +]</text></band></page></report>",
         "Pasmo t: Błąd w wyrażeniu \"1 +\" (pozycja 4): niepełne wyrażenie"},
        {"<report><page><band type=\"ReportSummary\" name=\"s\" height=\"5\"><text>[SUM(1, nic)]</text></band></page></report>",
         "Pasmo s: SUM wskazuje nieznane pasmo danych \"nic\""},
        {"<report><page><band type=\"ReportTitle\" name=\"t\" height=\"5\"><text name=\"suma\">[(((((((((((((((((((((((((((((((((((((((((((((((((("
         "((((((((((((((((((((((((((((((((((((((((((((((((((((((1]</text></band></page></report>",
         "Pasmo t, obiekt suma: Błąd w wyrażeniu \"((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((…\" "
         "(pozycja 101): zbyt głębokie zagnieżdżenie (dopuszczalne 100 poziomów)"},
    };
    for (const Case &c : cases) {
        ReportTemplate t;
        QString error;
        // fromXml succeeds in every case; these errors show only when prepare resolves data sets
        // and expressions.
        ASSERT_TRUE(ReportTemplate::fromXml(QString::fromUtf8(c.xml), &t, &error)) << error.toStdString();
        ReportEngine engine;
        engine.setTemplate(t);
        EXPECT_FALSE(engine.prepare());
        EXPECT_EQ(engine.errorString(), QString::fromUtf8(c.error));
    }
    ReportTemplate t;
    QString error;
    // An unknown band type already fails at load and reports the XML line; a truncated document
    // fails as well.
    EXPECT_FALSE(ReportTemplate::fromXml(QStringLiteral("<report><page><band type=\"Nic\"/></page></report>"), &t, &error));
    EXPECT_EQ(error, QStringLiteral("Błąd w definicji wydruku (wiersz 1): nieznany rodzaj pasma \"Nic\""));
    EXPECT_FALSE(ReportTemplate::fromXml(QStringLiteral("<report><page>"), &t, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Błąd w definicji wydruku")));
}

TEST(ReportEngine, TemplatesLoadByNameFromTheFolder)
{
    QTemporaryDir dir;
    ReportTemplate t;
    QString error;
    ASSERT_TRUE(ReportTemplate::fromXml(incomeTemplateXml(), &t, &error));
    // The file is saved under an upper-case name and loaded by the lower-case one, which checks
    // that the file name match ignores case.
    ASSERT_TRUE(t.saveFile(dir.filePath(QStringLiteral("ZQ_FRSPRD.FRF")), &error));

    ReportEngine engine;
    EXPECT_TRUE(engine.loadTemplate(dir.path(), QStringLiteral("zq_frSprD.frf")));
    EXPECT_EQ(engine.reportTemplate().pages.first().bands.size(), 8);
    // A missing file fails with a message that gives the requested name after a \r.
    EXPECT_FALSE(engine.loadTemplate(dir.path(), QStringLiteral("zq_frSprW.frf")));
    EXPECT_EQ(engine.errorString(), QStringLiteral("Brak pliku definiującego wydruk sprawozdania\r(zq_frSprW.frf)"));
    // A name that leads out of the folder through .. is refused.
    EXPECT_FALSE(engine.loadTemplate(dir.path(), QStringLiteral("../zq_frSprD.frf")));

    // What is saved reads back the same.
    ReportTemplate back;
    ASSERT_TRUE(back.loadFile(dir.filePath(QStringLiteral("ZQ_FRSPRD.FRF")), &error));
    EXPECT_EQ(back.toXml(), t.toXml());
    // Band 4 is Pozycje, and object 1 is its kwota text.
    const ReportTemplateObject &kwota = back.pages[0].bands[4].objects[1];
    EXPECT_EQ(kwota.format, QStringLiteral("### ### ##0.00"));
    // align="right" sets only the horizontal part; the vertical part reads back as top.
    EXPECT_EQ(kwota.alignment, Qt::AlignRight | Qt::AlignTop);
    EXPECT_EQ(kwota.memo, QStringLiteral("[frD.\"R1\"]"));
    // keys="DZIAL;ROZDZIAL" is split on the semicolon.
    EXPECT_EQ(back.pages[0].bands[4].keyFields, strings({"DZIAL", "ROZDZIAL"}));
}

TEST(ReportEngine, UnknownNamesPrintEmptyAndWarnOnce)
{
    ReportTemplate t;
    QString error;
    ASSERT_TRUE(ReportTemplate::fromXml(QStringLiteral(R"(<report><page>
        <band type="MasterData" name="md" dataset="lista" height="5"><text name="t">[NR][brak]</text></band>
        </page></report>)"), &t, &error));
    ReportEngine engine;
    engine.setTemplate(t);
    // The set is registered as LISTA while the band names lista, so data set names match without
    // regard to case.
    engine.registerDataSet(QStringLiteral("LISTA"), numbers(2));
    ASSERT_TRUE(engine.prepare());
    EXPECT_EQ(engine.preparedReport().textsOf(QStringLiteral("t")), strings({"1", "2"}));
    // [brak] prints empty in both rows yet yields a single warning.
    EXPECT_EQ(engine.warnings(), strings({"Nieznana zmienna lub pole \"brak\""}));
}

TEST(ReportEngine, MemoryTablesPrintWithExactMoneySums)
{
    // R1 values are set through Money::fromGrosze, so 123456789 shows as 1 234 567,89.
    MemTable table(QStringLiteral("frRB30G"));
    table.addField(QStringLiteral("KOD"), FieldType::String, 1);
    table.addField(QStringLiteral("PAR"), FieldType::String, 7);
    table.addField(QStringLiteral("R1"), FieldType::Money);
    table.open();
    const struct
    {
        const char *kod, *par;
        qint64 grosze;
    } rows[] = {{"G", "0830", 10}, {"G", "0920", 20}, {"K", "100", 123456789}, {"K", "110", -1}};
    for (const auto &r : rows) {
        table.append();
        table.fieldByName(QStringLiteral("KOD")).setValue(r.kod);
        table.fieldByName(QStringLiteral("PAR")).setValue(r.par);
        table.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(r.grosze));
        table.post();
    }
    ReportTemplate t;
    QString error;
    // Field names in the template are lower-case while the table's are upper-case, so field lookup
    // ignores case.
    ASSERT_TRUE(ReportTemplate::fromXml(QStringLiteral(R"(<report><page>
        <band type="GroupHeader" name="gh" height="5" condition="[kod]"/>
        <band type="MasterData" name="md" dataset="frRB30G" height="5">
          <text name="r1" format="#,##0.00">[par] [r1]</text>
        </band>
        <band type="GroupFooter" name="gf" height="5"><text name="suma" format="#,##0.00">[KOD]: [SUM([R1])]</text></band>
        <band type="ReportSummary" name="rs" height="5"><text name="razem" format="#,##0.00">[SUM([R1] * 2)]</text></band>
        </page></report>)"), &t, &error)) << error.toStdString();
    ReportEngine engine;
    engine.setTemplate(t);
    engine.registerDataSet(QStringLiteral("frRB30G"), std::make_unique<MemTableDataSet>(table));
    ASSERT_TRUE(engine.prepare()) << engine.errorString().toStdString();
    const PreparedReport &r = engine.preparedReport();
    EXPECT_EQ(r.textsOf(QStringLiteral("r1")), strings({"0830 0,10", "0920 0,20", "100 1 234 567,89", "110 -0,01"}));
    // The group sums are exact: G is 10 + 20 = 30 grosze, and K is 123456789 - 1 = 123456788.
    EXPECT_EQ(r.textsOf(QStringLiteral("suma")), strings({"G: 0,30", "K: 1 234 567,88"}));
    // SUM of an expression: (10 + 20 + 123456789 - 1) × 2 = 246913636 grosze, shown as 2 469
    // 136,36.
    EXPECT_EQ(r.textsOf(QStringLiteral("razem")), strings({"2 469 136,36"}));
}

TEST(ReportEngine, QueriesOfTheHostFeedBands)
{
    {
        // The database and queries live in an inner scope, so they are destroyed before
        // removeDatabase; Qt expects no live handles when a connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_report"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery setup(db);
        ASSERT_TRUE(setup.exec(QStringLiteral("CREATE TABLE ZqD2 (IDSPRAW INTEGER, DZIAL TEXT, PAR TEXT, R1 REAL)")));
        ASSERT_TRUE(setup.exec(QStringLiteral("INSERT INTO ZqD2 VALUES (7, '750', '0690', 0.1), (7, '750', '0970', 0.2),"
                                              " (7, '801', '0830', 1234.56), (8, '900', '0690', 5)")));
        // The first pass reads R1 as doubles, and the second, with HighPrecision, as text; both
        // must print and sum alike.
        for (const bool exactText : {false, true}) {
            QSqlQuery query(db);
            if (exactText)
                query.setNumericalPrecisionPolicy(QSql::HighPrecision);
            query.prepare(QStringLiteral("SELECT DZIAL, PAR, R1 FROM ZqD2 WHERE IDSPRAW = :IDSPRAW ORDER BY DZIAL, PAR"));
            // Only IDSPRAW 7 is bound, so the 900 row is left out, and ORDER BY yields 750/0690,
            // 750/0970, 801/0830.
            query.bindValue(QStringLiteral(":IDSPRAW"), 7);
            ASSERT_TRUE(query.exec());
            ReportTemplate t;
            QString error;
            ASSERT_TRUE(ReportTemplate::fromXml(QStringLiteral(R"(<report><page>
                <band type="MasterData" name="md" dataset="frD" height="5"><text name="p" format="#,##0.00">[PAR] [R1]</text></band>
                <band type="ReportSummary" name="rs" height="5"><text name="s" format="#,##0.00">[SUM([R1])] [SUM([R1]) = 1234.86]</text></band>
                </page></report>)"), &t, &error));
            ReportEngine engine;
            engine.setTemplate(t);
            engine.registerDataSet(QStringLiteral("frD"), std::make_unique<SqlQueryDataSet>(query));
            ASSERT_TRUE(engine.prepare()) << engine.errorString().toStdString();
            EXPECT_EQ(engine.preparedReport().textsOf(QStringLiteral("p")), strings({"0690 0,10", "0970 0,20", "0830 1 234,56"}));
            // The comparison in the second bracket prints Tak, so the sum of 0.1, 0.2 and 1234.56
            // compares equal to 1234.86 in both passes.
            EXPECT_EQ(engine.preparedReport().textsOf(QStringLiteral("s")), strings({"1 234,86 Tak"}));
            // Preparing again starts the query over.
            ASSERT_TRUE(engine.prepare());
            EXPECT_EQ(engine.preparedReport().textsOf(QStringLiteral("p")).size(), 3);
        }
    }
    // Runs after the scope closes, once no QSqlDatabase or QSqlQuery of the connection remains.
    QSqlDatabase::removeDatabase(QStringLiteral("tst_report"));
}

TEST(ReportEngine, StretchedBandsGrowWithLongTexts)
{
    ReportTemplate t;
    QString error;
    ASSERT_TRUE(ReportTemplate::fromXml(QStringLiteral(R"(<report><page>
        <band type="MasterData" name="md" dataset="uwagi" height="6" stretch="true">
          <text name="par" x="0" y="0" w="20" h="6" frame="LTRB">[PAR]</text>
          <text name="uwagi" x="20" y="0" w="60" h="6" frame="LTRB">[UWAGI]</text>
          <text name="flaga" x="80" y="0" w="10" h="5">*</text>
        </band>
        </page></report>)"), &t, &error)) << error.toStdString();
    // Long enough to wrap over several lines in the 60 mm box, while the second row's text fits on
    // one line.
    const QString longText = QStringLiteral("Zwiększenie planu dochodów w związku z otrzymaną dotacją celową na "
                                            "zadania zlecone gminie z zakresu administracji rządowej; środki "
                                            "przekazane przez wojewodę w czwartym kwartale roku budżetowego.");
    ReportEngine engine;
    engine.setTemplate(t);
    engine.registerDataSet(QStringLiteral("uwagi"),
                           std::make_unique<ListDataSet>(QVector<QVariantMap>{
                               row({{QStringLiteral("PAR"), QStringLiteral("0690")}, {QStringLiteral("UWAGI"), longText}}),
                               row({{QStringLiteral("PAR"), QStringLiteral("0970")}, {QStringLiteral("UWAGI"), QStringLiteral("krótko")}})}));
    ASSERT_TRUE(engine.prepare());
    const QList<ReportPlacedObject> &objects = engine.preparedReport().pages.first().objects;
    // Two rows of three objects each: indexes 0–2 are par, uwagi and flaga of the first row, and
    // 3–5 are the same objects of the second.
    ASSERT_EQ(objects.size(), 6);
    const QRectF par = objects[0].rect, uwagi = objects[1].rect, flaga = objects[2].rect;
    // The long text wraps at 10 pt in 60 mm and needs more than twice the 6 mm design height.
    EXPECT_GT(uwagi.height(), 12.0); // several lines at 10 pt in 60 mm
    EXPECT_DOUBLE_EQ(par.height(), uwagi.height()); // the row's frames stay aligned
    EXPECT_DOUBLE_EQ(flaga.height(), 5.0);          // an object above the bottom keeps its size
    EXPECT_DOUBLE_EQ(objects[3].rect.top(), uwagi.bottom()); // the next row starts below
    EXPECT_DOUBLE_EQ(objects[4].rect.height(), 6.0);           // a short text keeps the design height
}
