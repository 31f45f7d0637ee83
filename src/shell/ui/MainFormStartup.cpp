// The start-up chain of the main window and the shut-down question.

#include "shell/ui/MainForm.h"

#include "common/ui/WaitWindow.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/base/SharedFolder.h"
#include "platform/data/Database.h"
#include "shell/Configuration.h"
#include "shell/DatabaseUpgrade.h"
#include "shell/Startup.h"
#include "shell/StartupDiagnosis.h"
#include "shell/WizardDrafts.h"
#include "shell/dmMainZq.h"
#include "shell/ui/MainWindowActions.h"
#include "shell/ui/PellarApplication.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include "platform/data/MemTableModel.h"
#include <QTabWidget>
#include <QToolButton>

namespace pellar {

bool TMainForm::FormCreate()
{
    setProgramStopping(false);
    try {
        runStartupChain();
    } catch (const StartupStopped &) {
        // FatalStop has shown its message; the window is released by the caller.
    } catch (const std::exception &) {
        // A failure no step expected: logged and shown like any other, and the start-up ends,
        // because the program cannot know what it may rely on.
        m_appException.HandleException(this, std::current_exception());
        setProgramStopping(true);
    }
    return !ProgramStopping();
}

void TMainForm::runStartupChain()
{
    CursorGuard hourglass;

    // The exception handler first, so that everything after is logged.
    m_appException.setUserName(QStringLiteral("Not Defined"));
    if (auto *app = dynamic_cast<PellarApplication *>(QCoreApplication::instance()))
        app->setExceptionHandler(&m_appException);
    m_appException.InstallTerminateHandler();
    // Database failures that their windows report themselves (a lost server, unreadable rights)
    // still go to the error log with the driver's text.
    setConnectionLossLog([this](const QString &text) {
        m_appException.WriteLog(LogErrorReportText(WindowNames(), DataModuleNames(), ActiveControlNow(), QString(),
                                                   text, QStringLiteral("Database"), nullptr));
    });

    // A server slow to answer shows the wait window while the connection is being opened.
    setServerWaitHandlers([](const QString &text) { ShowWaitMessage(text); }, [] { HideWaitMessage(); });

    bool configured = false;
    QString reason;
    try {
        configured = readConfiguration(appConfig(), systemConfigurationEnvironment(), &reason);
    } catch (const std::exception &) {
        configured = false;
    }
    if (!configured) {
        hourglass.restore();
        FatalStop(StopWithReason(kConfigurationReadError, reason));
    }
    m_appException.PointAtDataFolder();
    if (const QString exposed = ExposedPasswordText(appConfig()); !exposed.isEmpty())
        showWarning(exposed, QStringLiteral("startup.configurationExposed"));

    prepareFolders();
    QString stop;
    if (!CreateMainDataModule(mainWindowActions().runStartWizard, &stop)) {
        if (mainDataModuleExists() && !dtmMainZq().failureDetail().isEmpty())
            m_appException.WriteLog(dtmMainZq().failureDetail());
        if (stop == kDatabaseOpenError) {
            // Which file or folder stands in the way, else what the database layer said.
            DatabaseProblem problem = DatabaseOpenProblem(appConfig());
            if (problem.isEmpty() && mainDataModuleExists()) {
                problem.reason = dtmMainZq().failureReason();
                if (dtmMainZq().loginRefused())
                    problem.hint = ServerLoginHint(appConfig());
                else if (dtmMainZq().IsServerBackEnd())
                    problem.hint = ServerDatabaseHint(appConfig());
            }
            stop = StopWithReason(stop, problem);
        }
        FatalStop(stop);
    }
    if (ProgramStopping())
        return;
    bindData();
    // The import needs the buffer's database: said now, not at the first import.
    if (const QString missing = MissingBufferKeyText(appConfig()); !missing.isEmpty())
        showWarning(missing, QStringLiteral("startup.bufferKeyMissing"));

    if (mainWindowActions().runNetworkChecks) {
        QString networkStop;
        if (!mainWindowActions().runNetworkChecks(&networkStop))
            FatalStop(networkStop);
    }

    checkDatabaseVersion();
    removeAbandonedDrafts();
    m_lblVer->setText(VersionLabelText(dtmMainZq().IsServerBackEnd(), m_databaseVersion, m_databaseVersionDate)
                          .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    m_pgMain->setCurrentIndex(tabIndex(QStringLiteral("Sprawozdania")));
    dtmMainZq().period().OpenReportList();
    DisableFunctionButtons();

    firstPeriod();
    logInAtStart();

    ReopenPeriodViews();
    moveToFirstReportingUnit();
}

void TMainForm::prepareFolders()
{
    // The local database lives in the data folder and the buffer in the buffer folder; without
    // them there is no main data module, so the start-up cannot go on. The data folder is made
    // by Setup: one that is missing is a share not mounted or a folder moved, and a new one
    // would only get an empty database beside the real one.
    const AppConfig &config = appConfig();
    if (!config.GDBPath.trimmed().isEmpty())
        return;
    if (config.PathData.isEmpty() || !QFileInfo(config.PathData).isDir())
        FatalStop(StopWithReason(kDatabaseOpenError, DatabaseOpenProblem(config)));
    if (config.PathBufor.isEmpty() || !makeSharedPath(config.PathBufor))
        FatalStop(StopWithReason(kFoldersUnusableStop, DatabaseOpenProblem(config)));
    // A folder this user cannot write to still lets the database be read, so the start would
    // go on until the first write (the database keeps its journal beside its file).
    const DatabaseProblem problem = DatabaseOpenProblem(config);
    if (!problem.isEmpty())
        FatalStop(StopWithReason(kDatabaseOpenError, problem));
}

void TMainForm::checkDatabaseVersion()
{
    const AppConfig &config = appConfig();
    DatabaseUpgrade upgrade(mainDatabase(), config);
    upgrade.setMemMainFields(dtmMainZq().memMainSource());
    upgrade.setWaitWindow([](const QString &text) { ShowWaitMessage(text); }, [] { HideWaitMessage(); });
    if (!dtmMainZq().IsServerBackEnd())
        upgrade.setBufferDatabase(bufferConnectionSettings(config), mainConnectionSettings(config));
    // The rules a new database gets come from here; an installation without it says so in except.log.
    upgrade.setInstallationDataDir(dtmMainZq().installationDataDir.isEmpty() ? findInstallationDataDir(config)
                                                                             : dtmMainZq().installationDataDir);
    if (mainWindowActions().rebuildPeriodUnitLists)
        upgrade.setRebuildPeriodUnitLists(mainWindowActions().rebuildPeriodUnitLists);
    const UpgradeOutcome outcome = upgrade.checkAndUpgrade();
    if (!outcome.failureLog.isEmpty())
        m_appException.WriteLog(outcome.failureLog);
    if (!outcome.goOn)
        FatalStop(outcome.stopMessage);
    m_databaseVersion = outcome.version;
    m_databaseVersionDate = outcome.versionDate;
}

void TMainForm::removeAbandonedDrafts()
{
    // A wizard's draft left by a program that ended without finishing it is nobody's any more.
    try {
        RemoveAbandonedDrafts(mainDatabase());
    } catch (const DatabaseError &) {
        // Left for the next wizard or start: no reason to stop.
    }
}

void TMainForm::firstPeriod()
{
    if (dtmMainZq().period().HasOpenedPeriod())
        return;
    const auto &wizard = mainWindowActions().openNewPeriodWizard;
    if (!wizard || !wizard(true))
        FatalStop(kNoFirstPeriodStop);
    // The wizard made its period the current one; the lists follow it.
    dtmMainZq().period().ReloadPeriodLists();
    syncPeriodSelectors();
}

void TMainForm::logInAtStart()
{
    QString userId;
    const auto &prompt = mainWindowActions().showUserPrompt;
    if (!prompt || !prompt(&userId))
        FatalStop(kLoginCancelledStop);
    m_syncing = true;
    m_activeUser->setText(userId.toUpper());
    m_setUser->setChecked(true);
    m_syncing = false;
    SetUserClick();
}

void TMainForm::moveToFirstReportingUnit()
{
    const int row = unitRowWhere([](const QString &kind) { return kind == QLatin1String("J"); });
    if (row >= 0)
        m_unitsModel->setCurrentRow(row);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (ProgramStopping() || askYesNo(kExitQuestion, QStringLiteral("main.exit"))) {
        event->accept();
        return;
    }
    event->ignore();
}

void TMainForm::ExitButtonClick()
{
    close();
}

void TMainForm::ActivateInstanceMessage()
{
    const auto bringUp = [](QWidget *window) {
        if (window->isMinimized())
            window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->raise();
        window->activateWindow();
    };
    // Before the start-up ends the main window is hidden: only its prompts can be shown.
    if (isVisible())
        bringUp(this);
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible())
        bringUp(modal);
    // A desktop that refuses to hand the focus over marks the window instead.
    QApplication::alert(modal ? modal : this);
}

} // namespace pellar
