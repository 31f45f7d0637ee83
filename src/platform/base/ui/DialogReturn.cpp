#include "platform/base/ui/DialogReturn.h"

#include "platform/base/ui/AppFilter.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <deque>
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

using WindowSystemKey = QWindowSystemInterfacePrivate::KeyEvent;

// The window system's keys in their turn, before Qt hands them to a window. A box shown over a
// window has the keyboard only once the window system says so: keys typed ahead come addressed
// to the window under it, which the box blocks, and Qt drops them. They are the box's, as on any
// desktop whose keys queue. And keys typed on after a box of the program was answered wait,
// in their order, until the program has acted on the answer (put the cursor back into the
// field it refused, say): handed over at once, they would go where the program had not yet
// put the cursor.
class KeysInTurn final : public QWindowSystemEventHandler
{
public:
    explicit KeysInTurn(QObject *context) : m_context(context)
    {
        QWindowSystemInterfacePrivate::installWindowSystemEventHandler(this);
    }
    ~KeysInTurn() override { QWindowSystemInterfacePrivate::removeWindowSystemEventhandler(this); }
    KeysInTurn(const KeysInTurn &) = delete;
    KeysInTurn &operator=(const KeysInTurn &) = delete;

    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent *event) override
    {
        if (event->type != QWindowSystemInterfacePrivate::Key)
            return QWindowSystemEventHandler::sendEvent(event);
        auto *key = static_cast<WindowSystemKey *>(event);
        if (m_holding || !m_waiting.empty()) {
            // A hidden box's window may be gone by the key's turn: the window under it takes it then.
            QWindow *to = key->window;
            QPointer<QWindow> under = to && !to->isVisible() ? windowUnder(to) : to;
            m_waiting.push_back({std::make_unique<WindowSystemKey>(*key), under});
            if (!m_holding)
                handOnLater();
            return true;
        }
        deliver(key);
        return true;
    }

    // A box of the program answered: what is typed on waits for the program.
    void hold() { m_holding = true; }
    // The program goes on (or a new box is about to have the keyboard): the keys that waited go on.
    void release()
    {
        m_holding = false;
        if (!m_waiting.empty())
            handOnLater();
    }

private:
    struct Waiting
    {
        std::unique_ptr<WindowSystemKey> key;
        QPointer<QWindow> under;
    };

    static void deliver(WindowSystemKey *key)
    {
        QWindow *blocking = nullptr;
        if (key->window && QGuiApplicationPrivate::instance()->isWindowBlocked(key->window, &blocking) && blocking &&
            blocking->isVisible())
            key->window = blocking;
        QGuiApplicationPrivate::processWindowSystemEvent(key);
    }

    void handOnLater()
    {
        if (std::exchange(m_handOnPosted, true))
            return;
        QMetaObject::invokeMethod(m_context, [this] {
            m_handOnPosted = false;
            handOn();
        }, Qt::QueuedConnection);
    }

    // One key at a time: a key may open a box whose own loop hands on the next ones.
    void handOn()
    {
        while (!m_holding && !m_waiting.empty()) {
            Waiting next = std::move(m_waiting.front());
            m_waiting.pop_front();
            if (!next.key->window)
                next.key->window = next.under;
            // A key for no window goes to the one with the keyboard, as Qt hands it on.
            if (next.key->window || next.key->nullWindow())
                deliver(next.key.get());
        }
    }

    QObject *m_context;
    std::deque<Waiting> m_waiting;
    bool m_holding = false;
    bool m_handOnPosted = false;
};

class DialogReturnFilter;
DialogReturnFilter *theFilter = nullptr; // the application's one, for KeysWaitForTheAnswer
int answersBeingActedOn = 0; // KeysWaitForTheAnswer living

class DialogReturnFilter : public QObject
{
public:
    explicit DialogReturnFilter(QObject *parent) : QObject(parent), m_keys(this)
    {
        theFilter = this;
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

    ~DialogReturnFilter() override
    {
        if (theFilter == this)
            theFilter = nullptr;
    }
    DialogReturnFilter(const DialogReturnFilter &) = delete;
    DialogReturnFilter &operator=(const DialogReturnFilter &) = delete;

    KeysInTurn &keys() { return m_keys; }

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

    KeysInTurn m_keys;
    QPointer<QWindow> m_overridden; // the window that had the last key's override
    QPointer<QWidget> m_keptIn; // the field that kept the keyboard through a hidden window's activation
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
            if (!watched->isWidgetType())
                return false;
            const bool kept = active && !active->isVisible();
            m_keptIn = kept ? static_cast<QWidget *>(watched) : nullptr;
            return kept;
        }
        if (type == QEvent::FocusIn && watched->isWidgetType()) {
            // Nor is the keyboard given back to it a coming into it: a field would show its
            // stored value anew over what was typed meanwhile.
            const bool kept = watched == m_keptIn && static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason;
            m_keptIn.clear();
            return kept;
        }
        if (type != QEvent::Hide && type != QEvent::Show)
            return false;
        auto *dialog = qobject_cast<QWidget *>(watched);
        if (!dialog || !dialog->isWindow() || !dialog->isModal())
            return false;
        if (type == QEvent::Show) {
            // Keys typed ahead are the box's now shown.
            m_keys.release();
            return false;
        }
        if (answersBeingActedOn > 0)
            m_keys.hold();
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

KeysWaitForTheAnswer::KeysWaitForTheAnswer()
{
    ++answersBeingActedOn;
}

KeysWaitForTheAnswer::~KeysWaitForTheAnswer()
{
    if (--answersBeingActedOn == 0 && theFilter)
        theFilter->keys().release();
}

} // namespace pellar
