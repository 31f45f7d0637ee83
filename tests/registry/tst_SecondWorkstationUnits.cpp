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
#include "shell/WizardDrafts.h"

#include <QProcess>
#include <QUuid>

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
    // The group list read anew with the group current, as a window opened now shows it.
    bool groupShown(int idZq)
    {
        groups().Refresh();
        return groups().LocateGroup(idZq);
    }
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

// BOB's "Zmień dane grupy" of the current group: renamed and finished.
void bobRenamesGroup(Modules &m, const QString &name)
{
    ScopedActiveUser bob(QStringLiteral("BOB"));
    GroupWizard b(m.groups(), GroupWizard::ChangeGroup);
    ASSERT_TRUE(b.Prepare());
    b.row()[QStringLiteral("URZAD")] = name;
    ASSERT_TRUE(b.ValidateGroupPage());
    ASSERT_TRUE(b.EnterMembersPage());
    ASSERT_TRUE(b.Finish());
}

// BOB's "Zmień dane jednostki" of unit 1: one field changed and finished.
void bobCorrectsUnit(Modules &m, const QString &field, const QString &value)
{
    ScopedActiveUser bob(QStringLiteral("BOB"));
    ASSERT_TRUE(m.reg().LocateRow(1, 0));
    UnitWizard b(m.reg(), UnitWizard::CorrectUnit);
    ASSERT_TRUE(b.Prepare());
    b.row()[field] = value;
    ASSERT_TRUE(b.Finish());
}

// The message says the row was changed by `who`.
::testing::AssertionResult changedBy(const QString &said, const QString &who)
{
    if (said.contains(QStringLiteral("zmienione przez użytkownika ") + who))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << said.toStdString();
}

// A wizard's draft BOB's program stamps (`set`) before "Anuluj": the draft stays, and the one
// new message names BOB and says the entry stays (`kept`).
template <class Wizard>
void cancelAfterStampedByBob(SecondWorkstationTest &t, Wizard &w, const QString &set, const QString &kept, int &id)
{
    ASSERT_TRUE(w.Prepare());
    id = w.row().value(QStringLiteral("ID_Zq")).toInt();
    const qsizetype before = t.said().size();
    otherStamped(t, id, set);
    w.Cancel();
    ASSERT_EQ(t.said().size(), before + 1);
    EXPECT_TRUE(changedBy(t.said().last(), QStringLiteral("BOB")));
    EXPECT_TRUE(t.said().last().contains(kept));
}

// Group 90001's "Dodaj/Usuń jednostki" opened, unit 1 added to its members, not yet saved.
std::unique_ptr<GroupWizard> unitOneAddedToGroup(Modules &m)
{
    if (!m.groupShown(90001))
        return nullptr;
    auto w = std::make_unique<GroupWizard>(m.groups(), GroupWizard::MembersOnly);
    if (!w->Prepare() || !m.groups().tblZqDopAll().locate(QStringLiteral("ID_Zq"), 1))
        return nullptr;
    m.groups().AddMember();
    return w;
}

const QString kUnitKept = QStringLiteral("Wpis jednostki nie został usunięty.");

int completedUnits()
{
    return scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq < 90000 and EDYCJA = 'T'"));
}

// Another program's run: on the server an attachment of its own, on a local database a process
// of its own. end() ends it as a kill does.
class OtherRun
{
public:
    explicit OtherRun(Backend backend)
    {
        if (backend == Backend::Firebird) {
            m_connection = std::make_unique<OtherConnection>(QStringLiteral("OTHER_RUN"));
            m_mark = currentRunMark(QSqlDatabase::database(QStringLiteral("OTHER_RUN")));
        } else {
            m_process.start(QStringLiteral("cat"), {});
            if (m_process.waitForStarted())
                m_mark = processRunMark(m_process.processId());
        }
    }
    ~OtherRun() { end(); }
    const QString &mark() const { return m_mark; }
    void end()
    {
        m_connection.reset();
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    std::unique_ptr<OtherConnection> m_connection;
    QProcess m_process;
    QString m_mark;
};

// A wizard's draft (no name, EDYCJA empty) as the run `mark` stores it.
void otherDraft(SecondWorkstationTest &t, int idZq, const QString &mark)
{
    const QDateTime stamp = nextStamp(QDateTime());
    t.otherExec(QStringLiteral("insert into ZqDOP (ID_Zq, ID_Wom, HISTORIA, TSTAMP, OPERATOR, DPOCZ, DKON, TYP_Zq) "
                               "values (:ID, :WOM, 0, :T, 'BOB', :A, :B, :TYP)"),
                {{QStringLiteral("ID"), idZq},
                 {QStringLiteral("WOM"), kTestWom},
                 {QStringLiteral("T"), stamp},
                 {QStringLiteral("A"), QDate(2004, 10, 1)},
                 {QStringLiteral("B"), QDate(2080, 12, 31)},
                 {QStringLiteral("TYP"), idZq >= 90000 ? QVariant(QStringLiteral("G")) : QVariant()}});
    noteDraft(t.other(), idZq, 0, stamp, mark);
}

int rowsOf(int idZq)
{
    return scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq = %1").arg(idZq));
}

} // namespace

