// The report grid's editing model on a small table of its own, driven by keys and clicks on the
// offscreen platform: the cursor never stands in a read-only column, whichever move reaches it;
// a model reset keeps the record and the column; Esc cancels the open cell, a new row nothing was
// typed into or one its post refused, and never reaches the window; an amount over the limit and a date the rule refuses
// stay whole in their open cell, said, and nothing of them is stored.

#include "common/ui/DateEdit.h"
#include "core/InpZq.h"
#include "core/ui/AmountEdit.h"
#include "core/ui/FieldLink.h"
#include "core/ui/InpGrid.h"
#include "core/ui/InputControls.h"
#include "platform/base/Dialogs.h"
#include "platform/base/ui/DialogReturn.h"
#include "platform/data/MemTable.h"
#include "platform/data/MemTableModel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace pellar;

namespace {

// Keys go where the window system sends them: to the focused widget.
void press(int key, const QString &text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QApplication::processEvents();
    QWidget *to = QApplication::focusWidget();
    ASSERT_TRUE(to);
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : to, &up);
    QApplication::processEvents();
}

void type(const QString &text)
{
    for (const QChar c : text)
        press(c.isDigit() ? Qt::Key_0 + c.digitValue() : int(c.toUpper().unicode()), QString(c));
}

void click(TInpGrid &grid, int row, int column)
{
    const QPoint at = grid.visualRect(grid.model()->index(row, column)).center();
    QMouseEvent pressEvent(QEvent::MouseButtonPress, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &pressEvent);
    QMouseEvent release(QEvent::MouseButtonRelease, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &release);
    QApplication::processEvents();
}

// A double click as Qt delivers one from the window system: press, release, press, double click,
// release, at one place.
void doubleClick(TInpGrid &grid, const QPoint &at)
{
    const QPoint global = grid.viewport()->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, at, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &event);
        QApplication::processEvents();
    }
}

// A report grid as the forms build one: codes, two amounts, a date, and the read-only "U" column
// last; the codes sort the rows.
class InpGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table.addField(QStringLiteral("DZIAL"), FieldType::String, 3)
            .addField(QStringLiteral("PAR"), FieldType::String, 3)
            .addField(QStringLiteral("R1"), FieldType::Money)
            .addField(QStringLiteral("R4"), FieldType::Money)
            .addField(QStringLiteral("DATA"), FieldType::Date)
            .addField(QStringLiteral("U"), FieldType::String, 1);
        table.addIndex(QStringLiteral("Prim"), QStringLiteral("DZIAL;PAR"));
        table.open();
        table.setIndexName(QStringLiteral("Prim"));
        for (const char *dzial : {"600", "700", "801"}) {
            table.append();
            table.fieldByName(QStringLiteral("DZIAL")).setValue(QString::fromLatin1(dzial));
            table.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("430"));
            table.fieldByName(QStringLiteral("R1")).setValue(QVariant::fromValue(Money::fromGrosze(100)));
            table.post();
        }
        model = new MemTableModel(&table, &window);
        model->setColumns({{QStringLiteral("DZIAL"), {}, false, {}},
                           {QStringLiteral("PAR"), {}, false, {}},
                           {QStringLiteral("R1"), {}, false, {}},
                           {QStringLiteral("R4"), {}, false, {}},
                           {QStringLiteral("DATA"), {}, false, {}},
                           {QStringLiteral("U"), QStringLiteral("U"), true, {}}});
        auto *layout = new QVBoxLayout(&window);
        grid = new TInpGrid(&window);
        grid->setModel(model);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        layout->addWidget(grid);
        window.resize(700, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        grid->setFocus();
        table.first();
        grid->setCurrentIndex(model->index(0, 0));
        QApplication::processEvents();
    }

    int column() const { return grid->currentIndex().column(); }
    QString text(const char *field) { return table.fieldByName(QString::fromLatin1(field)).asString(); }
    QLineEdit *openEditor() const { return qobject_cast<QLineEdit *>(grid->indexWidget(grid->currentIndex())); }
    // The grid on the first of two sheets, a field alone on the second: the sheets.
    QTabWidget *gridOnTwoSheets(QLineEdit *&field)
    {
        auto *tabs = new QTabWidget(&window);
        window.layout()->addWidget(tabs);
        auto *page = new QWidget;
        (new QVBoxLayout(page))->addWidget(grid);
        tabs->addTab(page, QStringLiteral("Lista"));
        field = new QLineEdit;
        tabs->addTab(field, QStringLiteral("Pola"));
        QApplication::processEvents();
        return tabs;
    }

    ScopedScriptedDialogs dialogs;
    QDialog window;
    MemTable table{QStringLiteral("Rows")};
    MemTableModel *model = nullptr;
    TInpGrid *grid = nullptr;
};

struct ClosedColumnCase
{
    const char *name;
    int from;           // the column the cursor starts in
    int key;            // the key pressed, or 0 for a click on `clicked`
    Qt::KeyboardModifiers mods;
    int clicked;
    int expected;       // the column the cursor ends in
};

} // namespace

// Every move that would reach the read-only "U" column (5) goes on in its direction of travel
// (or stays where nothing open lies that way): the cursor never stands on it.
TEST_F(InpGridTest, CursorNeverStandsInAReadOnlyColumn)
{
    const ClosedColumnCase cases[] = {
        {"End", 0, Qt::Key_End, Qt::NoModifier, -1, 4},
        {"Ctrl+End", 0, Qt::Key_End, Qt::ControlModifier, -1, 4},
        {"Right from the last open cell", 4, Qt::Key_Right, Qt::NoModifier, -1, 4},
        {"Tab from the last open cell: the next row's first", 4, Qt::Key_Tab, Qt::NoModifier, -1, 0},
        {"Shift+Tab from the first cell wraps to the last open one", 0, Qt::Key_Backtab, Qt::ShiftModifier, -1, 4},
        {"Enter in the last open cell: the next row's first", 4, Qt::Key_Return, Qt::NoModifier, -1, 0},
        {"click on U from the left", 2, 0, Qt::NoModifier, 5, 4},
        {"click on U from the right: nothing open there, the nearest", 4, 0, Qt::NoModifier, 5, 4},
    };
    for (const ClosedColumnCase &c : cases) {
        SCOPED_TRACE(c.name);
        grid->setFocus();
        grid->setCurrentIndex(model->index(0, c.from));
        QApplication::processEvents();
        if (c.key == 0)
            click(*grid, 0, c.clicked);
        else
            press(c.key, c.key == Qt::Key_Tab ? QStringLiteral("\t") : QString(), c.mods);
        QApplication::processEvents();
        EXPECT_EQ(column(), c.expected);
        EXPECT_TRUE(grid->columnOpen(column()));
        EXPECT_TRUE(grid->selectionModel()->isSelected(grid->currentIndex())) << "the cell lit is the current one";
    }
}

