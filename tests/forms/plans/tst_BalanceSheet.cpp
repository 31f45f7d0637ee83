// The balance-sheet form's data without a window: tree sums, rows completed with the year's
// positions, hidden positions' amounts kept, precision switching with rounded copies, the print
// table; on both back ends.

#include "BalanceSheetFixture.h"

#include "platform/report/MemTableDataSet.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRenderer.h"

using namespace pellar;
using namespace pellar::test;

namespace {

// --- tree sums ----------------------------------------------------------------------------

struct TreeRow
{
    // One position as appended: PARENT holds the ID_BILPOZ of the position it sums into, with 0
    // marking the top of the tree in every case below, and KOLEJ is the order the Kolej index
    // keeps the rows in.
    int id, parent, kolej;
    const char *spocz, *skon;
};

// The amounts one position must hold after SumPositionTree has run, written as Money::toString
// renders them, always with two decimals.
struct Sums
{
    int id;
    const char *spocz, *skon; // after the sums
};

// One scenario: ok is what SumPositionTree must return, and expected lists only the positions
// whose amounts are checked, so rows left out of it may hold anything.
struct TreeCase
{
    const char *name;
    QList<TreeRow> rows;
    bool ok;
    QList<Sums> expected;
};

// Opening and closing amounts apart, so that a parent is recounted whichever of its two sums
// already agrees.
TEST(SumPositionTree, SumsByTheTree)
{
    // Worked through the first case: position 3 sums 4 and 5 (2.20+0.30=2.50, 5.55+1.01=6.56), 1
    // sums 2 and 3 (1+2.50=3.50, 10+6.56=16.56), and 9, the last by KOLEJ, totals the top level 1
    // and 6 (3.50+4=7.50, 16.56+3=19.56). The stored 99s of 1 and 3 are overwritten.
    const QList<TreeCase> cases = {
        {"three levels",
         {{1, 0, 100, "99", "99"},
          {2, 1, 200, "1", "10"},
          {3, 1, 300, "99", "99"},
          {4, 3, 400, "2.20", "5.55"},
          {5, 3, 500, "0.30", "1.01"},
          {6, 0, 600, "4", "3"},
          {9, 0, 10000, "0", "0"}},
         true,
         {{3, "2.50", "6.56"}, {1, "3.50", "16.56"}, {6, "4.00", "3.00"}, {9, "7.50", "19.56"}}},
        {"child sorted before its parent",
         {{1, 0, 100, "0", "0"},
          {4, 3, 150, "2.20", "5.55"},
          {2, 1, 200, "1", "10"},
          {3, 1, 300, "0", "0"},
          {5, 3, 500, "0.30", "1.01"},
          {9, 0, 10000, "7", "7"}},
         true,
         {{3, "2.50", "6.56"}, {1, "3.50", "16.56"}, {9, "3.50", "16.56"}}},
        {"the opening sum already agrees",
         {{1, 0, 100, "3", "9"}, {2, 1, 200, "1", "2"}, {3, 1, 300, "2", "2"}, {9, 0, 10000, "3", "4"}},
         true,
         {{1, "3.00", "4.00"}, {9, "3.00", "4.00"}}},
        {"the closing sum already agrees",
         {{1, 0, 100, "9", "4"}, {2, 1, 200, "1", "2"}, {3, 1, 300, "2", "2"}, {9, 0, 10000, "5", "4"}},
         true,
         {{1, "3.00", "4.00"}, {9, "3.00", "4.00"}}},
        {"no total row: the last row keeps its amount",
         {{1, 0, 100, "0", "0"}, {2, 1, 200, "2", "4"}, {7, 0, 700, "6", "7"}},
         true,
         {{1, "2.00", "4.00"}, {7, "6.00", "7.00"}}},
        {"loop of parents refused",
         {{1, 2, 100, "0.50", "1"}, {2, 1, 200, "1.50", "2"}, {9, 0, 10000, "4", "5"}},
         false,
         {{1, "0.50", "1.00"}, {2, "1.50", "2.00"}, {9, "4.00", "5.00"}}},
    };
    // Each case gets a fresh table, so no sums leak from one case into the next.
    for (const TreeCase &c : cases) {
        SCOPED_TRACE(c.name);
        MemTable t;
        t.addField(QStringLiteral("ID_BILPOZ"), FieldType::Integer);
        t.addField(QStringLiteral("PARENT"), FieldType::Integer);
        t.addField(QStringLiteral("KOLEJ"), FieldType::Integer);
        t.addField(QStringLiteral("SPOCZ"), FieldType::Money);
        t.addField(QStringLiteral("SKON"), FieldType::Money);
        // The table is kept in KOLEJ order through this index, so the second case really puts
        // child 4 (KOLEJ 150) ahead of its parent 3 (KOLEJ 300).
        t.addIndex(QStringLiteral("Kolej"), QStringLiteral("KOLEJ"));
        t.setIndexName(QStringLiteral("Kolej"));
        t.open();
        for (const TreeRow &r : c.rows) {
            t.append();
            t.fieldByName(QStringLiteral("ID_BILPOZ")).setValue(QVariant(r.id));
            t.fieldByName(QStringLiteral("PARENT")).setValue(QVariant(r.parent));
            t.fieldByName(QStringLiteral("KOLEJ")).setValue(QVariant(r.kolej));
            // The optional from Money::parse is dereferenced without a check, so every amount
            // literal in the cases must be one it accepts.
            t.fieldByName(QStringLiteral("SPOCZ")).setValue(*Money::parse(QLatin1String(r.spocz)));
            t.fieldByName(QStringLiteral("SKON")).setValue(*Money::parse(QLatin1String(r.skon)));
            t.post();
        }
        // The return value is checked before the amounts. In the loop case it is false and the
        // rows stay exactly as they were appended.
        EXPECT_EQ(SumPositionTree(t), c.ok);
        for (const Sums &e : c.expected) {
            // ASSERT rather than EXPECT: if the locate fails, the fields read next would belong to
            // whatever row is current.
            ASSERT_TRUE(t.locate(QStringLiteral("ID_BILPOZ"), e.id));
            EXPECT_EQ(t.fieldByName(QStringLiteral("SPOCZ")).asMoney().toString(), QLatin1String(e.spocz)) << e.id;
            EXPECT_EQ(t.fieldByName(QStringLiteral("SKON")).asMoney().toString(), QLatin1String(e.skon)) << e.id;
        }
    }
}

// --- the sheet ------------------------------------------------------------------------------

class SheetTest : public BalanceSheetTest
{
protected:
    // LoadReport fills m_store with the BILJ report first. The data object is then built over that
    // store with the unit's context, and ReloadView fills its asset and liability tables. A failed
    // load is only reported, and the object is still returned.
    std::unique_ptr<TBalanceSheetData> open(int idSpraw, int unit, bool closed = false)
    {
        EXPECT_TRUE(m_store.LoadReport(QStringLiteral("BILJ"), idSpraw));
        BalanceSheetContext c = context(idSpraw, unit);
        c.closed = closed;
        auto d = std::make_unique<TBalanceSheetData>(m_store, c);
        d->ReloadView();
        return d;
    }
    // The one store each test loads its report into, shared with every TBalanceSheetData that open
    // builds.
    TdtmSprawZq_Bil m_store;
};

TEST_P(SheetTest, NewSheetGetsOneRowPerVisiblePosition)
{
    // Without a database the test ends here and passes without checking anything.
    if (!m_ready)
        return;
    // Position 501 belongs to unit 2 and 502 is invisible, so neither may appear on unit 1's
    // sheet.
    pos("A", "Własna jednostki 2", 501, fixed, 2, "T", "U"); // another unit's: not on this sheet
    pos("A", "Ukryta", 502, fixed, 0, "N", "D", "N");
    sheet(100, 1, 0, nullptr, {});
    auto d = open(100, 1);
    // 8 assets and 2 liabilities: the visible positions of the year for unit 1, each added at 0.00
    // because the sheet was stored with no amounts.
    EXPECT_EQ(d->Aktywa().recordCount(), 8);
    EXPECT_EQ(d->Pasywa().recordCount(), 2);
    // 10 = 8 + 2, so completing the view also adds the missing rows to the store's BILJ table.
    EXPECT_EQ(m_store.MemBILJ().recordCount(), 10);
    EXPECT_EQ(at(d->Aktywa(), buildings), QStringLiteral("0.00"));
    EXPECT_EQ(d->Precision(), 0);
    EXPECT_TRUE(m_dialogs->texts().isEmpty());
}

TEST_P(SheetTest, HiddenPositionsKeepTheirAmounts)
{
    if (!m_ready)
        return;
    // After the sheet is stored with its amounts, both positions are hidden and given STATUS 'D'
    // directly in the database.
    sheet(100, 1, 0, nullptr, {{buildings, "5", "6"}, {intangible, "0", "0"}});
    execSql(mainDatabase(),
            QStringLiteral("update ZqBILPOZ set STATUS='D', WIDOCZNE='N' where ID_BILPOZ in (%1, %2)")
                .arg(buildings)
                .arg(intangible));
    auto d = open(100, 1);
    // The hidden position with stored amounts stays on the sheet with its closing 6.00. The one
    // stored with zeros is dropped, and the one notice says so.
    EXPECT_EQ(at(d->Aktywa(), buildings), QStringLiteral("6.00"));
    EXPECT_EQ(at(d->Aktywa(), intangible), QStringLiteral("<none>"));
    EXPECT_EQ(m_dialogs->texts(), QStringList{kBalanceHiddenKept});
    // A closed report stays as stored: nothing is completed.
    sheet(101, 2, 0, "2004-02-10", {{buildings, "1", "2"}});
    // Cleared so the check below sees only what opening the closed report says.
    m_dialogs->clear();
    auto closed = open(101, 2, true);
    // The closed report shows its one stored row, and no positions of the year are added to it.
    EXPECT_EQ(closed->Aktywa().recordCount(), 1);
    EXPECT_TRUE(m_dialogs->texts().isEmpty());
}

// A unit's sheet and a group's combined one, staged: the preview reads the buffer alone (the
// buffer has no group list, and the main database numbers its positions otherwise).
TEST_P(SheetTest, APreviewOfAStagedSheetReadsTheBuffersPositionsAndWritesNothing)
{
    if (!m_ready)
        return;
    // the main database: two members' positions of one name, which a combined sheet shows as one
    pos("A", "Zapasy", 650, current, 1);
    // The twin's ID_BILPOZ is reused below as a buffer position with another name. The row shown
    // under that number must therefore come from the buffer, not from the main database.
    const int twin = pos("A", "Zapasy", 650, current, 2);
    // the import's buffer: another database with positions and a sheet of its own numbering
    std::unique_ptr<TestDatabase> buffer;
    // On Firebird the buffer is a database of its own, created here and named in GDBBuforPath
    // before the alias is repointed to it.
    if (GetParam() == Backend::Firebird) {
        buffer = createOrSkip(GetParam(), QString());
        ASSERT_TRUE(buffer);
        appConfig().GDBBuforPath = buffer->settings().gdbPath;
    }
    dtmMainZq().RepointBufferAlias(true);
    // The destructor points the alias back even when an ASSERT below leaves the test early.
    struct Back
    {
        ~Back() { dtmMainZq().RepointBufferAlias(false); }
    } back;
    const QSqlDatabase staged = importDatabase();
    const QString numbered = QString::number(twin);
    // Five buffer positions: three assets and one liability with no unit (0), and 5004 of unit 2,
    // which the sheet must leave out.
    for (const QString &row : QStringList{"5001, 'A', 'Bufor: aktywa', 100, 0", numbered + ", 'A', 'Bufor: zapasy', 200, 0",
                                          "5002, 'P', 'Bufor: pasywa', 100, 0", "5003, 'A', 'Bufor: jednostki 1', 300, 1",
                                          "5004, 'A', 'Bufor: jednostki 2', 400, 2"})
        execSql(staged, QStringLiteral("insert into ZqBILPOZ (ID_BILPOZ, TYP, NAZWA, KOLEJ, ID_Zq, ID_Wom, ROK, OKRES, "
                                       "OKRES2, PARENT, TYPSPR, WIDOCZNE, STATUS, MOZNADODAC) values (%1, %2, '03', "
                                       "'4', 0, 0, 'BILJ', 'T', 'B', 'N')")
                            .arg(row)
                            .arg(kTestWom));
    // The same staged positions are read twice: as unit 1's own sheet (BILJ) and as the group's
    // combined sheet (BILL).
    for (const auto &[kind, unit] : {std::pair{"BILJ", 1}, {"BILL", kGroup}}) {
        SCOPED_TRACE(kind);
        execSql(staged, QStringLiteral("insert into ZqSPRAWOZD (IDSPRAW, ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, "
                                       "WERSJA) values (700, %1, %2, '03', '4', 0, '%3', 0)")
                            .arg(unit)
                            .arg(kTestWom)
                            .arg(QLatin1String(kind)));
        // Only two amount rows are stored: 5001 with 4 and 5, and 5003 with zeros. The twin and
        // 5002 come in through completion.
        for (const char *row : {"5001, 4, 5", "5003, 0, 0"})
            execSql(staged, QStringLiteral("insert into ZqBILJ (IDSPRAW, ID_Zq, ID_Wom, ROK, KWARTAL, ID_BILPOZ, SPOCZ, "
                                           "SKON) values (700, %1, %2, '03', '4', %3)")
                                .arg(unit)
                                .arg(kTestWom)
                                .arg(QLatin1String(row)));
        ASSERT_TRUE(m_store.LoadReport(QLatin1String(kind), 700));
        BalanceSheetContext c = context(700, unit, QLatin1String(kind));
        c.preview = true;
        EXPECT_FALSE(NoBalancePositions(kTestWom, QStringLiteral("03"), true));
        TBalanceSheetData d(m_store, c);
        EXPECT_TRUE(d.ReloadView());
        // 3 = 5001, the twin and 5003. Position 5004, of unit 2, is not counted.
        EXPECT_EQ(d.Aktywa().recordCount(), 3); // the other unit's own position is not the sheet's
        EXPECT_EQ(at(d.Aktywa(), 5001), QStringLiteral("5.00"));
        EXPECT_EQ(d.Aktywa().fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Bufor: aktywa"));
        EXPECT_EQ(at(d.Aktywa(), twin), QStringLiteral("0.00")); // completed from the buffer's positions
        EXPECT_EQ(at(d.Aktywa(), 5003), QStringLiteral("0.00"));
        EXPECT_EQ(d.Pasywa().recordCount(), 1);
        EXPECT_EQ(at(d.Pasywa(), 5002), QStringLiteral("0.00"));
        EXPECT_TRUE(m_dialogs->texts().isEmpty()) << m_dialogs->texts().join('|').toStdString();
        // nothing written, on either side
        SqlQuery rows(staged, QStringLiteral("select count(*) from ZqBILJ where IDSPRAW = 700"));
        rows.exec();
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.value(0).toInt(), 2);
        EXPECT_EQ(text(QStringLiteral("select count(*) from ZqBILJ")), QStringLiteral("0"));
        // Emptied so the next kind can insert IDSPRAW 700 again.
        execSql(staged, QStringLiteral("delete from ZqBILJ"));
        execSql(staged, QStringLiteral("delete from ZqSPRAWOZD"));
    }
}

TEST_P(SheetTest, RoundedCopiesAndPrecision)
{
    if (!m_ready)
        return;
    sheet(100, 1, 0, nullptr, {});
    auto d = open(100, 1);
    MemTable &a = d->Aktywa();
    ASSERT_TRUE(a.locate(QStringLiteral("ID_BILPOZ"), buildings));
    a.edit();
    a.fieldByName(QStringLiteral("SKON")).setValue(*Money::parse(QStringLiteral("1234.56")));
    a.post();
    ASSERT_TRUE(a.locate(QStringLiteral("ID_BILPOZ"), shortPapers));
    a.edit();
    a.fieldByName(QStringLiteral("SKON")).setValue(*Money::parse(QStringLiteral("499.50")));
    a.post();
    ASSERT_TRUE(d->SumTotals());
    // 1234.56 + 499.50 = 1734.06, summed into the assets' total row by SumTotals.
    EXPECT_EQ(at(a, totalA), QStringLiteral("1734.06"));

    // Answered No, the change is refused and the precision stays 0. The one question asked is
    // checked word for word.
    m_dialogs->enqueue(Answer::No);
    EXPECT_FALSE(d->ChangePrecision(2));
    EXPECT_EQ(d->Precision(), 0);
    ASSERT_EQ(m_dialogs->messages().size(), 1);
    EXPECT_EQ(m_dialogs->messages()[0].title, QStringLiteral("Ostrev - Potwierdzenie"));
    EXPECT_EQ(m_dialogs->messages()[0].text,
              QStringLiteral("Zaokrąglić wprowadzone wartości w groszach do tysięcy złotych?"));
    m_dialogs->enqueue(Answer::Yes);
    ASSERT_TRUE(d->ChangePrecision(2));
    // At precision 2 the shown table is the rounded copy, which cannot be edited.
    EXPECT_EQ(&d->ShownAktywa(), &d->AktywaCalc());
    EXPECT_FALSE(d->Editable(true));
    EXPECT_EQ(at(d->AktywaCalc(), buildings), QStringLiteral("1.00"));
    EXPECT_EQ(at(d->AktywaCalc(), shortPapers), QStringLiteral("1.00"));
    // Each part rounds to 1.00 thousand, and the total is recounted from those parts as 2.00
    // rather than being rounded from 1734.06.
    EXPECT_EQ(at(d->AktywaCalc(), totalA), QStringLiteral("2.00")); // the sum of the rounded parts
    // Printed in thousands: assets beside liabilities, a blank row, then the totals.
    MemTable frBil;
    TBalanceSheetData::defineFrBil(frBil);
    d->PreparePrintData(frBil, 2);
    EXPECT_EQ(frBil.recordCount(), 7 + 2);
    frBil.last();
    EXPECT_EQ(frBil.fieldByName(QStringLiteral("NAZWA_A")).asString(), QStringLiteral("Suma aktywów"));
    EXPECT_EQ(frBil.fieldByName(QStringLiteral("SKON_A")).asMoney().toString(), QStringLiteral("2.00"));
    EXPECT_EQ(frBil.fieldByName(QStringLiteral("NAZWA_P")).asString(), QStringLiteral("Suma pasywów"));
    // Back in grosze the entered amount is as it was; the letter goes into the rows.
    m_dialogs->enqueue(Answer::Yes);
    // The rounded copy never replaced the entered amounts: back at precision 0, the buildings show
    // 1234.56 again.
    ASSERT_TRUE(d->ChangePrecision(0));
    EXPECT_EQ(at(d->ShownAktywa(), buildings), QStringLiteral("1234.56"));
    m_dialogs->enqueue(Answer::Yes);
    ASSERT_TRUE(d->ChangePrecision(2));
    // Storing at precision 2 marks the rows with FLAG 'T' and keeps the unrounded closing amount
    // in the store.
    ASSERT_TRUE(d->CheckPrecisionAndStore());
    ASSERT_TRUE(m_store.MemBILJ().locate(QStringLiteral("ID_BILPOZ"), buildings));
    EXPECT_EQ(m_store.MemBILJ().fieldByName(QStringLiteral("FLAG")).asString(), QStringLiteral("T"));
    EXPECT_EQ(m_store.MemBILJ().fieldByName(QStringLiteral("SKON")).asMoney().toString(),
              QStringLiteral("1234.56"));
}

TEST_P(SheetTest, PrintoutsShowAssetsBesideLiabilities)
{
    if (!m_ready)
        return;
    sheet(100, 1, 0, nullptr,
          {{buildings, "1000.10", "1234.56"}, {shortPapers, "50", "499.50"}, {fund, "7", "8"}});
    auto d = open(100, 1);
    ASSERT_TRUE(d->SumTotals());
    // The open version's one remarks row, as the form edits it.
    ASSERT_EQ(m_store.MemUwagi().recordCount(), 1);
    m_store.MemUwagi().first();
    m_store.MemUwagi().edit();
    m_store.MemUwagi().fieldByName(QStringLiteral("UwagiA1")).setValue(QStringLiteral("12 345,00 zł"));
    m_store.MemUwagi().post();
    // Mode 0 prints in grosze. Mode 2 needs the rounded view built before PreparePrintData reads
    // it.
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        if (mode > 0)
            d->BuildRoundedView(mode);
        MemTable frBil;
        TBalanceSheetData::defineFrBil(frBil);
        d->PreparePrintData(frBil, mode);
        ReportEngine engine;
        ASSERT_TRUE(engine.loadTemplate(QStringLiteral(PELLAR_DATA_DIR) + QStringLiteral("/templates"),
                                        TBalanceSheetData::PrintTemplate(mode)));
        engine.registerDataSet(QStringLiteral("frBil"), std::make_unique<MemTableDataSet>(frBil));
        engine.registerDataSet(QStringLiteral("SrcUwagi"),
                               std::make_unique<MemTableDataSet>(m_store.MemUwagi()));
        // The sheet answers its own variables first. The rest get the fixture unit's names so that
        // the template can be filled.
        engine.setVariableHandler([&](const QString &name, QVariant &value) {
            if (d->PrintVariable(name, value, mode))
                return;
            if (name == QLatin1String("nazwa_zq"))
                value = QStringLiteral("Szkoła Podstawowa nr 1 w Wieliczce");
            else if (name == QLatin1String("regon"))
                value = QStringLiteral("351556080");
            else if (name == QLatin1String("rok1"))
                value = QStringLiteral("2003");
            else if (name == QLatin1String("adresatZq"))
                value = QStringLiteral("Urząd Miasta i Gminy Wieliczka");
        });
        engine.setPageEnabled(1, false); // the member list belongs to the combined sheet
        ASSERT_TRUE(engine.prepare()) << engine.errorString().toStdString();
        const PreparedReport &r = engine.preparedReport();
        ASSERT_EQ(r.pages.size(), 1);
        const QStringList totalsA = r.textsOf(QStringLiteral("SkonA"));
        // The last SkonA text is the assets' total: "1 734,06" in grosze, "2" in thousands.
        EXPECT_EQ(totalsA.value(totalsA.size() - 1),
                  mode == 0 ? QStringLiteral("1 734,06") : QStringLiteral("2"));
        EXPECT_EQ(r.textsOf(QStringLiteral("NazwaA")).last(), QStringLiteral("Suma aktywów"));
        EXPECT_EQ(r.textsOf(QStringLiteral("NazwaP")).last(), QStringLiteral("Suma pasywów"));
        EXPECT_EQ(r.textsOf(QStringLiteral("dokladnosc")).value(0),
                  mode == 0 ? QStringLiteral("w złotych z groszami") : QStringLiteral("w tysiącach złotych"));
        EXPECT_TRUE(r.textsOf(QStringLiteral("uwagi1")).value(0).contains(QStringLiteral("12 345,00 zł")));
        // When PELLAR_SHOT_DIR is set, each mode's page is kept as bilans-0.pdf or bilans-2.pdf
        // for inspection.
        const QString dir = qEnvironmentVariable("PELLAR_SHOT_DIR");
        if (!dir.isEmpty())
            ReportRenderer::writePdf(r, dir + QStringLiteral("/bilans-%1.pdf").arg(mode), nullptr);
    }
}

} // namespace

// Every TEST_P of SheetTest runs once per back end, and GetParam() tells a test which one it is
// on.
PELLAR_ON_BOTH_BACKENDS(SheetTest);