// A program killed with its wizard open leaves its draft: while that program runs, neither a
// start nor a wizard elsewhere touches it; once it has ended, the next wizard or start removes
// it, and its note. A draft changed elsewhere since, or made on another computer, stays.
SECOND_WORKSTATION_ROW(DraftOfAnEndedProgramIsRemovedByTheNextStartOrWizard)
{
    registerWithGroups(t);
    Modules m(true);
    OtherRun b(t.backend());
    ASSERT_FALSE(b.mark().isEmpty());
    otherDraft(t, 5, b.mark());
    otherDraft(t, 6, b.mark());
    otherDraft(t, 90005, b.mark());
    otherDraft(t, 7, QStringLiteral("L;another-computer;%1;1;1").arg(QUuid::createUuid().toString()));

    EXPECT_EQ(RemoveAbandonedDrafts(mainDatabase()), 0);
    {
        UnitWizard a(m.reg(), UnitWizard::AddUnit);
        ASSERT_TRUE(a.Prepare());
        a.Cancel();
        GroupWizard g(m.groups(), GroupWizard::NewGroup);
        ASSERT_TRUE(g.Prepare());
        g.Cancel();
    }
    for (int id : {5, 6, 7, 90005})
        EXPECT_EQ(rowsOf(id), 1) << id;

    otherStamped(t, 6, QStringLiteral("KONTAKT = 'Jan Nowak'"));
    b.end();
    UnitWizard a(m.reg(), UnitWizard::AddUnit);
    ASSERT_TRUE(a.Prepare());
    EXPECT_EQ(rowsOf(5), 0);
    EXPECT_EQ(rowsOf(90005), 0);
    EXPECT_EQ(rowsOf(6), 1);
    EXPECT_EQ(rowsOf(7), 1);
    a.Cancel();
    EXPECT_EQ(t.said(), QStringList{});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from CONF where KOD = 'Szkic'")), 1); // the other computer's

    // The same at a start: a draft of an ended program goes, with nothing asked.
    OtherRun c(t.backend());
    otherDraft(t, 8, c.mark());
    EXPECT_EQ(RemoveAbandonedDrafts(mainDatabase()), 0);
    c.end();
    EXPECT_EQ(RemoveAbandonedDrafts(mainDatabase()), 1);
    EXPECT_EQ(rowsOf(8), 0);
}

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
    AtOneInstant atOnce(t.backend(), otherDraft);
    UnitWizard a(m.reg(), UnitWizard::AddUnit);
    ASSERT_TRUE(a.Prepare());
    atOnce.done();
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
    int idA = 0;
    ASSERT_NO_FATAL_FAILURE(cancelAfterStampedByBob(
        t, a, QStringLiteral("URZAD = 'Gimnazjum', REGON = '351556116', EDYCJA = 'T', TYP_Zq = 'J'"), kUnitKept, idA));
    ASSERT_EQ(t.said().size(), 1);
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
    EXPECT_TRUE(changedBy(t.said().at(0), QStringLiteral("BOB")));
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

