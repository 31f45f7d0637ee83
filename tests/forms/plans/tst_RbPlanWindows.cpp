// The financial-plan forms on the offscreen platform, on each back end, opened as the main window
// opens them: typed rows, control numbers and totals, save, verification, approval, correction,
// the versions band, deletion and the printout. Answers come from the scripted dialogs.
// PELLAR_SCREENSHOT_DIR set: every form is also saved there as a picture.

#include "core/ReportFormFixture.h"
#include "forms/plans/FormTestSupport.h"

#include "core/ClassificationChecks.h"
#include "core/ui/InputControls.h"
#include "forms/plans/ui/RbPlanFrame.h"
#include "platform/data/MemTableModel.h"
#include "platform/report/ui/ReportPreviewDialog.h"
#include "shell/AppConfig.h"
#include "support/PreviewText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace pellar;
using namespace pellar::test;

namespace {

// Sends only a key press, never a release, straight to the given widget whatever holds the focus.
// The text defaults to empty, so it suits keys that type nothing, such as Insert, Return, Escape,
// F5 and Delete.
void key(QWidget *w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
{
    // The event lives on the stack because sendEvent delivers it at once and does not take it
    // over; the handlers have run by the time the function returns.
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &press);
}

// The grids of these forms are taken to carry a MemTableModel; static_cast does no check at run
// time, so the helpers below work only with such grids.
MemTableModel *modelOf(QTableView *g)
{
    return static_cast<MemTableModel *>(g->model());
}

// What an operator types into a cell: the grid's current cell moves there and the text goes in.
void type(QTableView *g, int row, const QString &field, const QString &text)
{
    // Focus and the current cell are set before the write, so whatever the form does on entering a
    // grid or moving its cursor runs as it would for an operator.
    MemTableModel *m = modelOf(g);
    const QModelIndex index = m->index(row, m->columnOfField(field));
    g->setFocus();
    g->setCurrentIndex(index);
    // The text goes in through setData, not through an editor. ASSERT_TRUE inside this void helper
    // ends only the helper on failure, and the model's errorString is printed with the failure.
    ASSERT_TRUE(m->setData(index, text)) << m->errorString().toStdString();
}

// Reads the model's EditRole text for a field, which is what the checks compare, e.g. "160,00" for
// an amount.
QString cell(QTableView *g, int row, const QString &field)
{
    MemTableModel *m = modelOf(g);
    return m->index(row, m->columnOfField(field)).data(Qt::EditRole).toString();
}

// Rb-30's income sheet given two rows, 083 (100,00) and 097 (50,00), each ended by Enter: the row
// Enter opened after them is left open and empty.
void typeTwoIncomeRows(QTableView *a)
{
    key(a, Qt::Key_Insert);
    type(a, 0, QStringLiteral("PAR"), QStringLiteral("083"));
    type(a, 0, QStringLiteral("PAR4"), QStringLiteral("0"));
    type(a, 0, QStringLiteral("R1"), QStringLiteral("100,00"));
    type(a, 0, QStringLiteral("R5"), QStringLiteral("0"));
    key(a, Qt::Key_Return);
    type(a, 1, QStringLiteral("PAR"), QStringLiteral("097"));
    type(a, 1, QStringLiteral("PAR4"), QStringLiteral("0"));
    type(a, 1, QStringLiteral("R1"), QStringLiteral("50,00"));
    type(a, 1, QStringLiteral("R5"), QStringLiteral("0"));
    key(a, Qt::Key_Return);
}

// Keys as the operator types them: each to the widget that has the focus when it comes ("\t" is
// Tab, "v" Down, "h" Home, "e" End, ">" Right, "<" Shift+Tab).
void keys(const QString &script)
{
    // Pending events are handled before each character, so focus moved by the previous key (an
    // editor opened by a digit, a cell left by Tab) is in place when the next key is sent.
    for (const QChar c : script) {
        QApplication::processEvents();
        QWidget *to = QApplication::focusWidget();
        // With no focus widget the rest of the script is dropped silently. A test sees this only
        // through its later checks.
        if (!to)
            return;
        // Characters that are not mapped below use their code as the key: digits and the comma
        // match Qt's key codes for them, and the character itself is the typed text.
        int k = int(c.unicode());
        Qt::KeyboardModifiers mods = Qt::NoModifier;
        QString text(c);
        if (c == u'\t') {
            k = Qt::Key_Tab;
        } else if (c == u'<') {
            // Shift+Tab arrives in Qt as Key_Backtab with the Shift modifier, so it is sent the
            // same way here. Navigation keys carry no text, so they cannot be typed into a cell as
            // characters.
            k = Qt::Key_Backtab;
            mods = Qt::ShiftModifier;
            text.clear();
        } else if (c == u'v') {
            k = Qt::Key_Down;
            text.clear();
        } else if (c == u'h') {
            k = Qt::Key_Home;
            text.clear();
        } else if (c == u'e') {
            k = Qt::Key_End;
            text.clear();
        } else if (c == u'>') {
            k = Qt::Key_Right;
            text.clear();
        }
        // The press goes to the widget focused before the key.
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods, text);
        // The press may have moved the focus (Tab to another cell, a digit opening an editor), so
        // the release goes to the widget focused now, or back to the press's target when nothing
        // is focused.
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : to, &release);
    }
    QApplication::processEvents();
}

// A click on a cell, as the window system delivers it.
void click(QTableView *g, int row, const QString &field)
{
    // visualRect is in the viewport's coordinates, which is also where QAbstractItemView takes its
    // mouse events, so the centre point is used unchanged for the local position.
    const QPoint at = g->visualRect(modelOf(g)->index(row, modelOf(g)->columnOfField(field))).center();
    // The press gives the focus first (the window system's press does so in QApplication).
    g->setFocus(Qt::MouseFocusReason);
    // As the window system reports them, the press carries the left button in its buttons and the
    // release carries none.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, g->viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // Mouse events go to the viewport, not the view, because an item view handles clicks on
        // its viewport.
        QApplication::sendEvent(g->viewport(), &e);
    }
    QApplication::processEvents();
}

// Whether the keys go to the grid (to it or its open cell): its cursor is then the lit one.
bool holdsKeys(QTableView *g)
{
    // The cell editor a grid opens is a child of the grid, so a focused editor counts as the grid
    // holding the keys.
    QWidget *focus = QApplication::focusWidget();
    return focus && (focus == g || g->isAncestorOf(focus));
}

// The field of the grid's current cell.
QString currentField(QTableView *g)
{
    // Gives an empty string when the grid has no current cell; otherwise the field of the model
    // column under the cursor.
    return g->currentIndex().isValid() ? modelOf(g)->column(g->currentIndex().column()).field : QString();
}

// A script run on a freshly opened form of the kind.
struct PlanCase
{
    // Shown by SCOPED_TRACE, so a failure names the case it came from.
    const char *name;
    // The report kind handed to runForm, e.g. "RB30", read as Latin-1.
    const char *kind;
    // Runs inside runForm's hook on the opened form; runCases then sets SaveOnClose to false after
    // it.
    std::function<void(RbPlanFrame &)> script;
};

// Parameterised by back end through TEST_P and the macro at the end. Each test opens forms through
// a hook installed on RbPlanFrame and answers the form's questions from queued dialog answers.
class PlanWindowsTest : public ReportFormTest
{
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        // Without a database from the base set-up, the printing preparation below is not done.
        if (!m_database)
            return;
        printFromShippedTemplates();
    }
    void TearDown() override
    {
        // Hooks capture locals of a test by reference; clearing the hook keeps a form opened after
        // the test from calling into those dead locals.
        setRbPlanFrameHook({});
        ReportFormTest::TearDown();
    }

    // Inserts the plan record the form is opened from: the fixture's unit, year '24', the given
    // quarter and kind, section 750, chapter 75023 and VAL1 '3'. Those are the values the Rb-30
    // test later reads back from the form's header fields and adds up into the control number.
    int addPlan(const QString &kind, const QString &okres)
    {
        exec(QStringLiteral(
                 "INSERT INTO ZqSPRAWPLAN (ID_Zq,ID_Wom,ROK,KWARTAL,OKRES2,TYPSPR,DZIAL,ROZDZIAL,VAL1) "
                 "VALUES (%1,%2,'24','%3',0,'%4','750','75023','3')")
                 .arg(kUnit)
                 .arg(kWom)
                 .arg(okres, kind));
        // PODTYP is not in the insert's column list, so the record's value comes from the
        // database; taking the maximum relies on the new record holding the largest one.
        return scalar(QStringLiteral("SELECT MAX(PODTYP) FROM ZqSPRAWPLAN")).toInt();
    }

    // Opens the form as "Otwórz sprawozdanie" does and runs the script once it is up.
    void runForm(const QString &kind, const QString &okres, const std::function<void(RbPlanFrame &)> &script)
    {
        // The period is set before the plan is inserted, so the form opens on the quarter the plan
        // was made for.
        setPeriod(okres);
        const int subtype = addPlan(kind, okres);
        (*m_dialogs)->enqueue(Answer::Yes); // start the planned report
        bool ran = false;
        // The hook fires when the form is built. The script is deferred with a zero-time timer so
        // that it runs only once the form's own event loop turns, i.e. after the form is up.
        // Because the form is the timer's context, a form destroyed first drops the call.
        setRbPlanFrameHook([&](RbPlanFrame &form) {
            QTimer::singleShot(0, &form, [&] {
                ran = true;
                script(form);
                // A script may have closed the form itself. A form still shown, including one
                // whose earlier close was refused and whose SaveOnClose the script cleared, is
                // closed here, so OpenPlanReportForm can return.
                if (form.isVisible())
                    form.ToolbarButton971()->click();
            });
        });
        // false opens the form for work; the read-only preview test passes true.
        EXPECT_TRUE(OpenPlanReportForm(kind, false, subtype));
        // ran is read after the call returns, so the check holds only if the form's loop ran the
        // deferred script before OpenPlanReportForm came back.
        EXPECT_TRUE(ran);
        EXPECT_TRUE(nothingHeld());
    }

    // Reads IDSPRAW from the header's current record. It changes when a correction makes a new
    // version or the versions band moves the header to another record.
    int idOf(RbPlanFrame &f) { return f.Header()->fieldByName(QStringLiteral("IDSPRAW")).asInteger(); }

    // "Podgląd": the preview saved as PDF and read back as text.
    QString printed(RbPlanFrame &f, const QString &name)
    {
        // The PDF goes into the fixture's temporary directory, which is removed with the fixture.
        const QString path = m_prints.filePath(name + QStringLiteral(".pdf"));
        // Messages are cleared first, so a failed print shows only what this print said.
        clearMessages();
        // A quarter without the chamber's seat asks the addressee first.
        const QString text = test::printedThrough(f.btnView(), path);
        // The returned text is later split on form feeds, one section per page.
        EXPECT_TRUE(QFile::exists(path)) << messages().join(u'|').toStdString();
        return text;
    }

    // One form per case, closed without saving.
    void runCases(const QList<PlanCase> &cases)
    {
        // Every case runs on a new plan for quarter 1, with its own form, so no case sees rows
        // another left behind.
        for (const PlanCase &c : cases) {
            SCOPED_TRACE(c.name);
            runForm(QString::fromLatin1(c.kind), QStringLiteral("1"), [&](RbPlanFrame &f) {
                // On the offscreen platform focus changes reach widgets only in the active window,
                // so the form is made active before the keys and focus moves of the case.
                QApplication::setActiveWindow(&f);
                c.script(f);
                // Set after the script, so runForm's closing click discards whatever the case
                // typed instead of saving it.
                f.SaveOnClose = false;
            });
        }
    }

    // Holds the PDFs written by printed; the directory and its files go when the fixture is
    // destroyed.
    QTemporaryDir m_prints;

};

