// The balance-position editor driven as an operator would: an addition for all units written
// with "Zamknij" and Yes; "Zamknij" and No leaves the table as it was.

#include "registry/ui/BalancePositionEditor.h"

#include "common/ui/MoveNavigator.h"

#include "BalanceFixture.h"
#include "ModalSteps.h"
#include "shell/UserRights.h"
#include "shell/ui/AskDlg.h"
#include "support/DateTyping.h"
#include "support/GridHeadings.h"
#include "support/OtherWorkstation.h"
#include "platform/data/RowLock.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <initializer_list>

using namespace pellar;
using namespace pellar::test;

namespace {

// Opening the editor window acquires the balance-position module itself, so this fixture gives
// back the module that BalanceTest::SetUp acquired. Helpers that must write positions before the
// window opens acquire the module and release it again around their writes.
class EditorTest : public BalanceTest
{
protected:
    void SetUp() override
    {
        BalanceTest::SetUp();
        // The editor acquires the module itself.
        if (m_ready)
            ReleaseBalancePositionModule();
    }

    // Operator's positions of unit 1 under "1.5. Inne środki trwałe", written before the window
    // opens (which acquires the module itself).
    void ownPositionsStored(std::initializer_list<const char *> names)
    {
        // Synchronising writes the year's dictionary positions for all units. Narrowing the
        // selection to unit 1 then makes each addition a position of that unit only.
        ASSERT_TRUE(AcquireBalancePositionModule());
        m().setFromCurrentPeriod();
        synchronised();
        m().setSelection(false, false, 1);
        for (const char *name : names) {
            // The cursor goes back onto "1.5. Inne środki trwałe" before every addition, so each
            // name lands under that parent wherever the previous AddPosition left the cursor.
            at(m().Aktywa(), idOf(QStringLiteral("1.5. Inne środki trwałe")));
            ASSERT_EQ(m().AddPosition(m().Aktywa(), QString::fromUtf8(name)), 1);
        }
        ASSERT_TRUE(m().WriteChanges());
        // Released so that OpenBalancePositionEditor can acquire the module again.
        ReleaseBalancePositionModule();
    }

    // "Pierwsza", an operator's position of unit 1, written before the window opens.
    int storedPosition()
    {
        ownPositionsStored({"Pierwsza"});
        // Messages from the setup writes are dropped, so the test sees only what the window says.
        m_dialogs->clear();
        return idOf(QStringLiteral("Pierwsza"), 1);
    }

    // The window's cursor on the position, among all the units' positions.
    static void standOn(TfrmBilPozZq *editor, int id)
    {
        // "Wszystkie" is checked first because the position belongs to unit 1, and the view must
        // list all units' rows for the locate to find it. UpdatePositionControls then makes the
        // buttons and fields follow the row the cursor moved to.
        editor->rbWszystkie->setChecked(true);
        EXPECT_TRUE(BalancePositionModule()->Aktywa().locate(QStringLiteral("ID_BILPOZ"), id));
        editor->UpdatePositionControls();
    }

    static QLineEdit *nameEdit(TfrmBilPozZq *editor)
    {
        // Only a visible field counts, since typing goes to the field the operator can see.
        // Returns nullptr when no field matches, and callers check for it.
        for (QLineEdit *e : editor->findChildren<QLineEdit *>())
            if (e->toolTip() == QStringLiteral("Nazwa pozycji bilansu") && e->isVisible())
                return e;
        return nullptr;
    }

