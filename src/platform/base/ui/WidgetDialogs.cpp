#include "platform/base/ui/WidgetDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace pellar {

namespace {

// Keys typed on while an answered box goes may still be addressed to it (its window had the
// keyboard when they were typed): they go on to the field that has the focus now, as an officer
// typing ahead expects, instead of being lost with the box.
class KeysTypedAhead : public QObject
{
public:
    explicit KeysTypedAhead(QWidget *box) : QObject(box), m_box(box) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || (w != m_box && !m_box->isAncestorOf(w)))
            return false;
        QWidget *to = QApplication::activePopupWidget();
        if (to && to->focusWidget())
            to = to->focusWidget();
        if (!to)
            to = QApplication::focusWidget();
        if (!to || to == m_box || m_box->isAncestorOf(to))
            return true;
        const auto *key = static_cast<QKeyEvent *>(event);
        QKeyEvent copy(type, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
        QApplication::sendEvent(to, &copy);
        return true;
    }

private:
    QWidget *m_box;
};

} // namespace

Answer WidgetDialogService::show(const Message &message)
{
    // The window and field the box came over get the keys back when it goes: without a window
    // manager nothing else activates the window again, and its mnemonics (Alt+Z) would be dead.
    const QPointer<QWidget> window = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    // Kept a moment after it is answered: see KeysTypedAhead.
    auto *owned = new QMessageBox(window);
    QMessageBox &box = *owned;
    box.setWindowTitle(message.title.isEmpty() ? QApplication::applicationName() : message.title);
    box.setText(message.text);
    switch (message.kind) {
    case MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageKind::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MessageKind::Plain:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }

    // Polish captions set here, so the boxes read right even without Qt's translation. "Tak" and
    // "Nie" answer to T and N (with or without Alt), as the officers' boxes always did.
    QPushButton *ok = nullptr, *cancel = nullptr, *yes = nullptr, *no = nullptr;
    switch (message.buttons) {
    case Buttons::Ok:
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        break;
    case Buttons::OkCancel:
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        cancel = box.addButton(QStringLiteral("Anuluj"), QMessageBox::RejectRole);
        box.setDefaultButton(ok);
        break;
    case Buttons::YesNo:
        yes = box.addButton(QStringLiteral("&Tak"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("&Nie"), QMessageBox::NoRole);
        box.setDefaultButton(message.defaultNo ? no : yes);
        box.setEscapeButton(no);
        break;
    case Buttons::YesNoCancel:
        yes = box.addButton(QStringLiteral("&Tak"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("&Nie"), QMessageBox::NoRole);
        cancel = box.addButton(QStringLiteral("Anuluj"), QMessageBox::RejectRole);
        box.setDefaultButton(message.defaultNo ? no : yes);
        break;
    }
    box.exec();
    box.hide();
    new KeysTypedAhead(owned);
    QTimer::singleShot(2000, owned, &QObject::deleteLater);
    if (window && window->isVisible()) {
        window->activateWindow();
        QApplication::setActiveWindow(window);
        // The window system hands the keyboard over later: a list opened over the window before
        // that would be closed by the late activation, and the keys typed into it lost. Keys
        // typed meanwhile wait, in their order.
        QElapsedTimer clock;
        clock.start();
        while (QGuiApplication::focusWindow() != window->windowHandle() && clock.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        if (focus && focus->isVisible() && focus->window() == window)
            focus->setFocus(Qt::ActiveWindowFocusReason);
    }

    QAbstractButton *clicked = box.clickedButton();
    if (clicked == yes && yes)
        return Answer::Yes;
    if (clicked == no && no)
        return Answer::No;
    if (clicked == ok && ok)
        return Answer::Ok;
    if (cancel)
        return Answer::Cancel;
    return no ? Answer::No : Answer::Ok;
}

} // namespace pellar
