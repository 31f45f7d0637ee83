// Every top-level window on the screen of an office laptop (1366×768): inside the available
// area with its frame, its whole title in the title bar, and a form's scroll area without a
// horizontal bar where the screen has room.

#include "core/ui/VurdRoboczyZq.h"
#include "forms/budget/PorownajOkresyZq.h"
#include "forms/budget/ui/PorownajOkresyZqFrm.h"
#include "platform/base/ui/ScreenFit.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ui/ReportPreviewDialog.h"
#include "shell/Startup.h"
#include "shell/ui/MainForm.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace pellar;

namespace {

class ScreenFit : public ::testing::Test
{
protected:
    void SetUp() override { InstallScreenFit(*qApp); }

    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // The window shown as the program shows it, then measured.
    static void expectFits(QWidget *window)
    {
        SCOPED_TRACE(window->windowTitle().toStdString());
        window->show();
        QApplication::processEvents();
        const QMargins frame = AssumedFrameMargins(window);
        const QRect outer = window->geometry().marginsAdded(frame);
        EXPECT_TRUE(available().contains(outer))
            << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
        const int title = TitleTextWidth(window);
        EXPECT_GE(window->width(), title + kTitleBarButtonsWidth) << window->width() << " for a title of " << title;
        window->close();
    }
};

TEST_F(ScreenFit, TheOffscreenPlatformHasTheLaptopsScreen)
{
    ASSERT_TRUE(QGuiApplication::primaryScreen());
    EXPECT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1366, 768));
}

TEST_F(ScreenFit, EveryWindowOpensInsideTheScreenWithItsWholeTitle)
{
    const std::vector<std::pair<const char *, std::function<std::unique_ptr<QWidget>()>>> windows{
        {"main window", [] { return std::make_unique<TMainForm>(); }},
        {"print preview",
         [] { return std::make_unique<ReportPreviewDialog>(PreparedReport{}, QStringLiteral("Podgląd wydruku")); }},
        {"report choice", [] { return std::make_unique<TfrmWybierzPlanZq>(); }},
        {"period comparison",
         [] {
             static TPorownajOkresyZq data{QSqlDatabase()};
             return std::make_unique<TPorownajOkresyZqFrm>(data, QString());
         }},
    };
    for (const auto &[name, make] : windows) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> window = make();
        expectFits(window.get());
    }
}

// A form wider than it opens (the Rb-27ZZ grid): as wide as its content where the screen has
// room, never wider than the screen.
TEST_F(ScreenFit, AFormsScrollAreaShowsItsContentWholeWhereTheScreenHasRoom)
{
    for (const int contentWidth : {1200, 2400}) {
        SCOPED_TRACE(contentWidth);
        QDialog form;
        form.setWindowTitle(QStringLiteral("Sprawozdanie Rb-27ZZ"));
        auto *layout = new QVBoxLayout(&form);
        auto *area = new QScrollArea(&form);
        auto *content = new QLabel(QStringLiteral("kolumny"));
        content->setMinimumSize(contentWidth, 300);
        area->setWidget(content);
        layout->addWidget(area);
        form.resize(1000, 640);
        form.show();
        QApplication::processEvents();
        const QRect outer = form.geometry().marginsAdded(AssumedFrameMargins(&form));
        EXPECT_TRUE(available().contains(outer)) << outer.width() << "x" << outer.height();
        if (contentWidth < available().width() - 100)
            EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << form.width();
        else
            EXPECT_GT(form.width(), 1000);
    }
}

} // namespace

namespace {

// A dialog placed before it is shown (the log-in prompt in the middle of the screen) stays there.
TEST_F(ScreenFit, AWindowPlacedBeforeShowingStaysWhereItWasPlaced)
{
    QDialog prompt;
    prompt.setWindowTitle(QStringLiteral("Pellar"));
    prompt.resize(300, 90);
    const QPoint placed = available().center() - prompt.rect().center();
    prompt.move(placed);
    prompt.show();
    QApplication::processEvents();
    EXPECT_EQ(prompt.pos(), placed);
}

} // namespace
