/*
 * Tests the period-opening wizard against a real database on both backends. The pure tests check
 * how choice items map to OKRESD keys and which report kinds each unit type plans. The database
 * tests follow the wizard's path: ProposeNextPeriod gives a choice, DecideFinish decides whether
 * to go on or take over a sibling's row, and OpenChosenPeriod writes OKRESD/OKRES, the served
 * units in ZqOBS and WomOBS, and the plan pointers in ZqSPRAWAKT. Triggers that abort inserts, and
 * a child program killed at each commit, check that a cut-short opening leaves the period unopened
 * and that opening it again completes it without duplicates.
 */
#include "core/dmSprawZq.h"
#include "registry/NewPeriod.h"
#include "registry/PeriodInit.h"
#include "shell/PeriodHelpers.h"
#include "platform/data/Transaction.h"

#include <QProcess>

#include "RegistryFixture.h"

using namespace pellar;
using namespace pellar::test;

namespace {

// Lists the kinds planned for one unit and period. Only pointer rows still at WERSJA -1 count, so
// reports that PeriodCopyTest sets to 0 drop out. The order by TYPSPR keeps the list comparable
// with fixed expected lists.
QStringList plannedKinds(int idZq, const QString &year, const QString &code)
{
    SqlQuery q(mainDatabase(), QStringLiteral("select TYPSPR from ZqSPRAWAKT where ID_Zq=:ID and ROK=:R and "
                                              "OKRES=:O and WERSJA=-1 order by TYPSPR"));
    q.setParam(QStringLiteral("ID"), idZq);
    q.setParam(QStringLiteral("R"), year);
    q.setParam(QStringLiteral("O"), code);
    q.exec();
    QStringList kinds;
    while (q.next())
        kinds << q.string(QStringLiteral("TYPSPR"));
    return kinds;
}

// Writes an OKRESD row directly, without running an opening, to stage what ProposeNextPeriod and
// DecideFinish read. An opening here writes OPOTW "B" (see FirstPeriodOfAFreshDatabase), and "A"
// stages a row of the sibling installation. TYPOKRESU is fixed at 'X' so a later test can tell
// that a taken-over row was not rewritten.
void insertOkresD(const QString &year, const QString &quarter, int sub, const QString &opOtw)
{
    SqlQuery q(mainDatabase(), QStringLiteral("insert into OKRESD (ROK, OKRES, OKRES2, TYPOKRESU, OPOTW, DPOCZ, DKON) "
                                              "values (:R, :O, :S, 'X', :B, :A, :E)"));
    // The month code of the sub-period gives the first and last day, so both date parameters wait
    // for it.
    const QString code = SubPeriodToMonthCode(quarter, sub);
    q.setParam(QStringLiteral("R"), year);
    q.setParam(QStringLiteral("O"), quarter);
    q.setParam(QStringLiteral("S"), sub);
    q.setParam(QStringLiteral("B"), opOtw);
    q.setParam(QStringLiteral("A"), PeriodFirstDay(year, code));
    q.setParam(QStringLiteral("E"), PeriodLastDay(year, code));
    q.exec();
}

using PeriodInitTest = RegistryTest;

// Each case round-trips item to key and back and checks the key text. Items 0–3 are quarters with
// sub 0, and items 4–15 are months, with sub -200, -100 and -50 for the first, second and third
// month of a quarter. For example, item 6 gives quarter "1" and sub -50, and the key text joins
// them as "1050".
TEST(PeriodChoice, ItemsMapToTheKeysOfOkresD)
{
    struct Case
    {
        int item;
        const char *quarter;
        int sub;
        const char *key;
    };
    const Case cases[] = {{0, "1", 0, "1000"},     {3, "4", 0, "4000"},    {4, "1", -200, "1200"},
                          {5, "1", -100, "1100"},  {6, "1", -50, "1050"},  {7, "2", -200, "2200"},
                          {15, "4", -50, "4050"}};
    for (const Case &c : cases) {
        const PeriodChoiceKey key = PeriodChoiceToKey(c.item);
        EXPECT_EQ(key.quarter, QLatin1String(c.quarter)) << c.item;
        EXPECT_EQ(key.subPeriod, c.sub) << c.item;
        EXPECT_EQ(PeriodKeyToChoice(key.quarter, key.subPeriod), c.item);
        EXPECT_EQ(PeriodKeyText(key.quarter, key.subPeriod), QLatin1String(c.key));
    }
    // Sixteen items hold four quarters followed by twelve months, so index 15 is December. YearKey
    // keeps the last two digits of the year.
    EXPECT_EQ(PeriodChoiceItems().size(), 16);
    EXPECT_EQ(PeriodChoiceItems().at(15), QStringLiteral("12 Grudzień"));
    EXPECT_EQ(YearKey(2004), QStringLiteral("04"));
}

// IsKindPlannedForUnit is checked for kind, gmpw string, unit type and local id, with the same "G"
// passed every time. D is planned for type J and an empty type, but not for G or B. BILL is
// planned only for G, BILJ for B with "GMPWZ" but not "PW", and X with "S" only for the one local
// id, as the cases show.
TEST(PeriodChoice, KindsPlannedByUnitType)
{
    struct Case
    {
        const char *kind, *gmpw, *unitType;
        int localId;
        bool planned;
    };
    const Case cases[] = {
        {"D", "GMPWZ", "J", 1, true},     {"D", "GMPWZ", "", 1, true},       {"RB30", "GMPWZ", "J", 1, false},
        {"PRBN", "GMPWZ", "J", 1, false}, {"BILL", "GMPWZR", "J", 1, false}, {"BILL", "GMPWZR", "G", 1, true},
        {"RB30", "RGMPWZ", "G", 1, true}, {"D", "GMPWZ", "G", 1, false},     {"BILJ", "GMPWZ", "B", 1, true},
        {"D", "GMPWZ", "B", 1, false},    {"BILJ", "PW", "B", 1, false},     {"X", "S", "J", 10381, true},
        {"X", "S", "J", 1, false},        {"X", "SR", "J", 10381, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsKindPlannedForUnit(QLatin1String(c.kind), QLatin1String(c.gmpw), QLatin1String(c.unitType),
                                       QStringLiteral("G"), c.localId),
                  c.planned)
            << c.kind << " " << c.gmpw << " " << c.unitType;
}

TEST_P(PeriodInitTest, FirstPeriodOfAFreshDatabase)
{
    // m_ready is false when the fixture could not prepare its backend, and each database test then
    // passes without checking anything.
    if (!m_ready)
        return;
    addUnit(1, QStringLiteral("Szkoła Podstawowa nr 1"), QStringLiteral("351556080"), QDate(2002, 1, 1));
    // Unit 2 has type B, so only BILJ can be planned for it. The type-G unit 90000 is counted
    // among the served units but plans nothing in January.
    addUnit(2, QStringLiteral("Zakład Gospodarki Komunalnej"), QStringLiteral("351556097"), QDate(2003, 1, 15),
            QDate(2080, 12, 31), QStringLiteral("B"), 0, QStringLiteral("N"));
    addUnit(3, QStringLiteral("Zlikwidowany przedszkole"), QStringLiteral("351556105"), QDate(2000, 1, 1),
            QDate(2003, 1, 30));
    addUnit(4, QStringLiteral("Powstała w lutym"), QStringLiteral("351556112"), QDate(2003, 2, 1));
    addUnit(90000, QStringLiteral("Grupa oświaty"), QStringLiteral("000000000"), QDate(2003, 1, 1),
            QDate(2080, 12, 31), QStringLiteral("G"));

    // Nothing is opened yet, so the proposal must come from the units alone; here it is January
    // 2003.
    EXPECT_FALSE(dtmMainZq().period().HasOpenedPeriod());
    const PeriodChoice choice = ProposeNextPeriod();
    EXPECT_EQ(choice.year, 2003);
    EXPECT_EQ(PeriodChoiceItems().at(choice.item), QStringLiteral("01 Styczeń"));
    // The false argument means no sibling installation is waited for, so a fresh period goes ahead
    // as a new row rather than a takeover.
    const FinishDecision decision = DecideFinish(choice, false);
    ASSERT_TRUE(decision.proceed);
    EXPECT_FALSE(decision.takeOverExisting);
    OpenChosenPeriod(choice, false, false, false);

    // A month opening stores its key text in OPZAM, marks OKRESD with TYPOKRESU 'M' and OPOTW "B",
    // and leaves OKRES empty. The quarter opening in the next test does write OKRES.
    EXPECT_EQ(text(QStringLiteral("select OPZAM from OKRESD where ROK='03' and OKRES='1' and OKRES2=-200")),
              QStringLiteral("1200"));
    EXPECT_EQ(text(QStringLiteral("select TYPOKRESU from OKRESD")), QStringLiteral("M"));
    EXPECT_EQ(text(QStringLiteral("select OPOTW from OKRESD")), QStringLiteral("B"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from OKRES")), 0);
    // Served units and WomOBS rows are filed under the month code; January is 'A'.
    EXPECT_EQ(text(QStringLiteral("select GMINA from WomOBS where ROK='03' and OKRES='A' and OKRES2=0")),
              QStringLiteral("Wieliczka"));
    EXPECT_EQ(text(QStringLiteral("select POWIAT from WomOBS")), QStringLiteral("wielicki"));
    EXPECT_EQ(text(QStringLiteral("select WOJEWODZTWO from WomOBS")), QStringLiteral("MAŁOPOLSKIE"));

    // Valid on 31 January: 1, 2 and the group; 3 ended before, 4 starts later.
    SqlQuery served(mainDatabase(), QStringLiteral("select ID_Zq, NAZWA from ZqOBS where ROK='03' and OKRES='A' order by ID_Zq"));
    served.exec();
    QList<int> ids;
    while (served.next())
        ids << served.integer(QStringLiteral("ID_Zq"));
    EXPECT_EQ(ids, (QList<int>{1, 2, 90000}));
    EXPECT_EQ(text(QStringLiteral("select NAZWA from ZqOBS where ID_Zq=1")), QStringLiteral("Szkoła Podstawowa nr 1"));

    EXPECT_EQ(plannedKinds(1, QStringLiteral("03"), QStringLiteral("A")), (QStringList{"D", "W"}));
    EXPECT_TRUE(plannedKinds(2, QStringLiteral("03"), QStringLiteral("A")).isEmpty()); // BILJ is not due in January
    EXPECT_TRUE(plannedKinds(90000, QStringLiteral("03"), QStringLiteral("A")).isEmpty());

    // After opening, the in-memory main record shows the new period: the year key, the month code,
    // the key text and the last day. The served-units query holds the same three units as ZqOBS.
    MemTable &memMain = dtmMainZq().MemMain();
    EXPECT_EQ(memMain.fieldByName(QStringLiteral("ROK")).asString(), QStringLiteral("03"));
    EXPECT_EQ(memMain.fieldByName(QStringLiteral("OKRES")).asString(), QStringLiteral("A"));
    EXPECT_EQ(memMain.fieldByName(QStringLiteral("OkresOkres2")).asString(), QStringLiteral("1200"));
    EXPECT_EQ(memMain.fieldByName(QStringLiteral("DKON")).asDate(), QDate(2003, 1, 31));
    EXPECT_EQ(dtmMainZq().period().rxqrZqObs().recordCount(), 3);

    // The next proposal is February; choosing January again is refused.
    EXPECT_EQ(PeriodChoiceItems().at(ProposeNextPeriod().item), QStringLiteral("02 Luty"));
    // The same choice passed again is refused with kPeriodAlreadyOpened instead of being opened
    // twice.
    const FinishDecision again = DecideFinish(choice, false);
    EXPECT_FALSE(again.proceed);
    EXPECT_EQ(again.message, kPeriodAlreadyOpened);
}

TEST_P(PeriodInitTest, FourthQuarterPlansByUnitKindAndRunsTwiceWithoutDuplicates)
{
    if (!m_ready)
        return;
    addUnit(1, QStringLiteral("Szkoła"), QStringLiteral("351556080"), QDate(2004, 1, 1));
    addUnit(2, QStringLiteral("Bilansowa"), QStringLiteral("351556097"), QDate(2004, 1, 1), QDate(2080, 12, 31),
            QStringLiteral("B"), 0, QStringLiteral("N"));
    addUnit(90000, QStringLiteral("Grupa"), QStringLiteral("000000000"), QDate(2004, 1, 1), QDate(2080, 12, 31),
            QStringLiteral("G"));
    // Quarter 4 with sub 0 is the whole quarter. It returns inserted with DKON on 31 December,
    // writes OKRES with key "4000", and marks OKRESD with 'K'.
    const OpenedPeriod opened = InitReportingPeriod(QStringLiteral("04"), QStringLiteral("4"), 0, false, false, false);
    EXPECT_TRUE(opened.inserted);
    EXPECT_EQ(opened.DKON, QDate(2004, 12, 31));
    EXPECT_EQ(text(QStringLiteral("select OPZAM from OKRES where ROK='04' and OKRES='4'")), QStringLiteral("4000"));
    EXPECT_EQ(text(QStringLiteral("select TYPOKRESU from OKRESD where ROK='04' and OKRES='4'")), QStringLiteral("K"));

    // In the fourth quarter, the default unit plans six kinds, the type-B unit only BILJ and the
    // group only BILL.
    EXPECT_EQ(plannedKinds(1, QStringLiteral("04"), QStringLiteral("4")), (QStringList{"BILJ", "D", "N", "P", "W", "Z"}));
    EXPECT_EQ(plannedKinds(2, QStringLiteral("04"), QStringLiteral("4")), (QStringList{"BILJ"}));
    EXPECT_EQ(plannedKinds(90000, QStringLiteral("04"), QStringLiteral("4")), (QStringList{"BILL"}));

    // The counts are taken before AddPeriodUnits runs again, so equal counts afterwards show that
    // the second run added no units, pointers or headers.
    const int pointers = scalar(QStringLiteral("select count(*) from ZqSPRAWAKT"));
    const int headers = scalar(QStringLiteral("select count(*) from ZqSPRAWOZD"));
    AddPeriodUnits(QStringLiteral("04"), QStringLiteral("4"), 0, QDate(2004, 12, 31), false, false);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqOBS")), 3);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqSPRAWAKT")), pointers);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqSPRAWOZD")), headers);

    // The third month of the fourth quarter.
    InitReportingPeriod(QStringLiteral("04"), QStringLiteral("4"), -50, false, false, false);
    EXPECT_EQ(text(QStringLiteral("select OPZAM from OKRESD where OKRES2=-50")), QStringLiteral("4050"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqOBS where OKRES='L'")), 3);
}

TEST_P(PeriodInitTest, ProposalFollowsTheLastPeriodOpenedHere)
{
    if (!m_ready)
        return;
    // With only quarter 4 of 2004 opened here, the proposal moves to January (item 4) of 2005.
    insertOkresD(QStringLiteral("04"), QStringLiteral("4"), 0, QStringLiteral("B"));
    PeriodChoice c = ProposeNextPeriod();
    EXPECT_EQ(c.year, 2005);
    EXPECT_EQ(c.item, 4);
    // The table is emptied so the second scenario does not see the quarter-4 row.
    execSql(mainDatabase(), QStringLiteral("delete from OKRESD"));
    insertOkresD(QStringLiteral("04"), QStringLiteral("2"), -100, QStringLiteral("B"));
    insertOkresD(QStringLiteral("04"), QStringLiteral("2"), -50, QStringLiteral("B"));
    insertOkresD(QStringLiteral("04"), QStringLiteral("3"), 0, QStringLiteral("A")); // the sibling's only
    // The two months of quarter 2 opened here lead to a proposal of II kwartał 2004. The quarter-3
    // row marked "A" belongs to the sibling and does not move the proposal.
    c = ProposeNextPeriod();
    EXPECT_EQ(c.year, 2004);
    EXPECT_EQ(PeriodChoiceItems().at(c.item), QStringLiteral("II kwartał"));
}

TEST_P(PeriodInitTest, APeriodOfTheSiblingIsTakenOverAndJointInstallationsWaitForIt)
{
    if (!m_ready)
        return;
    // The sibling has opened quarter 2 in both OKRESD and OKRES.
    insertOkresD(QStringLiteral("04"), QStringLiteral("2"), 0, QStringLiteral("A"));
    execSql(mainDatabase(), QStringLiteral("insert into OKRES (ROK, OKRES, OKRES2, TYPOKRESU, OPOTW) values ('04', '2', 0, 'K', 'A')"));
    const PeriodChoice quarter{2004, 1};
    // A joint installation (true) that finds the sibling's row takes it over instead of writing a
    // new one.
    const FinishDecision take = DecideFinish(quarter, true);
    ASSERT_TRUE(take.proceed);
    EXPECT_TRUE(take.takeOverExisting);
    OpenChosenPeriod(quarter, true, false, false);
    // The takeover appends "B" to OPOTW in both tables, giving "AB". It keeps the staged TYPOKRESU
    // 'X' and writes no WomOBS rows.
    EXPECT_EQ(text(QStringLiteral("select OPOTW from OKRESD where ROK='04' and OKRES='2'")), QStringLiteral("AB"));
    EXPECT_EQ(text(QStringLiteral("select TYPOKRESU from OKRESD where ROK='04' and OKRES='2'")), QStringLiteral("X"));
    EXPECT_EQ(text(QStringLiteral("select OPOTW from OKRES where ROK='04' and OKRES='2'")), QStringLiteral("AB"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from WomOBS")), 0);

    // Quarter 3 (item 2) has no sibling row, so a joint installation must wait. A standalone one
    // may open it.
    const FinishDecision missing = DecideFinish(PeriodChoice{2004, 2}, true);
    EXPECT_FALSE(missing.proceed);
    EXPECT_EQ(missing.message, kPeriodNotOpenedBySibling);
    EXPECT_TRUE(DecideFinish(PeriodChoice{2004, 2}, false).proceed);
}

TEST_P(PeriodInitTest, GroupMembershipsOfTheCurrentPeriodAreCopiedOnce)
{
    if (!m_ready)
        return;
    addUnit(1, QStringLiteral("Szkoła"), QStringLiteral("351556080"), QDate(2004, 1, 1));
    addUnit(90000, QStringLiteral("Grupa"), QStringLiteral("000000000"), QDate(2004, 1, 1), QDate(2080, 12, 31),
            QStringLiteral("G"));
    // Opening January first gives the membership row a current period 'A' to copy from.
    OpenChosenPeriod(PeriodChoice{2004, 4}, false, false, false);
    execSql(mainDatabase(), QStringLiteral("insert into ZqGRUPS (ID_GRUPY, ID_Zq, ROK, OKRES, OKRES2, ID_Wom) "
                                           "values (90000, 1, '04', 'A', 0, %1)").arg(kTestWom));
    // Sub -100 of quarter 1 is February, code 'B'. The second call must find the row already
    // there, so exactly one copy remains.
    CopyGroupMembersToPeriod(QStringLiteral("04"), QStringLiteral("1"), -100);
    CopyGroupMembersToPeriod(QStringLiteral("04"), QStringLiteral("1"), -100);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqGRUPS where OKRES='B' and OKRES2=0 and ID_GRUPY=90000 and ID_Zq=1")), 1);
}

// A plan that cannot be written (as a killed program or a full disk would leave it): the period
// is not opened, it stays the one proposed, and opening it again completes it.
TEST_P(PeriodInitTest, AnOpeningCutShortLeavesThePeriodToBeOpenedAgain)
{
    if (!m_ready)
        return;
    addUnit(1, QStringLiteral("Szkoła"), QStringLiteral("351556080"), QDate(2004, 1, 1));
    // Each backend needs its own trigger syntax. Both make every insert into ZqSPRAWAKT fail:
    // SQLite through raise(abort), the other through a division by zero.
    const bool sqlite = GetParam() == Backend::Sqlite;
    execSql(mainDatabase(), sqlite ? QStringLiteral("create trigger T_CUT before insert on ZqSPRAWAKT "
                                                    "begin select raise(abort, 'cut short'); end")
                                   : QStringLiteral("create trigger T_CUT for ZqSPRAWAKT before insert as "
                                                    "declare x integer; begin x = 1 / 0; end"));
    const PeriodChoice january{2004, 4};
    // The opening must throw a DatabaseError whose operator message begins with kPeriodNotOpened.
    // Returning normally is itself a failure.
    try {
        OpenChosenPeriod(january, false, false, false);
        ADD_FAILURE() << "the plan of reports cannot be written";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.operatorMessage().startsWith(kPeriodNotOpened)) << e.operatorMessage().toStdString();
    }
    // The trigger is dropped before the checks so that the second opening can write.
    execSql(mainDatabase(), QStringLiteral("drop trigger T_CUT"));

    // Nothing of the first attempt remains: no OKRESD row and no pointers. The proposal and
    // DecideFinish treat January as never opened.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from OKRESD")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqSPRAWAKT")), 0);
    EXPECT_EQ(PeriodChoiceItems().at(ProposeNextPeriod().item), QStringLiteral("01 Styczeń"));
    const FinishDecision again = DecideFinish(january, false);
    ASSERT_TRUE(again.proceed) << again.message.toStdString();

    // Dialogs are cleared so that only those raised by the second opening count. It must complete
    // without showing any.
    m_dialogs->clear();
    OpenChosenPeriod(january, false, false, false);
    EXPECT_TRUE(m_dialogs->texts().isEmpty()) << m_dialogs->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(text(QStringLiteral("select OPOTW from OKRESD where ROK='04' and OKRES='1' and OKRES2=-200")),
              QStringLiteral("B"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqOBS where ROK='04' and OKRES='A'")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from WomOBS where ROK='04' and OKRES='A'")), 1);
    EXPECT_EQ(plannedKinds(1, QStringLiteral("04"), QStringLiteral("A")), (QStringList{"D", "W"}));
}

// II kwartał 2004 opened, with the unit's Rb-50 and Rb-27ZZ entries and their reports begun with
// rows, ready to be planned and copied into III kwartał.
class PeriodCopyTest : public RegistryTest
{
protected:
    // Opens II kwartał (item 1) with kRightInitPeriodOption granted. It plans RB50 and RBZZ
    // through ZqSPRAWPLAN entries keyed by PODTYP, then lets CreatePlannedReports build their
    // pointers and headers.
    void SetUp() override
    {
        RegistryTest::SetUp();
        // The base SetUp may have failed to reach the database. The tests then see m_ready false
        // and return.
        if (!m_ready)
            return;
        grant(kRightInitPeriodOption);
        addUnit(1, QStringLiteral("Urząd Miasta"), QStringLiteral("351556080"), QDate(2004, 1, 1));
        OpenChosenPeriod(PeriodChoice{2004, 1}, false, false, false);
        for (const char *kind : {"RB50", "RBZZ"})
            insertReturningKey(mainDatabase(), QStringLiteral("ZqSPRAWPLAN"), QStringLiteral("PODTYP"),
                               {{QStringLiteral("ID_Zq"), 1},
                                {QStringLiteral("ID_Wom"), kTestWom},
                                {QStringLiteral("ROK"), QStringLiteral("04")},
                                {QStringLiteral("KWARTAL"), QStringLiteral("2")},
                                {QStringLiteral("OKRES2"), 0},
                                {QStringLiteral("TYPSPR"), QLatin1String(kind)},
                                {QStringLiteral("VAL1"), QStringLiteral("85")},
                                {QStringLiteral("VAL3"), QStringLiteral("85/02")}});
        CreatePlannedReports(QStringLiteral("04"), QStringLiteral("2"));
        // Moving both kinds to WERSJA 0 treats their reports as begun, so plannedKinds no longer
        // lists them and the copy has real rows to carry over.
        execSql(mainDatabase(), QStringLiteral("update ZqSPRAWAKT set WERSJA=0 where TYPSPR in ('RB50','RBZZ')"));
        execSql(mainDatabase(), QStringLiteral("update ZqSPRAWOZD set WERSJA=0 where TYPSPR in ('RB50','RBZZ')"));
        // The report ids link the rows inserted below. The asserts stop SetUp if
        // CreatePlannedReports made no report of either kind.
        const int rb50 = scalar(QStringLiteral("select IDSPRAW from ZqSPRAWAKT where TYPSPR='RB50'"));
        const int rbzz = scalar(QStringLiteral("select IDSPRAW from ZqSPRAWAKT where TYPSPR='RBZZ'"));
        ASSERT_GT(rb50, 0);
        ASSERT_GT(rbzz, 0);
        // RB50 gets two rows and RBZZ one, so a correct copy into quarter 3 shows counts 2 and 1.
        for (const char *par : {"2010", "2030"})
            execSql(mainDatabase(), QStringLiteral("insert into ZqRB50 (IDSPRAW, CZESC, SYMBOL, DZIAL, ROZDZIAL, STATUS, "
                                                   "PAR, KW1, KW2) values (%1, '85', 'D', '852', '85203', '0', '%2', "
                                                   "1000, 400)")
                                        .arg(rb50)
                                        .arg(QLatin1String(par)));
        execSql(mainDatabase(), QStringLiteral("insert into ZqRBZZ (IDSPRAW, CZESC, DZIAL, ROZDZIAL, STATUS, PAR, R1, "
                                               "R4) values (%1, '85', '852', '85203', '0', '0970', 500, 200)")
                                    .arg(rbzz));
    }

    // What III kwartał holds: its plan entries, reports and copied rows, and the pointers whose plan
    // entry is missing.
    QStringList quarter3()
    {
        // Nine counts in fixed order. Index 0 is plan entries, 1 pointers, 2 headers, 3 RB50/RBZZ
        // pointers, 4 RB50 rows, 5 RBZZ rows, 6 pointers without a plan entry, 7 served units and
        // 8 OKRESD rows. Tests compare slices such as mid(3, 4).
        QStringList out;
        for (const char *sql :
             {"select count(*) from ZqSPRAWPLAN where ROK='04' and KWARTAL='3'",
              "select count(*) from ZqSPRAWAKT where ROK='04' and OKRES='3'",
              "select count(*) from ZqSPRAWOZD where ROK='04' and OKRES='3'",
              "select count(*) from ZqSPRAWAKT where ROK='04' and OKRES='3' and TYPSPR in ('RB50','RBZZ')",
              "select count(*) from ZqRB50 r join ZqSPRAWOZD s on s.IDSPRAW=r.IDSPRAW where s.ROK='04' and s.OKRES='3'",
              "select count(*) from ZqRBZZ r join ZqSPRAWOZD s on s.IDSPRAW=r.IDSPRAW where s.ROK='04' and s.OKRES='3'",
              "select count(*) from ZqSPRAWAKT a where a.ROK='04' and a.OKRES='3' and a.TYPSPR in ('RB50','RBZZ') and "
              "not exists (select 1 from ZqSPRAWPLAN p where p.PODTYP=a.PODTYP)",
              "select count(*) from ZqOBS where ROK='04' and OKRES='3'",
              "select count(*) from OKRESD where ROK='04' and OKRES='3'"})
            out << QString::number(scalar(QString::fromLatin1(sql)));
        return out;
    }
};

#ifdef PELLAR_PERIOD_OPENING_CHILD
// The program killed (SIGKILL) at its n-th commit while it opens III kwartał, then started again:
// the period is not opened, and opening it again ends with one plan entry, one report and one
// copy of each, whatever n.
TEST_P(PeriodCopyTest, AProgramKilledAtAnyCommitOfTheOpeningLeavesOneCopyAfterTheNextOpening)
{
    if (!m_ready)
        return;
    const PeriodChoice quarter3Choice{2004, 2};
    int commits = 0;
    {
        // The destructor clears the before-commit hook when the block ends, so the openings inside
        // the loop below are not counted.
        struct Hook
        {
            ~Hook() { Transaction::setBeforeCommit({}); }
        } unhook;
        Transaction::setBeforeCommit([&] { ++commits; });
        // An uninterrupted opening with both copy flags set counts its commits and gives the
        // reference state.
        OpenChosenPeriod(quarter3Choice, false, true, true);
    }
    const QStringList whole = quarter3();
    // One plan entry and one report of each kind, their rows copied once.
    EXPECT_EQ(whole.mid(3, 4), (QStringList{"2", "2", "1", "0"})) << whole.join(u' ').toStdString();
    // At least two commits are needed, so that some kill falls inside the opening and not only at
    // its end.
    ASSERT_GT(commits, 1);

    // Each run starts from a freshly built quarter 2: the fixture is torn down, the local database
    // file removed and SetUp repeated. A child program then opens quarter 3 and is killed at
    // commit killAt.
    for (int killAt = 1; killAt <= commits; ++killAt) {
        SCOPED_TRACE(killAt);
        const QString file = QDir(appConfig().PathData).filePath(kLocalDatabaseFileName);
        TearDown();
        QFile::remove(file);
        SetUp();
        ASSERT_TRUE(m_ready);
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        // The child gets the data directory, the database path (empty on SQLite) and the commit at
        // which to die.
        program.start(QStringLiteral(PELLAR_PERIOD_OPENING_CHILD),
                      {m_dir.path(), GetParam() == Backend::Sqlite ? QString() : m_db->settings().gdbPath,
                       QString::number(killAt)});
        ASSERT_TRUE(program.waitForFinished(60000));
        // A crash exit shows the child was killed. A normal exit means it finished without
        // reaching commit killAt.
        ASSERT_EQ(program.exitStatus(), QProcess::CrashExit) << program.readAll().toStdString();

        // Started again, on what the killed program left.
        FreeMainDataModule();
        QString stop;
        // The data module is rebuilt on the killed program's leftovers, as a restart would do. Any
        // reason for stopping comes back in stop.
        ASSERT_TRUE(CreateMainDataModule([] { return false; }, &stop)) << stop.toStdString();
        dtmMainZq().ReloadParams();
        dtmMainZq().ReloadWomDop();
        // Whatever commit was reached, the period must not count as opened. Reopening must match
        // the uninterrupted run in all nine counts.
        EXPECT_EQ(PeriodState(quarter3Choice), PeriodRowState::Missing);
        OpenChosenPeriod(quarter3Choice, false, true, true);
        EXPECT_EQ(quarter3(), whole);
    }
}
#endif

// A copy that fails (a full disk, a broken row) is said, and the period is not marked opened: the
// wizard offers it again, and a second opening completes it.
TEST_P(PeriodCopyTest, AFailedCopyLeavesThePeriodUnopened)
{
    if (!m_ready)
        return;
    const bool sqlite = GetParam() == Backend::Sqlite;
    // The trigger aborts only RBZZ row inserts, so the opening fails partway through copying,
    // after earlier writes.
    execSql(mainDatabase(), sqlite ? QStringLiteral("create trigger T_CUT before insert on ZqRBZZ "
                                                    "begin select raise(abort, 'cut short'); end")
                                   : QStringLiteral("create trigger T_CUT for ZqRBZZ before insert as "
                                                    "declare x integer; begin x = 1 / 0; end"));
    const PeriodChoice quarter3Choice{2004, 2};
    m_dialogs->clear();
    try {
        OpenChosenPeriod(quarter3Choice, false, true, true);
        ADD_FAILURE() << "the copy cannot be written";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.operatorMessage().startsWith(kPeriodNotOpened)) << e.operatorMessage().toStdString();
    }
    // Besides the exception, the failure must be shown to the operator in a dialog.
    EXPECT_FALSE(m_dialogs->texts().isEmpty()) << "the copy's failure is said";
    execSql(mainDatabase(), QStringLiteral("drop trigger T_CUT"));
    // The period stays Missing, and DecideFinish offers it again.
    EXPECT_EQ(PeriodState(quarter3Choice), PeriodRowState::Missing);
    EXPECT_TRUE(DecideFinish(quarter3Choice, false).proceed);

    OpenChosenPeriod(quarter3Choice, false, true, true);
    const QStringList now = quarter3();
    EXPECT_EQ(now.mid(3, 4), (QStringList{"2", "2", "1", "0"})) << now.join(u' ').toStdString();
    // After the second opening the counts are complete and the period is marked as opened here.
    EXPECT_EQ(PeriodState(quarter3Choice), PeriodRowState::OpenedHere);
}

// Asked to copy the plans without the right to: the opening says why and leaves the period
// unopened, never opened without the copies.
TEST_P(PeriodCopyTest, ACopyWithoutTheRightLeavesThePeriodUnopenedAndSaysWhy)
{
    if (!m_ready)
        return;
    // Emptying RIGHTS removes the right granted in SetUp.
    execSql(mainDatabase(), QStringLiteral("delete from RIGHTS"));
    const PeriodChoice quarter3Choice{2004, 2};
    try {
        OpenChosenPeriod(quarter3Choice, false, true, true);
        ADD_FAILURE() << "the copies cannot be made";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.operatorMessage().startsWith(kPeriodNotOpened)) << e.operatorMessage().toStdString();
        // The message must name kPeriodNotOpened and also give the missing-right reason
        // kPlanCopyNoRight.
        EXPECT_TRUE(e.operatorMessage().contains(kPlanCopyNoRight)) << e.operatorMessage().toStdString();
    }
    EXPECT_EQ(PeriodState(quarter3Choice), PeriodRowState::Missing);
    // Index 5 is the RBZZ row count, so no rows were copied into quarter 3.
    EXPECT_EQ(quarter3().at(5), QStringLiteral("0"));
}

// Each fixture runs once per backend, and GetParam() tells the tests which backend is in use.
PELLAR_ON_BOTH_BACKENDS(PeriodInitTest);
PELLAR_ON_BOTH_BACKENDS(PeriodCopyTest);

} // namespace
