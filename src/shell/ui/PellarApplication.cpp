/*
 * Every event passes through the installed exception handler's Guard when one is set, and through
 * plain QApplication::notify otherwise. Construction also calls InstallAppExceptionWindows.
 */
#include "shell/ui/PellarApplication.h"

#include "shell/AppException.h"
#include "shell/ui/AppExceptionWindows.h"

namespace pellar {

PellarApplication::PellarApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    InstallAppExceptionWindows();
}

bool PellarApplication::notify(QObject *receiver, QEvent *event)
{
    if (!m_handler)
        return QApplication::notify(receiver, event);
    return m_handler->Guard(receiver, [&] { return QApplication::notify(receiver, event); });
}

} // namespace pellar
