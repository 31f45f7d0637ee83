#include "core/ui/InpGrid.h"

#include "common/ui/DateEdit.h"
#include "core/ui/AmountEdit.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTable.h"
#include "platform/data/MemTableModel.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QAbstractButton>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QScrollArea>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace pellar {

namespace {
// The new row being entered was refused by its post (said): Esc drops it whole.
const char *const kNewRowRefused = "pellarNewRowRefused";
} // namespace

void SetCtrlPos(QTableView *grid, QWidget *edit, int column, int row)
{
    if (!grid || !edit || !grid->model())
        return;
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    const QPoint origin =
        grid->viewport()->mapTo(edit->parentWidget() ? edit->parentWidget() : grid, cell.topLeft());
    edit->setGeometry(origin.x(), origin.y(), cell.width(), cell.height());
}

void TInpGrid::SetCtrlPos(QWidget *edit, int column, int row)
{
    pellar::SetCtrlPos(this, edit, column, row);
}

TInpGrid::TInpGrid(QWidget *parent) : QTableView(parent)
{
    // A typed character starts editing the cell, as F2 and a double click do.
    setEditTriggers(AnyKeyPressed | DoubleClicked | EditKeyPressed);
    // The lists the forms drop over the cells are watched for Tab.
    viewport()->installEventFilter(this);
    // The keys coming or going (to an editor, another grid): the cursor is lit or tinted anew.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if ((old && (old == this || isAncestorOf(old))) || (now && (now == this || isAncestorOf(now))))
            viewport()->update();
        // The keys gone elsewhere in the window (another grid, a field, another sheet): a list
        // dropped over a cell belongs to that cell and closes, choosing nothing; left open, it
        // would hold the keys over the grid they left, or take them when its sheet comes back. (A
        // message box over the window is no move out of the cell.) Gone nowhere yet (a sheet
        // turning hides the grid before it shows the next): judged once the move is over.
        if (!ownsFocusOf(old) || ownsFocusOf(now))
            return;
        if (now) {
            if (now->window() == window())
                hideLists();
            return;
        }
        QMetaObject::invokeMethod(this, [this] {
            const QWidget *to = QApplication::focusWidget();
            if (to && to->window() == window() && !ownsFocusOf(to))
                hideLists();
        }, Qt::QueuedConnection);
    });
}

bool TInpGrid::ownsFocusOf(const QWidget *widget) const
{
    // Its lists' drop-downs are windows of their own, yet part of the grid.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == this)
            return true;
    }
    return false;
}

bool TInpGrid::keysHeldElsewhere(const QMouseEvent *press) const
{
    QWidget *focus = QApplication::focusWidget();
    TInpGrid *other = nullptr;
    for (QWidget *w = focus; w && !other; w = w->parentWidget())
        other = qobject_cast<TInpGrid *>(w);
    // A field of the window (the report's date, an amount) that refused what it holds when the
    // press took the keys from it has them back: the press acts on nothing here.
    if (!other && focus && focus->window() == window()) {
        if (auto *date = qobject_cast<DateEdit *>(focus))
            return !date->refusal().isEmpty();
        if (auto *line = qobject_cast<QLineEdit *>(focus))
            return !AmountRefusal(line).isEmpty();
    }
    if (!other || other == this || !other->indexWidget(other->currentIndex()))
        return false;
    // A press of the window system gave this grid the keys first, and the cell left refused what
    // it holds (said) and took them back. A press sent to the grid alone moves no keys: the open
    // cell is taken now, as leaving it does (refused: said).
    if (!press || press->spontaneous())
        return other->m_refused;
    return !other->takeEditor();
}

void TInpGrid::hideLists()
{
    // Also one hidden with its sheet only: shown again with it, it would take the keys.
    for (QComboBox *list : findChildren<QComboBox *>()) {
        if (list->isHidden())
            continue;
        list->hidePopup();
        // Nor is it its sheet's focus any more: the sheet shown again gives the keys to the grid.
        if (!list->hasFocus())
            list->clearFocus();
        list->hide();
    }
}

void TInpGrid::initViewItemOption(QStyleOptionViewItem *option) const
{
    QTableView::initViewItemOption(option);
    QWidget *focus = QApplication::focusWidget();
    if (focus && (focus == this || isAncestorOf(focus)))
        return;
    // A cursor the keys do not go to: a tint of the highlight over the cell's own colour.
    const QColor lit = option->palette.color(QPalette::Highlight);
    const QColor base = option->palette.color(QPalette::Base);
    const QColor tint((lit.red() + 3 * base.red()) / 4, (lit.green() + 3 * base.green()) / 4,
                      (lit.blue() + 3 * base.blue()) / 4);
    option->palette.setColor(QPalette::Highlight, tint);
    option->palette.setColor(QPalette::HighlightedText, option->palette.color(QPalette::Text));
}

void TInpGrid::watchList(QObject *child)
{
    if (auto *list = qobject_cast<QComboBox *>(child)) {
        list->installEventFilter(this);
        list->view()->installEventFilter(this);
        // Its drop-down, a window of its own: a press outside it shuts it.
        if (QWidget *dropDown = list->view()->window(); dropDown != list->window())
            dropDown->installEventFilter(this);
    }
}

namespace {
bool pressOutsideDropDown(QTableView *grid, QWidget *dropDown, QMouseEvent *press)
{
    if (!dropDown->isVisible() || dropDown->rect().contains(press->position().toPoint()) ||
        press->button() != Qt::LeftButton)
        return false;
    // A command of the form pressed with the list dropped down acts at once, as any press on it:
    // the window system's press handed on after the drop-down shut comes after its release (a
    // quick click), which then leaves the button down, clicked by nothing.
    auto *button = qobject_cast<QAbstractButton *>(QApplication::widgetAt(press->globalPosition().toPoint()));
    if (!button || button->window() != grid->window() || !button->isEnabled())
        return false;
    for (QComboBox *list : grid->findChildren<QComboBox *>())
        if (list->view()->window() == dropDown)
            list->hidePopup();
    dropDown->hide();
    const QPointer<QAbstractButton> pressed(button);
    QMetaObject::invokeMethod(grid, [pressed] {
        if (pressed && pressed->isVisible() && pressed->isEnabled())
            pressed->click();
    }, Qt::QueuedConnection);
    return true;
}
} // namespace

void TInpGrid::childEvent(QChildEvent *event)
{
    if (event->type() == QEvent::ChildPolished)
        watchList(event->child());
    QTableView::childEvent(event);
}

bool ForwardToGrid(QTableView *grid, QKeyEvent *event)
{
    QWidget *to = QApplication::focusWidget();
    if (!to || (to != grid && !grid->isAncestorOf(to)))
        to = grid;
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                   event->count());
    QApplication::sendEvent(to, &copy);
    return true;
}

