// The parameters dialog and the users dialog met by a second workstation: the other
// workstation ("BOB") saves first, then this one's window writes from what it read before.

#include "SecondWorkstation.h"

#include "common/Profile.h"
#include "shell/ParamData.h"

#include <optional>

namespace pellar::test {

namespace {

const QString kFax = QStringLiteral("11 111 11 11");

QString womDop(const QString &column)
{
    return text(QStringLiteral("select %1 from WomDOP where ID_Wom = %2").arg(column).arg(kTestWom));
}

// The unit's address whole, so closing asks nothing, and BOB an administrator.
void prepareParams(SecondWorkstationTest &t)
{
    t.grant(kRightAdministrator);
    t.grant(kRightAdministrator, QStringLiteral("BOB"));
    t.otherExec(QStringLiteral("update WomDOP set MIEJSC = 'Wieliczka', ULICA = 'Rynek 1', KODPOCZ = '32-020', "
                               "POCZTA = 'Wieliczka', KONTAKT = 'Jan Nowak', TELEFON = '12 000 00 00' "
                               "where ID_Wom = ")
                + QString::number(kTestWom));
}

// The parameters dialog of BOB's workstation: `change` edits it, then "Zamknij".
void bobClosesParams(SecondWorkstationTest &t, const std::function<void(TParamData &)> &change)
{
    ScopedActiveUser bob(QStringLiteral("BOB"));
    TParamData b(t.other(), appConfig().ConfigFileName);
    b.load();
    change(b);
    ASSERT_EQ(b.tryClose(), TParamData::CloseResult::Close);
}

TParamData loadedParams()
{
    TParamData a(mainDatabase(), appConfig().ConfigFileName);
    a.load();
    return a;
}

} // namespace

// B types the fax and the SMTP server and closes; A closes having typed nothing: B's values
// stay and nothing is said.
SECOND_WORKSTATION_ROW(ParamsClosedUntouchedWritesNothing)
{
    prepareParams(t);
    TParamData a = loadedParams();
    bobClosesParams(t, [](TParamData &b) {
        b.womDop.FAKS = kFax;
        b.params.SMTP = QStringLiteral("smtp.wieliczka.example.pl");
    });
    ASSERT_EQ(a.tryClose(), TParamData::CloseResult::Close);
    EXPECT_EQ(t.said(), QStringList());
    EXPECT_EQ(womDop(QStringLiteral("FAKS")), kFax);
    EXPECT_EQ(womDop(QStringLiteral("OPERATOR")), QStringLiteral("BOB"));
    EXPECT_EQ(text(QStringLiteral("select SMTP from PARAMS")), QStringLiteral("smtp.wieliczka.example.pl"));
}

// The locks in the shared WomZq.ini: B unticks "Par D" and closes; A, opened before, closes
// untouched and the file keeps B's lock; A's own change of the other lock writes only that one.
SECOND_WORKSTATION_ROW(ParamsLockChangedOnAnotherComputer)
{
    prepareParams(t);
    const auto lock = [](const char *section) {
        TProfile p;
        p.setFileName(appConfig().ConfigFileName);
        p.setSection(QLatin1String(section));
        p.setEntry(QStringLiteral("BlokMies"));
        return p.text();
    };
    TParamData a = loadedParams();
    TParamData a2 = loadedParams();
    ASSERT_TRUE(a.lockIncome);
    bobClosesParams(t, [](TParamData &b) { b.lockIncome = false; });
    ASSERT_EQ(lock("Par D"), QStringLiteral("nie"));
    ASSERT_EQ(a.tryClose(), TParamData::CloseResult::Close);
    EXPECT_EQ(lock("Par D"), QStringLiteral("nie"));
    a2.lockExpenses = !a2.lockExpenses;
    ASSERT_EQ(a2.tryClose(), TParamData::CloseResult::Close);
    EXPECT_EQ(lock("Par D"), QStringLiteral("nie"));
    EXPECT_EQ(lock("Par W"), a2.lockExpenses ? QStringLiteral("tak") : QStringLiteral("nie"));
    EXPECT_EQ(t.said(), QStringList());
}

// B changes one field of the unit's address, A another from its stale window: A is told who
// changed it and when, nothing of A's is written and the window keeps what A typed ("Nie"), or
// shows what is stored ("Tak"); typed again, A's change is written beside B's.
SECOND_WORKSTATION_ROW(ParamsFieldChangedElsewhere)
{
    prepareParams(t);
    TParamData a = loadedParams();
    bobClosesParams(t, [](TParamData &b) { b.womDop.FAKS = kFax; });
    a.womDop.TELEFON = QStringLiteral("12 345 67 89");
    t.dialogs().enqueue(Answer::No);
    EXPECT_EQ(a.tryClose(), TParamData::CloseResult::KeepOpen);
    ASSERT_EQ(t.said().size(), 1);
    EXPECT_TRUE(t.said().at(0).startsWith(QStringLiteral("Dane zostały w międzyczasie zmienione przez użytkownika BOB (")))
        << t.said().at(0).toStdString();
    EXPECT_TRUE(t.said().at(0).contains(QStringLiteral("Zmiany nie zostały zapisane.")));
    EXPECT_EQ(a.womDop.TELEFON, QStringLiteral("12 345 67 89"));
    EXPECT_EQ(a.womDop.FAKS, QString());
    EXPECT_EQ(womDop(QStringLiteral("TELEFON")), QStringLiteral("12 000 00 00"));
    EXPECT_EQ(womDop(QStringLiteral("FAKS")), kFax);

    t.dialogs().enqueue(Answer::Yes);
    EXPECT_EQ(a.tryClose(), TParamData::CloseResult::ShowStored);
    EXPECT_EQ(a.womDop.FAKS, kFax);
    EXPECT_EQ(a.womDop.TELEFON, QStringLiteral("12 000 00 00"));
    a.womDop.TELEFON = QStringLiteral("12 345 67 89");
    EXPECT_EQ(a.tryClose(), TParamData::CloseResult::Close);
    EXPECT_EQ(womDop(QStringLiteral("TELEFON")), QStringLiteral("12 345 67 89"));
    EXPECT_EQ(womDop(QStringLiteral("FAKS")), kFax);
    EXPECT_EQ(womDop(QStringLiteral("OPERATOR")), QStringLiteral("ADM"));
}

// PARAMS keeps no stamp: the values read are the claim. B's server, A's port from a stale window.
SECOND_WORKSTATION_ROW(ParamsMailChangedElsewhere)
{
    prepareParams(t);
    TParamData a = loadedParams();
    t.otherExec(QStringLiteral("update PARAMS set SMTP = 'smtp.b.example.pl'"));
    a.params.SMTPPORT = QStringLiteral("587");
    t.dialogs().enqueue(Answer::No);
    EXPECT_EQ(a.tryClose(), TParamData::CloseResult::KeepOpen);
    ASSERT_EQ(t.said().size(), 1);
    EXPECT_TRUE(t.said().at(0).startsWith(QStringLiteral("Dane zostały w międzyczasie zmienione na innym stanowisku. "
                                                         "Zmiany nie zostały zapisane.")));
    EXPECT_EQ(text(QStringLiteral("select SMTP from PARAMS")), QStringLiteral("smtp.b.example.pl"));
    EXPECT_EQ(text(QStringLiteral("select SMTPPORT from PARAMS")), QString());
    EXPECT_EQ(a.params.SMTPPORT, QStringLiteral("587"));
}

// The unit's row deleted elsewhere: an untouched close writes nothing, a changed field is
// refused as deleted and no row is made again.
SECOND_WORKSTATION_ROW(ParamsUnitRowDeletedElsewhere)
{
    prepareParams(t);
    TParamData untouched = loadedParams();
    TParamData a = loadedParams();
    t.otherExec(QStringLiteral("delete from WomDOP where ID_Wom = ") + QString::number(kTestWom));
    ASSERT_EQ(untouched.tryClose(), TParamData::CloseResult::Close);
    EXPECT_EQ(t.said(), QStringList());
    a.womDop.FAKS = kFax;
    t.dialogs().enqueue(Answer::No);
    EXPECT_EQ(a.tryClose(), TParamData::CloseResult::KeepOpen);
    ASSERT_EQ(t.said().size(), 1);
    EXPECT_TRUE(t.said().at(0).startsWith(QStringLiteral("Dane zostały w międzyczasie usunięte na innym stanowisku. "
                                                         "Zmiany nie zostały zapisane.")));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from WomDOP")), 0);
}

// The unit had no row when A opened; B made one since: A's typed address does not overwrite it.
SECOND_WORKSTATION_ROW(ParamsUnitRowAddedElsewhere)
{
    prepareParams(t);
    t.otherExec(QStringLiteral("delete from WomDOP where ID_Wom = ") + QString::number(kTestWom));
    TParamData a = loadedParams();
    ASSERT_FALSE(a.womDop.exists);
    bobClosesParams(t, [](TParamData &b) {
        b.womDop.URZAD = QStringLiteral("Urząd B");
        b.womDop.MIEJSC = QStringLiteral("Wieliczka");
        b.womDop.ULICA = QStringLiteral("Rynek 1");
        b.womDop.KODPOCZ = QStringLiteral("32-020");
        b.womDop.POCZTA = QStringLiteral("Wieliczka");
        b.womDop.KONTAKT = QStringLiteral("Jan Nowak");
        b.womDop.TELEFON = QStringLiteral("12 000 00 00");
    });
    a.womDop.URZAD = QStringLiteral("Urząd A");
    t.dialogs().enqueue(Answer::Yes); // the address is incomplete
    t.dialogs().enqueue(Answer::Yes); // read anew
    EXPECT_EQ(a.tryClose(), TParamData::CloseResult::ShowStored);
    ASSERT_EQ(t.said().size(), 2);
    EXPECT_TRUE(t.said().at(1).startsWith(QStringLiteral("Dane zostały w międzyczasie zmienione przez użytkownika BOB")));
    EXPECT_EQ(womDop(QStringLiteral("URZAD")), QStringLiteral("Urząd B"));
    EXPECT_EQ(a.womDop.URZAD, QStringLiteral("Urząd B"));
}

namespace {

// BOB, an operator with the pattern's rights (Wysyłka among them), and both administrators.
void prepareUsers(SecondWorkstationTest &t)
{
    t.grant(kRightAdministrator);
    execSql(mainDatabase(), QStringLiteral("insert into USER_ (USERID, RIGHTS, IMIE, NAZWISKO) values "
                                           "('BOB', 'U', 'Bob', 'Nowak')"));
    TdtmUser(mainDatabase()).copyRightsPattern(QStringLiteral("BOB"));
    execSql(mainDatabase(), QStringLiteral("update RIGHTS set VAL1 = 'Tak' where USERID = 'BOB' and OPCJA = 'Administrator'"));
}

RightRow shownRight(const TdtmUser &users, const QString &option)
{
    for (const RightRow &r : users.rights(QStringLiteral("BOB")))
        if (r.Opcja == option)
            return r;
    return RightRow();
}

QString bobRight(const QString &option)
{
    return text(QStringLiteral("select VAL1 from RIGHTS where USERID = 'BOB' and OPCJA = :O"),
                {{QStringLiteral("O"), option}});
}

QString bob(const QString &column)
{
    return text(QStringLiteral("select %1 from USER_ where USERID = 'BOB'").arg(column));
}

// What BOB's workstation does in its own users dialog.
void asBob(SecondWorkstationTest &t, const std::function<void(TdtmUser &)> &work)
{
    ScopedActiveUser bob(QStringLiteral("BOB"));
    TdtmUser b(t.other());
    ASSERT_TRUE(b.isWritable());
    work(b);
}

UserRow edited(UserRow row, const std::function<void(UserRow &)> &change)
{
    change(row);
    return row;
}

} // namespace

// Both show "Wysyłka" ticked; B takes it away; A, still showing it ticked, takes it away too:
// A is told, nothing is written (it stays taken away) and A's window shows what is stored. From
// what is shown now A's toggle writes the value it will show.
SECOND_WORKSTATION_ROW(RightToggledOnBoth)
{
    prepareUsers(t);
    TdtmUser a(mainDatabase());
    const RightRow shown = shownRight(a, kRightDispatch);
    ASSERT_TRUE(shown.granted());
    asBob(t, [](TdtmUser &b) { ASSERT_TRUE(b.toggleRight(shownRight(b, kRightDispatch))); });
    EXPECT_FALSE(a.toggleRight(shown));
    EXPECT_TRUE(a.showStored());
    EXPECT_EQ(t.said(), QStringList{QStringLiteral("Dane zostały w międzyczasie zmienione na innym stanowisku. "
                                                   "Zmiany nie zostały zapisane.")});
    EXPECT_EQ(bobRight(kRightDispatch), kRightRefused);
    const RightRow again = shownRight(a, kRightDispatch);
    EXPECT_FALSE(again.granted());
    ASSERT_TRUE(a.toggleRight(again));
    EXPECT_EQ(bobRight(kRightDispatch), kRightGranted);
}

// B saves Imię "Robert"; A, from the row as read before, saves Stanowisko: A is told and,
// reading anew, saves it beside B's name. Saved untouched, the window writes nothing.
SECOND_WORKSTATION_ROW(OperatorEditedOnBoth)
{
    prepareUsers(t);
    TdtmUser a(mainDatabase());
    const UserRow read = *a.user(QStringLiteral("BOB"));
    asBob(t, [&](TdtmUser &b) {
        ASSERT_TRUE(b.updateUser(read, edited(read, [](UserRow &r) { r.Imie = QStringLiteral("Robert"); })));
    });
    const UserRow typed = edited(read, [](UserRow &r) { r.Position = QStringLiteral("Ksiegowy"); });
    t.dialogs().enqueue(Answer::Yes); // read anew
    EXPECT_FALSE(a.updateUser(read, typed));
    EXPECT_TRUE(a.showStored());
    ASSERT_EQ(t.said().size(), 1);
    EXPECT_TRUE(t.said().at(0).startsWith(QStringLiteral("Dane zostały w międzyczasie zmienione na innym stanowisku. "
                                                         "Zmiany nie zostały zapisane.")));
    EXPECT_EQ(bob(QStringLiteral("IMIE")), QStringLiteral("Robert"));
    EXPECT_EQ(bob(QStringLiteral("POSITION_")), QString());

    // Nothing typed: nothing written, even over a row changed since.
    t.otherExec(QStringLiteral("update USER_ set NAZWISKO = 'Kowalski' where USERID = 'BOB'"));
    EXPECT_TRUE(a.updateUser(read, read));
    EXPECT_EQ(bob(QStringLiteral("NAZWISKO")), QStringLiteral("Kowalski"));

    const UserRow fresh = *a.user(QStringLiteral("BOB"));
    ASSERT_TRUE(a.updateUser(fresh, edited(fresh, [](UserRow &r) { r.Position = QStringLiteral("Ksiegowy"); })));
    EXPECT_EQ(bob(QStringLiteral("IMIE")), QStringLiteral("Robert"));
    EXPECT_EQ(bob(QStringLiteral("POSITION_")), QStringLiteral("Ksiegowy"));
    EXPECT_EQ(bob(QStringLiteral("OPERATOR")), QStringLiteral("ADM"));
    EXPECT_EQ(t.said().size(), 1);
}

// A edits (or renames, or sets the password of) an operator B deleted: said deleted, nothing
// made again.
SECOND_WORKSTATION_ROW(OperatorEditedAfterDeletedElsewhere)
{
    prepareUsers(t);
    TdtmUser a(mainDatabase());
    const UserRow read = *a.user(QStringLiteral("BOB"));
    t.otherExec(QStringLiteral("delete from RIGHTS where USERID = 'BOB'"));
    t.otherExec(QStringLiteral("delete from USER_ where USERID = 'BOB'"));
    const QString deleted = QStringLiteral("Dane zostały w międzyczasie usunięte na innym stanowisku. "
                                           "Zmiany nie zostały zapisane.");
    EXPECT_FALSE(a.updateUser(read, edited(read, [](UserRow &r) { r.Imie = QStringLiteral("Robert"); })));
    EXPECT_TRUE(a.showStored());
    EXPECT_FALSE(a.updateUser(read, edited(read, [](UserRow &r) { r.UserID = QStringLiteral("ROB"); })));
    EXPECT_EQ(t.said(), (QStringList{deleted, deleted}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from USER_ where USERID in ('BOB', 'ROB')")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from RIGHTS where USERID in ('BOB', 'ROB')")), 0);

