/*
 * Drives the users dialog and the parameters dialog with the fixture's operators ADM and JAN,
 * acting as the administrator and as JAN, who has no administrator right. The users dialog is
 * worked through its click slots and navigator buttons; the tests check its mode, the selected
 * user, the rights grid of ☐ and ☑ marks and what reaches USER_ and RIGHTS. The parameters dialog
 * is checked for its mail proposals, its refusals and for writing only the fields that were
 * changed. Message boxes are captured by ScopedScriptedDialogs and answered from its queue, and
 * ScopedActiveUser sets who is acting for a scope.
 */
#include "platform/base/Dialogs.h"
#include "shell/MailPasswordStore.h"
#include "shell/OperatorsFixture.h"
#include "shell/UserRights.h"
#include "shell/ui/Param.h"
#include "shell/ui/UsersDlg.h"
#include "platform/data/SqlQuery.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace pellar;

namespace {

// The users dialog and the parameters dialog, as an administrator and as an ordinary operator.
class AdminWindowsTest : public test::OperatorsTest
{
protected:
    void SetUp() override
    {
        test::OperatorsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // One PARAMS row for a province record with IDWOM 200000, the id the WomDOP row of a later
        // test uses.
        execSql(db(), QStringLiteral("INSERT INTO PARAMS (TYPUZYTK, IDWOM, TYPWOM, NAZWA, WOJEWODZTWO, WK) "
                                     "VALUES ('J', 200000, 'W', 'DOLNOŚLĄSKIE', 'DOLNOŚLĄSKIE', '02')"));
    }
};

TEST_P(AdminWindowsTest, AdministratorAddsAnOperatorAndGrantsARight)
{
    ScopedScriptedDialogs dialogs;
    ScopedActiveUser admin(QStringLiteral("ADM"));
    TUsersDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Użytkownicy ..."));
    // Two operators at the start: ADM and JAN from the fixture.
    EXPECT_EQ(dlg.grUsers->rowCount(), 2);
    EXPECT_TRUE(dlg.btnPassword->isEnabled());

    // InsertClick opens a blank record in Insert mode with the identifier editable.
    dlg.InsertClick();
    EXPECT_EQ(dlg.mode(), TUsersDlg::Mode::Insert);
    EXPECT_FALSE(dlg.edUserId->isReadOnly());
    // PostClick returns false and says why when the identifier is empty.
    EXPECT_FALSE(dlg.PostClick()); // no identifier
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Użytkownik musi mieć identyfikator")});
    dlg.edUserId->setText(QStringLiteral("EWA"));
    dlg.edNazwisko->setText(QStringLiteral("Nowak"));
    // The saved operator becomes the selected user, and the rights grid lists eight options with
    // Administrator first and unmarked.
    ASSERT_TRUE(dlg.PostClick());
    EXPECT_EQ(dlg.selectedUser(), QStringLiteral("EWA"));
    ASSERT_EQ(dlg.grRights->rowCount(), 8);
    EXPECT_EQ(dlg.grRights->item(0, 1)->text(), QStringLiteral("Administrator"));
    // processEvents lets the layout settle before any width is measured.
    QApplication::processEvents();
    EXPECT_LE(dlg.width(), 1366);
    // Each option name must fit column 1 with at least 6 pixels to spare, and the dialog must fit
    // within 1366 pixels of width.
    for (int r = 0; r < dlg.grRights->rowCount(); ++r)
        EXPECT_GE(dlg.grRights->columnWidth(1),
                  dlg.grRights->fontMetrics().horizontalAdvance(dlg.grRights->item(r, 1)->text()) + 6)
            << "the option name is cut: " << dlg.grRights->item(r, 1)->text().toStdString();
    EXPECT_EQ(dlg.grRights->item(0, 0)->text(), QStringLiteral("☐"));
    // ToggleRight on row 0 grants EWA the Administrator right at once, which the check with EWA
    // active at the end confirms.
    dlg.ToggleRight(0);
    EXPECT_EQ(dlg.grRights->item(0, 0)->text(), QStringLiteral("☑"));

    // His own identifier stays; he cannot delete himself.
    dlg.selectUser(QStringLiteral("ADM"));
    // In Edit mode on an existing operator the identifier is read-only.
    dlg.EditClick();
    EXPECT_TRUE(dlg.edUserId->isReadOnly());
    dlg.CancelClick();
    dialogs->clear();
    dlg.DeleteClick();
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Użytkownik nie może skasować samego siebie")});
    // The refusal keeps all three operators, EWA included.
    EXPECT_EQ(dlg.grUsers->rowCount(), 3);

    ScopedActiveUser ewa(QStringLiteral("EWA"));
    EXPECT_TRUE(HasRight(kRightsGroup, kRightAdministrator));
}

// Both moving navigators walk the list of operators; the data and rights follow the row.
TEST_P(AdminWindowsTest, BothMovingNavigatorsWalkTheOperators)
{
    ScopedScriptedDialogs dialogs;
    ScopedActiveUser admin(QStringLiteral("ADM"));
    TUsersDlg dlg;
    dlg.show();
    ASSERT_EQ(dlg.grUsers->rowCount(), 2); // ADM, JAN
    // Both navigators are checked the same way on the same two rows; the four buttons are first,
    // prior, next and last.
    for (int navigator = 0; navigator < 2; ++navigator) {
        SCOPED_TRACE(navigator);
        const QList<QToolButton *> b = dlg.moveButtons(navigator);
        ASSERT_EQ(b.size(), 4);
        b.at(0)->click(); // first
        EXPECT_EQ(dlg.selectedUser(), QStringLiteral("ADM"));
        // On the first row prior is disabled; on the last row next and last are.
        EXPECT_FALSE(b.at(1)->isEnabled());
        b.at(2)->click(); // next
        EXPECT_EQ(dlg.selectedUser(), QStringLiteral("JAN"));
        EXPECT_EQ(dlg.edUserId->text(), QStringLiteral("JAN"));
        EXPECT_FALSE(b.at(2)->isEnabled());
        EXPECT_FALSE(b.at(3)->isEnabled());
        // The rights shown are JAN's: he has no "Administrator".
        ASSERT_GT(dlg.grRights->rowCount(), 0);
        // Row 0 is the Administrator option, so column 0 there is its mark.
        EXPECT_EQ(dlg.grRights->item(0, 0)->text(), QStringLiteral("☐"));
        b.at(1)->click(); // prior
        EXPECT_EQ(dlg.selectedUser(), QStringLiteral("ADM"));
        EXPECT_EQ(dlg.grRights->item(0, 0)->text(), QStringLiteral("☑"));
        b.at(3)->click(); // last
        EXPECT_EQ(dlg.selectedUser(), QStringLiteral("JAN"));
    }
    // While a new operator is entered the list stays where it is.
    dlg.InsertClick();
    // Insert disables every move button on both navigators; Cancel enables them again.
    for (QToolButton *b : dlg.moveButtons(0) + dlg.moveButtons(1))
        EXPECT_FALSE(b->isEnabled());
    dlg.CancelClick();
    EXPECT_TRUE(dlg.moveButtons(1).at(0)->isEnabled());
}

// Esc closes as "Zamknij" does: a pending edit is saved, a new operator with an identifier too,
// one without identifier is dropped, and a refused save keeps the dialog open with the reason.
TEST_P(AdminWindowsTest, EscClosesAsZamknijDoes)
{
    struct Case
    {
        const char *name;
        bool insert;       // a new operator, else an edit of JAN
        const char *id;    // typed identifier
        bool closes;
        const char *saved; // the operator stored afterwards, with the surname "Nowak"
        const char *message;
    };
    const Case cases[] = {
        {"a new operator with an identifier is saved", true, "EWA", true, "EWA", nullptr},
        {"a new operator without identifier is dropped", true, "", true, nullptr, nullptr},
        {"an edit is saved", false, "JAN", true, "JAN", nullptr},
        {"a refused save keeps the dialog", true, "JAN", false, nullptr,
         "Wprowadzony identyfikator użytkownika już istnieje w systemie."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScriptedDialogs dialogs;
        ScopedActiveUser admin(QStringLiteral("ADM"));
        // Each case starts from the same state, with no surnames and no EWA or her rights, so the
        // 'Nowak' lookup finds only this case's save.
        execSql(db(), QStringLiteral("UPDATE USER_ SET NAZWISKO = NULL"));
        execSql(db(), QStringLiteral("DELETE FROM RIGHTS WHERE USERID = 'EWA'"));
        execSql(db(), QStringLiteral("DELETE FROM USER_ WHERE USERID = 'EWA'"));
        TUsersDlg dlg;
        dlg.show();
        QApplication::processEvents();
        if (c.insert) {
            dlg.InsertClick();
        } else {
            dlg.selectUser(QStringLiteral("JAN"));
            dlg.EditClick();
        }
        dlg.edUserId->setText(QString::fromUtf8(c.id));
        dlg.edNazwisko->setText(QStringLiteral("Nowak"));
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Esc goes to the surname field while the edit is still pending, so closing must handle
        // the unsaved record.
        QApplication::sendEvent(dlg.edNazwisko, &esc);
        // processEvents lets a queued close finish before visibility is checked.
        QApplication::processEvents();
        EXPECT_EQ(!dlg.isVisible(), c.closes);
        EXPECT_EQ(dialogs->texts(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        SqlQuery q(db(), QStringLiteral("SELECT USERID FROM USER_ WHERE NAZWISKO = 'Nowak'"));
        q.exec();
        // The operator with the surname Nowak, or an empty string when nothing was saved, is
        // compared with saved or "".
        EXPECT_EQ(q.next() ? q.string(QStringLiteral("USERID")) : QString(), QString::fromUtf8(c.saved ? c.saved : ""));
        SqlQuery n(db(), QStringLiteral("SELECT COUNT(*) AS N FROM USER_"));
        n.exec();
        ASSERT_TRUE(n.next());
        // Only a new operator that was saved raises the count from ADM and JAN's two to three; in
        // the refused case the duplicate JAN is not added.
        EXPECT_EQ(n.integer(QStringLiteral("N")), c.saved && c.insert ? 3 : 2);
    }
}

// A text the exchange files cannot hold is said as the register's windows say it, with the
// cursor in its field and the operator still in editing.
TEST_P(AdminWindowsTest, ATextThatCannotTravelKeepsTheCursorInItsField)
{
    ScopedScriptedDialogs dialogs;
    ScopedActiveUser admin(QStringLiteral("ADM"));
    TUsersDlg dlg;
    dlg.show();
    QApplication::processEvents();
    dlg.selectUser(QStringLiteral("JAN"));
    dlg.EditClick();
    // The emoji has no Windows-1250 character, so the save must be refused.
    dlg.edImie->setText(QString::fromUtf8("Jan😀"));
    // Focus is moved to another field first, so the refusal itself has to bring it back to edImie.
    dlg.edPosition->setFocus();
    EXPECT_FALSE(dlg.PostClick());
    EXPECT_EQ(dialogs->texts(), QStringList{QString::fromUtf8(
                                    "Pole \"Imię\" zawiera znak \"😀\", którego nie można zapisać w plikach "
                                    "wymiany danych (kodowanie Windows-1250). Popraw tekst pola.")});
    EXPECT_EQ(dlg.focusWidget(), dlg.edImie);
    EXPECT_EQ(dlg.mode(), TUsersDlg::Mode::Edit);
    // The text stays as typed for the operator to correct.
    EXPECT_EQ(dlg.edImie->text(), QString::fromUtf8("Jan😀"));
}

// Another workstation took a right away while this dialog still shows it: the double click is
// told, writes nothing, and the grid shows what is stored.
TEST_P(AdminWindowsTest, ARightTakenAwayElsewhereShowsAsStored)
{
    ScopedScriptedDialogs dialogs;
    ScopedActiveUser admin(QStringLiteral("ADM"));
    TUsersDlg dlg;
    // The dialog is not shown; selecting a user and filling the rights grid work without it.
    dlg.selectUser(QStringLiteral("JAN"));
    int row = -1;
    // The last row whose option name equals kRightDispatch, or -1 when there is none.
    for (int r = 0; r < dlg.grRights->rowCount(); ++r)
        if (dlg.grRights->item(r, 1)->text() == kRightDispatch)
            row = r;
    ASSERT_GE(row, 0);
    ASSERT_EQ(dlg.grRights->item(row, 0)->text(), QStringLiteral("☑"));
    // The stored value changes behind the dialog's back, as another workstation's write would.
    execSql(db(), QStringLiteral("UPDATE RIGHTS SET VAL1 = 'Nie' WHERE USERID = 'JAN' AND OPCJA = 'Wysyłka'"));
    // The toggle compares with what is stored, tells the operator, writes nothing and reloads the
    // grid, so the mark turns ☐ and VAL1 stays 'Nie'.
    dlg.ToggleRight(row);
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Dane zostały w międzyczasie zmienione na innym stanowisku. "
                                                           "Zmiany nie zostały zapisane.")});
    EXPECT_EQ(dlg.selectedUser(), QStringLiteral("JAN"));
    EXPECT_EQ(dlg.grRights->item(row, 0)->text(), QStringLiteral("☐"));
    SqlQuery q(db(), QStringLiteral("SELECT VAL1 FROM RIGHTS WHERE USERID = 'JAN' AND OPCJA = 'Wysyłka'"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.string(QStringLiteral("VAL1")), QStringLiteral("Nie"));
}

TEST_P(AdminWindowsTest, AnOrdinaryOperatorOnlyLooks)
{
    ScopedScriptedDialogs dialogs;
    ScopedActiveUser jan(QStringLiteral("JAN"));
    TUsersDlg users;
    // For JAN all four editing buttons are disabled.
    for (QPushButton *b : {users.btnInsert, users.btnEdit, users.btnDelete, users.btnPassword})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    const QString before = users.grRights->item(0, 0)->text();
    // Toggling is refused with one message, and the mark stays as it was.
    users.ToggleRight(0);
    EXPECT_EQ(users.grRights->item(0, 0)->text(), before);
    EXPECT_EQ(dialogs->messages().size(), 1); // the refusal

    TFrmParam params;
    // Every tab is disabled for JAN, yet closing still ends Accepted.
    for (int i = 0; i < params.pageControl()->count(); ++i)
        EXPECT_FALSE(params.pageControl()->widget(i)->isEnabled());
    params.CloseClick();
    EXPECT_EQ(params.result(), QDialog::Accepted);
}

TEST_P(AdminWindowsTest, ParametersDialogProposesMailSettingsAndRefusesGaps)
{
    ScopedScriptedDialogs dialogs;
    ScopedActiveUser admin(QStringLiteral("ADM"));
    TFrmParam params;
    params.show();
    EXPECT_EQ(params.windowTitle(),
              QStringLiteral("Dane o użytkowniku i parametry systemu (aktualizować po każdej zmianie)"));
    // Turning mail on enables the server fields.
    params.cbIsPost->setChecked(true);
    EXPECT_TRUE(params.edSmtp->isEnabled());
    params.edMailAdr->setText(QStringLiteral("urzad@example.pl"));
    // The signal is emitted by hand because setText does not emit editingFinished; the handler
    // proposes the part after the @ as the SMTP server, the part before it as the account and 110
    // as the POP3 port.
    emit params.edMailAdr->editingFinished();
    EXPECT_EQ(params.edSmtp->text(), QStringLiteral("example.pl"));
    EXPECT_EQ(params.edAccount->text(), QStringLiteral("urzad"));
    EXPECT_EQ(params.edPop3Port->text(), QStringLiteral("110"));

    params.edPop3->clear();
    // An empty incoming server is refused, and the mail tab 1 is brought forward with the dialog
    // kept open.
    params.CloseClick();
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Nazwa serwera poczty przychodzącej nie jest wypełniona!")});
    EXPECT_EQ(params.pageControl()->currentIndex(), 1);
    EXPECT_TRUE(params.isVisible());

    params.edPop3->setText(QStringLiteral("pop.example.pl"));
    params.edPassword->setText(QStringLiteral("sekret"));
    params.cbRemember->setChecked(true);
    dialogs->enqueue(Answer::Yes); // the address is incomplete
    params.CloseClick();
    EXPECT_FALSE(params.isVisible());
    // With "remember" on, the password goes to the mailbox password store while PARAMS.POSTPASS
    // stays empty.
    EXPECT_EQ(MailboxPassword(db()), QStringLiteral("sekret"));
    SqlQuery q(db(), QStringLiteral("SELECT POP3, POSTPASS FROM PARAMS"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.string(QStringLiteral("POP3")), QStringLiteral("pop.example.pl"));
    EXPECT_EQ(q.string(QStringLiteral("POSTPASS")), QString());
}

// The dialog closed untouched writes nothing, even where its edits show a value otherwise than
// it is stored (the postal code without its dash, the memo's line ends); a field typed into is
// written alone, stamped.
TEST_P(AdminWindowsTest, ParametersClosedUntouchedWriteNothing)
{
    ScopedScriptedDialogs dialogs;
    ScopedActiveUser admin(QStringLiteral("ADM"));
    // KODPOCZ is stored without its dash and UWAGI with a CRLF line end, though the dialog shows
    // them otherwise.
    execSql(db(), QStringLiteral("INSERT INTO WomDOP (ID_Wom, URZAD, KODPOCZ, UWAGI) VALUES (200000, 'Urząd', "
                                 "'59700', 'Skarbnik\r\nGminy')"));
    const auto stored = [this](const char *column) {
        SqlQuery q(db(), QStringLiteral("SELECT %1 FROM WomDOP").arg(QLatin1String(column)));
        q.exec();
        return q.next() ? q.value(0) : QVariant(QStringLiteral("<none>"));
    };
    {
        TFrmParam params;
        params.show();
        EXPECT_EQ(params.edKodPocz->text(), QStringLiteral("59-700"));
        dialogs->enqueue(Answer::Yes); // the address is incomplete
        params.CloseClick();
        EXPECT_FALSE(params.isVisible());
    }
    EXPECT_EQ(stored("KODPOCZ").toString(), QStringLiteral("59700"));
    EXPECT_EQ(stored("UWAGI").toString(), QStringLiteral("Skarbnik\r\nGminy"));
    // A null TSTAMP shows the row was not written.
    EXPECT_TRUE(stored("TSTAMP").isNull());

    TFrmParam params;
    params.show();
    // Only FAKS is typed into: it alone is written, KODPOCZ stays undashed, and OPERATOR and
    // TSTAMP record the write.
    params.edFaks->setText(QStringLiteral("11 111 11 11"));
    dialogs->enqueue(Answer::Yes);
    params.CloseClick();
    EXPECT_FALSE(params.isVisible());
    EXPECT_EQ(stored("FAKS").toString(), QStringLiteral("11 111 11 11"));
    EXPECT_EQ(stored("KODPOCZ").toString(), QStringLiteral("59700"));
    EXPECT_EQ(stored("OPERATOR").toString(), QStringLiteral("ADM"));
    EXPECT_FALSE(stored("TSTAMP").isNull());
}

// Runs every case of this fixture on both database backends.
PELLAR_ON_BOTH_BACKENDS(AdminWindowsTest);

} // namespace