bool IsTabKey(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

namespace {
// The caret of an open cell stands at the end the key goes to: Home and End then leave the cell,
// as from a closed one. (A text shown selected, a refused one, has its caret at its end: Home
// goes to its start first, where it is mended.)
bool caretAtEnd(const QLineEdit *line, bool start)
{
    return line->cursorPosition() == (start ? 0 : int(line->text().size()));
}

// The last press was refused by the grid's open cell or by its row (said): the second press of its
// double click is no new try to leave them.
const char *const kPressRefused = "pellarPressRefused";

bool pressRefused(const QObject *grid)
{
    return grid->property(kPressRefused).toBool();
}

void setPressRefused(QObject *grid, bool refused)
{
    grid->setProperty(kPressRefused, refused);
}
} // namespace

// The try a click or a mnemonic made to leave a refused cell as it took the keys from it. It holds
// for what that click or key does next and ends at the next input to the form: a key, or another
// press (the click's own press, propagated or not, carries its timestamp).
class TInpGrid::PressTry : public QObject
{
public:
    using QObject::QObject;

    void start(bool pressUnderWay)
    {
        m_pressUnderWay = pressUnderWay;
        m_pressTime.reset();
        if (!m_on)
            qApp->installEventFilter(this);
        m_on = true;
    }
    bool take()
    {
        const bool was = m_on;
        end();
        return was;
    }
    void end()
    {
        if (m_on)
            qApp->removeEventFilter(this);
        m_on = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // What answers the refusal's message box is no input to the form.
        const auto *widget = watched->isWidgetType() ? static_cast<QWidget *>(watched) : nullptr;
        const auto *grid = static_cast<QWidget *>(parent());
        if (!widget || widget->window() != grid->window())
            return false;
        if (event->type() == QEvent::KeyPress) {
            end();
        } else if (event->type() == QEvent::MouseButtonPress) {
            const ulong time = static_cast<QMouseEvent *>(event)->timestamp();
            if (m_pressUnderWay && !m_pressTime)
                m_pressTime = time;
            else if (!m_pressTime || *m_pressTime != time)
                end();
        }
        return false;
    }

private:
    bool m_on = false;
    bool m_pressUnderWay = false;
    std::optional<ulong> m_pressTime;
};

bool TInpGrid::eventFilter(QObject *watched, QEvent *event)
{
    // A list's drop-down is watched for a press outside it only.
    if (watched->isWidgetType() && static_cast<QWidget *>(watched)->windowType() == Qt::Popup &&
        !qobject_cast<QComboBox *>(watched)) {
        if (event->type() == QEvent::MouseButtonPress &&
            pressOutsideDropDown(this, static_cast<QWidget *>(watched), static_cast<QMouseEvent *>(event)))
            return true;
        return QTableView::eventFilter(watched, event);
    }
    // A key comes to the lit cell: a view scrolled away from it by hand shows it again, whatever
    // the key does (also one the form takes, or one that does nothing).
    if (watched == this && event->type() == QEvent::KeyPress) {
        keepInSight();
        return false;
    }
    if (auto *line = qobject_cast<QLineEdit *>(watched); line && line->parentWidget() == viewport()) {
        // A cell editor: Home and End at the caret's end are the grid's moves to the row's first and
        // last open cell, the value taken first (a refused one keeps the cell open).
        if (event->type() == QEvent::KeyPress) {
            forgetPress();
            if (line == indexWidget(currentIndex()))
                keepInSight();
        }
        // A click elsewhere (or a button's mnemonic) takes the keys from the cell before it acts:
        // that is the try to leave the cell, said (refused) as the cell is taken now. The second
        // press of a double click whose first press was refused is no new try.
        const auto reason = event->type() == QEvent::FocusOut ? static_cast<QFocusEvent *>(event)->reason()
                                                              : Qt::OtherFocusReason;
        if ((reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason) &&
            line == indexWidget(currentIndex()) && !m_refusing &&
            !(pressRefused(this) && m_pressClock.isValid() &&
              m_pressClock.elapsed() <= QApplication::doubleClickInterval())) {
            m_refusedText.reset();
            if (!m_pressTry)
                m_pressTry = new PressTry(this);
            m_pressTry->start(reason == Qt::MouseFocusReason);
        }
        if (event->type() == QEvent::KeyPress && line == indexWidget(currentIndex())) {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool home = key->key() == Qt::Key_Home;
            if ((home || key->key() == Qt::Key_End) &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && caretAtEnd(line, home)) {
                if (takeEditor()) {
                    setFocus(Qt::OtherFocusReason);
                    QKeyEvent move(QEvent::KeyPress, key->key(), key->modifiers());
                    QApplication::sendEvent(this, &move);
                }
                return true;
            }
        }
        return QTableView::eventFilter(watched, event);
    }
    if (watched == viewport() && event->type() == QEvent::ChildPolished) {
        watchList(static_cast<QChildEvent *>(event)->child());
    } else if (event->type() == QEvent::Hide && watched != viewport()) {
        // A list's drop-down shut without a choice (a click elsewhere): the list closes too, the
        // keys back in the cell, rather than staying over it to take them (End choosing its last
        // code unasked). A choice closes it by the form's own step first.
        if (auto *view = qobject_cast<QAbstractItemView *>(watched)) {
            QPointer<QComboBox> list;
            for (QObject *o = view->parent(); o && !list; o = o->parent())
                list = qobject_cast<QComboBox *>(o);
            if (list) {
                QMetaObject::invokeMethod(this, [this, list] {
                    if (!list || !list->isVisible() || list->view()->isVisible())
                        return;
                    const bool keys = list->hasFocus() || list->isAncestorOf(QApplication::focusWidget());
                    if (keys)
                        setFocus(Qt::OtherFocusReason);
                    list->hide();
                }, Qt::QueuedConnection);
            }
        }
    } else if (event->type() == QEvent::ShortcutOverride && watched != viewport()) {
        // Enter in a drop-down chooses on this override, which shuts it: the press that follows is
        // the choice's own, not a key for the cell (it would move the cursor on).
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *view = qobject_cast<QAbstractItemView *>(watched);
        m_choosingView = m_opening.declared.choiceStaysInCell && m_codeList && view == m_codeList->view() &&
                                 view->isVisible() &&
                                 (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                             ? view
                             : nullptr;
    } else if (event->type() == QEvent::KeyPress && watched != viewport()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (m_codeList && (watched == m_codeList || watched == m_codeList->view()) &&
            key->key() == Qt::Key_Escape && m_codeList->isVisible()) {
            cancelCodeList();
            return true;
        }
        const bool chosen = std::exchange(m_choosingView, nullptr) == watched;
        // Keys typed into a list while it opened may reach it once it is closed again: they
        // belong to the grid's cell.
        if (auto *view = qobject_cast<QAbstractItemView *>(watched); view && !view->isVisible()) {
            if (chosen && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
                return true;
            return ForwardToGrid(this, key);
        }
        if (IsTabKey(key)) {
            // Tab in a list over a cell never takes the keys out of the grid (into a field of the
            // form's header): the list closes choosing nothing, what the cell holds stays, and
            // the Tab moves on from the cell as it would have (the cell's check refusing aloud).
            closeDropDowns();
            setFocus(Qt::OtherFocusReason);
            QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers());
            QApplication::sendEvent(this, &again);
            return true;
        }
        if (auto *list = qobject_cast<QComboBox *>(watched); list && list->isVisible() && !list->view()->isVisible())
            return closedListKey(list, key);
    }
    return QTableView::eventFilter(watched, event);
}

bool TInpGrid::closedListKey(QComboBox *list, QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const int last = list->count() - 1;
    const int at = list->currentIndex();
    int to = -2;
    if (mods == Qt::NoModifier) {
        switch (key->key()) {
        case Qt::Key_Up: to = at - 1; break;
        case Qt::Key_Down: to = at + 1; break;
        case Qt::Key_PageUp: to = at - list->maxVisibleItems(); break;
        case Qt::Key_PageDown: to = at + list->maxVisibleItems(); break;
        case Qt::Key_Home: to = 0; break;
        case Qt::Key_End: to = last; break;
        default: break;
        }
    }
    // Through the entries choosing nothing (the list's own keys would choose each entry passed).
    if (to != -2) {
        if (last >= 0)
            list->setCurrentIndex(std::clamp(to, 0, last));
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        if (at >= 0)
            Q_EMIT list->activated(at);
        return true;
    }
    // A letter or digit searches the entries; Esc is the form's (it puts the code back). Any other
    // key is the grid's (Left, Right, Ctrl+End ...): the list closes choosing nothing and the key
    // acts from the cell.
    const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                       !(mods & (Qt::ControlModifier | Qt::AltModifier));
    const bool modifierOnly = key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control ||
                              key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta;
    if (typed || modifierOnly || key->key() == Qt::Key_Escape)
        return false;
    setFocus(Qt::OtherFocusReason);
    list->setVisible(false);
    return ForwardToGrid(this, key);
}

namespace {
// The rule a form set on its grid, kept as the grid's child.
class RowGapRule : public QObject
{
public:
    RowGapRule(QTableView *grid, std::function<RowGap(MemTable &)> check) : QObject(grid), check(std::move(check)) {}
    std::function<RowGap(MemTable &)> check;
};

RowGapRule *rowGapRule(const QTableView *grid)
{
    for (QObject *child : grid->children()) {
        if (auto *rule = dynamic_cast<RowGapRule *>(child))
            return rule;
    }
    return nullptr;
}
} // namespace

namespace {
bool SheetTurning(const QWidget *widget)
{
    // Its tab already names the new sheet while the old one is still in front: its hiding is what
    // runs now.
    for (const QWidget *up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto *tabs = qobject_cast<const QTabWidget *>(up);
            tabs && tabs->currentWidget() && tabs->indexOf(tabs->currentWidget()) != tabs->currentIndex())
            return true;
    }
    return false;
}
} // namespace

void BringForward(QWidget *widget)
{
    // Brought forward within a turn, the turn would go on and show the other sheet under this
    // one's tab: it comes forward once the turn is over.
    if (SheetTurning(widget)) {
        const QPointer<QWidget> w(widget);
        QMetaObject::invokeMethod(qApp, [w] {
            if (w)
                BringForward(w);
        }, Qt::QueuedConnection);
        return;
    }
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        for (QWidget *up = w->parentWidget(); up; up = up->parentWidget()) {
            if (auto *tabs = qobject_cast<QTabWidget *>(up); tabs && tabs->indexOf(w) >= 0)
                tabs->setCurrentWidget(w);
        }
    }
}

