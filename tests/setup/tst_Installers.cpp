#include "setup/installers/Installers.h"

#include "setup/ConfigFolders.h"
#include "setup/SetupFixture.h"
#include "shell/AppConfig.h"

#include <QFileInfo>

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
    TConfigFolders folders(root());
    folders.setFolder(FolderKey::Backup, path(QStringLiteral("kopie")));
    QDir().mkpath(root());
    QString error;
    ASSERT_TRUE(folders.SaveConfiguration(QStringLiteral("0011AABBCCDD"), &error));

    AppConfig config;
    ASSERT_TRUE(readInstallationConfiguration(config, path(QStringLiteral("prog")), &error))
        << error.toStdString();
    EXPECT_EQ(config.PathData, root() + QStringLiteral("/Dane"));
    EXPECT_EQ(config.PathBackup, path(QStringLiteral("kopie")));
    ASSERT_TRUE(createConfiguredFolders(config, &error)) << error.toStdString();
    for (FolderKey key : allFolderKeys())
        EXPECT_TRUE(QFileInfo(folders.folder(key)).isDir()) << folders.folder(key).toStdString();
}

TEST_F(InstallersTest, NoConfigurationNoInstallation)
{
    AppConfig config;
    QString error;
    EXPECT_FALSE(readInstallationConfiguration(config, path(QStringLiteral("prog")), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Brak konfiguracji programu Pellar"))) << error.toStdString();
}

TEST_F(InstallersTest, FolderThatCannotBeCreatedIsNamed)
{
    write(path(QStringLiteral("plik")), "x");
    AppConfig config;
    config.PathData = path(QStringLiteral("dane"));
    config.PathFrm = path(QStringLiteral("plik/frm"));
    QString error;
    EXPECT_FALSE(createConfiguredFolders(config, &error));
    EXPECT_EQ(error, QStringLiteral("Nie można utworzyć katalogu %1.").arg(config.PathFrm));
}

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
    EXPECT_TRUE(error.startsWith(QStringLiteral("Brak wzorców wydruków")));
}

} // namespace
