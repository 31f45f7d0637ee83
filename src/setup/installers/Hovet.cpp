// The upgrade: fresh printout templates, a changed one kept as "<name>.bak". Pellar upgrades
// the database at its next start.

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
            !pellar::installTemplates(
                QDir(pellar::installationDataDir(programFolder)).filePath(QStringLiteral("templates")),
                config.PathFrm, message))
            return false;
        *message =
            QStringLiteral("Program Pellar został zaktualizowany.\rBaza danych zostanie zaktualizowana przy "
                           "najbliższym uruchomieniu programu.");
        return true;
    });
}