// "Zmień dane jednostki" and "Zmień dane grupy" on both, B's written through the program: every
// write of B moves the row's stamp, so A's window, read before it, is refused naming B even for
// another field, and B's change stays.
SECOND_WORKSTATION_ROW(RegisterRowCorrectedThroughTheProgramElsewhere)
{
    registerWithGroups(t);
    Modules m(true);
    const auto refusedNamingBob = [&](UnitWizard &a, const char *field) {
        a.row()[QLatin1String(field)] = QStringLiteral("Wieliczka");
        t.dialogs().enqueue(Answer::No); // keep the window
        EXPECT_FALSE(a.Finish());
        ASSERT_FALSE(t.said().isEmpty());
        EXPECT_TRUE(changedBy(t.said().last(), QStringLiteral("BOB")));
        EXPECT_EQ(text(QStringLiteral("select %1 from ZqDOP where ID_Zq = 1").arg(QLatin1String(field))), QString());
    };
    ASSERT_TRUE(m.reg().LocateRow(1, 0));
    UnitWizard a(m.reg(), UnitWizard::CorrectUnit);
    ASSERT_TRUE(a.Prepare());
    ASSERT_NO_FATAL_FAILURE(bobCorrectsUnit(m, QStringLiteral("ULICA"), QStringLiteral("Nowa 1")));
    ASSERT_NO_FATAL_FAILURE(refusedNamingBob(a, "MIEJSC"));
    // Read after B's first write, refused after its second.
    ASSERT_TRUE(m.reg().LocateRow(1, 0));
    UnitWizard a2(m.reg(), UnitWizard::CorrectUnit);
    ASSERT_TRUE(a2.Prepare());
    ASSERT_NO_FATAL_FAILURE(bobCorrectsUnit(m, QStringLiteral("ULICA"), QStringLiteral("Nowa 2")));
    ASSERT_NO_FATAL_FAILURE(refusedNamingBob(a2, "POCZTA"));
    EXPECT_EQ(text(QStringLiteral("select ULICA from ZqDOP where ID_Zq = 1")), QStringLiteral("Nowa 2"));
    EXPECT_EQ(t.said().size(), 2);

    ASSERT_TRUE(m.groupShown(90001));
    GroupWizard g(m.groups(), GroupWizard::ChangeGroup);
    ASSERT_TRUE(g.Prepare());
    ASSERT_NO_FATAL_FAILURE(bobRenamesGroup(m, QStringLiteral("Oświata")));
    g.row()[QStringLiteral("UWAGI")] = QStringLiteral("Skarbnik Powiatu");
    ASSERT_TRUE(g.ValidateGroupPage());
    EXPECT_FALSE(g.EnterMembersPage());
    ASSERT_EQ(t.said().size(), 3);
    EXPECT_TRUE(changedBy(t.said().at(2), QStringLiteral("BOB")));
    EXPECT_EQ(text(QStringLiteral("select URZAD from ZqDOP where ID_Zq = 90001")), QStringLiteral("Oświata"));
    EXPECT_EQ(text(QStringLiteral("select UWAGI from ZqDOP where ID_Zq = 90001")), QString());
    g.Cancel();
}