void TInpGrid::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    auto *table = qobject_cast<MemTableModel *>(model);
    if (!table)
        return;
    // At once, so that nothing is typed into the cell of another record; and once more after the
    // table has settled (a post sorts the record into place in several steps).
    auto follow = [this] { QMetaObject::invokeMethod(this, &TInpGrid::followRecord, Qt::QueuedConnection); };
    connect(model, &QAbstractItemModel::rowsInserted, this, follow);
    connect(model, &QAbstractItemModel::rowsRemoved, this, follow);
    // The row typed on, dropped before its post (a form cancelling it as its sheet is turned), is
    // no row typed on any more: no record counted in later (another sheet's) takes its place.
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this, table](const QModelIndex &, int first, int last) {
        MemTable *t = table->table();
        if (m_typedOnRecord != kNewRecord || !t || t->state() == MemTable::State::Insert)
            return;
        for (int row = first; row <= last; ++row)
            if (table->recordAt(row) == kNewRecord)
                m_typedOnRecord = kNoRecord;
    });
    connect(model, &QAbstractItemModel::rowsMoved, this, follow);
    connect(model, &QAbstractItemModel::modelReset, this, follow);
    connect(model, &QAbstractItemModel::layoutChanged, this, follow);
    connect(table, &MemTableModel::currentRowChanged, this, [this, follow] {
        followRecord();
        follow();
    });
}

void TInpGrid::reset()
{
    const int column = currentIndex().isValid() ? currentIndex().column() : m_column;
    // The editors go with the rows; the keys stay with the grid, not the window's next field.
    if (QWidget *focus = QApplication::focusWidget(); focus && focus != this && isAncestorOf(focus))
        setFocus(Qt::OtherFocusReason);
    QTableView::reset();
    m_refused = false;
    m_refusedText.reset();
    if (column >= 0)
        m_column = column;
    const QModelIndex cell = recordCell(m_column);
    if (cell.isValid())
        placeCursor(cell);
}

bool TInpGrid::isAmountCell(const QModelIndex &index) const
{
    auto *m = qobject_cast<MemTableModel *>(model());
    MemTable *t = m ? m->table() : nullptr;
    if (!t || !index.isValid())
        return false;
    const int field = t->fieldIndex(m->column(index.column()).field);
    return field >= 0 && (t->fieldDef(field).type == FieldType::Money || t->fieldDef(field).type == FieldType::Float);
}

int TInpGrid::textFieldSize(const QModelIndex &index) const
{
    auto *m = qobject_cast<MemTableModel *>(model());
    MemTable *t = m ? m->table() : nullptr;
    if (!t || !index.isValid())
        return 0;
    const int field = t->fieldIndex(m->column(index.column()).field);
    return field >= 0 && t->fieldDef(field).type == FieldType::String ? t->fieldDef(field).size : 0;
}

MemTable *TInpGrid::table() const
{
    auto *m = qobject_cast<MemTableModel *>(model());
    return m ? m->table() : nullptr;
}

bool TInpGrid::editing() const
{
    MemTable *t = table();
    return t && t->isActive() && !t->isReadOnly() && editTriggers() != NoEditTriggers;
}

bool TInpGrid::columnOpen(int column, int row) const
{
    if (!model() || column < 0 || column >= model()->columnCount() || isColumnHidden(column))
        return false;
    if (!editing())
        return true;
    auto *m = qobject_cast<MemTableModel *>(model());
    if (m && !m->columnEditable(column))
        return false;
    // A model may close a cell of some rows only (a form's read-only plan cells).
    if (row < 0)
        row = qMax(0, currentIndex().row());
    return row >= model()->rowCount() || (model()->index(row, column).flags() & Qt::ItemIsEditable);
}

int TInpGrid::nextOpenColumn(int column, int step, int row) const
{
    const QHeaderView *header = horizontalHeader();
    for (int at = header->visualIndex(column) + step; at >= 0 && at < header->count(); at += step) {
        const int c = header->logicalIndex(at);
        if (columnOpen(c, row))
            return c;
    }
    return -1;
}

int TInpGrid::openColumn(int column, int step, int row) const
{
    if (columnOpen(column, row))
        return column;
    const int on = nextOpenColumn(column, step, row);
    return on >= 0 ? on : nextOpenColumn(column, -step, row);
}

QModelIndex TInpGrid::rowEnd(int row, bool first) const
{
    const QHeaderView *header = horizontalHeader();
    if (!model() || header->count() == 0)
        return {};
    const int edge = header->logicalIndex(first ? 0 : header->count() - 1);
    const int column = openColumn(edge, first ? 1 : -1, row);
    return column >= 0 ? model()->index(row, column) : QModelIndex();
}

bool TInpGrid::blankNewRow() const
{
    MemTable *t = table();
    if (!t || t->state() != MemTable::State::Insert)
        return false;
    if (!t->isModified())
        return true;
    // What the form's rule finds blank holds only what the form proposed.
    const RowGapRule *rule = rowGapRule(this);
    return rule && rule->check(*t).blank;
}

int TInpGrid::leavingColumn() const
{
    const int column = currentIndex().isValid() ? currentIndex().column() : m_column;
    if (blankNewRow() && m_columnBeforeNewRow >= 0 && column == m_newRowColumn)
        return m_columnBeforeNewRow;
    return column;
}

QModelIndex TInpGrid::recordCell(int column) const
{
    auto *m = qobject_cast<MemTableModel *>(model());
    const int row = m ? m->currentRow() : -1;
    if (!m || row < 0 || row >= m->rowCount())
        return {};
    MemTable *t = m->table();
    // A new row nothing was typed into starts in its own column.
    if (t && t->state() == MemTable::State::Insert && !t->isModified() && m_newRowColumn >= 0)
        column = m_newRowColumn;
    if (column < 0 || column >= m->columnCount())
        column = 0;
    const int open = openColumn(column, 1, row);
    return m->index(row, open >= 0 ? open : column);
}

void TInpGrid::placeCursor(const QModelIndex &cell)
{
    if (!cell.isValid() || !selectionModel())
        return;
    if (currentIndex() != cell) {
        // The record moved under the cursor: an editor of the old screen row is not its own.
        if (QWidget *editor = indexWidget(currentIndex()); editor && currentIndex().row() != cell.row())
            QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        // Nor is a list the form dropped over a cell of the old row.
        if (currentIndex().row() != cell.row())
            closeDropDowns();
        else
            closeListsAwayFrom(cell);
        QSignalBlocker quiet(selectionModel());
        selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    }
    if (!blankNewRow())
        m_columnBeforeNewRow = -1;
    else if (cell.column() == m_newRowColumn && m_column != cell.column() && m_columnBeforeNewRow < 0)
        m_columnBeforeNewRow = m_column;
    m_column = cell.column();
    selectCurrent();
}

void TInpGrid::moveToColumn(int column)
{
    auto *m = qobject_cast<MemTableModel *>(model());
    const int row = m ? m->currentRow() : -1;
    if (row < 0 || row >= m->rowCount() || column < 0 || column >= m->columnCount())
        return;
    placeCursor(m->index(row, column));
}

void TInpGrid::followRecord()
{
    auto *m = qobject_cast<MemTableModel *>(model());
    if (!m)
        return;
    const int row = m->currentRow();
    if (row < 0 || row >= m->rowCount())
        return;
    if (currentIndex().row() == row && columnOpen(currentIndex().column(), row)) {
        selectCurrent();
        return;
    }
    placeCursor(recordCell(currentIndex().isValid() ? currentIndex().column() : m_column));
}

void TInpGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (!current.isValid())
        return;
    // A refused value keeps the cursor in its open cell, whatever moved it (a form putting the
    // cursor on its sheet's first row, a key the editor handed on).
    if (m_refused && previous.isValid() && previous != current && indexWidget(previous)) {
        placeCursor(previous);
        return;
    }
    m_column = current.column();
    m_columnBeforeNewRow = -1; // the operator's own move: the column is the one now
    forgetTypedOnRowAwayFrom(current);
    // A list belongs to the cell it was dropped over: the cursor leaving that cell closes it (what
    // it shows stays in the cell), and the keys go to the cell lit.
    closeListsAwayFrom(current);
    auto *m = qobject_cast<MemTableModel *>(model());
    // The table's cursor goes with the grid's: leaving a row posts it (the keys and clicks of the
    // grid have posted it already), and a refused post keeps the cursor in the row.
    if (m && current.row() != m->currentRow() && m->currentRow() >= 0) {
        const QPersistentModelIndex target(current);
        if (!m->setCurrentRow(current.row())) {
            if (!m->errorString().isEmpty())
                showError(m->errorString(), QStringLiteral("grid.row"));
            placeCursor(recordCell(previous.isValid() ? previous.column() : current.column()));
            return;
        }
        if (target.isValid() && target != currentIndex())
            placeCursor(target);
    }
    // A code column left within its row holding a code its dictionary lacks: the cursor stays in
    // it while its list is answered.
    if (previous.isValid() && previous.row() == current.row() && previous.column() != current.column() &&
        currentIndex() == current && codeColumnAt(previous.column())) {
        bool opened = false;
        runGuarded([&] { opened = lookUpCode(previous.column(), false); });
        if (opened)
            return;
    }
    // A cell the cursor may not stand in (set from outside the grid): on to the nearest open one.
    if (!columnOpen(currentIndex().column())) {
        const int step = previous.isValid() && previous.column() > current.column() ? -1 : 1;
        const QPersistentModelIndex at(currentIndex());
        QMetaObject::invokeMethod(this, [this, at, step] {
            if (!at.isValid() || currentIndex() != at || columnOpen(at.column(), at.row()))
                return;
            const int column = openColumn(at.column(), step, at.row());
            if (column >= 0)
                setCurrentIndex(model()->index(at.row(), column));
        }, Qt::QueuedConnection);
    }
    keepInSight();
}

