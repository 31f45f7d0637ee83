// The base report store and the report lifecycle: planned entry, first version, saving, approval
// with the control stamp, correction, deletion, plan copy, and the failures half-way through.

#include "StoreFixture.h"

#include "core/StampCod.h"
#include "core/dmSprawZq_DW.h"
#include "core/dmSprawZq_RB.h"
#include "core/dmSprawZq_ZN.h"
#include "core/uSQLdmSprawZq.h"
#include "shell/UserRights.h"

using namespace pellar;
using namespace pellar::test;

namespace {

// Tests the base report store and its family stores against a database on both backends, mostly
// through the 'D' report of the fixture's unit and period. ReportStoreTest builds on
// IncomeStoreTest, whose `store` loads headers, saves rows, closes, corrects and deletes; the
// helpers fill the in-memory tables before a save, and pointerVersion and pointerId read the
// ZqSPRAWAKT pointer row for the unit, kind 'D' and context period. Failure cases make one
// statement fail through failOn, then check that the header, pointer and row tables are as they
// were before the call. PlannedReportsTest checks bulk planning against the same requests made one
// by one, over seeded units. kD is the kind code most of these tests use.
const QString kD = QStringLiteral("D");

// Appends and posts one income row to the store's MemD2 table, setting only the classification and
// the R1 and R4 amounts. Amounts are given in grosze and converted with Money::fromGrosze, so 1025
// is 10.25.
void addIncomeRow(TdtmSprawZq_DW &s, const char *dzial, const char *rozdz, const char *par, qint64 r1,
                  qint64 r4)
{
    MemTable &t = s.MemD2();
    t.append();
    t.fieldByName(QStringLiteral("DZIAL")).setValue(dzial);
    t.fieldByName(QStringLiteral("ROZDZIAL")).setValue(rozdz);
    t.fieldByName(QStringLiteral("PAR")).setValue(par);
    t.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(r1));
    t.fieldByName(QStringLiteral("R4")).setValue(Money::fromGrosze(r4));
    t.post();
}

// In the tests this follows addIncomeRow, so the current position row is the one just posted. Only
// PAR and R1 are set, which fills one side of a chapter sum.
void addIncomeSum(TdtmSprawZq_DW &s, const char *par, qint64 r1)
{
    MemTable &t = s.MemD2Sum(); // detail of the current position row
    t.append();
    t.fieldByName(QStringLiteral("PAR")).setValue(par);
    t.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(r1));
    t.post();
}

// Fixture for the report lifecycle of the unit kUnit in the context period, run once per backend
// by the macro at the end of the test list.
class ReportStoreTest : public IncomeStoreTest
{
protected:
    // Acquisitions are counted, so each store is released until its accessor returns null; a test
    // that acquires a store twice and fails early would otherwise leave it alive for the next
    // test.
    void TearDown() override
    {
        while (StoreDW())
            ReleaseStoreDW();
        while (ReportModule())
            ReleaseReportModule();
        IncomeStoreTest::TearDown();
    }

    // Opens the report of the context's unit and period, turning a planned entry into version 0.
    int openFirstVersion()
    {
        // Exactly one header is expected for kind D in the context period; if the kind is due and
        // has no header yet, loading creates the planned entry with version -1.
        EXPECT_EQ(store->LoadReportHeaders(kD), 1);
        MemTable &h = store->MemSprawozd();
        // Only the planned entry is turned into version 0, so a test that already has a version
        // keeps it; saving the headers also moves the pointer row to version 0, as the lifecycle
        // test checks.
        if (h.fieldByName(QStringLiteral("WERSJA")).asInteger() == -1) {
            h.edit();
            h.fieldByName(QStringLiteral("WERSJA")).setValue(0);
            h.post();
            EXPECT_TRUE(store->SaveReportHeaders());
        }
        // The IDSPRAW of the opened header is the key of every row table the tests count.
        return h.fieldByName(QStringLiteral("IDSPRAW")).asInteger();
    }
    // Reads the version the pointer row names for unit kUnit, kind D and the context OKRES; -1
    // means only a planned entry exists. A missing row gives a null value, which toInt turns into
    // 0.
    int pointerVersion()
    {
        return scalar(QStringLiteral(
                          "SELECT WERSJA FROM ZqSPRAWAKT WHERE ID_Zq=%1 AND TYPSPR='D' AND OKRES='%2'")
                          .arg(kUnit)
                          .arg(m_context.OKRES))
            .toInt();
    }
    // Same lookup as pointerVersion but returns the header key the pointer names; 0 when there is
    // no pointer row.
    int pointerId()
    {
        return scalar(QStringLiteral(
                          "SELECT IDSPRAW FROM ZqSPRAWAKT WHERE ID_Zq=%1 AND TYPSPR='D' AND OKRES='%2'")
                          .arg(kUnit)
                          .arg(m_context.OKRES))
            .toInt();
    }
};

} // namespace