    // "Zbiory biblioteczne" added under "1.5. Inne środki trwałe" among all the units' positions,
    // and the cursor on it; its validity's first date field.
    static DateEdit *addCollectionPosition(TfrmBilPozZq *editor)
    {
        // This relies on a prompter in the test that answers "Zbiory biblioteczne" to the name
        // question btnAdd asks. Without it, the second locate finds nothing.
        editor->rbWszystkie->setChecked(true);
        MemTable &a = BalancePositionModule()->Aktywa();
        EXPECT_TRUE(a.locate(QStringLiteral("NAZWA"), QStringLiteral("1.5. Inne środki trwałe")));
        editor->UpdatePositionControls();
        editor->btnAdd->click();
        EXPECT_TRUE(a.locate(QStringLiteral("NAZWA"), QStringLiteral("Zbiory biblioteczne")));
        editor->UpdatePositionControls();
        // The first visible DateEdit in child order is the validity's start date. If no date field
        // is shown the result is null.
        for (DateEdit *field : editor->findChildren<DateEdit *>())
            if (field->isVisible())
                return field;
        return nullptr;
    }
};

TEST_P(EditorTest, AdditionForAllUnitsIsWrittenOnCloseWithYes)
{
    if (!m_ready)
        return;
    // The prompter answers the name question that btnAdd asks. It checks that the prompt is the
    // addition's, and returning true accepts the answer.
    ScopedPasswordPrompter prompter([](const QString &, const QString &prompt, QChar, QString &text) {
        EXPECT_EQ(prompt, QStringLiteral("Podaj nazwę wstawianej pozycji"));
        text = QStringLiteral("Zbiory biblioteczne");
        return true;
    });
    bool seen = false;
    // OpenBalancePositionEditor, called below, shows the window modally and blocks. This step runs
    // inside that loop and ends it with the close.
    onModalWindow<TfrmBilPozZq>(seen, [this](TfrmBilPozZq *editor) {
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("Edycja pozycji bilansu"));
        EXPECT_EQ(editor->lblRok->text(), QStringLiteral("2003"));
        EXPECT_TRUE(editor->CheckBoxWszystkie->isChecked());
        EXPECT_TRUE(editor->rbWspolne->isChecked());
        EXPECT_FALSE(editor->lcJednostka->isEnabled());
        MemTable &a = BalancePositionModule()->Aktywa();
        // A dictionary position without sub-positions: no button of the five.
        EXPECT_TRUE(a.locate(QStringLiteral("NAZWA"), QStringLiteral("1.1. Grunty")));
        editor->UpdatePositionControls();
        EXPECT_FALSE(editor->btnAdd->isEnabled());
        EXPECT_FALSE(editor->btnRem->isEnabled());
        EXPECT_TRUE(a.locate(QStringLiteral("NAZWA"), QStringLiteral("1.5. Inne środki trwałe")));
        editor->UpdatePositionControls();
        EXPECT_TRUE(editor->btnAdd->isEnabled());
        EXPECT_FALSE(editor->btnZmien->isEnabled());
        // The window says what its colours mean and why the buttons may be grey.
        QAbstractItemModel *model = editor->GridAktywa->model();
        // painted finds a grid row by its first column's text and returns its background colour.
        // swatch reads the legend label's window colour. Each legend must show the same colour as
        // the kind of row it explains.
        const auto painted = [&](const QString &name) {
            for (int r = 0; r < model->rowCount(); ++r)
                if (model->index(r, 0).data().toString() == name)
                    return model->index(r, 0).data(Qt::BackgroundRole).value<QBrush>().color();
            return QColor();
        };
        const auto swatch = [&](const char *name) {
            auto *label = editor->findChild<QLabel *>(QLatin1String(name));
            return label ? label->palette().color(QPalette::Window) : QColor();
        };
        EXPECT_EQ(swatch("legendDictionary"), painted(QStringLiteral("1.1. Grunty")));
        EXPECT_EQ(swatch("legendParent"), painted(QStringLiteral("1.5. Inne środki trwałe")));
        pellar::test::ExpectHeadingsWhole(editor->GridAktywa);
        EXPECT_TRUE(editor->lblButtonsHint->isVisible());
        EXPECT_TRUE(editor->lblButtonsHint->text().contains(QStringLiteral("„Wszystkie”")));
        keepPicture(editor, "balance-editor.png");
        // The addition asks for the name through the prompter and switches the view to all units'
        // positions.
        editor->btnAdd->click();
        // The cursor stands on the inserted position, shown among all the units' positions; the
        // dictionary position it went under keeps its name closed to editing.
        EXPECT_TRUE(editor->rbWszystkie->isChecked());
        EXPECT_EQ(a.fieldByName(QStringLiteral("NAZWA")).asString(), QStringLiteral("Zbiory biblioteczne"));
        EXPECT_EQ(editor->GridAktywa->currentIndex().siblingAtColumn(0).data().toString(),
                  QStringLiteral("Zbiory biblioteczne"));
        QLineEdit *name = nullptr;
        for (QLineEdit *e : editor->findChildren<QLineEdit *>())
            if (e->toolTip() == QStringLiteral("Nazwa pozycji bilansu") && e->isVisible())
                name = e;
        EXPECT_TRUE(name && name->isEnabled());
        EXPECT_EQ(name ? name->text() : QString(), QStringLiteral("Zbiory biblioteczne"));
        // On the dictionary parent the name field is disabled; back on the added position it is
        // editable, and removal is allowed.
        EXPECT_TRUE(a.locate(QStringLiteral("NAZWA"), QStringLiteral("1.5. Inne środki trwałe")));
        editor->UpdatePositionControls();
        EXPECT_TRUE(name && !name->isEnabled());
        EXPECT_TRUE(a.locate(QStringLiteral("NAZWA"), QStringLiteral("Zbiory biblioteczne")));
        editor->UpdatePositionControls();
        EXPECT_TRUE(editor->btnRem->isEnabled());
        keepPicture(editor, "balance-editor-all.png");
        // The Yes is queued before the click because the save question is asked inside the click
        // and takes the first queued answer.
        m_dialogs->enqueue(Answer::Yes);
        editor->BitBtnAnuluj->click();
    });
    EXPECT_TRUE(OpenBalancePositionEditor(QStringLiteral("BILJ")));
    EXPECT_TRUE(seen);
    EXPECT_EQ(m_dialogs->texts().value(0), QStringLiteral("Czy chcesz zapisać dane?"));
    // An addition for all units is written once for each of the three units BalanceTest::SetUp
    // stored, so 3 rows carry STATUS 'U'.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqBILPOZ where NAZWA='Zbiory biblioteczne' and "
                                    "STATUS='U'")),
              3);
    // Every dictionary position is written once for the year as STATUS 'B', so the two counts
    // agree.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqBILPOZ where STATUS='B'")),
              scalar(QStringLiteral("select count(*) from S_BILANSPOZ")));
    EXPECT_EQ(BalancePositionModule(), nullptr);
}

