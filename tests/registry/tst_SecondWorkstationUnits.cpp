// The unit register, the unit wizard's drafts and the groups met by a second workstation.

#include "SecondWorkstation.h"

#include "platform/data/RecordStamp.h"
#include "platform/data/RowLock.h"
#include "platform/data/Transaction.h"
#include "registry/GroupWizard.h"
#include "registry/NewPeriod.h"
#include "registry/UnitWizard.h"
#include "registry/dmZarzGrpZq.h"
#include "registry/dmZarzadzZq.h"

#include <functional>
#include <memory>

namespace pellar::test {

namespace {

// The register (and the groups) as a window of this workstation holds them, released at the end.
struct Modules
{
    explicit Modules(bool groups = false)
    {
        AcquireRegisterModule();
        if (groups)
            AcquireGroupModule();
    }
    ~Modules()
    {
        while (GroupModule())
            ReleaseGroupModule();
        while (RegisterModule())
            ReleaseRegisterModule();
    }
    TdtmZarzadzZq &reg() { return *RegisterModule(); }
    TdtmZarzGrpZq &groups() { return *GroupModule(); }
};

// The fourth quarter of 2004 opened, with two units and two groups in the register.
void registerWithGroups(SecondWorkstationTest &t)
{
    t.addUnit(1, QStringLiteral("Szkoła"), QStringLiteral("351556080"), QDate(2002, 1, 1));
    t.addUnit(2, QStringLiteral("Przedszkole"), QStringLiteral("351556097"), QDate(2002, 1, 1));
    for (int g : {90000, 90001})
        t.addUnit(g, QStringLiteral("Grupa %1").arg(g), QString(), QDate(2004, 1, 1), QDate(2080, 12, 31),
                  QStringLiteral("G"));
    OpenChosenPeriod(PeriodChoice{2004, 3}, false, false, false);
}

// The other workstation's program writes the register row as it does: with its stamp.
void otherStamped(SecondWorkstationTest &t, int idZq, const QString &set, int historia = 0)
{
    t.otherExec(QStringLiteral("update ZqDOP set %1, TSTAMP = :T, OPERATOR = 'BOB' where ID_Zq = %2 and "
                               "HISTORIA = %3")
                    .arg(set)
                    .arg(idZq)
                    .arg(historia),
                {{QStringLiteral("T"), nextStamp(QDateTime()).addSecs(1)}});
}

// The unit page filled with the name and REGON, then "Zakończ": the unit is stored.
void finishUnit(UnitWizard &w, const QString &name, const QString &regon)
{
    w.row()[QStringLiteral("URZAD")] = name;
    w.row()[QStringLiteral("REGON")] = regon;
    ASSERT_TRUE(w.ValidateUnitPage());
    ASSERT_TRUE(w.Finish());
}

int completedUnits()
{
    return scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq < 90000 and EDYCJA = 'T'"));
}

} // namespace

// Both "Dodaj jednostkę" at one instant: B's wizard stores its draft just as A's begins to store
// its own (on the server inside A's transaction, so A's reads cannot see it). A takes another
// identifier, B's draft stays, and both units are stored.
SECOND_WORKSTATION_ROW(TwoWizardsAddingAtOnceTakeTwoIdentifiers)
{
    registerWithGroups(t);
    Modules m;
    const int next = m.reg().NextUnitIdentifier();
    ASSERT_EQ(next, 3);
    const auto otherDraft = [&t, next] {
        t.otherExec(QStringLiteral("insert into ZqDOP (ID_Zq, ID_Wom, HISTORIA, TSTAMP, OPERATOR, DPOCZ, DKON) "
                                   "values (:ID, :WOM, 0, :T, 'BOB', :A, :B)"),
                    {{QStringLiteral("ID"), next},
                     {QStringLiteral("WOM"), kTestWom},
                     {QStringLiteral("T"), nextStamp(QDateTime())},
                     {QStringLiteral("A"), QDate(2004, 10, 1)},
                     {QStringLiteral("B"), QDate(2080, 12, 31)}});
    };
    struct Unhook
    {
        ~Unhook() { Transaction::setAfterBegin({}); }
    } unhook;
    if (t.backend() == Backend::Firebird) {
        auto pending = std::make_shared<std::function<void()>>(otherDraft);
        Transaction::setAfterBegin([pending] {
            if (const std::function<void()> run = std::exchange(*pending, {}))
                run();
        });
    } else {
        otherDraft(); // the local database takes one writer at a time
    }
    UnitWizard a(m.reg(), UnitWizard::AddUnit);
    ASSERT_TRUE(a.Prepare());
    Transaction::setAfterBegin({});
    const int mine = a.row().value(QStringLiteral("ID_Zq")).toInt();
    EXPECT_NE(mine, next);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq = %1 and OPERATOR = 'BOB'").arg(next)), 1);

    // B finishes its unit; then A finishes its own.
    otherStamped(t, next, QStringLiteral("URZAD = 'Żłobek', REGON = '351556100', EDYCJA = 'T', TYP_Zq = 'J'"));
    ASSERT_NO_FATAL_FAILURE(finishUnit(a, QStringLiteral("Gimnazjum"), QStringLiteral("351556116")));
    EXPECT_EQ(t.said(), QStringList{});
    EXPECT_EQ(text(QStringLiteral("select URZAD from ZqDOP where ID_Zq = %1").arg(next)), QStringLiteral("Żłobek"));
    EXPECT_EQ(text(QStringLiteral("select URZAD from ZqDOP where ID_Zq = %1").arg(mine)), QStringLiteral("Gimnazjum"));
    EXPECT_EQ(completedUnits(), 4);
}

// Both "Dodaj jednostkę", one after the other: B's opening keeps A's draft and takes another
// identifier; both finish and both units are stored.
SECOND_WORKSTATION_ROW(OpeningAUnitWizardKeepsAnotherWizardsDraft)
{
    registerWithGroups(t);
    Modules m;
    UnitWizard a(m.reg(), UnitWizard::AddUnit);
    ASSERT_TRUE(a.Prepare());
    const int idA = a.row().value(QStringLiteral("ID_Zq")).toInt();
    UnitWizard b(m.reg(), UnitWizard::AddUnit);
    {
        ScopedActiveUser bob(QStringLiteral("BOB"));
        ASSERT_TRUE(b.Prepare());
        EXPECT_NE(b.row().value(QStringLiteral("ID_Zq")).toInt(), idA);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq = %1").arg(idA)), 1);
        ASSERT_NO_FATAL_FAILURE(finishUnit(b, QStringLiteral("Żłobek"), QStringLiteral("351556100")));
    }
    ASSERT_NO_FATAL_FAILURE(finishUnit(a, QStringLiteral("Gimnazjum"), QStringLiteral("351556116")));
    EXPECT_EQ(t.said(), QStringList{});
    EXPECT_EQ(text(QStringLiteral("select URZAD from ZqDOP where ID_Zq = %1").arg(idA)), QStringLiteral("Gimnazjum"));
    EXPECT_EQ(completedUnits(), 4);
}

// "Anuluj" deletes only the draft as its wizard made it: a unit another workstation finished
// stays, and so does the draft itself once completed elsewhere (said, naming who).
SECOND_WORKSTATION_ROW(CancelDeletesOnlyItsOwnUnfinishedDraft)
{
    registerWithGroups(t);
    Modules m;
    {
        UnitWizard a(m.reg(), UnitWizard::AddUnit);
        ASSERT_TRUE(a.Prepare());
        const int idA = a.row().value(QStringLiteral("ID_Zq")).toInt();
        {
            ScopedActiveUser bob(QStringLiteral("BOB"));
            UnitWizard b(m.reg(), UnitWizard::AddUnit);
            ASSERT_TRUE(b.Prepare());
            ASSERT_NO_FATAL_FAILURE(finishUnit(b, QStringLiteral("Żłobek"), QStringLiteral("351556100")));
        }
        a.Cancel();
        EXPECT_EQ(t.said(), QStringList{});
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq = %1").arg(idA)), 0);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where URZAD = 'Żłobek' and EDYCJA = 'T'")), 1);
    }
    UnitWizard a(m.reg(), UnitWizard::AddUnit);
    ASSERT_TRUE(a.Prepare());
    const int idA = a.row().value(QStringLiteral("ID_Zq")).toInt();
    otherStamped(t, idA, QStringLiteral("URZAD = 'Gimnazjum', REGON = '351556116', EDYCJA = 'T', TYP_Zq = 'J'"));
    a.Cancel();
    ASSERT_EQ(t.said().size(), 1);
    EXPECT_TRUE(t.said().at(0).contains(QStringLiteral("zmienione przez użytkownika BOB"))) << t.said().at(0).toStdString();
    EXPECT_TRUE(t.said().at(0).contains(QStringLiteral("Wpis jednostki nie został usunięty.")));
    EXPECT_EQ(text(QStringLiteral("select URZAD from ZqDOP where ID_Zq = %1").arg(idA)), QStringLiteral("Gimnazjum"));
}