QModelIndex TInpGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if (action == MoveNext || action == MovePrevious) {
        // No cursor yet (the grid taking the focus): the record's cell.
        if (!current.isValid())
            return recordCell(m_column);
        bool wraps = false;
        return tabTarget(action == MoveNext, &wraps);
    }
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    if (!next.isValid() || columnOpen(next.column(), next.row()))
        return (action == MoveHome || action == MoveEnd) && next.isValid() ? rowEnd(next.row(), action == MoveHome)
                                                                          : next;
    switch (action) {
    case MoveHome:
    case MoveEnd: {
        const QModelIndex end = rowEnd(next.row(), action == MoveHome);
        return end.isValid() ? end : next;
    }
    case MoveLeft:
    case MoveRight: {
        // On in the direction of travel; where no open cell lies that way the cursor stays.
        const int column = nextOpenColumn(next.column(), action == MoveRight ? 1 : -1, next.row());
        if (column >= 0)
            return model()->index(next.row(), column);
        return current.isValid() ? current : next;
    }
    default: {
        const int column =
            openColumn(next.column(), current.isValid() && current.column() > next.column() ? -1 : 1, next.row());
        return column >= 0 ? model()->index(next.row(), column) : next;
    }
    }
}

bool TInpGrid::commitEditor()
{
    // An editor on a sheet turned away is still open: what it holds is taken (or refused) too.
    QWidget *editor = indexWidget(currentIndex());
    if (!editor || editor->isHidden())
        return false;
    const QPersistentModelIndex at = currentIndex();
    commitData(editor);
    if (m_refused)
        return true;
    // The commit may have redrawn the rows, releasing the editor already.
    if (at.isValid() && indexWidget(at) == editor)
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool TInpGrid::closeDropDowns()
{
    return closeLists({});
}

void TInpGrid::closeListsAwayFrom(const QModelIndex &cell)
{
    if (cell.isValid())
        closeLists(visualRect(cell));
}

bool TInpGrid::closeLists(const QRect &keptOver)
{
    bool closed = false;
    for (QComboBox *list : findChildren<QComboBox *>()) {
        if (!list->isVisible())
            continue;
        // A list stands over the cell its corner was put on (it may be wider than the cell).
        const QPoint corner = viewport()->mapFromGlobal(list->mapToGlobal(QPoint(2, 2)));
        if (keptOver.isValid() && keptOver.contains(corner))
            continue;
        // The grid takes the focus first: a focused list that hides hands it on as Tab does,
        // which would move the cursor.
        if (list->hasFocus() || list->isAncestorOf(QApplication::focusWidget()) ||
            list->view()->hasFocus())
            setFocus(Qt::OtherFocusReason);
        list->hidePopup();
        list->hide();
        closed = true;
    }
    if (closed)
        setFocus();
    return closed;
}

void TInpGrid::keyPressEvent(QKeyEvent *event)
{
    MemTable *t = table();
    auto *m = qobject_cast<MemTableModel *>(model());
    const bool editable = editing();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    forgetPress();
    // Esc drops what is being typed and never reaches the window: a report form is not closed by it.
    if (key == Qt::Key_Escape) {
        cancelEdit();
        event->accept();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        moveOnEnter();
        event->accept();
        return;
    }
    if (key == Qt::Key_F5 && mods == Qt::NoModifier && lookUpOnF5()) {
        event->accept();
        return;
    }
    if (!m) {
        QTableView::keyPressEvent(event);
        return;
    }
    // Rows of fixed positions: the keys that would add or delete one do nothing.
    if (m_fixedRows && ((mods == Qt::NoModifier && key == Qt::Key_Insert) ||
                        (mods == Qt::ControlModifier && key == Qt::Key_Delete))) {
        event->accept();
        return;
    }
    const bool rowMove = (mods == Qt::NoModifier && (key == Qt::Key_Up || key == Qt::Key_Down ||
                                                      key == Qt::Key_PageUp || key == Qt::Key_PageDown)) ||
                         (mods == Qt::ControlModifier && (key == Qt::Key_Home || key == Qt::Key_End));
    // Leaving the cell takes what its editor holds first; a refused value keeps the cursor there.
    if (rowMove && !takeEditor())
        return;
    // Down and Up from a row being edited post it and move from where the post sorted it: the
    // record after it (a new row after the last), the record before it. The row typed on after
    // the last, already posted and sorted up, is still the last one: Down goes on in a new row.
    if (editable && mods == Qt::NoModifier && key == Qt::Key_Down) {
        const bool fromLast = onLastRow();
        if (t->isEditing() || fromLast || currentIndex().row() == m->rowCount() - 1) {
            rowDown(leavingColumn(), fromLast);
            return;
        }
    }
    if (editable && mods == Qt::NoModifier && key == Qt::Key_Up && t->isEditing()) {
        rowUp(leavingColumn());
        return;
    }
    // Any other move to another row posts the row first; a refused one keeps the cursor there.
    if (rowMove && editable && t->isEditing() && !postRow())
        return;
    if (editable && mods == Qt::NoModifier && key == Qt::Key_Insert) {
        // A refused row stays the row typed on; a row inserted among others is no row typed on
        // after the last.
        if (!postRow())
            return;
        m_typedOnRecord = kNoRecord;
        if (runGuarded([t] { t->insert(); }))
            placeCursor(recordCell(currentIndex().column()));
        return;
    }
    if (editable && mods == Qt::ControlModifier && key == Qt::Key_Delete) {
        closeDropDowns();
        dropEditor();
        DeleteTableRow(*t);
        return;
    }
    // A digit typed into a table without rows starts one, in the column new rows start in; the
    // digit goes into it.
    if (editable && !m_fixedRows && t->isActive() && t->isEmpty() && !t->isEditing() &&
        event->text().size() == 1 && event->text().at(0).isDigit() &&
        !(mods & (Qt::ControlModifier | Qt::AltModifier)) && runGuarded([this] { appendTypedOnRow(); }))
        placeCursor(recordCell(m_column));
    // A post re-sorts the rows and the cursor comes back to its record only later: the move goes
    // from that record, not from no cell (the first row).
    if (rowMove && !currentIndex().isValid())
        followRecord();
    QTableView::keyPressEvent(event);
    selectCurrent();
}

bool RunTableOperation(const std::function<void()> &operation, const QString &messageId)
{
    try {
        operation();
        return true;
    } catch (const OperationAborted &) {
    } catch (const MemTableError &e) {
        showError(e.message(), messageId);
    }
    return false;
}

bool TInpGrid::runGuarded(const std::function<void()> &operation)
{
    return RunTableOperation(operation, QStringLiteral("grid.row"));
}

void TInpGrid::dropEditor()
{
    m_refused = false;
    m_refusedText.reset();
    if (QWidget *editor = indexWidget(currentIndex()))
        QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

bool TInpGrid::takeEditor()
{
    auto *m = qobject_cast<MemTableModel *>(model());
    // A new try to leave a refused cell (a click, a key, a button) is refused aloud again: the
    // cursor staying without a word would look like a lost click. A click that took the keys from
    // the cell has been said so already.
    if (!m_pressTry || !m_pressTry->take())
        m_refusedText.reset();
    if (!commitEditor())
        return true;
    if (!m_refused && (!m || m->errorString().isEmpty()))
        return true;
    // Taken on purpose (a close, a sum, a post from elsewhere): its sheet comes forward now.
    if (!isVisible())
        showRefusal();
    return false;
}

bool TInpGrid::cancelEdit()
{
    if (QWidget *editor = indexWidget(currentIndex()); editor && editor->isVisible()) {
        dropEditor();
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    MemTable *t = table();
    // A new row nothing was typed into goes, and so does one its post refused (an unknown code, a
    // row incomplete), which could else only be mended.
    if (t && t->isActive() && t->state() == MemTable::State::Insert &&
        (blankNewRow() || property(kNewRowRefused).toBool())) {
        setProperty(kNewRowRefused, false);
        const int column =
            !currentIndex().isValid() ? m_column : blankNewRow() ? leavingColumn() : currentIndex().column();
        m_typedOnRecord = kNoRecord;
        closeDropDowns();
        runGuarded([t] { t->cancel(); });
        placeCursor(recordCell(column));
        return true;
    }
    return false;
}

bool TInpGrid::postRow()
{
    MemTable *t = table();
    auto *m = qobject_cast<MemTableModel *>(model());
    if (!takeEditor())
        return false;
    if (!t || !m || !t->isActive() || !t->isEditing())
        return true;
    // A new row refused here may be dropped whole by Esc.
    const bool newRow = t->state() == MemTable::State::Insert;
    setProperty(kNewRowRefused, false);
    // A new row with nothing typed into it (what the form proposed aside) goes without a word.
    if (t->state() == MemTable::State::Insert && !t->isModified())
        return runGuarded([t] { t->cancel(); });
    if (RowGapRule *rule = rowGapRule(this)) {
        const RowGap gap = rule->check(*t);
        if (gap.blank)
            return runGuarded([t] { t->cancel(); });
        if (!gap.message.isEmpty()) {
            setProperty(kNewRowRefused, newRow);
            showError(gap.message, QStringLiteral("grid.incompleteRow"));
            // A row of a sheet not shown (a sum or save pressed elsewhere) comes to the front.
            showRefusal();
            const int column = m->columnOfField(gap.field);
            if (column >= 0 && m->currentRow() >= 0) {
                placeCursor(m->index(m->currentRow(), column));
                scrollTo(currentIndex());
            }
            return false;
        }
    }
    if (runGuarded([t] { t->post(); }) && !t->isEditing())
        return true;
    setProperty(kNewRowRefused, newRow && t->state() == MemTable::State::Insert);
    if (!isVisible())
        showRefusal();
    return false;
}

void TInpGrid::followTypedOnRow() const
{
    MemTable *t = table();
    auto *m = qobject_cast<MemTableModel *>(model());
    if (!t || !m || m_typedOnRecord != kNewRecord || t->state() == MemTable::State::Insert)
        return;
    // The new row posted (by the grid or the form) is the newest record now, wherever the table's
    // cursor went since. (Until it is stored it is still the new row: the post tells its state
    // before it stores it.)
    if (!t->isActive() || t->recordCount() <= m_countBeforeAppend)
        return;
    qint64 newest = kNoRecord;
    for (int row = 0; row < m->rowCount(); ++row)
        newest = std::max(newest, m->recordAt(row));
    m_typedOnRecord = newest;
}

void TInpGrid::forgetTypedOnRowAwayFrom(const QModelIndex &cell) const
{
    auto *m = qobject_cast<MemTableModel *>(model());
    MemTable *t = table();
    followTypedOnRow();
    if (!m || !t || m_typedOnRecord == kNoRecord || !cell.isValid())
        return;
    // A new row being posted is followed, not left.
    if (m_typedOnRecord == kNewRecord && t->state() != MemTable::State::Insert)
        return;
    if (m->recordAt(cell.row()) != m_typedOnRecord)
        m_typedOnRecord = kNoRecord;
}

bool TInpGrid::onLastRow() const
{
    auto *m = qobject_cast<MemTableModel *>(model());
    if (!m || m->currentRow() < 0)
        return false;
    // The row added after the last and typed on still counts as the last, wherever its post (the
    // form posts as its codes are left) sorted it.
    followTypedOnRow();
    if (m_typedOnRecord != kNoRecord && m->recordAt(m->currentRow()) == m_typedOnRecord)
        return true;
    return m->currentRow() == m->rowCount() - 1;
}

void TInpGrid::appendTypedOnRow()
{
    MemTable *t = table();
    m_countBeforeAppend = t->recordCount();
    // Known before the append: the cursor follows the new row within it.
    m_typedOnRecord = kNewRecord;
    t->append();
}

bool TInpGrid::rowDown(int column, bool fromLast)
{
    MemTable *t = table();
    auto *m = qobject_cast<MemTableModel *>(model());
    if (!t || !m || !t->isActive())
        return false;
    if (!takeEditor())
        return false;
    const bool editable = editing();
    // A new row with nothing typed into it gets no second one under it; one above others goes.
    if (blankNewRow()) {
        if (currentIndex().row() < m->rowCount() - 1) {
            runGuarded([t] { t->cancel(); });
            placeCursor(recordCell(column));
        }
        return false;
    }
    if (!postRow())
        return false;
    // From the last row the next row is a new one, wherever the post sorted the row left: the
    // codes typed on from the paper never land on a row that stood above it.
    const bool appends = editable && !m_fixedRows;
    const bool moved = runGuarded([this, t, appends, fromLast] {
        if (appends && (fromLast || t->recNo() >= t->recordCount()))
            appendTypedOnRow();
        else if (t->recNo() < t->recordCount())
            t->next();
    });
    placeCursor(recordCell(column));
    return moved;
}

bool TInpGrid::rowUp(int column)
{
    MemTable *t = table();
    auto *m = qobject_cast<MemTableModel *>(model());
    if (!t || !m || !t->isActive())
        return false;
    // Nothing typed into a new row (or nothing its form keeps): it goes, and the cursor is back on
    // the record it came from.
    const bool inserting = t->state() == MemTable::State::Insert;
    const int count = t->recordCount();
    if (!postRow())
        return false;
    const bool dropped = inserting && t->recordCount() == count;
    const bool moved = dropped || runGuarded([t] { t->prior(); });
    if (moved)
        m_typedOnRecord = kNoRecord;
    placeCursor(recordCell(column));
    return moved;
}

bool TInpGrid::resort(const std::function<void()> &sort)
{
    const int column = currentIndex().isValid() ? currentIndex().column() : m_column;
    closeDropDowns();
    if (!postRow()) {
        // The keys go back where the refusal left them: the open cell, or the cell to mend.
        if (QWidget *editor = indexWidget(currentIndex()); editor && editor->isVisible())
            editor->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
        return false;
    }
    const bool sorted = runGuarded(sort);
    placeCursor(recordCell(column));
    setFocus(Qt::OtherFocusReason);
    keepInSight();
    return sorted;
}

void TInpGrid::selectCurrent()
{
    // What is highlighted is where the next key goes: a move made with the selection's signals
    // held (or a row sorted away under a click) must not leave another cell lit.
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !selectionModel() || selectionMode() == NoSelection)
        return;
    const bool rows = selectionBehavior() == SelectRows;
    bool stale = !selectionModel()->isSelected(current);
    for (const QModelIndex &lit : selectionModel()->selectedIndexes())
        stale = stale || lit.row() != current.row() || (!rows && lit.column() != current.column());
    if (stale) {
        QSignalBlocker quiet(selectionModel());
        selectionModel()->select(current, rows ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                               : QItemSelectionModel::ClearAndSelect);
    }
    keepInSight();
    viewport()->update();
}

void TInpGrid::keepInSight()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    scrollTo(current);
    // A grid as wide as its columns in a box that scrolls it sideways: the box shows the cell.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        auto *box = qobject_cast<QScrollArea *>(up);
        if (!box || !box->widget() || !box->widget()->isAncestorOf(this))
            continue;
        const QRect cell = visualRect(current);
        if (cell.isEmpty())
            return;
        const QPoint at = viewport()->mapTo(box->widget(), cell.center());
        box->ensureVisible(at.x(), at.y(), cell.width() / 2 + 2, cell.height() / 2 + 2);
        return;
    }
}