// "Anuluj" of a unit's or a group's draft another workstation changed without completing it
// (EDYCJA still empty): the draft stays, and who changed it is said.
SECOND_WORKSTATION_ROW(CancelKeepsADraftStampedElsewhere)
{
    registerWithGroups(t);
    Modules m(true);
    UnitWizard a(m.reg(), UnitWizard::AddUnit);
    int idA = 0;
    ASSERT_NO_FATAL_FAILURE(cancelAfterStampedByBob(t, a, QStringLiteral("KONTAKT = 'Jan Nowak'"), kUnitKept, idA));
    ASSERT_EQ(t.said().size(), 1);
    EXPECT_EQ(text(QStringLiteral("select KONTAKT from ZqDOP where ID_Zq = %1").arg(idA)), QStringLiteral("Jan Nowak"));

    GroupWizard g(m.groups(), GroupWizard::NewGroup);
    int idG = 0;
    ASSERT_NO_FATAL_FAILURE(cancelAfterStampedByBob(t, g, QStringLiteral("UWAGI = 'Skarbnik Powiatu'"),
                                                    QStringLiteral("Wpis grupy nie został usunięty."), idG));
    ASSERT_EQ(t.said().size(), 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq = %1").arg(idG)), 1);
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
    EXPECT_TRUE(changedBy(t.said().at(1), QStringLiteral("BOB")));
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
    ASSERT_TRUE(m.groupShown(90001));
    GroupWizard a(m.groups(), GroupWizard::ChangeGroup);
    ASSERT_TRUE(a.Prepare());
    otherStamped(t, 90001, QStringLiteral("URZAD = 'Oświata i wychowanie'"));
    a.row()[QStringLiteral("URZAD")] = QStringLiteral("Szkoły");
    ASSERT_TRUE(a.ValidateGroupPage());
    EXPECT_FALSE(a.EnterMembersPage());
    ASSERT_EQ(t.said().size(), 1);
    EXPECT_TRUE(changedBy(t.said().at(0), QStringLiteral("BOB")));
    EXPECT_EQ(text(QStringLiteral("select URZAD from ZqDOP where ID_Zq = 90001")), QStringLiteral("Oświata i wychowanie"));
    a.Cancel();

    ASSERT_TRUE(m.groupShown(90001));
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

// "Zmień dane grupy" (and "Zmień dane jednostki") on both: B renames and finishes; A, opened
// before, goes through with nothing typed. Nothing of A's is written: the periods keep B's name.
SECOND_WORKSTATION_ROW(StaleWizardFinishedUntouchedLeavesTheOthersNameInThePeriods)
{
    registerWithGroups(t);
    Modules m(true);
    const auto served = [](int id) {
        return text(QStringLiteral("select min(NAZWA) || '|' || max(NAZWA) from ZqOBS where ID_Zq = %1").arg(id));
    };
    ASSERT_GT(scalar(QStringLiteral("select count(*) from ZqOBS where ID_Zq = 90001")), 0);
    ASSERT_TRUE(m.groupShown(90001));
    GroupWizard a(m.groups(), GroupWizard::ChangeGroup);
    ASSERT_TRUE(a.Prepare());
    ASSERT_NO_FATAL_FAILURE(bobRenamesGroup(m, QStringLiteral("Oświata")));
    EXPECT_EQ(served(90001), QStringLiteral("Oświata|Oświata"));
    ASSERT_TRUE(a.ValidateGroupPage());
    ASSERT_TRUE(a.EnterMembersPage());
    ASSERT_TRUE(a.Finish());
    EXPECT_EQ(t.said(), QStringList{});
    EXPECT_EQ(text(QStringLiteral("select URZAD from ZqDOP where ID_Zq = 90001")), QStringLiteral("Oświata"));
    EXPECT_EQ(served(90001), QStringLiteral("Oświata|Oświata"));

    ASSERT_TRUE(m.reg().LocateRow(1, 0));
    UnitWizard c(m.reg(), UnitWizard::CorrectUnit);
    ASSERT_TRUE(c.Prepare());
    ASSERT_NO_FATAL_FAILURE(bobCorrectsUnit(m, QStringLiteral("URZAD"), QStringLiteral("Szkoła Podstawowa nr 1")));
    ASSERT_TRUE(c.Finish());
    EXPECT_EQ(t.said(), QStringList{});
    EXPECT_EQ(served(1), QStringLiteral("Szkoła Podstawowa nr 1|Szkoła Podstawowa nr 1"));
}

// "Dodaj/Usuń jednostki" of a group another workstation deleted meanwhile: the members are
// refused and said, nothing is stored under the group's number, and a new group never takes a
// number whose members are still stored.
SECOND_WORKSTATION_ROW(GroupMembersSavedAfterTheGroupWasDeleted)
{
    registerWithGroups(t);
    Modules m(true);
    ASSERT_TRUE(m.groupShown(90001));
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
    const std::unique_ptr<GroupWizard> a = unitOneAddedToGroup(m);
    ASSERT_TRUE(a);
    const ShortLockWaits shortWaits({kMainConnection, t.other().connectionName()});
    const QString members = QStringLiteral("select count(*) from ZqGRUPS where ID_GRUPY = 90001 and ID_Zq = 1");
    {
        HeldWrite held(t.other().connectionName(),
                       QStringLiteral("update ZqDOP set URZAD = URZAD where ID_Zq = 90001"));
        ASSERT_TRUE(held.isHeld()) << held.error().toStdString();
        t.dialogs().clear();
        EXPECT_FALSE(a->Finish());
        ASSERT_EQ(t.said().size(), 1);
        EXPECT_TRUE(t.said().at(0).endsWith(kRowLockedText)) << t.said().at(0).toStdString();
        EXPECT_EQ(scalar(members), 0);
    }
    t.dialogs().clear();
    EXPECT_TRUE(a->Finish()); // the wizard kept its choice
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
    const std::unique_ptr<GroupWizard> a = unitOneAddedToGroup(m);
    ASSERT_TRUE(a);
    AtOneInstant atOnce(t.backend(), [&t] {
        t.otherExec(QStringLiteral("insert into ZqGRUPS (ID_GRUPY, ID_Zq, ROK, OKRES, OKRES2, ID_Wom) values "
                                   "(90001, 2, '04', '4', 0, %1)")
                        .arg(kTestWom));
        t.otherExec(QStringLiteral("update ZqDOP set URZAD = URZAD where ID_Zq = 90001"));
    });
    t.dialogs().clear();
    const bool finished = a->Finish();
    atOnce.done();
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
    ASSERT_TRUE(m.groupShown(90001));
    otherStamped(t, 90001, QStringLiteral("URZAD = 'Oświata i wychowanie'"));
    t.dialogs().enqueue(Answer::Yes);
    EXPECT_FALSE(m.groups().DeleteGroup());
    ASSERT_EQ(t.said().size(), 2);
    EXPECT_TRUE(changedBy(t.said().at(1), QStringLiteral("BOB")));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq = 90001")), 1);

    // Read anew, the stamped group is deleted.
    ASSERT_TRUE(m.groupShown(90001));
    t.dialogs().enqueue(Answer::Yes);
    EXPECT_TRUE(m.groups().DeleteGroup());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where ID_Zq = 90001")), 0);
}

} // namespace pellar::test