    ScopedPasswordPrompter prompter([](const QString &, const QString &, QChar, QString &text) {
        text = QStringLiteral("Haslo1");
        return true;
    });
    t.dialogs().clear();
    EXPECT_FALSE(a.changeUserPassword(QStringLiteral("BOB")));
    EXPECT_EQ(t.said(), QStringList{kPasswordNotChangedText + QLatin1Char('\n') + deleted});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from USER_ where USERID = 'BOB'")), 0);
}

// B changes the surname of an operator A is about to delete: A's deletion is refused as changed
// (A deletes only whom it showed) and the operator keeps his rights; one B deleted is said deleted.
SECOND_WORKSTATION_ROW(OperatorDeletedAfterEditedElsewhere)
{
    prepareUsers(t);
    TdtmUser a(mainDatabase());
    const UserRow read = *a.user(QStringLiteral("BOB"));
    const int rights = scalar(QStringLiteral("select count(*) from RIGHTS where USERID = 'BOB'"));
    asBob(t, [&](TdtmUser &b) {
        ASSERT_TRUE(b.updateUser(read, edited(read, [](UserRow &r) { r.Nazwisko = QStringLiteral("Kowalski"); })));
    });
    t.dialogs().enqueue(Answer::Yes); // delete him?
    EXPECT_FALSE(a.deleteUser(read));
    EXPECT_TRUE(a.showStored());
    ASSERT_EQ(t.said().size(), 2);
    EXPECT_EQ(t.said().at(1), QStringLiteral("Dane zostały w międzyczasie zmienione na innym stanowisku. "
                                             "Zmiany nie zostały zapisane."));
    EXPECT_EQ(bob(QStringLiteral("NAZWISKO")), QStringLiteral("Kowalski"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from RIGHTS where USERID = 'BOB'")), rights);

    const UserRow fresh = *a.user(QStringLiteral("BOB"));
    t.otherExec(QStringLiteral("delete from RIGHTS where USERID = 'BOB'"));
    t.otherExec(QStringLiteral("delete from USER_ where USERID = 'BOB'"));
    t.dialogs().clear();
    t.dialogs().enqueue(Answer::Yes);
    EXPECT_FALSE(a.deleteUser(fresh));
    ASSERT_EQ(t.said().size(), 2);
    EXPECT_EQ(t.said().at(1), QStringLiteral("Dane zostały w międzyczasie usunięte na innym stanowisku. "
                                             "Zmiany nie zostały zapisane."));
}

} // namespace pellar::test
