/*
 * Carries out the setup run's window and process requests. FormCreate passes this form to runSetup
 * both as its windows and as its process starter. It answers the upgrade question, the reinstall
 * confirmation and the configuration wizard with modal dialogs, and it starts programs through a
 * TqupAppExec owned by this form.
 */
#include "setup/ui/FrmMain.h"

#include "platform/base/CursorGuard.h"
#include "setup/ui/FrmConfig.h"
#include "setup/ui/FrmUpg.h"
#include "setup/ui/qupexec.h"

#include <QCoreApplication>

#include <memory>
#include <stdexcept>

namespace pellar {

TFrmMain::TFrmMain(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    m_runSetup = TqupAppExec::create(this);
}

SetupDecision TFrmMain::FormCreate()
{
    return runSetup(*this, *this, QCoreApplication::applicationDirPath());
}

UpgradeChoice TFrmMain::askUpgrade()
{
    TFrmUpg window;
    switch (window.exec()) {
    case QDialog::Accepted:
        return UpgradeChoice::Upgrade;
    // ResultAll comes only from the "Instaluj ponownie" button; Esc and the title-bar button fall
    // to Cancel.
    case TInstallerWindow::ResultAll:
        return UpgradeChoice::Reinstall;
    default:
        return UpgradeChoice::Cancel;
    }
}

bool TFrmMain::confirmReinstall()
{
    TFrmUpgConf window;
    return window.exec() == QDialog::Accepted;
}

bool TFrmMain::runConfigWizard()
{
    std::unique_ptr<TFrmConfig> wizard;
    {
        // The wait cursor is shown only while the wizard is built and is restored before it opens.
        CursorGuard hourglass;
        wizard = std::make_unique<TFrmConfig>(defaultInstallationRoot());
    }
    const bool finished = wizard->exec() == QDialog::Accepted;
    // A failure inside the wizard is raised as an exception, so it is never taken for an ordinary
    // cancel.
    if (!wizard->failure().isEmpty())
        throw std::runtime_error(wizard->failure().toStdString());
    return finished;
}

bool TFrmMain::start(const QString &program)
{
    if (!m_runSetup)
        return false;
    m_runSetup->ApplicationName = program;
    m_runSetup->Wait = false;
    m_runSetup->Execute();
    // With Wait off the program is started detached; -1 means it started, while any other value is
    // an error number.
    return m_runSetup->ResultCode == -1;
}

} // namespace pellar
