/*
 * Exercises CurrentPeriod against a small set of period, local-government-unit, unit and due-kind
 * rows written on each back end. SetUp fills the tables, posts one parameter row, builds
 * CurrentPeriod on it, counts its unitSelected and periodSwitched signals, and calls open() and
 * then ChooseCurrentPeriod(). Each test then drives the selectors, the import entry points and the
 * unit selection, and reads the result back from MemMain, memTemp and the rxqr views. The
 * standalone OkresTekst test needs no database.
 */
#include "platform/data/SqlQuery.h"
#include "shell/CurrentPeriod.h"
#include "shell/ReportDates.h"
#include "shell/dmMainZqTables.h"
#include "support/MemTableColumn.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace pellar;
using namespace pellar::test;

namespace {

// OkresTekst takes the quarter digit and the OKRES2 offset: -200, -100 and -50 name the first,
// second and third month of that quarter, 0 names the quarter itself, and any other offset or a
// non-digit quarter gives an empty text.
TEST(CurrentPeriodTexts, OkresTekst)
{
    // Each case is quarter, OKRES2 and the expected text; the third quarter's -100 ("sierpień")
    // shows the month is counted from the quarter's first month.
    const std::tuple<const char *, int, const char *> cases[] = {
        {"1", -200, "styczeń"},
        {"1", -100, "luty"},
        {"1", -50, "marzec"},
        {"1", 0, "kwart. 1"},
        {"2", -200, "kwiecień"},
        {"3", -100, "sierpień"},
        {"4", -200, "październik"},
        {"4", -50, "grudzień"},
        {"4", 0, "kwart. 4"},
        {"4", -75, ""},
        {"A", 0, ""},
        {"", 0, ""},
    };
    // The quarter and offset are streamed into the failure message, so a failing case says which
    // pair it was.
    for (const auto &[okres, okres2, text] : cases)
        EXPECT_EQ(OkresTekst(QString::fromLatin1(okres), okres2), QString::fromUtf8(text)) << okres << okres2;
}

// Periods of 2003 and 2004 opened here (one of 2005 by the sibling only), the local-government
// unit and the units served in them.
class CurrentPeriodTest : public BothBackendsTest
{
protected:
    // The fixture's database is created from the installation data directory.
    QString dataDir() const override { return QStringLiteral(PELLAR_DATA_DIR); }