namespace {
bool listShownOver(const QWidget *grid)
{
    for (const QComboBox *list : grid->findChildren<QComboBox *>())
        if (list->isVisible())
            return true;
    return false;
}
} // namespace

bool TInpGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // While a list is open over the grid the keys are the list's: no cell editor under it.
    if (trigger != NoEditTriggers && listShownOver(this))
        return false;
    const bool amount = isAmountCell(index);
    // A letter opens no amount cell (it would be stored as 0).
    if (amount && trigger == AnyKeyPressed && event && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        if (typed.size() == 1 && typed.at(0).isLetter())
            return false;
    }
    const bool opened = QTableView::edit(index, trigger, event);
    if (opened && indexWidget(index)) {
        m_editIndex = index;
        indexWidget(index)->installEventFilter(this);
        m_refused = false;
        m_refusedText.reset();
        // Nor does one reach an open amount cell (Alt with a letter the window did not take).
        auto *line = qobject_cast<QLineEdit *>(indexWidget(index));
        if (line && amount && !line->validator())
            line->setValidator(new AmountValidator(true, line));
        // A code takes no more characters than its field keeps: a second code typed on into the
        // open cell would be cut back to the first when taken, the cell showing both.
        if (line && !amount) {
            const CodeColumn *code = codeColumnAt(index.column());
            if (const int size = code && code->length > 0 ? code->length : textFieldSize(index); size > 0)
                line->setMaxLength(size);
        }
        // A cell opened by the mouse is overwritten by what is typed next, as one reached by Tab.
        if (line && trigger != AnyKeyPressed)
            QTimer::singleShot(0, line, [line] {
                if (line->hasFocus())
                    line->selectAll();
            });
    }
    return opened;
}

void TInpGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // A late close of an editor the grid has let go already (the delegate closes an editor
    // after Enter only once the event loop runs): nothing of it is left to close or to move on.
    if (editor && indexWidget(m_editIndex) != editor && indexWidget(currentIndex()) != editor)
        return;
    if (hint == QAbstractItemDelegate::RevertModelCache) {
        m_refused = false;
        m_refusedText.reset();
    } else if (m_refused) {
        // A refused value stays in its open cell, for the operator to mend or drop (Esc).
        if (editor && isVisible() && window()->isActiveWindow())
            editor->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    // The next cell is edited only if the move left the cursor on it: the commit may have posted
    // and re-sorted the rows, or opened a list over the cell left.
    tabTo(hint == QAbstractItemDelegate::EditNextItem, true);
}

