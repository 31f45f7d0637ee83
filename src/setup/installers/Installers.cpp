/*
 * Carries out the installers' steps on a configuration read as the main program reads it: it
 * creates the configured folders and copies the printout templates into the Frm folder. Each step
 * stops at the first failure and returns false with a message through fail, which the installers'
 * work passes on to runInstaller.
 */
#include "setup/installers/Installers.h"

#include "common/AdapterAddress.h"
#include "platform/base/SharedFolder.h"
#include "shell/AppConfig.h"
#include "shell/Configuration.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pellar {

namespace {

// An unreadable file gives an empty hash, which installTemplates never counts as a match.
QByteArray contentHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

// The list follows FolderKey's order, and empty paths are skipped, so an unset folder is never
// created.
QStringList configuredFolders(const AppConfig &config)
{
    QStringList folders;
    for (const QString &folder :
         {config.PathMain, config.PathData, config.PathFrm, config.PathTemp, config.PathBufor,
          config.PathArchZIP, config.PathArch, config.PathTools, config.PathBackup, config.PathPoczta}) {
        if (!folder.isEmpty())
            folders << folder;
    }
    return folders;
}

bool createConfiguredFolders(const AppConfig &config, QString *error)
{
    for (const QString &folder : configuredFolders(config)) {
        if (!makeSharedPath(folder))
            return fail(error, QStringLiteral("Nie można utworzyć katalogu %1.").arg(folder));
    }
    return true;
}

bool installTemplates(const QString &sourceFolder, const QString &targetFolder, QString *error)
{
    const QDir source(sourceFolder);
    const QStringList names = source.entryList(QDir::Files, QDir::Name);
    // An empty source is refused whatever its listing held, since QDir of an empty path lists the
    // current directory.
    if (sourceFolder.isEmpty() || names.isEmpty())
        return fail(error, QStringLiteral("Brak wzorców wydruków do zainstalowania (%1).").arg(sourceFolder));
    if (!makeSharedPath(targetFolder))
        return fail(error, QStringLiteral("Nie można utworzyć katalogu %1.").arg(targetFolder));
    const QDir target(targetFolder);
    for (const QString &name : names) {
        const QString from = source.filePath(name);
        const QString to = target.filePath(name);
        if (QFileInfo::exists(to)) {
            // A target with the same content is left alone. Any difference, or an unreadable side,
            // goes through the backup.
            if (contentHash(to) == contentHash(from) && !contentHash(from).isEmpty())
                continue;
            // A template changed at this computer is kept beside the new one.
            const QString backup = to + QStringLiteral(".bak");
            // An older backup is removed first so that the rename into its name can succeed.
            if (QFileInfo::exists(backup) && !QFile::remove(backup))
                return fail(error, QStringLiteral("Nie można usunąć pliku %1.").arg(backup));
            if (!QFile::rename(to, backup))
                return fail(error, QStringLiteral("Nie można zachować pliku %1 jako %2.").arg(to, backup));
        }
        // Written beside its name and renamed over it, with the mode of the umask: the shipped
        // file's read-only mark is not taken, the operator may edit a template.
        if (!copySharedFile(from, to)) {
            // Puts a backup made above back under the template's name. Its result is ignored
            // because the copy failure is reported either way.
            QFile::rename(to + QStringLiteral(".bak"), to); // the old template rather than none
            return fail(
                error,
                QStringLiteral("Nie można skopiować pliku %1 do katalogu %2.").arg(name, targetFolder));
        }
    }
    return true;
}

bool readInstallationConfiguration(AppConfig &config, const QString &programFolder, QString *error)
{
    ConfigurationEnvironment environment;
    environment.executableFileName = QStringLiteral("Pellar");
    environment.programFolder = programFolder;
    environment.adapterAddress = adapterAddress();
    QString reason;
    if (!readConfiguration(config, environment, &reason))
        return fail(error, reason);
    // A read that succeeds can still lack the file name or the data folder. The message then names
    // win.ini, or the configuration file that was found.
    if (config.ConfigFileName.isEmpty() || config.PathData.isEmpty()) {
        return fail(error, QStringLiteral("Brak konfiguracji programu Pellar (%1). Uruchom ponownie program "
                                          "instalacyjny pellar-setup.")
                               .arg(config.ConfigFileName.isEmpty() ? QStringLiteral("win.ini")
                                                                    : config.ConfigFileName));
    }
    return true;
}

} // namespace pellar
