// The plan-of-reports editor driven as an operator would: opened by the new-period wizard, an
// entry added with the lists, a marked entry keeping the window open until it is cancelled.

#include "registry/dmSprawPlanZq.h"
#include "registry/ui/NewPeriodWizard.h"
#include "registry/ui/ReportPlanEditor.h"
#include "shell/HelpTopics.h"

#include "RegistryFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

#include <functional>

using namespace pellar;
using namespace pellar::test;

namespace {

// Runs the step on the modal window that the next exec() opens (the wizard first, then the editor).
void onModal(const std::function<bool(QWidget *)> &step)
{
    // The zero-delay timer fires only once the event loop runs, which happens inside the exec()
    // that the caller starts next, so a step must be queued before the call that opens its window.
    QTimer::singleShot(0, [step] {
        QWidget *w = QApplication::activeModalWidget();
        // A step returns false when the modal window up is not the one it handles, or when no
        // modal window is up yet. It is then queued again and retried on each later pass of the
        // event loop until it accepts a window.
        if (!w || !step(w))
            onModal(step); // not shown yet
    });
}

// Picks the first non-empty item whose text begins with the prefix, the way an operator picks from
// the list.
void choose(QComboBox *combo, const QString &startsWith)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (!combo->itemText(i).isEmpty() && combo->itemText(i).startsWith(startsWith)) {
            combo->setCurrentIndex(i);
            // setCurrentIndex does not emit activated, which is the signal a user's choice sends,
            // so it is emitted by hand to run whatever handles that choice.
            Q_EMIT combo->activated(i);
            return;
        }
    }
    // A missing item fails the test but lets the step go on, so the window is still closed and the
    // test's own exec() returns.
    ADD_FAILURE() << "no item " << startsWith.toStdString();
}

