/*
 * Tests the log-in windows on each backend: the identifier prompt, the password question and the
 * password change, with every modal window answered by queued ModalScript actions. The fixture
 * creates the administrator ADM with the password Tajne1 and installs the ask dialogs, so password
 * questions come up as TAskDlg windows. logIn queues the prompt's answer, calls ShowUserPrompt,
 * then queues the password answer and calls CheckUser. Each password question is recorded as
 * title/prompt in asked, and message boxes through ScopedScriptedDialogs, so the tests check both
 * what was asked and what was said.
 */
#include "platform/base/Dialogs.h"
#include "shell/UserRights.h"
#include "shell/ui/AskDlg.h"
#include "shell/ui/UserPass.h"
#include "support/TestDatabase.h"
#include "shell/ui/UserWindowsFixture.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace pellar;
using namespace pellar::test;

namespace {

// Clicks a standard button of the window's button box, as the operator would, so the dialog closes
// through its own accept or reject path.
void clickButton(QWidget *window, QDialogButtonBox::StandardButton which)
{
    window->findChild<QDialogButtonBox *>()->button(which)->click();
}

// The password question: checks it and answers with the text, or cancels (nullopt).
ModalScript::Action answerPassword(std::optional<QString> password, QStringList *asked)
{
    // The password and the list pointer are captured by value because the action runs later,
    // inside the modal call; the list itself must outlive the script.
    return [password, asked](QDialog *w) {
        auto *dlg = qobject_cast<TAskDlg *>(w);
        ASSERT_NE(dlg, nullptr);
        *asked << dlg->windowTitle() + QLatin1Char('/') + dlg->Prompt->text();
        EXPECT_EQ(dlg->Query->echoMode(), QLineEdit::Password);
        // nullopt means cancel: Cancel is clicked and nothing is typed.
        if (!password) {
            clickButton(dlg, QDialogButtonBox::Cancel);
            return;
        }
        typeInto(dlg->Query, *password);
        clickButton(dlg, QDialogButtonBox::Ok);
    };
}

class LoginWindowsTest : public BothBackendsTest
{
protected:
    QString dataDir() const override { return QStringLiteral(PELLAR_DATA_DIR); }

    void SetUp() override
    {
        BothBackendsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Logging out before creating ADM keeps a user from an earlier test from being active.
        UserSession::logOut();
        InstallAskDialogs();
        TdtmUser::createAdministrator(db(), QStringLiteral("ADM"), QStringLiteral("Tajne1"));
    }

    void TearDown() override
    {
        // An empty prompter is set back so tests after this fixture do not use it.
        setPasswordPrompter({});
        UserSession::logOut();
        BothBackendsTest::TearDown();
    }

    // The start-up's log-in: the identifier prompt, then the check of identifier and password.
    bool logIn(const QString &typed, std::optional<QString> password, bool cancelPrompt = false)
    {
        // The prompt's answer is queued before ShowUserPrompt, because that call waits in the
        // modal window until the script answers it.
        script.then([=](QDialog *w) {
            auto *prompt = qobject_cast<TfrmUserPass *>(w);
            ASSERT_NE(prompt, nullptr);
            EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Użytkownik i hasło "));
            typeInto(prompt->eUser, typed);
            clickButton(prompt, cancelPrompt ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok);
        });
        QString userId;
        // A cancelled prompt returns false here, before any password window is queued.
        if (!ShowUserPrompt(&userId))
            return false;
        lastTyped = userId;
        // A password window is expected when a password is given, and for ADM even with nullopt,
        // where it is cancelled; for an unknown identifier with no password none is queued, since
        // the KTOS case expects CheckUser to refuse before asking.
        if (password || userId == QLatin1String("ADM"))
            script.then(answerPassword(password, &asked));
        return CheckUser(userId);
    }

    ModalScript script;
    QString lastTyped;
    QStringList asked;
};

TEST_P(LoginWindowsTest, TheOperatorLogsInWithIdentifierAndPassword)
{
    ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(logIn(QStringLiteral("adm"), QStringLiteral("Tajne1")));
    EXPECT_EQ(lastTyped, QStringLiteral("ADM")); // upper case as typed
    EXPECT_EQ(ActiveUserId(), QStringLiteral("ADM"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Hasło/Podaj hasło")});
    EXPECT_TRUE(dialogs->texts().isEmpty());
    EXPECT_TRUE(HasRight(kRightsGroup, kRightAdministrator));
}

TEST_P(LoginWindowsTest, AWrongPasswordOrIdentifierLeavesNobodyLoggedIn)
{
    ScopedScriptedDialogs dialogs;
    // Case matters in the password: "tajne1" is refused with "Błędne hasło".
    EXPECT_FALSE(logIn(QStringLiteral("ADM"), QStringLiteral("tajne1")));
    EXPECT_FALSE(UserSession::isLoggedIn());
    EXPECT_FALSE(logIn(QStringLiteral("ADM"), std::nullopt)); // the password window cancelled: nothing said
    // The unknown identifier gives the second message; the cancelled password window before it
    // adds none.
    EXPECT_FALSE(logIn(QStringLiteral("KTOS"), std::nullopt));
    EXPECT_EQ(dialogs->texts(),
              (QStringList{QStringLiteral("Błędne hasło"), QStringLiteral("Taki użytkownik nie istnieje !")}));
    // With nobody logged in even the browse right is denied.
    EXPECT_FALSE(HasRight(kRightsGroup, kRightBrowse));
}

TEST_P(LoginWindowsTest, TheIdentifierPromptKeepsFourCharactersAndCanBeCancelled)
{
    ScopedScriptedDialogs dialogs;
    script.then([](QDialog *w) {
        auto *prompt = qobject_cast<TfrmUserPass *>(w);
        ASSERT_NE(prompt, nullptr);
        // Of six letters typed only the first four stay, in upper case.
        typeInto(prompt->eUser, QStringLiteral("abcdef"));
        EXPECT_EQ(prompt->eUser->text(), QStringLiteral("ABCD"));
        clickButton(prompt, QDialogButtonBox::Ok);
    });
    QString userId;
    ASSERT_TRUE(ShowUserPrompt(&userId));
    EXPECT_EQ(userId, QStringLiteral("ABCD"));
    // With cancelPrompt set, the identifier prompt is cancelled and CheckUser is never reached.
    EXPECT_FALSE(logIn(QStringLiteral("ADM"), std::nullopt, true));
    EXPECT_FALSE(UserSession::isLoggedIn());
    EXPECT_TRUE(dialogs->texts().isEmpty());
}

TEST_P(LoginWindowsTest, ThePasswordChangeAsksThroughTheWindow)
{
    ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(logIn(QStringLiteral("ADM"), QStringLiteral("Tajne1")));
    asked.clear();
    // Three answers in turn: the current password, the new one and its repeat, each window's title
    // and prompt recorded in that order.
    for (const char *answer : {"Tajne1", "Nowe2", "Nowe2"})
        script.then(answerPassword(QString::fromUtf8(answer), &asked));
    ASSERT_TRUE(ChangeActiveUserPassword());
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Stare hasło/Podaj dotychczasowe hasło"),
                                  QStringLiteral("Nowe hasło/Podaj nowe hasło"),
                                  QStringLiteral("Nowe hasło/Powtórz nowe hasło")}));
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Hasło zostało zmienione")});
    // After the change the active user's password is "Nowe2".
    EXPECT_TRUE(VerifyUserPassword(QStringLiteral("Nowe2")));
}

PELLAR_ON_BOTH_BACKENDS(LoginWindowsTest);

} // namespace
