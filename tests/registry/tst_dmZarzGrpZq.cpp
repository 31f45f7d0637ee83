/*
 * Tests the group-management module, on both back ends: how group identifiers are chosen and
 * checked, member lists per period, all-or-nothing deletion, and the group wizard with concurrent
 * finishes. The module is acquired lazily through groups(). TearDown releases it and the register
 * module until neither remains, so holds taken by the code under test do not carry into the next
 * test. The helpers store groups as units of type "G", members as ZqGRUPS rows for a period code,
 * and a report version with a data row and a remark, so that deletion can be checked across
 * tables.
 */
#include "platform/data/Transaction.h"
#include "registry/GroupWizard.h"
#include "registry/NewPeriod.h"
#include "registry/dmZarzGrpZq.h"
#include "registry/dmZarzadzZq.h"

#include "RegistryFixture.h"

using namespace pellar;
using namespace pellar::test;

namespace {

class GroupModuleTest : public RegistryTest
{
protected:
    void TearDown() override
    {
        // Release is repeated until no module is left, however many holds the test or the wizard
        // took.
        while (GroupModule())
            ReleaseGroupModule();
        while (RegisterModule())
            ReleaseRegisterModule();
        RegistryTest::TearDown();
    }

    TdtmZarzGrpZq &groups()
    {
        // Acquires on first use only, so every call within a test returns the same module.
        if (!GroupModule())
            AcquireGroupModule();
        return *GroupModule();
    }

    void addGroup(int id, const QString &name, const QDate &from = QDate(2004, 1, 1),
                  const QString &edycja = QStringLiteral("T"))
    {
        // A group is a unit row with no REGON, type "G" and an end date in 2080. EDYCJA "T" marks
        // a completed group, while an empty name and EDYCJA make an abandoned wizard draft.
        addUnit(id, name, QString(), from, QDate(2080, 12, 31), QStringLiteral("G"), 0, edycja);
    }

    void addMember(int group, int unit, const QString &code)
    {
        // The period code goes into OKRES: 'A' and 'B' are the codes for January and February in
        // these tests, and '1' and '4' are for quarters. Every member row gets OKRES2 0 and year
        // '04'.
        execSql(mainDatabase(),
                QStringLiteral("insert into ZqGRUPS (ID_GRUPY, ID_Zq, ROK, OKRES, OKRES2, ID_Wom) "
                               "values (%1, %2, '04', '%3', 0, %4)")
                    .arg(group)
                    .arg(unit)
                    .arg(code)
                    .arg(kTestWom));
    }

    int members(int group, const QString &code)
    {
        return scalar(QStringLiteral("select count(*) from ZqGRUPS where ID_GRUPY=%1 and OKRES='%2'")
                          .arg(group)
                          .arg(code));
    }