// With PELLAR_SHOT_DIR set the window is kept as a picture there.
void keepPicture(QWidget *w, const char *name)
{
    // Unset or empty, the variable means no picture is saved.
    const QString dir = qEnvironmentVariable("PELLAR_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(QLatin1String(name)));
}

// The first period, 2004 I kwartał, opened through the wizard without going on to the plan.
bool openFirstQuarterWithoutThePlan()
{
    onModal([](QWidget *w) {
        auto *wizard = qobject_cast<TfrmNowyOkres *>(w);
        if (!wizard)
            return false;
        wizard->eRok->setValue(2004);
        wizard->cOkres->setCurrentIndex(0);
        // With the plan box cleared, finishing the wizard opens only the period, so the editor is
        // then opened on its own by OpenReportPlanEditor.
        wizard->chkPlanRb->setChecked(false);
        // The first click goes to the summary page and the second finishes the wizard.
        wizard->btnNext->click();
        wizard->btnNext->click();
        return true;
    });
    // The queued step runs inside this call, on the wizard that it opens.
    return OpenNewPeriodWizard(true);
}

using ReportPlanEditorTest = RegistryTest;

TEST(ReportPlanEditorHelp, TopicHasItsPage)
{
    EXPECT_TRUE(HelpPageFile(QStringLiteral("4.2.3.1 Wykaz sprawozdań"), true)
                    .endsWith(QStringLiteral("wykaz-sprawozdan.html")));
}

TEST_P(ReportPlanEditorTest, WizardOpensTheEditorAndAnEntryIsAddedWithTheLists)
{
    if (!m_ready)
        return;
    grant(kRightModifyReports);
    // The single unit becomes the editor's current unit, which is checked on the unit list below.
    addUnit(1, QStringLiteral("Szkoła Podstawowa nr 1"), QStringLiteral("351556080"), QDate(2002, 1, 1));

    bool editorSeen = false;
    onModal([](QWidget *w) {
        auto *wizard = qobject_cast<TfrmNowyOkres *>(w);
        if (!wizard)
            return false;
        wizard->eRok->setValue(2004);
        wizard->cOkres->setCurrentIndex(0); // I kwartał
        // The plan box is checked by default, so finishing the wizard goes on to the editor.
        EXPECT_TRUE(wizard->chkPlanRb->isChecked());
        wizard->btnNext->click();
        wizard->btnNext->click();
        return true;
    });
    // This step is queued together with the wizard's and fires on the same pass. It keeps
    // returning false, and so keeps retrying, until the editor replaces the wizard as the modal
    // window.
    onModal([this, &editorSeen](QWidget *w) {
        auto *editor = qobject_cast<TfrmSprawPlanZq *>(w);
        if (!editor)
            return false;
        editorSeen = true;
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("Wykaz sprawozdań"));
        EXPECT_EQ(editor->lcJednostka->currentText(), QStringLiteral("Szkoła Podstawowa nr 1"));
        EXPECT_EQ(editor->pgSprawPlan->currentIndex(), int(TabRb30));
        EXPECT_EQ(editor->edSymbol->text(), QStringLiteral("100"));
        EXPECT_FALSE(editor->lcDzial->isEnabled());

        // Add is a toggle: while it is checked, delete is disabled and the division list is
        // enabled, as the next checks show.
        editor->BtnAdd->click();
        EXPECT_TRUE(editor->BtnAdd->isChecked());
        EXPECT_FALSE(editor->btnDelete->isEnabled());
        EXPECT_TRUE(editor->lcDzial->isEnabled());
        choose(editor->lcDzial, QStringLiteral("801"));
        choose(editor->lcRozdzial, QStringLiteral("80101"));
        // A tab change is refused while adding.
        editor->pgSprawPlan->setCurrentIndex(TabRb31);
        EXPECT_EQ(editor->pgSprawPlan->currentIndex(), int(TabRb30));
        EXPECT_EQ(m_dialogs->texts().value(0), kPlanFinishBeforeTabChange);
        // The queued answer is for the question that the accept button raises.
        m_dialogs->enqueue(Answer::Yes);
        editor->btnAccept->click();
        EXPECT_FALSE(editor->BtnAdd->isChecked());
        EXPECT_EQ(editor->grid->model()->rowCount(), 1);
        // Column 2 holds the chapter chosen above.
        EXPECT_EQ(editor->grid->model()->index(0, 2).data().toString(), QStringLiteral("80101"));
        keepPicture(editor, "plan-editor.png");
        editor->btnClose->click();
        return true;
    });
    ASSERT_TRUE(OpenNewPeriodWizard(true));
    EXPECT_TRUE(editorSeen);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqSPRAWPLAN where TYPSPR='RB30' and DZIAL='801'")),
              1);
    // Closing planned the entry's report; the window's resources are gone.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqSPRAWAKT where TYPSPR='RB30' and WERSJA=-1")), 1);
    // The plan module is null once the editor has closed, and the main window's unit view is no
    // longer filtered.
    EXPECT_EQ(PlanModule(), nullptr);
    EXPECT_FALSE(dtmMainZq().period().rxqrZqObs().isFiltered());
}

TEST_P(ReportPlanEditorTest, MarkedEntryKeepsTheWindowOpenUntilCancelled)
{
    if (!m_ready)
        return;
    grant(kRightModifyReports);
    addUnit(1, QStringLiteral("Szkoła Podstawowa nr 1"), QStringLiteral("351556080"), QDate(2002, 1, 1));
    // With the dictionary emptied, 'Gminy' is its only name, so the entry's VAL1 '1' can only show
    // as 'Gminy'.
    execSql(mainDatabase(), QStringLiteral("delete from S_DDP")); // the test's own dictionary
    execSql(mainDatabase(),
            QStringLiteral("insert into S_DDP (PT, NAZWA, NAZWASKROT) values ('1', 'Gminy', 'Gm')"));
    execSql(mainDatabase(),
            QStringLiteral(
                "insert into ZqSPRAWPLAN (ID_Zq, ID_Wom, ROK, KWARTAL, OKRES2, TYPSPR, VAL1) values (1, %1, "
                "'04', '1', 0, 'PRBN', '1')")
                .arg(kTestWom));
    ASSERT_TRUE(openFirstQuarterWithoutThePlan());

    bool stayed = false;
    onModal([this, &stayed](QWidget *w) {
        auto *editor = qobject_cast<TfrmSprawPlanZq *>(w);
        if (!editor)
            return false;
        editor->pgSprawPlan->setCurrentIndex(TabPRBN);
        EXPECT_EQ(editor->grid->model()->rowCount(), 1);
        EXPECT_EQ(editor->grid->model()->index(0, 1).data().toString(), QStringLiteral("Gminy"));
        // Delete is also a toggle; it marks the entry, which shows 'T' in column 2.
        editor->btnDelete->click();
        EXPECT_TRUE(editor->btnDelete->isChecked());
        EXPECT_EQ(editor->grid->model()->index(0, 2).data().toString(), QStringLiteral("T"));
        keepPicture(editor, "plan-editor-marked.png");
        m_dialogs->clear();
        editor->btnClose->click();
        // Read right after the click: the window must still be visible, because closing is refused
        // while an entry is marked.
        stayed = editor->isVisible();
        EXPECT_EQ(m_dialogs->texts(), QStringList{kPlanFinishBeforeClose});
        // Cancel clears the mark, after which the second close goes through.
        editor->btnCancel->click();
        EXPECT_FALSE(editor->btnDelete->isChecked());
        EXPECT_TRUE(editor->grid->model()->index(0, 2).data().toString().isEmpty());
        editor->btnClose->click();
        return true;
    });
    EXPECT_TRUE(OpenReportPlanEditor());
    EXPECT_TRUE(stayed);
    // No row keeps TYMCZ 'T', so the cancelled mark was not stored.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqSPRAWPLAN where TYMCZ='T'")), 0);
}

