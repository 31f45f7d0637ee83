/*
 * Reads the configuration file path stored in win.ini, decides from it whether to install, upgrade
 * or stop, and starts the matching installer from the program folder. runSetup sets the order:
 * storedConfigFilePath, then installationFolderOf, then decideInstallation, then the wizard and
 * installer for an installation. Questions come through SetupWindows or askWarningYesNo, and the
 * process start comes through ProcessStarter, so the run can be driven without real windows.
 */
#include "setup/SetupRun.h"

#include "common/Profile.h"
#include "platform/base/Dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace pellar {

QString defaultInstallationRoot()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral("WomZq"));
}

// Example: "/home/u/WomZq/WomZq.ini" gives "/home/u/WomZq". An empty stored path also gives empty,
// which decideInstallation takes as a fresh installation.
QString installationFolderOf(const QString &configFilePath)
{
    const qsizetype slash = configFilePath.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    if (slash == 0)
        return QStringLiteral("/");
    return configFilePath.left(slash);
}

// An empty WomZq value falls back to the Pellar key. If both are empty, the result is empty.
QString storedConfigFilePath()
{
    TProfile winIni;
    winIni.setFileName(QStringLiteral("win.ini"));
    winIni.setSection(kWinIniSection);
    winIni.setEntry(kSetupKey);
    const QString path = winIni.text();
    if (!path.isEmpty())
        return path;
    winIni.setEntry(kMainProgramKey);
    return winIni.text();
}

QString missingConfigurationText(const QString &folder)
{
    // The profile is used only for the resolved win.ini name, so the text can name the file to
    // edit.
    TProfile winIni;
    winIni.setFileName(QStringLiteral("win.ini"));
    return QStringLiteral("Instalator wykrył niepoprawną konfigurację programu Pellar.\rW katalogu ") + folder +
           QStringLiteral(" brak pliku konfiguracyjnego WomZq.ini") + QStringLiteral("\r") +
           QStringLiteral("Nie można dokonać poprawnej aktualizacji programu.") + QStringLiteral("\r") +
           QStringLiteral("\r") +
           QStringLiteral("Naciśnij klawisz TAK, aby ponownie zainstalować program Pellar i wybrać jego katalogi "
                          "w konfiguratorze.") +
           QStringLiteral("\r") +
           QStringLiteral("Ponowna instalacja programu może spowodować utratę wszystkich danych.") +
           QStringLiteral("\r") + QStringLiteral("Aby dokonać aktualizacji naciśnij klawisz NIE, aby przerwać pracę instalatora.") +
           QStringLiteral("\r") +
           QStringLiteral("Następnie przywróć plik WomZq.ini w katalogu %1 albo popraw ręcznie plik %2: w sekcji "
                          "[Halbrin] klucze WomZq i Pellar mają podawać pełną ścieżkę istniejącego pliku "
                          "WomZq.ini.")
               .arg(folder, winIni.resolvedFileName()) +
           QStringLiteral("\r") +
           QStringLiteral("Po zapisaniu poprawnej konfiguracji ponownie uruchom program pellar-setup.");
}

// defaultNo is passed through to the dialog so that Enter answers No. The id names the message for
// the dialog service.
bool askWarningYesNo(const QString &text, const QString &id, bool defaultNo)
{
    Message message;
    message.id = id;
    message.kind = MessageKind::Warning;
    message.text = text;
    message.buttons = Buttons::YesNo;
    message.defaultNo = defaultNo;
    return dialogs().show(message) == Answer::Yes;
}

// No folder means nothing was installed, so the result is Install without asking. A folder holding
// the configuration file opens the upgrade window, where reinstalling needs a second confirmation.
SetupDecision decideInstallation(const QString &installationFolder, SetupWindows &windows)
{
    if (installationFolder.isEmpty())
        return SetupDecision::Install;
    if (QFileInfo(QDir(installationFolder).filePath(kConfigFileName)).exists()) {
        switch (windows.askUpgrade()) {
        case UpgradeChoice::Upgrade:
            return SetupDecision::Upgrade;
        case UpgradeChoice::Cancel:
            return SetupDecision::Stop;
        case UpgradeChoice::Reinstall:
            return windows.confirmReinstall() ? SetupDecision::Install : SetupDecision::Stop;
        }
        // Reached only for a value outside the three choices.
        return SetupDecision::Stop;
    }
    // "Tak" reinstalls, which may lose the data: Enter must not do it.
    return askWarningYesNo(missingConfigurationText(installationFolder),
                           QStringLiteral("setup.missingConfiguration"), true)
               ? SetupDecision::Install
               : SetupDecision::Stop;
}

namespace {

void startInstaller(ProcessStarter &starter, const QString &programFolder, const QString &name)
{
    // Always the installer of this program folder, never one found on a search path.
    const QString program = QDir(programFolder).absoluteFilePath(name);
    if (!starter.start(program)) {
        showError(QStringLiteral("Nie można uruchomić programu instalacyjnego %1.").arg(program),
                  QStringLiteral("setup.installerNotStarted"));
    }
}

} // namespace

SetupDecision runSetup(SetupWindows &windows, ProcessStarter &starter, const QString &programFolder)
{
    const QString folder = installationFolderOf(storedConfigFilePath());
    const SetupDecision decision = decideInstallation(folder, windows);
    switch (decision) {
    // The installer starts only after a wizard that finished. A cancelled or throwing wizard keeps
    // the decision Install but starts nothing.
    case SetupDecision::Install: {
        bool finished = false;
        try {
            finished = windows.runConfigWizard();
        } catch (const std::exception &e) {
            // A wizard that failed wrote an unknown part of the configuration: no installer.
            showError(QStringLiteral("Błąd konfiguratora programu Pellar: %1\rInstalacja została przerwana.")
                          .arg(QString::fromStdString(e.what())),
                      QStringLiteral("setup.wizardFailed"));
            finished = false;
        }
        if (finished)
            startInstaller(starter, programFolder, kFullInstaller);
        break;
    }
    case SetupDecision::Upgrade:
        startInstaller(starter, programFolder, kUpgradeInstaller);
        break;
    case SetupDecision::Stop:
        break;
    }
    // The decision is returned whatever the installer start gave; a failed start has already been
    // shown.
    return decision;
}

} // namespace pellar
