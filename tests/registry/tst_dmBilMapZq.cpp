// The balance-position mapping without a window: the default mapping translated to the year's
// positions, the saved one preferred, pairs added once, the save in one transaction, and the
// printout; on both back ends.

#include "BalanceFixture.h"

#include "platform/data/SqlQuery.h"
#include "platform/report/ReportRenderer.h"
#include "registry/dmBilMapZq.h"
#include "shell/AppException.h"

#include <QFile>
#include <QTemporaryDir>

using namespace pellar;
using namespace pellar::test;

namespace {

// Each test starts from two consolidated positions and three default pairs, with the mapping
// module created for the current period.
class BilMapTest : public BalanceTest
{
protected:
    void SetUp() override
    {
        BalanceTest::SetUp();
        if (!m_ready)
            return;
        synchronised();
        // Consolidated positions of the sibling program: dictionary identifiers 501 and 502.
        for (const auto &[idS, name] : {std::pair{501, "Środki trwałe (skonsolidowane)"},
                                        std::pair{502, "Należności (skonsolidowane)"}})
            addConsolidatedPosition(QString::fromUtf8(name), idS, idS);
        // Default pairs by dictionary identifiers: 9 "1.5. Inne środki trwałe" -> 501,
        // 29 "5. Pozostałe należności" -> 502, and one naming no position of the year.
        for (const char *row : {"9, 501, 100", "29, 502, 50", "9999, 501, 100"})
            execSql(mainDatabase(),
                    QStringLiteral("insert into S_BILANSMAP (POLE1, POLE2, CZESC) values (%1)")
                        .arg(QLatin1String(row)));
        // The mapping module is created and set to the current period; the messages are cleared
        // last, so each test sees only the messages it causes.
        ASSERT_TRUE(CreateBalanceMappingModule());
        map().setFromCurrentPeriod();
        m_dialogs->clear();
    }

    void TearDown() override
    {
        // The module is freed before the base teardown.
        FreeBalanceMappingModule();
        BalanceTest::TearDown();
    }