    // A report version of the group in the period, with a data row and a remark.
    void addReport(int idZq, const QString &code, const QVariant &closed = {})
    {
        // Version 0 of a BILL report for the group; a null closed value leaves DATAZAK empty,
        // while a date counts the report as closed in the deletion questions.
        const qint64 id =
            insertReturningKey(mainDatabase(), QStringLiteral("ZqSPRAWOZD"), QStringLiteral("IDSPRAW"),
                               {{QStringLiteral("ID_Zq"), idZq},
                                {QStringLiteral("ID_Wom"), kTestWom},
                                {QStringLiteral("ROK"), QStringLiteral("04")},
                                {QStringLiteral("OKRES"), code},
                                {QStringLiteral("OKRES2"), 0},
                                {QStringLiteral("TYPSPR"), QStringLiteral("BILL")},
                                {QStringLiteral("WERSJA"), 0},
                                {QStringLiteral("PODTYP"), 0},
                                {QStringLiteral("DATAZAK"), closed}});
        // The data row's KWARTAL repeats the period code given as OKRES, so monthly and quarterly
        // reports are seeded alike.
        insertReturningKey(mainDatabase(), QStringLiteral("ZqBILJ"), QStringLiteral("IDD"),
                           {{QStringLiteral("IDSPRAW"), int(id)},
                            {QStringLiteral("ID_Zq"), idZq},
                            {QStringLiteral("ID_Wom"), kTestWom},
                            {QStringLiteral("ROK"), QStringLiteral("04")},
                            {QStringLiteral("KWARTAL"), code}});
        insertReturningKey(mainDatabase(), QStringLiteral("ZqUWAGI"), QStringLiteral("IDD"),
                           {{QStringLiteral("IDSPRAW"), int(id)}, {QStringLiteral("ID_Zq"), idZq}});
    }
};

TEST_P(GroupModuleTest, IdentifiersOfGroups)
{
    if (!m_ready)
        return;
    struct Case
    {
        const char *name;
        QList<int> completed;
        QList<int> abandoned;
        int next;
    };
    // Identifiers run from 90000 to 99999. The next one follows the highest row, abandoned drafts
    // included. Once 99999 is taken it is the lowest number with no row, e.g. 90002 when 90000 and
    // 90001 are taken.
    const Case cases[] = {
        {"none yet", {}, {}, 90000},
        {"after the highest", {90000, 90001, 90002}, {}, 90003},
        {"an abandoned row counts", {90000}, {90001}, 90002},
        {"past the last one the first without any row", {90000, 99998, 99999}, {90001}, 90002},
    };
    for (const Case &c : cases) {
        // Each case starts from an empty unit register, so the rows of one case do not affect the
        // next.
        execSql(mainDatabase(), QStringLiteral("delete from ZqDOP"));
        // An ordinary unit just below the range, which never counts as a group identifier.
        addUnit(89999, QStringLiteral("Jednostka"), QStringLiteral("351556080"), QDate(2004, 1, 1));
        for (int id : c.completed)
            addGroup(id, QStringLiteral("Grupa %1").arg(id));
        for (int id : c.abandoned)
            addGroup(id, QString(), QDate(2004, 1, 1), QString());
        EXPECT_EQ(groups().NextGroupIdentifier(), c.next) << c.name;
    }
    // What an operator may type (the last case's register).
    // 90001 is another wizard's draft: its wizard's, not to be taken.
    const std::pair<int, bool> typed[] = {{89999, false}, {90000, false}, {90001, false},
                                          {90005, true},  {99998, false}, {100000, false}};
    for (const auto &[id, valid] : typed)
        EXPECT_EQ(groups().IsGroupIdentifierValid(id), valid) << id;
}

TEST_P(GroupModuleTest, MembersArePerPeriodAndTheListsOfferOnlyServedUnits)
{
    if (!m_ready)
        return;
    addUnit(1, QStringLiteral("Szkoła"), QStringLiteral("351556080"), QDate(2004, 1, 1));
    addUnit(2, QStringLiteral("Przedszkole"), QStringLiteral("351556097"), QDate(2004, 1, 1));
    // Unit 3 ended in 2002, so it is not served in 2004 and is never offered as a member.
    addUnit(3, QStringLiteral("Zlikwidowana"), QStringLiteral("351556110"), QDate(2001, 1, 1),
            QDate(2002, 12, 31));
    addGroup(90000, QStringLiteral("Oświata"));
    // Choice 5 of 2004 is February, with period code 'B'; the member row is written after the
    // period is open.
    OpenChosenPeriod(PeriodChoice{2004, 5}, false, false, false); // February 2004
    addMember(90000, 1, QStringLiteral("B"));
    // Opening January copies February's members into code 'A', which the count checks.
    OpenChosenPeriod(PeriodChoice{2004, 4}, false, false, false); // January 2004 takes February's members
    EXPECT_EQ(members(90000, QStringLiteral("A")), 1);

    ASSERT_TRUE(groups().LocateGroup(90000));
    EXPECT_EQ(groups().tblZqGrups().recordCount(), 1);
    EXPECT_EQ(groups().tblZqGrups().fieldByName(QStringLiteral("Nazwa")).asString(),
              QStringLiteral("Szkoła"));
    // The list of units offered leaves out the group itself, the unit that is not served and the
    // unit already chosen.
    groups().OpenChosenMembers();
    MemTable &available = groups().tblZqDopAll();
    // Neither the group, nor the unit not served, nor the chosen one.
    ASSERT_EQ(available.recordCount(), 1);
    EXPECT_EQ(available.fieldByName(QStringLiteral("ID_Zq")).asInteger(), 2);
    // AddMember moves the current offered unit to the chosen list, so both lists change together.
    groups().AddMember();
    EXPECT_EQ(groups().tblZqDopAll().recordCount(), 0);
    EXPECT_EQ(groups().tblZqDopDodane().recordCount(), 2);
    // Removing acts on the current row of the chosen list, so unit 1 is located first.
    ASSERT_TRUE(groups().tblZqDopDodane().locate(QStringLiteral("ID_Zq"), 1));
    groups().RemoveMember();
    EXPECT_EQ(groups().chosenMembers(), QList<int>{2});
    // Saving writes only the open period, January 'A'. February's 'B' row still holds unit 1, and
    // no transaction is left open.
    groups().SaveGroupMembers();

    EXPECT_EQ(scalar(QStringLiteral("select ID_Zq from ZqGRUPS where ID_GRUPY=90000 and OKRES='A'")), 2);
    EXPECT_EQ(members(90000, QStringLiteral("A")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select ID_Zq from ZqGRUPS where ID_GRUPY=90000 and OKRES='B'")), 1);
    EXPECT_FALSE(Transaction::isActive(mainDatabase()));
}

TEST_P(GroupModuleTest, DeletionIsAllOrNothingAndAsksAsForAUnit)
{
    if (!m_ready)
        return;
    addUnit(1, QStringLiteral("Szkoła"), QStringLiteral("351556080"), QDate(2004, 1, 1));
    addGroup(90000, QStringLiteral("Oświata"));
    // Opening January and then the first quarter gives the group periods 'A' and '1' to hold
    // members and reports.
    OpenChosenPeriod(PeriodChoice{2004, 4}, false, false, false); // January
    OpenChosenPeriod(PeriodChoice{2004, 0}, false, false, false); // the first quarter
    addMember(90000, 1, QStringLiteral("A"));
    addMember(90000, 1, QStringLiteral("1"));
    // The January report is closed, the quarterly one is not; the deletion question counts one
    // approved report.
    addReport(90000, QStringLiteral("A"), QDate(2004, 2, 10));
    addReport(90000, QStringLiteral("1"));
    ASSERT_TRUE(groups().LocateGroup(90000));

    // Without the right to delete reports, deleting is refused with a message before any question.
    EXPECT_FALSE(groups().DeleteGroup()); // no right to delete reports
    EXPECT_EQ(m_dialogs->texts(), QStringList{kNoRightToDeleteGroup});
    grant(kRightDeleteReports);

    // The last write of the first period fails: nothing of any period goes, and the operator hears of it.
    if (GetParam() == Backend::Sqlite)
        execSql(mainDatabase(), QStringLiteral("create trigger T_KEEP before delete on ZqGRUPS "
                                               "begin select raise(abort, 'refused'); end"));
    else
        execSql(mainDatabase(), QStringLiteral("create trigger T_KEEP for ZqGRUPS before delete as "
                                               "declare i integer; begin i = 1 / 0; end"));
    m_dialogs->clear();
    // Two Yes answers: one to the question about summary reports and one to the question that
    // counts approved and sent reports.
    m_dialogs->enqueue(Answer::Yes);
    m_dialogs->enqueue(Answer::Yes);
    ASSERT_TRUE(groups().LocateGroup(90000));
    EXPECT_FALSE(groups().DeleteGroup());
    // After the two questions, a third message carries the failure: the fixed text, a CRLF, then
    // the database's reason.
    ASSERT_EQ(m_dialogs->messages().size(), 3);
    EXPECT_TRUE(m_dialogs->messages().at(0).text.contains(QStringLiteral("sprawozdań zbiorczych")));
    EXPECT_TRUE(m_dialogs->messages().at(1).text.contains(QStringLiteral("zatwierdzone (1) i wysłane (0)")));
    // Nothing changed, and why.
    EXPECT_TRUE(m_dialogs->messages().at(2).text.startsWith(kGroupDeletionFailed + QStringLiteral("\r\n")))
        << m_dialogs->messages().at(2).text.toStdString();
    // The transaction is rolled back, and every table still holds the group's rows, members
    // included.
    EXPECT_FALSE(Transaction::isActive(mainDatabase()));
    for (const char *table : {"ZqDOP", "ZqSPRAWOZD", "ZqBILJ", "ZqUWAGI", "ZqOBS"})
        EXPECT_GT(
            scalar(QStringLiteral("select count(*) from %1 where ID_Zq=90000").arg(QLatin1String(table))), 0)
            << table;
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqGRUPS where ID_GRUPY=90000")), 2);

    execSql(mainDatabase(), QStringLiteral("drop trigger T_KEEP"));
    // With the trigger gone, the same two answers let the deletion through in every table.
    m_dialogs->enqueue(Answer::Yes);
    m_dialogs->enqueue(Answer::Yes);
    ASSERT_TRUE(groups().LocateGroup(90000));
    ASSERT_TRUE(groups().DeleteGroup());
    for (const char *table : {"ZqDOP", "ZqSPRAWOZD", "ZqSPRAWAKT", "ZqBILJ", "ZqUWAGI", "ZqOBS"})
        EXPECT_EQ(
            scalar(QStringLiteral("select count(*) from %1 where ID_Zq=90000").arg(QLatin1String(table))), 0)
            << table;
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqGRUPS where ID_GRUPY=90000")), 0);
    // Only the group's own rows go; the member unit's register row stays, and the module's group
    // table is emptied.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq=1")), 1); // the member stays
    EXPECT_TRUE(groups().tblZqDop().isEmpty());
}

TEST_P(GroupModuleTest, WizardAndCloseBringTheNewGroupIntoThePeriodsWithItsKinds)
{
    if (!m_ready)
        return;
    grant(kRightModifyReports);
    addUnit(1, QStringLiteral("Szkoła"), QStringLiteral("351556080"), QDate(2002, 1, 1));
    addUnit(2, QStringLiteral("Przedszkole"), QStringLiteral("351556097"), QDate(2002, 1, 1));
    // Choice 3 is the fourth quarter; the 2002 period lies before the group's start date, so the
    // group is never served there.
    OpenChosenPeriod(PeriodChoice{2002, 3}, false, false, false); // before groups
    OpenChosenPeriod(PeriodChoice{2004, 3}, false, false, false); // the fourth quarter of 2004

    // A wizard prepared and then cancelled leaves no group row in the register.
    GroupWizard cancelled(groups(), GroupWizard::NewGroup);
    ASSERT_TRUE(cancelled.Prepare());
    cancelled.Cancel();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where TYP_Zq='G'")), 0);

    GroupWizard wizard(groups(), GroupWizard::NewGroup);
    ASSERT_TRUE(wizard.Prepare());
    // The wizard proposes the next free identifier, 90000, and the first day of the open quarter,
    // 2004-10-01, as the start date.
    EXPECT_EQ(wizard.row().value(QStringLiteral("ID_Zq")).toInt(), 90000);
    EXPECT_EQ(wizard.row().value(QStringLiteral("DPOCZ")).toDate(), QDate(2004, 10, 1));
    m_dialogs->clear();
    // 89999 is below the range and is refused with one message that states the range.
    EXPECT_FALSE(wizard.ChangeIdentifier(QStringLiteral("89999")));
    EXPECT_EQ(m_dialogs->messages().size(), 1);
    EXPECT_TRUE(m_dialogs->messages().at(0).text.contains(QStringLiteral("od 90000 do 99999")));
    ASSERT_TRUE(wizard.ChangeIdentifier(QStringLiteral("90010")));
    // The group page is refused until URZAD, the name, is filled in.
    EXPECT_FALSE(wizard.ValidateGroupPage()); // no name
    wizard.row()[QStringLiteral("URZAD")] = QStringLiteral("Oświata");
    ASSERT_TRUE(wizard.ValidateGroupPage());
    ASSERT_TRUE(wizard.EnterMembersPage());
    ASSERT_TRUE(groups().tblZqDopAll().locate(QStringLiteral("ID_Zq"), 1));
    groups().AddMember();
    ASSERT_TRUE(groups().tblZqDopAll().locate(QStringLiteral("ID_Zq"), 2));
    groups().AddMember();
    // Finish stores the group under 90010 with EDYCJA "T", leaves nothing under 90000 and writes
    // both members for period '4'.
    ASSERT_TRUE(wizard.Finish());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq=90000")), 0);
    EXPECT_EQ(text(QStringLiteral("select EDYCJA from ZqDOP where ID_Zq=90010")), QStringLiteral("T"));
    EXPECT_EQ(members(90010, QStringLiteral("4")), 2);

    // Rebuilding brings the group into the 2004 served list but not into 2002's, and creates its
    // one BILL report.
    groups().RebuildPeriodUnitLists();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqOBS where ID_Zq=90010 and ROK='04'")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqOBS where ID_Zq=90010 and ROK='02'")), 0);
    EXPECT_EQ(text(QStringLiteral("select TYPSPR from ZqSPRAWOZD where ID_Zq=90010")),
              QStringLiteral("BILL"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqSPRAWOZD where ID_Zq=90010")), 1);
}

// Two workstations change the members of one group in the same period, each from the list it
// read before the other finished: each finish stores its own additions and removals, and what
// the other one added or removed stays.
TEST_P(GroupModuleTest, TwoWizardsChangingTheSameMembersKeepEachOthersChanges)
{
    if (!m_ready)
        return;
    grant(kRightModifyReports);
    for (int id = 1; id <= 4; ++id)
        addUnit(id, QStringLiteral("Jednostka %1").arg(id), QStringLiteral("35155%1").arg(6080 + id),
                QDate(2002, 1, 1));
    addGroup(90001, QStringLiteral("Grupy Zq"));
    OpenChosenPeriod(PeriodChoice{2004, 3}, false, false, false); // the fourth quarter of 2004

    struct Case
    {
        const char *name;
        QList<int> addedByA, removedByA, addedByB, removedByB;
        QList<int> stored;
    };
    // Each case starts from members 2 and 4. Each finish applies only its own additions and
    // removals, e.g. A removes 2 and B adds 1, which leaves 1 and 4. The same change made twice
    // stores no duplicate.
    const Case cases[] = {
        {"both add", {3}, {}, {1}, {}, {1, 2, 3, 4}},       {"A removes, B adds", {}, {2}, {1}, {}, {1, 4}},
        {"A adds, B removes", {3}, {}, {}, {4}, {2, 3}},    {"both remove the same", {}, {4}, {}, {4}, {2}},
        {"both add the same", {3}, {}, {3}, {}, {2, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Members are reset for every case so each one starts from 2 and 4 in period '4'.
        execSql(mainDatabase(), QStringLiteral("delete from ZqGRUPS"));
        addMember(90001, 2, QStringLiteral("4"));
        addMember(90001, 4, QStringLiteral("4"));
        // The other workstation's group module beside this one's.
        TdtmZarzGrpZq other;
        for (TdtmZarzGrpZq *m : {&groups(), &other}) {
            m->Refresh();
            ASSERT_TRUE(m->LocateGroup(90001));
        }
        GroupWizard a(groups(), GroupWizard::MembersOnly);
        GroupWizard b(other, GroupWizard::MembersOnly);
        // Both wizards read the member list before either changes it, so each works from the same
        // stale list.
        ASSERT_TRUE(a.Prepare());
        ASSERT_TRUE(b.Prepare());
        const auto change = [](TdtmZarzGrpZq &m, const QList<int> &added, const QList<int> &removed) {
            for (int id : added) {
                ASSERT_TRUE(m.tblZqDopAll().locate(QStringLiteral("ID_Zq"), id));
                m.AddMember();
            }
            for (int id : removed) {
                ASSERT_TRUE(m.tblZqDopDodane().locate(QStringLiteral("ID_Zq"), id));
                m.RemoveMember();
            }
        };
        change(groups(), c.addedByA, c.removedByA);
        change(other, c.addedByB, c.removedByB);
        m_dialogs->clear();
        // A finishes first, then B. Neither finish raises a message, though B's list no longer
        // matches what is stored.
        ASSERT_TRUE(a.Finish());
        ASSERT_TRUE(b.Finish());
        EXPECT_EQ(m_dialogs->texts(), QStringList{});
        QList<int> stored;
        SqlQuery q(mainDatabase(), QStringLiteral("select ID_Zq from ZqGRUPS where ID_GRUPY=90001 and "
                                                  "ROK='04' and OKRES='4' order by ID_Zq"));
        q.exec();
        while (q.next())
            stored << q.value(0).toInt();
        EXPECT_EQ(stored, c.stored);
        // The window shows what is stored, not what it chose.
        EXPECT_EQ(other.tblZqGrups().recordCount(), c.stored.size());
    }
}

PELLAR_ON_BOTH_BACKENDS(GroupModuleTest);

} // namespace
