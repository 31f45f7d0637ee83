// The first-start wizard on the laptop's screen: every name of its lists shows whole, with its
// codes beside it, and the window stays inside the screen.

#include "common/ui/WizardNotebook.h"
#include "platform/base/ui/ScreenFit.h"
#include "shell/ui/StartWiz.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace pellar;
using namespace pellar::test;

namespace {

// Fixture for the first-start wizard on each backend: it reads data from the build's data folder
// and installs screen fitting before every test.
class StartWizOnScreen : public BothBackendsTest
{
protected:
    QString dataDir() const override { return QStringLiteral(PELLAR_DATA_DIR); }
    void SetUp() override
    {
        BothBackendsTest::SetUp();
        InstallScreenFit(*qApp);
    }

    // Selects the first row whose first column matches name exactly; with no match it records a
    // non-fatal failure and leaves the selection as it was, so the following Next runs on the old
    // choice.
    static void choose(TfrmStartWiz &wizard, int page, const QString &name)
    {
        QTableWidget *list = wizard.list(page);
        for (int r = 0; r < list->rowCount(); ++r) {
            if (list->item(r, 0)->text() == name) {
                list->setCurrentCell(r, 0);
                return;
            }
        }
        ADD_FAILURE() << "no row " << name.toStdString();
    }

    // Every cell of the list as wide as its text, and every column inside the list's view.
    static void expectWhole(TfrmStartWiz &wizard, int page)
    {
        // Events are processed first so a page just switched to has laid out and sized its columns
        // before anything is measured.
        QApplication::processEvents();
        QTableWidget *list = wizard.list(page);
        ASSERT_GT(list->rowCount(), 0);
        for (int c = 0; c < list->columnCount(); ++c) {
            const QString heading = list->horizontalHeaderItem(c)->text();
            // A column's right edge must lie within the viewport width, so no column is cut off or
            // reached only by scrolling.
            EXPECT_LE(list->columnViewportPosition(c) + list->columnWidth(c), list->viewport()->width())
                << heading.toStdString();
            // Each column must be at least as wide as its heading's size hint and every cell's
            // size hint, so neither heading nor any name is elided.
            EXPECT_GE(list->columnWidth(c), list->horizontalHeader()->sectionSizeHint(c)) << heading.toStdString();
            for (int r = 0; r < list->rowCount(); ++r) {
                const QModelIndex cell = list->model()->index(r, c);
                EXPECT_GE(list->columnWidth(c), list->sizeHintForIndex(cell).width())
                    << heading.toStdString() << ": " << cell.data().toString().toStdString();
            }
        }
        // frameGeometry() already includes the frame, so it is compared with the available area
        // unchanged.
        const QRect outer = wizard.frameGeometry();
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(outer))
            << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
    }
};

TEST_P(StartWizOnScreen, EveryNameOfTheListsShowsWhole)
{
    TfrmStartWiz wizard;
    wizard.show();
    QApplication::processEvents();
    wizard.btnNext()->click(); // a commune
    // Each Next must land on the expected page before that page's list is checked, or the later
    // checks would measure the wrong list.
    ASSERT_EQ(wizard.book()->PageIndex(), PageProvince);
    expectWhole(wizard, PageProvince);
    choose(wizard, PageProvince, QStringLiteral("MAŁOPOLSKIE"));
    wizard.btnNext()->click();
    ASSERT_EQ(wizard.book()->PageIndex(), PageCounty);
    expectWhole(wizard, PageCounty);
    choose(wizard, PageCounty, QStringLiteral("krakowski"));
    wizard.btnNext()->click();
    ASSERT_EQ(wizard.book()->PageIndex(), PageCommune);
    expectWhole(wizard, PageCommune);
    // Only the presence of this long name is checked here; its width was already checked by
    // expectWhole on the commune page.
    EXPECT_GT(wizard.list(PageCommune)->findItems(QStringLiteral("Igołomia-Wawrzeńczyce"), Qt::MatchExactly).size(), 0);
}

PELLAR_ON_BOTH_BACKENDS(StartWizOnScreen);

} // namespace