// Tab past a row's last open cell goes to the first cell of the next row, as Home and Down do; past
// the last row, to the new row Down appends. What is typed next goes there, not into the row left.
TEST_F(InpGridTest, TabPastARowsEndGoesToTheNextRowsFirstCell)
{
    grid->setCurrentIndex(model->index(0, 3));
    type(QStringLiteral("71"));
    press(Qt::Key_Tab, QStringLiteral("\t"));
    press(Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_EQ(grid->currentIndex(), model->index(1, 0));
    ASSERT_TRUE(table.locate(QStringLiteral("DZIAL"), QStringLiteral("600")));
    EXPECT_EQ(table.fieldByName(QStringLiteral("R4")).asMoney(), Money::fromGrosze(7100));

    grid->setCurrentIndex(model->index(2, 4));
    press(Qt::Key_Tab, QStringLiteral("\t"));
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(grid->currentIndex(), model->index(3, 0));
    type(QStringLiteral("750"));
    press(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(table.locate(QStringLiteral("DZIAL"), QStringLiteral("750")));
    EXPECT_TRUE(table.locate(QStringLiteral("DZIAL"), QStringLiteral("801"))) << "the row left keeps its codes";
}

// Tab past the row's end when the form posts the row as its first cell is entered (so it sorts
// elsewhere): the cursor still goes on to the row after the record, here a new one after the last.
TEST_F(InpGridTest, TabPastARowsEndGoesOnWhenEnteringItsFirstCellSortsTheRow)
{
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, grid,
                     [this](const QModelIndex &now) {
                         if (now.column() == 0 && table.isEditing())
                             table.post();
                     });
    grid->setCurrentIndex(model->index(0, 0));
    type(QStringLiteral("900")); // 600 becomes 900: posted, it sorts last
    press(Qt::Key_Right);
    grid->setCurrentIndex(model->index(0, 4));
    ASSERT_TRUE(table.isEditing());
    press(Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(grid->currentIndex(), model->index(3, 0)) << "a new row after 900, the last";
}

// A new row typed on from the last row: Tab past its end, Enter in its last cell and Down go on in
// a new row, though the post sorts the row left above others; the next codes typed never land on
// the row after it in its sorted place.
TEST_F(InpGridTest, KeysPastANewLastRowGoOnInANewRowWhereverItSorts)
{
    struct Case
    {
        const char *name;
        int from; // the column the key is pressed in
        int key;
        QString text;
        bool postedOnLeavingCodes; // the form posts the row as its codes are left, as Rb-28S does
    };
    const Case cases[] = {
        {"Tab past the row's end", 4, Qt::Key_Tab, QStringLiteral("\t"), false},
        {"Enter in the last open cell", 4, Qt::Key_Return, QStringLiteral("\r"), false},
        {"Down", 1, Qt::Key_Down, QString(), false},
        {"Tab past the end of a row posted and sorted already", 4, Qt::Key_Tab, QStringLiteral("\t"), true},
        {"Down from a row posted and sorted already", 3, Qt::Key_Down, QString(), true},
    };
    bool postsOnLeavingCodes = false;
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, grid,
                     [&](const QModelIndex &now, const QModelIndex &before) {
                         if (postsOnLeavingCodes && before.column() == 1 && now.column() == 2 && table.isEditing())
                             table.post();
                     });
    // The first code of the row typed from the last, and of the row typed on after it.
    const char *typed[] = {"650", "651", "652", "653", "654"};
    const char *next[] = {"750", "751", "752", "753", "754"};
    int rows = model->rowCount();
    for (int i = 0; i < 5; ++i) {
        const Case &c = cases[i]; // each from 801, the last row
        postsOnLeavingCodes = c.postedOnLeavingCodes;
        SCOPED_TRACE(c.name);
        grid->setFocus();
        table.last();
        grid->setCurrentIndex(model->index(model->rowCount() - 1, 0));
        press(Qt::Key_Down);
        ASSERT_EQ(model->rowCount(), rows + 1);
        type(QString::fromLatin1(typed[i])); // sorts between 600 and 700
        press(Qt::Key_Tab, QStringLiteral("\t"));
        type(QStringLiteral("427"));
        press(Qt::Key_Tab, QStringLiteral("\t"));
        ASSERT_EQ(table.isEditing(), !c.postedOnLeavingCodes);
        grid->setCurrentIndex(model->index(grid->currentIndex().row(), c.from));
        press(c.key, c.text);
        EXPECT_EQ(model->rowCount(), rows + 2) << "a new row after the one posted";
        ASSERT_EQ(grid->currentIndex().row(), model->rowCount() - 1);
        grid->setCurrentIndex(model->index(model->rowCount() - 1, 0)); // Down keeps its column
        type(QString::fromLatin1(next[i]));
        press(Qt::Key_Tab, QStringLiteral("\t"));
        type(QStringLiteral("401"));
        press(Qt::Key_Tab, QStringLiteral("\t"));
        postsOnLeavingCodes = false;
        EXPECT_TRUE(grid->postRow());
        EXPECT_TRUE(table.locate(QStringLiteral("DZIAL;PAR"), QVariantList{QString::fromLatin1(typed[i]), QStringLiteral("427")}));
        for (const char *kept : {"600", "700", "801"})
            EXPECT_TRUE(table.locate(QStringLiteral("DZIAL;PAR"), QVariantList{QString::fromLatin1(kept), QStringLiteral("430")}))
                << kept << " keeps its codes";
        ASSERT_TRUE(table.locate(QStringLiteral("DZIAL;PAR"), QVariantList{QStringLiteral("700"), QStringLiteral("430")}));
        EXPECT_EQ(table.fieldByName(QStringLiteral("R1")).asMoney(), Money::fromGrosze(100));
        rows += 2;
        ASSERT_EQ(model->rowCount(), rows);
    }
}

// A new row typed on from the last row of one sheet and dropped as the sheet is turned (the form
// cancels it): another sheet's rows are no row typed on, the newest of them neither (one posted
// there earlier and sorted up). Down on it goes to the next row, adding none.
TEST_F(InpGridTest, DownOnAnotherSheetAfterTheRowTypedOnWasDroppedGoesToTheNextRow)
{
    // Typed earlier on the whole list's sheet, posted, sorted up: the newest record, not the last row.
    table.append();
    table.fieldByName(QStringLiteral("DZIAL")).setValue(QStringLiteral("650"));
    table.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("430"));
    table.post();
    // A sheet of the rows below 650: one row, typed on from it.
    table.setFilter([](MemTable &t) { return t.fieldByName(QStringLiteral("DZIAL")).asString() < QStringLiteral("650"); });
    table.setFiltered(true);
    table.first();
    grid->setFocus();
    grid->setCurrentIndex(model->index(0, 0));
    press(Qt::Key_Down);
    ASSERT_EQ(table.state(), MemTable::State::Insert);
    type(QStringLiteral("610"));
    table.cancel(); // the turn's question answered "Nie"
    table.setFiltered(false);
    QApplication::processEvents();
    ASSERT_EQ(model->rowCount(), 4);
    click(*grid, 1, 0);
    ASSERT_EQ(text("DZIAL"), QStringLiteral("650"));
    press(Qt::Key_Down);
    EXPECT_EQ(table.state(), MemTable::State::Browse) << "no new row";
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(text("DZIAL"), QStringLiteral("700"));
}

// A double click whose first press posts a row that sorts elsewhere edits the record that was under
// the mouse at the press, not the one the sorting moved there.
TEST_F(InpGridTest, DoubleClickAfterAResortEditsTheRecordPressed)
{
    grid->setCurrentIndex(model->index(2, 0));
    type(QStringLiteral("650")); // 801 becomes 650: posted, it sorts between 600 and 700
    const QPoint at = grid->visualRect(model->index(1, 3)).center(); // R4 of 700
    doubleClick(*grid, at);
    EXPECT_EQ(grid->currentIndex(), model->index(2, 3));
    ASSERT_TRUE(openEditor());
    type(QStringLiteral("61"));
    press(Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_TRUE(table.locate(QStringLiteral("DZIAL"), QStringLiteral("700")));
    EXPECT_EQ(table.fieldByName(QStringLiteral("R4")).asMoney(), Money::fromGrosze(6100));
    ASSERT_TRUE(table.locate(QStringLiteral("DZIAL"), QStringLiteral("650")));
    EXPECT_TRUE(table.fieldByName(QStringLiteral("R4")).isNull() ||
                table.fieldByName(QStringLiteral("R4")).asMoney() == Money())
        << "the record sorted under the mouse is untouched";
}

// A cell opened by a double click is overwritten by what is typed next, also when a busy computer
// hands the keys over in one go with the clicks, before the program has had its turn in between.
TEST_F(InpGridTest, KeysInOneGoWithTheDoubleClickOverwriteTheCell)
{
    const QPoint at = grid->visualRect(model->index(0, 2)).center(); // R1 of 600: 1,00
    const QPoint global = grid->viewport()->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, at, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &event);
    }
    QLineEdit *editor = openEditor();
    ASSERT_TRUE(editor);
    for (const char *digit : {"2", "5"}) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + (digit[0] - '0'), Qt::NoModifier, QLatin1String(digit));
        QApplication::sendEvent(editor, &key);
    }
    press(Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_TRUE(table.locate(QStringLiteral("DZIAL"), QStringLiteral("600")));
    EXPECT_EQ(table.fieldByName(QStringLiteral("R1")).asMoney(), Money::fromGrosze(2500));
}