// Acquisition is shared and counted: the second acquire returns the same base store and raises the
// count to 2, and the current store is the one acquired last.
TEST(ReportStoreModules, AcquireCountsSharesAndTracksTheCurrentStore)
{
    ASSERT_TRUE(AcquireReportModule());
    TdtmSprawZq *base = ReportModule();
    ASSERT_TRUE(AcquireReportModule());
    EXPECT_EQ(ReportModule(), base);
    EXPECT_EQ(ReportStoreRefCount(), 2);
    EXPECT_EQ(CurrentReportStore(), base);

    // Acquiring the family store makes it current while the base store is still held twice.
    ASSERT_TRUE(AcquireStoreDW());
    EXPECT_EQ(CurrentReportStore(), StoreDW());
    // Freeing the base store leaves the family store current.
    EXPECT_TRUE(ReleaseReportModule());
    EXPECT_EQ(ReportModule(), base);
    EXPECT_TRUE(ReleaseReportModule());
    // Only the second release frees the base store, because the count was 2.
    EXPECT_EQ(ReportModule(), nullptr);
    EXPECT_EQ(CurrentReportStore(), StoreDW());
    EXPECT_TRUE(ReleaseStoreDW());
    EXPECT_EQ(StoreDW(), nullptr);
    // With every store released no current store remains.
    EXPECT_EQ(CurrentReportStore(), nullptr);
}

// Runs without a database: kind W maps to MemW2, an unknown kind to nullptr; kind D has subtype 0
// while RB30 without a plan entry has -1.
TEST(ReportStoreModules, SourceOfKindAndSubtypeWithoutDatabase)
{
    ASSERT_TRUE(AcquireStoreDW());
    TdtmSprawZq_DW *dw = StoreDW();
    EXPECT_EQ(dw->SourceOfKind(QStringLiteral("W")), &dw->MemW2());
    EXPECT_EQ(dw->SourceOfKind(QStringLiteral("BILJ")), nullptr);
    EXPECT_EQ(dw->CurrentSubtype(kD), 0);
    EXPECT_EQ(dw->CurrentSubtype(QStringLiteral("RB30")), -1);
    // Saving kind Z through the income store fails, and no control sum is left from it.
    EXPECT_FALSE(dw->SaveReport(QStringLiteral("Z"), 1,
                                PeriodKey(1, 1, QStringLiteral("24"), QStringLiteral("1"), 0), true));
    EXPECT_EQ(dw->SumaKontrolna(), Money());
    ReleaseStoreDW();
}

// Loading the headers of a due kind with none stored creates the planned entry; the assertions pin
// its defaults, including today's date in DATAROZP.
TEST_P(ReportStoreTest, DueKindWithoutHeadersGetsAPlannedEntry)
{
    ASSERT_EQ(store->LoadReportHeaders(kD), 1);
    MemTable &h = store->MemSprawozd();
    EXPECT_EQ(h.fieldByName(QStringLiteral("WERSJA")).asInteger(), -1);
    EXPECT_EQ(h.fieldByName(QStringLiteral("Stamp")).asString(), kPlannedStamp);
    EXPECT_EQ(h.fieldByName(QStringLiteral("NoData")).asString(), QStringLiteral("T"));
    EXPECT_EQ(h.fieldByName(QStringLiteral("AutoSum")).asString(), QStringLiteral("T"));
    EXPECT_EQ(h.fieldByName(QStringLiteral("ZRODLODAN")).asString(), QStringLiteral("M"));
    EXPECT_EQ(h.fieldByName(QStringLiteral("ZDOPIS")).asString(), QStringLiteral("Edycja"));
    EXPECT_EQ(h.fieldByName(QStringLiteral("WERPROG")).asString(), kProgramVersion);
    EXPECT_EQ(h.fieldByName(QStringLiteral("DATAROZP")).asDate(), QDate::currentDate());
    // The pointer row is written together with the header: it names the new IDSPRAW with version
    // -1, of RODZSPR 'J' and PRZEKAZ '1'.
    const int id = h.fieldByName(QStringLiteral("IDSPRAW")).asInteger();
    EXPECT_EQ(pointerId(), id);
    EXPECT_EQ(pointerVersion(), -1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT RODZSPR FROM ZqSPRAWAKT WHERE IDSPRAW=:ID"), id).toString(),
              QStringLiteral("J"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT PRZEKAZ FROM ZqSPRAWAKT WHERE IDSPRAW=:ID"), id).toString(),
              QStringLiteral("1"));
    // Loading again finds the entry and writes nothing more.
    EXPECT_EQ(store->LoadReportHeaders(kD), 1);
    // One header in ZqSPRAWOZD shows the second load did not add another planned entry.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD")).toInt(), 1);
}

TEST_P(ReportStoreTest, KindNotDueWritesNothing)
{
    EXPECT_EQ(store->LoadReportHeaders(QStringLiteral("P")), 0); // Rb-PDP is due in periods 2 and 4 only
    // A kind that is not due yields 0 from version creation as well, and neither the header nor
    // the pointer table gets a row.
    EXPECT_EQ(store->CreateReportVersion(QStringLiteral("P"),
                                         PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("1"), 0),
                                         -1, false),
              0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWAKT")).toInt(), 0);
    // Only-new leaves an existing report alone.
    ASSERT_GT(store->CreateReportVersion(
                  kD, PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("1"), 0), -1, true),
              0);
    // The second call with the same key finds the report and returns 0 without writing.
    EXPECT_EQ(store->CreateReportVersion(
                  kD, PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("1"), 0), -1, true),
              0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD")).toInt(), 1);
}