// "Przekształcenie jednostki" on both: the second opening is refused naming the first (its draft
// holds the next history row and stays); the first finishes; a transformation opened after it
// continues from its row, and its "Anuluj" leaves the finished one.
SECOND_WORKSTATION_ROW(TransformationOnBothTakesOneHistoryRow)
{
    t.addUnit(1, QStringLiteral("Szkoła"), QStringLiteral("351556122"), QDate(2003, 1, 1), QDate(2004, 3, 31));
    OpenChosenPeriod(PeriodChoice{2004, 3}, false, false, false);
    Modules m;
    ASSERT_TRUE(m.reg().LocateRow(1, 0));
    UnitWizard b(m.reg(), UnitWizard::TransformUnit);
    {
        ScopedActiveUser bob(QStringLiteral("BOB"));
        ASSERT_TRUE(b.Prepare());
    }
    ASSERT_TRUE(m.reg().LocateRow(1, 0));
    UnitWizard a(m.reg(), UnitWizard::TransformUnit);
    EXPECT_FALSE(a.Prepare());
    ASSERT_EQ(t.said().size(), 1);
    EXPECT_TRUE(t.said().at(0).contains(QStringLiteral("rozpoczęte przez użytkownika BOB"))) << t.said().at(0).toStdString();
    EXPECT_EQ(text(QStringLiteral("select OPERATOR from ZqDOP where ID_Zq = 1 and HISTORIA = 1")), QStringLiteral("BOB"));

    b.row()[QStringLiteral("DKON")] = QDate(2080, 12, 31);
    b.row()[QStringLiteral("URZAD")] = QStringLiteral("Zespół Szkół");
    {
        ScopedActiveUser bob(QStringLiteral("BOB"));
        ASSERT_TRUE(b.ValidateUnitPage());
        ASSERT_TRUE(b.Finish());
    }
    ASSERT_TRUE(m.reg().LocateRow(1, 1));
    UnitWizard again(m.reg(), UnitWizard::TransformUnit);
    ASSERT_TRUE(again.Prepare());
    EXPECT_EQ(again.row().value(QStringLiteral("HISTORIA")).toInt(), 2);
    again.Cancel();
    EXPECT_EQ(t.said().size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq = 1")), 2);
    EXPECT_EQ(text(QStringLiteral("select URZAD from ZqDOP where ID_Zq = 1 and HISTORIA = 1")),
              QStringLiteral("Zespół Szkół"));
}

// "Zmień dane jednostki" on both: a stale window's change is refused naming who changed the row
// (nothing written, the typing kept); read anew, its change joins the other's. A change of one
// field writes that field only, so a field the other workstation's older program changed
// without a stamp stays.
SECOND_WORKSTATION_ROW(UnitCorrectedOnBoth)
{
    t.addUnit(1, QStringLiteral("Szkoła"), QStringLiteral("351556080"), QDate(2004, 1, 1));
    OpenChosenPeriod(PeriodChoice{2004, 3}, false, false, false);
    Modules m;
    ASSERT_TRUE(m.reg().LocateRow(1, 0));
    UnitWizard a(m.reg(), UnitWizard::CorrectUnit);
    ASSERT_TRUE(a.Prepare());
    otherStamped(t, 1, QStringLiteral("ULICA = 'Nowa 1'"));
    a.row()[QStringLiteral("MIEJSC")] = QStringLiteral("Wieliczka");
    t.dialogs().enqueue(Answer::No); // keep the window
    EXPECT_FALSE(a.Finish());
    ASSERT_EQ(t.said().size(), 1);
    EXPECT_TRUE(t.said().at(0).contains(QStringLiteral("zmienione przez użytkownika BOB"))) << t.said().at(0).toStdString();
    EXPECT_EQ(text(QStringLiteral("select ULICA from ZqDOP where ID_Zq = 1")), QStringLiteral("Nowa 1"));
    EXPECT_EQ(text(QStringLiteral("select MIEJSC from ZqDOP where ID_Zq = 1")), QString());
    EXPECT_EQ(a.row().value(QStringLiteral("MIEJSC")).toString(), QStringLiteral("Wieliczka"));

    t.dialogs().enqueue(Answer::Yes); // read anew
    EXPECT_FALSE(a.Finish());
    a.row()[QStringLiteral("MIEJSC")] = QStringLiteral("Wieliczka");
    ASSERT_TRUE(a.Finish());
    EXPECT_EQ(text(QStringLiteral("select ULICA from ZqDOP where ID_Zq = 1")), QStringLiteral("Nowa 1"));
    EXPECT_EQ(text(QStringLiteral("select MIEJSC from ZqDOP where ID_Zq = 1")), QStringLiteral("Wieliczka"));

    ASSERT_TRUE(m.reg().LocateRow(1, 0));
    UnitWizard c(m.reg(), UnitWizard::CorrectUnit);
    ASSERT_TRUE(c.Prepare());
    t.otherExec(QStringLiteral("update ZqDOP set TELEFON = '12 111 11 11' where ID_Zq = 1"));
    c.row()[QStringLiteral("FAKS")] = QStringLiteral("12 222 22 22");
    ASSERT_TRUE(c.Finish());
    EXPECT_EQ(text(QStringLiteral("select TELEFON from ZqDOP where ID_Zq = 1")), QStringLiteral("12 111 11 11"));
    EXPECT_EQ(text(QStringLiteral("select FAKS from ZqDOP where ID_Zq = 1")), QStringLiteral("12 222 22 22"));
    EXPECT_EQ(t.said().size(), 2);
}

// A correction finished with nothing changed writes nothing: neither the row nor its stamp, nor
// consolidation settings it never had.
SECOND_WORKSTATION_ROW(UnitCorrectionClosedUntouchedWritesNothing)
{
    t.addUnit(1, QStringLiteral("Szkoła"), QStringLiteral("351556080"), QDate(2004, 1, 1));
    OpenChosenPeriod(PeriodChoice{2004, 3}, false, false, false);
    Modules m;
    ASSERT_TRUE(m.reg().LocateRow(1, 0));
    UnitWizard a(m.reg(), UnitWizard::CorrectUnit);
    ASSERT_TRUE(a.Prepare());
    ASSERT_TRUE(a.Finish());
    EXPECT_EQ(t.said(), QStringList{});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq = 1 and TSTAMP is null and OPERATOR is null")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqKONS where ID_Zq = 1")), 0);
}

