/*
 * Tests operator rights, log-in and password storage against each database backend through
 * BothBackendsTest. Before each test the session is logged out and an administrator ADM is created
 * with the password Tajne1. The helpers read USER_ and RIGHTS directly, so outcomes are checked in
 * the stored rows, not only through the code under test. Password questions are answered in order
 * from PromptScript through a ScopedPasswordPrompter, and message boxes are recorded by
 * ScopedScriptedDialogs. ScopedActiveUser sets which operator HasRight, VerifyUserPassword and the
 * TdtmUser register act as.
 */
#include "platform/base/Dialogs.h"
#include "platform/data/SqlQuery.h"
#include "shell/PasswordHash.h"
#include "shell/UserRights.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>

using namespace pellar;

namespace {

// Answers the password questions from a queue (nullopt: Cancel) and records what was asked.
struct PromptScript
{
    // Each question takes the front entry. Tests replace the whole queue before each case, so
    // leftover answers from one case never reach the next.
    std::deque<std::optional<QString>> answers;
    QStringList asked; // "caption/prompt/mask"

    PasswordPrompter prompter()
    {
        // The lambda captures this, so the script must outlive the prompter. It is a fixture
        // member, and the ScopedPasswordPrompter objects live inside test bodies, which end first.
        return [this](const QString &caption, const QString &prompt, QChar mask, QString &text) {
            // A null mask adds an empty third part, so an unmasked question reads
            // "caption/prompt/".
            asked << caption + QLatin1Char('/') + prompt + QLatin1Char('/') + (mask.isNull() ? QString() : QString(mask));
            // Running out of answers is treated like Cancel.
            if (answers.empty())
                return false;
            const auto answer = answers.front();
            answers.pop_front();
            // A nullopt entry is a Cancel, and the output text is left untouched.
            if (!answer)
                return false;
            text = *answer;
            return true;
        };
    }
};

class UserRightsTest : public test::BothBackendsTest
{
protected:
    QString dataDir() const override { return QStringLiteral(PELLAR_DATA_DIR); }

    void SetUp() override
    {
        test::BothBackendsTest::SetUp();
        // The base SetUp may skip an unavailable backend or fail. In either case no database is
        // usable, so nothing more is set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // UserSession is called statically and keeps its state across tests, so any operator left
        // by an earlier test is cleared first.
        UserSession::logOut();
        TdtmUser::createAdministrator(db(), QStringLiteral("ADM"), QStringLiteral("Tajne1"));
    }

    void TearDown() override
    {
        // Logging out happens before the base teardown so the next test never starts with this
        // test's operator.
        UserSession::logOut();
        test::BothBackendsTest::TearDown();
    }

    void exec(const QString &sql)
    {
        execSql(db(), sql);
    }

    QString pas(const QString &user)
    {
        SqlQuery q(db(), QStringLiteral("SELECT PAS FROM USER_ WHERE USERID = :U"));
        q.setParam(QStringLiteral("U"), user);
        q.exec();
        return q.next() ? q.string(QStringLiteral("PAS")) : QStringLiteral("<none>");
    }

    int ptype(const QString &user)
    {
        // Starts at -1, so -1 is returned if storedUserPassword leaves the out-value unwritten.
        int value = -1;
        storedUserPassword(db(), user, &value);
        return value;
    }

    // An ordinary operator made by the administrator in the users dialog.
    void addOperator(const QString &id)
    {
        // insertUser refuses a non-administrator (see
        // UsersModuleRefusesEverythingToANonAdministrator), so ADM is active only for the insert.
        ScopedActiveUser admin(QStringLiteral("ADM"));
        TdtmUser users(db());
        UserRow row;
        row.UserID = id;
        ASSERT_TRUE(users.insertUser(row));
    }

    int rightsCount(const QString &user)
    {
        SqlQuery q(db(), QStringLiteral("SELECT COUNT(*) AS N FROM RIGHTS WHERE USERID = :U"));
        q.setParam(QStringLiteral("U"), user);
        q.exec();
        // -1 marks a query that returned no row.
        return q.next() ? q.integer(QStringLiteral("N")) : -1;
    }