// The table of typed dates over the position's validity: the position holds a typed date once it
// is whole and real, and never a refused one.
TEST_P(EditorTest, ValidityTakesTheTypedDatesTable)
{
    if (!m_ready)
        return;
    ScopedPasswordPrompter prompter([](const QString &, const QString &, QChar, QString &text) {
        text = QStringLiteral("Zbiory biblioteczne");
        return true;
    });
    onModal([this](QWidget *w) {
        auto *editor = qobject_cast<TfrmBilPozZq *>(w);
        if (!editor)
            return false;
        MemTable &a = BalancePositionModule()->Aktywa();
        DateEdit *from = addCollectionPosition(editor);
        // TypeDateRows types each row of the table into the start date and reads DPOCZ back after
        // each one. The two lambdas let it see and clear what the window said about a refused
        // date.
        TypeDateRows({"balance position: od", from, [&a] { return a.fieldByName(QStringLiteral("DPOCZ")).asDate(); }},
                     [this] { return m_dialogs->texts(); }, [this] { m_dialogs->clear(); });
        m_dialogs->enqueue(Answer::Yes);
        editor->BitBtnAnuluj->click();
        return true;
    });
    EXPECT_TRUE(OpenBalancePositionEditor(QStringLiteral("BILJ")));
    // left(10) keeps only the date part of what the back end returns for the column.
    EXPECT_EQ(text(QStringLiteral("select max(DPOCZ) from ZqBILPOZ where NAZWA='Zbiory biblioteczne'")).left(10),
              QStringLiteral("2025-12-31")); // the table's last date taken
}

// Esc leaves the window as "Zamknij" does, and takes a typed date as Tab would: a whole one is
// stored with Yes to saving, one that does not exist is refused with why and the window stays.
TEST_P(EditorTest, EscTakesATypedDateAsLeavingTheFieldDoes)
{
    if (!m_ready)
        return;
    ScopedPasswordPrompter prompter([](const QString &, const QString &, QChar, QString &text) {
        text = QStringLiteral("Zbiory biblioteczne");
        return true;
    });
    onModal([this](QWidget *w) {
        auto *editor = qobject_cast<TfrmBilPozZq *>(w);
        if (!editor)
            return false;
        DateEdit *from = addCollectionPosition(editor);
        // The editor has to be the active window for the typed keys and for the focus check below
        // to reach the field.
        QApplication::setActiveWindow(editor);
        const auto typeAndEsc = [&](const QString &typed) {
            from->setFocus(Qt::OtherFocusReason);
            from->selectAll();
            QTest::keyClicks(from, typed);
            m_dialogs->clear();
            // If the date is refused, no save question is asked and this answer is not consumed by
            // it.
            m_dialogs->enqueue(Answer::Yes); // "Czy chcesz zapisać dane?", when asked
            QTest::keyClick(from, Qt::Key_Escape);
            QApplication::processEvents();
        };
        // September has 30 days, so "2004-09-31" is refused with the reason. The window stays open
        // and the field keeps both the focus and the typed text.
        typeAndEsc(QStringLiteral("2004-09-31"));
        EXPECT_EQ(m_dialogs->texts(), QStringList{QStringLiteral(
                                          "Data \"2004-09-31\" nie istnieje: wrzesień ma 30 dni. Wpisz istniejącą datę.")});
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(from->hasFocus());
        EXPECT_EQ(from->text(), QStringLiteral("2004-09-31"));

        // A real date is taken on Esc as Tab would take it. The close then asks to save, and the
        // queued Yes writes it.
        typeAndEsc(QStringLiteral("2004-07-15"));
        EXPECT_EQ(m_dialogs->texts(), QStringList{QStringLiteral("Czy chcesz zapisać dane?")});
        EXPECT_FALSE(editor->isVisible());
        return true;
    });
    EXPECT_TRUE(OpenBalancePositionEditor(QStringLiteral("BILJ")));
    EXPECT_EQ(text(QStringLiteral("select max(DPOCZ) from ZqBILPOZ where NAZWA='Zbiory biblioteczne'")).left(10),
              QStringLiteral("2004-07-15"));
}

