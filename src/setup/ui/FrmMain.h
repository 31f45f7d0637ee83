#pragma once

// The setup's start form: never shown; its creation makes the whole run.

#include "setup/SetupRun.h"

#include <QWidget>

namespace pellar {

class TqupAppExec;

class TFrmMain : public QWidget, public SetupWindows, public ProcessStarter
{
    Q_OBJECT

public:
    explicit TFrmMain(QWidget *parent = nullptr);

    /// The run; the decision it took.
    SetupDecision FormCreate();

    UpgradeChoice askUpgrade() override;
    bool confirmReinstall() override;
    bool runConfigWizard() override;
    bool start(const QString &program) override;

    TqupAppExec *RunSetup() const { return m_runSetup; }

private:
    TqupAppExec *m_runSetup;
};

} // namespace pellar
