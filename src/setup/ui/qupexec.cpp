/*
 * Starts a program for a window and reports the outcome. create accepts only a top-level window as
 * owner. Execute runs the hook before, checks that ApplicationName is an absolute path to an
 * existing executable file, and starts it with QProcess, either waiting for it to finish or
 * detached. It then sets ResultCode, posts a TqupExecEvent to the owner when the program started,
 * and runs the hook after.
 */
#include "setup/ui/qupexec.h"

#include "platform/base/Dialogs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QWidget>

#include <cerrno>

namespace pellar {

int showCommand(TqupShowType type)
{
    switch (type) {
    case TqupShowType::sstHide:
        return 0;
    case TqupShowType::sstMinimize:
        return 6;
    case TqupShowType::sstRestore:
        return 9;
    case TqupShowType::sstShow:
        return 5;
    case TqupShowType::sstShowMaximized:
        return 3;
    case TqupShowType::sstShowMinimized:
        return 2;
    case TqupShowType::sstShowMinNoActive:
        return 7;
    case TqupShowType::sstShowNA:
        return 8;
    case TqupShowType::sstShowNoActivate:
        return 4;
    case TqupShowType::sstShowNormal:
        return 1;
    }
    // Reached only for a value outside the enum; it gives the same number as sstShowNormal.
    return 1;
}

TqupAppExec *TqupAppExec::create(QObject *owner)
{
    auto *window = qobject_cast<QWidget *>(owner);
    // A null owner, a non-widget or a child widget is refused with an error message, and the
    // caller gets nullptr.
    if (!window || !window->isWindow()) {
        Message message;
        message.id = QStringLiteral("qupexec.ownerNotForm");
        message.kind = MessageKind::Error;
        message.title = QStringLiteral("Error");
        message.text = QStringLiteral("TqupExec can only be placed in a form");
        dialogs().show(message);
        return nullptr;
    }
    return new TqupAppExec(window);
}

TqupAppExec::TqupAppExec(QWidget *owner) : QObject(owner), m_owner(owner) {}

namespace {

// Why a program cannot be started, as the system would say it; 0 when it looks startable.
int startError(const QString &program)
{
    const QFileInfo file(program);
    if (program.isEmpty() || !file.exists())
        return ENOENT;
    if (file.isDir() || !file.isExecutable())
        return EACCES;
    return 0;
}

} // namespace

void TqupAppExec::Execute()
{
    if (BeforeExecute)
        BeforeExecute(this);
    const QStringList arguments = QProcess::splitCommand(Parameters);
    // A relative name is never searched for; it fails at once with ENOENT.
    int error = QFileInfo(ApplicationName).isAbsolute() ? startError(ApplicationName) : ENOENT;
    bool started = false;
    if (error == 0) {
        QProcess process;
        process.setProgram(ApplicationName);
        process.setArguments(arguments);
        if (Wait) {
            process.start();
            started = process.waitForStarted(-1);
            if (started) {
                process.waitForFinished(-1);
                // A crashed program leaves ExitCode at 0. A detached start does not touch
                // ExitCode, so the posted event carries whatever value it already held.
                ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 0;
            }
        } else {
            started = process.startDetached();
        }
        // The file looked startable but the process did not start, which is recorded as ENOEXEC.
        if (!started)
            error = ENOEXEC;
    }
    if (started) {
        ResultCode = -1;
        // The event is queued and the queue owns it; the owner receives it only after control
        // returns to the event loop.
        QCoreApplication::postEvent(m_owner, new TqupExecEvent(ExitCode));
    } else {
        ResultCode = error;
    }
    if (AfterExecute)
        AfterExecute(this);
}

} // namespace pellar