// The unit navigator moves through the units while "Wszystkie" is not checked, and reads the
// list anew: a unit added elsewhere shows after "Odśwież".
TEST_P(EditorTest, TheUnitNavigatorMovesAndReadsTheUnitsAnew)
{
    if (!m_ready)
        return;
    onModal([this](QWidget *w) {
        auto *editor = qobject_cast<TfrmBilPozZq *>(w);
        if (!editor)
            return false;
        EXPECT_NE(editor->dbnJednostki, nullptr);
        // Returning true ends the step: the failed expectation above is already recorded, and
        // waiting for another window would hang the test.
        if (!editor->dbnJednostki)
            return true;
        EXPECT_TRUE(editor->CheckBoxWszystkie->isChecked());
        EXPECT_FALSE(editor->dbnJednostki->isEnabled());
        // Unchecking "Wszystkie" enables the navigator, and the combo lists the three units from
        // the fixture.
        editor->CheckBoxWszystkie->setChecked(false);
        EXPECT_TRUE(editor->dbnJednostki->isEnabled());
        EXPECT_EQ(editor->lcJednostka->count(), 3);
        // Each press clicks one navigator button and checks that the module's selected unit
        // follows the combo's current item.
        const auto press = [&](TMoveNavigator::Move move) {
            editor->dbnJednostki->button(move)->click();
            EXPECT_EQ(BalancePositionModule()->SelectedUnit(), editor->lcJednostka->currentData().toInt());
            return editor->lcJednostka->currentData().toInt();
        };
        EXPECT_EQ(press(TMoveNavigator::Last), 3);
        EXPECT_EQ(press(TMoveNavigator::Prior), 2);
        EXPECT_EQ(press(TMoveNavigator::First), 1);
        // Prior on the first unit stays on unit 1.
        EXPECT_EQ(press(TMoveNavigator::Prior), 1);
        EXPECT_EQ(press(TMoveNavigator::Next), 2);
        // The unit is inserted directly into the database while the window is open. Only Refresh
        // brings it into the combo.
        addUnit(4, QStringLiteral("Żłobek nr 1"), QStringLiteral("351556128"), QDate(2002, 1, 1));
        EXPECT_EQ(press(TMoveNavigator::Refresh), 2) << "the chosen unit stays chosen";
        EXPECT_EQ(editor->lcJednostka->count(), 4);
        EXPECT_EQ(press(TMoveNavigator::Last), 4);
        editor->CheckBoxWszystkie->setChecked(true);
        EXPECT_FALSE(editor->dbnJednostki->isEnabled());
        // No to the save question, so nothing is written.
        m_dialogs->enqueue(Answer::No);
        editor->BitBtnAnuluj->click();
        return true;
    });
    OpenBalancePositionEditor(QStringLiteral("BILJ"));
}

TEST_P(EditorTest, CloseWithNoLeavesTheTableAsItWas)
{
    if (!m_ready)
        return;
    onModal([this](QWidget *w) {
        auto *editor = qobject_cast<TfrmBilPozZq *>(w);
        if (!editor)
            return false;
        // The year's positions were never written before the window opened, so No leaves ZqBILPOZ
        // empty and the open reports false.
        m_dialogs->enqueue(Answer::No);
        editor->BitBtnAnuluj->click();
        return true;
    });
    EXPECT_FALSE(OpenBalancePositionEditor(QStringLiteral("BILJ")));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqBILPOZ")), 0);
}

