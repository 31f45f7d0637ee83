// The Rb-50 and Rb-27ZZ forms on the laptop's screen: every column heading whole on each sheet,
// and the whole Rb-27ZZ table without a horizontal bar.

#include "core/ReportFormFixture.h"
#include "support/GridHeadings.h"

#include "forms/budget/ui/InpRB50Zq.h"
#include "platform/base/ui/ScreenFit.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>

#include <memory>

using namespace pellar;
using namespace pellar::test;

namespace {

// Report-form fixture that also installs screen fitting on the application and replaces the
// plan-entry chooser with one that accepts every entry, so the plan entry the test adds is taken
// without further choice.
class ReportFormsOnScreen : public ReportFormTest
{
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        InstallScreenFit(*qApp);
        setPlanEntryChooser([](const QString &) { return true; });
    }
    void TearDown() override
    {
        // The chooser is reset to an empty function before the base tear-down, so the accepting
        // lambda does not outlive this test.
        setPlanEntryChooser({});
        ReportFormTest::TearDown();
    }
};

TEST_P(ReportFormsOnScreen, Rb50AndRb27ZZShowTheirHeadingsWholeAndRb27ZZItsWholeTable)
{
    // Without a database for this run the test returns early and counts as passed rather than
    // failed.
    if (!m_database)
        return;
    // Each kind adds its own plan entry, opens its report and builds its own form; everything
    // built here is released at the end of the loop body, so the second kind starts afresh.
    for (const QString &kind : {QStringLiteral("RB50"), QStringLiteral("RBZZ")}) {
        SCOPED_TRACE(kind.toStdString());
        addBudgetPartPlanEntry(kind);
        openReport(kind).EnablePartNames();
        auto form = std::make_unique<TfrmInpRB50Zq>(kind, false);
        ASSERT_TRUE(form->PrepareForm());
        form->show();
        QApplication::processEvents();
        // geometry() leaves out the window frame, so the assumed frame margins are added before
        // the rectangle is compared with the screen's available area.
        const QRect outer = form->geometry().marginsAdded(AssumedFrameMargins(form.get()));
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(outer))
            << outer.width() << "x" << outer.height();
        auto *grid = form->findChild<QTableView *>(kind == u"RB50" ? QStringLiteral("GridRB50")
                                                                   : QStringLiteral("GridRBZZ"));
        ASSERT_TRUE(grid);
        // A form with a tab bar named PCtrl is checked sheet by sheet; a form without one must
        // instead show its single grid whole inside ScrollBox1.
        if (auto *sheets = form->findChild<QTabBar *>(QStringLiteral("PCtrl"))) {
            for (int sheet = 0; sheet < sheets->count(); ++sheet) {
                SCOPED_TRACE(sheets->tabText(sheet).toStdString());
                sheets->setCurrentIndex(sheet);
                // Events are processed after switching the sheet so the grid's columns are laid
                // out for that sheet before the headings are measured.
                QApplication::processEvents();
                ExpectHeadingsWhole(grid);
            }
        } else {
            ExpectHeadingsWhole(grid);
            auto *box = form->findChild<QScrollArea *>(QStringLiteral("ScrollBox1"));
            ASSERT_TRUE(box);
            EXPECT_FALSE(box->horizontalScrollBar()->isVisible()) << form->width();
            // The grid's minimum width must fit the viewport, so the whole table shows without
            // horizontal scrolling, not just the headings.
            EXPECT_LE(grid->minimumWidth(), box->viewport()->width());
        }
        // The form is closed and destroyed before m_opening is reset.
        form->close();
        form.reset();
        m_opening.reset();
    }
}

} // namespace

PELLAR_ON_BOTH_BACKENDS(ReportFormsOnScreen);