TEST_P(ReportStoreTest, LifecycleFromPlannedEntryToDeletion)
{
    // The planned entry becomes version 0, and both the pointer and the header record it.
    const int first = openFirstVersion();
    EXPECT_EQ(pointerVersion(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT WERSJA FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), first).toInt(), 0);

    // Two rows and one entered sum: the expected control sum adds R1 and R4 of the rows and R1 of
    // the sum, 1025 + 2000 + 1025 = 4050 grosze.
    addIncomeRow(*store, "010", "01010", "001", 1025, 0);
    addIncomeRow(*store, "010", "01010", "002", 0, 2000);
    addIncomeSum(*store, "1234", 1025);
    // Passing true asks for the control sum; the second file shows a save with false leaves
    // SumaKontrolna empty.
    ASSERT_TRUE(store->SaveCurrentReport(kD, true));
    EXPECT_EQ(store->SumaKontrolna(), Money::fromGrosze(1025 + 2000 + 1025));
    // Closing approves the version: DATAZAK becomes today and STAMP gets the control stamp decoded
    // below.
    ASSERT_TRUE(store->CloseCurrentReport());
    EXPECT_EQ(scalar(QStringLiteral("SELECT DATAZAK FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), first).toDate(),
              QDate::currentDate());
    const QString stamp =
        scalar(QStringLiteral("SELECT STAMP FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), first).toString();
    QString year, period, kind;
    int version = -1, unit = -1;
    // DecodeStamp must give back the year, period, kind, version and unit of the closed version.
    ASSERT_TRUE(DecodeStamp(stamp, year, period, kind, version, unit)) << stamp.toStdString();
    EXPECT_EQ(year, QStringLiteral("24"));
    EXPECT_EQ(period, QStringLiteral("1"));
    EXPECT_EQ(kind, kD);
    EXPECT_EQ(version, 0);
    EXPECT_EQ(unit, kUnit);

    // A closed version is not written again.
    ASSERT_EQ(store->LoadReportHeaders(kD), 1);
    // SaveCurrentReport refuses the closed version, so the three stored rows stay.
    EXPECT_FALSE(store->SaveCurrentReport(kD, false));
    // Three rows for two positions and one sum: each chapter sum is stored as a STATUS '1' row of
    // ZqD2 as well, as FailedDeletionKeepsTheVersionAndItsRows also shows.
    EXPECT_EQ(count(QStringLiteral("ZqD2"), first), 3);

    // Correction: version 1 with the closed version's rows and report date.
    ASSERT_TRUE(store->LoadCurrentReport(kD));
    // The correction gets a new IDSPRAW, the pointer moves to it with version 1, and its stamp is
    // reset to the planned stamp.
    const int correction = store->CreateCorrectionVersion(kD);
    ASSERT_GT(correction, 0);
    EXPECT_EQ(pointerId(), correction);
    EXPECT_EQ(pointerVersion(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT STAMP FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), correction).toString(),
              kPlannedStamp);
    // DAT_SKW, the report date, is carried over unchanged from the closed version.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT DAT_SKW FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), correction).toDateTime(),
        scalar(QStringLiteral("SELECT DAT_SKW FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), first).toDateTime());
    EXPECT_EQ(count(QStringLiteral("ZqD2"), correction), 3);
    // MemSprawozd now holds both versions of the report.
    EXPECT_EQ(store->MemSprawozd().recordCount(), 2);
    // At most one open version.
    EXPECT_EQ(store->CreateCorrectionVersion(kD), 0);
    // The refused second correction wrote no header.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD")).toInt(), 2);

    // Deleting the open correction makes the first version current again.
    ASSERT_TRUE(store->DeleteReportVersion(correction));
    // The pointer goes back to the closed first version.
    EXPECT_EQ(pointerId(), first);
    EXPECT_EQ(pointerVersion(), 0);
    EXPECT_EQ(count(QStringLiteral("ZqD2"), correction), 0);
    // Deleting the only version leaves a fresh planned entry.
    ASSERT_TRUE(store->DeleteReportVersion(first));
    EXPECT_EQ(count(QStringLiteral("ZqD2"), first), 0);
    EXPECT_EQ(count(QStringLiteral("ZqD2SUM"), first), 0);
    EXPECT_EQ(pointerVersion(), -1);
    // The fresh planned entry has a new IDSPRAW, not the deleted one.
    EXPECT_NE(pointerId(), first);
    // Only that planned entry is left in ZqSPRAWOZD.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD")).toInt(), 1);
}

TEST_P(ReportStoreTest, SentVersionIsNotDeleted)
{
    const int id = openFirstVersion();
    addIncomeRow(*store, "010", "01010", "001", 100, 0);
    ASSERT_TRUE(store->SaveCurrentReport(kD, false));
    exec(QStringLiteral("UPDATE ZqSPRAWOZD SET DATAWYSLANIA=CURRENT_TIMESTAMP WHERE IDSPRAW=%1").arg(id));
    EXPECT_FALSE(store->DeleteReportVersion(id));
    EXPECT_EQ(count(QStringLiteral("ZqD2"), id), 1);
    EXPECT_EQ(count(QStringLiteral("ZqSPRAWOZD"), id), 1);
}

// Deletion of a Z version has to clear every table of that kind; each gets one row with only
// IDSPRAW set so the counts show what was removed.
TEST_P(ReportStoreTest, DeletingARbZVersionRemovesEveryTableOfTheKind)
{
    const int id = store->CreateReportVersion(
        QStringLiteral("Z"), PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("1"), 0), -1, false);
    ASSERT_GT(id, 0);
    for (const char *table : {"ZqZ2", "ZqZ2KZ", "ZqZ2PW", "ZqBLEDY"})
        exec(QStringLiteral("INSERT INTO %1 (IDSPRAW) VALUES (%2)").arg(QString::fromLatin1(table)).arg(id));
    ASSERT_TRUE(store->DeleteReportVersion(id));
    for (const char *table : {"ZqZ2", "ZqZ2KZ", "ZqZ2PW", "ZqBLEDY"})
        EXPECT_EQ(count(QString::fromLatin1(table), id), 0) << table;
}

// refuse makes the fixture deny one right; each operation checks its own right and fails with one
// message and no writes. Clearing m_refused lifts the refusals.
TEST_P(ReportStoreTest, RightsAreCheckedInsideTheOperations)
{
    const int id = openFirstVersion();
    addIncomeRow(*store, "010", "01010", "001", 100, 0);
    refuse(kRightModify);
    clearMessages();
    EXPECT_FALSE(store->SaveCurrentReport(kD, true));
    EXPECT_EQ(count(QStringLiteral("ZqD2"), id), 0);
    EXPECT_EQ(messages().size(), 1);
    m_refused.clear();
    ASSERT_TRUE(store->SaveCurrentReport(kD, true));

    // The close and delete refusals accumulate: close leaves DATAZAK null, delete leaves the
    // header and its one row.
    refuse(kRightClose);
    EXPECT_FALSE(store->CloseCurrentReport());
    EXPECT_TRUE(scalar(QStringLiteral("SELECT DATAZAK FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id).isNull());
    refuse(kRightDelete);
    EXPECT_FALSE(store->DeleteReportVersion(id));
    EXPECT_EQ(count(QStringLiteral("ZqSPRAWOZD"), id), 1);
    EXPECT_EQ(count(QStringLiteral("ZqD2"), id), 1);
}

// A DATAZAK of 1999-01-02 makes the version closed, while 1999-01-01 still lets it be saved; the
// boundary is tested both ways.
TEST_P(ReportStoreTest, SaveOpenUntilTheFirstOfJanuary1999)
{
    const int id = openFirstVersion();
    addIncomeRow(*store, "010", "01010", "001", 100, 0);
    exec(QStringLiteral("UPDATE ZqSPRAWOZD SET DATAZAK='1999-01-02' WHERE IDSPRAW=%1").arg(id));
    // The headers are reloaded after each UPDATE so the store works from the changed DATAZAK.
    ASSERT_EQ(store->LoadReportHeaders(kD), 1);
    EXPECT_FALSE(store->SaveCurrentReport(kD, false));
    // SaveReport with an explicit id is refused in the same way as SaveCurrentReport.
    EXPECT_FALSE(store->SaveReport(
        kD, id, PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("1"), 0), false));
    EXPECT_EQ(count(QStringLiteral("ZqD2"), id), 0);
    exec(QStringLiteral("UPDATE ZqSPRAWOZD SET DATAZAK='1999-01-01' WHERE IDSPRAW=%1").arg(id));
    ASSERT_EQ(store->LoadReportHeaders(kD), 1);
    EXPECT_TRUE(store->SaveCurrentReport(kD, false));
    EXPECT_EQ(count(QStringLiteral("ZqD2"), id), 1);
}

TEST_P(ReportStoreTest, FailedVersionCreationLeavesNoHeader)
{
    // Every insert into the pointer table fails, so version creation returns 0 with one message.
    failOn(QStringLiteral("ZqSPRAWAKT"), QStringLiteral("INSERT"), QStringLiteral("1=1"));
    EXPECT_EQ(store->CreateReportVersion(
                  kD, PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("1"), 0), -1, false),
              0);
    EXPECT_EQ(messages().size(), 1);
    // The header written before the failed pointer insert is gone too: both tables end empty.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWAKT")).toInt(), 0);
}

TEST_P(ReportStoreTest, FailedCorrectionChangesNothing)
{
    // The closed version holds two positions; the one with PAR '999' is where the copy into the
    // correction will be made to fail.
    const int first = openFirstVersion();
    addIncomeRow(*store, "010", "01010", "001", 100, 0);
    addIncomeRow(*store, "010", "01010", "999", 100, 0);
    ASSERT_TRUE(store->SaveCurrentReport(kD, true));
    ASSERT_TRUE(store->CloseCurrentReport());
    ASSERT_EQ(store->LoadReportHeaders(kD), 1);
    // The header and pointer of the correction are written, then its rows break off half-way.
    failOn(QStringLiteral("ZqD2"), QStringLiteral("INSERT"), QStringLiteral("ROW.PAR='999'"));
    clearMessages();
    // Returns 0 with one message, and the correction's header and pointer are undone.
    EXPECT_EQ(store->CreateCorrectionVersion(kD), 0);
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD")).toInt(), 1);
    EXPECT_EQ(pointerId(), first);
    EXPECT_EQ(pointerVersion(), 0);
    // MemSprawozd drops the correction too and lists only the first version.
    EXPECT_EQ(store->MemSprawozd().recordCount(), 1);
}

// The header delete fails after the row deletes, yet the rows of both tables and the pointer are
// all still there.
TEST_P(ReportStoreTest, FailedDeletionKeepsTheVersionAndItsRows)
{
    const int id = openFirstVersion();
    addIncomeRow(*store, "010", "01010", "001", 100, 0);
    addIncomeSum(*store, "11", 100);
    ASSERT_TRUE(store->SaveCurrentReport(kD, false));
    failOn(QStringLiteral("ZqSPRAWOZD"), QStringLiteral("DELETE"), QStringLiteral("1=1"));
    EXPECT_FALSE(store->DeleteReportVersion(id));
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(count(QStringLiteral("ZqD2"), id), 2);
    EXPECT_EQ(count(QStringLiteral("ZqD2SUM"), id), 1);
    EXPECT_EQ(count(QStringLiteral("ZqSPRAWOZD"), id), 1);
    EXPECT_EQ(pointerId(), id);
}

TEST_P(ReportStoreTest, PlanOfTheEarlierQuarterIsCopied)
{
    // One row with R1 10.50 and R4 3.00 is the plan to be copied.
    const int first = openFirstVersion();
    addIncomeRow(*store, "010", "01010", "001", 1050, 300);
    ASSERT_TRUE(store->SaveCurrentReport(kD, false));

    // periodCode starts as "x" so the test shows FindPreviousReport clears it when the first
    // period has no earlier report.
    QString periodCode = QStringLiteral("x");
    EXPECT_FALSE(store->FindPreviousReport(
        PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("1"), 0), kD, 0, periodCode));
    EXPECT_TRUE(periodCode.isEmpty());
    // With no earlier report there is nothing to copy, so CopyPlanFromPrevious returns false.
    EXPECT_FALSE(store->CopyPlanFromPrevious(
        PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("1"), 0), kD, 0));

    // In period 2 loading the headers creates the target's planned entry.
    setPeriod(QStringLiteral("2"));
    ASSERT_EQ(store->LoadReportHeaders(kD), 1);
    const int target = store->MemSprawozd().fieldByName(QStringLiteral("IDSPRAW")).asInteger();
    ASSERT_TRUE(store->FindPreviousReport(
        PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("2"), 0), kD, 0, periodCode));
    EXPECT_EQ(periodCode, QStringLiteral("1"));
    // The copy turns the target into version 0 with NODATA 'N'.
    ASSERT_TRUE(store->CopyPlanFromPrevious(
        PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("2"), 0), kD, 0));
    EXPECT_EQ(pointerVersion(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NODATA FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), target).toString(),
              QStringLiteral("N"));
    ASSERT_TRUE(store->LoadReport(kD, target));
    MemTable &t = store->MemD2();
    ASSERT_EQ(t.recordCount(), 1);
    // R1 is copied while R4 is cleared; KWARTAL follows the target period and REGON is filled in
    // on the copied row.
    EXPECT_EQ(t.fieldByName(QStringLiteral("R1")).asMoney(), Money::fromGrosze(1050));
    EXPECT_EQ(t.fieldByName(QStringLiteral("R4")).asMoney(), Money());
    EXPECT_EQ(t.fieldByName(QStringLiteral("KWARTAL")).asString(), QStringLiteral("2"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("REGON")).asString(), QStringLiteral("123456785"));
    EXPECT_EQ(count(QStringLiteral("ZqD2"), first), 1); // the source is untouched
}

