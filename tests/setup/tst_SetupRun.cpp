/*
 * Checks runSetup, which decides between a fresh install, an upgrade or a stop from the [Halbrin]
 * entry in winIni() and the presence of WomZq.ini in the folder it names. One ScriptedSetup is
 * passed both as the windows and as the process starter. It records which windows were shown
 * ("upgrade", "reinstall", "wizard"), answers them from its fields and records the program started
 * under the given library folder: Grenna for an install, Hovet for an upgrade.
 * ScopedScriptedDialogs answers the message boxes from a queue and keeps every message, so the
 * tests can count questions and read their texts.
 */
#include "setup/SetupRun.h"

#include "platform/base/Dialogs.h"
#include "setup/SetupFixture.h"

using namespace pellar;
using namespace pellar::test;

namespace {

class SetupRunTest : public SetupUser
{
};

// installationFolderOf drops the file name: "/WomZq.ini" gives "/", and a bare file name or an
// empty string gives an empty folder.
TEST(SetupRun, InstallationFolderOfAStoredPath)
{
    const struct
    {
        QString stored;
        QString folder;
    } cases[] = {
        {QStringLiteral("/home/ala/WomZq/WomZq.ini"), QStringLiteral("/home/ala/WomZq")},
        {QStringLiteral("/WomZq.ini"), QStringLiteral("/")},
        {QStringLiteral("/srv/pellar/inny.ini"), QStringLiteral("/srv/pellar")},
        {QStringLiteral("WomZq.ini"), QString()},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(installationFolderOf(c.stored), c.folder) << c.stored.toStdString();
}

TEST_F(SetupRunTest, DefaultRootIsInTheHomeFolder)
{
    EXPECT_EQ(defaultInstallationRoot(), root());
}

// Every way through the decision, with what is shown, asked and started.
TEST_F(SetupRunTest, DecisionTable)
{
    // None means no winIni entry; WithFile means an entry plus its WomZq.ini; WithoutFile means an
    // entry whose folder exists but lacks the file.
    enum class Key
    {
        None,
        WithFile,
        WithoutFile
    };
    // One row per path through the decision: the stored key, the scripted answers, and what must
    // follow (decision, windows shown, program started, number of questions asked).
    struct Case
    {
        const char *name;
        Key key;
        const char *keyName;
        UpgradeChoice upgrade;
        bool reinstall;
        Answer question; // the warning for a folder without its file
        bool wizard;
        SetupDecision decision;
        QStringList shown;
        QString started; // installer, or empty
        int questions;
    };
    const QStringList wizard{QStringLiteral("wizard")};
    const QStringList upgrade{QStringLiteral("upgrade")};
    const QStringList upgradeAndConfirm{QStringLiteral("upgrade"), QStringLiteral("reinstall")};
    const QStringList upgradeConfirmWizard{QStringLiteral("upgrade"), QStringLiteral("reinstall"),
                                           QStringLiteral("wizard")};
    // Example trace: in "file there: reinstall confirmed" the upgrade window answers Reinstall,
    // the confirmation says yes, the wizard finishes, so three windows are shown and Grenna
    // starts. In "file missing: no" the warning is answered No, no window opens and setup stops.
    // The last row stores the key under "Pellar" instead of "WomZq" and must still upgrade.
    const Case cases[] = {
        {"no key: wizard, finished", Key::None, "WomZq", UpgradeChoice::Cancel, false, Answer::No, true,
         SetupDecision::Install, wizard, QStringLiteral("Grenna"), 0},
        {"no key: wizard, cancelled", Key::None, "WomZq", UpgradeChoice::Cancel, false, Answer::No, false,
         SetupDecision::Install, wizard, QString(), 0},
        {"file there: upgrade", Key::WithFile, "WomZq", UpgradeChoice::Upgrade, false, Answer::No, true,
         SetupDecision::Upgrade, upgrade, QStringLiteral("Hovet"), 0},
        {"file there: cancel", Key::WithFile, "WomZq", UpgradeChoice::Cancel, false, Answer::No, true,
         SetupDecision::Stop, upgrade, QString(), 0},
        {"file there: reinstall confirmed", Key::WithFile, "WomZq", UpgradeChoice::Reinstall, true,
         Answer::No, true, SetupDecision::Install, upgradeConfirmWizard, QStringLiteral("Grenna"), 0},
        {"file there: reinstall refused", Key::WithFile, "WomZq", UpgradeChoice::Reinstall, false, Answer::No,
         true, SetupDecision::Stop, upgradeAndConfirm, QString(), 0},
        {"file missing: yes", Key::WithoutFile, "WomZq", UpgradeChoice::Cancel, false, Answer::Yes, true,
         SetupDecision::Install, wizard, QStringLiteral("Grenna"), 1},
        {"file missing: no",
         Key::WithoutFile,
         "WomZq",
         UpgradeChoice::Cancel,
         false,
         Answer::No,
         true,
         SetupDecision::Stop,
         {},
         QString(),
         1},
        {"main program's key only", Key::WithFile, "Pellar", UpgradeChoice::Upgrade, false, Answer::No, true,
         SetupDecision::Upgrade, upgrade, QStringLiteral("Hovet"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with no winIni and no "inst" folder, so nothing left by an earlier row
        // can steer a later one.
        QFile::remove(winIni());
        const QString folder = path(QStringLiteral("inst"));
        QDir(folder).removeRecursively();
        if (c.key != Key::None) {
            // The entry points at folder/WomZq.ini; the folder is created even for WithoutFile, so
            // only the file is missing.
            write(winIni(), QStringLiteral("[Halbrin]\n%1=%2/WomZq.ini\n").arg(c.keyName, folder).toUtf8());
            QDir().mkpath(folder);
        }
        if (c.key == Key::WithFile)
            write(folder + QStringLiteral("/WomZq.ini"), "");

        ScopedScriptedDialogs dialogs;
        // An answer is queued in every row; rows that ask nothing must leave it unused, as checked
        // by the questions count of 0.
        dialogs->enqueue(c.question);
        ScriptedSetup setup;
        setup.upgradeAnswer = c.upgrade;
        setup.reinstallAnswer = c.reinstall;
        setup.wizardAnswer = c.wizard;
        EXPECT_EQ(runSetup(setup, setup, QStringLiteral("/opt/pellar/lib")), c.decision);
        EXPECT_EQ(setup.shown, c.shown);
        // A started program is expected as the library folder, a slash and the program name, e.g.
        // "/opt/pellar/lib/Grenna".
        const QStringList expected =
            c.started.isEmpty() ? QStringList() : QStringList{QStringLiteral("/opt/pellar/lib/") + c.started};
        EXPECT_EQ(setup.started, expected);
        ASSERT_EQ(dialogs->messages().size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(dialogs->messages().at(0).text, missingConfigurationText(folder));
            EXPECT_EQ(dialogs->messages().at(0).buttons, Buttons::YesNo);
            EXPECT_EQ(dialogs->messages().at(0).kind, MessageKind::Warning);
            // "Tak" reinstalls and may lose the data: Enter answers "Nie".
            EXPECT_TRUE(dialogs->messages().at(0).defaultNo);
        }
    }
}

TEST_F(SetupRunTest, MissingFileWarningNamesTheFolderAndWhatToDoHere)
{
    // Lines in the message are separated by "\r", and both the folder and the path of winIni() are
    // written into the text.
    const QString text = missingConfigurationText(QStringLiteral("/srv/x"));
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "Instalator wykrył niepoprawną konfigurację programu Pellar.\rW katalogu /srv/x brak pliku "
        "konfiguracyjnego WomZq.ini\r")));
    // What can be done on this system: the configurator of this setup, or the files by hand.
    EXPECT_TRUE(text.contains(QStringLiteral("wybrać jego katalogi w konfiguratorze")));
    EXPECT_TRUE(text.contains(QStringLiteral("przywróć plik WomZq.ini w katalogu /srv/x albo popraw ręcznie plik ") +
                              winIni()));
    EXPECT_TRUE(text.endsWith(QStringLiteral("ponownie uruchom program pellar-setup.")));
    // Only the Linux program name pellar-setup may be named; a Windows executable name must not
    // appear.
    EXPECT_FALSE(text.contains(QStringLiteral(".exe")));
}

TEST_F(SetupRunTest, FailingWizardStartsNoInstaller)
{
    ScopedScriptedDialogs dialogs;
    ScriptedSetup setup;
    // The wizard throws: the decision is still Install, but the exception becomes one Error
    // message carrying its text and nothing is started.
    setup.wizardThrows = true;
    EXPECT_EQ(runSetup(setup, setup, QStringLiteral("/opt/p")), SetupDecision::Install);
    EXPECT_TRUE(setup.started.isEmpty());
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages().at(0).kind, MessageKind::Error);
    EXPECT_TRUE(dialogs->messages().at(0).text.contains(QStringLiteral("broken page")));
}

TEST_F(SetupRunTest, InstallerThatCannotStartIsReported)
{
    ScopedScriptedDialogs dialogs;
    ScriptedSetup setup;
    // The start fails: the message names the full path of the installer under the library folder.
    // The decision is not checked here.
    setup.startSucceeds = false;
    runSetup(setup, setup, QStringLiteral("/opt/p"));
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages().at(0).text,
              QStringLiteral("Nie można uruchomić programu instalacyjnego /opt/p/Grenna."));
}

} // namespace