TEST_P(PlanWindowsTest, Rb30ByKeysSavedVerifiedApprovedCorrectedPrintedAndDeleted)
{
    // Kept outside the script because the PDF and the first version's id are checked after the
    // form has closed.
    int id = 0;
    QString pdf;
    runForm(QStringLiteral("RB30"), QStringLiteral("1"), [&](RbPlanFrame &f) {
        id = idOf(f);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Rb-30 - Szkoła Podstawowa nr 1 *"));
        // These header values are those addPlan inserted: VAL1 3, section 750, chapter 75023.
        EXPECT_EQ(f.EdTYPWom()->text(), QStringLiteral("3"));
        EXPECT_EQ(f.EdDZIAL()->text(), QStringLiteral("750"));
        EXPECT_EQ(f.EdROZDZIAL()->text(), QStringLiteral("75023"));
        EXPECT_TRUE(f.EdDZIAL()->isReadOnly());
        EXPECT_EQ(f.PCtrl()->tabText(0), QStringLiteral("A. Przychody"));
        EXPECT_EQ(f.PCtrl()->tabText(4), QStringLiteral("D.2. Rozliczenie kasowe z budżetem"));
        EXPECT_TRUE(f.BtnZakoncz()->isEnabled());

        // Totals on (a new report starts with them), then two paragraphs typed and posted by
        // Enter in the last amount column.
        EXPECT_TRUE(f.autoSum());
        EXPECT_TRUE(f.btnSumy()->isChecked());
        // GridA holds the typed paragraph rows; GridA1 holds the fixed rows below them (K 100 at
        // row 0, the control row H at row 1, L 190 at row 3).
        QTableView *a = f.grid(QStringLiteral("GridA"));
        QTableView *a1 = f.grid(QStringLiteral("GridA1"));
        typeTwoIncomeRows(a);
        // The row Enter opened is left empty: leaving it drops it without a word.
        key(a, Qt::Key_Escape);
        // Two rows are left, not three: the empty row opened by the last Return is gone after
        // Escape.
        EXPECT_EQ(modelOf(a)->rowCount(), 2);
        // K 100 of the fixed rows, then the control row follows.
        type(a1, 0, QStringLiteral("R1"), QStringLiteral("10"));
        // Moving the cursor off the cell takes the 10 typed into K 100, and the totals are
        // recounted.
        a1->setCurrentIndex(modelOf(a1)->index(2, 2));
        EXPECT_EQ(cell(a1, 1, QStringLiteral("PAR")), QStringLiteral("77576")); // 3+750+75023+830+970
        EXPECT_EQ(f.editH()->text(), QStringLiteral("77576"));
        // H sums both paragraphs and K 100: 100,00 + 50,00 + 10,00 = 160,00.
        EXPECT_EQ(cell(a1, 1, QStringLiteral("R1")), QStringLiteral("160,00"));
        EXPECT_EQ(cell(a1, 3, QStringLiteral("R1")), QStringLiteral("160,00"));

        // A repeated paragraph is refused with the message.
        clearMessages();
        key(a, Qt::Key_Insert); // inserted where the cursor stands
        // Insert puts the new row where the cursor stands, so its index is read back instead of
        // assumed.
        const int added = modelOf(a)->currentRow();
        type(a, added, QStringLiteral("PAR"), QStringLiteral("083"));
        type(a, added, QStringLiteral("PAR4"), QStringLiteral("0"));
        key(a, Qt::Key_Return);
        // Column 5 is R5, the last amount column of Rb-30's grid. Return there posts the row,
        // which is when the repeated paragraph 083 is checked.
        a->setCurrentIndex(modelOf(a)->index(added, 5));
        key(a, Qt::Key_Return);
        // Exactly one message: the repeat is refused once, with no other message beside it.
        EXPECT_EQ(messages(), QStringList{kParagraphRepeated});
        key(a, Qt::Key_Escape); // the cell; the row typed into stays until cancelled
        // If Escape left the row in edit, it is cancelled so the duplicate never reaches the
        // stored rows.
        if (modelOf(a)->table()->isEditing())
            modelOf(a)->table()->cancel();
        // Still two rows: the row with the repeated 083 was never stored.
        EXPECT_EQ(modelOf(a)->rowCount(), 2);

        // F5 drops the paragraph list down over the cell.
        a->setCurrentIndex(modelOf(a)->index(1, 1));
        // Queued before F5 so that, on the next turn of the event loop, any popup the key opened
        // is closed and no popup keeps hold of the input.
        QTimer::singleShot(0, [] {
            if (auto *popup = QApplication::activePopupWidget())
                popup->close();
        });
        key(a, Qt::Key_F5);
        auto *look = f.findChild<QComboBox *>(QStringLiteral("RxLookA"));
        EXPECT_TRUE(look->isVisible());
        // The list is hidden by hand and the row's edit cancelled, so neither is still open for
        // the steps that follow.
        look->setVisible(false);
        modelOf(a)->table()->cancel();

        // Shift+Del empties an amount to 0; the totals follow the posted row.
        a->setCurrentIndex(modelOf(a)->index(1, 3));
        key(a, Qt::Key_Delete, Qt::ShiftModifier);
        EXPECT_EQ(cell(a, 1, QStringLiteral("R1")), QStringLiteral("0,00"));
        // Moving to row 0 leaves row 1, which posts it. The totals become 100,00 + 0,00 + 10,00 =
        // 110,00.
        a->setCurrentIndex(modelOf(a)->index(0, 3));
        EXPECT_EQ(cell(a1, 1, QStringLiteral("R1")), QStringLiteral("110,00"));
        EXPECT_EQ(cell(a1, 3, QStringLiteral("R1")), QStringLiteral("110,00"));
        // shoot saves a picture of the form when the screenshot directory is set; the sheet is
        // turned to C for a second picture and back to A.
        shoot(&f, QStringLiteral("rb30-sheet-a"));
        f.PCtrl()->setCurrentIndex(2);
        shoot(&f, QStringLiteral("rb30-sheet-c"));
        f.PCtrl()->setCurrentIndex(0);

        // Verification saves first and finds nothing wrong.
        clearMessages();
        f.BtnWeryfikuj()->click();
        EXPECT_TRUE(messages().contains(kDataCorrect)) << messages().join(u'|').toStdString();
        EXPECT_FALSE(f.unsaved());
        // Both typed paragraphs are stored as KOD 'G' rows, and the H row keeps the control number
        // computed above.
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT COUNT(*) FROM ZqRB30 WHERE IDSPRAW=:ID AND KOD='G'"), id).toInt(),
            2);
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT PAR FROM ZqRB30 WHERE IDSPRAW=:ID AND KOD='H'"), id).toString(),
            QStringLiteral("77576"));

        // Approval through the scripted wizard; no print after it.
        f.BtnZakoncz()->click();
        // The scripted approval wizard ran once.
        EXPECT_EQ(m_wizardRuns, 1);
        EXPECT_TRUE(closingDate(id).isValid() && !closingDate(id).isNull());
        // After approval the verification button reads "Błędy", and the totals button, the control
        // number and approval itself are closed to editing; only the correction button stays on.
        EXPECT_EQ(f.BtnWeryfikuj()->text(), QStringLiteral("Błędy"));
        EXPECT_FALSE(f.BtnZakoncz()->isEnabled());
        EXPECT_FALSE(f.btnSumy()->isEnabled());
        EXPECT_TRUE(f.editH()->isReadOnly());
        EXPECT_TRUE(f.BtnKor()->isEnabled());

        // Correction: a new open version whose totals are recomputed at once.
        (*m_dialogs)->enqueue(Answer::Yes);
        f.BtnKor()->click();
        // The correction is a new record, so the header's IDSPRAW differs from the approved one.
        EXPECT_NE(idOf(f), id);
        EXPECT_FALSE(f.LblKor()->isHidden());
        EXPECT_EQ(f.LblKor()->text(), QStringLiteral("Korekta 1"));
        EXPECT_TRUE(f.editableAtShow());
        EXPECT_FALSE(f.editH()->isReadOnly());
        // The amounts carried into the correction give the same total, 110,00, recounted at once.
        EXPECT_EQ(cell(a1, 1, QStringLiteral("R1")), QStringLiteral("110,00"));
        const int correction = idOf(f);

        // The versions band: another version chosen, then "Anuluj" returns to the one shown.
        auto *band = f.findChild<QGroupBox *>(QStringLiteral("BandWybS"));
        // Checking the band's group box opens the band; first() moves the header to the approved
        // version, whose id is then shown.
        band->setChecked(true);
        EXPECT_TRUE(f.bandExpanded());
        f.Header()->first();
        EXPECT_EQ(idOf(f), id);
        // "Anuluj" closes the band and brings back the version that was shown before it opened,
        // the correction.
        f.findChild<QPushButton *>(QStringLiteral("BtnAnuluj"))->click();
        EXPECT_FALSE(f.bandExpanded());
        EXPECT_EQ(idOf(f), correction);

        // The printout: the preview saved as PDF.
        pdf = printed(f, QStringLiteral("rb30"));

        // Deleting the correction leaves the approved version on the form.
        (*m_dialogs)->enqueue(Answer::Yes);
        f.btnUsunSpr()->click();
        EXPECT_TRUE(messages().contains(QStringLiteral("Sprawozdanie zostało usunięte")));
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(idOf(f), id);
    });
    // The PDF was read while the form was open; its contents are checked here, after the form has
    // closed.
    EXPECT_TRUE(pdf.contains(QStringLiteral("Rb-30"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("77576"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("110,00"))) << pdf.toStdString();
    // The signatures never stand alone on a page: a row of the table comes along.
    const QString lastPage = pdf.section(u'\f', -2, -2);
    EXPECT_TRUE(lastPage.contains(QStringLiteral("(główny księgowy)"))) << lastPage.toStdString();
    // "0,00" is 097's emptied amount, the row that must share the page with the signatures.
    EXPECT_TRUE(lastPage.contains(QStringLiteral("0,00"))) << lastPage.toStdString();
}

// A paragraph the period's dictionary no longer holds stops "Weryfikacja" before the save with
// the check's message, and the form shows that row: its sheet, its grid, its paragraph.
TEST_P(PlanWindowsTest, Rb30CheckBeforeSaveShowsTheRowItStoppedAt)
{
    runForm(QStringLiteral("RB30"), QStringLiteral("1"), [&](RbPlanFrame &f) {
        QApplication::setActiveWindow(&f);
        QTableView *a = f.grid(QStringLiteral("GridA"));
        typeTwoIncomeRows(a);
        key(a, Qt::Key_Escape);
        ASSERT_EQ(modelOf(a)->rowCount(), 2);
        // locate moves the current row onto the match, so currentRow is read only when it
        // succeeds; otherwise -1 fails the next assertion.
        const int row097 = modelOf(a)->table()->locate(QStringLiteral("PAR"), QStringLiteral("097"))
                               ? modelOf(a)->currentRow()
                               : -1;
        ASSERT_GE(row097, 0);
        // 097 ended the day before the period's last day; the form's lists are read anew
        exec(QStringLiteral("UPDATE S_PARD SET DKON = '2024-03-30' WHERE PAR = '097'"));
        // The form's paragraph lists are read again, so the check sees the change.
        CurrentReportStore()->OpenIncomeParagraphs(QStringLiteral("S"));
        // The cursor is put on row 0 and sheet C is shown, so that the test can see the form move
        // both back to 097.
        a->setCurrentIndex(modelOf(a)->index(0, modelOf(a)->columnOfField(QStringLiteral("R1"))));
        f.PCtrl()->setCurrentIndex(2);
        clearMessages();
        f.BtnWeryfikuj()->click();
        EXPECT_EQ(messages(), QStringList{kNoSuchClassification});
        // The form returns to sheet A (index 0) and sets the cursor on 097's PAR cell, where the
        // operator mends it.
        EXPECT_EQ(f.PCtrl()->currentIndex(), 0);
        EXPECT_EQ(a->currentIndex().row(), row097);
        EXPECT_EQ(a->currentIndex().column(), modelOf(a)->columnOfField(QStringLiteral("PAR")));
        f.SaveOnClose = false;
    });
}

TEST_P(PlanWindowsTest, Rb30RemarkFollowsTheGridEnteredAndTheFourthDigitItsSectionsDictionary)
{
    // An income fourth digit the dictionary no longer has; the expenditure one still has it.
    exec(QStringLiteral("DELETE FROM S_PARD4 WHERE PAR4='9'"));
    runForm(QStringLiteral("RB30"), QStringLiteral("1"), [&](RbPlanFrame &f) {
        QApplication::setActiveWindow(&f);
        QTableView *a = f.grid(QStringLiteral("GridA"));
        QTableView *a1 = f.grid(QStringLiteral("GridA1"));
        key(a, Qt::Key_Insert);
        type(a, 0, QStringLiteral("PAR"), QStringLiteral("083"));
        type(a, 0, QStringLiteral("PAR4"), QStringLiteral("0"));
        // Sets a remark on row 0 straight through the store: the row is made current, put into
        // edit if it is not already, written and posted.
        const auto remark = [](QTableView *g, const QString &text) {
            MemTable &t = *modelOf(g)->table();
            modelOf(g)->setCurrentRow(0);
            if (!t.isEditing())
                t.edit();
            t.fieldByName(QStringLiteral("UWAGI")).setValue(text);
            t.post();
        };
        remark(a, QStringLiteral("uwaga do paragrafu"));
        remark(a1, QStringLiteral("uwaga do wiersza K"));
        // Entering a grid shows its row's remark, without a change of sheet.
        a->setFocus();
        a->setCurrentIndex(modelOf(a)->index(0, 1));
        QApplication::processEvents();
        EXPECT_EQ(f.Uwagi()->toPlainText(), QStringLiteral("uwaga do paragrafu"));
        a1->setCurrentIndex(modelOf(a1)->index(0, 2));
        a1->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(f.Uwagi()->toPlainText(), QStringLiteral("uwaga do wiersza K"));

        // The fourth digit: each section checks its own dictionary.
        QKeyEvent nine(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier, QStringLiteral("9"));
        a->setCurrentIndex(modelOf(a)->index(0, modelOf(a)->columnOfField(QStringLiteral("PAR4"))));
        EXPECT_TRUE(GridKeyFilter(a, &nine, true)); // refused in income
        f.PCtrl()->setCurrentIndex(1);
        QTableView *b = f.grid(QStringLiteral("GridB"));
        key(b, Qt::Key_Insert);
        b->setCurrentIndex(modelOf(b)->index(0, modelOf(b)->columnOfField(QStringLiteral("PAR4"))));
        EXPECT_FALSE(GridKeyFilter(b, &nine, true)); // taken in expenditure
        // Cancels the row Insert opened in GridB, so the form closes without it.
        modelOf(b)->table()->cancel();
    });
}

TEST_P(PlanWindowsTest, Rb31InTheFourthQuarterSettlesTheResultAndInTheSecondShowsZeros)
{
    runForm(QStringLiteral("RB31"), QStringLiteral("4"), [&](RbPlanFrame &f) {
        QTableView *a = f.grid(QStringLiteral("GridA"));
        QTableView *b = f.grid(QStringLiteral("GridB"));
        QTableView *c = f.grid(QStringLiteral("GridC"));
        key(a, Qt::Key_Insert);
        type(a, 0, QStringLiteral("PAR"), QStringLiteral("083"));
        type(a, 0, QStringLiteral("PAR4"), QStringLiteral("0"));
        type(a, 0, QStringLiteral("R1"), QStringLiteral("1000"));
        // Column 5 is the last amount column, where Return posts; Escape then drops the empty row
        // Return opened. The same is done in GridB.
        a->setCurrentIndex(modelOf(a)->index(0, 5));
        key(a, Qt::Key_Return);
        key(a, Qt::Key_Escape);
        f.PCtrl()->setCurrentIndex(1);
        key(b, Qt::Key_Insert);
        type(b, 0, QStringLiteral("PAR"), QStringLiteral("430"));
        type(b, 0, QStringLiteral("PAR4"), QStringLiteral("0"));
        type(b, 0, QStringLiteral("R1"), QStringLiteral("800"));
        b->setCurrentIndex(modelOf(b)->index(0, 5));
        key(b, Qt::Key_Return);
        key(b, Qt::Key_Escape);
        f.PCtrl()->setCurrentIndex(2);
        // Sheet C rows 1 and 3 are typed; rows 0 and 4 are counted.
        type(c, 1, QStringLiteral("R1"), QStringLiteral("50"));
        type(c, 3, QStringLiteral("R1"), QStringLiteral("30"));
        c->setCurrentIndex(modelOf(c)->index(5, 3));
        // Row 0 is income less expenditure, 1000 − 800 = 200,00; row 4 is what remains, 200 − 50 −
        // 30 = 120,00.
        EXPECT_EQ(cell(c, 0, QStringLiteral("R1")), QStringLiteral("200,00"));
        EXPECT_EQ(cell(c, 4, QStringLiteral("R1")), QStringLiteral("120,00"));
        // In the fourth quarter sheet C takes typing.
        EXPECT_TRUE(modelOf(c)->flags(modelOf(c)->index(1, 3)) & Qt::ItemIsEditable);
        shoot(&f, QStringLiteral("rb31-q4-sheet-c"));
        const QString pdf = printed(f, QStringLiteral("rb31"));
        EXPECT_TRUE(pdf.contains(QStringLiteral("Rb-31"))) << pdf.toStdString();
        EXPECT_TRUE(pdf.contains(QStringLiteral("120,00"))) << pdf.toStdString();
        EXPECT_TRUE(pdf.contains(QStringLiteral("Zysk do podziału"))) << pdf.toStdString();
        clearMessages();
        f.BtnWeryfikuj()->click();
        EXPECT_TRUE(messages().contains(kDataCorrect)) << messages().join(u'|').toStdString();
    });
    // The same unit's plan in the second quarter with amounts stored on sheet C.
    exec(QStringLiteral("DELETE FROM ZqSPRAWPLAN"));
    clearMessages();
    int q2 = 0;
    // The script only reads the id; the close that follows saves the new report.
    runForm(QStringLiteral("RB31"), QStringLiteral("2"), [&](RbPlanFrame &f) { q2 = idOf(f); });
    // Amounts stored on sheet C outside the fourth quarter and a row the form does not have.
    exec(QStringLiteral("UPDATE ZqRB31 SET R1=50 WHERE IDSPRAW=%1 AND KOD='Q' AND PAR='110'").arg(q2));
    exec(QStringLiteral("INSERT INTO ZqRB31 (IDSPRAW,ID_Zq,ID_Wom,ROK,KWARTAL,KOD,PAR,R1) VALUES "
                        "(%1,%2,%3,'24','2','K','120',7)")
             .arg(q2)
             .arg(kUnit)
             .arg(kWom));
    // The second-quarter plan's subtype, used to open its report again.
    const int subtype = scalar(QStringLiteral("SELECT MAX(PODTYP) FROM ZqSPRAWPLAN")).toInt();
    clearMessages();
    bool reopened = false;
    // Opened straight through OpenPlanReportForm, not runForm: no new plan is inserted and no
    // answer is queued, so the stored report is opened as it stands.
    setRbPlanFrameHook([&](RbPlanFrame &f) {
        QTimer::singleShot(0, &f, [&] {
            reopened = true;
            QApplication::setActiveWindow(&f);
            QApplication::processEvents();
            const QStringList texts = messages();
            // Opening is expected to report both what it changed, sheet C zeroed, and the row it
            // leaves out, K 120.
            EXPECT_TRUE(texts.contains(kSheetCZeroed)) << texts.join(u'|').toStdString();
            EXPECT_TRUE(texts.contains(kRowsNotShown.arg(QStringLiteral("K 120"))))
                << texts.join(u'|').toStdString();
            // The zeros make the report unsaved, so the close that follows saves them.
            EXPECT_TRUE(f.unsaved());
            f.ToolbarButton971()->click();
        });
    });
    EXPECT_TRUE(OpenPlanReportForm(QStringLiteral("RB31"), false, subtype));
    EXPECT_TRUE(reopened);
    // Closing saved the zeros and left the unknown row out.
    EXPECT_EQ(scalar(QStringLiteral("SELECT R1 FROM ZqRB31 WHERE IDSPRAW=:ID AND KOD='Q' AND PAR='110'"), q2)
                  .toDouble(),
              0.0);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM ZqRB31 WHERE IDSPRAW=:ID AND KOD='K' AND PAR='120'"), q2)
            .toInt(),
        0);
    // A third open of the same report: sheet C and sheet F take no typing in the second quarter,
    // and the zero stored above is shown.
    setRbPlanFrameHook([&](RbPlanFrame &f) {
        QTimer::singleShot(0, &f, [&] {
            QTableView *c = f.grid(QStringLiteral("GridC"));
            EXPECT_FALSE(modelOf(c)->flags(modelOf(c)->index(1, 3)) & Qt::ItemIsEditable);
            EXPECT_FALSE(modelOf(f.grid(QStringLiteral("GridF")))
                             ->flags(modelOf(f.grid(QStringLiteral("GridF")))->index(0, 3)) &
                         Qt::ItemIsEditable);
            EXPECT_EQ(cell(c, 0, QStringLiteral("R1")), QStringLiteral("0,00"));
            // The tab text is compared as the form shows it, with two spaces.
            EXPECT_EQ(f.PCtrl()->tabText(2), QStringLiteral("C. Rozliczenie  wyniku"));
            f.PCtrl()->setCurrentIndex(2);
            shoot(&f, QStringLiteral("rb31-q2-sheet-c"));
            f.ToolbarButton971()->click();
        });
    });
    EXPECT_TRUE(OpenPlanReportForm(QStringLiteral("RB31"), false, subtype));
}

