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
#include "shell/ui/HelpWindow.h"
#include "shell/ui/MainForm.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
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

// A print preview of a report's pages and the help window, each opened over a report form that
// stands low on the screen (a modal form, as the program shows one): inside the screen, frame and
// title bar included, wherever the form stands.
TEST_F(ScreenFit, PreviewAndHelpOverAFormStayInsideTheScreen)
{
    PreparedReport report;
    report.pages << ReportPreparedPage{QSizeF(297, 210), {}} << ReportPreparedPage{QSizeF(210, 297), {}};
    for (const QPoint formAt : {QPoint(300, 330), QPoint(0, 0), QPoint(700, 40)}) {
        SCOPED_TRACE(std::to_string(formAt.x()) + "," + std::to_string(formAt.y()));
        QDialog form;
        form.setWindowTitle(QStringLiteral("Rb-28S - Szkoła"));
        form.resize(820, 400);
        form.move(formAt);
        form.setModal(true);
        form.show();
        QApplication::processEvents();
        {
            SCOPED_TRACE("print preview");
            ReportPreviewDialog preview(report, QStringLiteral("Rb-28S"), &form);
            QTimer::singleShot(0, &preview, [&preview] {
                const QRect outer = preview.geometry().marginsAdded(AssumedFrameMargins(&preview));
                EXPECT_TRUE(available().contains(outer))
                    << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
                EXPECT_TRUE(preview.testAttribute(Qt::WA_Moved));
                preview.reject();
            });
            preview.exec();
        }
        {
            SCOPED_TRACE("help");
            HelpWindow *help = HelpWindow::instance();
            help->setParent(&form, Qt::Window);
            help->show();
            QApplication::processEvents();
            const QRect outer = help->geometry().marginsAdded(AssumedFrameMargins(help));
            EXPECT_TRUE(available().contains(outer))
                << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
            // Placed by the program: a window system left to place a window of another centres it
            // over that window, whatever the screen's edge.
            EXPECT_TRUE(help->testAttribute(Qt::WA_Moved));
            help->setParent(nullptr);
            help->close();
            QApplication::processEvents();
        }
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
