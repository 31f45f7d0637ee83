#pragma once

#include "shell/NetworkChecks.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace pellar {

/// The network warning window: this computer's data folder differs from the database's, and the
/// operator decides which one wins or ends the program.
class TfrmNetWarning : public QDialog
{
    Q_OBJECT

public:
    TfrmNetWarning(const QString &folderInDatabase, const QString &folderOfComputer,
                   QWidget *parent = nullptr);

    /// The operator's choice once the window has closed.
    NetWarningChoice choice() const { return m_choice; }

    QLabel *lblDBInDB() const { return m_lblDBInDB; }
    QLabel *lblDBInComp() const { return m_lblDBInComp; }
    QPushButton *takeDatabaseButton() const { return m_take; }
    QPushButton *endProgramButton() const { return m_end; }
    QPushButton *imposeComputerButton() const { return m_impose; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    void finish(NetWarningChoice choice);

    QLabel *m_lblDBInDB;
    QLabel *m_lblDBInComp;
    QPushButton *m_take;
    QPushButton *m_end;
    QPushButton *m_impose;
    NetWarningChoice m_choice = NetWarningChoice::Closed;
};

/// Shows the window modally (hourglass while it is made) and gives the operator's choice.
NetWarningChoice ShowNetWarning(const QString &folderInDatabase, const QString &folderOfComputer,
                                QWidget *parent = nullptr);

/// The start-up's network and folder checks on the main database and the configuration in force,
/// with the window above; false when start-up must stop with *stopMessage (which may be empty).
bool RunNetworkChecks(QString *stopMessage);

} // namespace pellar