TEST_P(PlanWindowsTest, ARepeatedStoredFixedRowTheStoreCannotReadIsShownReadOnlyAndNotOverwritten)
{
    int id = 0;
    runForm(QStringLiteral("RB30"), QStringLiteral("1"), [&](RbPlanFrame &f) { id = idOf(f); });
    // A second K 100 row for the same report, so one fixed row is stored twice.
    exec(QStringLiteral("INSERT INTO ZqRB30 (IDSPRAW,ID_Zq,ID_Wom,ROK,KWARTAL,KOD,PAR,R1) VALUES "
                        "(%1,%2,%3,'24','1','K','100',7)")
             .arg(id)
             .arg(kUnit)
             .arg(kWom));
    // The row count before opening, to show the close writes no rows over it.
    const int rows = count(QStringLiteral("ZqRB30"), id);
    const int subtype = scalar(QStringLiteral("SELECT MAX(PODTYP) FROM ZqSPRAWPLAN")).toInt();
    clearMessages();
    bool opened = false;
    setRbPlanFrameHook([&](RbPlanFrame &f) {
        QTimer::singleShot(0, &f, [&] {
            opened = true;
            // Opening says one thing: that not all rows could be read.
            EXPECT_EQ(messages().size(), 1);
            EXPECT_TRUE(
                messages().value(0).startsWith(QStringLiteral("Nie udało się wczytać wszystkich wierszy")));
            // The form is not editable, and its verification button reads "Błędy".
            EXPECT_FALSE(f.mayEdit());
            EXPECT_EQ(f.BtnWeryfikuj()->text(), QStringLiteral("Błędy"));
            f.ToolbarButton971()->click();
        });
    });
    EXPECT_TRUE(OpenPlanReportForm(QStringLiteral("RB30"), false, subtype));
    EXPECT_TRUE(opened);
    // The count is unchanged after the close.
    EXPECT_EQ(count(QStringLiteral("ZqRB30"), id), rows);
}