TEST_P(ReportStoreTest, RebuildingTheUnitPlanCopiesTheEntriesOfTheLatestDuePeriod)
{
    // One RB30 plan entry for period 1 of the unit; no entry exists for period 2 yet.
    exec(QStringLiteral(
             "INSERT INTO ZqSPRAWPLAN (ID_Zq,ID_Wom,ROK,KWARTAL,OKRES2,TYPSPR,DZIAL,ROZDZIAL,VAL1) VALUES "
             "(%1,%2,'24','1',0,'RB30','801','80101','A')")
             .arg(kUnit)
             .arg(kWom));
    setPeriod(QStringLiteral("2"));
    // Rebuilding for period 2 copies the entries of the latest earlier period that has them, here
    // period 1, under KWARTAL '2'.
    ASSERT_TRUE(store->RebuildUnitPlan(PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("2"), 0)));
    ASSERT_TRUE(store->OpenPlanEntry(QStringLiteral("RB30")));
    MemTable &plan = store->rxqrZqSprawPlan();
    ASSERT_EQ(plan.recordCount(), 1);
    EXPECT_EQ(plan.fieldByName(QStringLiteral("ROZDZIAL")).asString(), QStringLiteral("80101"));
    EXPECT_EQ(plan.fieldByName(QStringLiteral("KWARTAL")).asString(), QStringLiteral("2"));
    // CurrentSubtype now answers with the PODTYP of the opened plan entry, and -1 for a kind
    // without one.
    EXPECT_EQ(store->CurrentSubtype(QStringLiteral("RB30")),
              plan.fieldByName(QStringLiteral("PODTYP")).asInteger());
    EXPECT_EQ(store->CurrentSubtype(QStringLiteral("RB31")), -1);
    // Run again: the period's entries are replaced, not doubled.
    ASSERT_TRUE(store->RebuildUnitPlan(PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("2"), 0)));
    // A single row for KWARTAL '2' after the second run shows the rebuild replaced it.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWPLAN WHERE KWARTAL='2'")).toInt(), 1);
}

