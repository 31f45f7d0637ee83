// The full installation: the configured folders and the printout templates. The database is
// created by Pellar at its first start.

#include "platform/base/InstallationPaths.h"
#include "setup/installers/InstallerMain.h"
#include "setup/installers/Installers.h"
#include "shell/AppConfig.h"

#include <QDir>

int main(int argc, char **argv)
{
    return pellar::runInstaller(argc, argv, [](const QString &programFolder, QString *message) {
        pellar::AppConfig config;
        if (!pellar::readInstallationConfiguration(config, programFolder, message) ||
            !pellar::createConfiguredFolders(config, message) ||
            !pellar::installTemplates(
                QDir(pellar::installationDataDir(programFolder)).filePath(QStringLiteral("templates")),
                config.PathFrm, message))
            return false;
        *message = QStringLiteral("Program Pellar został zainstalowany.\rBaza danych zostanie utworzona przy "
                                  "pierwszym uruchomieniu programu (polecenie pellar).");
        return true;
    });
}