TEST_P(PlanWindowsTest, Rb32AndRb33FollowTheirFormulasAndAutoSumOffKeepsTypedTotals)
{
    runForm(QStringLiteral("RB32"), QStringLiteral("1"), [&](RbPlanFrame &f) {
        QTableView *b = f.grid(QStringLiteral("GridB"));
        QTableView *b1 = f.grid(QStringLiteral("GridB1"));
        f.PCtrl()->setCurrentIndex(1);
        EXPECT_EQ(modelOf(b)->columnCount(), 6); // Kod, Paragraf, digit, R1, R4, U: no R5 column
        key(b, Qt::Key_Insert);
        type(b, 0, QStringLiteral("PAR"), QStringLiteral("430"));
        type(b, 0, QStringLiteral("PAR4"), QStringLiteral("0"));
        type(b, 0, QStringLiteral("R1"), QStringLiteral("200"));
        // Rb-32 has no R5, so column 4 (R4) is the last amount column, where Return posts.
        b->setCurrentIndex(modelOf(b)->index(0, 4));
        key(b, Qt::Key_Return);
        key(b, Qt::Key_Escape);
        // Row 1 of GridB1 gets 30; row 2 sums the paragraph and it: 200 + 30 = 230,00.
        type(b1, 1, QStringLiteral("R1"), QStringLiteral("30"));
        b1->setCurrentIndex(modelOf(b1)->index(2, 2));
        EXPECT_EQ(cell(b1, 0, QStringLiteral("R1")), QStringLiteral("200,00"));
        EXPECT_EQ(cell(b1, 2, QStringLiteral("R1")), QStringLiteral("230,00"));
        shoot(&f, QStringLiteral("rb32-sheet-b"));
        const QString pdf = printed(f, QStringLiteral("rb32"));
        EXPECT_TRUE(pdf.contains(QStringLiteral("Rb-32"))) << pdf.toStdString();
        EXPECT_TRUE(pdf.contains(QStringLiteral("230,00"))) << pdf.toStdString();
    });
    // The import wizard's preview of the saved report: read-only, without its three buttons.
    const int subtype = scalar(QStringLiteral("SELECT MAX(PODTYP) FROM ZqSPRAWPLAN")).toInt();
    bool previewed = false;
    setRbPlanFrameHook([&](RbPlanFrame &f) {
        QTimer::singleShot(0, &f, [&] {
            previewed = true;
            EXPECT_TRUE(f.btnUsunSpr()->isHidden());
            EXPECT_TRUE(f.BtnKor()->isHidden());
            EXPECT_TRUE(f.BtnZakoncz()->isHidden());
            EXPECT_FALSE(f.btnSumy()->isEnabled());
            EXPECT_TRUE(f.editN()->isReadOnly());
            QTableView *b1 = f.grid(QStringLiteral("GridB1"));
            EXPECT_FALSE(modelOf(b1)->flags(modelOf(b1)->index(1, 2)) & Qt::ItemIsEditable);
            EXPECT_EQ(cell(b1, 2, QStringLiteral("R1")), QStringLiteral("230,00"));
            shoot(&f, QStringLiteral("rb32-preview"));
            f.ToolbarButton971()->click();
        });
    });
    // true opens the read-only preview, without the delete, correction and approval buttons.
    EXPECT_TRUE(OpenPlanReportForm(QStringLiteral("RB32"), true, subtype));
    EXPECT_TRUE(previewed);
    runForm(QStringLiteral("RB33"), QStringLiteral("1"), [&](RbPlanFrame &f) {
        // Automatic totals off: what the operator types in the total rows stays.
        f.btnSumy()->click();
        EXPECT_FALSE(f.autoSum());
        QTableView *c = f.grid(QStringLiteral("GridC"));
        f.PCtrl()->setCurrentIndex(2);
        // Rows 0, 3 and 4 of sheet C are typed; with the totals off, the typed 5 in row 4 is kept.
        type(c, 0, QStringLiteral("R1"), QStringLiteral("1"));
        type(c, 3, QStringLiteral("R1"), QStringLiteral("9"));
        type(c, 4, QStringLiteral("R1"), QStringLiteral("5"));
        c->setCurrentIndex(modelOf(c)->index(0, 3));
        EXPECT_EQ(cell(c, 4, QStringLiteral("R1")), QStringLiteral("5,00"));
        // A typed control number "-1" is not stored; a whole number is.
        f.PCtrl()->setCurrentIndex(0);
        const QString computed = f.sections().controlText(QStringLiteral("H"));
        // No paragraphs are typed in Rb-33, so the number is 3 + 750 + 75023 = 75776.
        EXPECT_EQ(computed, QStringLiteral("75776")); // computed when the form was shown
        f.editH()->setText(QString());
        f.editH()->setFocus();
        // Each key carries only text (key code 0); the line edit inserts the event's text.
        for (const QChar ch : QStringLiteral("-1")) {
            QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(f.editH(), &e);
        }
        // The store keeps the computed number while "-1" stands in the field.
        EXPECT_EQ(f.sections().controlText(QStringLiteral("H")), computed);
        // Left, it is said, and the field shows what is stored.
        QApplication::setActiveWindow(&f);
        f.editH()->setFocus();
        QApplication::processEvents();
        clearMessages();
        // Moving the focus to a grid is what leaves the field and brings the message.
        f.grid(QStringLiteral("GridA1"))->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(messages(), QStringList{kControlNumberNotStored.arg(QStringLiteral("-1"), computed)});
        EXPECT_EQ(f.editH()->text(), computed);
        f.editH()->setFocus();
        f.editH()->setText(QString());
        // A whole number typed in the field is stored as it stands.
        for (const QChar ch : QStringLiteral("123")) {
            QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(f.editH(), &e);
        }
        EXPECT_EQ(f.sections().controlText(QStringLiteral("H")), QStringLiteral("123"));
        // Switched on, the totals replace it: W 070 negative.
        f.btnSumy()->click();
        EXPECT_EQ(cell(c, 4, QStringLiteral("R1")), QStringLiteral("-8,00"));
        EXPECT_EQ(f.sections().controlText(QStringLiteral("H")), QStringLiteral("75776"));
        shoot(&f, QStringLiteral("rb33-sheet-a"));
        const QString pdf = printed(f, QStringLiteral("rb33"));
        EXPECT_TRUE(pdf.contains(QStringLiteral("Rb-33"))) << pdf.toStdString();
        EXPECT_TRUE(pdf.contains(QStringLiteral("-8,00"))) << pdf.toStdString();
        EXPECT_TRUE(pdf.contains(QStringLiteral("Pozostałe środki obrotowe"))) << pdf.toStdString();
    });
}

