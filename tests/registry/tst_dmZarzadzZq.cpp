/*
 * Tests the unit register through a fixture run on both database backends. The areas covered are
 * identifier allocation and drafts, REGON pair checks, unit deletion with its questions,
 * corrections carried into the periods, refusal of a concurrent change, transformation and
 * liquidation, consolidation kinds text, and the 2.7.0 upgrade that rebuilds the periods' unit
 * lists. Each test builds its rows through fixture helpers, drives the module or a UnitWizard, and
 * then reads the tables back with SQL. The module is acquired lazily by reg() and released in
 * TearDown. m_dialogs is shared: tests queue answers in it ahead of each call and read back the
 * messages it recorded.
 */
#include "registry/NewPeriod.h"
#include "registry/UnitWizard.h"
#include "registry/dmZarzadzZq.h"
#include "registry/Regon.h"
#include "shell/DatabaseUpgrade.h"
#include "shell/ReportKinds.h"
#include "platform/data/Transaction.h"

#include "RegistryFixture.h"

using namespace pellar;
using namespace pellar::test;

namespace {

// Adds lazy acquisition and full release of the register module to RegistryTest, plus helpers that
// upgrade the database from 2.7.0 and insert report versions.
class RegisterModuleTest : public RegistryTest
{
protected:
    void TearDown() override
    {
        // Keeps releasing until RegisterModule() returns null, whatever number of acquisitions the
        // test left, so no module outlives the test.
        while (RegisterModule())
            ReleaseRegisterModule();
        // The base teardown runs only after the module is gone.
        RegistryTest::TearDown();
    }

    TdtmZarzadzZq &reg()
    {
        // Acquires only when no module exists, so every reg() call within a test returns the same
        // instance.
        if (!RegisterModule())
            AcquireRegisterModule();
        return *RegisterModule();
    }

    // The database upgrade from 2.7.0 with the program's own rebuild of the periods' unit lists.
    static UpgradeOutcome upgradeFrom270()
    {
        // Stores 2.7.0 as the database version, so checkAndUpgrade starts from that version and
        // runs each later step.
        SetDatabaseVersion(mainDatabase(), QStringLiteral("2.7.0"), QDate(2003, 3, 3));
        AppConfig config;
        DatabaseUpgrade upgrade(mainDatabase(), config);
        // The program's full rebuild is installed as the step that refills every period's unit
        // lists.
        upgrade.setRebuildPeriodUnitLists(RebuildAllPeriodUnitLists);
        return upgrade.checkAndUpgrade();
    }

