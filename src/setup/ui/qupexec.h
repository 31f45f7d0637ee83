#pragma once

// Starts a program and optionally waits for it; tells its owner window when it ended.

#include <QEvent>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace pellar {

/// How the started program's first window is to be shown. Kept for its users; a program started
/// on Linux decides its windows itself.
enum class TqupShowType
{
    sstHide,
    sstMinimize,
    sstRestore,
    sstShow,
    sstShowMaximized,
    sstShowMinimized,
    sstShowMinNoActive,
    sstShowNA,
    sstShowNoActivate,
    sstShowNormal
};

/// The show command that each show type stands for.
int showCommand(TqupShowType type);

/// The notice posted to the owner window after a start: wParam 0, lParam the exit code.
class TqupExecEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(0x7DEF);
    explicit TqupExecEvent(int exitCode) : QEvent(EventType), m_exitCode(exitCode) {}
    int wParam() const { return 0; }
    int lParam() const { return m_exitCode; }

private:
    int m_exitCode;
};

class TqupAppExec : public QObject
{
    Q_OBJECT

public:
    /// The component of a window; for an owner that is no window it says "TqupExec can only be
    /// placed in a form" and gives none.
    static TqupAppExec *create(QObject *owner);

    /// The program: an absolute path, started as it is, never looked up on a search path.
    QString ApplicationName;
    /// Its arguments, separated by blanks (quotes group one with blanks in it).
    QString Parameters;
    TqupShowType ShowType = TqupShowType::sstShowNormal;
    bool Wait = true;
    /// -1 after a start, else the system's error number of the failed start.
    int ResultCode = 0;
    /// The program's exit code when it was waited for.
    int ExitCode = 0;
    std::function<void(TqupAppExec *)> BeforeExecute;
    std::function<void(TqupAppExec *)> AfterExecute;

    void Execute();

private:
    explicit TqupAppExec(QWidget *owner);
    QWidget *m_owner;
};

} // namespace pellar