// The close that crashed: a row whose R4 brings the sum past the bound, left open in its cell (or
// posted first). The sum is said once, nothing is saved with the old sums, and the form stays.
TEST_P(PlanWindowsTest, Rb30CloseWithASumPastTheBoundSaysItOnceAndSavesNothing)
{
    // Each pass opens its own new plan, so the second pass's report starts empty.
    for (const bool postedFirst : {false, true}) {
        SCOPED_TRACE(postedFirst ? "row posted first" : "cell left open");
        int id = 0;
        runForm(QStringLiteral("RB30"), QStringLiteral("1"), [&](RbPlanFrame &f) {
            id = idOf(f);
            QApplication::setActiveWindow(&f);
            QTableView *a = f.grid(QStringLiteral("GridA"));
            a->setFocus();
            // Down opens a row: 083, fourth digit 7, R1 100, R4 999999999,99, then Down posts it.
            keys(QStringLiteral("v083\t7\t100\t999999999,99v"));
            // H's R4 is then the single row's 999999999,99.
            ASSERT_EQ(cell(f.grid(QStringLiteral("GridA1")), 1, QStringLiteral("R4")), QStringLiteral("999999999,99"));
            // Home goes to the new row's first open cell: 092, digit 0, R1 skipped by the second
            // Tab, 5 typed into R4.
            keys(QStringLiteral("h092\t0\t\t5"));
            if (postedFirst)
                keys(QStringLiteral("v"));
            clearMessages();
            f.ToolbarButton971()->click();
            EXPECT_TRUE(f.isVisible());
            ASSERT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
            // The sum is 999 999 999,99 + 5 = 1 000 000 004,99, past the bound; the message
            // carries its tail "004,99".
            EXPECT_TRUE(messages().first().contains(QStringLiteral("004,99")))
                << messages().first().toStdString();
            // The row typed is kept as typed, for the operator to correct.
            EXPECT_EQ(modelOf(a)->table()->recordCount(), 2);
            f.SaveOnClose = false;
        });
        // No stored H row has a positive R4: nothing was saved, neither with the old sums nor with
        // the new.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqRB30 WHERE IDSPRAW=:ID AND KOD='H' AND R4>0"), id)
                      .toInt(),
                  0);
    }
}

// "Σ" pressed while a cell is open: the value typed is kept and counted.
TEST_P(PlanWindowsTest, Rb30SumsPressedWithACellOpenKeepTheValue)
{
    runForm(QStringLiteral("RB30"), QStringLiteral("1"), [&](RbPlanFrame &f) {
        QApplication::setActiveWindow(&f);
        f.SetAutoSum(false);
        QTableView *a = f.grid(QStringLiteral("GridA"));
        a->setFocus();
        // Down opens a row: 083, digit 0, then 250 typed into R1 and left open in its editor.
        keys(QStringLiteral("v083\t0\t250"));
        ASSERT_TRUE(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        // Turning the totals on with the editor open takes 250 into the row and counts it in H.
        f.btnSumy()->click();
        EXPECT_EQ(cell(a, 0, QStringLiteral("R1")), QStringLiteral("250,00"));
        EXPECT_EQ(cell(f.grid(QStringLiteral("GridA1")), 1, QStringLiteral("R1")), QStringLiteral("250,00"));
    });
}

// "Σ" pressed while a refused cell is left open on a sheet turned away: the sums stop there, the
// refusal is said again with the sheet brought forward, and the cell keeps its text.
TEST_P(PlanWindowsTest, Rb30SumsStopAtARefusedCellOnASheetTurnedAway)
{
    runForm(QStringLiteral("RB30"), QStringLiteral("1"), [&](RbPlanFrame &f) {
        QApplication::setActiveWindow(&f);
        f.SetAutoSum(false);
        QTableView *a1 = f.grid(QStringLiteral("GridA1"));
        a1->setFocus();
        a1->setCurrentIndex(modelOf(a1)->index(0, modelOf(a1)->columnOfField(QStringLiteral("R1"))));
        // Eleven digits in K 100's R1 are beyond what the cell takes.
        keys(QStringLiteral("12345678901"));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(editor);
        // The sheet is turned away before Σ is pressed.
        f.PCtrl()->setCurrentIndex(1);
        QApplication::processEvents();
        clearMessages();
        f.btnSumy()->click();
        QApplication::processEvents();
        EXPECT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
        // The sums stop, so the totals stay off.
        EXPECT_FALSE(f.btnSumy()->isChecked());
        EXPECT_EQ(f.PCtrl()->currentIndex(), 0) << "the refused cell's sheet comes forward";
        ASSERT_EQ(a1->indexWidget(a1->currentIndex()), editor) << "the cell stays open";
        // The spaces are stripped because the editor may group the digits.
        EXPECT_EQ(editor->text().remove(u' '), QStringLiteral("12345678901"));
        // Escape closes the editor, so the form closes without the refused text.
        keyClick(editor, Qt::Key_Escape);
    });
}

// The sheet turned by its tab while a cell of a row being edited holds an amount beyond the range
// (refused once): the refusal is said again, and the cell's sheet comes back whole (its tab and
// its page), the keys in the cell as typed.
TEST_P(PlanWindowsTest, Rb30SheetTurnedFromARefusedCellComesBackWhole)
{
    runForm(QStringLiteral("RB30"), QStringLiteral("1"), [&](RbPlanFrame &f) {
        QApplication::setActiveWindow(&f);
        f.SetAutoSum(false);
        QTableView *a1 = f.grid(QStringLiteral("GridA1"));
        a1->setFocus();
        a1->setCurrentIndex(modelOf(a1)->index(0, modelOf(a1)->columnOfField(QStringLiteral("R4"))));
        // The row being edited: leaving the grid posts it, taking the cell first.
        keys(QStringLiteral("5\t12345678901\t"));
        ASSERT_TRUE(modelOf(a1)->table()->isEditing());
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(editor);
        ASSERT_FALSE(messages().isEmpty()) << "refused within its grid first";
        clearMessages();
        QTabBar *bar = f.PCtrl()->tabBar();
        const QPoint at = bar->tabRect(1).center();
        // The tab is clicked through the tab bar's own mouse events, not setCurrentIndex, so the
        // sheet turn goes the way a click does.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, bar->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &e);
        }
        QApplication::processEvents();
        EXPECT_FALSE(messages().isEmpty()) << "the refusal is said";
        EXPECT_EQ(f.PCtrl()->currentIndex(), 0) << "the refused cell's sheet comes forward";
        // The tab widget shows A1's page again, not only A's tab.
        EXPECT_TRUE(a1->isVisible()) << "its page with it, not the other sheet's under its tab";
        ASSERT_EQ(a1->indexWidget(a1->currentIndex()), editor) << "the cell stays open";
        EXPECT_EQ(QApplication::focusWidget(), editor) << "the keys in it";
        EXPECT_EQ(editor->text().remove(u' '), QStringLiteral("12345678901"));
        // Escape closes the editor, so the form closes without the refused text.
        keyClick(editor, Qt::Key_Escape);
    });
}