    // The base SetUp opens the database for the current back end; everything after it writes rows
    // to it and then builds the object under test on them.
    void SetUp() override
    {
        BothBackendsTest::SetUp();
        // Without a database nothing below can run, so the fixture is left unbuilt.
        if (!m_database)
            return;
        // Each period row carries its key in OPZAM as the quarter digit followed by the offset
        // without its sign, padded to three digits: quarter 4 with OKRES2 -200 gives "4200", with
        // 0 gives "4000". The 2005 row is marked only "A" and is not among the years the first
        // test lists.
        const QStringList statements = {
            period("03", "1", 0, "AB", "1000", "2003-01-01", "2003-03-31"),
            period("03", "2", 0, "AB", "2000", "2003-04-01", "2003-06-30"),
            period("04", "4", -200, "B", "4200", "2004-10-01", "2004-10-31"),
            period("04", "4", -100, "B", "4100", "2004-11-01", "2004-11-30"),
            period("04", "4", -50, "B", "4050", "2004-12-01", "2004-12-31"),
            period("04", "4", 0, "B", "4000", "2004-10-01", "2004-12-31"),
            period("05", "1", 0, "A", "1000", "2005-01-01", "2005-03-31"),
            "insert into WomOBS (ROK, OKRES, OKRES2, ID_Wom, NAZWA, WK, PK, GK, GT, PT, ZWK, TYPWom, GMINA, "
            "POWIAT, "
            "WOJEWODZTWO) values ('04', '4', 0, 201000, 'bolesławiecki', '02', '01', '00', '3', '1', '0201', "
            "'P', "
            "'', 'bolesławiecki', 'dolnośląskie')",
            "insert into WomOBS (ROK, OKRES, OKRES2, ID_Wom, NAZWA, TYPWom) "
            "values ('03', '1', 0, 201000, 'Związek', 'Z')",
            unit("04", "4", 11, "111111111", "00011", "J"),
            unit("04", "4", 12, "222222222", "00012", "G"),
            unit("03", "1", 13, "333333333", "", "J"),
            "delete from ZqS_TYPOKR",
            due("X1", "4", "P", "0"),
            due("X2", "4", "GS", "0"),
            due("X3", "4", "S", "0"),
            due("U", "4", "P", "0"),
            due("X4", "1", "PW", "0"),
            due("X5", "4", "GMPWZ", "1"),
            due("U", "1", "Z", "0"),
        };
        // The statements run in list order, so the delete from ZqS_TYPOKR clears that table before
        // the due rows are added, and only these rows decide the due-kind and empty-report tests.
        for (const QString &sql : statements)
            execSql(db(), sql);

        // The parameter row has to be posted before CurrentPeriod is built: IDWOM ties the period
        // to the 201000 unit inserted above, and RIOW comes back as MemMain's RioW.
        defineFields(m_params, layouts::Params);
        m_params.open();
        m_params.append();
        m_params.fieldByName(QStringLiteral("IDWOM")).setValue(201000);
        m_params.fieldByName(QStringLiteral("RIOW")).setValue(QStringLiteral("Wrocław"));
        m_params.post();

        // CurrentPeriod is built on m_params, which stays a member so the KindsDueInThePeriod test
        // can edit it later.
        m_period = std::make_unique<CurrentPeriod>(m_params);
        // The counters let the tests tell whether an action announced a new unit or a new period,
        // and how many times.
        QObject::connect(m_period.get(), &CurrentPeriod::unitSelected, [this] { ++m_unitSelections; });
        QObject::connect(m_period.get(), &CurrentPeriod::periodSwitched, [this] { ++m_switches; });
        // open() comes before ChooseCurrentPeriod(), which selects the starting period that
        // StartsInTheLastPeriodOpenedHere checks.
        m_period->open();
        m_period->ChooseCurrentPeriod();
    }

    void TearDown() override
    {
        // The object is destroyed before the base class's TearDown runs.
        m_period.reset();
        BothBackendsTest::TearDown();
    }

    // The first arg call fills %1 and %2, the next one the lowest remaining marker %3 with the
    // integer, and the last one %4 to %7, so the order of the calls follows the markers.
    static QString period(const char *rok, const char *okres, int okres2, const char *opotw,
                          const char *opzam, const char *from, const char *to)
    {
        return QStringLiteral("insert into OKRESD (ROK, OKRES, OKRES2, OPOTW, OPZAM, DPOCZ, DKON) "
                              "values ('%1', '%2', %3, '%4', '%5', '%6', '%7')")
            .arg(QLatin1String(rok), QLatin1String(okres))
            .arg(okres2)
            .arg(QLatin1String(opotw), QLatin1String(opzam), QLatin1String(from), QLatin1String(to));
    }

    // %3 appears twice, so the unit's name repeats its key: unit 11 is written as "Jednostka 11".
    // Every unit is served by 201000 with the same territorial codes.
    static QString unit(const char *rok, const char *okres, int idZq, const char *regon, const char *regon2,
                        const char *typ)
    {
        return QStringLiteral(
                   "insert into ZqOBS (ROK, OKRES, OKRES2, ID_Zq, ID_Wom, NAZWA, REGON, REGON_2, WK, PK, "
                   "GK, GT, TYP_Zq) values ('%1', '%2', 0, %3, 201000, 'Jednostka %3', '%4', '%5', "
                   "'02', '01', '00', '3', '%6')")
            .arg(QLatin1String(rok), QLatin1String(okres))
            .arg(idZq)
            .arg(QLatin1String(regon), QLatin1String(regon2), QLatin1String(typ));
    }

