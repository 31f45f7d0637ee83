/*
 * Gives the error log its view of the windows: a line naming the focused control or the active
 * window together with its parents, the names of the top-level windows, and the test for which
 * signal senders the handler skips. InstallAppExceptionWindows puts these into a WindowProbe. The
 * active-control lambda reads focus and active window each time it is called, not at install time.
 */
#include "shell/ui/AppExceptionWindows.h"

#include "shell/AppException.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QWidget>

namespace pellar {

namespace {

// Names of the parents of a window, nearest first.
QStringList parentChain(const QWidget *window)
{
    QStringList names;
    for (const QWidget *p = window->parentWidget(); p; p = p->parentWidget())
        names.append(LogNameOf(p));
    return names;
}

} // namespace

QString ActiveControlLine(const QWidget *focus, const QWidget *activeWindow)
{
    // The focused widget takes precedence over the active window; when both are null the result is
    // empty.
    QString line;
    try {
        if (focus) {
            line = QStringLiteral("Active control: ") + LogNameOf(focus);
            const QWidget *owner = focus->window();
            // When the focused widget is inside a window, the line names that window and then its
            // parent chain, for example "(owner/parent: dialog, main window)". When the focused
            // widget is itself the window, it names its QObject parent instead.
            if (owner && owner != focus) {
                QStringList names{LogNameOf(owner)};
                names << parentChain(owner);
                line +=
                    QStringLiteral(" (owner/parent: ") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
            } else if (focus->parent()) {
                line += QStringLiteral(" (owner: ") + LogNameOf(focus->parent()) + QLatin1Char(')');
            }
        } else if (activeWindow) {
            line = QStringLiteral("Active form: ") + LogNameOf(activeWindow);
            const QStringList parents = parentChain(activeWindow);
            if (!parents.isEmpty())
                line += QStringLiteral(" (parent: ") + parents.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
    } catch (...) {
        // what was collected so far is still worth a report
    }
    return line;
}

bool IsWidgetSkippedSender(const QObject *sender)
{
    // A null sender or a non-widget sender is never skipped.
    if (!sender)
        return false;
    if (qobject_cast<const QAbstractItemView *>(sender))
        return true;
    const QWidget *widget = qobject_cast<const QWidget *>(sender);
    if (!widget)
        return false;
    if (widget->property("pellarDataAware").toBool())
        return true;
    // An in-place editor lives inside its view.
    for (const QWidget *p = widget->parentWidget(); p; p = p->parentWidget()) {
        // Walking up the parents finds in-place editors, but stops at the first window, so a view
        // in some other window does not count.
        if (qobject_cast<const QAbstractItemView *>(p))
            return true;
        if (p->isWindow())
            break;
    }
    return false;
}

QStringList TopLevelWindowNames()
{
    QStringList names;
    try {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (const QWidget *window : windows) {
            const Qt::WindowType type = window->windowType();
            // Popups, tooltips and the desktop widget are not windows for the log.
            if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop)
                continue;
            names.append(LogNameOf(window));
        }
    } catch (...) {
        // keep what was collected
    }
    return names;
}

void InstallAppExceptionWindows()
{
    WindowProbe probe;
    probe.windowNames = &TopLevelWindowNames;
    probe.activeControlLine = [] { return ActiveControlLine(QApplication::focusWidget(), QApplication::activeWindow()); };
    probe.isSkippedSender = &IsWidgetSkippedSender;
    setWindowProbe(std::move(probe));
}

} // namespace pellar