// Another workstation wrote a position the window changed: "Zamknij" and Yes writes nothing,
// names who wrote it; "Tak" to reading anew shows the stored positions and keeps the window open.
TEST_P(EditorTest, ASaveOverAPositionWrittenElsewhereIsRefusedAndTheWindowReadsAnew)
{
    if (!m_ready)
        return;
    ASSERT_NO_FATAL_FAILURE(ownPositionsStored({"Pierwsza", "Druga"}));
    // KOWA needs the same right, or the other workstation's write would not be accepted.
    grant(kRightModifyReports, QStringLiteral("KOWA"));
    const int first = idOf(QStringLiteral("Pierwsza"), 1);
    const int second = idOf(QStringLiteral("Druga"), 1);

    bool seen = false;
    onModalWindow<TfrmBilPozZq>(seen, [&](TfrmBilPozZq *editor) {
        standOn(editor, second);
        // Moving "Druga" up swaps the two positions, so the window has changes pending on both
        // rows, including the row the other workstation renames.
        editor->btnUp->click(); // "Druga" before "Pierwsza": both orders change
        {
            // The other workstation opens its own connection and reads the year. Its module writes
            // the rename as KOWA, and the block closes that connection before this window saves.
            OtherWorkstation b(QStringLiteral("EDITOR_B"));
            EXPECT_TRUE(b.isOpen());
            EXPECT_TRUE(b.module.Aktywa().locate(QStringLiteral("ID_BILPOZ"), first));
            b.module.Aktywa().edit();
            b.module.Aktywa().fieldByName(QStringLiteral("NAZWA")).setValue(QStringLiteral("Pierwsza B"));
            b.module.Aktywa().post();
            ScopedActiveUser kowa(QStringLiteral("KOWA"));
            EXPECT_TRUE(b.module.WriteChanges());
        }
        m_dialogs->clear();
        // Two answers are queued in the order of the questions: Yes to saving, which is refused,
        // then Yes to reading anew. The second message names the operator who wrote the row.
        m_dialogs->enqueue(Answer::Yes); // save
        m_dialogs->enqueue(Answer::Yes); // read anew
        editor->BitBtnAnuluj->click();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(m_dialogs->texts().size(), 2);
        EXPECT_TRUE(m_dialogs->texts().value(1).contains(QStringLiteral("zmienione przez użytkownika KOWA")))
            << m_dialogs->texts().join(QLatin1Char('|')).toStdString();
        // After reading anew nothing is pending, so the later close asks no question.
        EXPECT_FALSE(BalancePositionModule()->isModified());
        QAbstractItemModel *model = editor->GridAktywa->model();
        bool shown = false;
        for (int r = 0; r < model->rowCount(); ++r)
            shown = shown || model->index(r, 0).data().toString() == QStringLiteral("Pierwsza B");
        EXPECT_TRUE(shown);
        m_dialogs->clear();
        editor->BitBtnAnuluj->click(); // nothing pending: the window closes without a question
        EXPECT_TRUE(m_dialogs->texts().isEmpty());
    });
    EXPECT_FALSE(OpenBalancePositionEditor(QStringLiteral("BILJ")));
    EXPECT_TRUE(seen);
    EXPECT_EQ(scalar(QStringLiteral("select KOLEJ from ZqBILPOZ where ID_BILPOZ=%1").arg(first)), 901);
    // The other workstation's name is the one stored; the window read it anew rather than writing
    // over it.
    EXPECT_EQ(text(QStringLiteral("select NAZWA from ZqBILPOZ where ID_BILPOZ=%1").arg(first)),
              QStringLiteral("Pierwsza B"));
}

// Another workstation's write holds a position the window changed (its transaction open): "Zamknij"
// and Yes says the lock's sentence after the window's own, writes nothing and keeps the window and
// its change; once the hold is released the same close writes it.
TEST_P(EditorTest, ASaveMeetingAPositionHeldElsewhereSaysTheLockAndKeepsTheWindow)
{
    if (!m_ready)
        return;
    ASSERT_NO_FATAL_FAILURE(ownPositionsStored({"Pierwsza", "Druga"}));
    const int first = idOf(QStringLiteral("Pierwsza"), 1);
    const int second = idOf(QStringLiteral("Druga"), 1);
    // The first position's order is read before the window opens. It must be unchanged after the
    // refused save and different after the save that succeeds.
    const int firstOrder = scalar(QStringLiteral("select KOLEJ from ZqBILPOZ where ID_BILPOZ=%1").arg(first));

    bool seen = false;
    onModalWindow<TfrmBilPozZq>(seen, [&](TfrmBilPozZq *editor) {
        standOn(editor, second);
        editor->btnUp->click(); // "Druga" before "Pierwsza"
        OtherWorkstation b(QStringLiteral("EDITOR_B"));
        EXPECT_TRUE(b.isOpen());
        const ShortLockWaits shortWaits({kMainConnection, QStringLiteral("EDITOR_B")});
        {
            // The update sets NAZWA to its own value, so the row's content is unchanged, but the
            // open transaction of "EDITOR_B" holds the row until the end of this block.
            HeldWrite held(QStringLiteral("EDITOR_B"),
                           QStringLiteral("update ZqBILPOZ set NAZWA=NAZWA where ID_BILPOZ=%1").arg(first));
            EXPECT_TRUE(held.isHeld()) << held.error().toStdString();
            m_dialogs->clear();
            m_dialogs->enqueue(Answer::Yes); // save
            editor->BitBtnAnuluj->click();
            EXPECT_TRUE(editor->isVisible());
            // The first message is the save question. The second joins the window's failure
            // sentence and the lock sentence with CRLF.
            EXPECT_EQ(m_dialogs->texts().value(1), kBalanceWriteFailed + QStringLiteral("\r\n") + kRowLockedText)
                << m_dialogs->texts().join(QLatin1Char('|')).toStdString();
            // The swap is still pending, so the same close can write it once the hold is gone.
            EXPECT_TRUE(BalancePositionModule()->isModified());
        }
        EXPECT_EQ(scalar(QStringLiteral("select KOLEJ from ZqBILPOZ where ID_BILPOZ=%1").arg(first)), firstOrder);
        m_dialogs->clear();
        m_dialogs->enqueue(Answer::Yes); // save
        editor->BitBtnAnuluj->click();
        // Only the save question appears this time; no failure follows it.
        EXPECT_EQ(m_dialogs->texts().size(), 1) << m_dialogs->texts().join(QLatin1Char('|')).toStdString();
    });
    // The open reports true when the close wrote the changes.
    EXPECT_TRUE(OpenBalancePositionEditor(QStringLiteral("BILJ"))); // written
    EXPECT_TRUE(seen);
    EXPECT_NE(scalar(QStringLiteral("select KOLEJ from ZqBILPOZ where ID_BILPOZ=%1").arg(first)), firstOrder);
}

