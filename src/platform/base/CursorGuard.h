#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace pellar {

/// Shows the hourglass (or another cursor) for the life of the guard; the cursor comes back
/// however the scope is left.
class CursorGuard
{
public:
    explicit CursorGuard(Qt::CursorShape shape = Qt::WaitCursor)
    {
        // Command-line tools run the same code without a screen: no cursor to change there.
        const QCoreApplication *app = QCoreApplication::instance();
        m_active = app && app->inherits("QGuiApplication");
        if (m_active)
            QGuiApplication::setOverrideCursor(QCursor(shape));
    }
    ~CursorGuard() { restore(); }

    CursorGuard(const CursorGuard &) = delete;
    CursorGuard &operator=(const CursorGuard &) = delete;

    /// Gives the normal cursor back before the scope ends (before a message, say).
    void restore()
    {
        if (m_active) {
            m_active = false;
            QGuiApplication::restoreOverrideCursor();
        }
    }

private:
    bool m_active = true;
};

} // namespace pellar
