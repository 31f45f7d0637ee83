// Every amount an operator may type is read whole on the laptop's screen: in the amount columns of
// every grid form (each row holding the widest amount its field takes) and in every amount field
// (the sums under the grids, the "Ed_" fields), which show a larger sum in a smaller font or, when
// even that does not fit, with the mark of a cut.

#include "core/ReportFormFixture.h"
#include "support/AmountsWhole.h"

#include "core/ui/InputControls.h"
#include "forms/budget/RB50Sums.h"
#include "forms/budget/ui/InpDWZq.h"
#include "forms/budget/ui/InpRB50Zq.h"
#include "forms/plans/RbPlanSections.h"
#include "forms/plans/ui/InpN2Zq.h"
#include "forms/plans/ui/InpUZq.h"
#include "forms/plans/ui/InpZ2Zq.h"
#include "forms/plans/ui/RbPlanFrame.h"
#include "platform/base/ui/ScreenFit.h"
#include "platform/data/MemTableModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace pellar;
using namespace pellar::test;

namespace {

// Checks every grid in the window that is visible, uses a MemTableModel and has at least one
// amount column. It fails when no such grid is found.
void expectGridsWhole(QWidget *window, Money largest)
{
    int grids = 0;
    // A row added to an empty sheet: each its own paragraph, as the report joins them.
    static int added = 0;
    const auto keys = [](MemTable &t) {
        if (MemField par = t.findField(QStringLiteral("PAR")); par.isValid())
            par.setValue(QStringLiteral("9%1").arg(++added % 100, 2, 10, QLatin1Char('0')));
    };
    for (QTableView *grid : window->findChildren<QTableView *>()) {
        auto *model = qobject_cast<MemTableModel *>(grid->model());
        // Grids without a memory table, and hidden ones, are skipped.
        if (!model || !model->table() || !grid->isVisibleTo(window))
            continue;
        bool amounts = false;
        // A grid qualifies as soon as any one of its columns is an amount field.
        for (int c = 0; c < model->columnCount(); ++c)
            amounts = amounts || isAmount(*model->table(), model->column(c).field);
        if (!amounts)
            continue;
        ++grids;
        expectAmountCellsWhole(grid, largest, keys);
    }
    EXPECT_GT(grids, 0) << "no amount grid";
}

// Installs the screen-fit handling and a plan-entry chooser that accepts every entry. TearDown
// clears both hooks before the base fixture ends, so no later test sees them.
class AmountsOnScreen : public ReportFormTest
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
        setRbPlanFrameHook({});
        setPlanEntryChooser({});
        ReportFormTest::TearDown();
    }
    // Opens the report, shows the form and checks the grids on each page of the first tab widget.
    // The amount fields are checked on the first page, and the opened report is released only
    // after the form is destroyed at the end of the inner block.
    template <class Form> void onFixedForm(const QString &kind)
    {
        SCOPED_TRACE(kind.toStdString());
        openReport(kind);
        {
            Form form;
            form.show();
            QApplication::processEvents();
            const QList<QTabWidget *> pages = form.template findChildren<QTabWidget *>();
            // Runs once per tab page, or exactly once when the form has no tab widget.
            for (int page = 0; page < (pages.isEmpty() ? 1 : pages.first()->count()); ++page) {
                if (!pages.isEmpty())
                    pages.first()->setCurrentIndex(page);
                QApplication::processEvents();
                for (QTableView *grid : form.template findChildren<QTableView *>())
                    if (grid->isVisible() && qobject_cast<MemTableModel *>(grid->model()))
                        expectAmountCellsWhole(grid, kLargestTypedAmount);
            }
            if (!pages.isEmpty())
                pages.first()->setCurrentIndex(0);
            QApplication::processEvents();
            expectAmountFieldsWhole(&form, kLargestTypedAmount);
            form.close();
        }
        m_opening.reset();
    }
};

TEST_P(AmountsOnScreen, IncomeAndExpenditureShowEveryAmountWhole)
{
    // Without a database the test returns and counts as passed.
    if (!m_database)
        return;
    for (const QString &kind : {QStringLiteral("D"), QStringLiteral("W")}) {
        SCOPED_TRACE(kind.toStdString());
        openReport(kind);
        auto form = std::make_unique<TfrmInpDWZq>(kind, true, false);
        form->show();
        QApplication::processEvents();
        expectAmountCellsWhole(form->Grid(), kLargestTypedAmount);
        expectAmountFieldsWhole(form.get(), kLargestTypedAmount);
        // The sums typed by hand too.
        if (auto *manual = form->findChild<QWidget *>(QStringLiteral("PanelSumRecznie"))) {
            manual->setVisible(true);
            QApplication::processEvents();
            expectAmountFieldsWhole(manual, kLargestTypedAmount);
        }
        form->close();
        // The form is destroyed before the opened report is released.
        form.reset();
        m_opening.reset();
    }
}