// "Anuluj zmiany" on a year whose positions are not written yet: both lists come back as the
// window opened, in both views, without the operator's addition.
TEST_P(EditorTest, CancellingChangesReloadsBothListsInBothViews)
{
    if (!m_ready)
        return;
    ScopedPasswordPrompter prompter([](const QString &, const QString &, QChar, QString &text) {
        text = QStringLiteral("Zbiory biblioteczne");
        return true;
    });
    bool seen = false;
    onModalWindow<TfrmBilPozZq>(seen, [&](TfrmBilPozZq *editor) {
        // counts collects row counts in this order: assets and liabilities of the common view,
        // then assets and liabilities of all units. It leaves the common view checked, so the
        // window is compared in the same state each time.
        const auto counts = [&] {
            QList<int> n;
            for (bool all : {false, true}) {
                editor->rbWszystkie->setChecked(all);
                editor->rbWspolne->setChecked(!all);
                n << editor->GridAktywa->model()->rowCount() << editor->GridPasywa->model()->rowCount();
            }
            editor->rbWspolne->setChecked(true);
            return n;
        };
        const QList<int> opened = counts();
        EXPECT_GT(opened.value(0), 0);
        EXPECT_GT(opened.value(1), 0);
        MemTable &a = BalancePositionModule()->Aktywa();
        EXPECT_TRUE(a.locate(QStringLiteral("NAZWA"), QStringLiteral("1.5. Inne środki trwałe")));
        editor->UpdatePositionControls();
        editor->btnAdd->click();
        m_dialogs->clear();
        m_dialogs->enqueue(Answer::Yes);
        // "Anuluj zmiany" asks kBalanceCancelQuestion. With Yes, both lists are read again as they
        // were when the window opened, so the counts match and the addition is gone.
        editor->BitBtnAktualne->click();
        EXPECT_EQ(m_dialogs->texts().value(0), kBalanceCancelQuestion);
        EXPECT_EQ(counts(), opened);
        EXPECT_FALSE(a.locate(QStringLiteral("NAZWA"), QStringLiteral("Zbiory biblioteczne")));
        // No to the save question on close; nothing was pending anyway, and the open reports
        // false.
        m_dialogs->enqueue(Answer::No);
        editor->BitBtnAnuluj->click();
    });
    EXPECT_FALSE(OpenBalancePositionEditor(QStringLiteral("BILJ")));
    EXPECT_TRUE(seen);
}

