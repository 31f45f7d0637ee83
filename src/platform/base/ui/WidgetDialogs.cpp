#include "platform/base/ui/WidgetDialogs.h"

#include "platform/base/ui/DialogReturn.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace pellar {

namespace {

// Keys typed on after the answer can still come addressed to the hidden box while the window
// system hands the keyboard back (they go on to the window under it, see DialogReturn); a box
// destroyed meanwhile would take them with it. It goes once another window has the keyboard.
void keepUntilTheKeyboardLeaves(QWidget *box)
{
    QWindow *own = box->windowHandle();
    if (!own || QGuiApplication::focusWindow() != own) {
        // Answered by the mouse with the keyboard elsewhere: no key is on its way to it.
        QTimer::singleShot(2000, box, &QObject::deleteLater);
        return;
    }
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, box, [box, own](QWindow *now) {
        if (now != own)
            box->deleteLater();
    });
}

// The window a box comes over: the active one, or, while that is a box already answered and kept
// (see above), the shown window under it; a box is never made the child of one that goes.
QWidget *windowInFront()
{
    QWidget *w = QApplication::activeWindow();
    while (w && !w->isVisible())
        w = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    return w;
}

} // namespace

Answer WidgetDialogService::show(const Message &message)
{
    // Keys typed on after the answer wait until the caller has acted on it.
    const KeysWaitForTheAnswer keysWait;
    // The window and field the box came over get the keys back when it goes: without a window
    // manager nothing else activates the window again, and its mnemonics (Alt+Z) would be dead.
    const QPointer<QWidget> window = windowInFront();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    // Kept after it is answered until the keyboard has left it: see keepUntilTheKeyboardLeaves.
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
    // Read before the box may go (the wait below runs the event loop).
    const QAbstractButton *clicked = box.clickedButton();
    Answer answer = no ? Answer::No : Answer::Ok;
    if (clicked && clicked == yes)
        answer = Answer::Yes;
    else if (clicked && clicked == no)
        answer = Answer::No;
    else if (clicked && clicked == ok)
        answer = Answer::Ok;
    else if (cancel)
        answer = Answer::Cancel;
    keepUntilTheKeyboardLeaves(owned);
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
    return answer;
}

} // namespace pellar
