#include "platform/base/ui/WidgetDialogs.h"

#include "platform/base/ui/TypedAheadKeys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace pellar {

Answer WidgetDialogService::show(const Message &message)
{
    // The window and field the box came over get the keys back when it goes: without a window
    // manager nothing else activates the window again, and its mnemonics (Alt+Z) would be dead.
    const QPointer<QWidget> window = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    // Kept after it is answered while the window system may still send it keys (KeepForLateKeys).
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
    // Keys typed on after the answer are for what the caller does with it (the list it opens, the
    // field it goes back to): they wait until the caller has done it, in their order.
    // The keyboard goes back to the window the moment the box is answered, before the box goes:
    // let go by a box that hides first, it passes through no window of the program's, which
    // then leaves the window (its open cell closed) until the window system gives it back, and
    // keys typed meanwhile land in a cell opened anew.
    QObject::connect(&box, &QMessageBox::buttonClicked, &box, [window] {
        if (window && window->isVisible())
            window->activateWindow();
    });
    KeysGoToTheBoxShown();
    std::unique_ptr<KeysWait> typedOn;
    QObject::connect(&box, &QDialog::finished, &box, [&typedOn] { typedOn = std::make_unique<KeysWait>(); });
    box.exec();
    box.hide();
    KeepForLateKeys(owned);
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