// Enter in a field of the position posts what is typed there and presses no button: no name is
// asked for, no position is added.
TEST_P(EditorTest, EnterPostsTheFieldAndAddsNothing)
{
    if (!m_ready)
        return;
    const int id = storedPosition();
    int asked = 0;
    // Counts the name questions. An Enter that reached btnAdd would ask for a name, so the count
    // must stay 0.
    ScopedPasswordPrompter prompter([&asked](const QString &, const QString &, QChar, QString &) {
        ++asked;
        return true;
    });
    struct Case
    {
        const char *field;
        const char *typed;
        std::function<QWidget *(TfrmBilPozZq *)> edit;
        std::function<QString(MemTable &)> stored;
    };
    // dateField(n) picks the n-th visible DateEdit in child order: 0 is the start date, 1 is the
    // end date.
    const auto dateField = [](int n) {
        return [n](TfrmBilPozZq *editor) -> QWidget * {
            QList<DateEdit *> shown;
            for (DateEdit *field : editor->findChildren<DateEdit *>())
                if (field->isVisible())
                    shown << field;
            return shown.value(n);
        };
    };
    const auto date = [](const char *name) {
        // The date is compared as ISO text, the same form the test types.
        return [name](MemTable &v) { return v.fieldByName(QLatin1String(name)).asDate().toString(Qt::ISODate); };
    };
    const Case cases[] = {{"Nazwa", "Pierwsza poprawiona", [](TfrmBilPozZq *e) -> QWidget * { return nameEdit(e); },
                           [](MemTable &v) { return v.fieldByName(QStringLiteral("NAZWA")).asString(); }},
                          {"od", "2003-02-01", dateField(0), date("DPOCZ")},
                          {"do", "2079-12-31", dateField(1), date("DKON")}};
    bool seen = false;
    onModalWindow<TfrmBilPozZq>(seen, [&](TfrmBilPozZq *editor) {
        QApplication::setActiveWindow(editor);
        MemTable &a = BalancePositionModule()->Aktywa();
        for (const Case &c : cases) {
            SCOPED_TRACE(c.field);
            // The cursor goes back onto the position for each case, and its controls are refreshed
            // before typing.
            standOn(editor, id);
            // A DateEdit must cast to QLineEdit here. A failed cast is recorded and the case is
            // skipped rather than dereferenced.
            auto *edit = qobject_cast<QLineEdit *>(c.edit(editor));
            EXPECT_TRUE(edit && edit->isEnabled());
            if (!edit)
                continue;
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
            QTest::keyClicks(edit, QLatin1String(c.typed));
            QTest::keyClick(edit, Qt::Key_Return);
            QApplication::processEvents();
            EXPECT_EQ(asked, 0);
            EXPECT_TRUE(editor->isVisible());
            // Browse state after Enter shows the row was posted, not left in editing.
            EXPECT_EQ(a.state(), MemTable::State::Browse);
            EXPECT_EQ(c.stored(a), QLatin1String(c.typed));
        }
        m_dialogs->clear();
        m_dialogs->enqueue(Answer::Yes);
        editor->BitBtnAnuluj->click();
    });
    OpenBalancePositionEditor(QStringLiteral("BILJ"));
    EXPECT_TRUE(seen);
    EXPECT_EQ(m_dialogs->texts(), QStringList{QStringLiteral("Czy chcesz zapisać dane?")});
    // Only "Pierwsza" exists as an operator's position, so Enter added none.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqBILPOZ where STATUS='U'")), 1);
    EXPECT_EQ(text(QStringLiteral("select NAZWA from ZqBILPOZ where ID_BILPOZ=%1").arg(id)),
              QStringLiteral("Pierwsza poprawiona"));
}

// A name typed and left by Esc or the window's close box is the window's one change: it is asked
// about and written with Yes, dropped with No.
TEST_P(EditorTest, ATypedNameIsTakenWhenTheWindowIsLeft)
{
    if (!m_ready)
        return;
    const int id = storedPosition();
    struct Case
    {
        const char *way;
        Answer answer;
        const char *stored;
    };
    // The cases run in order, each opening the window again on the same position. expected carries
    // the last stored name, so after the final No the name from the close box case must still be
    // there.
    const Case cases[] = {{"Esc", Answer::Yes, "Pierwsza po Esc"},
                          {"close box", Answer::Yes, "Pierwsza po zamknieciu okna"},
                          {"Esc", Answer::No, nullptr}};
    QString expected = QStringLiteral("Pierwsza");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.way) + (c.answer == Answer::Yes ? " Tak" : " Nie"));
        // The No case types a name of its own, which must not reach the database.
        const QString typed = c.stored ? QString::fromUtf8(c.stored) : QStringLiteral("Pierwsza porzucona");
        onModal([&](QWidget *w) {
            auto *editor = qobject_cast<TfrmBilPozZq *>(w);
            if (!editor)
                return false;
            QApplication::setActiveWindow(editor);
            standOn(editor, id);
            QLineEdit *name = nameEdit(editor);
            EXPECT_TRUE(name && name->isEnabled());
            if (name) {
                name->setFocus(Qt::OtherFocusReason);
                name->selectAll();
                QTest::keyClicks(name, typed);
            }
            m_dialogs->clear();
            m_dialogs->enqueue(c.answer);
            if (QLatin1String(c.way) == QLatin1String("Esc") && name)
                QTest::keyClick(name, Qt::Key_Escape);
            else
                editor->close();
            QApplication::processEvents();
            EXPECT_FALSE(editor->isVisible());
            return true;
        });
        OpenBalancePositionEditor(QStringLiteral("BILJ"));
        EXPECT_EQ(m_dialogs->texts(), QStringList{QStringLiteral("Czy chcesz zapisać dane?")});
        if (c.stored)
            expected = typed;
        EXPECT_EQ(text(QStringLiteral("select NAZWA from ZqBILPOZ where ID_BILPOZ=%1").arg(id)), expected);
    }
}