    TdtmBilMapZq &map() { return *BalanceMappingModule(); }
    // Turns a dictionary identifier such as 501 into the BILPOZ identifier of the year's position.
    int consolidated(int idS)
    {
        return scalar(QStringLiteral("select ID_BILPOZ from BILPOZ where ID_S_BILPOZ=%1").arg(idS));
    }
    // Counts BILMAP rows matching the condition; the default "1=1" counts them all.
    int saved(const QString &where = QStringLiteral("1=1"))
    {
        return scalar(QStringLiteral("select count(*) from BILMAP where ") + where);
    }
};

TEST_P(BilMapTest, DefaultMappingIsTranslatedAndOkSavesIt)
{
    if (!m_ready)
        return;
    map().LoadPositions();
    // Only the pair naming 9999 cannot be resolved, so one is reported and two pairs remain.
    EXPECT_EQ(m_dialogs->texts(), QStringList{kMappingUnresolved.arg(1)});
    MemTable &m = map().memBilMap();
    EXPECT_EQ(m.recordCount(), 2);
    const int other = idOf(QStringLiteral("1.5. Inne środki trwałe"));
    ASSERT_TRUE(m.locate(QStringLiteral("POLE1"), other));
    EXPECT_EQ(m.fieldByName(QStringLiteral("POLE2")).asInteger(), consolidated(501));
    EXPECT_EQ(m.fieldByName(QStringLiteral("Nazwa2")).asString(),
              QStringLiteral("Środki trwałe (skonsolidowane)"));
    ASSERT_TRUE(map().SaveMapping()); // OK at once
    // The saved row carries the period as ROK '03' and OKRES '4'.
    EXPECT_EQ(saved(QStringLiteral("POLE1=%1 and POLE2=%2 and CZESC=100 and ROK='03' and OKRES='4'")
                        .arg(other)
                        .arg(consolidated(501))),
              1);
    EXPECT_EQ(saved(), 2);
}

TEST_P(BilMapTest, OpensOnTheSavedMappingAndAddsPairsOnce)
{
    if (!m_ready)
        return;
    map().LoadPositions();
    // "Przypisz" twice on one pair: one row.
    const int land = idOf(QStringLiteral("1.1. Grunty"));
    ASSERT_TRUE(map().memBilMapZq().locate(QStringLiteral("ID_BILPOZ"), land));
    ASSERT_TRUE(map().memBilMapSkons().locate(QStringLiteral("ID_BILPOZ"), consolidated(501)));
    // Assigning the same pair twice adds one row: 2 default pairs plus 1 make 3.
    map().AssignPosition();
    map().AssignPosition();
    EXPECT_EQ(map().memBilMap().recordCount(), 3);
    EXPECT_EQ(map().ConsolidatedOf(land), QSet<int>{consolidated(501)});
    // Two positions now point to 501: "1.5. Inne środki trwałe" and "1.1. Grunty".
    EXPECT_EQ(map().UnitsOf(consolidated(501)).size(), 2);
    ASSERT_TRUE(map().SaveMapping());
    // A new window shows what was saved, not the default.
    FreeBalanceMappingModule();
    CreateBalanceMappingModule();
    map().setFromCurrentPeriod();
    m_dialogs->clear();
    map().LoadPositions();
    EXPECT_TRUE(m_dialogs->texts().isEmpty());
    // A reopened module loads the three saved rows with no unresolved message.
    EXPECT_EQ(map().memBilMap().recordCount(), 3);
    // Removing asks; No keeps the pair.
    ASSERT_TRUE(map().memBilMapZq().locate(QStringLiteral("ID_BILPOZ"), land));
    ASSERT_TRUE(map().memBilMapSkons().locate(QStringLiteral("ID_BILPOZ"), consolidated(501)));
    // The answer is queued before the call that asks the question.
    m_dialogs->enqueue(Answer::No);
    map().RemoveAssignment();
    EXPECT_EQ(map().memBilMap().recordCount(), 3);
    m_dialogs->enqueue(Answer::Yes);
    map().RemoveAssignment();
    EXPECT_EQ(map().memBilMap().recordCount(), 2);
    EXPECT_EQ(m_dialogs->texts().value(0), kMappingRemoveQuestion);
    // "Pobierz aktualne" then save leaves the content as it was.
    map().LoadSavedMapping();
    ASSERT_TRUE(map().SaveMapping());
    EXPECT_EQ(saved(), 3);
}

TEST_P(BilMapTest, PositionsValidOnlyPartOfThePeriodAreNotListed)
{
    if (!m_ready)
        return;
    // A position starting in the middle of the period is valid for only part of it and must not be
    // listed.
    execSql(mainDatabase(),
            QStringLiteral("update ZqBILPOZ set DPOCZ='2003-11-15' where NAZWA='1.1. Grunty'"));
    map().LoadPositions();
    EXPECT_FALSE(map().memBilMapZq().locate(QStringLiteral("NAZWA"), QStringLiteral("1.1. Grunty")));
    EXPECT_TRUE(
        map().memBilMapZq().locate(QStringLiteral("NAZWA"), QStringLiteral("1.2. Budynki, lokale i obiekty "
                                                                           "inżynierii lądowej i wodnej")));
}

TEST_P(BilMapTest, SaveNeedsTheRightAndKeepsTheOldMapping)
{
    if (!m_ready)
        return;
    map().LoadPositions();
    ASSERT_TRUE(map().SaveMapping());
    // With no rights left, the save is refused, and the two saved rows survive even though the
    // table in memory was emptied.
    execSql(mainDatabase(), QStringLiteral("delete from RIGHTS"));
    map().memBilMap().emptyTable();
    m_dialogs->clear();
    EXPECT_FALSE(map().SaveMapping());
    EXPECT_EQ(m_dialogs->texts(), QStringList{kBalanceNoModifyRight});
    EXPECT_EQ(saved(), 2);
}

TEST_P(BilMapTest, PrintoutNamesTheUnitOrAll)
{
    if (!m_ready)
        return;
    map().LoadPositions();
    // A position of unit 2 that no default pair names; it is assigned so that the printout has a
    // row for the unit.
    execSql(mainDatabase(),
            QStringLiteral("insert into ZqBILPOZ (ID_Wom, ID_Zq, ROK, OKRES, OKRES2, TYP, NAZWA, "
                           "MOZNADODAC, WIDOCZNE, KOLEJ, PARENT, TYPSPR, DPOCZ, DKON, STATUS, MAP, "
                           "ID_S_BILPOZ) values (%1, 2, '03', '4', 0, 'A', 'Własna przedszkola', 'T', "
                           "'T', 901, 0, 'BILJ', '2003-01-01', '2080-12-31', 'U', 'N', 99999)")
                .arg(kTestWom));
    map().LoadPositions();
    ASSERT_TRUE(map().memBilMapZq().locate(QStringLiteral("NAZWA"), QStringLiteral("Własna przedszkola")));
    map().AssignPosition();
    ASSERT_TRUE(map().PreparePrint());
    const PreparedReport &r = map().rptBilMap().preparedReport();
    ASSERT_FALSE(r.pages.isEmpty());
    QString all;
    for (const auto &page : r.pages)
        all += page.texts().join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("Wszystkie")));
    EXPECT_TRUE(all.contains(QStringLiteral("Przedszkole nr 2")));
    EXPECT_TRUE(all.contains(QStringLiteral("Uzgadnianie sum")));
    // The PDF is written only when PELLAR_SHOT_DIR is set.
    const QString out = qEnvironmentVariable("PELLAR_SHOT_DIR");
    if (!out.isEmpty())
        ReportRenderer::writePdf(r, out + QStringLiteral("/frBilMapZq.pdf"), nullptr);
}

} // namespace

// A failed write shows the Polish message alone; the driver's text goes to except.log.
TEST_P(BilMapTest, FailedWritesShowThePolishMessageAndLogTheReason)
{
    if (!m_ready)
        return;
    QTemporaryDir logDir;
    ASSERT_TRUE(logDir.isValid());
    TAppException log;
    // The error log is pointed at a temporary directory before anything fails.
    log.setErrorLog(logDir.filePath(QStringLiteral("except.log")));
    log.InstallTerminateHandler();
    map().LoadPositions();
    m_dialogs->clear();
    // Dropping BILMAP makes the save fail. The dialog shows only kMappingSaveFailed, while the log
    // holds the method, the SQL and the message.
    execSql(mainDatabase(), QStringLiteral("drop table BILMAP"));
    EXPECT_FALSE(map().SaveMapping());
    EXPECT_EQ(m_dialogs->texts(), QStringList{kMappingSaveFailed});
    QFile file(log.ErrorLog());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("TdtmBilMapZq.Save"))) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("FROM BilMap"), Qt::CaseInsensitive)) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("Message: ") + kMappingSaveFailed)) << logged.toStdString();
}

PELLAR_ON_BOTH_BACKENDS(BilMapTest);
