/*
 * Checks the report-choice dialog and the plan-entry prompt. Each report kind must reveal only its
 * own grid among the three. Pressing OK or Cancel on the modal prompt decides what ChoosePlanEntry
 * returns.
 */
#include "core/dmSprawZq_RB.h"
#include "core/ui/VurdRoboczyZq.h"

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pellar;

namespace {

// Presses the button of the modal dialog once it is shown.
void pressLater(const QString &buttonName)
{
    // A zero-delay single shot runs only once control reaches an event loop, here the one the
    // modal dialog opens, so the dialog already exists when the lambda looks it up.
    QTimer::singleShot(0, [buttonName] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto *button = dialog->findChild<QPushButton *>(buttonName);
        ASSERT_NE(button, nullptr);
        button->click();
    });
}

} // namespace

TEST(VurdRoboczyZq, OneGridPerKind)
{
    struct Case
    {
        const char *kind;
        const char *grid;
    };
    for (const Case &c : {Case{"RB50", "GridRbBP"}, Case{"RBZZ", "GridRbBP"}, Case{"PRBZ", "GridRBGJ"},
                          Case{"PRBN", "GridRBGJ"}, Case{"RB31", "GridRb3x"}}) {
        TfrmWybierzPlanZq dialog;
        dialog.showGridFor(QString::fromLatin1(c.kind));
        // Exactly one grid is visible per kind: "PRBZ" shows GridRBGJ, while GridRb3x and GridRbBP
        // stay hidden.
        for (QTableView *grid : {dialog.GridRb3x(), dialog.GridRbBP(), dialog.GridRBGJ()})
            EXPECT_EQ(!grid->isHidden(), grid->objectName() == QLatin1String(c.grid)) << c.kind;
    }
    TfrmWybierzPlanZq dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Wybierz sprawozdanie do edycji"));
}

TEST(VurdRoboczyZq, OkConfirmsAndCancelRefuses)
{
    ASSERT_TRUE(AcquireStoreRB());
    pressLater(QStringLiteral("OKBtn"));
    EXPECT_TRUE(ChoosePlanEntry(QStringLiteral("RB30")));
    pressLater(QStringLiteral("CancelBtn"));
    EXPECT_FALSE(ChoosePlanEntry(QStringLiteral("RB50")));
    EXPECT_FALSE(StoreRB()->PartNamesEnabled()); // switched off again after the dialog
    ReleaseStoreRB();
}