// The editor opens on the unit chosen in the main window and leaves the main window on it; no
// list of the window runs off the screen.
TEST_P(ReportPlanEditorTest, OpensOnTheMainWindowsUnitAndKeepsItsListsOnTheScreen)
{
    if (!m_ready)
        return;
    grant(kRightModifyReports);
    // Forty units with long names give each list many wide items. The id is padded to two digits,
    // so id 7 gives "07" in the name and the REGON "351556007".
    for (int id = 1; id <= 40; ++id)
        addUnit(id, QStringLiteral("Jednostka organizacyjna numer %1 o bardzo długiej nazwie, która zajmuje dużo miejsca "
                                   "w każdej liście wyboru i na ekranie")
                        .arg(id, 2, 10, QLatin1Char('0')),
                QStringLiteral("3515560%1").arg(id, 2, 10, QLatin1Char('0')), QDate(2002, 1, 1));
    ASSERT_TRUE(openFirstQuarterWithoutThePlan());
    dtmMainZq().period().SelectUnit(27);
    ASSERT_EQ(dtmMainZq().MemMain().fieldByName(QStringLiteral("ID_Zq")).asInteger(), 27);

    int shownUnit = 0;
    onModal([&shownUnit](QWidget *w) {
        auto *editor = qobject_cast<TfrmSprawPlanZq *>(w);
        if (!editor)
            return false;
        // The unit list's item data is the unit's ID_Zq, which is compared with the 27 selected
        // above.
        shownUnit = editor->lcJednostka->currentData().toInt();
        const QRect screen = editor->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(editor->frameGeometry())) << "window";
        keepPicture(editor, "plan-editor-long-names.png");
        for (QComboBox *combo : {editor->lcJednostka, editor->lcDzial, editor->lcRozdzial, editor->lcSymbol,
                                 editor->LkupComboCzescB, editor->LkupComboGrJedn}) {
            // Some lists stay disabled until an entry is added, and a disabled combo does not pop
            // up, so each one is enabled first.
            combo->setEnabled(true);
            combo->showPopup();
            // The popup is measured through its view's window, which is the frame that actually
            // appears on the screen.
            const QRect popup = combo->view()->window()->geometry();
            EXPECT_TRUE(screen.contains(popup)) << combo->objectName().toStdString() << " " << popup.x() << ","
                                                << popup.y() << " " << popup.width() << "x" << popup.height();
            combo->hidePopup();
        }
        editor->btnClose->click();
        return true;
    });
    EXPECT_TRUE(OpenReportPlanEditor());
    EXPECT_EQ(shownUnit, 27);
    // The main window is still on unit 27 after the editor closes.
    EXPECT_EQ(dtmMainZq().MemMain().fieldByName(QStringLiteral("ID_Zq")).asInteger(), 27);
}

PELLAR_ON_BOTH_BACKENDS(ReportPlanEditorTest);

} // namespace