TEST_P(ReportStoreTest, ClassificationViewsFollowThePeriodEnd)
{
    // An empty division opens the chapter list for "000", which has no chapters, and still
    // succeeds.
    EXPECT_TRUE(store->OpenChaptersForDivision(QString()));
    EXPECT_EQ(store->rxqrS_Rozdz().recordCount(), 0); // no division: "000"
    ASSERT_TRUE(store->OpenDivisions());
    EXPECT_GT(store->rxqrS_Dzial().recordCount(), 10);
    ASSERT_TRUE(store->OpenChaptersForDivision(QStringLiteral("010")));
    const int chapters = store->rxqrS_Rozdz().recordCount();
    EXPECT_GT(chapters, 0);
    // The cursor is moved to the last chapter to check that reopening the same division does not
    // reposition it.
    store->rxqrS_Rozdz().last();
    const int place = store->rxqrS_Rozdz().recNo();
    EXPECT_TRUE(store->OpenChaptersForDivision(QStringLiteral("010"))); // already open: stays where it is
    EXPECT_EQ(store->rxqrS_Rozdz().recNo(), place);
    // Every income paragraph listed has a 'G' in GPW.
    ASSERT_TRUE(store->OpenIncomeParagraphs(QString()));
    MemTable &par = store->rxqrS_ParD();
    ASSERT_GT(par.recordCount(), 0);
    for (par.first(); !par.eof(); par.next())
        ASSERT_TRUE(par.fieldByName(QStringLiteral("GPW")).asString().contains(QLatin1Char('G')));
}