QModelIndex TInpGrid::tabTarget(bool forward, bool *wraps)
{
    *wraps = false;
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model())
        return {};
    const int column = nextOpenColumn(current.column(), forward ? 1 : -1);
    if (column >= 0)
        return model()->index(current.row(), column);
    // Past the row's end: its own first (last) cell, not another row's.
    *wraps = true;
    return rowEnd(current.row(), forward);
}

void TInpGrid::tabTo(bool forward, bool editNext)
{
    bool wraps = false;
    const QModelIndex next = tabTarget(forward, &wraps);
    if (!next.isValid())
        return;
    QPersistentModelIndex target(next);
    if (wraps) {
        // Forward past the row's end: Home and Down, the first cell of the next row (a new one
        // after the last); back past its start: the row's own last cell. Refused: the cell to mend
        // is lit with the keys, not hidden under an empty editor.
        if (!(forward ? nextRowStart() : wrapInRow(false)))
            return;
        target = currentIndex();
    } else {
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::NoUpdate;
        if (selectionMode() != NoSelection) {
            flags = QItemSelectionModel::ClearAndSelect;
            if (selectionBehavior() == SelectRows)
                flags |= QItemSelectionModel::Rows;
            else if (selectionBehavior() == SelectColumns)
                flags |= QItemSelectionModel::Columns;
        }
        selectionModel()->setCurrentIndex(next, flags);
    }
    if (editNext && target.isValid() && target == currentIndex() && (target.flags() & Qt::ItemIsEditable) &&
        !(editTriggers() & CurrentChanged) && !indexWidget(target))
        edit(target, AllEditTriggers, nullptr);
}

bool TInpGrid::wrapInRow(bool forward)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return false;
    // Kept as a persistent index, it goes with its record through the post's sorting.
    const QPersistentModelIndex end(rowEnd(current.row(), forward));
    const int column = end.isValid() ? end.column() : current.column();
    if (!postRow())
        return false;
    if (end.isValid()) {
        setCurrentIndex(end);
    } else {
        // The row went (nothing was typed into it): the record the cursor is back on.
        setCurrentIndex(recordCell(column));
    }
    selectCurrent();
    return true;
}

bool TInpGrid::nextRowStart()
{
    // Home, then Down: the row is posted and the cursor goes to the first cell of the record after
    // it in its sorted place, or of a new row when it was the last.
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return false;
    // Judged as the key went down, before the Home move's steps may post and sort the row.
    const bool fromLast = onLastRow();
    if (!takeEditor())
        return false;
    // Home as a key does it: the form sees the column left and the one entered (its checks, its box
    // scrolled back to the codes); then Down.
    const QModelIndex first = rowEnd(current.row(), true);
    if (first.isValid() && first != currentIndex()) {
        // The form's own steps on the move (a post) may sort the record elsewhere: it is the
        // record and the column that count, not the row it stood in.
        // (A new row posted so is a record of its own now: the table's cursor stays on it.)
        auto *m = qobject_cast<MemTableModel *>(model());
        const qint64 record = m ? m->recordAt(first.row()) : -1;
        const int column = first.column();
        setCurrentIndex(first);
        if (!currentIndex().isValid())
            followRecord();
        const qint64 now = m && currentIndex().isValid() ? m->recordAt(currentIndex().row()) : -2;
        if (!currentIndex().isValid() || currentIndex().column() != column ||
            (m && now != record && !(record == -1 && currentIndex().row() == m->currentRow())))
            return false;
        selectCurrent();
        return rowDown(column, fromLast);
    }
    return rowDown(first.isValid() ? first.column() : 0, fromLast);
}

void TInpGrid::moveOnEnter()
{
    if (!takeEditor())
        return;
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    const int column = nextOpenColumn(current.column(), 1);
    if (column < 0) {
        nextRowStart();
        return;
    }
    setCurrentIndex(model()->index(current.row(), column));
    selectCurrent();
}

bool TInpGrid::focusNextPrevChild(bool next)
{
    forgetPress();
    // Hidden with its sheet, the grid hands the focus on: no Tab through its cells.
    if (!isVisible())
        return QAbstractScrollArea::focusNextPrevChild(next);
    // An editing grid with no row (an empty sheet) keeps the keys too: Insert or Down starts one.
    if (model() && !currentIndex().isValid() && editing() && isVisible() && isEnabled() && hasFocus())
        return true;
    if (!model() || !currentIndex().isValid() || !isVisible() || !isEnabled())
        return QTableView::focusNextPrevChild(next);
    if (takeEditor())
        tabTo(next, false);
    return true;
}

void TInpGrid::commitData(QWidget *editor)
{
    auto *m = qobject_cast<MemTableModel *>(model());
    // The message box of a refused value takes the focus from the editor: that is no new commit.
    if (m_refusing)
        return;
    // A second commit of an editor already closed (its focus going) is no new value.
    const bool own = m_editIndex.isValid() && indexWidget(m_editIndex) == editor;
    if (!own && indexWidget(currentIndex()) != editor)
        return;
    auto *line = qobject_cast<QLineEdit *>(editor);
    // The same refused text again (Enter, then the delegate's own commit) is said once; its sheet
    // left is a new try to leave the cell.
    if (m_refused && line && m_refusedText && line->text() == *m_refusedText && isVisible())
        return;
    m_refused = false;
    const QModelIndex at = own ? QModelIndex(m_editIndex) : currentIndex();
    QString refusal =
        line ? AmountRefusal(line, m && at.isValid() ? m->column(at.column()).field : QString()) : QString();
    if (refusal.isEmpty()) {
        QTableView::commitData(editor);
        if (!m || !own || m->errorString().isEmpty()) {
            // Taken: a click that took the keys made no try that wants remembering.
            if (m_pressTry)
                m_pressTry->end();
            return;
        }
        refusal = m->errorString();
    }
    // Kept as typed and said: nothing of it is stored until it is mended or dropped.
    m_refused = true;
    m_refusedText = line ? line->text() : QString();
    {
        const QScopedValueRollback refusing(m_refusing, true);
        SayAmountRefusal(refusal, QStringLiteral("grid.cell"));
    }
    if (isVisible()) {
        showRefusal();
    } else if (window()->isVisible()) {
        // Its sheet turned away: the sheet comes back once the turn is over (brought forward
        // within it, the turn would go on and show the other sheet under this one's tab).
        const QPointer<QWidget> open(editor);
        QMetaObject::invokeMethod(this, [this, open] {
            if (open && m_refused && indexWidget(currentIndex()) == open && window()->isVisible())
                showRefusal();
        }, Qt::QueuedConnection);
    }
}

void TInpGrid::showRefusal()
{
    // Refused as the turn of its sheet took the focus from it: the sheet, and the keys, come back
    // once the turn is over.
    if (!isVisible() && SheetTurning(this)) {
        QMetaObject::invokeMethod(this, [this] {
            if (window()->isVisible())
                showRefusal();
        }, Qt::QueuedConnection);
        return;
    }
    if (!isVisible() && window()->isVisible())
        BringForward(this);
    QWidget *editor = indexWidget(currentIndex());
    if (!editor || !editor->isVisible()) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    editor->setFocus(Qt::OtherFocusReason);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
}

bool TInpGrid::clickTo(const QModelIndex &cell)
{
    auto *m = qobject_cast<MemTableModel *>(model());
    const int step = currentIndex().isValid() && cell.column() < currentIndex().column() ? -1 : 1;
    // The record clicked, wherever posting the row left sorts the rows.
    const qint64 record = m ? m->recordAt(cell.row()) : -1;
    MemTable *t = table();
    if (t && m && t->isEditing() && cell.row() != m->currentRow() && !postRow())
        return false; // refused: said, and the cursor stays in the row
    int row = cell.row();
    if (m && record >= 0)
        row = m->rowOfRecord(record);
    if (row < 0 || row >= model()->rowCount())
        return true;
    const int column = openColumn(cell.column(), step, row);
    setCurrentIndex(model()->index(row, column >= 0 ? column : cell.column()));
    selectCurrent();
    return true;
}

void TInpGrid::forgetPress()
{
    // A key between two clicks makes them two clicks, however quick: the second presses what is
    // under the mouse now.
    m_pressRecord = -1;
    if (m_pressTry)
        m_pressTry->end();
    setPressRefused(this, false);
}