    // A report version of the unit in the period, with one data row.
    int addReport(int idZq, const QString &year, const QString &code, const QString &kind, const QVariant &closed,
                  const QVariant &sent = {})
    {
        // Inserts the report header and takes its generated IDSPRAW. OKRES2, WERSJA and PODTYP are
        // always zero. A null closed or sent value leaves the report unapproved or unsent.
        const qint64 id = insertReturningKey(mainDatabase(), QStringLiteral("ZqSPRAWOZD"), QStringLiteral("IDSPRAW"),
                                             {{QStringLiteral("ID_Zq"), idZq},
                                              {QStringLiteral("ID_Wom"), kTestWom},
                                              {QStringLiteral("ROK"), year},
                                              {QStringLiteral("OKRES"), code},
                                              {QStringLiteral("OKRES2"), 0},
                                              {QStringLiteral("TYPSPR"), kind},
                                              {QStringLiteral("WERSJA"), 0},
                                              {QStringLiteral("PODTYP"), 0},
                                              {QStringLiteral("DATAZAK"), closed},
                                              {QStringLiteral("DATAWYSLANIA"), sent}});
        // Inserts one data row into the table of the report's kind, linked by IDSPRAW. It always
        // carries unit 1's REGON, whichever unit it belongs to.
        insertReturningKey(mainDatabase(), ReportKindToTable(kind), QStringLiteral("IDD"),
                           {{QStringLiteral("IDSPRAW"), int(id)},
                            {QStringLiteral("ID_Zq"), idZq},
                            {QStringLiteral("ID_Wom"), kTestWom},
                            {QStringLiteral("REGON"), QStringLiteral("351556080")},
                            {QStringLiteral("ROK"), year},
                            {QStringLiteral("KWARTAL"), code}});
        // The header key lets tests find this version's data rows later.
        return int(id);
    }
};

// A row no wizard completed is a draft: it counts for no REGON or identifier check, but it belongs
// to its wizard (perhaps still open elsewhere): no new unit takes or replaces it.
TEST_P(RegisterModuleTest, NewIdentifiersSkipGroupsAndDraftsOfOtherWizards)
{
    // When the backend is not ready, the test returns at once and so counts as passed.
    if (!m_ready)
        return;
    // Groups take identifiers of 90000 and above, outside the unit range, so they do not move the
    // next unit identifier off 1.
    for (int g : {90000, 90001, 90002})
        addUnit(g, QStringLiteral("Grupa"), QStringLiteral("000000000"), QDate(2004, 1, 1), QDate(2080, 12, 31),
                QStringLiteral("G"));
    EXPECT_EQ(reg().NextUnitIdentifier(), 1);
    addUnit(1, QStringLiteral("Szkoła"), QStringLiteral("351556080"), QDate(2004, 1, 1));
    // The empty last argument marks the row as a draft that no wizard has finished.
    addUnit(2, QStringLiteral("Porzucony"), QStringLiteral("351556097"), QDate(2004, 1, 1), QDate(2080, 12, 31),
            QStringLiteral("J"), 0, QString()); // a wizard that has not finished
    // Identifiers 1 and 2 are both taken, the draft included, so the next one is 3.
    EXPECT_EQ(reg().NextUnitIdentifier(), 3);
    // The list passes 3 and 4 as extra identifiers to avoid, so the answer moves on to 5.
    EXPECT_EQ(reg().NextUnitIdentifier({3, 4}), 5);
    // The draft's identifier passes IsIdentifierFree because drafts are ignored there, yet
    // IsIdentifierUnused is false because a row exists for it.
    EXPECT_TRUE(reg().IsIdentifierFree(2));
    EXPECT_FALSE(reg().IsIdentifierUnused(2));
    EXPECT_FALSE(reg().IsIdentifierFree(1));
    // The unit range ends at 89999 and excludes 0.
    EXPECT_TRUE(TdtmZarzadzZq::IsIdentifierInRange(89999));
    EXPECT_FALSE(TdtmZarzadzZq::IsIdentifierInRange(90000));
    EXPECT_FALSE(TdtmZarzadzZq::IsIdentifierInRange(0));

    OpenChosenPeriod(PeriodChoice{2004, 4}, false, false, false);
    UnitWizard wizard(reg(), UnitWizard::AddUnit);
    ASSERT_TRUE(wizard.Prepare());
    // Prepare proposes the next identifier, 3, for the new unit.
    EXPECT_EQ(wizard.row().value(QStringLiteral("ID_Zq")).toInt(), 3);
    EXPECT_EQ(wizard.row().value(QStringLiteral("DPOCZ")).toDate(), QDate(2004, 1, 1));
    EXPECT_EQ(wizard.row().value(QStringLiteral("DKON")).toDate(), QDate(2080, 12, 31));
    EXPECT_EQ(wizard.row().value(QStringLiteral("UWAGI")).toString(), QStringLiteral("Skarbnik Gminy"));
    EXPECT_EQ(wizard.row().value(QStringLiteral("RODZ_JEDN")).toString(), QStringLiteral("ZQ"));
    // Opening a new wizard leaves the other wizard's draft row in place under its own identifier.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq=2 and URZAD='Porzucony'")), 1);
    wizard.row()[QStringLiteral("URZAD")] = QStringLiteral("Gimnazjum");
    wizard.row()[QStringLiteral("REGON")] = QStringLiteral("351556097"); // only the draft has it
    // The page validates because the only other holder of this REGON is a draft.
    EXPECT_TRUE(wizard.ValidateUnitPage());
    ASSERT_TRUE(wizard.Finish());
    // A finished unit is stored with EDYCJA T and TYP_Zq J.
    EXPECT_EQ(text(QStringLiteral("select EDYCJA from ZqDOP where ID_Zq=3")), QStringLiteral("T"));
    EXPECT_EQ(text(QStringLiteral("select TYP_Zq from ZqDOP where ID_Zq=3")), QStringLiteral("J"));
    // A new unit consolidates every report kind; WSZYSTKIE is the text ConsolidationKindsText
    // gives for an empty list.
    EXPECT_EQ(text(QStringLiteral("select SPRAWOZDANIA from ZqKONS where ID_Zq=3")), QStringLiteral("WSZYSTKIE"));

    // Renumbered onto another wizard's draft: refused, the draft stays; onto a free one: moved.
    addUnit(7, QStringLiteral("Porzucony 2"), QStringLiteral("351556105"), QDate(2004, 1, 1), QDate(2080, 12, 31),
            QStringLiteral("J"), 0, QString());
    UnitWizard second(reg(), UnitWizard::AddUnit);
    ASSERT_TRUE(second.Prepare());
    second.row()[QStringLiteral("ID_Zq")] = 7;
    second.row()[QStringLiteral("URZAD")] = QStringLiteral("Przedszkole");
    second.row()[QStringLiteral("REGON")] = QStringLiteral("351556105");
    m_dialogs->clear();
    // Identifier 7 belongs to another wizard's draft, so validation refuses it with the uniqueness
    // message.
    EXPECT_FALSE(second.ValidateUnitPage());
    EXPECT_EQ(m_dialogs->texts(), QStringList{QStringLiteral("Pole \"Identyfikator jednostki\" musi mieć unikalną wartość.")});
    second.row()[QStringLiteral("ID_Zq")] = 9;
    EXPECT_TRUE(second.ValidateUnitPage());
    // Identifier 9 is free, so this wizard's draft moves from 4 to 9 when the wizard finishes.
    ASSERT_TRUE(second.Finish());
    // The refused renumbering left the other draft's name untouched.
    EXPECT_EQ(text(QStringLiteral("select URZAD from ZqDOP where ID_Zq=7")), QStringLiteral("Porzucony 2"));
    EXPECT_EQ(text(QStringLiteral("select URZAD from ZqDOP where ID_Zq=9")), QStringLiteral("Przedszkole"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq=4")), 0); // its draft moved
}

// IsRegonUnique compares a REGON together with REGON_2 against completed rows other than the given
// identifier.
TEST_P(RegisterModuleTest, RegonPairsAreUniqueAmongCompletedRows)
{
    if (!m_ready)
        return;
    addUnit(1, QStringLiteral("A"), QStringLiteral("351556080"), QDate(2004, 1, 1));
    // Unit 1 gets REGON_2 00011, so its pair differs from the same REGON with an empty second
    // part.
    execSql(mainDatabase(), QStringLiteral("update ZqDOP set REGON_2='00011' where ID_Zq=1"));
    addUnit(2, QStringLiteral("B"), QStringLiteral("351556097"), QDate(2004, 1, 1));
    addUnit(3, QStringLiteral("C"), QStringLiteral("351556105"), QDate(2004, 1, 1), QDate(2080, 12, 31),
            QStringLiteral("J"), 0, QString());
    // Each case holds a REGON and REGON_2 pair, the identifier being checked and the expected
    // answer.
    struct Case
    {
        const char *regon, *regon2;
        int id;
        bool unique;
    };
    // Worked cases: 351556080 with 00011 for unit 5 collides with unit 1, but for unit 1 itself it
    // does not. 351556097 with an empty second part collides with unit 2. The draft's REGON
    // collides with nothing.
    const Case cases[] = {
        {"351556080", "00011", 5, false}, {"351556080", "00012", 5, true}, {"351556080", "00011", 1, true},
        {"351556080", "", 5, true},       {"351556097", "", 5, false},     {"351556097", "00011", 5, true},
        {"351556105", "", 5, true}, // only an abandoned row has it
    };
    for (const Case &c : cases)
        EXPECT_EQ(reg().IsRegonUnique(QLatin1String(c.regon), QLatin1String(c.regon2), c.id), c.unique)
            << c.regon << "/" << c.regon2 << " for " << c.id;

    m_dialogs->clear();
    // A valid REGON with a valid REGON_2 passes without a message.
    EXPECT_TRUE(reg().CheckRegonText(QStringLiteral("130000002"), QStringLiteral("00011")));
    EXPECT_FALSE(reg().CheckRegonText(QStringLiteral("351556081")));
    // Returns true but still records the long check digit message, the second one expected below.
    EXPECT_TRUE(reg().CheckRegonText(QStringLiteral("130000002"), QStringLiteral("00012"))); // warning only
    EXPECT_FALSE(reg().CheckRegon2Text(QStringLiteral("123")));
    // An empty REGON_2 is accepted without a message.
    EXPECT_TRUE(reg().CheckRegon2Text(QString()));
    EXPECT_EQ(m_dialogs->texts(), (QStringList{kRegonWrongCheckDigit, kRegonWrongLongCheckDigit, kRegonWrongLength}));
}

// DeleteUnit needs the delete-reports right. It then asks up to two questions, and both default to
// No. Only then does it remove the unit's rows from the listed report tables.
TEST_P(RegisterModuleTest, DeletionTakesTheReportsOfTheCoveredPeriodsAfterTheRightAndTheAnswers)
{
    if (!m_ready)
        return;
    addUnit(1, QStringLiteral("Szkoła"), QStringLiteral("351556080"), QDate(2004, 1, 1));
    addUnit(2, QStringLiteral("Inna"), QStringLiteral("351556097"), QDate(2004, 1, 1));
    OpenChosenPeriod(PeriodChoice{2004, 4}, false, false, false); // January 2004
    OpenChosenPeriod(PeriodChoice{2004, 0}, false, false, false); // the first quarter
    // This version is both closed and sent. It triggers the second question, whose text counts
    // approved and sent reports.
    addReport(1, QStringLiteral("04"), QStringLiteral("A"), QStringLiteral("D"), QDate(2004, 2, 10), QDate(2004, 2, 11));
    addReport(1, QStringLiteral("04"), QStringLiteral("1"), QStringLiteral("Z"), QVariant());
    addReport(1, QStringLiteral("04"), QStringLiteral("1"), QStringLiteral("P"), QVariant());
    addReport(2, QStringLiteral("04"), QStringLiteral("1"), QStringLiteral("D"), QVariant());
    // Unit 2's planned report rows are counted now, so the test can show later that deleting unit
    // 1 left them alone.
    const int unit2Rows = scalar(QStringLiteral("select count(*) from ZqSPRAWAKT where ID_Zq=2"));
    ASSERT_TRUE(reg().LocateRow(1, 0));

    // Without the right, deletion stops before any question, with one message.
    EXPECT_FALSE(reg().DeleteUnit()); // no right
    EXPECT_EQ(m_dialogs->texts(), QStringList{kNoRightToDeleteReports});
    grant(kRightDeleteReports);

    m_dialogs->clear();
    // The first answer No ends the attempt after a single question.
    m_dialogs->enqueue(Answer::No);
    EXPECT_FALSE(reg().DeleteUnit());
    m_dialogs->enqueue(Answer::Yes);
    m_dialogs->enqueue(Answer::No); // the approved and sent one stops it
    EXPECT_FALSE(reg().DeleteUnit());
    // Three messages: one from the first attempt and two from the second, which was stopped at the
    // question about approved and sent reports.
    EXPECT_EQ(m_dialogs->messages().size(), 3);
    EXPECT_TRUE(m_dialogs->messages().at(2).text.contains(QStringLiteral("zatwierdzone (1) i wysłane (1)")));
    // Every question defaults to No, so pressing Enter never deletes.
    for (const Message &question : m_dialogs->messages())
        EXPECT_TRUE(question.defaultNo) << question.id.toStdString(); // Enter keeps the data
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq=1")), 1);

    // Two Yes answers get past both questions.
    m_dialogs->enqueue(Answer::Yes);
    m_dialogs->enqueue(Answer::Yes);
    ASSERT_TRUE(reg().DeleteUnit());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq=1")), 0);
    for (const char *table : {"ZqSPRAWOZD", "ZqSPRAWAKT", "ZqOBS", "ZqD2", "ZqZ2"})
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where ID_Zq=1").arg(QLatin1String(table))), 0) << table;
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqP2 where ID_Zq=1")), 1); // not a listed table
    // Unit 2's planned rows and data rows are unchanged.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqSPRAWAKT where ID_Zq=2")), unit2Rows);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqD2 where ID_Zq=2")), 1);
}

// A correction writes the new name and REGON into the period lists and into the data rows of open
// reports. Closed reports keep the old values.
TEST_P(RegisterModuleTest, CorrectionsReachThePeriodsOfTheRow)
{
    if (!m_ready)
        return;
    addUnit(1, QStringLiteral("Szkoła"), QStringLiteral("351556080"), QDate(2004, 1, 1));
    OpenChosenPeriod(PeriodChoice{2004, 0}, false, false, false);
    // A closed report version (with a closing date) and an open one (without).
    const int closed = addReport(1, QStringLiteral("04"), QStringLiteral("1"), QStringLiteral("D"), QDate(2004, 4, 10));
    const int open = addReport(1, QStringLiteral("04"), QStringLiteral("1"), QStringLiteral("W"), QVariant());
    ASSERT_TRUE(reg().LocateRow(1, 0));

    UnitWizard wizard(reg(), UnitWizard::CorrectUnit);
    ASSERT_TRUE(wizard.Prepare());
    // balanceOnlyEnabled is false here because reports already exist for the unit.
    EXPECT_FALSE(wizard.balanceOnlyEnabled);
    wizard.row()[QStringLiteral("URZAD")] = QStringLiteral("Szkoła Podstawowa");
    wizard.row()[QStringLiteral("REGON")] = QStringLiteral("351556097");
    wizard.reportsEditable = false; // balance sheets only: refused, reports exist
    m_dialogs->clear();
    // Finish still succeeds. The only effect of the refusal is a message, and TYP_Zq stays J.
    ASSERT_TRUE(wizard.Finish());
    EXPECT_EQ(m_dialogs->texts(), QStringList{kUnitTypeChangeRefused});
    EXPECT_EQ(text(QStringLiteral("select TYP_Zq from ZqDOP where ID_Zq=1")), QStringLiteral("J"));
    EXPECT_EQ(text(QStringLiteral("select EDYCJA from ZqDOP where ID_Zq=1")), QStringLiteral("T"));
    // The period's unit list in ZqOBS takes the corrected name and REGON.
    EXPECT_EQ(text(QStringLiteral("select NAZWA from ZqOBS where ID_Zq=1")), QStringLiteral("Szkoła Podstawowa"));
    EXPECT_EQ(text(QStringLiteral("select REGON from ZqOBS where ID_Zq=1")), QStringLiteral("351556097"));
    // The open report's data row follows the new REGON; the closed one keeps 351556080.
    EXPECT_EQ(text(QStringLiteral("select REGON from ZqW2 where IDSPRAW=:I"), {{QStringLiteral("I"), open}}),
              QStringLiteral("351556097"));
    EXPECT_EQ(text(QStringLiteral("select REGON from ZqD2 where IDSPRAW=:I"), {{QStringLiteral("I"), closed}}),
              QStringLiteral("351556080"));
}

TEST_P(RegisterModuleTest, CorrectionRefusedByAPeriodLeavesTheRowAndThePeriodsAsTheyWere)
{
    if (!m_ready)
        return;
    addUnit(1, QStringLiteral("Szkoła"), QStringLiteral("351556080"), QDate(2004, 1, 1));
    OpenChosenPeriod(PeriodChoice{2004, 0}, false, false, false);
    const int open = addReport(1, QStringLiteral("04"), QStringLiteral("1"), QStringLiteral("W"), QVariant());
    // The served list refuses a new name, after the REGON has already reached the periods.
    if (GetParam() == Backend::Sqlite)
        execSql(mainDatabase(), QStringLiteral("create trigger T_REFUSE_NAME before update of NAZWA on ZqOBS "
                                               "when NEW.NAZWA <> OLD.NAZWA begin select raise(abort, 'refused'); end"));
    else
        execSql(mainDatabase(), QStringLiteral("create trigger T_REFUSE_NAME for ZqOBS before update as "
                                               "declare i integer; begin if (NEW.NAZWA is distinct from OLD.NAZWA) "
                                               "then i = 1 / 0; end"));
    ASSERT_TRUE(reg().LocateRow(1, 0));

    UnitWizard wizard(reg(), UnitWizard::CorrectUnit);
    ASSERT_TRUE(wizard.Prepare());
    wizard.row()[QStringLiteral("URZAD")] = QStringLiteral("Szkoła Podstawowa");
    wizard.row()[QStringLiteral("REGON")] = QStringLiteral("351556097");
    m_dialogs->clear();
    // The trigger makes the save fail, so Finish returns false.
    EXPECT_FALSE(wizard.Finish());
    // Nothing changed, and the database's reason follows.
    ASSERT_EQ(m_dialogs->texts().size(), 1);
    // The message starts with the fixed text and a CRLF, followed by the database's own error.
    EXPECT_TRUE(m_dialogs->texts().at(0).startsWith(
        QStringLiteral("Zapis danych jednostki nie powiódł się. Popraw dane lub kliknij \"Anuluj\".\r\n")))
        << m_dialogs->texts().at(0).toStdString();
    EXPECT_EQ(text(QStringLiteral("select URZAD from ZqDOP where ID_Zq=1")), QStringLiteral("Szkoła"));
    EXPECT_EQ(text(QStringLiteral("select REGON from ZqDOP where ID_Zq=1")), QStringLiteral("351556080"));
    // The REGON already written to ZqOBS before the failure is rolled back with everything else.
    EXPECT_EQ(text(QStringLiteral("select REGON from ZqOBS where ID_Zq=1")), QStringLiteral("351556080"));
    EXPECT_EQ(text(QStringLiteral("select REGON from ZqW2 where IDSPRAW=:I"), {{QStringLiteral("I"), open}}),
              QStringLiteral("351556080"));
    // No transaction is left open after the failed save.
    EXPECT_FALSE(Transaction::isActive(mainDatabase()));
}

// Two operators changing the same unit: who finishes second is told who changed it and when,
// writes nothing and may reload; every register write records who and when.
TEST_P(RegisterModuleTest, ASecondChangeOfTheSameUnitIsRefusedAndNamesWhoChangedIt)
{
    if (!m_ready)
        return;
    addUnit(1, QStringLiteral("Szkoła"), QStringLiteral("351556080"), QDate(2004, 1, 1));
    OpenChosenPeriod(PeriodChoice{2004, 0}, false, false, false);
    ASSERT_TRUE(reg().LocateRow(1, 0));
    // Both wizards are prepared from the same stored row, before either has saved.
    UnitWizard a(reg(), UnitWizard::CorrectUnit);
    ASSERT_TRUE(a.Prepare());
    UnitWizard b(reg(), UnitWizard::CorrectUnit);
    ASSERT_TRUE(b.Prepare());

    a.row()[QStringLiteral("ULICA")] = QStringLiteral("Nowa 1");
    ASSERT_TRUE(a.Finish());
    // The save records the active user in OPERATOR and sets TSTAMP.
    EXPECT_EQ(text(QStringLiteral("select OPERATOR from ZqDOP where ID_Zq=1")), QStringLiteral("ADM"));
    EXPECT_FALSE(text(QStringLiteral("select TSTAMP from ZqDOP where ID_Zq=1")).isEmpty());

    b.row()[QStringLiteral("MIEJSC")] = QStringLiteral("Wieliczka");
    m_dialogs->clear();
    m_dialogs->enqueue(Answer::No); // keep the window open
    {
        // A different active user applies for this block only.
        ScopedActiveUser other(QStringLiteral("KOWA"));
        // The row changed after b was prepared, so b's save is refused and names the user who
        // changed it.
        EXPECT_FALSE(b.Finish());
    }
    ASSERT_EQ(m_dialogs->texts().size(), 1);
    EXPECT_TRUE(m_dialogs->texts().at(0).contains(QStringLiteral("zmienione przez użytkownika ADM")))
        << m_dialogs->texts().at(0).toStdString();
    EXPECT_EQ(text(QStringLiteral("select ULICA from ZqDOP where ID_Zq=1")), QStringLiteral("Nowa 1"));
    // With the answer No, b's unsaved edit stays in its row.
    EXPECT_EQ(b.row().value(QStringLiteral("MIEJSC")).toString(), QStringLiteral("Wieliczka"));

    // "Yes" reloads the stored row (B's edit is gone); B's change over it then keeps A's street.
    m_dialogs->enqueue(Answer::Yes);
    // With the answer Yes, b reloads the stored row and discards its edit; Finish still returns
    // false.
    EXPECT_FALSE(b.Finish());
    EXPECT_EQ(b.row().value(QStringLiteral("ULICA")).toString(), QStringLiteral("Nowa 1"));
    b.row()[QStringLiteral("MIEJSC")] = QStringLiteral("Wieliczka");
    {
        ScopedActiveUser other(QStringLiteral("KOWA"));
        // After the reload the save succeeds. Only MIEJSC changes, so A's ULICA survives.
        ASSERT_TRUE(b.Finish());
    }
    EXPECT_EQ(text(QStringLiteral("select ULICA from ZqDOP where ID_Zq=1")), QStringLiteral("Nowa 1"));
    EXPECT_EQ(text(QStringLiteral("select MIEJSC from ZqDOP where ID_Zq=1")), QStringLiteral("Wieliczka"));
    EXPECT_EQ(text(QStringLiteral("select OPERATOR from ZqDOP where ID_Zq=1")), QStringLiteral("KOWA"));

    // Two changes finished at once are still told apart: a third wizard opened before both is refused.
    ASSERT_TRUE(reg().LocateRow(1, 0));
    UnitWizard c(reg(), UnitWizard::CorrectUnit);
    ASSERT_TRUE(c.Prepare());
    UnitWizard d(reg(), UnitWizard::CorrectUnit);
    ASSERT_TRUE(d.Prepare());
    c.row()[QStringLiteral("KONTAKT")] = QStringLiteral("Jan Nowak");
    ASSERT_TRUE(c.Finish());
    m_dialogs->clear();
    m_dialogs->enqueue(Answer::No);
    d.row()[QStringLiteral("EMAIL")] = QStringLiteral("szkola@example.pl");
    // d is still refused, even though c's save came only moments earlier.
    EXPECT_FALSE(d.Finish());
    EXPECT_EQ(m_dialogs->texts().size(), 1);
}

// A liquidation proposes the end of the open quarter as the unit's end. A transformation proposes
// a new history entry that starts the day after the stored end.
TEST_P(RegisterModuleTest, TransformationAndLiquidationProposeTheirDates)
{
    if (!m_ready)
        return;
    // The unit's stored end falls before the chosen period starts.
    addUnit(1, QStringLiteral("Szkoła"), QStringLiteral("351556080"), QDate(2003, 1, 1), QDate(2004, 3, 31));
    OpenChosenPeriod(PeriodChoice{2004, 7}, false, false, false); // April 2004, quarter 2
    ASSERT_TRUE(reg().LocateRow(1, 0));
    {
        UnitWizard liquidate(reg(), UnitWizard::LiquidateUnit);
        ASSERT_TRUE(liquidate.Prepare());
        EXPECT_TRUE(liquidate.basicDataReadOnly());
        // The proposed end is the last day of the open quarter.
        EXPECT_EQ(liquidate.row().value(QStringLiteral("DKON")).toDate(), QDate(2004, 6, 30));
        liquidate.Cancel();
        // Cancel leaves the stored end as it was.
        EXPECT_EQ(text(QStringLiteral("select DKON from ZqDOP where ID_Zq=1")).left(10), QStringLiteral("2004-03-31"));
    }
    UnitWizard transform(reg(), UnitWizard::TransformUnit);
    ASSERT_TRUE(transform.Prepare());
    // HISTORIA 1 means a new history entry with a start one day after the stored end.
    EXPECT_EQ(transform.row().value(QStringLiteral("HISTORIA")).toInt(), 1);
    EXPECT_EQ(transform.row().value(QStringLiteral("DPOCZ")).toDate(), QDate(2004, 4, 1));
    m_dialogs->clear();
    // The proposed end is still the old end, which lies before the new start, so validation fails.
    EXPECT_FALSE(transform.ValidateUnitPage());
    EXPECT_EQ(m_dialogs->texts(), QStringList{QStringLiteral("Data końcowa musi być późniejsza od daty początkowej")});
    transform.Cancel();
    // Cancelling the transformation leaves a single row for the unit.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq=1")), 1);

    UnitWizard again(reg(), UnitWizard::TransformUnit);
    ASSERT_TRUE(again.Prepare());
    again.row()[QStringLiteral("DKON")] = QDate(2080, 12, 31);
    again.row()[QStringLiteral("URZAD")] = QStringLiteral("Zespół Szkół");
    ASSERT_TRUE(again.ValidateUnitPage());
    ASSERT_TRUE(again.Finish());
    // The rebuild is needed before the period list D shows the new name.
    reg().RebuildPeriodUnitLists();
    EXPECT_EQ(text(QStringLiteral("select NAZWA from ZqOBS where ID_Zq=1 and OKRES='D'")), QStringLiteral("Zespół Szkół"));
}

// Instantiates every RegisterModuleTest test for both backends.
PELLAR_ON_BOTH_BACKENDS(RegisterModuleTest);

TEST(Consolidation, KindsTextKeepsTheStoredOrder)
{
    // The kinds come out as D and then RB30, whatever order the caller passed them in, between
    // semicolons at both ends.
    EXPECT_EQ(ConsolidationKindsText({QStringLiteral("RB30"), QStringLiteral("D")}), QStringLiteral(";D;RB30;"));
    EXPECT_EQ(ConsolidationKindsText({}), QStringLiteral("WSZYSTKIE"));
    EXPECT_EQ(ParseConsolidationKinds(QStringLiteral(";D;RB30;")), (QStringList{"D", "RB30"}));
    // WSZYSTKIE expands to 12 kinds.
    EXPECT_EQ(ParseConsolidationKinds(QStringLiteral("WSZYSTKIE")).size(), 12);
}

} // namespace

namespace {

// The upgrade step that rebuilds every period's units and plans, with the program's own rebuild:
// a unit registered after its period was opened is served there afterwards.
TEST_P(RegisterModuleTest, UpgradeFrom270RebuildsThePeriodsUnitLists)
{
    if (!m_ready)
        return;
    // The period is opened before the unit exists, so its list starts without the unit.
    OpenChosenPeriod(PeriodChoice{2004, 4}, false, false, false);
    addUnit(1, QStringLiteral("Szkoła"), QStringLiteral("351556080"), QDate(2004, 1, 1));
    ASSERT_EQ(scalar(QStringLiteral("select count(*) from ZqOBS where ID_Zq=1")), 0);
    const UpgradeOutcome out = upgradeFrom270();
    EXPECT_TRUE(out.goOn) << out.failureLog.toStdString();
    EXPECT_EQ(out.version, kCurrentDatabaseVersion);
    // After the rebuild, the period list serves the unit and its reports are planned.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqOBS where ID_Zq=1")), 1);
    EXPECT_GT(scalar(QStringLiteral("select count(*) from ZqSPRAWAKT where ID_Zq=1")), 0); // its reports planned
    EXPECT_EQ(RegisterModule(), nullptr);
}

} // namespace

namespace {

// At start-up the upgrade runs before any period is chosen in the main window.
TEST_P(RegisterModuleTest, UpgradeRebuildsPeriodsBeforeAnyPeriodIsChosen)
{
    if (!m_ready)
        return;
    addUnit(1, QStringLiteral("Szkoła"), QStringLiteral("351556080"), QDate(2004, 1, 1));
    // The period row is inserted directly, so no period has been chosen and no module has been
    // acquired when the upgrade runs.
    execSql(mainDatabase(), QStringLiteral("insert into OKRESD (ROK, OKRES, OKRES2, DPOCZ, DKON, OPOTW) "
                                           "values ('04', '1', 0, '2004-01-01', '2004-03-31', 'B')"));
    const UpgradeOutcome out = upgradeFrom270();
    EXPECT_TRUE(out.goOn) << out.failureLog.toStdString();
    // The rebuild still reaches that period's list.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqOBS where ID_Zq=1 and ROK='04' and OKRES='1'")), 1);
}

} // namespace