TEST_P(ReportStoreTest, WithoutAScopedCheckTheActiveOperatorsRightsAnswer)
{
    // The operator TST is granted modify, refused delete, and has no row for close.
    exec(QStringLiteral(
        "INSERT INTO RIGHTS (USERID,GRUPA,OPCJA,VAL1) VALUES ('TST','Uprawnienia','Modyfikacja','Tak')"));
    exec(QStringLiteral(
        "INSERT INTO RIGHTS (USERID,GRUPA,OPCJA,VAL1) VALUES ('TST','Uprawnienia','Usuwanie sprawozdań',"
        "'Nie')"));
    // m_rights is reset after the inserts, before any right is asked for.
    m_rights.reset();
    {
        ScopedActiveUser user(QStringLiteral("TST"));
        // A close right with no stored row counts as refused.
        EXPECT_TRUE(hasReportRight(kRightModify));
        EXPECT_FALSE(hasReportRight(kRightDelete));
        EXPECT_FALSE(hasReportRight(kRightClose));
        // Opening and saving the first version needs only modify, which TST has.
        const int id = openFirstVersion();
        EXPECT_GT(id, 0);
        clearMessages();
        // Deletion is refused with one message.
        EXPECT_FALSE(store->DeleteReportVersion(id));
        EXPECT_EQ(messages().size(), 1);
    }
    EXPECT_FALSE(hasReportRight(kRightModify)); // nobody logged in
}

TEST_P(ReportStoreTest, RbPlanCopyLeavesOutSheetsWAndZAndClearsTheExecution)
{
    ASSERT_TRUE(AcquireStoreRB());
    TdtmSprawZq_RB *rb = StoreRB();
    const QString kind = QStringLiteral("RB30");
    // A plan entry for quarters 1 and 2 each; the subtypes are read back from PODTYP and passed to
    // the version calls.
    for (const char *q : {"1", "2"})
        exec(
            QStringLiteral(
                "INSERT INTO ZqSPRAWPLAN (ID_Zq,ID_Wom,ROK,KWARTAL,OKRES2,TYPSPR,DZIAL,ROZDZIAL,VAL1) VALUES "
                "(%1,%2,'24','%3',0,'RB30','801','80101','A')")
                .arg(kUnit)
                .arg(kWom)
                .arg(QString::fromLatin1(q)));
    const int p1 = scalar(QStringLiteral("SELECT PODTYP FROM ZqSPRAWPLAN WHERE KWARTAL='1'")).toInt();
    const int p2 = scalar(QStringLiteral("SELECT PODTYP FROM ZqSPRAWPLAN WHERE KWARTAL='2'")).toInt();
    // The source version of quarter 1 is started from its plan entry, then gets four sheet rows
    // with KOD G, M, W and Z, each with R1 5, R4 6 and R5 7.
    const int source = rb->CreateReportVersion(
        kind, PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("1"), 0), p1, false);
    ASSERT_GT(source, 0);
    ASSERT_TRUE(rb->StartPlannedReport(
        kind, PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("1"), 0), p1));
    for (const char *kod : {"G", "M", "W", "Z"})
        exec(QStringLiteral("INSERT INTO ZqRB30 (IDSPRAW,RODZ,DZIAL,ROZDZIAL,KOD,PAR,R1,R4,R5) VALUES "
                            "(%1,'A','801','80101','%2','001',5,6,7)")
                 .arg(source)
                 .arg(QString::fromLatin1(kod)));
    const int target = rb->CreateReportVersion(
        kind, PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("2"), 0), p2, false);
    ASSERT_GT(target, 0);
    setPeriod(QStringLiteral("2"));
    QString code;
    ASSERT_TRUE(rb->FindPreviousReport(PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("2"), 0),
                                       kind, p2, code));
    EXPECT_EQ(code, QStringLiteral("1"));
    // The copy into quarter 2 leaves out sheets W and Z, so two rows arrive with R1 5 + 5 = 10,
    // and their R4 and R5 are cleared to 0.
    ASSERT_TRUE(rb->CopyPlanFromPrevious(PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("2"), 0),
                                         kind, p2));
    EXPECT_EQ(scalar(QStringLiteral("SELECT WERSJA FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), target).toInt(), 0);
    EXPECT_EQ(count(QStringLiteral("ZqRB30"), target), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqRB30 WHERE IDSPRAW=:ID AND (KOD='W' OR KOD='Z')"),
                     target)
                  .toInt(),
              0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(R1) FROM ZqRB30 WHERE IDSPRAW=:ID"), target).toDouble(),
              10.0);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT SUM(R4)+SUM(R5) FROM ZqRB30 WHERE IDSPRAW=:ID"), target).toDouble(),
        0.0);
    // The RB store is released until gone, since TearDown only releases the DW and base stores.
    while (StoreRB())
        ReleaseStoreRB();
}

