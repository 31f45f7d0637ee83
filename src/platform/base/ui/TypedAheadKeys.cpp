#include "platform/base/ui/TypedAheadKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <utility>

// Qt's own way of offering a key to the shortcuts first, as the window system's keys are (the one
// its test library uses): a key that waited keeps its mnemonic.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text, bool autorep, ushort count);

namespace pellar {

namespace {

class TypedAheadKeys : public QObject
{
public:
    explicit TypedAheadKeys(QObject *parent) : QObject(parent) { s_keeper = this; }
    ~TypedAheadKeys() override
    {
        if (s_keeper == this)
            s_keeper = nullptr;
    }

    static TypedAheadKeys *keeper() { return s_keeper; }

    int hold()
    {
        ++m_holds;
        return m_generation;
    }
    void release(int generation)
    {
        if (generation != m_generation || --m_holds > 0)
            return;
        postFlush();
    }
    // A box is shown: the program waits for the operator, and the keys that waited go to it.
    void endWaits()
    {
        ++m_generation;
        m_holds = 0;
        postFlush();
    }

private:
    void postFlush()
    {
        if (m_keys.isEmpty() || m_flushPosted)
            return;
        // Once the caller has acted (a list opened), not within its step.
        m_flushPosted = true;
        QMetaObject::invokeMethod(this, [this] {
            m_flushPosted = false;
            flush();
        }, Qt::QueuedConnection);
    }

public:
    void keep(QWidget *window) { m_kept.append(window); }

    // A step owed: it runs when the event loop reaches it, or before the next key or click.
    void owe(QObject *context, std::function<void()> step)
    {
        const quint64 id = ++m_lastStep;
        m_steps.append(Step{id, context, std::move(step)});
        QMetaObject::invokeMethod(context, [keeper = QPointer<TypedAheadKeys>(this), id] {
            if (keeper)
                keeper->runSteps(id);
        }, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (isPress(type) && qobject_cast<QWindow *>(watched)) {
            // A click acts after the steps and keys before it.
            runSteps(m_lastStep);
            if (m_holds == 0 && !m_keys.isEmpty())
                flush();
            return false;
        }
        if (type == QEvent::ShortcutOverride) {
            if (m_probing > 0)
                return false;
            runSteps(m_lastStep);
            // A key that will wait is offered to the shortcuts when it goes, not now.
            if (m_holds > 0) {
                event->accept();
                return true;
            }
            if (!m_keys.isEmpty())
                flush();
            return false;
        }
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        // Only the window system's keys: they reach the window first, then its field.
        auto *window = qobject_cast<QWindow *>(watched);
        if (!window)
            return false;
        runSteps(m_lastStep);
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (m_holds > 0) {
            m_keys.append(Key{type, key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                              key->nativeModifiers(), key->text(), key->isAutoRepeat(), quint16(key->count())});
            return true;
        }
        if (!m_keys.isEmpty())
            flush();
        if (!window->isVisible()) {
            deliver(Key{type, key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                        key->nativeModifiers(), key->text(), key->isAutoRepeat(), quint16(key->count())});
            return true;
        }
        // The window system sends the keys to a shown window now: none comes to those hidden.
        for (const QPointer<QWidget> &kept : std::as_const(m_kept)) {
            if (kept)
                kept->deleteLater();
        }
        m_kept.clear();
        return false;
    }

private:
    static bool isPress(QEvent::Type type)
    {
        return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
               type == QEvent::MouseButtonDblClick;
    }

    struct Step
    {
        quint64 id;
        QPointer<QObject> context;
        std::function<void()> run;
    };

    // The steps owed up to `last`, in the order they were owed (a step may owe another: it runs
    // in its turn).
    void runSteps(quint64 last)
    {
        while (!m_steps.isEmpty() && m_steps.first().id <= last) {
            const Step step = m_steps.takeFirst();
            if (step.context)
                step.run();
        }
    }

    struct Key
    {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode;
        quint32 virtualKey;
        quint32 nativeModifiers;
        QString text;
        bool autoRepeat;
        quint16 count;
    };

    // Where a key goes now: the open list, else the focused field of the window in front (a
    // message box over the form), else that window.
    static QWidget *target()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            return popup->focusWidget() ? popup->focusWidget() : popup;
        QWidget *modal = QApplication::activeModalWidget();
        QWidget *focus = QApplication::focusWidget();
        if (focus && focus->isVisible() && (!modal || focus->window() == modal))
            return focus;
        // The window system has not handed the keyboard back yet: the window in front has it.
        QWidget *front = modal ? modal : QApplication::activeWindow();
        if (!front) {
            const QWidgetList windows = QApplication::topLevelWidgets();
            for (QWidget *w : windows) {
                if (w->isVisible() && !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip))
                    front = w;
            }
        }
        if (!front)
            return nullptr;
        QWidget *field = front->focusWidget();
        return field && field->isVisible() ? field : front;
    }

    void deliver(const Key &k)
    {
        QWidget *to = target();
        if (!to)
            return;
        if (k.type == QEvent::KeyPress) {
            ++m_probing;
            const bool shortcut = qt_sendShortcutOverrideEvent(to, 0, k.key, k.modifiers, k.text, k.autoRepeat, k.count);
            --m_probing;
            if (shortcut)
                return;
            to = target(); // the override may have moved the keys (a list closing)
            if (!to)
                return;
        }
        QKeyEvent copy(k.type, k.key, k.modifiers, k.scanCode, k.virtualKey, k.nativeModifiers, k.text, k.autoRepeat,
                       k.count);
        QApplication::sendEvent(to, &copy);
    }

    // The waiting keys in their order; a key that comes while one of them is being handed on
    // (a box it opened) finds the rest handed on before it.
    void flush()
    {
        while (m_holds == 0 && !m_keys.isEmpty())
            deliver(m_keys.takeFirst());
    }

    static inline TypedAheadKeys *s_keeper = nullptr;
    int m_holds = 0;
    int m_generation = 0; // a box shown ends every wait begun before it
    int m_probing = 0;
    quint64 m_lastStep = 0;
    QList<Step> m_steps;
    bool m_flushPosted = false;
    QList<Key> m_keys;
    QList<QPointer<QWidget>> m_kept;
};

} // namespace

void InstallTypedAheadKeys(QApplication &app)
{
    const QString name = QStringLiteral("pellarTypedAheadKeys");
    if (app.findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *keeper = new TypedAheadKeys(&app);
    keeper->setObjectName(name);
    app.installEventFilter(keeper);
}

KeysWait::KeysWait()
{
    if (TypedAheadKeys *keeper = TypedAheadKeys::keeper()) {
        m_generation = keeper->hold();
        m_counted = true;
    }
}

KeysWait::~KeysWait()
{
    end();
}

void KeysWait::end()
{
    if (TypedAheadKeys *keeper = TypedAheadKeys::keeper(); keeper && m_counted)
        keeper->release(m_generation);
    m_counted = false;
}

void KeysGoToTheBoxShown()
{
    if (TypedAheadKeys *keeper = TypedAheadKeys::keeper())
        keeper->endWaits();
}

void RunBeforeNextInput(QObject *context, std::function<void()> step)
{
    if (TypedAheadKeys *keeper = TypedAheadKeys::keeper())
        keeper->owe(context, std::move(step));
    else
        QMetaObject::invokeMethod(context, std::move(step), Qt::QueuedConnection);
}

void KeepForLateKeys(QWidget *window)
{
    if (!window)
        return;
    if (TypedAheadKeys *keeper = TypedAheadKeys::keeper())
        keeper->keep(window);
    else
        window->deleteLater();
}

} // namespace pellar