// The question for an added position's name takes no more than "Nazwa:" does.
TEST_P(EditorTest, TheNameAskedForAnAdditionTakesNoMoreThanTheField)
{
    if (!m_ready)
        return;
    // The real question dialog is used here, so the inner step can find the TAskDlg and fill it
    // the way an operator would.
    ScopedPasswordPrompter prompter(&ShowAskDialog);
    const QString tooLong(300, QLatin1Char('n'));
    int taken = -1;
    onModal([&](QWidget *w) {
        auto *editor = qobject_cast<TfrmBilPozZq *>(w);
        if (!editor)
            return false;
        // This step is queued while the editor step runs. Its timer fires inside the modal loop
        // that btnAdd's question opens, and it passes over the editor until the question is shown.
        onModal([&](QWidget *w) {
            auto *ask = qobject_cast<TAskDlg *>(w);
            if (!ask)
                return false;
            ask->Query->selectAll();
            ask->Query->insert(tooLong);
            // The question keeps only 252 of the 300 characters inserted. The added position's
            // name, read from the field below, is the same first 252.
            taken = int(ask->Query->text().size());
            ask->accept();
            return true;
        });
        EXPECT_TRUE(BalancePositionModule()->Aktywa().locate(QStringLiteral("NAZWA"),
                                                             QStringLiteral("1.5. Inne środki trwałe")));
        editor->UpdatePositionControls();
        EXPECT_TRUE(editor->btnAdd->isEnabled());
        editor->btnAdd->click();
        EXPECT_EQ(nameEdit(editor) ? nameEdit(editor)->text() : QString(), tooLong.left(252));
        m_dialogs->enqueue(Answer::No);
        editor->BitBtnAnuluj->click();
        return true;
    });
    OpenBalancePositionEditor(QStringLiteral("BILJ"));
    EXPECT_EQ(taken, 252);
}

// "Anuluj zmiany" while a date that does not exist is typed: the date is not judged, the
// question is asked and Yes drops the changes, the typed date with them.
TEST_P(EditorTest, CancellingChangesDropsADateBeingTyped)
{
    if (!m_ready)
        return;
    ScopedPasswordPrompter prompter([](const QString &, const QString &, QChar, QString &text) {
        text = QStringLiteral("Zbiory biblioteczne");
        return true;
    });
    bool seen = false;
    onModalWindow<TfrmBilPozZq>(seen, [&](TfrmBilPozZq *editor) {
        QApplication::setActiveWindow(editor);
        DateEdit *from = addCollectionPosition(editor);
        EXPECT_NE(from, nullptr);
        if (!from)
            return;
        from->setFocus(Qt::OtherFocusReason);
        from->selectAll();
        QTest::keyClicks(from, QStringLiteral("2004-09-31"));
        m_dialogs->clear();
        m_dialogs->enqueue(Answer::Yes);
        // A mouse click on the button while the date field holds the focus and an impossible date.
        QTest::mouseClick(editor->BitBtnAktualne, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(m_dialogs->texts(), QStringList{kBalanceCancelQuestion});
        EXPECT_FALSE(BalancePositionModule()->Aktywa().locate(QStringLiteral("NAZWA"),
                                                              QStringLiteral("Zbiory biblioteczne")));
        // Dropping the changes also ends the typing state, so the impossible date is not left in
        // the field to be judged later.
        EXPECT_FALSE(from->typing()) << from->text().toStdString();
        m_dialogs->clear();
        m_dialogs->enqueue(Answer::No);
        editor->BitBtnAnuluj->click();
        EXPECT_FALSE(editor->isVisible());
    });
    EXPECT_FALSE(OpenBalancePositionEditor(QStringLiteral("BILJ")));
    EXPECT_TRUE(seen);
    // No on the close leaves nothing written, so the dropped addition never reaches ZqBILPOZ.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqBILPOZ where NAZWA='Zbiory biblioteczne'")), 0);
}

} // namespace

PELLAR_ON_BOTH_BACKENDS(EditorTest);
