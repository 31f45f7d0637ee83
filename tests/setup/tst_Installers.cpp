/*
 * Checks the helpers that finish an installation after the configurator. They read the saved
 * configuration into an AppConfig, create every configured folder and copy the shipped print
 * templates into the Frm folder. Each test builds its files under the fixture's root with the
 * SetupUser helpers path() and write(). The calls follow the order a real run needs:
 * SaveConfiguration writes the files, readInstallationConfiguration reads them back,
 * createConfiguredFolders makes the folders, and installTemplates copies the templates last. Error
 * texts are Polish and are compared exactly or by their opening words.
 */
#include "setup/installers/Installers.h"

#include "platform/base/Dialogs.h"
#include "setup/ConfigFolders.h"
#include "setup/SetupFixture.h"
#include "shell/AppConfig.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace pellar;
using namespace pellar::test;

namespace {

class InstallersTest : public SetupUser
{
};

QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

TEST_F(InstallersTest, ReadsWhatSetupWroteAndCreatesEveryFolder)
{
    // The folders are derived from root(), with Backup moved to "kopie" outside the default layout
    // so the test can tell a stored override from a derived default.
    TConfigFolders folders(root());
    folders.setFolder(FolderKey::Backup, path(QStringLiteral("kopie")));
    QDir().mkpath(root());
    QString error;
    ASSERT_TRUE(folders.SaveConfiguration(QStringLiteral("0011AABBCCDD"), &error));

    AppConfig config;
    // Reading goes through a program folder "prog", not through root(), so the saved configuration
    // has to be found by the lookup rather than by a path passed in.
    ASSERT_TRUE(readInstallationConfiguration(config, path(QStringLiteral("prog")), &error))
        << error.toStdString();
    // Data was never set, so it keeps its default of root + "/Dane", while Backup comes back as
    // the override.
    EXPECT_EQ(config.PathData, root() + QStringLiteral("/Dane"));
    EXPECT_EQ(config.PathBackup, path(QStringLiteral("kopie")));
    ASSERT_TRUE(createConfiguredFolders(config, &error)) << error.toStdString();
    // The check runs over every FolderKey, not only the two read above, so a folder that
    // createConfiguredFolders skips is caught.
    for (FolderKey key : allFolderKeys())
        EXPECT_TRUE(QFileInfo(folders.folder(key)).isDir()) << folders.folder(key).toStdString();
}

TEST_F(InstallersTest, NoConfigurationNoInstallation)
{
    AppConfig config;
    QString error;
    // Nothing was saved, so reading fails and the error begins with the missing-configuration
    // message.
    EXPECT_FALSE(readInstallationConfiguration(config, path(QStringLiteral("prog")), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Brak konfiguracji programu Pellar"))) << error.toStdString();
}

TEST_F(InstallersTest, FolderThatCannotBeCreatedIsNamed)
{
    // A regular file named "plik" stands where a parent folder would have to be, so "plik/frm"
    // cannot be created while "dane" still can; the error must name exactly the folder that
    // failed.
    write(path(QStringLiteral("plik")), "x");
    AppConfig config;
    config.PathData = path(QStringLiteral("dane"));
    config.PathFrm = path(QStringLiteral("plik/frm"));
    QString error;
    EXPECT_FALSE(createConfiguredFolders(config, &error));
    EXPECT_EQ(error, QStringLiteral("Nie można utworzyć katalogu %1.").arg(config.PathFrm));
}

// Four cases of templates: a.frf differs from the shipped copy, so it is replaced and the old text
// moves to a.frf.bak, overwriting the older backup; b.frf is already identical, so no backup
// appears; c.frf is shipped read-only, yet the copy is writable by its owner; own.frf is not
// shipped and stays untouched.
TEST_F(InstallersTest, TemplatesAreInstalledAndAChangedOneKept)
{
    const QString shipped = path(QStringLiteral("share/templates"));
    const QString frm = path(QStringLiteral("Dane/Frm"));
    write(shipped + QStringLiteral("/a.frf"), "A2");
    write(shipped + QStringLiteral("/b.frf"), "B2");
    write(shipped + QStringLiteral("/c.frf"), "C2");
    write(frm + QStringLiteral("/a.frf"), "A1 changed here");
    write(frm + QStringLiteral("/a.frf.bak"), "older backup");
    write(frm + QStringLiteral("/b.frf"), "B2");
    write(frm + QStringLiteral("/own.frf"), "own");
    QFile::setPermissions(shipped + QStringLiteral("/c.frf"), QFileDevice::ReadOwner);
    QString error;
    ASSERT_TRUE(installTemplates(shipped, frm, &error)) << error.toStdString();
    EXPECT_EQ(contents(frm + QStringLiteral("/a.frf")), "A2");
    EXPECT_EQ(contents(frm + QStringLiteral("/a.frf.bak")), "A1 changed here");
    EXPECT_EQ(contents(frm + QStringLiteral("/b.frf")), "B2");
    EXPECT_FALSE(QFileInfo::exists(frm + QStringLiteral("/b.frf.bak")));
    EXPECT_EQ(contents(frm + QStringLiteral("/c.frf")), "C2");
    EXPECT_TRUE(QFileInfo(frm + QStringLiteral("/c.frf")).permissions() & QFileDevice::WriteOwner);
    EXPECT_EQ(contents(frm + QStringLiteral("/own.frf")), "own");

    // Nothing to install is no success.
    EXPECT_FALSE(installTemplates(path(QStringLiteral("none")), frm, &error));
    // A missing source folder counts as an error, not as an empty success.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Brak wzorców wydruków")));
}

// An installation in a folder of a group (set-group-ID, the group may write): every folder Setup
// and its installer make, the configuration file and the templates are the group's to write, the
// configuration file still without a right for other users. The users' umask is 022.
TEST_F(InstallersTest, AnInstallationInAGroupsFolderIsTheGroups)
{
    // A umask of 022 strips group write, so the group's write rights seen at the end must come
    // from the installer itself, not from the umask.
    const mode_t previous = ::umask(022);
    const QString shared = path(QStringLiteral("srv"));
    QDir().mkpath(shared);
    // Mode 02770 sets set-group-ID and gives owner and group full rights with none for others.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 02770), 0);
    const QString shipped = path(QStringLiteral("share/templates"));
    write(shipped + QStringLiteral("/a.frf"), "A");
    // The shipped template has no write bit at all, so the installed mode cannot be inherited from
    // it.
    QFile::setPermissions(shipped + QStringLiteral("/a.frf"), QFileDevice::ReadOwner | QFileDevice::ReadGroup);

    ScopedScriptedDialogs dialogs;
    // One Yes is queued for the question asked before the missing configuration folder is created.
    dialogs->enqueue(Answer::Yes); // the configuration folder is made
    TConfigFolders folders(root());
    folders.setConfigFolder(shared + QStringLiteral("/WomZq"));
    ASSERT_EQ(folders.LeaveStartPage(true), 1);
    QString error;
    ASSERT_TRUE(folders.SaveConfiguration(QStringLiteral("0011AABBCCDD"), &error)) << error.toStdString();
    AppConfig config;
    ASSERT_TRUE(readInstallationConfiguration(config, path(QStringLiteral("prog")), &error)) << error.toStdString();
    ASSERT_TRUE(createConfiguredFolders(config, &error)) << error.toStdString();
    ASSERT_TRUE(installTemplates(shipped, config.PathFrm, &error)) << error.toStdString();
    ::umask(previous);

    // Masking with 07777 keeps the permission bits together with set-user-ID, set-group-ID and
    // sticky, and drops the file-type bits.
    auto modeOf = [](const QString &file) {
        struct stat st
        {
        };
        ::stat(QFile::encodeName(file).constData(), &st);
        return st.st_mode & 07777;
    };
    for (FolderKey key : allFolderKeys()) {
        SCOPED_TRACE(folders.folder(key).toStdString());
        // Expected 02775: group write and set-group-ID are kept although the umask of 022 would
        // give 0755.
        EXPECT_EQ(modeOf(folders.folder(key)), mode_t(02775));
    }
    EXPECT_EQ(modeOf(folders.ConfigFilePath()), mode_t(0660));
    // A template's mode is the umask's (022 here), not the shipped file's, plus the group's rights.
    EXPECT_EQ(modeOf(config.PathFrm + QStringLiteral("/a.frf")), mode_t(0664));
}

} // namespace
