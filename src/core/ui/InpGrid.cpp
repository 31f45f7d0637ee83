#include "core/ui/InpGrid.h"

#include "core/ui/AmountEdit.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTable.h"
#include "platform/data/MemTableModel.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTimer>

namespace pellar {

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
}

void TInpGrid::watchList(QObject *child)
{
    if (auto *list = qobject_cast<QComboBox *>(child)) {
        list->installEventFilter(this);
        list->view()->installEventFilter(this);
    }
}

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

bool TInpGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && event->type() == QEvent::ChildPolished) {
        watchList(static_cast<QChildEvent *>(event)->child());
    } else if (event->type() == QEvent::KeyPress && watched != viewport()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys typed into a list while it opened may reach it once it is closed again: they
        // belong to the grid's cell.
        if (auto *view = qobject_cast<QAbstractItemView *>(watched); view && !view->isVisible())
            return ForwardToGrid(this, key);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Tab in a list over a cell never takes the keys out of the grid (into a field of the
            // form's header): the list is answered as by Esc and the grid keeps the focus.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(watched, &escape);
            closeDropDowns();
            setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void TInpGrid::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    if (!qobject_cast<MemTableModel *>(model))
        return;
    // After the table has settled (a post sorts the record into place in several steps).
    auto follow = [this] { QMetaObject::invokeMethod(this, &TInpGrid::followRecord, Qt::QueuedConnection); };
    connect(model, &QAbstractItemModel::rowsInserted, this, follow);
    connect(model, &QAbstractItemModel::rowsRemoved, this, follow);
    connect(model, &QAbstractItemModel::rowsMoved, this, follow);
    connect(model, &QAbstractItemModel::modelReset, this, follow);
    connect(model, &QAbstractItemModel::layoutChanged, this, follow);
    connect(qobject_cast<MemTableModel *>(model), &MemTableModel::currentRowChanged, this, follow);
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

MemTable *TInpGrid::table() const
{
    auto *m = qobject_cast<MemTableModel *>(model());
    return m ? m->table() : nullptr;
}

void TInpGrid::followRecord()
{
    auto *m = qobject_cast<MemTableModel *>(model());
    if (!m)
        return;
    const int row = m->currentRow();
    if (row < 0 || row >= m->rowCount())
        return;
    if (currentIndex().row() == row) {
        selectCurrent();
        return;
    }
    // The record moved under the cursor: an editor of the old screen row is not its own.
    if (QWidget *editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(m->index(row, column));
    selectCurrent();
}

bool TInpGrid::commitEditor()
{
    QWidget *editor = indexWidget(currentIndex());
    if (!editor || !editor->isVisible())
        return false;
    const QPersistentModelIndex at = currentIndex();
    commitData(editor);
    // The commit may have redrawn the rows, releasing the editor already.
    if (at.isValid() && indexWidget(at) == editor)
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool TInpGrid::closeDropDowns()
{
    bool closed = false;
    for (QComboBox *list : findChildren<QComboBox *>()) {
        if (!list->isVisible())
            continue;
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
    const bool editable = t && t->isActive() && !t->isReadOnly() && editTriggers() != NoEditTriggers;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool rowMove = (mods == Qt::NoModifier && (key == Qt::Key_Up || key == Qt::Key_Down ||
                                                      key == Qt::Key_PageUp || key == Qt::Key_PageDown)) ||
                         (mods == Qt::ControlModifier && (key == Qt::Key_Home || key == Qt::Key_End));
    // Leaving the cell takes what its editor holds first; a refused value keeps the cursor there.
    if (m && rowMove && !takeEditor())
        return;
    // Down and Up from a row being edited post it and move from where the post sorted it: the
    // record after it (a new row after the last), the record before it.
    if (editable && mods == Qt::NoModifier && key == Qt::Key_Down &&
        (t->isEditing() || currentIndex().row() == m->rowCount() - 1)) {
        rowDown(currentIndex().column());
        return;
    }
    if (editable && mods == Qt::NoModifier && key == Qt::Key_Up && t->isEditing()) {
        rowUp(currentIndex().column());
        return;
    }
    if (editable && mods == Qt::NoModifier && key == Qt::Key_Insert) {
        runGuarded([t] { t->insert(); });
        return;
    }
    if (editable && mods == Qt::ControlModifier && key == Qt::Key_Delete) {
        closeDropDowns();
        DeleteTableRow(*t);
        return;
    }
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
    if (QWidget *editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

bool TInpGrid::takeEditor()
{
    auto *m = qobject_cast<MemTableModel *>(model());
    if (!commitEditor())
        return true;
    return !m || m->errorString().isEmpty();
}

bool TInpGrid::rowDown(int column)
{
    MemTable *t = table();
    auto *m = qobject_cast<MemTableModel *>(model());
    if (!t || !m || !t->isActive())
        return false;
    if (!takeEditor())
        return false;
    const bool editable = !t->isReadOnly() && editTriggers() != NoEditTriggers;
    // A new row with nothing typed into it gets no second one under it; one above others goes.
    if (t->state() == MemTable::State::Insert && !t->isModified()) {
        if (currentIndex().row() < m->rowCount() - 1)
            runGuarded([t] { t->cancel(); });
        return false;
    }
    const int columnBefore = currentIndex().column();
    bool posted = false;
    const bool moved = runGuarded([t, editable, &posted] {
        t->checkBrowseMode();
        if (t->isEditing())
            return; // refused by the row's checks: the cursor stays in it
        posted = true;
        if (t->recNo() < t->recordCount())
            t->next();
        else if (editable)
            t->append();
    });
    // A form that puts the cursor in a column of its own for a new row keeps it there.
    if (currentIndex().isValid() && currentIndex().column() != columnBefore)
        column = currentIndex().column();
    const int row = m->currentRow();
    if (row >= 0 && row < m->rowCount() && column >= 0 && column < m->columnCount())
        setCurrentIndex(m->index(row, column));
    selectCurrent();
    return moved && posted;
}

bool TInpGrid::rowUp(int column)
{
    MemTable *t = table();
    auto *m = qobject_cast<MemTableModel *>(model());
    if (!t || !m || !t->isActive() || !takeEditor())
        return false;
    bool posted = false;
    const bool moved = runGuarded([t, &posted] {
        if (t->state() == MemTable::State::Insert && !t->isModified()) {
            t->cancel(); // nothing typed: the new row goes, the cursor back where it was
            return;
        }
        t->checkBrowseMode();
        if (t->isEditing())
            return;
        posted = true;
        t->prior();
    });
    const int row = m->currentRow();
    if (row >= 0 && row < m->rowCount() && column >= 0 && column < m->columnCount())
        setCurrentIndex(m->index(row, column));
    selectCurrent();
    return moved && posted;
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
    viewport()->update();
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
        // Nor does one reach an open amount cell (Alt with a letter the window did not take).
        auto *line = qobject_cast<QLineEdit *>(indexWidget(index));
        if (line && amount && !line->validator())
            line->setValidator(new AmountValidator(true, line));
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
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    // The next cell is edited only if the move left the cursor on it: the commit may have posted
    // and re-sorted the rows, or opened a list over the cell left.
    tabTo(hint == QAbstractItemDelegate::EditNextItem, true);
}

QModelIndex TInpGrid::rowEnd(int row, bool first) const
{
    const QHeaderView *header = horizontalHeader();
    for (int i = 0; i < header->count(); ++i) {
        const int column = header->logicalIndex(first ? i : header->count() - 1 - i);
        if (!isColumnHidden(column))
            return model()->index(row, column);
    }
    return {};
}

QModelIndex TInpGrid::tabTarget(bool forward, bool *wraps)
{
    *wraps = false;
    const QModelIndex current = currentIndex();
    const QModelIndex next = moveCursor(forward ? MoveNext : MovePrevious, Qt::NoModifier);
    if (!current.isValid() || !next.isValid() || next.row() == current.row())
        return next;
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
        wrapInRow(forward);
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

QModelIndex TInpGrid::postFollowingRow(bool first)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return {};
    // Kept as a persistent index, it goes with its record through the post's sorting.
    const QPersistentModelIndex end(rowEnd(current.row(), first));
    postCurrentRow();
    return end;
}

bool TInpGrid::wrapInRow(bool forward)
{
    const QModelIndex target = postFollowingRow(forward);
    if (!target.isValid())
        return false;
    setCurrentIndex(target);
    return true;
}

bool TInpGrid::nextRowStart()
{
    // Home, then Down: the row is posted and the cursor goes to the first cell of the record after
    // it in its sorted place, or of a new row when it was the last.
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return false;
    const QModelIndex first = rowEnd(current.row(), true);
    return rowDown(first.isValid() ? first.column() : 0);
}

void TInpGrid::postCurrentRow()
{
    const QModelIndex current = currentIndex();
    auto *m = qobject_cast<MemTableModel *>(model());
    MemTable *t = table();
    if (t && m && t->isEditing() && m->currentRow() == current.row()) {
        commitEditor();
        try {
            t->post();
        } catch (const OperationAborted &) {
        } catch (const MemTableError &e) {
            showError(e.message(), QStringLiteral("grid.row"));
        }
    }
}

bool TInpGrid::focusNextPrevChild(bool next)
{
    if (!model() || !currentIndex().isValid() || !isVisible() || !isEnabled())
        return QTableView::focusNextPrevChild(next);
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
    QTableView::commitData(editor);
    if (!m || !own || m->errorString().isEmpty())
        return;
    const QString field = m->column(m_editIndex.column()).field;
    MemTable *t = m->table();
    if (t && t->fieldIndex(field) >= 0 && t->fieldDef(t->fieldIndex(field)).type == FieldType::Date) {
        const QScopedValueRollback refusing(m_refusing, true);
        showError(m->errorString(), QStringLiteral("grid.date"));
    }
}

void TInpGrid::mousePressEvent(QMouseEvent *event)
{
    // A click elsewhere closes an open list first: what is typed next goes to the clicked cell.
    closeDropDowns();
    const QScopedValueRollback<bool> clicking(m_clicking, true);
    QTableView::mousePressEvent(event);
    selectCurrent();
}

void TInpGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    selectCurrent();
}

QModelIndex CellAfterColumnLeft(QTableView *grid, const QPersistentModelIndex &target, const QModelIndex &current,
                                const QModelIndex &previous)
{
    QAbstractItemModel *model = grid ? grid->model() : nullptr;
    if (!model || !current.isValid())
        return {};
    QModelIndex cell = target;
    auto *table = qobject_cast<MemTableModel *>(model);
    if (!cell.isValid() && table && previous.isValid() && previous.row() == current.row() && table->currentRow() >= 0)
        cell = model->index(table->currentRow(), current.column());
    else if (!cell.isValid() && current.row() < model->rowCount())
        cell = model->index(current.row(), current.column());
    if (cell.isValid() && grid->currentIndex() != cell) {
        QSignalBlocker quiet(grid->selectionModel());
        grid->setCurrentIndex(cell);
    }
    return cell;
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

void CommitGridEditors(QWidget *root)
{
    if (!root)
        return;
    for (QAbstractItemView *view : root->findChildren<QAbstractItemView *>()) {
        if (auto *grid = qobject_cast<TInpGrid *>(view)) {
            grid->commitEditor();
        } else if (QWidget *editor = view->indexWidget(view->currentIndex()); editor && editor->isVisible()) {
            QMetaObject::invokeMethod(view, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, editor));
        }
    }
}

namespace {
// The rule a form set on its grid, kept as the grid's child.
class RowGapRule : public QObject
{
public:
    RowGapRule(QTableView *grid, std::function<RowGap(MemTable &)> check) : QObject(grid), check(std::move(check)) {}
    std::function<RowGap(MemTable &)> check;
};

RowGapRule *rowGapRule(QTableView *grid)
{
    for (QObject *child : grid->children()) {
        if (auto *rule = dynamic_cast<RowGapRule *>(child))
            return rule;
    }
    return nullptr;
}

// The pages of the notebooks that hold the widget come to the front.
void bringForward(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        for (QWidget *up = w->parentWidget(); up; up = up->parentWidget()) {
            if (auto *tabs = qobject_cast<QTabWidget *>(up); tabs && tabs->indexOf(w) >= 0)
                tabs->setCurrentWidget(w);
        }
    }
}
} // namespace

void SetRowGapCheck(QTableView *grid, std::function<RowGap(MemTable &)> check)
{
    delete rowGapRule(grid);
    new RowGapRule(grid, std::move(check));
}

bool CheckRowsBeingEntered(QWidget *root)
{
    if (!root)
        return true;
    CommitGridEditors(root);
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
        bringForward(grid);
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
