#include "platform/base/ui/ScreenFit.h"

#include "platform/base/ui/AppFilter.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

namespace pellar {

namespace {

const char *const kFitted = "pellarScreenFitted";

bool isFittedKind(const QWidget *w)
{
    if (!w->isWindow())
        return false;
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return true;
    default:
        return false; // pop-ups, tool tips, splash screens, the desktop
    }
}

class ScreenFitFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (isFittedKind(w) && !w->property(kFitted).toBool()) {
                w->setProperty(kFitted, true);
                FitToScreen(w);
            }
        }
        return false;
    }
};

// How much wider the window must be for its widest scroll area to show its content whole.
int scrollAreaShortfall(QWidget *window)
{
    int shortfall = 0;
    for (QScrollArea *area : window->findChildren<QScrollArea *>()) {
        QWidget *content = area->widget();
        if (!content || !area->isVisibleTo(window))
            continue;
        // a content's own minimum width counts too: a grid as wide as its columns sets one
        const int wanted = std::max({content->minimumSizeHint().width(), content->sizeHint().width(),
                                     content->minimumWidth()});
        int room = area->viewport()->width();
        if (area->verticalScrollBar() && area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            room -= area->verticalScrollBar()->sizeHint().width();
        shortfall = std::max(shortfall, wanted - room);
    }
    return shortfall;
}

void setWidth(QWidget *w, int width)
{
    if (w->minimumWidth() == w->maximumWidth())
        w->setFixedWidth(width); // a window of fixed size keeps it fixed
    else if (w->minimumWidth() > width)
        w->setMinimumWidth(width);
    else if (w->maximumWidth() < width)
        w->setMaximumWidth(width);
}

void setHeight(QWidget *w, int height)
{
    if (w->minimumHeight() == w->maximumHeight())
        w->setFixedHeight(height);
    else if (w->minimumHeight() > height)
        w->setMinimumHeight(height);
}

} // namespace

int TitleTextWidth(const QWidget *window)
{
    // window managers mostly set titles in a bold face of the desktop's size
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window->windowTitle());
}

QMargins AssumedFrameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins known(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                         frame.bottom() - inner.bottom());
    if (!known.isNull())
        return known;
    // Not decorated yet: a title bar and a thin border.
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return QMargins(4, std::max(title, 30), 4, 4);
}

void FitToScreen(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    if (window->isMaximized() || window->isFullScreen())
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = AssumedFrameMargins(window);
    const int maxWidth = area.width() - frame.left() - frame.right();
    const int maxHeight = area.height() - frame.top() - frame.bottom();

    QSize size = window->size();
    if (window->layout())
        window->layout()->activate();
    size = size.expandedTo(window->minimumSize());
    // the whole title in the title bar
    const int titleWidth = TitleTextWidth(window) + kTitleBarButtonsWidth;
    size.setWidth(std::max(size.width(), titleWidth));
    // the content of a scroll area whole, where the screen has room
    size.setWidth(size.width() + std::max(0, scrollAreaShortfall(window)));
    size = size.boundedTo(QSize(maxWidth, maxHeight));

    if (size.width() != window->width())
        setWidth(window, size.width());
    if (size.height() != window->height())
        setHeight(window, size.height());
    if (size != window->size())
        window->resize(size);

    // Inside the area, frame included.
    QRect outer(window->pos(), size + QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
    // A window of another (a preview, the help over a report form) that the program did not place
    // is centred over that window here, and so placed: left to the window system, it is centred
    // over it wherever the screen's edge is (past the bottom of a laptop's screen).
    const QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const bool placeHere = owner && owner->isVisible() && !window->testAttribute(Qt::WA_Moved);
    if (placeHere)
        outer.moveCenter(owner->frameGeometry().center());
    if (outer.right() > area.right())
        outer.moveRight(area.right());
    if (outer.bottom() > area.bottom())
        outer.moveBottom(area.bottom());
    if (outer.left() < area.left())
        outer.moveLeft(area.left());
    if (outer.top() < area.top())
        outer.moveTop(area.top());
    if (placeHere || outer.topLeft() != window->pos())
        window->move(outer.topLeft());
}

void InstallScreenFit(QApplication &app)
{
    InstallAppFilterOnce<ScreenFitFilter>(app, QStringLiteral("pellarScreenFit"));
}

} // namespace pellar