TEST_P(ReportStoreTest, RowTableThatDoesNotMatchItsTableWritesNothing)
{
    // The stored ZqZ2KZ row is what a failed save must leave in place.
    const int id = openFirstVersion();
    exec(QStringLiteral("INSERT INTO ZqZ2KZ (IDSPRAW,LP) VALUES (%1,1)").arg(id));
    // A table whose fields do not match the ZqZ2KZ insert statement.
    MemTable wrong(QStringLiteral("MemWrong"));
    wrong.addField(QStringLiteral("IDD"), FieldType::Integer);
    wrong.addField(QStringLiteral("IDSPRAW"), FieldType::Integer);
    wrong.addField(QStringLiteral("JESTU"), FieldType::String, 1);
    wrong.open();
    // The save fails before its delete runs, so the existing row stays.
    EXPECT_FALSE(store->SaveRowTable(
        QStringLiteral("Z"), id, PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("1"), 0), wrong,
        sqlspraw::deleteSql(QStringLiteral("ZqZ2KZ")), sqlspraw::insertSql(sqlspraw::ZqZ2KZ()), false));
    EXPECT_EQ(count(QStringLiteral("ZqZ2KZ"), id), 1);
    // Loading into the mismatched table fails and leaves it empty.
    EXPECT_FALSE(store->LoadRowTable(id, wrong, sqlspraw::selectSql(QStringLiteral("ZqZ2KZ"))));
    EXPECT_EQ(wrong.recordCount(), 0);
}

PELLAR_ON_BOTH_BACKENDS(ReportStoreTest);

namespace {

// Planned reports of a period far ahead (its default report date is fixed), asked for one by one
// and in bulk, for units of several types, kinds due and not, with and without a subtype.
class PlannedReportsTest : public StoreTest
{
protected:
    // Without a database SetUp returns early, leaving base null.
    void SetUp() override
    {
        StoreTest::SetUp();
        if (!m_database)
            return;
        ASSERT_TRUE(AcquireReportModule());
        base = ReportModule();
    }
    void TearDown() override
    {
        while (ReportModule())
            ReleaseReportModule();
        StoreTest::TearDown();
    }

    // Units served (ID_Zq, TYP_Zq, TYPWom: a group, a unit of a type nothing is due for, an empty
    // type) and a report that exists already.
    void seed()
    {
        // Units 201 and 203 are J units of group types G and Q, 202 is a group, and 205 has no
        // TYPWom; unit 204 has no ZqOBS row at all.
        const QList<std::tuple<int, QString, QVariant>> units = {
            {201, QStringLiteral("J"), QStringLiteral("G")},
            {202, QStringLiteral("G"), QStringLiteral("G")},
            {203, QStringLiteral("J"), QStringLiteral("Q")},
            {205, QStringLiteral("J"), QVariant()}};
        for (const auto &[idZq, typZq, typWom] : units) {
            // Each unit is served for year '79', period '1', OKRES2 0 under the fixture's kWom.
            SqlQuery q(db(), QStringLiteral("INSERT INTO ZqOBS (ROK,OKRES,OKRES2,ID_Zq,ID_Wom,TYP_Zq,TYPWom) "
                                            "VALUES ('79','1',0,:ID_Zq,:ID_Wom,:TYP_Zq,:TYPWom)"));
            q.setParam(QStringLiteral("ID_Zq"), idZq);
            q.setParam(QStringLiteral("ID_Wom"), kWom);
            q.setParam(QStringLiteral("TYP_Zq"), typZq);
            q.setParam(QStringLiteral("TYPWom"), typWom);
            q.exec();
        }
        // An existing pointer row for unit 201, kind W, version 0, which planning must leave as it
        // is.
        exec(QStringLiteral(
                 "INSERT INTO ZqSPRAWAKT (ID_Zq,ID_Wom,ROK,OKRES,OKRES2,TYPSPR,PODTYP,WERSJA,IDSPRAW) "
                 "VALUES (201,%1,'79','1',0,'W',0,0,0)")
                 .arg(kWom));
    }
    // Removes what either planning run wrote, and the seeded units, so the bulk run starts from
    // the same seed.
    void clear()
    {
        exec(QStringLiteral("DELETE FROM ZqSPRAWAKT"));
        exec(QStringLiteral("DELETE FROM ZqSPRAWOZD"));
        exec(QStringLiteral("DELETE FROM ZqOBS WHERE ROK='79'"));
    }

