#pragma once

// The report grid's editing model: one place that moves the cursor, posts, appends and cancels.

#include "core/ClassificationChecks.h"

#include <QAbstractItemDelegate>
#include <QPersistentModelIndex>
#include <QTableView>

#include <functional>

class QKeyEvent;
class QMouseEvent;

namespace pellar {
class MemTable;
}

namespace pellar {

/// A key that reached a report grid's closed list, handed on to the grid's cell (or the grid);
/// true, as a filter that used it up returns.
bool ForwardToGrid(QTableView *grid, QKeyEvent *event);

/// Runs an operation on a memory table: a refusal its checks said already (OperationAborted) or
/// the table's own error (said under messageId) gives false.
bool RunTableOperation(const std::function<void()> &operation, const QString &messageId);

/// A report grid that edits as a data-aware grid does, on a table's grid (MemTableModel): leaving a
/// cell takes what its editor holds; leaving a row posts it and the cursor goes with the record
/// (Down and Up move on from where the post sorted it; a click goes to the record clicked); Down
/// past the last row and Enter in the last cell append a new row; the cell lit is the one the keys
/// go to. Insert inserts and Ctrl+Del deletes (asking when the row holds amounts). Tab and
/// Shift+Tab go from cell to cell and never out of the grid: past the row's last (first) cell they
/// post the row and go to its first (last) cell, wherever it sorted. An amount cell's editor takes
/// no letter.
class TInpGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TInpGrid(QWidget *parent = nullptr);
    void setModel(QAbstractItemModel *model) override;
    void SetCtrlPos(QWidget *edit, int column, int row);
    /// Writes an open cell editor into its record and closes it; false when none was open.
    bool commitEditor();
    /// Hides the drop-down lists shown over the grid, choosing nothing; true when one was shown.
    bool closeDropDowns();
    /// Whether a mouse click is moving the cursor now.
    bool clicking() const { return m_clicking; }
    /// Posts the row being edited and puts the cursor in its first (last) cell, wherever the post
    /// sorted it: Tab past the end of a row. False when there is no row.
    bool wrapInRow(bool forward);
    /// Enter in the last column (Home, then Down): the row is posted and the cursor goes to the
    /// first cell of the row after it in its sorted place, or of a new row when it was the last.
    bool nextRowStart();
    /// Down past a row: the open cell taken, the row posted, and the cursor in the given column of
    /// the record after it where the post sorted it; a new row when it was the last record. False
    /// when the cell or the row was refused (the cursor stays) or nothing was typed into a new row.
    bool rowDown(int column);
    /// Up from a row being edited: the row posted, the cursor in the given column of the record
    /// before it where the post sorted it. False when the cell or the row was refused.
    bool rowUp(int column);
    /// Takes what the open cell editor holds; false when the value was refused.
    bool takeEditor();
    /// Closes the open cell editor without taking what it holds.
    void dropEditor();
    /// A key typed into a cell that cannot be edited never moves the cursor to another row.
    void keyboardSearch(const QString &) override {}

protected Q_SLOTS:
    /// A refused cell (a date that cannot be read, for one) is said, not dropped silently.
    void commitData(QWidget *editor) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    /// Tab stays in the grid: the keys typed next go to a cell, never to a field outside it.
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void childEvent(QChildEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    /// Tab out of a cell editor opens the next cell's editor only when that cell is still the
    /// current one (a post may have re-sorted the rows, a list may have opened over the grid).
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    QPersistentModelIndex m_editIndex;
    bool m_clicking = false;
    bool m_refusing = false; // a refused value is being said
    void followRecord();
    /// The highlight on the current cell (its row, where whole rows are selected).
    void selectCurrent();
    /// Runs a table operation; a refusal is said (or was said by the table's checks): false.
    bool runGuarded(const std::function<void()> &operation);
    MemTable *table() const;
    /// A list dropped over the cells: Tab in it is the grid's.
    void watchList(QObject *child);
    bool isAmountCell(const QModelIndex &index) const;
    /// The row's first (last) shown cell.
    QModelIndex rowEnd(int row, bool first) const;
    void postCurrentRow();
    /// Posts the row being edited: its first (last) cell where the post sorted it, or invalid.
    QModelIndex postFollowingRow(bool first);
    /// The cell Tab (Shift+Tab) goes to; `wraps` tells that it is past the row's end.
    QModelIndex tabTarget(bool forward, bool *wraps);
    /// Moves by Tab; the next cell's editor is opened when `editNext`.
    void tabTo(bool forward, bool editNext);
};
void SetCtrlPos(QTableView *grid, QWidget *edit, int column, int row);
/// The cell moved to from `previous`, kept as `target` before leaving the column ran its checks,
/// which may post the row and sort it elsewhere: on its record wherever that went; after a redraw,
/// in the same row the table's current record, else the screen row moved to. The grid's cursor
/// goes there without a second change signal; invalid when there is no such cell.
QModelIndex CellAfterColumnLeft(QTableView *grid, const QPersistentModelIndex &target, const QModelIndex &current,
                                const QModelIndex &previous);
/// Whether a mouse click is moving the report grid's cursor now: the operator's own move to the
/// clicked cell, which a list of the cell left does not hold back (the row's check on posting still
/// refuses an incomplete or unknown code).
bool ClickMovesCursor(const QTableView *grid);
/// True when the focus went outside the grid (not into its own cell editor or drop-down list, nor
/// into a message box shown over the window).
bool FocusLeftGrid(const QWidget *grid);
/// Commits the open cell editors of the grids under root (before a close, save, check or print).
void CommitGridEditors(QWidget *root);
/// The form's rule for the row being entered in its grid: what it still lacks.
void SetRowGapCheck(QTableView *grid, std::function<RowGap(MemTable &)> check);
/// Before a save or close: a row being entered that its form's rule finds incomplete is said, with
/// the way out, and the grid's cursor put in the cell that wants filling; false then. A new row
/// with nothing typed is dropped without a word.
bool CheckRowsBeingEntered(QWidget *root);
/// Deletes the table's current row, after a question when it holds amounts; false when kept.
bool DeleteTableRow(MemTable &table);
/// Focuses the grid and draws its current row anew, leaving it current.
void RefreshGridRow(QTableView *grid);

} // namespace pellar