void TInpGrid::mousePressEvent(QMouseEvent *event)
{
    // Before the press acts, the open cell of another grid is taken: one that refused what it holds
    // (said) keeps the keys, and the click acts on nothing here.
    if (event->button() == Qt::LeftButton && keysHeldElsewhere(event)) {
        event->accept();
        return;
    }
    // A click elsewhere closes an open list first: what is typed next goes to the clicked cell.
    closeDropDowns();
    const QScopedValueRollback<bool> clicking(m_clicking, true);
    const QPoint pos = event->position().toPoint();
    QModelIndex cell = indexAt(pos);
    auto *m = qobject_cast<MemTableModel *>(model());
    MemTable *t = table();
    const bool quick = event->button() == Qt::LeftButton &&
                       event->timestamp() - m_pressTime <= ulong(QApplication::doubleClickInterval()) &&
                       (pos - m_pressPos).manhattanLength() <= QApplication::startDragDistance();
    // The second press of a double click whose first press the open cell or the row refused (said,
    // the cursor kept): one double click is one try to leave them, said once.
    if (quick && pressRefused(this)) {
        event->accept();
        return;
    }
    setPressRefused(this, false);
    // The second press of a double click, after the first one's post sorted the rows: it presses
    // the record the first one did, not the one sorted under the mouse.
    const bool second = quick && m && m_pressRecord >= 0;
    m_pressTime = event->timestamp();
    m_pressClock.start();
    m_pressPos = pos;
    if (second && m->rowOfRecord(m_pressRecord) >= 0 && cell.isValid() && m->recordAt(cell.row()) != m_pressRecord) {
        cell = m->index(m->rowOfRecord(m_pressRecord), m_pressColumn);
        if (cell != currentIndex() && !takeEditor())
            setPressRefused(this, true);
        else if (cell != currentIndex() && !clickTo(cell))
            setPressRefused(this, true);
        event->accept();
        return;
    }
    m_pressRecord = m && cell.isValid() ? m->recordAt(cell.row()) : -1;
    m_pressColumn = cell.column();
    if (cell.isValid() && event->button() == Qt::LeftButton && cell != currentIndex()) {
        // Leaving the cell takes what its editor holds; a refused value keeps the cursor there.
        if (!takeEditor()) {
            setPressRefused(this, true);
            event->accept();
            return;
        }
        // Leaving the row posts it first (the record clicked may sort elsewhere); a cell the cursor
        // may not stand in gives way to the nearest open one.
        if ((m && t && t->isEditing() && cell.row() != m->currentRow()) || !columnOpen(cell.column(), cell.row())) {
            setFocus(Qt::MouseFocusReason);
            if (!clickTo(cell))
                setPressRefused(this, true);
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
    selectCurrent();
}

void TInpGrid::focusInEvent(QFocusEvent *event)
{
    // Its own watch on the keys goes first, before any the form put on the grid (one that takes a
    // key uses it up).
    installEventFilter(this);
    QTableView::focusInEvent(event);
    // An editor left open in the lit cell (a refused value, its sheet turned away and back) takes
    // the keys again.
    if (QWidget *editor = indexWidget(currentIndex()); editor && editor->isVisible())
        editor->setFocus(event->reason());
}

void TInpGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    selectCurrent();
}

void TInpGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Its press was refused by a cell elsewhere that holds the keys, or by the open cell here:
    // nothing is edited, nor said again.
    if (keysHeldElsewhere(nullptr) || pressRefused(this)) {
        event->accept();
        return;
    }
    auto *m = qobject_cast<MemTableModel *>(model());
    // A key came after the first press (or it pressed no cell): Qt handed no press of this second
    // one, so it is a press of its own here, never a double click on where the keys left the cursor.
    if (m && m_pressRecord < 0 && event->button() == Qt::LeftButton) {
        QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->scenePosition(), event->globalPosition(),
                          event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
        press.setTimestamp(event->timestamp());
        mousePressEvent(&press);
        event->setAccepted(press.isAccepted());
        return;
    }
    const QModelIndex under = indexAt(event->position().toPoint());
    QModelIndex cell = under;
    // The first press posted the row, which may have sorted elsewhere: the double click edits the
    // record that was under the mouse then, not the one that moved under it.
    if (m && m_pressRecord >= 0 && event->button() == Qt::LeftButton) {
        const int row = m->rowOfRecord(m_pressRecord);
        if (row >= 0 && m_pressColumn >= 0)
            cell = m->index(row, m_pressColumn);
    }
    // A double click on a cell the cursor may not stand in edits nothing there.
    if (cell.isValid() && !columnOpen(cell.column(), cell.row())) {
        event->accept();
        return;
    }
    // The first press refused to leave the row, or the cell within it (said, the cursor kept):
    // the double click edits nothing elsewhere.
    if (cell.isValid() && currentIndex().isValid() &&
        (currentIndex().row() != cell.row() || (cell == under && currentIndex() != cell))) {
        event->accept();
        return;
    }
    if (cell == under) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    if (!takeEditor())
        return;
    if (currentIndex() != cell) {
        setCurrentIndex(cell);
        selectCurrent();
    }
    scrollTo(cell);
    if (currentIndex() == cell && (editTriggers() & DoubleClicked))
        edit(cell, DoubleClicked, event);
}

bool ClickMovesCursor(const QTableView *grid)
{
    const auto *own = qobject_cast<const TInpGrid *>(grid);
    return own && own->clicking();
}

bool FocusLeftGrid(const QWidget *grid)
{
    if (!grid)
        return false;
    // The window itself losing the focus (closing, a message box over it, another window raised)
    // is no move out of the cell: the operator comes back to the same cell.
    if (QApplication::activeWindow() != grid->window())
        return false;
    const QWidget *to = QApplication::focusWidget();
    return to != grid && !grid->isAncestorOf(to);
}

bool CommitGridEditors(QWidget *root)
{
    if (!root)
        return true;
    bool taken = true;
    for (QAbstractItemView *view : root->findChildren<QAbstractItemView *>()) {
        if (auto *grid = qobject_cast<TInpGrid *>(view)) {
            // Refused (said): the grid has shown the cell, with the keys in it.
            if (!grid->takeEditor())
                taken = false;
        } else if (QWidget *editor = view->indexWidget(view->currentIndex()); editor && editor->isVisible()) {
            QMetaObject::invokeMethod(view, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, editor));
        }
    }
    return taken;
}

void SetRowGapCheck(QTableView *grid, std::function<RowGap(MemTable &)> check)
{
    delete rowGapRule(grid);
    new RowGapRule(grid, std::move(check));
}

bool CheckRowsBeingEntered(QWidget *root)
{
    if (!root)
        return true;
    // A refused cell keeps the form where it is; it was said.
    if (!CommitGridEditors(root))
        return false;
    for (QTableView *grid : root->findChildren<QTableView *>()) {
        RowGapRule *rule = rowGapRule(grid);
        auto *model = qobject_cast<MemTableModel *>(grid->model());
        MemTable *t = model ? model->table() : nullptr;
        if (!rule || !t || !t->isEditing())
            continue;
        const RowGap gap = rule->check(*t);
        if (gap.message.isEmpty())
            continue;
        if (gap.blank) {
            t->cancel();
            continue;
        }
        showError(gap.message, QStringLiteral("grid.incompleteRow"));
        BringForward(grid);
        // The keys go to the cell that wants filling, not to a list left dropped over the grid
        // (closed choosing nothing).
        if (auto *own = qobject_cast<TInpGrid *>(grid))
            own->closeDropDowns();
        grid->setFocus();
        const int row = model->currentRow();
        const int column = model->columnOfField(gap.field);
        if (row >= 0 && column >= 0) {
            // Only the cursor goes to the empty cell: the cell it leaves was no move of the
            // operator's, so the form's checks on leaving a cell (a second message, a list) stay out.
            const QModelIndex cell = model->index(row, column);
            {
                QSignalBlocker quiet(grid->selectionModel());
                grid->setCurrentIndex(cell);
            }
            grid->scrollTo(cell);
            grid->viewport()->update();
        }
        return false;
    }
    return true;
}

bool DeleteTableRow(MemTable &table)
{
    try {
        if (table.state() == MemTable::State::Insert) {
            table.cancel();
            return true;
        }
        if (table.isEmpty())
            return false;
        if (RowHoldsAmounts(table) && !askYesNo(QStringLiteral("Usunąć wiersz?"), QStringLiteral("grid.deleteRow")))
            return false;
        if (table.isEditing())
            table.cancel();
        table.deleteRecord();
        return true;
    } catch (const OperationAborted &) {
    } catch (const MemTableError &e) {
        showError(e.message(), QStringLiteral("grid.row"));
    }
    return false;
}

QList<CodeEntry> DictionaryEntries(MemTable &dictionary, const QString &keyField)
{
    QList<CodeEntry> entries;
    const QString nameField = dictionary.hasField(QStringLiteral("NAZWA")) ? QStringLiteral("NAZWA") : keyField;
    ControlsDisabler still(dictionary);
    const MemTable::Bookmark kept = dictionary.bookmark();
    for (dictionary.first(); !dictionary.eof(); dictionary.next()) {
        const QString code = dictionary.fieldByName(keyField).asString();
        entries.append({code, code + QStringLiteral("  ") + dictionary.fieldByName(nameField).asString()});
    }
    if (kept)
        dictionary.gotoBookmark(kept);
    return entries;
}