// The grids' read-only columns are no stop of the cursor, and Tab past a row's end goes on to the
// next row after an edit: a paragraph and Tab light the fourth digit in the upper grid, where the
// next digit goes.
TEST_P(PlanWindowsTest, Rb30CursorSkipsTheReadOnlyColumnsAndTheLitCellTakesTheKey)
{
    runForm(QStringLiteral("RB30"), QStringLiteral("1"), [&](RbPlanFrame &f) {
        QApplication::setActiveWindow(&f);
        QTableView *a = f.grid(QStringLiteral("GridA"));
        QTableView *a1 = f.grid(QStringLiteral("GridA1"));
        a1->setFocus();
        // GridA1 is given a current cell first, so the check that follows shows only GridA's
        // cursor lit.
        a1->setCurrentIndex(modelOf(a1)->index(0, 2));
        a->setFocus();
        keys(QStringLiteral("v083\t"));
        EXPECT_EQ(currentField(a), QStringLiteral("PAR4"));
        EXPECT_TRUE(a->selectionModel()->isSelected(a->currentIndex()));
        EXPECT_TRUE(a->hasFocus() || a->isAncestorOf(QApplication::focusWidget()));
        // 7 into the digit, 55 into R1, then three Tabs: to R4, to R5, and past R5 onto the next
        // row.
        keys(QStringLiteral("7\t55\t\t\t"));
        EXPECT_EQ(cell(a, 0, QStringLiteral("PAR4")), QStringLiteral("7"));
        EXPECT_EQ(cell(a, 0, QStringLiteral("R1")), QStringLiteral("55,00"));
        // Past R5 the first writable cell of the next row (a new one), not "U" or "Kod".
        EXPECT_EQ(a->currentIndex().row(), 1);
        EXPECT_EQ(currentField(a), QStringLiteral("PAR"));
        // Shift+Tab from there: the new row nothing was typed into goes, and the cursor is on the
        // last amount of the row before it.
        keys(QStringLiteral("<"));
        EXPECT_EQ(a->currentIndex().row(), 0);
        EXPECT_EQ(currentField(a), QStringLiteral("R5"));
        // The fixed rows: Home stops on no "Kod" or "Paragraf".
        a1->setFocus();
        a1->setCurrentIndex(modelOf(a1)->index(0, 3));
        keys(QStringLiteral("h"));
        // Home in the fixed rows ends on a cell that takes typing.
        EXPECT_TRUE(a1->currentIndex().flags() & Qt::ItemIsEditable) << currentField(a1).toStdString();
        // Sheet C: "Kod", "Symbol" and "Wyszczególnienie" are skipped as well.
        f.PCtrl()->setCurrentIndex(2);
        QTableView *c = f.grid(QStringLiteral("GridC"));
        c->setFocus();
        c->setCurrentIndex(modelOf(c)->index(0, 3));
        keys(QStringLiteral("<"));
        EXPECT_EQ(currentField(c), QStringLiteral("R4"));
        EXPECT_EQ(c->currentIndex().row(), 0);
        // Cancels GridA's open row, so the form closes without it.
        modelOf(a)->table()->cancel();
    });
}

// Cases the random key walk found on the plan grids, one row each: a figure kept, the cursor on a
// cell that takes keys, the keys with the cell lit.
TEST_P(PlanWindowsTest, RbPlanGridsKeepFiguresAndCursorInTheWalksCases)
{
    const QList<PlanCase> cases{
        {"Rb-30 D.1: the plan cell of rows 300-303 is skipped, on in the direction of travel", "RB30",
         [](RbPlanFrame &f) {
             // Sheet index 3 is D.1.
             f.PCtrl()->setCurrentIndex(3);
             QTableView *d1 = f.grid(QStringLiteral("GridD1"));
             d1->setFocus();
             // Row 5 is paragraph 204; Down from its R1 reaches row 300, where R1 is not open, so
             // the cursor moves on to R4.
             d1->setCurrentIndex(modelOf(d1)->index(5, modelOf(d1)->columnOfField(QStringLiteral("R1"))));
             ASSERT_EQ(cell(d1, 5, QStringLiteral("PAR")), QStringLiteral("204"));
             keys(QStringLiteral("v"));
             EXPECT_EQ(cell(d1, d1->currentIndex().row(), QStringLiteral("PAR")), QStringLiteral("300"));
             EXPECT_EQ(currentField(d1), QStringLiteral("R4"));
             keys(QStringLiteral("h"));
             // Home stays on R4, the first open cell of that row.
             EXPECT_EQ(currentField(d1), QStringLiteral("R4"));
         }},
        {"a recount while a fixed row's cell is open keeps what it holds and the keys", "RB30",
         [](RbPlanFrame &f) {
             QTableView *a1 = f.grid(QStringLiteral("GridA1"));
             a1->setFocus();
             a1->setCurrentIndex(modelOf(a1)->index(0, modelOf(a1)->columnOfField(QStringLiteral("R1"))));
             keys(QStringLiteral("123"));
             ASSERT_TRUE(a1->isAncestorOf(QApplication::focusWidget()));
             // A recount for sheet A while A1's editor holds 123; the editor keeps the focus.
             f.ComputeTotals(QStringLiteral("A"));
             QApplication::processEvents();
             EXPECT_TRUE(a1->isAncestorOf(QApplication::focusWidget()));
             keys(QStringLiteral("v"));
             EXPECT_EQ(cell(a1, 0, QStringLiteral("R1")), QStringLiteral("123,00"));
         }},
        {"a recount for another sheet's totals keeps a cell open on this one", "RB30",
         [](RbPlanFrame &f) {
             f.PCtrl()->setCurrentIndex(1);
             QTableView *b1 = f.grid(QStringLiteral("GridB1"));
             b1->setFocus();
             b1->setCurrentIndex(modelOf(b1)->index(0, modelOf(b1)->columnOfField(QStringLiteral("R1"))));
             keys(QStringLiteral("123"));
             QWidget *editor = b1->indexWidget(b1->currentIndex());
             ASSERT_TRUE(editor);
             // Totals for sheet C are recounted while B1's editor on sheet B is open.
             f.ComputeTotals(QStringLiteral("C"));
             QApplication::processEvents();
             EXPECT_EQ(b1->indexWidget(b1->currentIndex()), editor) << "the cell stays open";
             keys(QStringLiteral("v"));
             EXPECT_EQ(cell(b1, 0, QStringLiteral("R1")), QStringLiteral("123,00"));
         }},
        {"\"Σ\" and \"+\" with a new row lacking its paragraph say so and keep the amount typed", "RB30",
         [this](RbPlanFrame &f) {
             f.SetAutoSum(false);
             QTableView *a = f.grid(QStringLiteral("GridA"));
             MemTable &rows = *modelOf(a)->table();
             // NavInsert is found by object name; both buttons go through the same steps.
             const QList<QAbstractButton *> buttons{f.btnSumy(),
                                                    f.findChild<QAbstractButton *>(QStringLiteral("NavInsert"))};
             for (QAbstractButton *button : buttons) {
                 SCOPED_TRACE(button->text().toStdString());
                 a->setFocus();
                 // A new row without a paragraph. Signals from the selection model are blocked
                 // while the cursor moves to R5, so the form does not react to that move.
                 rows.append();
                 {
                     const QSignalBlocker quiet(a->selectionModel());
                     a->setCurrentIndex(modelOf(a)->index(0, modelOf(a)->columnOfField(QStringLiteral("R5"))));
                 }
                 keys(QStringLiteral("55"));
                 clearMessages();
                 button->click();
                 EXPECT_TRUE(messages().join(u'|').contains(QStringLiteral("paragraf")))
                     << messages().join(u'|').toStdString();
                 EXPECT_TRUE(rows.isEditing());
                 // 5500 grosze is the 55,00 typed.
                 EXPECT_EQ(rows.fieldByName(QStringLiteral("R5")).asMoney(), Money::fromGrosze(5500));
                 // Cancelled, so the next button starts from the same state.
                 rows.cancel();
             }
         }},
        {"\"Σ\" on another sheet brings forward the row that lacks its paragraph", "RB30",
         [this](RbPlanFrame &f) {
             f.SetAutoSum(false);
             QTableView *a = f.grid(QStringLiteral("GridA"));
             MemTable &rows = *modelOf(a)->table();
             f.PCtrl()->setCurrentIndex(2);
             // The row and its amount are put straight into the store while sheet C is shown and
             // focused.
             rows.append();
             rows.fieldByName(QStringLiteral("R5")).setValue(Money::fromGrosze(5500));
             f.grid(QStringLiteral("GridC"))->setFocus();
             clearMessages();
             f.btnSumy()->click();
             EXPECT_TRUE(messages().join(u'|').contains(QStringLiteral("paragraf"))) << messages().join(u'|').toStdString();
             // Σ brings back sheet A with its grid holding the keys.
             EXPECT_EQ(f.PCtrl()->currentIndex(), 0);
             EXPECT_TRUE(a->isVisible() && (a->hasFocus() || a->isAncestorOf(QApplication::focusWidget())));
             rows.cancel();
         }},
        {"a paragraph chosen from the list leaves the cursor in the cell looked up", "RB30",
         [](RbPlanFrame &f) {
             QTableView *a = f.grid(QStringLiteral("GridA"));
             a->setFocus();
             // Down opens a row and Tab lands on its paragraph cell, where the list is shown.
             keys(QStringLiteral("v\t"));
             auto *list = f.findChild<QComboBox *>(QStringLiteral("RxLookA"));
             ASSERT_TRUE(list && list->isVisible());
             ASSERT_EQ(currentField(a), QStringLiteral("PAR"));
             // Chosen by a click: the list's window closes, then the entry is taken.
             list->hidePopup();
             QApplication::processEvents();
             emit list->activated(0);
             QApplication::processEvents();
             EXPECT_FALSE(list->isVisible());
             EXPECT_EQ(currentField(a), QStringLiteral("PAR"));
             EXPECT_FALSE(cell(a, 0, QStringLiteral("PAR")).isEmpty());
             // The grid itself, not an editor, holds the focus after the choice.
             EXPECT_EQ(QApplication::focusWidget(), a);
             modelOf(a)->table()->cancel();
         }},
        {"a close refused for a paragraph the dictionary lacks lights the paragraph, where it is mended", "RB30",
         [this](RbPlanFrame &f) {
             QTableView *a = f.grid(QStringLiteral("GridA"));
             MemTable &rows = *modelOf(a)->table();
             a->setFocus();
             rows.append();
             // Paragraph 999 is taken to be missing from the dictionary.
             rows.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("999"));
             rows.fieldByName(QStringLiteral("PAR4")).setValue(QStringLiteral("0"));
             {
                 const QSignalBlocker quiet(a->selectionModel());
                 a->setCurrentIndex(modelOf(a)->index(0, modelOf(a)->columnOfField(QStringLiteral("R5"))));
             }
             keys(QStringLiteral("55"));
             clearMessages();
             f.ToolbarButton971()->click();
             EXPECT_TRUE(f.isVisible());
             EXPECT_TRUE(messages().join(u'|').contains(QStringLiteral("podziałka"))) << messages().join(u'|').toStdString();
             // One message only; the cursor goes to PAR with the amount kept.
             EXPECT_EQ(messages().size(), 1);
             EXPECT_EQ(currentField(a), QStringLiteral("PAR"));
             EXPECT_TRUE(a->hasFocus() || a->isAncestorOf(QApplication::focusWidget()));
             EXPECT_EQ(rows.fieldByName(QStringLiteral("R5")).asMoney(), Money::fromGrosze(5500)) << "the amount kept";
             rows.cancel();
         }},
        {"a refused cell on a sheet not shown stops the close and comes to the front", "RB31",
         [this](RbPlanFrame &f) {
             f.PCtrl()->setCurrentIndex(3);
             QTableView *d = f.grid(QStringLiteral("GridD"));
             d->setFocus();
             d->setCurrentIndex(modelOf(d)->index(0, modelOf(d)->columnOfField(QStringLiteral("R1"))));
             // Eleven nines in GridD's R1, beyond the range.
             keys(QStringLiteral("99999999999"));
             f.PCtrl()->setCurrentIndex(0);
             clearMessages();
             f.ToolbarButton971()->click();
             EXPECT_TRUE(f.isVisible());
             EXPECT_TRUE(messages().join(u'|').contains(QStringLiteral("za duża"))) << messages().join(u'|').toStdString();
             // The close brings back sheet 3, where the refused cell is.
             EXPECT_EQ(f.PCtrl()->currentIndex(), 3);
             // The editor is dropped, so the closing click in runForm is not refused again.
             if (auto *grid = qobject_cast<TInpGrid *>(d))
                 grid->dropEditor();
         }},
    };
    runCases(cases);
}