    // The last argument is PRZEKPUSTE; "1" is the only value the EmptyReportApproval test expects
    // to allow approving an empty report.
    static QString due(const char *kind, const char *okres, const char *gmpw, const char *emptyAllowed)
    {
        return QStringLiteral("insert into ZqS_TYPOKR (TYPSPR, OKRES, OKRES2, GMPW, PRZEKPUSTE) "
                              "values ('%1', '%2', 0, '%3', '%4')")
            .arg(QLatin1String(kind), QLatin1String(okres), QLatin1String(gmpw), QLatin1String(emptyAllowed));
    }

    // Reads a field of MemMain as text; text and value are the only ways the tests look at the
    // current period.
    QString text(const char *field)
    {
        return m_period->MemMain().fieldByName(QLatin1String(field)).asString();
    }
    QVariant value(const char *field)
    {
        return m_period->MemMain().fieldByName(QLatin1String(field)).value();
    }

    // The table name passed here is the name the parameter table is known by.
    MemTable m_params{QStringLiteral("rxqrParams")};
    std::unique_ptr<CurrentPeriod> m_period;
    // Both counters start at zero before SetUp connects them, so the start itself is counted as
    // well.
    int m_unitSelections = 0;
    int m_switches = 0;
};

// Only the years with a period opened here are listed, and the last period of the last year,
// quarter 4 of 2004, becomes current.
TEST_P(CurrentPeriodTest, StartsInTheLastPeriodOpenedHere)
{
    // 2005 is left out: its only period carries OPOTW "A" and not the "B" the 2003 and 2004 rows
    // have.
    EXPECT_EQ(column(m_period->rxqrROK(), "ROK"), QStringList({"03", "04"}));
    EXPECT_EQ(column(m_period->rxqrROK(), "RokFull"), QStringList({"2003", "2004"}));
    // The three month rows of 2004 come first, in the order of their offsets, and the quarter row
    // last.
    EXPECT_EQ(column(m_period->rxqrOkresD(), "OkresTekst"),
              QStringList({"październik", "listopad", "grudzień", "kwart. 4"}));
    // the quarter comes after its months
    EXPECT_EQ(text("ROK"), QStringLiteral("04"));
    EXPECT_EQ(text("OKRES"), QStringLiteral("4"));
    EXPECT_EQ(value("Okres2").toInt(), 0);
    // OkresOkres2 joins OKRES and the three digits of the offset, here "4" and "000".
    EXPECT_EQ(text("OkresOkres2"), QStringLiteral("4000"));
    EXPECT_EQ(text("OkresNazwa"), QStringLiteral("IV kwartał"));
    EXPECT_EQ(value("DPOCZ").toDate(), QDate(2004, 10, 1));
    EXPECT_EQ(value("DKON").toDate(), QDate(2004, 12, 31));
    EXPECT_EQ(text("RioW"), QStringLiteral("Wrocław"));
    // IsYear2004OrLater follows ROK "04"; the selectors test shows it false once 2003 is current.
    EXPECT_TRUE(m_period->IsYear2004OrLater());
    // the local-government unit of the period
    EXPECT_EQ(value("ID_Wom").toInt(), 201000);
    EXPECT_EQ(text("NAZWA"), QStringLiteral("bolesławiecki"));
    EXPECT_EQ(text("TYPWom"), QStringLiteral("P"));
    EXPECT_EQ(text("ZWK"), QStringLiteral("0201"));
    EXPECT_EQ(text("TblTypNgmL"), QStringLiteral("m.-wiejska"));
    EXPECT_EQ(text("Wojewodztwo"), QStringLiteral("dolnośląskie"));
    EXPECT_EQ(text("Powiat"), QStringLiteral("bolesławiecki"));
    // the first unit served is the selected one
    EXPECT_EQ(value("ID_Zq").toInt(), 11);
    EXPECT_EQ(text("REGON"), QStringLiteral("111111111"));
    EXPECT_EQ(text("REGON_2"), QStringLiteral("00011"));
    EXPECT_EQ(m_period->memTemp().fieldByName(QStringLiteral("ID_Zq")).asInteger(), 11);
    // REGONPelny joins REGON and REGON_2: "111111111" and "00011" give "11111111100011"; unit 13
    // of 2003 is not in the 2004 list.
    EXPECT_EQ(column(m_period->rxqrZqObs(), "REGONPelny"), QStringList({"11111111100011", "22222222200012"}));
    // At least one selection is counted, without fixing how many the start makes.
    EXPECT_GE(m_unitSelections, 1);
    // what the other modules bind by name
    const SqlQuery::FieldSource source = m_period->memMainSource();
    EXPECT_EQ(source(QStringLiteral("ROK")).toString(), QStringLiteral("04"));
    EXPECT_EQ(source(QStringLiteral("ID_Zq")).toInt(), 11);
    EXPECT_FALSE(source(QStringLiteral("NoSuchField")).isValid());
}

// SelectYear and SelectPeriod only record a choice; SwitchPeriod with the matching selector moves
// to it and returns whether it did.
TEST_P(CurrentPeriodTest, SelectorsSwitchThePeriod)
{
    // The choice alone switches nothing; the switch below is the one counted.
    m_period->SelectYear(QStringLiteral("03"));
    EXPECT_TRUE(m_period->SwitchPeriod(PeriodSelector::Year));
    EXPECT_EQ(m_switches, 1);
    EXPECT_EQ(text("ROK"), QStringLiteral("03"));
    // Switching the year goes to that year's first period, here quarter 1 of 2003, and to the
    // union "Z" and its unit 13 served in that period.
    EXPECT_EQ(text("OKRES"), QStringLiteral("1")); // the first period of the year
    EXPECT_EQ(text("OkresOkres2"), QStringLiteral("1000"));
    EXPECT_EQ(value("DKON").toDate(), QDate(2003, 3, 31));
    EXPECT_FALSE(m_period->IsYear2004OrLater());
    EXPECT_EQ(text("TYPWom"), QStringLiteral("Z"));
    EXPECT_EQ(value("ID_Zq").toInt(), 13);

    // the period selector without a choice changes nothing
    EXPECT_FALSE(m_period->SwitchPeriod(PeriodSelector::Period));
    EXPECT_EQ(m_switches, 1);

    m_period->SelectYear(QStringLiteral("04"));
    EXPECT_TRUE(m_period->SwitchPeriod(PeriodSelector::Year));
    // The October row of 2004 shows "J" in OKRES with Okres2 0, while OkresOkres2 keeps its key
    // "4200".
    EXPECT_EQ(text("OKRES"), QStringLiteral("J")); // October, the first period opened in 2004
    EXPECT_EQ(value("Okres2").toInt(), 0);
    EXPECT_EQ(text("OkresOkres2"), QStringLiteral("4200"));
    EXPECT_EQ(text("OkresNazwa"), QStringLiteral("Październik"));

    // No 2004 row has the key "3000", so the choice is refused; "4050" is the December row.
    EXPECT_FALSE(m_period->SelectPeriod(QStringLiteral("3000")));
    ASSERT_TRUE(m_period->SelectPeriod(QStringLiteral("4050")));
    EXPECT_TRUE(m_period->SwitchPeriod(PeriodSelector::Period));
    EXPECT_EQ(text("OKRES"), QStringLiteral("L"));
    EXPECT_EQ(text("OkresOkres2"), QStringLiteral("4050"));
    EXPECT_EQ(value("DPOCZ").toDate(), QDate(2004, 12, 1));
    // Three switches: the year 2003, the year 2004 and the December period; the refused period
    // switch added none.
    EXPECT_EQ(m_switches, 3);
}

// SetCurrentPeriod takes a year and OKRES as the import's file gives them and returns false for a
// pair with no period opened here.
TEST_P(CurrentPeriodTest, TheImportMovesThePeriodToItsFilesYearAndPeriod)
{
    m_period->SelectYear(QStringLiteral("03"));
    ASSERT_TRUE(m_period->SwitchPeriod(PeriodSelector::Year));
    // The count before the import, so only the switch the import makes is measured.
    const int before = m_switches;
    // December 2004: another year and a month of its quarter
    EXPECT_TRUE(m_period->SetCurrentPeriod(QStringLiteral("04"), QStringLiteral("L")));
    EXPECT_EQ(text("ROK"), QStringLiteral("04"));
    EXPECT_EQ(text("OKRES"), QStringLiteral("L"));
    EXPECT_EQ(text("OkresOkres2"), QStringLiteral("4050"));
    EXPECT_EQ(value("DKON").toDate(), QDate(2004, 12, 31));
    EXPECT_GT(m_switches, before);
    // the same period again changes nothing; a period never opened here is not taken
    const int now = m_switches;
    // Asking for the current period again returns true but emits no switch; the two refused pairs
    // leave the period where it was.
    EXPECT_TRUE(m_period->SetCurrentPeriod(QStringLiteral("04"), QStringLiteral("L")));
    EXPECT_FALSE(m_period->SetCurrentPeriod(QStringLiteral("04"), QStringLiteral("A")));
    EXPECT_FALSE(m_period->SetCurrentPeriod(QStringLiteral("09"), QStringLiteral("1")));
    EXPECT_EQ(m_switches, now);
    EXPECT_EQ(text("ROK"), QStringLiteral("04"));
    EXPECT_EQ(text("OKRES"), QStringLiteral("L"));
}

// The import's preview: the file's period becomes current and the report's unit the selected one,
// or it is said that the unit is not served there.
TEST_P(CurrentPeriodTest, TheImportsPreviewSelectsTheReportsUnitInTheFilesPeriod)
{
    // One import preview: the file's year and period, the unit's key, whether it is found there,
    // and the REGON MemMain shows afterwards.
    struct Case
    {
        const char *rok, *okres;
        int idZq;
        bool found;
        const char *regon; // the selected unit's afterwards
    };
    // The cases run in order on one object, so a refused case leaves the unit of the case before
    // it: after unit 12 of 2004, both refusals still show "222222222".
    const Case cases[] = {
        {"03", "1", 13, true, "333333333"},
        {"04", "4", 12, true, "222222222"},
        {"04", "4", 13, false, "222222222"}, // served only in 2003
        {"09", "1", 11, false, "222222222"}, // a year never opened here
    };
    for (const Case &c : cases) {
        // A found unit also makes the file's period current and the unit the selected row of
        // rxqrZqObs.
        EXPECT_EQ(m_period->SelectImportUnit(QLatin1String(c.rok), QLatin1String(c.okres), c.idZq), c.found)
            << c.rok << "/" << c.okres << " " << c.idZq;
        EXPECT_EQ(text("REGON"), QLatin1String(c.regon)) << c.rok << "/" << c.okres << " " << c.idZq;
        if (c.found) {
            EXPECT_EQ(text("ROK"), QLatin1String(c.rok));
            EXPECT_EQ(text("OKRES"), QLatin1String(c.okres));
            EXPECT_EQ(value("ID_Zq").toInt(), c.idZq);
            EXPECT_EQ(m_period->rxqrZqObs().fieldByName(QStringLiteral("ID_Zq")).asInteger(), c.idZq);
        }
    }
}

// SelectUnit takes a unit of the current period's list and returns false for a key it does not
// hold.
TEST_P(CurrentPeriodTest, SelectingAUnitAndReopeningTheViews)
{
    const int before = m_unitSelections;
    // Selecting unit 12 writes it into MemMain and memTemp and emits unitSelected.
    ASSERT_TRUE(m_period->SelectUnit(12));
    EXPECT_EQ(value("ID_Zq").toInt(), 12);
    EXPECT_EQ(text("REGON"), QStringLiteral("222222222"));
    EXPECT_EQ(m_period->memTemp().fieldByName(QStringLiteral("ID_Zq")).asInteger(), 12);
    EXPECT_GT(m_unitSelections, before);
    // Unit 99 is not served in 2004, so nothing changes.
    EXPECT_FALSE(m_period->SelectUnit(99));

    // The report list has to be open before the new rows are written, so that ReopenPeriodViews
    // below reads them into the open views.
    m_period->OpenReportList();
    execSql(db(), QStringLiteral("insert into ZqOBS (ROK, OKRES, OKRES2, ID_Zq, ID_Wom, WK, PK, GK, GT) "
                                 "values ('04', '4', 0, 10, 201000, '02', '01', '00', '3')"));
    execSql(db(), QStringLiteral(
                      "insert into ZqSPRAWAKT (ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, PODTYP, WERSJA) "
                      "values (10, 201000, '04', '4', 0, 'D', 0, 0)"));
    // Reopening reads the new unit 10 into the unit list, three units in all, and keeps the unit
    // already chosen.
    m_period->ReopenPeriodViews();
    // The list now holds units 11, 12 and 10.
    EXPECT_EQ(m_period->rxqrZqObs().recordCount(), 3);
    EXPECT_EQ(value("ID_Zq").toInt(), 12); // the unit chosen stays
    ASSERT_TRUE(m_period->SelectUnit(10));
    EXPECT_EQ(column(m_period->reportList().table(), "TYPSPR"), QStringList({"D"}));
}

// IsKindDueInPeriod answers for a report kind and a period; an empty period stands for the current
// one.
TEST_P(CurrentPeriodTest, KindsDueInThePeriod)
{
    struct Case
    {
        const char *kind;
        const char *period;
        bool due;
    };
    // The current unit type is "P": X1 and X5 list it and are due, X2 and X3 do not. X4 is written
    // for period "1" only, "U" is not due in 2004 although it lists "P", and "x1" does not match
    // "X1".
    const Case cases[] = {
        {"X1", "", true},  {"X2", "", false}, {"X3", "", false},  {"X5", "", true},
        {"U", "", false}, // not due from 2004 on
        {"X4", "", false}, {"X4", "1", true}, {"X1", "1", false}, {"x1", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + "/" + c.period);
        EXPECT_EQ(m_period->IsKindDueInPeriod(QString::fromLatin1(c.kind), QString::fromLatin1(c.period)),
                  c.due);
    }

    // the unit 10381 also sees the kinds marked "S", once the query is read anew
    m_params.edit();
    // The unit 10381 is changed in the parameter row only; OpenKindsDueQuery has to be called
    // before the answers follow it.
    m_params.fieldByName(QStringLiteral("IDWOM")).setValue(10381);
    m_params.post();
    // With the query read anew, X2 and X3 are due as well as X1.
    EXPECT_TRUE(m_period->OpenKindsDueQuery());
    EXPECT_TRUE(m_period->IsKindDueInPeriod(QStringLiteral("X3")));
    EXPECT_TRUE(m_period->IsKindDueInPeriod(QStringLiteral("X2")));
    EXPECT_TRUE(m_period->IsKindDueInPeriod(QStringLiteral("X1")));

    // 2003: the lost-income application is due where the table says so
    m_period->SelectYear(QStringLiteral("03"));
    // The switch to 2003 makes the union "Z" current, and the U row written for quarter 1 and "Z"
    // makes that kind due.
    m_period->SwitchPeriod(PeriodSelector::Year);
    EXPECT_TRUE(m_period->IsKindDueInPeriod(QStringLiteral("U")));
}

// CanApproveEmptyReport answers from PRZEKPUSTE of the kind's row or, for a union, with no row at
// all.
TEST_P(CurrentPeriodTest, EmptyReportApproval)
{
    // X5's row allows it outright.
    EXPECT_TRUE(m_period->CanApproveEmptyReport(QStringLiteral("X5")));  // PRZEKPUSTE "1"
    EXPECT_FALSE(m_period->CanApproveEmptyReport(QStringLiteral("X1"))); // "0", unit type "P"
    EXPECT_FALSE(m_period->CanApproveEmptyReport(QStringLiteral("X9"))); // no row
    m_period->SelectYear(QStringLiteral("03"));
    m_period->SwitchPeriod(PeriodSelector::Year);
    // In 2003 the current unit type is "Z", and X9, with no row, may be approved empty.
    EXPECT_TRUE(m_period->CanApproveEmptyReport(QStringLiteral("X9"))); // a union ("Z") may
}

// Report dates are measured against the current period, quarter 4 of 2004 ending on 2004-12-31.
TEST_P(CurrentPeriodTest, ReportDatesOfTheCurrentPeriod)
{
    // The default is the first moment after the period: 2004-12-20 gives 2005-01-01 at midnight,
    // the day after DKON.
    EXPECT_EQ(m_period->DefaultReportDate(QDateTime(QDate(2004, 12, 20), QTime(9, 0))),
              QDateTime(QDate(2005, 1, 1), QTime(0, 0)));
    // Noon of the last day is still inside the period and is refused as before its end.
    EXPECT_EQ(m_period->CheckReportDate(QDateTime(QDate(2004, 12, 31), QTime(12, 0))),
              kReportDateBeforePeriodEnd);
    // 2011-01-31 at noon is the last of these dates accepted; 2011-02-01 at midnight is already
    // refused as too late.
    EXPECT_EQ(m_period->CheckReportDate(QDateTime(QDate(2011, 1, 31), QTime(12, 0))), QString());
    EXPECT_EQ(m_period->CheckReportDate(QDateTime(QDate(2011, 2, 1), QTime(0, 0))), kReportDateTooLate);
}

// OpenZqDopAkt gives the register row of the selected unit that covers the end of the current
// period.
TEST_P(CurrentPeriodTest, UnitRegisterRowAtThePeriodEnd)
{
    // Unit 11 gets a history row ending 2004-12-30 and a current one from 2004-12-31, so only the
    // second covers the period's end of 2004-12-31.
    for (const char *sql : {
             "insert into ZqDOP (ID_Zq, ID_Wom, HISTORIA, URZAD, REGON, PRZEWZARZ, DPOCZ, DKON) "
             "values (11, 201000, 1, 'Szkoła stara', '111111111', 'Kowalski', '2003-01-01', '2004-12-30')",
             "insert into ZqDOP (ID_Zq, ID_Wom, HISTORIA, URZAD, REGON, PRZEWZARZ, SKARNIK, UWAGI, DPOCZ, "
             "DKON) "
             "values (11, 201000, 0, 'Szkoła nowa', '111111111', 'Nowak', 'Wiśniewska', 'Adresat', "
             "'2004-12-31', "
             "'2080-12-31')",
         })
        execSql(db(), QString::fromUtf8(sql));
    // The returned table holds the chosen row, with UWAGI shown as AdresatZq.
    MemTable &unit = m_period->OpenZqDopAkt();
    // One row: the history row ends one day before the period does.
    ASSERT_EQ(unit.recordCount(), 1);
    EXPECT_EQ(unit.fieldByName(QStringLiteral("URZAD")).asString(), QStringLiteral("Szkoła nowa"));
    EXPECT_EQ(unit.fieldByName(QStringLiteral("SKARNIK")).asString(), QStringLiteral("Wiśniewska"));
    EXPECT_EQ(unit.fieldByName(QStringLiteral("AdresatZq")).asString(), QStringLiteral("Adresat"));

    // Unit 12 has no register rows, so after selecting it the table is empty.
    ASSERT_TRUE(m_period->SelectUnit(12));
    EXPECT_EQ(m_period->OpenZqDopAkt().recordCount(), 0);
}

// Instantiates the parameterised cases of CurrentPeriodTest; a TEST_P that is never instantiated
// does not run.
PELLAR_ON_BOTH_BACKENDS(CurrentPeriodTest);

} // namespace
