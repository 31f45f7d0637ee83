// The combined balance sheet of a group: sums by position key, the members' versions recorded,
// the two warnings within the period, "Przelicz" without member rows keeping the sheet; on both
// back ends.

#include "BalanceSheetFixture.h"

using namespace pellar;
using namespace pellar::test;

namespace {

class CombinedTest : public BalanceSheetTest
{
protected:
    void SetUp() override
    {
        BalanceSheetTest::SetUp();
        if (!m_ready)
            return;
        // Own positions: unit 1 and 2 share side, parent and name once; unit 2's other
        // "Zbiory" sits under another parent and stays apart.
        own1 = pos("A", "Zbiory", 501, longPapers, 1, "T", "U");
        own2 = pos("A", "Zbiory", 501, longPapers, 2, "T", "U");
        own2short = pos("A", "Zbiory", 701, shortPapers, 2, "T", "U");
    }

    TdtmSprLaczne &acquire()
    {
        EXPECT_TRUE(AcquireCombinedModule(kGroup));
        CombinedModule()->Period = period;
        CombinedModule()->RefreshMembers();
        return *CombinedModule();
    }

    int own1 = 0, own2 = 0, own2short = 0;
    TdtmSprawZq_Bil m_store;
};

TEST_P(CombinedTest, SumsByPositionKeyAndRecordsTheVersions)
{
    if (!m_ready)
        return;
    sheet(10, 1, 0, "2004-02-01", {{longPapers, "1.10", "2.20"}, {shortPapers, "5", "5"}, {own1, "3", "4"}});
    sheet(20, 2, 0, "2004-02-02", {{longPapers, "0.20", "0.30"}, {own2, "10", "20"}, {own2short, "7", "8"}});
    TdtmSprLaczne &m = acquire();
    int total = 0, missing = 0, unfinished = 0;
    m.CountMemberReports(total, missing, unfinished);
    EXPECT_EQ(std::tuple(total, missing, unfinished), std::tuple(2, 0, 0));
    SetCombinedNewlyInitialised(true);
    MemTable &bill = m_store.MemBILL();
    ASSERT_TRUE(m.SumMemberBalances(bill, 30));
    EXPECT_FALSE(CombinedNewlyInitialised());
    EXPECT_EQ(bill.recordCount(), 4);
    const std::tuple<int, const char *, const char *> expected[] = {{longPapers, "1.30", "2.50"},
                                                                    {shortPapers, "5.00", "5.00"},
                                                                    {own1, "13.00", "24.00"},
                                                                    {own2short, "7.00", "8.00"}};
    for (const auto &[id, spocz, skon] : expected) {
        ASSERT_TRUE(bill.locate(QStringLiteral("ID_BILPOZ"), id)) << id;
        EXPECT_EQ(bill.fieldByName(QStringLiteral("SPOCZ")).asMoney().toString(), QLatin1String(spocz));
        EXPECT_EQ(bill.fieldByName(QStringLiteral("SKON")).asMoney().toString(), QLatin1String(skon));
    }
    EXPECT_EQ(text(QStringLiteral("select IDSPRAW || FLAG from ZqGRUPS where ID_Zq=1")),
              QStringLiteral("10Z"));
    EXPECT_EQ(text(QStringLiteral("select IDSPRAW || FLAG from ZqGRUPS where ID_Zq=2")),
              QStringLiteral("20Z"));
    ASSERT_TRUE(m.TblZqGrups().locate(QStringLiteral("ID_Zq"), 2));
    EXPECT_EQ(m.TblZqGrups().fieldByName(QStringLiteral("Stan")).asString(), QStringLiteral("Zatwierdzone"));
    EXPECT_EQ(m.TblZqGrups().fieldByName(QStringLiteral("WersjaSl")).asString(), QStringLiteral("Pierwotne"));
    m.WarnMemberChanges();
    EXPECT_TRUE(m_dialogs->texts().isEmpty());

    // The combined sheet's view lists the keys once, with the group's own positions.
    ASSERT_TRUE(m_store.LoadReport(QStringLiteral("BILL"), 30));
    bill.emptyTable();
    SetCombinedNewlyInitialised(true);
    m.SumMemberBalances(bill, 30);
    TBalanceSheetData d(m_store, context(30, kGroup, QStringLiteral("BILL")));
    d.ReloadView();
    EXPECT_EQ(d.Aktywa().recordCount(), 8 + 2);
    EXPECT_EQ(at(d.Aktywa(), own1), QStringLiteral("24.00"));
}

TEST_P(CombinedTest, WarningsComeFromChangesWithinThePeriod)
{
    if (!m_ready)
        return;
    sheet(10, 1, 0, "2004-02-01", {{longPapers, "1", "1"}});
    sheet(20, 2, 0, nullptr, {{longPapers, "2", "2"}});
    TdtmSprLaczne &m = acquire();
    SetCombinedNewlyInitialised(true);
    ASSERT_TRUE(m.SumMemberBalances(m_store.MemBILL(), 30));
    // Another period's sheet of a member changes nothing here.
    sheet(40, 1, 0, nullptr, {}, QStringLiteral("2"));
    m_dialogs->clear();
    m.WarnMemberChanges();
    EXPECT_EQ(m_dialogs->texts(), QStringList{kCombinedOpenMembers});
    // A correction of a member after the summing.
    sheet(11, 1, 1, nullptr, {{longPapers, "9", "9"}});
    m_dialogs->clear();
    m.WarnMemberChanges();
    EXPECT_EQ(m_dialogs->texts(), (QStringList{kCombinedListChanged, kCombinedOpenMembers}));
}

TEST_P(CombinedTest, RecalculationWithoutMemberRowsSaysSo)
{
    if (!m_ready)
        return;
    sheet(10, 1, 0, "2004-02-01", {{longPapers, "1", "1"}});
    sheet(30, kGroup, 0, nullptr, {{longPapers, "1", "1"}}, QStringLiteral("4"), QStringLiteral("BILL"));
    ASSERT_TRUE(m_store.LoadReport(QStringLiteral("BILL"), 30));
    TBalanceSheetData d(m_store, context(30, kGroup, QStringLiteral("BILL")));
    d.ReloadView();
    execSql(mainDatabase(), QStringLiteral("delete from ZqBILJ where IDSPRAW=10"));
    m_dialogs->clear();
    EXPECT_FALSE(d.Recalculate());
    EXPECT_EQ(m_dialogs->texts(), QStringList{kCombinedNoMemberRows});
    // Nothing to sum: the stored sheet stays, and the summing is still due.
    EXPECT_EQ(at(d.Aktywa(), longPapers), QStringLiteral("1.00"));
    EXPECT_TRUE(CombinedNewlyInitialised());
    // Without the right nothing is summed.
    execSql(mainDatabase(), QStringLiteral("delete from RIGHTS"));
    m_dialogs->clear();
    EXPECT_FALSE(d.Recalculate());
    EXPECT_EQ(m_dialogs->texts(), QStringList{kBalanceNoModifyRight});
}

TEST_P(CombinedTest, OpeningCountsSumsOnceThenWarns)
{
    if (!m_ready)
        return;
    // No member sheet at all: the combined sheet does not open.
    {
        TBalanceSheetData d(m_store, context(30, kGroup, QStringLiteral("BILL")));
        EXPECT_FALSE(d.StartCombined(true));
        EXPECT_EQ(m_dialogs->texts(), QStringList{kCombinedNoMemberReports});
    }
    sheet(10, 1, 0, "2004-02-01", {{longPapers, "1", "1"}});
    sheet(20, 2, -1, nullptr, {});
    m_dialogs->clear();
    {
        TBalanceSheetData d(m_store, context(30, kGroup, QStringLiteral("BILL")));
        ASSERT_TRUE(d.StartCombined(true));
        EXPECT_EQ(m_dialogs->texts(), QStringList{CombinedCountsMessage(2, 1, 0)});
        ASSERT_TRUE(m_store.MemBILL().locate(QStringLiteral("ID_BILPOZ"), longPapers));
    }
    EXPECT_EQ(CombinedModule(), nullptr);
    // Opened again: the planned member was recorded as open, which the warning points out.
    m_dialogs->clear();
    TBalanceSheetData d(m_store, context(30, kGroup, QStringLiteral("BILL")));
    ASSERT_TRUE(d.StartCombined(false));
    EXPECT_EQ(m_dialogs->texts(), (QStringList{CombinedCountsMessage(2, 1, 0), kCombinedOpenMembers}));
}

} // namespace

PELLAR_ON_BOTH_BACKENDS(CombinedTest);