    PromptScript script;
};

TEST_P(UserRightsTest, HasRightAnswersOnlyAnExactTakOfTheActiveOperator)
{
    addOperator(QStringLiteral("JAN"));
    // Lowercase "tak" sets up the case that shows only an exact "Tak" grants a right.
    exec(QStringLiteral("UPDATE RIGHTS SET VAL1 = 'tak' WHERE USERID = 'JAN' AND OPCJA = 'Modyfikacja'"));
    // Removing the row sets up the case with no row at all.
    exec(QStringLiteral("DELETE FROM RIGHTS WHERE USERID = 'JAN' AND OPCJA = 'Wysyłka'"));
    struct Case
    {
        const char *user;
        const char *group;
        const char *option;
        bool expected;
    };
    const Case cases[] = {
        {"JAN", "Uprawnienia", "Przeglądanie", true},       // pattern "Tak"
        {"JAN", "Uprawnienia", "Administrator", false},     // pattern "Nie"
        {"JAN", "Uprawnienia", "Modyfikacja", false},       // "tak" in lower case
        {"JAN", "Uprawnienia", "Wysyłka", false},           // no row
        {"JAN", "Wom", "Przeglądanie", false},              // another group
        {"ADM", "Uprawnienia", "Administrator", true},
        {"ADM", "Uprawnienia", "Usuwanie sprawozdań", true}, // the first administrator holds all
        {"", "Uprawnienia", "Przeglądanie", false},         // nobody logged in
        {"XYZ", "Uprawnienia", "Przeglądanie", false},      // an operator not in the table
    };
    for (const Case &c : cases) {
        // An empty id here stands for no operator being logged in.
        ScopedActiveUser user(QString::fromUtf8(c.user));
        EXPECT_EQ(HasRight(QString::fromUtf8(c.group), QString::fromUtf8(c.option)), c.expected)
            << c.user << " " << c.option;
    }
}

TEST_P(UserRightsTest, RightsAreReadAtEachCheck)
{
    addOperator(QStringLiteral("JAN"));
    ScopedActiveUser user(QStringLiteral("JAN"));
    EXPECT_TRUE(HasRight(kRightsGroup, kRightImport));
    // The right is changed in the table after a successful check. The next check must see "Nie",
    // which shows nothing is cached between calls.
    exec(QStringLiteral("UPDATE RIGHTS SET VAL1 = 'Nie' WHERE USERID = 'JAN' AND OPCJA = 'Wczytywanie danych'"));
    EXPECT_FALSE(HasRight(kRightsGroup, kRightImport));
}

TEST_P(UserRightsTest, RightsThatCannotBeReadAreADatabaseErrorNotANo)
{
    ScopedActiveUser user(QStringLiteral("ADM"));
    ASSERT_TRUE(HasRight(kRightsGroup, kRightModifyReports));
    // With the table gone, HasRight must throw DatabaseError instead of returning false.
    exec(QStringLiteral("DROP TABLE RIGHTS"));
    EXPECT_THROW(HasRight(kRightsGroup, kRightModifyReports), DatabaseError);
}

TEST_P(UserRightsTest, PasswordsAreStoredAsSaltedHashesWithPtypeKept)
{
    // PTYPE 1 marks a user with a password, and 0 (below) one without.
    EXPECT_EQ(ptype(QStringLiteral("ADM")), 1);
    const QString stored = pas(QStringLiteral("ADM"));
    EXPECT_TRUE(isPasswordHash(stored)) << stored.toStdString();
    EXPECT_TRUE(storedUserPassword(db(), QStringLiteral("ADM")).hashed);
    // The stored text must not contain the plain password; it is a salted hash.
    EXPECT_FALSE(stored.contains(QStringLiteral("Tajne1")));
    EXPECT_TRUE(verifyPassword(QStringLiteral("Tajne1"), stored, true));

    // Storing an empty password clears PAS and sets PTYPE to 0.
    storeUserPassword(db(), QStringLiteral("ADM"), QString());
    EXPECT_EQ(ptype(QStringLiteral("ADM")), 0);
    EXPECT_EQ(pas(QStringLiteral("ADM")), QString());
}

TEST_P(UserRightsTest, CheckUserLogsInOnlyWithTheRightPassword)
{
    ScopedScriptedDialogs dialogs;
    ScopedPasswordPrompter prompter(script.prompter());
    // JAN is created without a password, so CheckUser asks nothing for him.
    addOperator(QStringLiteral("JAN")); // no password

    struct Case
    {
        const char *typedId;
        std::optional<QString> password;
        bool loggedIn;
        const char *message;
    };
    const Case cases[] = {
        {"adm", QStringLiteral("Tajne1"), true, nullptr},
        {"ADM", QStringLiteral("tajne1"), false, "Błędne hasło"},
        {"ADM", std::nullopt, false, nullptr}, // cancelled: no log-in and nothing to say
        {"JAN", std::nullopt, true, nullptr}, // no password, no question
        {"NOWY", std::nullopt, false, "Taki użytkownik nie istnieje !"},
        {"", std::nullopt, false, "Wprowadź identyfikator użytkownika"},
    };
    for (const Case &c : cases) {
        // JAN is made active first, so the isLoggedIn check below also shows that a failed log-in
        // ends the previous session.
        UserSession::setActiveUser(QStringLiteral("JAN")); // a failed log-in also logs out
        dialogs->clear();
        script.asked.clear();
        // Exactly one answer is queued; the JAN case never uses its nullopt because no question is
        // asked.
        script.answers = {c.password};
        EXPECT_EQ(CheckUser(QString::fromUtf8(c.typedId)), c.loggedIn) << c.typedId;
        EXPECT_EQ(UserSession::isLoggedIn(), c.loggedIn) << c.typedId;
        if (c.loggedIn) {
            EXPECT_EQ(ActiveUserId(), QString::fromUtf8(c.typedId).toUpper());
        }
        // Only the listed message may appear. A cancelled password question shows none.
        EXPECT_EQ(dialogs->texts(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList())
            << c.typedId;
    }
}

TEST_P(UserRightsTest, AClearTextPasswordOfAnOlderVersionBecomesAHashAtLogIn)
{
    ScopedScriptedDialogs dialogs;
    ScopedPasswordPrompter prompter(script.prompter());
    // Sets up what an older version leaves behind: the password in clear with PTYPE 1.
    exec(QStringLiteral("UPDATE USER_ SET PAS = 'Stare', PTYPE = 1 WHERE USERID = 'ADM'"));
    script.answers = {QStringLiteral("Stare")};
    ASSERT_TRUE(CheckUser(QStringLiteral("ADM")));
    // A successful log-in rewrites the clear password as a hash, and the same password still
    // verifies afterwards.
    EXPECT_TRUE(isPasswordHash(pas(QStringLiteral("ADM"))));
    EXPECT_TRUE(VerifyUserPassword(QStringLiteral("Stare")));
}

TEST_P(UserRightsTest, CheckAndVerifyUserPassword)
{
    ScopedScriptedDialogs dialogs;
    ScopedPasswordPrompter prompter(script.prompter());
    {
        ScopedActiveUser admin(QStringLiteral("ADM"));
        // Three answers for three calls in order: right, wrong, cancelled. Only the wrong one
        // shows "Błędne hasło".
        script.answers = {QStringLiteral("Tajne1"), QStringLiteral("zle"), std::nullopt};
        EXPECT_TRUE(CheckUserPassword());
        EXPECT_FALSE(CheckUserPassword());
        EXPECT_FALSE(CheckUserPassword());
        EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Błędne hasło")}); // cancel says nothing
        // The mask "+" shows the password question is masked.
        EXPECT_EQ(script.asked.first(), QStringLiteral("Hasło/Podaj hasło/+"));

        EXPECT_TRUE(VerifyUserPassword(QStringLiteral("Tajne1")));
        EXPECT_FALSE(VerifyUserPassword(QStringLiteral("TAJNE1")));
        // ADM has a password, so an empty text never verifies.
        EXPECT_FALSE(VerifyUserPassword(QString()));
    }
    addOperator(QStringLiteral("JAN"));
    {
        ScopedActiveUser jan(QStringLiteral("JAN"));
        script.asked.clear();
        EXPECT_TRUE(CheckUserPassword());
        EXPECT_TRUE(VerifyUserPassword(QStringLiteral("cokolwiek")));
        // For an operator without a password, both calls succeed without asking and accept any
        // text.
        EXPECT_TRUE(script.asked.isEmpty());
    }
    // An operator with no USER_ row fails both checks.
    ScopedActiveUser ghost(QStringLiteral("DUCH"));
    EXPECT_FALSE(CheckUserPassword());
    EXPECT_FALSE(VerifyUserPassword(QString()));
}

TEST_P(UserRightsTest, ChangeActiveUserPassword)
{
    ScopedScriptedDialogs dialogs;
    ScopedPasswordPrompter prompter(script.prompter());
    ScopedActiveUser admin(QStringLiteral("ADM"));
    const QString changed = QStringLiteral("Hasło zostało zmienione");
    const QString unchanged = QStringLiteral("Hasło nie zostało zmienione");
    struct Case
    {
        std::deque<std::optional<QString>> answers;
        bool ok;
        const char *works;   // the password that works afterwards
        const char *refused; // one that does not
    };
    // The cases run in order against the same ADM row: wrong old password, new passwords that
    // differ, Cancel at the new password, and Cancel at the old one. Only the last case succeeds
    // and changes the password to "Nowe". Each case expects exactly one message.
    const Case cases[] = {
        {{QStringLiteral("zle"), QStringLiteral("x"), QStringLiteral("x")}, false, "Tajne1", "x"},
        {{QStringLiteral("Tajne1"), QStringLiteral("Nowe"), QStringLiteral("Inne")}, false, "Tajne1", "Nowe"},
        {{QStringLiteral("Tajne1"), std::nullopt}, false, "Tajne1", ""},
        {{std::nullopt}, false, "Tajne1", ""},
        {{QStringLiteral("Tajne1"), QStringLiteral("Nowe"), QStringLiteral("Nowe")}, true, "Nowe", "Tajne1"},
    };
    for (const Case &c : cases) {
        dialogs->clear();
        script.answers = c.answers;
        EXPECT_EQ(ChangeActiveUserPassword(), c.ok);
        EXPECT_EQ(dialogs->texts(), QStringList{c.ok ? changed : unchanged});
        // Checks that the failed cases really left Tajne1 in place and that the successful case
        // replaced it.
        EXPECT_TRUE(VerifyUserPassword(QString::fromUtf8(c.works)));
        EXPECT_FALSE(VerifyUserPassword(QString::fromUtf8(c.refused)));
    }
    // The recorder was cleared before the last case, so its first message is the success notice,
    // which is shown as information.
    EXPECT_EQ(dialogs->messages().first().kind, MessageKind::Information);

    // An empty new password entered twice removes the password.
    script.asked.clear();
    // The current password is now "Nowe" from the last case. Two empty entries then remove the
    // password.
    script.answers = {QStringLiteral("Nowe"), QString(), QString()};
    EXPECT_TRUE(ChangeActiveUserPassword());
    EXPECT_EQ(ptype(QStringLiteral("ADM")), 0);
    // The old password is asked first, then the new one twice, all masked.
    EXPECT_EQ(script.asked, (QStringList{QStringLiteral("Stare hasło/Podaj dotychczasowe hasło/+"),
                                         QStringLiteral("Nowe hasło/Podaj nowe hasło/+"),
                                         QStringLiteral("Nowe hasło/Powtórz nowe hasło/+")}));
}

// The operator is told what the database did: a refused write is a password not changed, with
// the reason, and the old password still works (the main window's button and the users dialog's).
TEST_P(UserRightsTest, APasswordChangeSaysTheOutcomeOfItsWrite)
{
    ScopedScriptedDialogs dialogs;
    ScopedPasswordPrompter prompter(script.prompter());
    addOperator(QStringLiteral("JAN"));
    ScopedActiveUser admin(QStringLiteral("ADM"));
    // JAN's password is written directly, so the change below has a known old password to fall
    // back to.
    storeUserPassword(db(), QStringLiteral("JAN"), QStringLiteral("Jan1"));
    // Each backend gets a trigger that rejects any update of PAS. SQLite raises an abort, and the
    // other backend raises a user exception when PAS changes.
    if (backend() == Backend::Sqlite) {
        exec(QStringLiteral("CREATE TRIGGER NO_PASSWORD BEFORE UPDATE OF PAS ON USER_ "
                            "BEGIN SELECT RAISE(ABORT, 'odmowa'); END"));
    } else {
        exec(QStringLiteral("CREATE EXCEPTION E_ODMOWA 'odmowa'"));
        exec(QStringLiteral("CREATE TRIGGER NO_PASSWORD FOR USER_ BEFORE UPDATE AS BEGIN "
                            "IF (NEW.PAS IS DISTINCT FROM OLD.PAS) THEN EXCEPTION E_ODMOWA; END"));
    }
    TdtmUser users(db());
    struct Case
    {
        const char *who;
        std::deque<std::optional<QString>> answers;
        std::function<bool()> change;
        const char *oldPassword;
    };
    // ADM changes his own password, which asks the old one and the new one twice. The
    // administrator changes JAN's password in the register, which asks only the new one twice.
    const Case cases[] = {
        {"ADM", {QStringLiteral("Tajne1"), QStringLiteral("Nowe"), QStringLiteral("Nowe")},
         [] { return ChangeActiveUserPassword(); }, "Tajne1"},
        {"JAN", {QStringLiteral("Nowe"), QStringLiteral("Nowe")},
         [&] { return users.changeUserPassword(QStringLiteral("JAN")); }, "Jan1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        dialogs->clear();
        script.answers = c.answers;
        EXPECT_FALSE(c.change());
        // Exactly one message must appear: the refusal, never a success notice followed by an
        // error.
        ASSERT_EQ(dialogs->messages().size(), 1) << dialogs->texts().join(u'|').toStdString();
        EXPECT_EQ(dialogs->messages().at(0).kind, MessageKind::Warning);
        // The not-changed text comes first, then a newline and the database's reason.
        EXPECT_TRUE(dialogs->texts().at(0).startsWith(kPasswordNotChangedText + QLatin1Char('\n')))
            << dialogs->texts().at(0).toStdString();
        EXPECT_FALSE(dialogs->texts().at(0).contains(kPasswordChangedText));
        // Each user is made active so VerifyUserPassword checks that user's own row.
        ScopedActiveUser who(QString::fromLatin1(c.who));
        EXPECT_TRUE(VerifyUserPassword(QString::fromLatin1(c.oldPassword)));
        EXPECT_FALSE(VerifyUserPassword(QStringLiteral("Nowe")));
    }
}

// A password kept in clear may begin with anything, "pbkdf2" too: the text of a row marked clear
// is the password. An older installation, which does not know the column PAS_HASH, hashes a clear
// password and leaves the row marked clear: a whole hash text there also takes the password it was
// made from. A log-in settles the row: its password is stored as a hash and marked so.
TEST_P(UserRightsTest, APlainPasswordThatLooksLikeAHashIsThePassword)
{
    ScopedScriptedDialogs dialogs;
    ScopedPasswordPrompter prompter(script.prompter());
    // A hash made the way an older installation would leave it, from the password "inne" with a
    // fixed salt.
    const QString foreign = hashPasswordWithSalt(QStringLiteral("inne"), QByteArray(16, 'x'), 1000);
    struct Case
    {
        QString stored; // PAS, marked clear (PAS_HASH 0, as an older version leaves it)
        QString typed;
        bool loggedIn;
    };
    const Case cases[] = {
        {QStringLiteral("Stare"), QStringLiteral("Stare"), true},
        {QStringLiteral("Stare"), QStringLiteral("stare"), false},
        {QStringLiteral("pbkdf2"), QStringLiteral("pbkdf2"), true},
        {QStringLiteral("pbkdf2"), QString(), false}, // the empty password does not open it
        {QStringLiteral("pbkdf2-sha256$1$$"), QStringLiteral("pbkdf2-sha256$1$$"), true},
        {foreign, QStringLiteral("inne"), true}, // hashed by an older installation
        {foreign, QStringLiteral("Inne"), false},
        {foreign, foreign, true},
    };
    // Reads the PAS_HASH marker, which says whether PAS holds a hash or clear text. -1 means no
    // row.
    auto form = [this] {
        SqlQuery q(db(), QStringLiteral("SELECT PAS_HASH FROM USER_ WHERE USERID = 'ADM'"));
        q.exec();
        return q.next() ? q.integer(QStringLiteral("PAS_HASH")) : -1;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString() + " / " + c.typed.toStdString());
        // Every case starts from a row marked clear with PTYPE 1, so one case's outcome cannot
        // carry into the next.
        SqlQuery q(db(), QStringLiteral("UPDATE USER_ SET PAS = :PAS, NOTE = NULL, PTYPE = 1, PAS_HASH = 0 "
                                        "WHERE USERID = 'ADM'"));
        q.setParam(QStringLiteral("PAS"), c.stored);
        q.exec();
        dialogs->clear();
        script.answers = {c.typed};
        EXPECT_EQ(CheckUser(QStringLiteral("ADM")), c.loggedIn);
        EXPECT_EQ(dialogs->texts(), c.loggedIn ? QStringList() : QStringList{QStringLiteral("Błędne hasło")});
        // VerifyUserPassword works on the active operator, so ADM is set whether or not the log-in
        // succeeded.
        ScopedActiveUser admin(QStringLiteral("ADM"));
        EXPECT_EQ(ptype(QStringLiteral("ADM")), 1);
        // Whatever PAS holds, an empty password never verifies while PTYPE is 1.
        EXPECT_FALSE(VerifyUserPassword(QString()));
        if (c.loggedIn) {
            // Settled: the typed password as a hash, marked as one; the next log-in takes it.
            EXPECT_EQ(form(), kPasswordHashInPas);
            EXPECT_TRUE(isPasswordHash(pas(QStringLiteral("ADM"))));
            // The settled hash is newly made, never the stored text kept as it was. This holds
            // even when that text was already a hash.
            EXPECT_NE(pas(QStringLiteral("ADM")), c.stored);
            EXPECT_TRUE(VerifyUserPassword(c.typed));
            script.answers = {c.typed};
            // A second log-in must succeed against the settled hash.
            EXPECT_TRUE(CheckUser(QStringLiteral("ADM")));
        } else {
            // A failed log-in leaves the row exactly as it was, still marked clear.
            EXPECT_EQ(form(), kPasswordInClear);
            EXPECT_EQ(pas(QStringLiteral("ADM")), c.stored);
            EXPECT_TRUE(VerifyUserPassword(c.stored));
        }
    }
    // A database whose upgrade has not added the column yet keeps its log-ins and changes.
    exec(QStringLiteral("ALTER TABLE USER_ DROP PAS_HASH"));
    storeUserPassword(db(), QStringLiteral("ADM"), QStringLiteral("Bez kolumny"));
    script.answers = {QStringLiteral("Bez kolumny")};
    EXPECT_TRUE(CheckUser(QStringLiteral("ADM")));
    // Even without the column, the log-in leaves PAS as a hash.
    EXPECT_TRUE(isPasswordHash(pas(QStringLiteral("ADM"))));
}

TEST_P(UserRightsTest, UsersModuleRefusesEverythingToANonAdministrator)
{
    ScopedScriptedDialogs dialogs;
    addOperator(QStringLiteral("JAN"));
    addOperator(QStringLiteral("EWA"));
    ScopedActiveUser jan(QStringLiteral("JAN"));
    TdtmUser users(db());
    // The register reports read-only for a non-administrator before any write is tried.
    EXPECT_FALSE(users.isWritable());
    UserRow row;
    row.UserID = QStringLiteral("NOWY");
    EXPECT_FALSE(users.insertUser(row));
    EXPECT_FALSE(users.deleteUser(*users.user(QStringLiteral("EWA"))));
    EXPECT_FALSE(users.toggleRight(users.rights(QStringLiteral("EWA")).first()));
    EXPECT_FALSE(users.changeUserPassword(QStringLiteral("EWA")));
    // Each of the four refused writes shows one message.
    EXPECT_EQ(dialogs->messages().size(), 4);
    // ADM, JAN and EWA remain, and EWA keeps all eight of her right rows.
    EXPECT_EQ(users.users().size(), 3);
    EXPECT_EQ(rightsCount(QStringLiteral("EWA")), 8);
    // Reading stays open to everybody.
    EXPECT_EQ(users.rights(QStringLiteral("EWA")).size(), 8);
}

TEST_P(UserRightsTest, NewOperatorGetsThePatternOnceAndInUpperCase)
{
    ScopedScriptedDialogs dialogs;
    ScopedActiveUser admin(QStringLiteral("ADM"));
    TdtmUser users(db());
    ASSERT_TRUE(users.isWritable());
    UserRow row;
    // The id is given in lower case and is stored upper-cased as JAN, as the lookup below shows.
    row.UserID = QStringLiteral("jan");
    row.Imie = QStringLiteral("Jan");
    row.Nazwisko = QStringLiteral("Kowalski");
    ASSERT_TRUE(users.insertUser(row));
    const QList<RightRow> rights = users.rights(QStringLiteral("JAN"));
    ASSERT_EQ(rights.size(), 8);
    QStringList granted;
    for (const RightRow &r : rights) {
        if (r.granted())
            granted << r.Opcja;
    }
    // Only these five of the eight copied rows are granted. They are compared in the order
    // rights() returns them.
    EXPECT_EQ(granted, (QStringList{QStringLiteral("Modyfikacja"), QStringLiteral("Przeglądanie"),
                                    QStringLiteral("Wczytywanie danych"), QStringLiteral("Wysyłka"),
                                    QStringLiteral("Zamykanie sprawozdań")}));
    // Copying the pattern again adds no rows, so an operator never gets duplicate rights.
    EXPECT_EQ(users.copyRightsPattern(QStringLiteral("JAN")), 0);
    EXPECT_EQ(rightsCount(QStringLiteral("JAN")), 8);
    const UserRow saved = users.users().last();
    EXPECT_EQ(saved.UserID, QStringLiteral("JAN"));
    // The register fills these fields itself: Rights "U", Operator set to the administrator who
    // added the row, and PTYPE 0 because no password is set.
    EXPECT_EQ(saved.Rights, QStringLiteral("U"));
    EXPECT_EQ(saved.Operator, QStringLiteral("ADM"));
    EXPECT_EQ(saved.Ptype, 0);
    EXPECT_TRUE(dialogs->texts().isEmpty());
}

TEST_P(UserRightsTest, UsersModuleRefusals)
{
    ScopedScriptedDialogs dialogs;
    addOperator(QStringLiteral("JAN"));
    ScopedActiveUser admin(QStringLiteral("ADM"));
    TdtmUser users(db());
    UserRow empty;
    UserRow duplicate;
    // The lower-case "jan" is caught as a duplicate of the existing JAN.
    duplicate.UserID = QStringLiteral("jan");
    UserRow renamedSelf;
    renamedSelf.UserID = QStringLiteral("AD2");
    struct Case
    {
        std::function<bool()> action;
        const char *message;
    };
    const Case cases[] = {
        {[&] { return users.insertUser(empty); }, "Użytkownik musi mieć identyfikator"},
        {[&] { return users.insertUser(duplicate); }, "Wprowadzony identyfikator użytkownika już istnieje w systemie."},
        {[&] { return users.deleteUser(*users.user(QStringLiteral("ADM"))); },
         "Użytkownik nie może skasować samego siebie"},
        {[&] { return users.toggleRight({QStringLiteral("ADM"), kRightsGroup, QStringLiteral("administrator"),
                                         kRightGranted}); },
         "Uprawnienia Administratora może odebrać tylko inny Administrator"},
        {[&] { return users.updateUser(*users.user(QStringLiteral("ADM")), renamedSelf); },
         "Użytkownik nie może zmienić własnego identyfikatora."},
    };
    for (const Case &c : cases) {
        dialogs->clear();
        EXPECT_FALSE(c.action()) << c.message;
        EXPECT_EQ(dialogs->texts(), QStringList{QString::fromUtf8(c.message)});
        // Every refusal is shown as an error, one message each.
        EXPECT_EQ(dialogs->messages().first().kind, MessageKind::Error);
    }
    // After all the refusals, ADM is still an administrator and no user was added.
    ScopedActiveUser stillAdmin(QStringLiteral("ADM"));
    EXPECT_TRUE(HasRight(kRightsGroup, kRightAdministrator));
    EXPECT_EQ(users.users().size(), 2);
}

// An operator's texts travel in the exchange files (his identifier names who made a report):
// a character Windows-1250 cannot hold is refused by the register's own check, naming the field.
TEST_P(UserRightsTest, OperatorTextsTheExchangeFilesCannotHoldAreRefused)
{
    ScopedScriptedDialogs dialogs;
    addOperator(QStringLiteral("JAN"));
    ScopedActiveUser admin(QStringLiteral("ADM"));
    TdtmUser users(db());
    const UserRow jan = *users.user(QStringLiteral("JAN"));
    struct Case
    {
        bool insert;
        std::function<void(UserRow &)> type;
        const char *field;
        const char *caption;
    };
    // This character is outside Windows-1250, while € below is inside it and must be accepted.
    const QString smile = QString::fromUtf8("😀");
    const Case cases[] = {
        {true, [&](UserRow &r) { r.UserID = smile + QStringLiteral("X"); }, "USERID", "Identyfikator"},
        {true, [&](UserRow &r) { r.UserID = QStringLiteral("EWA"); r.Imie = QStringLiteral("Jan") + smile; }, "IMIE",
         "Imię"},
        {false, [&](UserRow &r) { r.Imie = QStringLiteral("Jan") + smile; }, "IMIE", "Imię"},
        {false, [&](UserRow &r) { r.Nazwisko = QStringLiteral("Nowak\u20ac"); }, nullptr, nullptr}, // € is in it
        {false, [&](UserRow &r) { r.Position = QStringLiteral("Księgowa ") + smile; }, "POSITION_", "Stanowisko"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field ? c.field : "euro");
        dialogs->clear();
        // An insert starts from an empty row, and an update starts from JAN's saved row.
        UserRow row = c.insert ? UserRow() : jan;
        c.type(row);
        const bool saved = c.insert ? users.insertUser(row) : users.updateUser(jan, row);
        EXPECT_EQ(saved, c.field == nullptr);
        // After a successful save refusedField is empty; after a refusal it names the column.
        EXPECT_EQ(users.refusedField(), QString::fromUtf8(c.field ? c.field : ""));
        if (c.field) {
            EXPECT_EQ(dialogs->texts(),
                      QStringList{QStringLiteral("Pole \"%1\" zawiera znak \"%2\", którego nie można zapisać w "
                                                 "plikach wymiany danych (kodowanie Windows-1250). Popraw tekst pola.")
                                      .arg(QString::fromUtf8(c.caption), smile)});
        }
    }
    // Nothing was inserted, the refused name was not saved, and only the euro surname reached the
    // table.
    EXPECT_EQ(users.users().size(), 2);
    EXPECT_EQ(users.user(QStringLiteral("JAN"))->Imie, jan.Imie);
    EXPECT_EQ(users.user(QStringLiteral("JAN"))->Nazwisko, QString::fromUtf8("Nowak€"));
}

TEST_P(UserRightsTest, AdministratorChangesAnotherOperator)
{
    ScopedScriptedDialogs dialogs;
    ScopedPasswordPrompter prompter(script.prompter());
    addOperator(QStringLiteral("JAN"));
    ScopedActiveUser admin(QStringLiteral("ADM"));
    TdtmUser users(db());

    const auto shownRight = [&](const QString &option) {
        for (const RightRow &r : users.rights(QStringLiteral("JAN")))
            if (r.Opcja == option)
                return r;
        // An empty RightRow is returned when JAN has no row for the option.
        return RightRow();
    };
    // toggleRight flips the stored value. It grants JAN administrator, which the pattern leaves
    // off, and removes browsing, which the pattern grants.
    ASSERT_TRUE(users.toggleRight(shownRight(kRightAdministrator)));
    ASSERT_TRUE(users.toggleRight(shownRight(kRightBrowse)));
    {
        ScopedActiveUser jan(QStringLiteral("JAN"));
        EXPECT_TRUE(HasRight(kRightsGroup, kRightAdministrator));
        EXPECT_FALSE(HasRight(kRightsGroup, kRightBrowse));
    }

    // "Hasło ..." asks no old password.
    script.answers = {QStringLiteral("Jan1"), QStringLiteral("Jan1")};
    ASSERT_TRUE(users.changeUserPassword(QStringLiteral("JAN")));
    EXPECT_EQ(script.asked.size(), 2);
    EXPECT_EQ(ptype(QStringLiteral("JAN")), 1);

    UserRow renamed;
    renamed.UserID = QStringLiteral("JK");
    renamed.Nazwisko = QStringLiteral("Kowalski");
    // Renaming moves all eight right rows to the new id and leaves none under the old one.
    ASSERT_TRUE(users.updateUser(*users.user(QStringLiteral("JAN")), renamed));
    EXPECT_EQ(rightsCount(QStringLiteral("JK")), 8);
    EXPECT_EQ(rightsCount(QStringLiteral("JAN")), 0);

    // Deleting asks first, with "Nie" as the default; No keeps him.
    dialogs->clear();
    // No answer is queued for the confirmation, so the deletion does not happen and JK's rights
    // stay.
    EXPECT_FALSE(users.deleteUser(*users.user(QStringLiteral("JK"))));
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages().at(0).id, QStringLiteral("users.delete"));
    EXPECT_TRUE(dialogs->messages().at(0).defaultNo);
    EXPECT_EQ(rightsCount(QStringLiteral("JK")), 8);
    // Queues Yes for the next confirmation, so this deletion removes the row and its rights.
    dialogs->enqueue(Answer::Yes);
    ASSERT_TRUE(users.deleteUser(*users.user(QStringLiteral("JK"))));
    EXPECT_EQ(rightsCount(QStringLiteral("JK")), 0);
    // Only ADM remains after the deletion.
    EXPECT_EQ(users.users().size(), 1);
}

TEST_P(UserRightsTest, OnlyAnAdministratorMakesTheDatabaseUsable)
{
    EXPECT_FALSE(TdtmUser::needsAdministrator(db()));
    // Once no operator holds the administrator right, the database needs an administrator again.
    exec(QStringLiteral("UPDATE RIGHTS SET VAL1 = 'Nie' WHERE OPCJA = 'Administrator'"));
    EXPECT_TRUE(TdtmUser::needsAdministrator(db()));
}

// Instantiates every test above once for each backend.
PELLAR_ON_BOTH_BACKENDS(UserRightsTest);

} // namespace