// An amount erased in its cell's editor (whose rule takes amounts only) is 0: Tab and Shift+Tab
// go on from the cell, they are not swallowed by the editor waiting for an amount.
TEST_F(InpGridTest, ErasedAmountIsZeroAndTabGoesOn)
{
    struct Amounts : QStyledItemDelegate
    {
        using QStyledItemDelegate::QStyledItemDelegate;
        QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
        {
            QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
            if (auto *line = qobject_cast<QLineEdit *>(editor))
                line->setValidator(new AmountValidator(true, line, [] { return true; }));
            return editor;
        }
    };
    grid->setItemDelegateForColumn(2, new Amounts(grid));
    for (const int key : {int(Qt::Key_Backtab), int(Qt::Key_Tab)}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
        grid->setCurrentIndex(model->index(0, 2));
        static_cast<QAbstractItemView *>(grid)->edit(grid->currentIndex());
        QLineEdit *editor = openEditor();
        ASSERT_TRUE(editor);
        editor->setFocus();
        editor->clear();
        press(key, QStringLiteral("\t"), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(column(), key == Qt::Key_Tab ? 3 : 1);
        EXPECT_EQ(table.fieldByName(QStringLiteral("R1")).asMoney(), Money());
    }
}

// A key between two clicks at one place makes them two clicks: the second presses the record under
// the mouse now, not the one the first pressed.
TEST_F(InpGridTest, AKeyBetweenTwoClicksMakesThemNoDoubleClick)
{
    grid->setCurrentIndex(model->index(2, 0));
    type(QStringLiteral("650"));
    click(*grid, 1, 3); // posts 650, which sorts to row 2; 700 goes to row 3
    ASSERT_EQ(grid->currentIndex(), model->index(2, 3));
    press(Qt::Key_Up);
    click(*grid, 1, 3);
    EXPECT_EQ(grid->currentIndex(), model->index(1, 3));
    EXPECT_EQ(model->data(model->index(1, 0)).toString(), QStringLiteral("650"));
}

// A quick second click at the place of the first, keys between them: the window system makes it a
// double click, and Qt hands the grid its double click event alone, no press. It is a click of its
// own: the cursor goes to the cell clicked and what is typed next goes there, whichever cell the
// keys left the cursor in.
TEST_F(InpGridTest, AKeyBetweenAClickAndADoubleClickMakesItAClick)
{
    const QPoint at = grid->visualRect(model->index(0, 3)).center();
    const QPoint global = grid->viewport()->mapToGlobal(at);
    auto send = [&](QEvent::Type type) {
        QMouseEvent event(type, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &event);
        QApplication::processEvents();
    };
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    ASSERT_EQ(grid->currentIndex(), model->index(0, 3));
    press(Qt::Key_Down);
    press(Qt::Key_Home);
    ASSERT_EQ(grid->currentIndex(), model->index(1, 0));
    send(QEvent::MouseButtonDblClick);
    send(QEvent::MouseButtonRelease);
    EXPECT_EQ(grid->currentIndex(), model->index(0, 3));
    type(QStringLiteral("45"));
    press(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(model->data(model->index(1, 0)).toString(), QStringLiteral("700")) << "the code cell left is untouched";
    ASSERT_TRUE(table.locate(QStringLiteral("DZIAL"), QStringLiteral("600")));
    EXPECT_EQ(table.fieldByName(QStringLiteral("R4")).asMoney(), Money::fromGrosze(4500));
}

// A move to another row from a row whose post sorts it elsewhere goes from where it sorted.
TEST_F(InpGridTest, CtrlEndFromARowThatSortsElsewhereGoesToTheLastRow)
{
    grid->setCurrentIndex(model->index(0, 0));
    type(QStringLiteral("650")); // 600 becomes 650: posted, it sorts between 700 and 801
    press(Qt::Key_End, {}, Qt::ControlModifier);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(model->data(model->index(2, 0)).toString(), QStringLiteral("801"));
}

// Home and End from an open cell: the caret moves within the text, and once it stands at that end
// (or the whole text is selected) the value is taken and the cursor goes to the row's first or last
// open cell, where the next key goes.
TEST_F(InpGridTest, HomeAndEndLeaveAnOpenCellOnceTheCaretStandsAtThatEnd)
{
    struct Case
    {
        const char *name;
        const char *typed;
        QList<int> keys;
        int expected; // the column the cursor ends in
    };
    const Case cases[] = {
        {"End at the end of the text", "7", {Qt::Key_End}, 4},
        {"Home at its end moves the caret first", "7", {Qt::Key_Home}, 2},
        {"Home at the start of the text", "7", {Qt::Key_Home, Qt::Key_Home}, 0},
        {"End in the text moves the caret first", "78", {Qt::Key_Left, Qt::Key_End}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid->setFocus();
        grid->setCurrentIndex(model->index(0, 2));
        type(QString::fromLatin1(c.typed));
        for (const int key : c.keys)
            press(key);
        EXPECT_EQ(column(), c.expected);
        if (c.expected == 2) {
            ASSERT_TRUE(openEditor());
            grid->commitEditor();
        } else {
            EXPECT_FALSE(openEditor()) << "the value is taken, the cell closed";
        }
        EXPECT_EQ(table.fieldByName(QStringLiteral("R1")).asMoney(),
                  Money::fromGrosze(QByteArray(c.typed).toInt() * 100));
        table.cancel();
    }
}

// A cell the cursor is put on from outside (a form's own move) gives way to the nearest open one.
TEST_F(InpGridTest, ReadOnlyColumnSetFromOutsideGivesWay)
{
    grid->setCurrentIndex(model->index(1, 5));
    QApplication::processEvents();
    EXPECT_EQ(grid->currentIndex(), model->index(1, 4));
}

// A redraw of the rows (a re-sort, a recomputation) keeps the cursor on its record and column at
// once: what is typed next goes there, not into the first column.
TEST_F(InpGridTest, ModelResetKeepsTheRecordAndTheColumn)
{
    grid->setCurrentIndex(model->index(1, 3));
    QApplication::processEvents();
    ASSERT_EQ(text("DZIAL"), QStringLiteral("700"));
    table.setIndexName(QString()); // natural order: a reset of the model
    table.setIndexName(QStringLiteral("Prim"));
    ASSERT_TRUE(grid->currentIndex().isValid());
    EXPECT_EQ(grid->currentIndex().column(), 3);
    EXPECT_EQ(grid->currentIndex().row(), model->currentRow());
    type(QStringLiteral("5"));
    press(Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_TRUE(table.locate(QStringLiteral("DZIAL"), QStringLiteral("700")));
    EXPECT_EQ(table.fieldByName(QStringLiteral("R4")).asMoney(), Money::fromGrosze(500));
}

// Esc drops the open cell, then a new row nothing was typed into; the window behind stays open.
TEST_F(InpGridTest, EscCancelsTheOpenEditAndNeverClosesTheWindow)
{
    grid->setCurrentIndex(model->index(0, 2));
    type(QStringLiteral("77"));
    ASSERT_TRUE(openEditor());
    press(Qt::Key_Escape);
    EXPECT_FALSE(openEditor());
    EXPECT_EQ(table.fieldByName(QStringLiteral("R1")).asMoney(), Money::fromGrosze(100));
    press(Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible()) << "Esc never closes the window";

    grid->setCurrentIndex(model->index(2, 0));
    press(Qt::Key_Down);
    ASSERT_EQ(table.state(), MemTable::State::Insert);
    ASSERT_EQ(model->rowCount(), 4);
    press(Qt::Key_Escape);
    EXPECT_EQ(table.state(), MemTable::State::Browse);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    press(Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
}

// A new row left by Up or a click with nothing typed into it goes without a word: Up goes back to
// the row above in the column the row was made from, a click to its cell, which takes what is
// typed next.
TEST_F(InpGridTest, NewRowWithNothingTypedGoesWhenLeft)
{
    table.hooks().onNewRecord = [](MemTable &t) { t.fieldByName(QStringLiteral("DZIAL")).setValue(QStringLiteral("801")); };
    grid->setNewRowColumn(0);
    grid->setCurrentIndex(model->index(2, 2));
    press(Qt::Key_Down);
    ASSERT_EQ(table.state(), MemTable::State::Insert);
    EXPECT_EQ(column(), 0) << "a new row starts in the column its form declares";
    press(Qt::Key_Up);
    EXPECT_EQ(table.state(), MemTable::State::Browse);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(grid->currentIndex(), model->index(2, 2)) << "back on the row above, in the column Down was pressed in";

    press(Qt::Key_Down);
    press(Qt::Key_Down);
    ASSERT_EQ(table.state(), MemTable::State::Insert);
    click(*grid, 1, 2);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(grid->currentIndex(), model->index(1, 2));
    type(QStringLiteral("77"));
    press(Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_TRUE(table.locate(QStringLiteral("DZIAL"), QStringLiteral("700")));
    EXPECT_EQ(table.fieldByName(QStringLiteral("R1")).asMoney(), Money::fromGrosze(7700));
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

namespace {
struct TypedCellCase
{
    const char *name;
    int column;
    const char *typed;
    bool taken;
    const char *said; // part of the message of a refused one
};
} // namespace

// What is typed into a cell stays whole as typed; leaving the cell (Tab, Enter, Down, a click, the
// window's close taking the open cells) takes it or refuses it with why, and a refused one keeps
// its text and the cursor, stores nothing, and goes with Esc.
TEST_F(InpGridTest, TypedAmountsAndDatesAreTakenWholeOrRefusedWhole)
{
    const TypedCellCase cases[] = {
        {"amount at the limit", 2, "999999999999,99", true, nullptr},
        {"amount over the limit", 2, "1000000000000", false, "999 999 999 999,99"},
        {"negative over the limit", 3, "-1000000000000", false, "-999 999 999 999,99"},
        {"sixteen digits", 3, "1234567890123456", false, "999 999 999 999,99"},
        {"two decimals", 2, "12,34", true, nullptr},
        {"three decimals", 2, "12,345", false, "Wprowadź tylko dwie cyfry po przecinku.\r\nW polu R1 wpisano 12,345."},
        {"two separators", 3, "1,234,56", false, "\"1,234,56\" nie jest poprawną liczbą (pole R4)."},
        {"a minus inside", 2, "12-34", false, "\"12-34\" nie jest poprawną liczbą (pole R1)."},
        {"date as shown", 4, "2004-07-05", true, nullptr},
        {"date as digits", 4, "20040706", true, nullptr},
        {"date without leading zeros", 4, "2004-7-5", false, "2004-7-5"},
        {"date the other way round", 4, "15.7.2009", false, "15.7.2009"},
        {"date shown nowhere so", 4, "15.03.2004", false, "15.03.2004"},
        {"date that does not exist", 4, "2004-02-30", false, "2004-02-30"},
    };
    const int leaves[] = {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Down, 0, -1};
    int leave = 0;
    // An editable report: the two-decimal rule is on.
    ASSERT_TRUE(CreateInputModule());
    dtmInpZq()->ChecksEnabled = true;
    const std::unique_ptr<void, void (*)(void *)> freed(reinterpret_cast<void *>(1), [](void *) { FreeInputModule(); });
    for (const TypedCellCase &c : cases) {
        const int how = leaves[leave++ % std::size(leaves)];
        SCOPED_TRACE(std::string(c.name) + " left by " + std::to_string(how));
        dialogs->clear();
        grid->setFocus();
        grid->setCurrentIndex(model->index(1, c.column));
        QApplication::processEvents();
        const QVariant before = model->index(1, c.column).data(Qt::EditRole);
        press(Qt::Key_F2);
        QLineEdit *editor = openEditor();
        ASSERT_TRUE(editor);
        editor->selectAll();
        for (const QChar ch : QString::fromLatin1(c.typed))
            press(ch.isDigit() ? Qt::Key_0 + ch.digitValue() : int(ch.unicode()), QString(ch));
        EXPECT_EQ(editor->text().remove(u' '), QString::fromLatin1(c.typed)) << "typed whole";
        bool kept = true;
        if (how == Qt::Key_Tab)
            press(Qt::Key_Tab, QStringLiteral("\t"));
        else if (how == Qt::Key_Return || how == Qt::Key_Down)
            press(how);
        else if (how == 0)
            click(*grid, 0, 1);
        else
            kept = CommitGridEditors(&window);
        if (c.taken) {
            EXPECT_TRUE(kept);
            EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->texts().join(u'|').toStdString();
            table.checkBrowseMode();
            ASSERT_TRUE(table.locate(QStringLiteral("DZIAL"), QStringLiteral("700")));
            EXPECT_NE(model->index(model->currentRow(), c.column).data(Qt::EditRole), before);
            continue;
        }
        if (how == -1) {
            EXPECT_FALSE(kept) << "a close stops at a refused cell";
        }
        ASSERT_EQ(dialogs->messages().size(), 1) << dialogs->texts().join(u'|').toStdString();
        EXPECT_TRUE(dialogs->texts().first().contains(QString::fromUtf8(c.said)))
            << dialogs->texts().first().toStdString();
        EXPECT_EQ(grid->currentIndex(), model->index(1, c.column)) << "the cursor stays in the refused cell";
        ASSERT_EQ(openEditor(), editor) << "the cell stays open";
        EXPECT_EQ(editor->text().remove(u' '), QString::fromLatin1(c.typed)) << "with what was typed";
        EXPECT_EQ(model->index(1, c.column).data(Qt::EditRole), before) << "nothing stored";
        press(Qt::Key_Escape);
        EXPECT_FALSE(openEditor());
        EXPECT_EQ(model->index(1, c.column).data(Qt::EditRole), before);
        if (table.isEditing())
            table.cancel();
    }
}

// A grid that is a page of its own: choosing another page with a refused value open neither moves
// the cursor nor leaves the editor behind; said, the grid's page is back, the cell open as typed,
// though its form puts the cursor on the first row as the page comes.
TEST_F(InpGridTest, RefusedValueBringsItsPageBack)
{
    auto *pages = new QTabWidget(&window);
    window.layout()->addWidget(pages);
    pages->addTab(grid, QStringLiteral("Rows"));
    pages->addTab(new QLineEdit, QStringLiteral("Field"));
    pages->show();
    // As a form does: the cursor to the first row when the grid's page is chosen.
    QObject::connect(pages, &QTabWidget::currentChanged, grid, [this](int page) {
        if (page == 0)
            grid->setCurrentIndex(model->index(0, 0));
    });
    QApplication::processEvents();
    for (const bool clickedFirst : {false, true}) {
        SCOPED_TRACE(clickedFirst ? "refused on a click first" : "left by the page only");
        grid->setFocus();
        const QModelIndex cell = model->index(1, 3);
        grid->setCurrentIndex(cell);
        type(QStringLiteral("1000000000000"));
        QLineEdit *editor = openEditor();
        ASSERT_TRUE(editor);
        if (clickedFirst) {
            click(*grid, 0, 1);
            ASSERT_EQ(openEditor(), editor);
        }
        dialogs->clear();
        pages->setCurrentIndex(1);
        QApplication::processEvents();
        ASSERT_EQ(dialogs->messages().size(), 1) << dialogs->texts().join(u'|').toStdString();
        EXPECT_EQ(pages->currentIndex(), 0);
        EXPECT_TRUE(editor->isVisible()) << "the page shown, not only its tab lit";
        EXPECT_EQ(grid->currentIndex(), cell);
        EXPECT_EQ(openEditor(), editor);
        EXPECT_EQ(QApplication::focusWidget(), editor);
        EXPECT_EQ(editor->text().remove(u' '), QStringLiteral("1000000000000"));
        press(Qt::Key_Escape);
        ASSERT_FALSE(openEditor());
    }
}

// A grid as wide as its columns in a box that scrolls it sideways: the cell the cursor goes to is
// shown, also after a wrap back to the row's first cell.
TEST_F(InpGridTest, BoxAroundTheGridShowsTheCurrentCell)
{
    auto *box = new QScrollArea(&window);
    window.layout()->addWidget(box);
    box->setWidgetResizable(true);
    grid->setMinimumWidth(1600);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setWidget(grid);
    for (int c = 0; c < model->columnCount(); ++c)
        grid->setColumnWidth(c, 300);
    box->setFixedWidth(400);
    QApplication::processEvents();
    grid->setFocus();
    grid->setCurrentIndex(model->index(0, 0));
    press(Qt::Key_End);
    ASSERT_EQ(column(), 4);
    const auto shown = [&] {
        const QRect cell = grid->visualRect(grid->currentIndex());
        const QPoint at = grid->viewport()->mapTo(box->viewport(), cell.center());
        return box->viewport()->rect().contains(at);
    };
    EXPECT_TRUE(shown());
    press(Qt::Key_Tab, QStringLiteral("\t"));
    ASSERT_EQ(column(), 0);
    EXPECT_TRUE(shown()) << "scrolled back to the row's first cell";
}

// A list a form drops over a cell belongs to that cell, also when it is wider: the cursor leaving
// it (a key the list does not take, a move from outside) closes the list, and the keys go to the
// cell lit. A move to the cell under the list keeps it.
TEST_F(InpGridTest, ListOverACellClosesWhenTheCursorLeavesIt)
{
    struct Case
    {
        const char *name;
        int key;      // pressed in the list; 0: the cursor set from outside to `column`
        int column;   // where the cursor goes
        bool closes;
    };
    const Case cases[] = {
        {"Right", Qt::Key_Right, 2, true},
        {"Left", Qt::Key_Left, 0, true},
        {"set to another cell", 0, 3, true},
        {"set to its own cell", 0, 1, false},
        // Tab closes it choosing nothing and moves on from the cell as from a closed one.
        {"Tab", Qt::Key_Tab, 2, true},
        {"Shift+Tab", Qt::Key_Backtab, 0, true},
    };
    auto *list = new QComboBox(grid->viewport());
    list->addItems({QStringLiteral("430"), QStringLiteral("431")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid->setFocus();
        grid->setCurrentIndex(model->index(0, 1));
        grid->SetCtrlPos(list, 1, 0);
        list->resize(list->width() + 40, list->height()); // wider than its cell, as a style may make it
        list->show();
        list->setFocus();
        QApplication::processEvents();
        if (c.key)
            press(c.key, {}, c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        else
            grid->setCurrentIndex(model->index(0, c.column));
        QApplication::processEvents();
        EXPECT_EQ(grid->currentIndex(), model->index(0, c.column));
        EXPECT_EQ(list->isVisible(), !c.closes);
        if (c.closes) {
            EXPECT_EQ(QApplication::focusWidget(), grid) << "the keys go to the cell lit";
        }
        list->hide();
    }
}

// A list over a cell whose drop-down is shut answers the keys as its drop-down does, whatever form
// dropped it: the arrows, pages, Home and End go through its entries choosing nothing; Enter chooses
// the entry shown, once.
TEST_F(InpGridTest, ClosedListOverACellMovesWithoutChoosingAndEnterChooses)
{
    auto *list = new QComboBox(grid->viewport());
    list->addItems({QStringLiteral("401"), QStringLiteral("411"), QStringLiteral("421"), QStringLiteral("426"),
                    QStringLiteral("430")});
    list->setMaxVisibleItems(2);
    QList<int> chosen;
    QObject::connect(list, qOverload<int>(&QComboBox::activated), list, [&chosen](int at) { chosen << at; });
    grid->setCurrentIndex(model->index(0, 1));
    grid->SetCtrlPos(list, 1, 0);
    list->setCurrentIndex(1);
    list->show();
    list->setFocus();
    QApplication::processEvents();
    const std::pair<int, int> moves[] = {{Qt::Key_End, 4},      {Qt::Key_Home, 0}, {Qt::Key_Down, 1},
                                         {Qt::Key_PageDown, 3}, {Qt::Key_PageDown, 4}, {Qt::Key_Down, 4},
                                         {Qt::Key_Up, 3},       {Qt::Key_PageUp, 1}};
    for (const auto &[key, at] : moves) {
        press(key);
        EXPECT_EQ(list->currentIndex(), at) << "after key " << key;
        EXPECT_TRUE(list->isVisible());
    }
    EXPECT_TRUE(chosen.isEmpty()) << "nothing chosen by moving";
    press(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(chosen, QList<int>{1});
    EXPECT_EQ(grid->currentIndex(), model->index(0, 1)) << "the grid's cursor stays in the list's cell";
}

// A paragraph column of a dictionary of two: 401 and 430.
CodeColumn twoParagraphs()
{
    CodeColumn par;
    par.entries = [] {
        return QList<CodeEntry>{{QStringLiteral("401"), QStringLiteral("401  a")},
                                {QStringLiteral("430"), QStringLiteral("430  b")}};
    };
    par.known = [](const QString &code) {
        return code == QLatin1String("401") || code == QLatin1String("430");
    };
    return par;
}

// The grid's own code list over a cell: a choice is written into the record it was opened on, Esc
// puts the code back and the cursor where the column declares, and a list whose record is gone
// writes nothing.
TEST_F(InpGridTest, CodeListOverACellWritesTheChoiceIntoItsRecordAndEscPutsTheCodeBack)
{
    grid->setCodeListName(QStringLiteral("Codes"));
    int chosen = 0;
    CodeColumn par = twoParagraphs();
    par.restoresOnEsc = true;
    par.escFloor = QStringLiteral("DZIAL");
    par.chosen = [&chosen] { ++chosen; };
    grid->setCodeColumn(QStringLiteral("PAR"), par);
    grid->setCurrentIndex(model->index(1, 1));
    QApplication::processEvents();
    ASSERT_TRUE(grid->lookUpCode(1, true));
    EXPECT_TRUE(grid->codeListOpen());
    EXPECT_EQ(grid->codeList()->objectName(), QStringLiteral("Codes"));
    EXPECT_EQ(grid->codeList()->currentData().toString(), QStringLiteral("430"));
    // Keys in the list with its drop-down shut: Up moves without choosing, Enter chooses.
    const auto keyIn = [](QWidget *to, int key, const QString &text = {}) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(to, &down);
    };
    grid->codeList()->hidePopup(); // the list closes with it once the events run: the keys come first
    keyIn(grid->codeList(), Qt::Key_Up);
    EXPECT_EQ(chosen, 0);
    keyIn(grid->codeList(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(grid->codeListOpen());
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(text("DZIAL"), QStringLiteral("700"));
    EXPECT_EQ(text("PAR"), QStringLiteral("401"));
    EXPECT_EQ(grid->currentIndex(), model->index(1, 1));

    // Esc after F5: the code typed before the list opened back, the cursor one column to the left.
    table.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("999"));
    ASSERT_TRUE(grid->lookUpCode(1, true));
    grid->codeList()->setCurrentIndex(1);
    table.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("430"));
    keyIn(grid->codeList()->view(), Qt::Key_Escape);
    EXPECT_FALSE(grid->codeListOpen());
    EXPECT_EQ(text("PAR"), QStringLiteral("999"));
    EXPECT_EQ(grid->currentIndex(), model->index(1, 0));
    EXPECT_EQ(chosen, 1);

    // The record gone elsewhere while the list stood open: the choice writes into none.
    table.post();
    ASSERT_TRUE(grid->lookUpCode(1, true));
    table.first();
    Q_EMIT grid->codeList()->activated(1);
    EXPECT_FALSE(grid->codeListOpen());
    EXPECT_EQ(text("PAR"), QStringLiteral("430"));
    EXPECT_EQ(chosen, 1);
}

// A dictionary of a hundred codes drops down as a list of a few rows under the cell, as a
// lookup list does, never over the whole screen hiding the row it is for; its names whole where
// the grid has room.
TEST_F(InpGridTest, CodeListDropsDownAFewRowsOfALongDictionary)
{
    grid->setCodeListName(QStringLiteral("Codes"));
    CodeColumn par = twoParagraphs();
    par.entries = [] {
        QList<CodeEntry> entries;
        for (int i = 100; i < 200; ++i)
            entries.append({QString::number(i), QString::number(i) + QStringLiteral("  a paragraph with a long name")});
        return entries;
    };
    grid->setCodeColumn(QStringLiteral("PAR"), par);
    grid->setCurrentIndex(model->index(1, 1));
    QApplication::processEvents();
    ASSERT_TRUE(grid->lookUpCode(1, true));
    QAbstractItemView *view = grid->codeList()->view();
    ASSERT_TRUE(view->isVisible());
    const int rows = view->window()->height() / qMax(1, view->sizeHintForRow(0));
    EXPECT_LE(rows, grid->codeList()->maxVisibleItems() + 1) << "rows dropped down";
    EXPECT_GE(view->width(), qMin(view->sizeHintForColumn(0), grid->viewport()->width())) << "the names whole";
    grid->closeDropDowns();
}

// A code column declared once: the grid pads a typed code as declared, opens the list by itself on
// leaving a cell holding a code the dictionary lacks (said) and on F5, never on leaving a known one;
// Enter choosing leaves the cursor in the cell or moves it on, as the column declares.
struct CodeColumnCase
{
    const char *name;
    const char *typed;
    bool byF5;
    bool staysInCell;
    const char *padded; // the code as the list took it
    bool opens;
    const char *stored; // after Enter in the list (or the Tab, when no list opened)
    int columnAfter;
};

TEST_F(InpGridTest, DeclaredCodeColumnOpensItsListByItselfPadsAndKeepsTheChoiceAsDeclared)
{
    const CodeColumnCase cases[] = {
        {"unknown left, the choice moves on", "43", false, false, "043", true, "401", 2},
        {"unknown left, the choice stays", "43", false, true, "043", true, "401", 1},
        {"known left, no list", "430", false, false, "430", false, "430", 2},
        {"F5 on a known code, the choice stays", "430", true, true, "430", true, "430", 1},
        {"F5 pads the code typed", "1", true, false, "001", true, "401", 2},
    };
    for (const CodeColumnCase &c : cases) {
        SCOPED_TRACE(c.name);
        int chosen = 0;
        CodeColumn par = twoParagraphs();
        par.pad = [](const QString &code, bool) { return code.rightJustified(3, QLatin1Char('0')); };
        par.unknownText = QStringLiteral("Brak takiej klasyfikacji");
        par.choiceStaysInCell = c.staysInCell;
        par.chosen = [&chosen] { ++chosen; };
        grid->setCodeColumn(QStringLiteral("PAR"), par);
        grid->setCodeListName(QStringLiteral("Codes"));
        dialogs->clear();
        table.first();
        grid->setCurrentIndex(model->index(0, 1));
        grid->setFocus();
        if (c.byF5) {
            table.edit();
            table.fieldByName(QStringLiteral("PAR")).setValue(QString::fromLatin1(c.typed));
            press(Qt::Key_F5);
        } else {
            type(QString::fromLatin1(c.typed));
            press(Qt::Key_Tab, QStringLiteral("\t"));
        }
        EXPECT_EQ(text("PAR"), QString::fromLatin1(c.padded));
        EXPECT_EQ(grid->codeListOpen(), c.opens);
        const bool said = c.opens && !par.known(QString::fromLatin1(c.padded));
        EXPECT_EQ(dialogs->messages().size(), said ? 1 : 0) << dialogs->texts().join(u'|').toStdString();
        if (c.opens) {
            EXPECT_EQ(grid->codeList()->objectName(), QStringLiteral("Codes"));
            EXPECT_EQ(column(), 1) << "the cursor stays in the cell while the list is answered";
            press(Qt::Key_Return, QStringLiteral("\r"));
            EXPECT_FALSE(grid->codeListOpen());
            EXPECT_EQ(chosen, 1);
        }
        EXPECT_EQ(text("PAR"), QString::fromLatin1(c.stored));
        EXPECT_EQ(column(), c.columnAfter);
        if (table.isEditing())
            table.cancel();
        grid->setCodeColumn(QStringLiteral("PAR"), {});
    }
}

// A form's check of a column left puts the cursor back in that column while its list is answered:
// the grid moves it on its record, lit, without the change signals (no second check of a column
// left), and the list over that cell stays.
TEST_F(InpGridTest, MoveToColumnStaysOnTheRecordUnsignalledAndKeepsTheListOverTheCell)
{
    auto *list = new QComboBox(grid->viewport());
    list->addItems({QStringLiteral("430"), QStringLiteral("431")});
    int changes = 0;
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, grid, [&changes] { ++changes; });
    grid->setCurrentIndex(model->index(1, 2));
    QApplication::processEvents();
    ASSERT_EQ(model->currentRow(), 1);
    grid->SetCtrlPos(list, 1, 1);
    list->show();
    changes = 0;
    grid->moveToColumn(1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(grid->currentIndex(), model->index(1, 1));
    EXPECT_TRUE(grid->selectionModel()->isSelected(grid->currentIndex())) << "the cell lit is the current one";
    EXPECT_TRUE(list->isVisible());
    grid->moveToColumn(3);
    EXPECT_FALSE(list->isVisible()) << "a list away from the cell closes";
}

// A list dropped down over a cell whose drop-down is shut without a choice (a click elsewhere)
// closes too: the keys go back to the cell, not to a list left standing over it (where End would
// choose its last code unasked).
TEST_F(InpGridTest, ListWhoseDropDownShutsWithoutAChoiceCloses)
{
    auto *list = new QComboBox(grid->viewport());
    list->addItems({QStringLiteral("430"), QStringLiteral("431")});
    grid->setCurrentIndex(model->index(0, 1));
    grid->SetCtrlPos(list, 1, 0);
    list->show();
    list->setFocus();
    list->showPopup();
    QApplication::processEvents();
    ASSERT_TRUE(list->view()->isVisible());
    list->hidePopup();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(list->currentText(), QStringLiteral("430")) << "nothing chosen";
}

// A refused cell on a sheet turned away stays open: a close taking the open cells stops at it and
// brings its sheet forward, and the grid taking the focus again hands the keys to it.
TEST_F(InpGridTest, RefusedCellOnASheetTurnedAwayKeepsTheKeysAndStopsAClose)
{
    QLineEdit *other = nullptr;
    QTabWidget *tabs = gridOnTwoSheets(other);
    grid->setFocus();
    grid->setCurrentIndex(model->index(1, 4));
    press(Qt::Key_F2);
    QLineEdit *editor = openEditor();
    ASSERT_TRUE(editor);
    editor->selectAll();
    type(QStringLiteral("2004-02-30"));
    tabs->setCurrentIndex(1);
    other->setFocus();
    QApplication::processEvents();
    dialogs->clear();
    EXPECT_FALSE(CommitGridEditors(&window)) << "the refused cell stops a close";
    EXPECT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(tabs->currentIndex(), 0) << "its sheet comes forward";
    EXPECT_EQ(QApplication::focusWidget(), editor);

    tabs->setCurrentIndex(1);
    other->setFocus();
    tabs->setCurrentIndex(0);
    grid->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(grid->currentIndex(), model->index(1, 4));
    EXPECT_EQ(QApplication::focusWidget(), editor) << "the keys go to the open cell";
    EXPECT_EQ(editor->text(), QStringLiteral("2004-02-30"));
    press(Qt::Key_Escape);
    EXPECT_FALSE(openEditor());
}

// Only the grid the keys go to shows its cell lit, also while its cell is open; another grid's
// cursor is only tinted, so two lit cells never stand on one window.
TEST_F(InpGridTest, OnlyTheGridTheKeysGoToLightsItsCell)
{
    struct Probe : TInpGrid
    {
        using TInpGrid::TInpGrid;
        QColor lit() const
        {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            return option.palette.color(QPalette::Highlight);
        }
    };
    auto *other = new Probe(&window);
    other->setModel(model);
    window.layout()->addWidget(other);
    QApplication::processEvents();
    const QColor highlight = other->palette().color(QPalette::Highlight);
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(other->lit(), highlight);
    type(QStringLiteral("5"));
    ASSERT_TRUE(other->isAncestorOf(QApplication::focusWidget())) << "a cell of the grid open";
    EXPECT_EQ(other->lit(), highlight);
    press(Qt::Key_Escape);
    grid->setFocus();
    QApplication::processEvents();
    EXPECT_NE(other->lit(), highlight);
}

// A list dropped over a cell belongs to that cell: the keys going elsewhere in the window (another
// grid, a field) close it choosing nothing, and the keys stay where they went; into its own list
// the keys stay in the grid.
TEST_F(InpGridTest, ListOverACellClosesWhenTheKeysLeaveTheGrid)
{
    auto *field = new QLineEdit(&window);
    window.layout()->addWidget(field);
    auto *list = new QComboBox(grid->viewport());
    list->addItems({QStringLiteral("430"), QStringLiteral("431")});
    grid->setFocus();
    grid->setCurrentIndex(model->index(0, 1));
    grid->SetCtrlPos(list, 1, 0);
    list->show();
    list->setFocus();
    list->showPopup();
    QApplication::processEvents();
    ASSERT_TRUE(list->isVisible());
    field->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(list->isVisible()) << "the list closes";
    EXPECT_FALSE(list->view()->isVisible()) << "its drop-down too";
    EXPECT_EQ(QApplication::focusWidget(), field) << "the keys stay where they went";
    EXPECT_EQ(text("PAR"), QStringLiteral("430")) << "nothing chosen";
}

// A list left open on a sheet turned away is closed with it: the sheet shown again gives the keys
// to the grid, where a typed digit goes into the cell, not to the list.
TEST_F(InpGridTest, ListOnASheetTurnedAwayTakesNoKeysWhenTheSheetComesBack)
{
    QLineEdit *field = nullptr;
    QTabWidget *tabs = gridOnTwoSheets(field);
    auto *list = new QComboBox(grid->viewport());
    list->addItems({QStringLiteral("430"), QStringLiteral("431")});
    grid->setFocus();
    grid->setCurrentIndex(model->index(0, 1));
    grid->SetCtrlPos(list, 1, 0);
    list->show();
    list->setFocus();
    list->showPopup();
    QApplication::processEvents();
    tabs->setCurrentIndex(1);
    QApplication::processEvents();
    tabs->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_TRUE(list->isHidden()) << "the list went with its sheet";
    EXPECT_EQ(QApplication::focusWidget(), grid) << "the keys go to the grid";
}

// A close refused for a row that lacks a code puts the keys in the cell that wants filling, not in a
// list left dropped over the grid.
TEST_F(InpGridTest, RowRefusedOnCloseTakesTheKeysFromAnOpenList)
{
    SetRowGapCheck(grid, [](MemTable &row) {
        RowGap gap;
        if (row.fieldByName(QStringLiteral("PAR")).asString().isEmpty()) {
            gap.field = QStringLiteral("PAR");
            gap.message = QStringLiteral("Pusty paragraf!");
        }
        return gap;
    });
    grid->setFocus();
    grid->setCurrentIndex(model->index(1, 0));
    table.edit();
    table.fieldByName(QStringLiteral("PAR")).clear();
    auto *list = new QComboBox(grid->viewport());
    list->addItems({QStringLiteral("600"), QStringLiteral("700")});
    grid->SetCtrlPos(list, 0, 1);
    list->show();
    list->setFocus();
    list->showPopup();
    QApplication::processEvents();
    dialogs->clear();
    EXPECT_FALSE(CheckRowsBeingEntered(&window));
    EXPECT_EQ(dialogs->messages().size(), 1);
    EXPECT_FALSE(list->isVisible()) << "the list closes";
    EXPECT_EQ(grid->currentIndex(), model->index(1, 1)) << "the cursor in the cell that wants filling";
    EXPECT_EQ(QApplication::focusWidget(), grid) << "with the keys";
    type(QStringLiteral("431"));
    EXPECT_EQ(openEditor() ? openEditor()->text() : QString(), QStringLiteral("431")) << "typed into the cell";
    table.cancel();
}

// Before a press in a grid acts, the open cell of another grid is taken: a value it refuses is said
// again and keeps the keys and the cursor, and the press moves nothing; once mended, the press goes
// to the cell pressed.
TEST_F(InpGridTest, PressInAnotherGridTakesTheOpenCellFirst)
{
    MemTable rows{QStringLiteral("Other")};
    rows.addField(QStringLiteral("KOD"), FieldType::String, 3).addField(QStringLiteral("R1"), FieldType::Money);
    rows.open();
    for (const char *kod : {"100", "110", "120"}) {
        rows.append();
        rows.fieldByName(QStringLiteral("KOD")).setValue(QString::fromLatin1(kod));
        rows.post();
    }
    rows.first();
    auto *otherModel = new MemTableModel(&rows, &window);
    otherModel->setColumns({{QStringLiteral("KOD"), {}, true, {}}, {QStringLiteral("R1"), {}, false, {}}});
    auto *other = new TInpGrid(&window);
    other->setModel(otherModel);
    window.layout()->addWidget(other);
    other->setCurrentIndex(otherModel->index(0, 1));
    QApplication::processEvents();

    grid->setFocus();
    grid->setCurrentIndex(model->index(1, 2));
    press(Qt::Key_F2);
    QLineEdit *editor = openEditor();
    ASSERT_TRUE(editor);
    editor->selectAll();
    type(QStringLiteral("1000000000000"));
    dialogs->clear();
    click(*other, 2, 1);
    ASSERT_EQ(dialogs->messages().size(), 1) << "the refusal is said again";
    EXPECT_EQ(other->currentIndex(), otherModel->index(0, 1)) << "the press moves nothing";
    EXPECT_EQ(grid->currentIndex(), model->index(1, 2));
    EXPECT_EQ(openEditor(), editor);
    EXPECT_EQ(QApplication::focusWidget(), editor) << "the keys stay in the refused cell";

    editor->selectAll();
    type(QStringLiteral("5"));
    dialogs->clear();
    click(*other, 2, 1);
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->texts().join(u'|').toStdString();
    EXPECT_FALSE(openEditor());
    EXPECT_EQ(other->currentIndex(), otherModel->index(2, 1)) << "the press goes to the cell pressed";
    EXPECT_EQ(table.fieldByName(QStringLiteral("R1")).asMoney(), Money::fromGrosze(500)) << "the value taken";
}

// A field of the window that refuses what it holds when a press in the grid would take the keys
// from it keeps them: the press moves no cursor and opens nothing in the grid.
TEST_F(InpGridTest, PressInTheGridActsOnNothingWhileAFieldRefusesWhatItHolds)
{
    MemTable head{QStringLiteral("Head")};
    head.addField(QStringLiteral("KWOTA"), FieldType::Money);
    head.open();
    head.append();
    head.post();
    struct Case
    {
        const char *name;
        std::function<QLineEdit *()> make;
        const char *typed;
    };
    const Case cases[] = {
        {"a date that does not exist", [&] { return static_cast<QLineEdit *>(new DateEdit(&window)); }, "1002322"},
        {"an amount beyond its range",
         [&] {
             auto *edit = new QLineEdit(&window);
             BindAmountEdit(edit, &head, QStringLiteral("KWOTA"));
             return edit;
         },
         "1000000000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit *field = c.make();
        window.layout()->addWidget(field);
        field->show();
        grid->setCurrentIndex(model->index(0, 2));
        field->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        type(QString::fromLatin1(c.typed));
        dialogs->clear();
        // As the window system presses: the keys given to the grid first, then the press.
        grid->setFocus(Qt::MouseFocusReason);
        click(*grid, 2, 3);
        doubleClick(*grid, grid->visualRect(model->index(2, 3)).center());
        EXPECT_FALSE(dialogs->messages().isEmpty()) << "the refusal is said";
        EXPECT_EQ(grid->currentIndex(), model->index(0, 2)) << "the press moves nothing";
        EXPECT_FALSE(openEditor()) << "nor opens a cell";
        EXPECT_EQ(QApplication::focusWidget(), field) << "the keys stay in the field";
        field->clear();
        delete field;
        QApplication::processEvents();
    }
}

// A field bound to a table that takes no writes (a sheet closed for the period) takes no typing: what
// it would show typed would be lost unseen. Once the table takes writes, the field does as the
// cursor comes into it.
TEST_F(InpGridTest, FieldOfAReadOnlyTableTakesNoTyping)
{
    table.first();
    table.setReadOnly(true);
    auto *memo = new QPlainTextEdit(&window);
    auto *edit = new QLineEdit(&window);
    window.layout()->addWidget(memo);
    window.layout()->addWidget(edit);
    new FieldLink(memo, &table, QStringLiteral("PAR"));
    new FieldLink(edit, &table, QStringLiteral("DZIAL"));
    for (QWidget *field : {static_cast<QWidget *>(memo), static_cast<QWidget *>(edit)}) {
        field->show();
        field->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        type(QStringLiteral("9"));
    }
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("430")) << "the field shows what is stored";
    EXPECT_EQ(edit->text(), QStringLiteral("600"));

    table.setReadOnly(false);
    memo->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_FALSE(memo->isReadOnly());
    memo->selectAll();
    type(QStringLiteral("1"));
    EXPECT_EQ(text("PAR"), QStringLiteral("1"));
    table.cancel();
    delete memo;
    delete edit;
}

// An amount field come into is shown anew for editing and overwritten by what is typed, also when a
// busy computer hands the keys over in one go with the move: no key is lost under the field's showing
// anew. By Tab the line edit selects all by itself; by a click it puts the cursor where clicked.
TEST_F(InpGridTest, KeysInOneGoWithTheMoveIntoAFieldAreTyped)
{
    for (const bool byClick : {false, true}) {
        SCOPED_TRACE(byClick ? "click" : "Tab");
        table.first();
        auto *edit = new QLineEdit(&window);
        window.layout()->addWidget(edit);
        new FieldLink(edit, &table, QStringLiteral("R1"));
        edit->show();
        grid->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(edit->text(), QStringLiteral("1,00"));
        if (byClick) {
            const QPoint at(edit->width() / 2, edit->height() / 2);
            QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, at);
            ASSERT_EQ(QApplication::focusWidget(), edit);
            ASSERT_FALSE(edit->hasSelectedText());
        } else {
            edit->setFocus(Qt::TabFocusReason);
        }
        for (const char *digit : {"2", "5"}) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + (digit[0] - '0'), Qt::NoModifier, QLatin1String(digit));
            QApplication::sendEvent(edit, &key);
        }
        QApplication::processEvents();
        EXPECT_EQ(edit->text(), QStringLiteral("25"));
        grid->setFocus(Qt::TabFocusReason); // left: taken
        QApplication::processEvents();
        EXPECT_EQ(table.fieldByName(QStringLiteral("R1")).asMoney(), Money::fromGrosze(2500));
        table.cancel();
        delete edit;
    }
}

// Digits typed on after a box over the form was answered, while the window system still sends the
// keys to the hidden box, go on into the field; the window system's late word that the hidden box
// has the keyboard (on X: the box made the active window, then the focus window said) shows no
// stored value over them.
TEST_F(InpGridTest, TypingInAFieldSurvivesTheLateActivationOfAnAnsweredBox)
{
    InstallDialogReturn(*qApp);
    table.first();
    auto *edit = new QLineEdit(&window);
    window.layout()->addWidget(edit);
    new FieldLink(edit, &table, QStringLiteral("R1"));
    edit->show();
    edit->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(edit->text(), QStringLiteral("1,00"));
    QDialog box(&window);
    box.setWindowModality(Qt::WindowModal);
    box.show();
    QApplication::setActiveWindow(&box);
    QApplication::processEvents();
    box.hide();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    const auto typeToTheBox = [&box](const char *digits) {
        for (const char *d = digits; *d; ++d) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + (*d - '0'), Qt::NoModifier, QString(QLatin1Char(*d)));
            QApplication::sendEvent(box.windowHandle(), &key);
        }
    };
    typeToTheBox("25");
    QApplication::setActiveWindow(&box);
    emit qApp->focusWindowChanged(box.windowHandle());
    QApplication::processEvents();
    typeToTheBox("0");
    QApplication::processEvents();
    EXPECT_EQ(edit->text(), QStringLiteral("250"));
    grid->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(table.fieldByName(QStringLiteral("R1")).asMoney(), Money::fromGrosze(25000));
    table.cancel();
    delete edit;
}

// A text field takes no more than its column holds, typed or pasted: the column would cut the rest
// away unseen. A memo too.
TEST_F(InpGridTest, TextFieldTakesNoMoreThanItsColumnHolds)
{
    table.first();
    auto *memo = new QPlainTextEdit(&window);
    auto *edit = new QLineEdit(&window);
    window.layout()->addWidget(memo);
    window.layout()->addWidget(edit);
    new FieldLink(memo, &table, QStringLiteral("PAR"));
    new FieldLink(edit, &table, QStringLiteral("DZIAL"));
    memo->show();
    edit->show();
    edit->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    edit->selectAll();
    type(QStringLiteral("12345"));
    EXPECT_EQ(edit->text(), QStringLiteral("123"));
    memo->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    memo->selectAll();
    type(QStringLiteral("98765"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("987"));
    EXPECT_EQ(text("PAR"), QStringLiteral("987"));
    memo->selectAll();
    memo->insertPlainText(QStringLiteral("abcdef"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("abc")) << "pasted: what fits";
    EXPECT_EQ(text("PAR"), QStringLiteral("abc"));
    table.cancel();
    delete memo;
    delete edit;
}

// A copy of several spreadsheet cells pasted into one amount, in a cell or a field, is refused
// aloud naming the field, the edit left as it was; one cell copied (its line break aside) is taken.
TEST_F(InpGridTest, PasteOfSeveralCellsIsRefusedAloudNamingTheField)
{
    MemTable head{QStringLiteral("Head")};
    head.addField(QStringLiteral("KWOTA"), FieldType::Money);
    head.open();
    head.append();
    head.post();
    auto *field = new QLineEdit(&window);
    window.layout()->addWidget(field);
    BindAmountEdit(field, &head, QStringLiteral("KWOTA"));
    field->show();
    struct Paste
    {
        const char *name;
        const char *clipboard;
        const char *said; // the cells as the message names them; null: taken
    };
    const Paste pastes[] = {
        {"two cells of a row", "12,00\t13,00", "12,00; 13,00"},
        {"two cells of a column", "12,00\n13,00\n", "12,00; 13,00"},
        {"a row and a half, as Windows copies", "1\t2\r\n3\r\n", "1; 2; 3"},
        {"one cell with its line break", "12,00\n", nullptr},
    };
    for (const bool byMenu : {false, true})
    for (const bool intoField : {false, true}) {
        for (const Paste &p : pastes) {
            SCOPED_TRACE(std::string(p.name) + (intoField ? " into a field" : " into a cell") +
                         (byMenu ? ", by the edit's menu" : ", by Ctrl+V"));
            dialogs->clear();
            QLineEdit *edit = field;
            if (intoField) {
                field->setFocus(Qt::MouseFocusReason);
                QApplication::processEvents();
                type(QStringLiteral("5"));
            } else {
                grid->setFocus();
                grid->setCurrentIndex(model->index(1, 2));
                type(QStringLiteral("5"));
                edit = openEditor();
                ASSERT_TRUE(edit);
            }
            QApplication::clipboard()->setText(QString::fromLatin1(p.clipboard));
            if (byMenu)
                edit->paste(); // what the menu's "Wklej" does
            else
                press(Qt::Key_V, {}, Qt::ControlModifier);
            if (!p.said) {
                EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->texts().join(u'|').toStdString();
                EXPECT_EQ(edit->text(), QStringLiteral("512,00"));
            } else {
                ASSERT_EQ(dialogs->messages().size(), 1) << "said once";
                const QString said = dialogs->texts().first();
                EXPECT_TRUE(said.contains(intoField ? QStringLiteral("KWOTA") : QStringLiteral("R1")))
                    << "names the field: " << said.toStdString();
                EXPECT_TRUE(said.contains(QString::fromLatin1(p.said))) << said.toStdString();
                EXPECT_EQ(edit->text(), QStringLiteral("5")) << "the edit is left as it was";
                EXPECT_EQ(QApplication::focusWidget(), edit) << "the keys stay in it";
            }
            if (!intoField)
                press(Qt::Key_Escape);
            field->clear();
            if (table.isEditing())
                table.cancel();
            if (head.isEditing())
                head.cancel();
        }
    }
    EXPECT_EQ(table.fieldByName(QStringLiteral("R1")).asMoney(), Money::fromGrosze(100)) << "nothing pasted is stored";
}

// One double click away from a cell that refuses what it holds is one try to leave it: said once,
// the cell kept open; a click after it is a new try, said again.
TEST_F(InpGridTest, DoubleClickAwayFromARefusedCellSaysTheRefusalOnce)
{
    grid->setCurrentIndex(model->index(1, 2));
    type(QStringLiteral("1000000000000"));
    QLineEdit *editor = openEditor();
    ASSERT_TRUE(editor);
    // As the window system times them: press, release, press, double click, release, a second apart
    // from the presses before.
    ulong time = 100000;
    auto send = [&](QEvent::Type type, const QPoint &at, ulong after) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        time += after;
        event.setTimestamp(time);
        QApplication::sendEvent(grid->viewport(), &event);
        QApplication::processEvents();
    };
    for (const int row : {1, 2}) {
        SCOPED_TRACE(row == 1 ? "a cell of its row" : "a cell of another row");
        dialogs->clear();
        const QPoint at = grid->visualRect(model->index(row, 3)).center();
        send(QEvent::MouseButtonPress, at, 1000);
        send(QEvent::MouseButtonRelease, at, 60);
        send(QEvent::MouseButtonPress, at, 60);
        send(QEvent::MouseButtonDblClick, at, 0);
        send(QEvent::MouseButtonRelease, at, 60);
        EXPECT_EQ(dialogs->messages().size(), 1) << dialogs->texts().join(u'|').toStdString();
        EXPECT_EQ(grid->currentIndex(), model->index(1, 2));
        EXPECT_EQ(openEditor(), editor) << "the refused cell stays open";
        EXPECT_EQ(editor->text().remove(u' '), QStringLiteral("1000000000000"));
    }
    dialogs->clear();
    const QPoint at = grid->visualRect(model->index(2, 3)).center();
    send(QEvent::MouseButtonPress, at, 1000);
    send(QEvent::MouseButtonRelease, at, 60);
    EXPECT_EQ(dialogs->messages().size(), 1) << "a new try is said again";
    press(Qt::Key_Escape);
}

// Esc on a new row its post refused (an unknown code said, the cursor kept in it) drops the row,
// as on one nothing was typed into: the officer may abandon it instead of mending it.
TEST_F(InpGridTest, EscDropsANewRowItsPostRefused)
{
    table.hooks().beforePost = [](MemTable &t) {
        if (t.fieldByName(QStringLiteral("DZIAL")).asString() == u"999") {
            showError(QStringLiteral("Nieznany dział 999"), QStringLiteral("test.code"));
            throw OperationAborted();
        }
    };
    grid->setCurrentIndex(model->index(2, 0));
    press(Qt::Key_Down);
    ASSERT_EQ(table.state(), MemTable::State::Insert);
    type(QStringLiteral("999"));
    press(Qt::Key_Tab, QStringLiteral("\t"));
    type(QStringLiteral("430"));
    press(Qt::Key_Return, QStringLiteral("\r"));
    press(Qt::Key_Down);
    ASSERT_FALSE(dialogs->messages().isEmpty()) << "the post is refused aloud";
    ASSERT_EQ(table.state(), MemTable::State::Insert);
    press(Qt::Key_Escape);
    EXPECT_EQ(table.state(), MemTable::State::Browse);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_FALSE(table.locate(QStringLiteral("DZIAL"), QStringLiteral("999")));
    EXPECT_TRUE(window.isVisible());
    // An existing row being edited keeps what was typed: Esc drops only an open cell there.
    table.hooks().beforePost = {};
    grid->setCurrentIndex(model->index(0, 2));
    type(QStringLiteral("45"));
    press(Qt::Key_Tab, QStringLiteral("\t"));
    press(Qt::Key_Escape);
    press(Qt::Key_Up);
    ASSERT_TRUE(table.locate(QStringLiteral("DZIAL"), QStringLiteral("600")));
    EXPECT_EQ(table.fieldByName(QStringLiteral("R1")).asMoney(), Money::fromGrosze(4500));
}

// A date typed into a field and not yet taken stays as typed while its table is walked and comes
// back to the record (a check of the other versions' dates): only the field judges what it holds.
// Another record shows its own date.
TEST_F(InpGridTest, DateBeingTypedStaysWhenItsTableComesBackToTheRecord)
{
    table.first();
    table.edit();
    table.fieldByName(QStringLiteral("DATA")).setValue(QDate(2024, 3, 31));
    table.post();
    auto *date = new DateEdit(&window);
    window.layout()->addWidget(date);
    new FieldLink(date, &table, QStringLiteral("DATA"));
    date->show();
    date->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    date->selectAll();
    type(QStringLiteral("1003286"));
    {
        ControlsDisabler quiet(table);
        const MemTable::Bookmark kept = table.bookmark();
        for (table.first(); !table.eof(); table.next()) {
        }
        table.gotoBookmark(kept);
    }
    QApplication::processEvents();
    EXPECT_EQ(date->text().toStdString(), "1003286") << "kept as typed";
    EXPECT_FALSE(date->refusal().isEmpty()) << "for the field to refuse";
    table.next();
    EXPECT_EQ(date->text().toStdString(), "") << "the next record has no date";
    table.prior();
    EXPECT_EQ(date->text().toStdString(), "2024-03-31");
    delete date;
}

// A view scrolled away from the lit cell by hand shows it again when a key comes, whatever the key
// does: one that does nothing here, or one the form's own filter takes.
TEST_F(InpGridTest, AKeyAfterAScrollByHandShowsTheLitCellAgain)
{
    for (int i = 0; i < 30; ++i) {
        table.append();
        table.fieldByName(QStringLiteral("DZIAL")).setValue(QString::number(900 + i));
        table.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("430"));
        table.post();
    }
    // The form's lookup key, used up by its filter (put on the grid as the form builds it).
    grid->clearFocus();
    struct FormKeys : QObject
    {
        bool eventFilter(QObject *, QEvent *event) override
        {
            return event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F5;
        }
    } formKeys;
    grid->installEventFilter(&formKeys);
    const std::pair<const char *, int> keys[] = {{"Esc, nothing to drop", Qt::Key_Escape},
                                                 {"a key the form takes", Qt::Key_F5}};
    for (const auto &[name, key] : keys) {
        SCOPED_TRACE(name);
        grid->setFocus();
        grid->setCurrentIndex(model->index(0, 2));
        QApplication::processEvents();
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        ASSERT_FALSE(grid->visualRect(grid->currentIndex()).intersects(grid->viewport()->rect()));
        press(key);
        EXPECT_EQ(grid->currentIndex(), model->index(0, 2)) << "the cursor stays";
        EXPECT_TRUE(grid->visualRect(grid->currentIndex()).intersects(grid->viewport()->rect()))
            << "and is shown";
    }
}