TEST_P(AmountsOnScreen, Rb50AndRb27ZZShowEveryAmountWhole)
{
    if (!m_database)
        return;
    for (const QString &kind : {QStringLiteral("RB50"), QStringLiteral("RBZZ")}) {
        SCOPED_TRACE(kind.toStdString());
        // RBZZ runs with the Wom type Z, and RB50 with G.
        m_context.TYPWom = kind == kRbzzKind ? QStringLiteral("Z") : QStringLiteral("G");
        addBudgetPartPlanEntry(kind);
        openReport(kind).EnablePartNames();
        auto form = std::make_unique<TfrmInpRB50Zq>(kind, false);
        ASSERT_TRUE(form->PrepareForm());
        form->show();
        QApplication::processEvents();
        auto *sheets = form->findChild<QTabBar *>(QStringLiteral("PCtrl"));
        for (int sheet = 0; sheet < (sheets ? sheets->count() : 1); ++sheet) {
            if (sheets)
                sheets->setCurrentIndex(sheet);
            QApplication::processEvents();
            RB50Sums &sums = form->sums();
            // Added rows get the sheet's symbol and part, fixed section codes, and a PAR built
            // from the sheet number in three digits; sheet 0 gives 001. Fields the table lacks are
            // left alone.
            expectAmountCellsWhole(form->Grid(), kRb50LargestAmount, [&sums, sheet](MemTable &t) {
                const QStringList values{sums.sheetSymbol(), sums.sheetPart(), QStringLiteral("750"),
                                         QStringLiteral("75023"),
                                         QStringLiteral("%1").arg(sheet + 1, 3, 10, QLatin1Char('0'))};
                const QStringList fields{QStringLiteral("SYMBOL"), QStringLiteral("KODN"),
                                         QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"),
                                         QStringLiteral("PAR")};
                for (int i = 0; i < fields.size(); ++i)
                    if (MemField f = t.findField(fields[i]); f.isValid())
                        f.setValue(values[i]);
            });
        }
        expectAmountFieldsWhole(form.get(), kRb50LargestAmount);
        form->close();
        form.reset();
        m_opening.reset();
    }
}

TEST_P(AmountsOnScreen, RbPlanReportsShowEveryAmountWhole)
{
    if (!m_database)
        return;
    for (const char *kind : {"RB30", "RB31", "RB32", "RB33"}) {
        SCOPED_TRACE(kind);
        exec(QStringLiteral(
                 "INSERT INTO ZqSPRAWPLAN (ID_Zq,ID_Wom,ROK,KWARTAL,OKRES2,TYPSPR,DZIAL,ROZDZIAL,VAL1) "
                 "VALUES (%1,%2,'24','1',0,'%3','750','75023','3')")
                 .arg(kUnit)
                 .arg(kWom)
                 .arg(QString::fromLatin1(kind)));
        // The highest PODTYP is taken to be the plan row just inserted.
        const int subtype = scalar(QStringLiteral("SELECT MAX(PODTYP) FROM ZqSPRAWPLAN")).toInt();
        (*m_dialogs)->enqueue(Answer::Yes); // start the planned report
        bool ran = false;
        // The hook runs when the plan frame is built. A zero timer defers the checks until the
        // frame's own event loop is running, and ran records that they actually ran.
        setRbPlanFrameHook([&](RbPlanFrame &form) {
            QTimer::singleShot(0, &form, [&] {
                ran = true;
                auto *tabs = form.findChild<QTabWidget *>();
                for (int page = 0; page < (tabs ? tabs->count() : 1); ++page) {
                    if (tabs)
                        tabs->setCurrentIndex(page);
                    QApplication::processEvents();
                    expectGridsWhole(&form, Money::fromGrosze(kPlanAmountBound));
                    // The few fixed rows under a sheet's paragraph rows all show, none behind a bar.
                    for (auto *split : form.findChildren<QSplitter *>()) {
                        // The second widget of each visible splitter holds the fixed rows; a
                        // vertical scroll maximum of 0 means every fixed row fits on screen.
                        auto *fixed = split->isVisible() ? qobject_cast<QTableView *>(split->widget(1)) : nullptr;
                        if (fixed) {
                            EXPECT_EQ(fixed->verticalScrollBar()->maximum(), 0) << fixed->objectName().toStdString();
                        }
                    }
                }
                // The widest amount in every row puts the totals past their bound, which refuses a
                // save (and so the close that saves): closed as "Zamknij bez zapisywania zmian" does.
                form.SaveOnClose = false;
                if (form.isVisible())
                    form.ToolbarButton971()->click();
                if (form.isVisible()) {
                    ADD_FAILURE() << "the form did not close";
                    // As a fallback the dialog is rejected directly, so the open call can return.
                    form.QDialog::done(QDialog::Rejected);
                }
            });
        });
        EXPECT_TRUE(OpenPlanReportForm(QString::fromLatin1(kind), false, subtype));
        EXPECT_TRUE(ran);
        // The hook is cleared so the next kind starts without it.
        setRbPlanFrameHook({});
    }
}

TEST_P(AmountsOnScreen, DebtListsAndFixedFormsShowEveryAmountWhole)
{
    if (!m_database)
        return;
    onFixedForm<TFrmInpZ2Zq>(QStringLiteral("Z"));
    onFixedForm<TFrmInpN2Zq>(QStringLiteral("N"));
    // The report U is checked in the fourth quarter.
    setPeriod(QStringLiteral("4")); // the lost-income report is due in the fourth quarter
    onFixedForm<TFrmInpU2Zq>(QStringLiteral("U"));
}

} // namespace

// Instantiates every AmountsOnScreen test for both backends.
PELLAR_ON_BOTH_BACKENDS(AmountsOnScreen);
