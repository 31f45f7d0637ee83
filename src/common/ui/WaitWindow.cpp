/*
 * Keeps one program-wide wait window, made on the first ShowWaitMessage, whose texts nest as a
 * stack. Each show pushes a text, each hide pops one, and the window hides only when the last is
 * gone. While it is shown, the other windows are disabled through DisabledWindows, which records
 * each window with its focused widget and gives the focus back on release. Both public calls turn
 * any exception into false.
 */
#include "common/ui/WaitWindow.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace pellar {

namespace {

QPointer<TfrmCzekajObliczenia> &instance()
{
    // This is a QPointer, so it reads null once the window is deleted, by the post routine or
    // elsewhere.
    static QPointer<TfrmCzekajObliczenia> window;
    return window;
}

// Kept until the program ends; freed while the application object still exists.
void freeWaitWindow()
{
    delete instance().data();
}

void centreOnScreen(QWidget *window)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

} // namespace

bool WaitMessageStack::pop()
{
    if (m_texts.isEmpty())
        return false;
    m_texts.removeLast();
    return true;
}

DisabledWindows::DisabledWindows(const QWidget *except)
{
    // Disabling a window moves its focus, and what that runs may free another window (a message
    // box shown and closed): each is looked at only while it still exists.
    QList<QPointer<QWidget>> windows;
    for (QWidget *window : QApplication::topLevelWidgets())
        windows.append(window);
    for (const QPointer<QWidget> &window : std::as_const(windows)) {
        // Windows already disabled are not recorded, so release enables only windows this object
        // disabled.
        if (!window || window == except || !window->isVisible() || !window->isEnabled())
            continue;
        if (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
            continue;
        // Disabled, a window forgets its focus: the field typed in gets it back as it is enabled
        // (else the keys would go to the window's first field, the report's date).
        QPointer<QWidget> focus = window->focusWidget();
        window->setEnabled(false);
        m_disabled.append(window);
        // The two lists stay parallel: entry i of each belongs to the same window.
        m_focus.append(focus);
    }
}

void DisabledWindows::release()
{
    for (qsizetype i = 0; i < m_disabled.size(); ++i) {
        const QPointer<QWidget> &window = m_disabled.at(i);
        if (!window)
            continue;
        window->setEnabled(true);
        QWidget *focus = m_focus.value(i);
        // Focus goes back only to a widget still inside the window, visible and enabled, and only
        // when the window has no focus widget of its own.
        if (focus && window->isAncestorOf(focus) && focus->isVisible() && focus->isEnabled() && !window->focusWidget())
            focus->setFocus(Qt::OtherFocusReason);
    }
    m_disabled.clear();
    m_focus.clear();
}

TfrmCzekajObliczenia::TfrmCzekajObliczenia(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_lbl(new QLabel(this))
{
    setObjectName(QStringLiteral("frmCzekajObliczenia"));
    setWindowTitle(QStringLiteral("Obliczenia..."));
    setModal(false);
    setCursor(Qt::WaitCursor);
    m_lbl->setObjectName(QStringLiteral("lbl"));
    m_lbl->setAlignment(Qt::AlignCenter);
    m_lbl->setWordWrap(true);
    m_lbl->setText(defaultText());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lbl);
    resize(360, 110);
}

TfrmCzekajObliczenia::~TfrmCzekajObliczenia()
{
    delete m_disabled;
}

QString TfrmCzekajObliczenia::defaultText()
{
    return QStringLiteral("Proszę czekać na zakończenie obliczeń.");
}

QString TfrmCzekajObliczenia::labelText() const
{
    return m_lbl->text();
}

void TfrmCzekajObliczenia::showText(const QString &text)
{
    // An empty text shows the default one, and the default is what is pushed.
    const QString shown = text.isEmpty() ? defaultText() : text;
    m_lbl->setText(shown);
    if (isVisible()) {
        raise();
        activateWindow();
    } else {
        centreOnScreen(this);
        show();
    }
    if (!m_disabled)
        m_disabled = new DisabledWindows(this);
    QApplication::processEvents();
    // Pushed last: show A, show B, then hide leaves A showing, and a second hide hides the window.
    m_stack.push(shown);
}

void TfrmCzekajObliczenia::hideText()
{
    // A hide with nothing shown pops nothing and still hides.
    m_stack.pop();
    if (!m_stack.isEmpty()) {
        m_lbl->setText(m_stack.top());
        raise();
    } else {
        hide();
        delete m_disabled;
        m_disabled = nullptr;
    }
    QApplication::processEvents();
}

TfrmCzekajObliczenia *waitWindow()
{
    return instance().data();
}

bool ShowWaitMessage(const QString &text)
{
    try {
        if (!instance()) {
            instance() = new TfrmCzekajObliczenia();
            // Registered along with the new window; it runs as the application object is
            // destroyed.
            qAddPostRoutine(freeWaitWindow);
        }
        instance()->showText(text);
        return true;
    } catch (...) {
        // Any exception from creating or showing the window gives false instead of leaving the
        // call.
        return false;
    }
}

bool HideWaitMessage()
{
    try {
        if (instance())
            instance()->hideText();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace pellar
