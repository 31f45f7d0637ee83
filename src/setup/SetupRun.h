#pragma once

// The setup program's run: which installation is wanted, the folder wizard, and the installer
// started at the end. The windows and the process start come from outside, so that the whole
// run can be tried without a window.

#include <QString>

namespace pellar {

/// The decision of a run: install (fresh or again), upgrade, or stop.
enum class SetupDecision
{
    Install = 0,
    Upgrade = 1,
    Stop = 2
};

/// The answers of the upgrade window.
enum class UpgradeChoice
{
    Upgrade,
    Cancel,
    Reinstall
};

/// The windows a run may open.
class SetupWindows
{
public:
    virtual ~SetupWindows() = default;
    /// "Instalator programu Pellar" over an existing installation.
    virtual UpgradeChoice askUpgrade() = 0;
    /// The reinstallation warning; true for "&Dalej >".
    virtual bool confirmReinstall() = 0;
    /// The folder wizard; true when it was finished and the configuration written.
    virtual bool runConfigWizard() = 0;
};

/// Starts a program given by its absolute path, without waiting for it.
class ProcessStarter
{
public:
    virtual ~ProcessStarter() = default;
    /// False when the program could not be started.
    virtual bool start(const QString &program) = 0;
};

/// The configuration file's fixed name, in the installation folder.
inline const QString kConfigFileName = QStringLiteral("WomZq.ini");
/// The WIN.INI section and the keys the setup program writes; it reads the first, else the
/// second, which is the key the main program reads.
inline const QString kWinIniSection = QStringLiteral("Halbrin");
inline const QString kSetupKey = QStringLiteral("WomZq");
inline const QString kMainProgramKey = QStringLiteral("Pellar");
/// The installers in the program folder.
inline const QString kFullInstaller = QStringLiteral("Grenna");
inline const QString kUpgradeInstaller = QStringLiteral("Hovet");

/// The default installation root: "WomZq" in the user's home folder.
QString defaultInstallationRoot();

/// The folder part of a configuration file path: up to the last "/", which is kept only for
/// the root ("/WomZq.ini" gives "/"); a text without "/" gives no folder.
QString installationFolderOf(const QString &configFilePath);

/// The configuration file path WIN.INI holds for the setup: key WomZq, else key Pellar.
QString storedConfigFilePath();

/// The warning when WIN.INI names a folder without a configuration file.
QString missingConfigurationText(const QString &folder);

/// A warning with the buttons Yes and No; true for Yes. defaultNo for a question whose "Tak"
/// may lose data.
bool askWarningYesNo(const QString &text, const QString &id, bool defaultNo = false);

/// Decides between installing, upgrading and stopping for the installation folder.
SetupDecision decideInstallation(const QString &installationFolder, SetupWindows &windows);

/// The whole run: reads WIN.INI, decides, runs the wizard for an installation, and starts the
/// full installer after a finished wizard or the upgrade installer, both from programFolder.
/// A failure of the wizard, or an installer that cannot be started, is reported and nothing
/// (more) is started.
SetupDecision runSetup(SetupWindows &windows, ProcessStarter &starter, const QString &programFolder);

} // namespace pellar