namespace {
void fillList(QComboBox *list, const QList<CodeEntry> &entries, const QString &current)
{
    const QSignalBlocker quiet(list);
    list->clear();
    for (const CodeEntry &entry : entries)
        list->addItem(entry.shown, entry.code);
    list->setCurrentIndex(qMax(0, list->findData(current)));
}
} // namespace

void TInpGrid::setCodeListName(const QString &name)
{
    if (!m_codeList) {
        m_codeList = new QComboBox(viewport());
        // A lookup list drops down a few rows under the cell: the style's own popup would cover
        // the screen with a long dictionary and hide the row it is for.
        m_codeList->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
        m_codeList->setVisible(false);
        connect(m_codeList, qOverload<int>(&QComboBox::activated), this, &TInpGrid::codeChosen);
    }
    m_codeList->setObjectName(name);
}

bool TInpGrid::codeListOpen() const
{
    return m_codeList && m_codeList->isVisible();
}

bool TInpGrid::openCodeList(int column, const QList<CodeEntry> &entries, const CodeListOpening &opening)
{
    auto *m = qobject_cast<MemTableModel *>(model());
    MemTable *t = table();
    // A click into another cell takes the cursor there: no list holds it in the cell left.
    if (!m || !t || m_clicking)
        return false;
    if (!m_codeList)
        setCodeListName(QStringLiteral("CodeList"));
    m_opening = opening;
    m_codeColumn = column;
    // The choice belongs to the record the list was opened on: never written into another.
    m_codeListInserting = t->state() == MemTable::State::Insert;
    m_codeListRecord = t->bookmark();
    fillList(m_codeList, entries, opening.current);
    // The names whole where the grid has room for them.
    QAbstractItemView *names = m_codeList->view();
    const int whole = names->sizeHintForColumn(0) + names->verticalScrollBar()->sizeHint().width() +
                      2 * names->frameWidth();
    names->setMinimumWidth(qMax(opening.dropWidth, qMin(whole, viewport()->width())));
    const int row = m->currentRow();
    if (opening.overEmptyGrid || row < 0) {
        m_codeList->setGeometry(columnViewportPosition(column), 0, columnWidth(column),
                                verticalHeader()->defaultSectionSize());
    } else {
        pellar::SetCtrlPos(this, m_codeList, column, row);
        if (opening.declared.width > 0)
            m_codeList->resize(opening.declared.width, m_codeList->height());
    }
    m_codeList->setVisible(true);
    m_codeList->setFocus();
    m_codeList->showPopup();
    return true;
}

void TInpGrid::codeChosen(int index)
{
    MemTable *t = table();
    auto *m = qobject_cast<MemTableModel *>(model());
    // The keys back in the cell before the list hides: a focused list that hides hands them on as
    // Tab does (the cursor to the next column).
    setFocus(Qt::OtherFocusReason);
    m_codeList->hidePopup();
    m_codeList->setVisible(false);
    if (!t || !m || index < 0 || m_codeColumn < 0 || m_codeColumn >= m->columnCount())
        return;
    const bool same = m_codeListInserting ? t->state() == MemTable::State::Insert
                                          : t->state() != MemTable::State::Insert && t->bookmark() == m_codeListRecord;
    if (!same)
        return;
    const bool written = writeCode(m_codeList->itemData(index).toString());
    viewport()->update();
    if (written && m_opening.declared.chosen)
        m_opening.declared.chosen();
}

bool TInpGrid::writeCode(const QVariant &code)
{
    MemTable *t = table();
    auto *m = qobject_cast<MemTableModel *>(model());
    const bool written = runGuarded([&] {
        if (!t->isEditing())
            t->edit();
        t->fieldByName(m->column(m_codeColumn).field).setValue(code);
    });
    const int row = m->currentRow();
    if (row >= 0)
        Q_EMIT m->dataChanged(m->index(row, 0), m->index(row, m->columnCount() - 1));
    return written;
}

void TInpGrid::setCodeColumn(const QString &field, const CodeColumn &column)
{
    if (column.entries)
        m_codeColumns.insert(field, column);
    else
        m_codeColumns.remove(field);
}

const CodeColumn *TInpGrid::codeColumnAt(int column) const
{
    auto *m = qobject_cast<MemTableModel *>(model());
    if (!m || column < 0 || column >= m->columnCount())
        return nullptr;
    const auto it = m_codeColumns.constFind(m->column(column).field);
    return it == m_codeColumns.cend() ? nullptr : &it.value();
}

bool TInpGrid::lookUpCode(int column, bool forced)
{
    const CodeColumn *declared = codeColumnAt(column);
    auto *m = qobject_cast<MemTableModel *>(model());
    MemTable *t = table();
    if (!declared || !t || !editing() || codeListOpen())
        return false;
    // A copy: the form's hooks may declare the column anew.
    const CodeColumn c = *declared;
    if (c.applies && !c.applies(forced))
        return false;
    if (!forced && !c.known)
        return false;
    const QString field = m->column(column).field;
    const bool noRow = t->isEmpty() && !t->isEditing();
    // A grid without rows left (for a field of the form) holds no code: only F5 looks one up there.
    if (noRow && !forced)
        return false;
    auto value = [&] { return noRow && !t->isEditing() ? QString() : t->fieldByName(field).asString(); };
    const QString before = value();
    if (c.pad && t->isEditing() && !before.isEmpty()) {
        const QString padded = c.pad(before, forced);
        if (padded != before) {
            t->fieldByName(field).setValue(padded);
            if (const int row = m->currentRow(); row >= 0)
                Q_EMIT m->dataChanged(m->index(row, 0), m->index(row, m->columnCount() - 1));
        }
    }
    const QString code = value();
    const bool known = c.known && c.known(code);
    if (!forced && known)
        return false;
    const QList<CodeEntry> entries = c.entries();
    if (entries.isEmpty())
        return false;
    if (!known) {
        if (!c.unknownText.isEmpty() && !code.isEmpty())
            showError(c.unknownText, c.unknownId);
        if (c.unknown && !c.unknown(code, forced))
            return false;
        // The typed code stays until an entry is chosen; the row's check refuses it on posting.
        const bool made = runGuarded([&] {
            if (!t->isEmpty() && !t->isEditing())
                t->edit();
            else if (c.makesRow && !t->isEditing())
                t->append();
            if (c.unknownTakesFirst)
                t->fieldByName(field).setValue(entries.first().code);
        });
        if (!made)
            return false;
    }
    CodeListOpening opening;
    opening.declared = c;
    opening.current = value();
    opening.before = before.isEmpty() ? QVariant() : QVariant(before);
    const int floor = c.escFloor.isEmpty() ? -1 : m->columnOfField(c.escFloor);
    opening.escColumn = !forced ? column : floor < 0 ? -1 : qMax(floor, column - 1);
    opening.dropWidth = c.dropWidth < 0 ? qMax(width() / 2, -c.dropWidth) : c.dropWidth;
    opening.overEmptyGrid = m->currentRow() < 0 || m->rowCount() == 0;
    // The cursor stays in the cell whose code is looked up until the list is answered.
    if (!openCodeList(column, entries, opening))
        return false;
    if (!opening.overEmptyGrid)
        moveToColumn(column);
    viewport()->update();
    horizontalHeader()->viewport()->update();
    return true;
}

bool TInpGrid::lookUpOnF5()
{
    auto *m = qobject_cast<MemTableModel *>(model());
    if (!m)
        return false;
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (column < 0 && m->rowCount() == 0) {
        for (int c = 0; c < m->columnCount() && column < 0; ++c)
            if (const CodeColumn *declared = codeColumnAt(c); declared && declared->startsEmptyGrid)
                column = c;
    }
    if (!codeColumnAt(column))
        return false;
    runGuarded([&] { lookUpCode(column, true); });
    return true;
}

void TInpGrid::cancelCodeList()
{
    // The grid first, so the hidden list hands the focus on nowhere else.
    setFocus(Qt::OtherFocusReason);
    m_codeList->hidePopup();
    m_codeList->setVisible(false);
    MemTable *t = table();
    if (m_opening.declared.restoresOnEsc && t && m_codeColumn >= 0 && (t->isEditing() || !t->isEmpty()))
        writeCode(m_opening.before);
    if (m_opening.escColumn >= 0)
        moveToColumn(m_opening.escColumn);
    viewport()->update();
}

void RefreshGridRow(QTableView *grid)
{
    if (!grid || !grid->model())
        return;
    grid->setFocus();
    // Redraw the current row where it is (moving down and up again would leave the last row).
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid())
        return;
    const QModelIndex first = grid->model()->index(current.row(), 0);
    const QModelIndex last = grid->model()->index(current.row(), grid->model()->columnCount() - 1);
    emit grid->model()->dataChanged(first, last);
    grid->viewport()->update();
}

} // namespace pellar