    // Builds 5 units times 7 kinds, 35 requests with subtype -1, then three more: a repeat, RB30
    // with subtype 3 and RB50 with subtype 4.
    static QList<TdtmSprawZq::PlannedReport> plan()
    {
        QList<TdtmSprawZq::PlannedReport> reports;
        for (int idZq : {201, 202, 203, 204, 205}) {
            for (const char *kind : {"D", "W", "Z", "N", "P", "RB30", "PRBN"})
                reports.append({QLatin1String(kind), kWom, idZq, -1});
        }
        reports.append({QStringLiteral("D"), kWom, 201, -1}); // asked twice: made once
        reports.append({QStringLiteral("RB30"), kWom, 201, 3});
        reports.append({QStringLiteral("RB50"), kWom, 202, 4});
        return reports;
    }

    // Every row of the header and pointer tables as text, generated keys numbered in creation order.
    QStringList tables(QList<int> &ids)
    {
        // Maps each IDSPRAW, as text, to its 1-based place in ascending order, so keys generated
        // in separate runs compare; 57 and 58 become 1 and 2.
        QHash<QString, int> rank;
        {
            SqlQuery q(db(), QStringLiteral("SELECT IDSPRAW FROM ZqSPRAWOZD ORDER BY IDSPRAW"));
            q.exec();
            while (q.next())
                rank.insert(q.string(QStringLiteral("IDSPRAW")), int(rank.size()) + 1);
        }
        // Ids are rewritten in place the same way; an id that is not a header, such as 0 for a
        // report not made, becomes 0.
        for (int &id : ids)
            id = rank.value(QString::number(id), 0);
        QStringList rows;
        for (const QString &sql :
             {QStringLiteral("SELECT * FROM ZqSPRAWOZD ORDER BY IDSPRAW"),
              QStringLiteral("SELECT * FROM ZqSPRAWAKT ORDER BY ID_Zq, TYPSPR, PODTYP")}) {
            SqlQuery q(db(), sql);
            q.exec();
            while (q.next()) {
                const QSqlRecord r = q.record();
                QStringList row;
                // Each row becomes NAME=value pairs with upper-cased names, and IDSPRAW is
                // replaced by its rank.
                for (int i = 0; i < r.count(); ++i) {
                    const QString value = r.value(i).toString();
                    row << r.fieldName(i).toUpper() + QLatin1Char('=') +
                               (r.fieldName(i).toUpper() == QLatin1String("IDSPRAW")
                                    ? QString::number(rank.value(value, 0))
                                    : value);
                }
                rows << row.join(QLatin1Char(';'));
            }
        }
        return rows;
    }

    // The base store acquired in SetUp and released in TearDown.
    TdtmSprawZq *base = nullptr;
};

} // namespace

TEST_P(PlannedReportsTest, BulkPlanningWritesWhatOneByOneWrites)
{
    const QList<TdtmSprawZq::PlannedReport> reports = plan();
    seed();
    QList<int> oneByOneIds;
    // One-by-one creation with the last argument true, so reports already there are left alone and
    // yield 0.
    for (const TdtmSprawZq::PlannedReport &r : reports)
        oneByOneIds << base->CreateReportVersion(
            r.kind, PeriodKey(r.ID_Wom, r.ID_Zq, QStringLiteral("79"), QStringLiteral("1"), 0), r.PODTYP,
            true);
    const QStringList oneByOne = tables(oneByOneIds);
    clear();
    seed();
    QList<int> bulkIds;
    // The bulk call gets the same requests after clear and seed, and fills bulkIds in request
    // order.
    const int made = base->CreatePlannedReportVersions(Period(QStringLiteral("79"), QStringLiteral("1"), 0),
                                                       reports, &bulkIds);
    const QStringList bulk = tables(bulkIds);

    // The returned count equals the number of positive ids.
    EXPECT_EQ(made, int(std::count_if(bulkIds.begin(), bulkIds.end(), [](int id) { return id > 0; })));
    EXPECT_EQ(bulk, oneByOne);
    EXPECT_EQ(bulkIds, oneByOneIds);
    EXPECT_TRUE(messages().isEmpty());
    // Not a vacuous plan: units and groups got reports, the unit of an unknown type and the unit
    // not served none, the existing report stayed, the twice-asked report was made once.
    EXPECT_EQ(made, 13);
    // Unit 202, the group, gets five reports of RODZSPR 'G'.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWAKT WHERE RODZSPR='G'")).toInt(), 5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWAKT WHERE ID_Zq IN (203, 204)")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT WERSJA FROM ZqSPRAWAKT WHERE ID_Zq=201 AND TYPSPR='W'")).toInt(),
              0);
}

TEST_P(PlannedReportsTest, FailedBulkPlanningWritesNothing)
{
    seed();
    // Pointer inserts fail for unit 202 only, part way through the bulk run.
    failOn(QStringLiteral("ZqSPRAWAKT"), QStringLiteral("INSERT"), QStringLiteral("ROW.ID_Zq=202"));
    // ids starts with one element to show the failed call empties it.
    QList<int> ids{7};
    // A failure returns -1 with one message, and all headers and pointers already written are
    // undone, leaving only the seeded pointer row.
    EXPECT_EQ(
        base->CreatePlannedReportVersions(Period(QStringLiteral("79"), QStringLiteral("1"), 0), plan(), &ids),
        -1);
    EXPECT_TRUE(ids.isEmpty());
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWAKT")).toInt(), 1);
}

PELLAR_ON_BOTH_BACKENDS(PlannedReportsTest);
