#pragma once

// Driving the modal windows of the operator functions on the offscreen platform.

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

namespace pellar::test {

// Answers modal dialogs in the order they open: each dialog shown modally takes the next action,
// run from its own event loop. Nested and consecutive exec() calls thus get their answers in turn.
class ModalScript : public QObject
{
public:
    using Action = std::function<void(QDialog *)>;

    ModalScript() { qApp->installEventFilter(this); }
    ~ModalScript() override { qApp->removeEventFilter(this); }

    void then(Action action) { m_actions.push_back(std::move(action)); }
    int opened() const { return m_opened; }
    bool allUsed() const { return m_actions.empty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *dialog = qobject_cast<QDialog *>(watched);
            if (dialog && dialog->isModal() && !m_actions.empty()) {
                ++m_opened;
                Action action = std::move(m_actions.front());
                m_actions.pop_front();
                QPointer<QDialog> target(dialog);
                QTimer::singleShot(0, dialog, [target, action] {
                    if (target)
                        action(target);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::deque<Action> m_actions;
    int m_opened = 0;
};

// Types the text into the widget key by key, as the operator would.
inline void typeInto(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace pellar::test