// A unit deleted elsewhere and then corrected here: said deleted, nothing stored again.
SECOND_WORKSTATION_ROW(UnitDeletedThenCorrected)
{
    t.addUnit(1, QStringLiteral("Szkoła"), QStringLiteral("351556080"), QDate(2004, 1, 1));
    OpenChosenPeriod(PeriodChoice{2004, 3}, false, false, false);
    Modules m;
    ASSERT_TRUE(m.reg().LocateRow(1, 0));
    UnitWizard a(m.reg(), UnitWizard::CorrectUnit);
    ASSERT_TRUE(a.Prepare());
    t.otherExec(QStringLiteral("delete from ZqDOP where ID_Zq = 1"));
    a.row()[QStringLiteral("ULICA")] = QStringLiteral("Nowa 1");
    EXPECT_FALSE(a.Finish());
    ASSERT_EQ(t.said().size(), 1);
    EXPECT_TRUE(t.said().at(0).contains(QStringLiteral("usunięte"))) << t.said().at(0).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq = 1")), 0);
}

// "Usuń jednostkę" from a register read before the unit was changed elsewhere: refused naming
// who changed it; the unit and its change stay.
SECOND_WORKSTATION_ROW(UnitDeletedAfterChangedElsewhere)
{
    t.grant(kRightDeleteReports);
    t.addUnit(1, QStringLiteral("Szkoła"), QStringLiteral("351556080"), QDate(2004, 1, 1));
    OpenChosenPeriod(PeriodChoice{2004, 3}, false, false, false);
    Modules m;
    m.reg().Refresh();
    ASSERT_TRUE(m.reg().LocateRow(1, 0));
    otherStamped(t, 1, QStringLiteral("URZAD = 'Szkoła Podstawowa nr 1'"));
    t.dialogs().enqueue(Answer::Yes);
    EXPECT_FALSE(m.reg().DeleteUnit());
    ASSERT_EQ(t.said().size(), 2);
    EXPECT_TRUE(t.said().at(1).contains(QStringLiteral("zmienione przez użytkownika BOB"))) << t.said().at(1).toStdString();
    EXPECT_EQ(text(QStringLiteral("select URZAD from ZqDOP where ID_Zq = 1")), QStringLiteral("Szkoła Podstawowa nr 1"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqOBS where ID_Zq = 1")), 1);

    // Read anew, the stamped row is deleted.
    m.reg().Refresh();
    ASSERT_TRUE(m.reg().LocateRow(1, 0));
    t.dialogs().enqueue(Answer::Yes);
    EXPECT_TRUE(m.reg().DeleteUnit());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq = 1")), 0);
}

// "Zmień dane grupy" on both: the stale name is refused naming who renamed the group; a change of
// the name alone leaves the addressee another workstation's older program changed unstamped.
SECOND_WORKSTATION_ROW(GroupNameChangedOnBoth)
{
    registerWithGroups(t);
    Modules m(true);
    m.groups().Refresh();
    ASSERT_TRUE(m.groups().LocateGroup(90001));
    GroupWizard a(m.groups(), GroupWizard::ChangeGroup);
    ASSERT_TRUE(a.Prepare());
    otherStamped(t, 90001, QStringLiteral("URZAD = 'Oświata i wychowanie'"));
    a.row()[QStringLiteral("URZAD")] = QStringLiteral("Szkoły");
    ASSERT_TRUE(a.ValidateGroupPage());
    EXPECT_FALSE(a.EnterMembersPage());
    ASSERT_EQ(t.said().size(), 1);
    EXPECT_TRUE(t.said().at(0).contains(QStringLiteral("zmienione przez użytkownika BOB"))) << t.said().at(0).toStdString();
    EXPECT_EQ(text(QStringLiteral("select URZAD from ZqDOP where ID_Zq = 90001")), QStringLiteral("Oświata i wychowanie"));
    a.Cancel();

    m.groups().Refresh();
    ASSERT_TRUE(m.groups().LocateGroup(90001));
    GroupWizard b(m.groups(), GroupWizard::ChangeGroup);
    ASSERT_TRUE(b.Prepare());
    t.otherExec(QStringLiteral("update ZqDOP set UWAGI = 'Skarbnik Powiatu' where ID_Zq = 90001"));
    b.row()[QStringLiteral("URZAD")] = QStringLiteral("Szkoły");
    ASSERT_TRUE(b.ValidateGroupPage());
    ASSERT_TRUE(b.EnterMembersPage());
    ASSERT_TRUE(b.Finish());
    EXPECT_EQ(t.said().size(), 1);
    EXPECT_EQ(text(QStringLiteral("select URZAD from ZqDOP where ID_Zq = 90001")), QStringLiteral("Szkoły"));
    EXPECT_EQ(text(QStringLiteral("select UWAGI from ZqDOP where ID_Zq = 90001")), QStringLiteral("Skarbnik Powiatu"));
}

// "Dodaj/Usuń jednostki" of a group another workstation deleted meanwhile: the members are
// refused and said, nothing is stored under the group's number, and a new group never takes a
// number whose members are still stored.
SECOND_WORKSTATION_ROW(GroupMembersSavedAfterTheGroupWasDeleted)
{
    registerWithGroups(t);
    Modules m(true);
    m.groups().Refresh();
    ASSERT_TRUE(m.groups().LocateGroup(90001));
    GroupWizard a(m.groups(), GroupWizard::MembersOnly);
    ASSERT_TRUE(a.Prepare());
    t.otherExec(QStringLiteral("delete from ZqGRUPS where ID_GRUPY = 90001"));
    t.otherExec(QStringLiteral("delete from ZqDOP where ID_Zq = 90001"));
    ASSERT_TRUE(m.groups().tblZqDopAll().locate(QStringLiteral("ID_Zq"), 1));
    m.groups().AddMember();
    EXPECT_FALSE(a.Finish());
    ASSERT_EQ(t.said().size(), 1);
    EXPECT_TRUE(t.said().at(0).contains(QStringLiteral("usunięte"))) << t.said().at(0).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqGRUPS where ID_GRUPY = 90001")), 0);
    a.Cancel();

    // Members left in a period outside a deleted group's interval keep its number from new groups.
    t.otherExec(QStringLiteral("insert into ZqGRUPS (ID_GRUPY, ID_Zq, ROK, OKRES, OKRES2, ID_Wom) values "
                               "(90001, 2, '03', '4', 0, %1)")
                    .arg(kTestWom));
    EXPECT_EQ(m.groups().NextGroupIdentifier(), 90002);
    EXPECT_FALSE(m.groups().IsGroupIdentifierValid(90001));
}

// "Dodaj/Usuń jednostki" while another workstation's write holds the group's row (its transaction
// open): refused with the lock's sentence, nothing stored; once released the same members are
// stored once.
SECOND_WORKSTATION_ROW(GroupMembersSavedWhileTheGroupIsHeldElsewhere)
{
    registerWithGroups(t);
    Modules m(true);
    m.groups().Refresh();
    ASSERT_TRUE(m.groups().LocateGroup(90001));
    GroupWizard a(m.groups(), GroupWizard::MembersOnly);
    ASSERT_TRUE(a.Prepare());
    ASSERT_TRUE(m.groups().tblZqDopAll().locate(QStringLiteral("ID_Zq"), 1));
    m.groups().AddMember();
    const ShortLockWaits shortWaits({kMainConnection, t.other().connectionName()});
    const QString members = QStringLiteral("select count(*) from ZqGRUPS where ID_GRUPY = 90001 and ID_Zq = 1");
    {
        HeldWrite held(t.other().connectionName(),
                       QStringLiteral("update ZqDOP set URZAD = URZAD where ID_Zq = 90001"));
        ASSERT_TRUE(held.isHeld()) << held.error().toStdString();
        t.dialogs().clear();
        EXPECT_FALSE(a.Finish());
        ASSERT_EQ(t.said().size(), 1);
        EXPECT_TRUE(t.said().at(0).endsWith(kRowLockedText)) << t.said().at(0).toStdString();
        EXPECT_EQ(scalar(members), 0);
    }
    t.dialogs().clear();
    EXPECT_TRUE(a.Finish()); // the wizard kept its choice
    EXPECT_EQ(t.said(), QStringList());
    EXPECT_EQ(scalar(members), 1);
}

// "Dodaj/Usuń jednostki" of one group on both: the other's save (its member and its hold of the
// group) is committed while this one's is under way on the server, before it on a local file.
// Both members are kept, each once, and nothing is said: meeting the other's hold is no change.
SECOND_WORKSTATION_ROW(GroupMembersSavedOnBothAtOneInstantAreBothKept)
{
    registerWithGroups(t);
    Modules m(true);
    m.groups().Refresh();
    ASSERT_TRUE(m.groups().LocateGroup(90001));
    GroupWizard a(m.groups(), GroupWizard::MembersOnly);
    ASSERT_TRUE(a.Prepare());
    ASSERT_TRUE(m.groups().tblZqDopAll().locate(QStringLiteral("ID_Zq"), 1));
    m.groups().AddMember();
    const auto otherSaves = [&t] {
        t.otherExec(QStringLiteral("insert into ZqGRUPS (ID_GRUPY, ID_Zq, ROK, OKRES, OKRES2, ID_Wom) values "
                                   "(90001, 2, '04', '4', 0, %1)")
                        .arg(kTestWom));
        t.otherExec(QStringLiteral("update ZqDOP set URZAD = URZAD where ID_Zq = 90001"));
    };
    if (t.backend() == Backend::Firebird) {
        auto pending = std::make_shared<std::function<void()>>(otherSaves);
        Transaction::setAfterBegin([pending] {
            if (const std::function<void()> run = std::exchange(*pending, {}))
                run();
        });
    } else {
        otherSaves();
    }
    t.dialogs().clear();
    const bool finished = a.Finish();
    Transaction::setAfterBegin({});
    EXPECT_TRUE(finished);
    EXPECT_EQ(t.said(), QStringList());
    for (int member : {1, 2})
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqGRUPS where ID_GRUPY = 90001 and ID_Zq = %1 and "
                                        "ROK = '04' and OKRES = '4'")
                             .arg(member)),
                  1)
            << member;
}

// "Usuń grupę" from a list read before the group was renamed elsewhere: refused naming who; the
// group stays.
SECOND_WORKSTATION_ROW(GroupDeletedAfterChangedElsewhere)
{
    t.grant(kRightDeleteReports);
    registerWithGroups(t);
    Modules m(true);
    m.groups().Refresh();
    ASSERT_TRUE(m.groups().LocateGroup(90001));
    otherStamped(t, 90001, QStringLiteral("URZAD = 'Oświata i wychowanie'"));
    t.dialogs().enqueue(Answer::Yes);
    EXPECT_FALSE(m.groups().DeleteGroup());
    ASSERT_EQ(t.said().size(), 2);
    EXPECT_TRUE(t.said().at(1).contains(QStringLiteral("zmienione przez użytkownika BOB"))) << t.said().at(1).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq = 90001")), 1);

    // Read anew, the stamped group is deleted.
    m.groups().Refresh();
    ASSERT_TRUE(m.groups().LocateGroup(90001));
    t.dialogs().enqueue(Answer::Yes);
    EXPECT_TRUE(m.groups().DeleteGroup());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq = 90001")), 0);
}

} // namespace pellar::test
