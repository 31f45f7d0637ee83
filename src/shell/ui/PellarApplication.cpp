#include "shell/ui/PellarApplication.h"

#include "shell/AppException.h"

namespace pellar {

PellarApplication::PellarApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool PellarApplication::notify(QObject *receiver, QEvent *event)
{
    if (!m_handler)
        return QApplication::notify(receiver, event);
    return m_handler->Guard(receiver, [&] { return QApplication::notify(receiver, event); });
}

} // namespace pellar