// Each way a hand leaves a cell or reaches one takes what was typed where the screen shows it: Home
// and End from an open cell, a click into the other grid, a sheet turned, the control number typed,
// a new row by Down, an empty paragraph grid, and which cell is lit.
TEST_P(PlanWindowsTest, RbPlanEveryWayOfLeavingACellKeepsScreenAndStoreAlike)
{
    const QString a = QStringLiteral("GridA"), a1 = QStringLiteral("GridA1");
    const QList<PlanCase> cases{
        {"Home and End in an open cell at the caret's end go to the row's first and last open cell", "RB30",
         [](RbPlanFrame &f) {
             f.PCtrl()->setCurrentIndex(2);
             QTableView *c = f.grid(QStringLiteral("GridC"));
             c->setFocus();
             c->setCurrentIndex(modelOf(c)->index(1, modelOf(c)->columnOfField(QStringLiteral("R1"))));
             // 114 in R1, then End at the caret's end leaves the cell for R4, where 115 is typed.
             keys(QStringLiteral("114e115"));
             EXPECT_EQ(currentField(c), QStringLiteral("R4"));
             // The first Home takes the caret to the start, the second leaves the cell.
             keys(QStringLiteral("hh9v"));
             EXPECT_EQ(cell(c, 1, QStringLiteral("R1")), QStringLiteral("9,00"));
             EXPECT_EQ(cell(c, 1, QStringLiteral("R4")), QStringLiteral("115,00"));
         }},
        {"an amount left open by a click into the fixed rows is counted in the totals at once", "RB30",
         [&](RbPlanFrame &f) {
             f.grid(a)->setFocus();
             // Down opens a row: 083, digit 0, 130 left open in R1.
             keys(QStringLiteral("v083\t0\t130"));
             ASSERT_TRUE(holdsKeys(f.grid(a)));
             // The click lands on L 190's R1, row 2 of GridA1.
             click(f.grid(a1), 2, QStringLiteral("R1"));
             EXPECT_EQ(cell(f.grid(a), 0, QStringLiteral("R1")), QStringLiteral("130,00"));
             EXPECT_EQ(cell(f.grid(a1), 1, QStringLiteral("R1")), QStringLiteral("130,00")) << "H";
             EXPECT_EQ(cell(f.grid(a1), 3, QStringLiteral("R1")), QStringLiteral("130,00")) << "L 190";
         }},
        {"a new row nothing was typed into goes when the grid is left, and the totals follow", "RB30",
         [&](RbPlanFrame &f) {
             f.grid(a)->setFocus();
             // 100 into 083's R1; Down posts it and opens row 1.
             keys(QStringLiteral("v083\t0\t100v"));
             ASSERT_EQ(modelOf(f.grid(a))->rowCount(), 2);
             click(f.grid(a1), 0, QStringLiteral("R1"));
             // 10 into K 100, then Down; the empty row in GridA has gone.
             keys(QStringLiteral("10v"));
             EXPECT_EQ(modelOf(f.grid(a))->rowCount(), 1);
             // H is 100 + 10 = 110,00.
             EXPECT_EQ(cell(f.grid(a1), 1, QStringLiteral("R1")), QStringLiteral("110,00")) << "H";
         }},
        {"an amount left open by a sheet turn is counted in the totals at once", "RB30",
         [&](RbPlanFrame &f) {
             f.grid(a)->setFocus();
             keys(QStringLiteral("v083\t0\t130"));
             // Turning to sheet B takes the 130 left open.
             f.PCtrl()->setCurrentIndex(1);
             QApplication::processEvents();
             EXPECT_EQ(cell(f.grid(a1), 1, QStringLiteral("R1")), QStringLiteral("130,00")) << "H";
         }},
        {"a control number typed while a paragraph row is open shows what is stored", "RB30",
         [&](RbPlanFrame &f) {
             f.grid(a)->setFocus();
             keys(QStringLiteral("v083\t0\t100"));
             f.editH()->setFocus();
             // 5 typed into the field, then Escape.
             keys(QStringLiteral("5"));
             keyClick(f.editH(), Qt::Key_Escape);
             QApplication::processEvents();
             // 3 + 750 + 75023 + 0830, counted anew as the totals are automatic.
             EXPECT_EQ(f.editH()->text(), QStringLiteral("76606"));
             EXPECT_EQ(f.sections().controlText(QStringLiteral("H")), f.editH()->text());
         }},
        {"a control number longer than its row keeps is not shown", "RB30",
         [](RbPlanFrame &f) {
             f.SetAutoSum(false);
             f.editH()->setFocus();
             // end(false) puts the caret at the end without selecting, so the digits are added to
             // the number.
             f.editH()->end(false);
             keys(QStringLiteral("1234567"));
             EXPECT_EQ(f.editH()->text(), f.sections().controlText(QStringLiteral("H")));
         }},
        {"a control number pasted is stored as shown: a line break after it dropped, no number refused", "RB30",
         [](RbPlanFrame &f) {
             f.SetAutoSum(false);
             // Each paste replaces the whole field. "57 26" expects the 5725 left by the pair
             // before it, so the pairs depend on their order.
             for (const auto &[pasted, shown] : {std::pair{"5725\n", "5725"}, std::pair{"57,25\n", "5725"},
                                                 std::pair{"57 26", "5725"}, std::pair{"-31\t", "-31"}}) {
                 SCOPED_TRACE(pasted);
                 f.editH()->setFocus();
                 f.editH()->selectAll();
                 QGuiApplication::clipboard()->setText(QString::fromLatin1(pasted));
                 keyClick(f.editH(), Qt::Key_V, QString(), Qt::ControlModifier);
                 EXPECT_EQ(f.editH()->text(), QLatin1String(shown));
                 EXPECT_EQ(f.sections().controlText(QStringLiteral("H")), QLatin1String(shown));
             }
         }},
        {"a control number the totals by hand do not store (erased, -1) is said when left, and shows what is stored",
         "RB30",
         [this](RbPlanFrame &f) {
             f.SetAutoSum(false);
             const QString stored = f.sections().controlText(QStringLiteral("H"));
             ASSERT_FALSE(stored.isEmpty());
             // "", "-1" and "-" in turn; each erases the field, types, then leaves it for GridA1.
             for (const char *typed : {"", "-1", "-"}) {
                 SCOPED_TRACE(typed);
                 f.editH()->setFocus();
                 f.editH()->selectAll();
                 keyClick(f.editH(), Qt::Key_Backspace);
                 keys(QString::fromLatin1(typed));
                 ASSERT_EQ(f.editH()->text(), QLatin1String(typed));
                 clearMessages();
                 f.grid(QStringLiteral("GridA1"))->setFocus();
                 QApplication::processEvents();
                 EXPECT_EQ(messages(), QStringList{kControlNumberNotStored.arg(QLatin1String(typed), stored)});
                 EXPECT_EQ(f.editH()->text(), stored) << "the field shows what is stored";
                 EXPECT_EQ(f.sections().controlText(QStringLiteral("H")), stored);
             }
             // Erased and the form closed from the field: said, the form open on what is stored.
             f.editH()->setFocus();
             f.editH()->selectAll();
             keyClick(f.editH(), Qt::Key_Backspace);
             clearMessages();
             f.ToolbarButton971()->click();
             EXPECT_EQ(messages(), QStringList{kControlNumberNotStored.arg(QString(), stored)});
             EXPECT_TRUE(f.isVisible());
             EXPECT_EQ(f.editH()->text(), stored);
             // Erased and a command run with the keys still in the field (a tool button takes
             // none): said before the command, which does not run.
             f.editH()->setFocus();
             f.editH()->selectAll();
             keyClick(f.editH(), Qt::Key_Backspace);
             clearMessages();
             bool ran = false;
             // commandPath().run gets a command that only records that it ran.
             f.commandPath().run([&] { ran = true; });
             EXPECT_EQ(messages(), QStringList{kControlNumberNotStored.arg(QString(), stored)});
             EXPECT_FALSE(ran);
             EXPECT_EQ(f.editH()->text(), stored);
         }},
        {"the remark of a sheet closed for the period takes no typing, which it would lose", "RB31",
         [](RbPlanFrame &f) {
             // TabSheetF is sheet F, closed in the first quarter of Rb-31.
             QWidget *page = f.findChild<QWidget *>(QStringLiteral("TabSheetF"));
             ASSERT_TRUE(page);
             f.PCtrl()->setCurrentWidget(page);
             QApplication::processEvents();
             auto *memo = f.findChild<QPlainTextEdit *>(QStringLiteral("Uwagi"));
             ASSERT_TRUE(memo);
             const QString shown = memo->toPlainText();
             memo->setFocus(Qt::MouseFocusReason);
             QApplication::processEvents();
             // The typing does not reach the remark, which stays read-only and unchanged.
             keyClicks(memo, QStringLiteral("Uwaga F100"));
             EXPECT_TRUE(memo->isReadOnly());
             EXPECT_EQ(memo->toPlainText(), shown);
         }},
        {"Down past the last paragraph row from an amount starts the new row in its paragraph", "RB30",
         [&](RbPlanFrame &f) {
             QTableView *g = f.grid(a);
             g->setFocus();
             // Down opens a row; 083 and 0, 100 in R1, then two Tabs to R5.
             keys(QStringLiteral("v083\t0\t100\t\t"));
             ASSERT_EQ(currentField(g), QStringLiteral("R5"));
             // Down from R5 of the last row opens a new row and puts the cursor on its paragraph.
             keys(QStringLiteral("v"));
             EXPECT_EQ(currentField(g), QStringLiteral("PAR"));
             keys(QStringLiteral("097"));
             auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
             ASSERT_TRUE(editor && g->isAncestorOf(editor));
             EXPECT_EQ(editor->text(), QStringLiteral("097"));
             EXPECT_EQ(currentField(g), QStringLiteral("PAR"));
             // The editor is dropped and the row cancelled, so the form closes without them.
             qobject_cast<TInpGrid *>(g)->dropEditor();
             modelOf(g)->table()->cancel();
         }},
        {"a digit typed into an empty paragraph grid starts a row in its paragraph", "RB33",
         [](RbPlanFrame &f) {
             f.PCtrl()->setCurrentIndex(1);
             QTableView *b = f.grid(QStringLiteral("GridB"));
             b->setFocus();
             ASSERT_EQ(modelOf(b)->rowCount(), 0);
             // The digits make the row at once and go into its paragraph editor.
             keys(QStringLiteral("129"));
             EXPECT_EQ(modelOf(b)->rowCount(), 1);
             EXPECT_EQ(currentField(b), QStringLiteral("PAR"));
             auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
             ASSERT_TRUE(editor && b->isAncestorOf(editor));
             EXPECT_EQ(editor->text(), QStringLiteral("129"));
             qobject_cast<TInpGrid *>(b)->dropEditor();
             modelOf(b)->table()->cancel();
         }},
        {"F5 in an empty paragraph grid opens the list at once; the code chosen makes the row", "RB33",
         [](RbPlanFrame &f) {
             f.PCtrl()->setCurrentIndex(1);
             QTableView *b = f.grid(QStringLiteral("GridB"));
             b->setFocus();
             key(b, Qt::Key_F5);
             auto *list = f.findChild<QComboBox *>(QStringLiteral("RxLookB"));
             ASSERT_TRUE(list->isVisible());
             EXPECT_EQ(modelOf(b)->rowCount(), 0) << "no row before the choice";
             list->hidePopup();
             QApplication::processEvents();
             // activated(1) picks the second entry; the row's paragraph takes that entry's data.
             emit list->activated(1);
             QApplication::processEvents();
             ASSERT_EQ(modelOf(b)->rowCount(), 1);
             EXPECT_EQ(cell(b, 0, QStringLiteral("PAR")), list->itemData(1).toString());
             EXPECT_EQ(currentField(b), QStringLiteral("PAR"));
             modelOf(b)->table()->cancel();
         }},
        {"F5 in an empty Rb-30 paragraph grid makes the row and opens the list", "RB30",
         [&](RbPlanFrame &f) {
             QTableView *g = f.grid(a);
             g->setFocus();
             // Unlike Rb-33, Rb-30 makes the row first and then shows the list.
             key(g, Qt::Key_F5);
             EXPECT_TRUE(f.findChild<QComboBox *>(QStringLiteral("RxLookA"))->isVisible());
             EXPECT_EQ(modelOf(g)->rowCount(), 1);
             EXPECT_EQ(currentField(g), QStringLiteral("PAR"));
             f.findChild<QComboBox *>(QStringLiteral("RxLookA"))->hidePopup();
             modelOf(g)->table()->cancel();
         }},
        {"the keys in the control number light no cell of the grid under it", "RB30",
         [](RbPlanFrame &f) {
             f.editH()->setFocus();
             QApplication::processEvents();
             // Neither grid holds the keys while the control field does.
             for (const QString &name : {QStringLiteral("GridA"), QStringLiteral("GridA1")})
                 EXPECT_FALSE(holdsKeys(f.grid(name))) << name.toStdString();
         }},
        {"after the message on a missing paragraph the paragraph cell is lit and takes the keys", "RB30",
         [this, &a](RbPlanFrame &f) {
             QTableView *g = f.grid(a);
             MemTable &rows = *modelOf(g)->table();
             g->setFocus();
             // A new row without a paragraph, made current at R5 with the selection model's
             // signals blocked.
             rows.append();
             {
                 const QSignalBlocker quiet(g->selectionModel());
                 g->setCurrentIndex(modelOf(g)->index(0, modelOf(g)->columnOfField(QStringLiteral("R5"))));
             }
             keys(QStringLiteral("97"));
             clearMessages();
             // Tab leaves R5 and brings the message on the missing paragraph.
             keys(QStringLiteral("\t"));
             EXPECT_TRUE(messages().join(u'|').contains(QStringLiteral("Uzupełnij paragraf")))
                 << messages().join(u'|').toStdString();
             EXPECT_EQ(currentField(g), QStringLiteral("PAR"));
             EXPECT_TRUE(holdsKeys(g));
             // Lit, not hidden under an empty editor.
             EXPECT_TRUE(g->selectionModel()->isSelected(g->currentIndex()));
             // No editor sits over the paragraph cell; 083 typed next opens one with those keys.
             EXPECT_FALSE(g->indexWidget(g->currentIndex())) << "the cell with the keys is lit";
             keys(QStringLiteral("083"));
             auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
             ASSERT_TRUE(editor && g->isAncestorOf(editor));
             EXPECT_EQ(editor->text(), QStringLiteral("083"));
             qobject_cast<TInpGrid *>(g)->dropEditor();
             rows.cancel();
         }},
    };
    runCases(cases);
}

// Instantiates every TEST_P above once for each back end the macro gives.
PELLAR_ON_BOTH_BACKENDS(PlanWindowsTest);

} // namespace
