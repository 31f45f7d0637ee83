#include "platform/base/ui/DialogReturn.h"

#include "platform/base/ui/AppFilter.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace pellar {

namespace {

// The shown window a key meant for the hidden `gone` goes to: the one it was shown over.
QWindow *windowUnder(QWindow *gone)
{
    for (QWindow *w = gone->transientParent(); w; w = w->transientParent()) {
        if (w->isVisible())
            return w;
    }
    if (QWindow *focus = QGuiApplication::focusWindow(); focus && focus != gone && focus->isVisible())
        return focus;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal->windowHandle();
    return nullptr;
}

class DialogReturnFilter : public QObject
{
public:
    explicit DialogReturnFilter(QObject *parent) : QObject(parent)
    {
        // The window system's late word that a window already hidden has the keyboard: it goes
        // back to the window under it at once.
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [](QWindow *now) {
            if (!now || now->isVisible())
                return;
            QWindow *to = windowUnder(now);
            if (!to)
                return;
            to->requestActivate();
            // Nothing opened meanwhile is made a child of the hidden window.
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->windowHandle() == to) {
                    QApplication::setActiveWindow(w);
                    break;
                }
            }
        });
    }

private:
    // The window system hands the keyboard from window to window later than the program shows
    // and hides them: a key typed on after a box was answered or a list closed can still come
    // addressed to that window, hidden by now. It goes to the window it was over, in its turn,
    // instead of being lost with it (or choosing in a list no longer shown). A key that hid the
    // window itself (Enter choosing in a list on its override) is that window's, as it was.
    bool keyForAHiddenWindow(QObject *watched, QKeyEvent *key)
    {
        // The window system's keys come to a window first (the override too), then to its field.
        auto *own = qobject_cast<QWindow *>(watched);
        if (!own)
            return false;
        if (own->isVisible()) {
            if (key->type() == QEvent::ShortcutOverride) {
                m_overridden = own;
                m_overriddenKey = key->key();
            }
            return false;
        }
        if (key->type() != QEvent::ShortcutOverride && own == m_overridden && key->key() == m_overriddenKey) {
            if (key->type() == QEvent::KeyRelease)
                m_overridden.clear();
            return false;
        }
        // The override too: a list no longer shown chooses nothing, and a mnemonic of the window
        // under it (Alt+Z) still acts.
        if (QWindow *to = windowUnder(own)) {
            std::unique_ptr<QEvent> copy(key->clone());
            QCoreApplication::sendEvent(to, copy.get());
            key->setAccepted(copy->isAccepted());
        }
        return true;
    }

    QPointer<QWindow> m_overridden; // the window that had the last key's override
    int m_overriddenKey = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::KeyRelease)
            return keyForAHiddenWindow(watched, static_cast<QKeyEvent *>(event));
        if (type == QEvent::FocusOut && static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason) {
            // ... and meanwhile the field keeps the keyboard: an open cell is not closed, and
            // what is typed on goes on into it.
            const QWidget *active = QApplication::activeWindow();
            return active && !active->isVisible() && watched->isWidgetType();
        }
        if (type != QEvent::Hide)
            return false;
        auto *dialog = qobject_cast<QWidget *>(watched);
        if (!dialog || !dialog->isWindow())
            return false;
        if (dialog->windowModality() == Qt::NonModal || !dialog->parentWidget()) {
            // A box over no window: none is active once it goes, so nothing new is made its child.
            if (QApplication::activeWindow() == dialog && !dialog->parentWidget() && dialog->windowModality() != Qt::NonModal)
                QApplication::setActiveWindow(nullptr);
            return false;
        }
        QWidget *under = dialog->parentWidget()->window();
        const QWidget *modal = QApplication::activeModalWidget();
        if (under->isVisible() && (!modal || modal == dialog || modal == under)) {
            under->activateWindow();
            QApplication::setActiveWindow(under);
        }
        return false;
    }
};

} // namespace

void InstallDialogReturn(QApplication &app)
{
    InstallAppFilterOnce<DialogReturnFilter>(app, QStringLiteral("pellarDialogReturn"));
}

} // namespace pellar
