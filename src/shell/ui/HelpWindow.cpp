/*
 * Shows HTML help pages in a single help window that is created on first use and deleted when it
 * closes. A guarded static pointer finds the existing window or tells that it is gone. The browser
 * loads pages and pictures, and follows links, only inside the help folder. ShowHelpTopic turns a
 * topic into a page file, makes the active modal widget the window's parent, then shows the page
 * and raises the window.
 */
#include "shell/ui/HelpWindow.h"

#include "platform/base/Dialogs.h"
#include "shell/HelpTopics.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace pellar {

namespace {

QPointer<HelpWindow> &helpWindow()
{
    // QPointer turns null when the window deletes itself on close, so instance() then creates a
    // new one.
    static QPointer<HelpWindow> window;
    return window;
}

bool insideFolder(const QUrl &url, const QString &folder)
{
    if (!url.isLocalFile())
        return false;
    // Canonical paths resolve ".." and links and are empty for paths that do not exist, so a
    // missing file or folder is always outside.
    const QString root = QDir(folder).canonicalPath();
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    // The trailing "/" keeps a sibling folder with the same prefix from matching, and also rejects
    // the folder itself.
    return !root.isEmpty() && !path.isEmpty() && path.startsWith(root + QLatin1Char('/'));
}

// Loads pages and pictures only from the help folder.
class HelpBrowser : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl &name) override
    {
        // Relative names are resolved against the current page; anything outside the help folder
        // loads as an empty variant.
        const QUrl url = source().resolved(name);
        if (!insideFolder(url, HelpFolder()))
            return {};
        return QTextBrowser::loadResource(type, url);
    }
};

} // namespace

void ShowHelpTopic(const QString &topic, bool stripNumber)
{
    const QString file = HelpPageFile(topic, stripNumber);
    // An empty file name means no page was found for the topic, so only a message is shown.
    if (file.isEmpty()) {
        showPlain(QStringLiteral("Brak zainstalowanego HTML Help"), QStringLiteral("help.notInstalled"));
        return;
    }
    HelpWindow *window = HelpWindow::instance();
    // A modal window blocks every window but its own: help asked for from one belongs to it, so
    // its buttons and links answer while the modal window is open.
    QWidget *owner = QApplication::activeModalWidget();
    // Reparenting happens only when the owner changes. setParent hides the widget and may move it,
    // so the geometry is saved first and restored afterwards, and show() follows below. With no
    // modal widget the owner is null and the window becomes top-level again.
    if (window->parentWidget() != owner) {
        const QRect place = window->geometry();
        window->setParent(owner, Qt::Window);
        window->setGeometry(place);
    }
    window->showPage(file);
    window->show();
    window->raise();
    window->activateWindow();
}

void CloseHelpWindow()
{
    if (HelpWindow *window = HelpWindow::current())
        window->close();
}

HelpWindow *HelpWindow::current()
{
    // Unlike instance(), this never creates a window, so closing help when none is open does
    // nothing.
    return helpWindow();
}

HelpWindow *HelpWindow::instance()
{
    if (!helpWindow())
        helpWindow() = new HelpWindow;
    return helpWindow();
}

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window), m_browser(new HelpBrowser(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // An open help window must not keep the program running after its main window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Pomoc"));
    resize(760, 560);

    auto *back = new QPushButton(QStringLiteral("<< &Wstecz"), this);
    auto *forward = new QPushButton(QStringLiteral("Dal&ej >>"), this);
    auto *home = new QPushButton(QStringLiteral("&Spis treści"), this);
    auto *close = new QPushButton(QStringLiteral("&Zamknij"), this);
    back->setEnabled(false);
    forward->setEnabled(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addWidget(home);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);

    // With automatic link opening off, every click goes through the check below, and links outside
    // the help folder are ignored.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) {
        const QUrl url = m_browser->source().resolved(link);
        if (insideFolder(url, HelpFolder()))
            m_browser->setSource(url);
    });
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Pomoc") : QStringLiteral("Pomoc - ") + title);
    });
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    // The contents page is whatever HelpPageFile returns for an empty topic with stripNumber set.
    connect(home, &QPushButton::clicked, this, [this] { showPage(HelpPageFile(QString(), true)); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Closing on quit also deletes the window, because of WA_DeleteOnClose.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &QWidget::close);
}

void HelpWindow::showPage(const QString &file)
{
    // An empty file name leaves the current page in place.
    if (!file.isEmpty())
        m_browser->setSource(QUrl::fromLocalFile(file));
}

} // namespace pellar
