#pragma once

// The report grid's editing model: one place that moves the cursor, posts, appends and cancels.

#include "core/ClassificationChecks.h"

#include <QAbstractItemDelegate>
#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QElapsedTimer>
#include <QTableView>
#include <QVariant>

#include <functional>
#include <optional>

class QComboBox;
class QKeyEvent;
class QMouseEvent;

namespace pellar {
class MemTable;
}

namespace pellar {

/// An entry of a code list over a cell: the code written into the cell, and what the list shows.
struct CodeEntry
{
    QString code;
    QString shown;
};

/// A column whose code comes from a dictionary, declared once: the grid opens its list by itself
/// (F5 in the cell; the cell left within its row holding a code the dictionary lacks), pads a typed
/// code, says an unknown one, fills the list and writes the choice.
struct CodeColumn
{
    /// The entries at each opening (a dictionary reopened for the row's division, a fixed list);
    /// none: no list.
    std::function<QList<CodeEntry>()> entries;
    /// Whether the code is in the dictionary; null: the list opens on F5 only.
    std::function<bool(const QString &code)> known;
    /// A typed code filled out as the dictionary spells it (F5: `forced`); null: kept as typed.
    std::function<QString(const QString &code, bool forced)> pad;
    /// Asked first: whether the list may open now (and what the form does before: a row it
    /// makes, its own state).
    std::function<bool(bool forced)> applies;
    /// An unknown code, once said: the form's own questions; false keeps the list shut.
    std::function<bool(const QString &code, bool forced)> unknown;
    QString unknownText; ///< said for an unknown code typed (an empty cell is no code typed)
    QString unknownId;
    bool unknownTakesFirst = false; ///< an unknown code gives way to the first entry as the list shows
    bool restoresOnEsc = false;     ///< Esc puts the code the cell held back
    /// Esc after F5 moves one column to the left, not before this field's (empty: the cursor
    /// stays); after the cell was left Esc goes back into it.
    QString escFloor;
    /// The code's own length where its field keeps more (a paragraph beside a chapter's control
    /// number): the cell takes no more; 0: the field's length.
    int length = 0;
    int dropWidth = 0; ///< the drop-down's least width (negative: half the grid's, at least that)
    int width = 0;     ///< the list's width over the cell (0: the cell's)
    bool choiceStaysInCell = false; ///< Enter choosing leaves the cursor in the cell (else it moves on)
    /// F5 in a grid without rows looks this column up (the choice makes the row).
    bool startsEmptyGrid = false;
    /// Over a grid without rows the list makes its row first, with what the form proposes for a
    /// new one (else the code chosen makes it).
    bool makesRow = false;
    std::function<void()> chosen; ///< after a choice was written (a recount, a post)
};

/// The entries of a dictionary: "code  name" (its NAZWA, else the code alone) per row, in its
/// order; the dictionary keeps its record.
QList<CodeEntry> DictionaryEntries(MemTable &dictionary, const QString &keyField);

/// A key that reached a report grid's closed list, handed on to the grid's cell (or the grid);
/// true, as a filter that used it up returns.
bool ForwardToGrid(QTableView *grid, QKeyEvent *event);

/// Tab or Shift+Tab (with no other modifier).
bool IsTabKey(const QKeyEvent *event);

/// The pages of the notebooks that hold the widget come to the front.
void BringForward(QWidget *widget);

/// Runs an operation on a memory table: a refusal its checks said already (OperationAborted) or
/// the table's own error (said under messageId) gives false.
bool RunTableOperation(const std::function<void()> &operation, const QString &messageId);

/// A report grid that edits as a data-aware grid does, on a table's grid (MemTableModel). The grid
/// decides, the form declares: the form gives the columns (read-only ones declared so in the model,
/// or hidden), what a new row proposes and what the table checks before a post (its hooks, and
/// SetRowGapCheck), and how the table sorts; the grid alone moves the cursor, posts, appends,
/// cancels and puts the cursor back on its record and column after a post, a re-sort or a reset.
///
/// - The cursor never stands in a closed column (hidden, or read-only while the grid edits): every
///   move goes on over one in its direction of travel (a click on one: to the nearest open cell in
///   the direction of the click, else the other way); Home and End go to the row's first and last
///   open cell, also from an open cell once its caret stands at that end.
/// - Leaving a cell takes what its editor holds; a refused value keeps the cell open and the cursor
///   in it. Leaving a row posts it (postRow, the one posting path) and the cursor goes with the
///   record (Down and Up move on from where the post sorted it; a click goes to the record clicked).
///   A new row with nothing typed into it (what the form proposed aside) is dropped when left.
/// - Down past the last row and Enter in the last open cell append a new row; Insert inserts and
///   Ctrl+Del deletes (asking when the row holds amounts). Keys act where they were pressed: Down,
///   and Tab or Enter past the row's end, on the last row (or on the row added after it and typed
///   on since) go on in a new row, wherever the post sorts the row left.
/// - Tab and Shift+Tab go from open cell to open cell and never out of the grid: past the row's
///   last (first) open cell they post the row and go to its first (last) open cell, wherever it
///   sorted. Enter goes to the next open cell.
/// - Esc drops the open cell's text, else a new row nothing was typed into or one its post refused;
///   it never reaches the window (a report form is closed by its own buttons only).
/// - The cell lit is the one the keys go to, and it is kept in sight (also in a box that scrolls
///   the grid sideways). An amount cell's editor takes no letter.
class TInpGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TInpGrid(QWidget *parent = nullptr);
    void setModel(QAbstractItemModel *model) override;
    void SetCtrlPos(QWidget *edit, int column, int row);
    /// Writes an open cell editor into its record and closes it; false when none was open.
    bool commitEditor();
    /// A new row nothing was typed into (what the form proposed aside): it goes when left.
    bool blankNewRow() const;
    /// Hides the drop-down lists shown over the grid, choosing nothing; true when one was shown.
    bool closeDropDowns();
    /// Whether a mouse click is moving the cursor now.
    bool clicking() const { return m_clicking; }
    /// The cursor to the column of the table's record, lit, as the grid follows its record: no
    /// change signals, so the form's steps on leaving and entering a column stay out (a list
    /// answered over the cell, a code put back).
    void moveToColumn(int column);
    /// The grid's one code list over a cell, named as the form calls it.
    void setCodeListName(const QString &name);
    QComboBox *codeList() const { return m_codeList; }
    bool codeListOpen() const;
    /// Esc in the code list: closed choosing nothing, the code put back as the form asked.
    void cancelCodeList();
    /// Declares the column of the field a code column (an empty declaration: no more).
    void setCodeColumn(const QString &field, const CodeColumn &column);
    /// The code of the current record in a declared column looked up as F5 (`forced`) or leaving
    /// its cell does: padded, said when unknown, the list opened over the cell (in a grid without
    /// rows over the first row's place, the choice making the row). True when the list opened.
    bool lookUpCode(int column, bool forced);
    /// The column a new row starts in (its first code); -1 (the default): the column the cursor
    /// was in.
    void setNewRowColumn(int column) { m_newRowColumn = column; }
    /// The rows are the form's own (fixed positions): no key adds or deletes one.
    void setFixedRows(bool fixed) { m_fixedRows = fixed; }
    bool fixedRows() const { return m_fixedRows; }
    /// Whether the cursor may stand in the column of the row (-1: the current row): shown, and
    /// taking values while the grid edits (a grid that edits nothing stops in every shown column).
    bool columnOpen(int column, int row = -1) const;
    /// The open column nearest to `column` in the direction `step` (+1 right, -1 left, in the
    /// order shown), `column` itself when open; else the nearest the other way; -1 when none.
    int openColumn(int column, int step, int row = -1) const;
    /// The one posting path: the open cell taken, a new row with nothing typed into it dropped,
    /// the form's row rule (SetRowGapCheck: said, the cursor put in the cell that wants filling),
    /// then the table's post with its checks. False when refused: the row stays, being edited.
    bool postRow();
    /// Posts the row being edited and puts the cursor in its first (last) open cell, wherever the
    /// post sorted it: Tab past the end of a row. False when there is no row or it was refused.
    bool wrapInRow(bool forward);
    /// Enter in the last open cell (Home, then Down): the row is posted and the cursor goes to the
    /// first open cell of the row after it in its sorted place, or of a new row when it was the
    /// last as the key went down (wherever the post sorted it).
    bool nextRowStart();
    /// Enter: the open cell taken, then the next open cell of the row; from the last, nextRowStart.
    void moveOnEnter();
    /// Down past a row: the row posted, and the cursor in the given column of the record after it
    /// where the post sorted it; a new row when it was the grid's last row as the key went down
    /// (`fromLast`), wherever the post sorted it. False when the cell or the row was refused (the
    /// cursor stays) or nothing was typed into a new row.
    bool rowDown(int column, bool fromLast);
    /// Up from a row: the row posted (a new row nothing was typed into dropped), the cursor in the
    /// given column of the record before it where the post sorted it. False when refused.
    bool rowUp(int column);
    /// A re-sort or recount of the table (a form's sort or Σ button): the open cell taken and the row posted first
    /// (refused: said, the cursor and the open cell stay, nothing sorted), then the cursor back on
    /// its record and column, and the keys on the grid. False when refused.
    bool resort(const std::function<void()> &sort);
    /// Esc: the open cell's text dropped, else a new row nothing was typed into or one its post
    /// refused; true when there was either.
    bool cancelEdit();
    /// Takes what the open cell editor holds; false when the value was refused.
    bool takeEditor();
    /// A key came between two presses: the next press is a click of its own, no double click's.
    void forgetPress();
    /// Closes the open cell editor without taking what it holds.
    void dropEditor();
    /// A key typed into a cell that cannot be edited never moves the cursor to another row.
    void keyboardSearch(const QString &) override {}

public Q_SLOTS:
    /// After a model reset the cursor is back on the table's record, in the column it was in.
    void reset() override;

protected Q_SLOTS:
    /// A refused cell (a date that cannot be read, an amount over the limit) is said, and the
    /// editor stays open with what was typed.
    void commitData(QWidget *editor) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    /// Only the grid the keys go to shows its cell lit; another's cursor is only tinted.
    void initViewItemOption(QStyleOptionViewItem *option) const override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    /// Tab stays in the grid: the keys typed next go to a cell, never to a field outside it.
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void childEvent(QChildEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    /// Tab out of a cell editor opens the next cell's editor only when that cell is still the
    /// current one (a post may have re-sorted the rows, a list may have opened over the grid).
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    /// A refusal shown: the grid's sheet forward, the keys in its open cell (or on the grid).
    void showRefusal();
    /// Whether the widget is the grid or a part of it (its editors, its lists and their drop-downs).
    bool ownsFocusOf(const QWidget *widget) const;
    /// Whether another grid's open cell, or a field of the window (a date, an amount), keeps the
    /// keys, refusing what it holds (said): a press here (null: a double click after it) is then
    /// no move. A press the window system did not
    /// deliver moved no focus: the other grid's open cell is taken first, as leaving it does.
    bool keysHeldElsewhere(const QMouseEvent *press) const;
    /// Hides the lists dropped over the cells, choosing nothing, the keys left where they are.
    void hideLists();
    /// A key in a list over a cell whose drop-down is shut: answered as the drop-down would
    /// (arrows, pages, Home and End move without choosing, Enter chooses); a key of the grid's
    /// closes the list and acts from the cell. False for a key the list keeps (a letter, Esc).
    bool closedListKey(QComboBox *list, QKeyEvent *key);

    /// One opening of the code list over a cell: its column's declaration, and what the opening
    /// found.
    struct CodeListOpening
    {
        CodeColumn declared;
        QString current;            ///< the code shown first (else the first entry)
        QVariant before;            ///< the cell's code before the list opened (Esc may put it back)
        int escColumn = -1;         ///< where Esc puts the cursor (-1: it stays)
        int dropWidth = 0;          ///< the drop-down's least width (room for the names)
        bool overEmptyGrid = false; ///< no row yet: over the first row's place, the choice makes it
    };
    /// Drops the code list down over the cell of the current record in `column`, the cursor kept
    /// in that cell until it is answered: Enter (or a click) chooses, Esc closes it choosing
    /// nothing. False when a click is moving the cursor elsewhere (no list holds it back).
    bool openCodeList(int column, const QList<CodeEntry> &entries, const CodeListOpening &opening);
    /// The entry chosen in the code list written into the record it was opened on.
    void codeChosen(int index);
    /// The code into the code list's column of the current record (being edited); false when refused.
    bool writeCode(const QVariant &code);

    QComboBox *m_codeList = nullptr;
    CodeListOpening m_opening;
    int m_codeColumn = -1;
    bool m_codeListInserting = false;
    qint64 m_codeListRecord = -1;
    QPersistentModelIndex m_editIndex;
    bool m_clicking = false;
    bool m_refusing = false; // a refused value is being said
    // A click (or a mnemonic) took the keys from the open cell, which said its refusal then: what
    // that click does next (the grid's press, a button's command) is the same try, not a second.
    class PressTry;
    PressTry *m_pressTry = nullptr;
    bool m_refused = false;  // the last commit was refused: the editor stays open
    QHash<QString, CodeColumn> m_codeColumns; // by field
    const CodeColumn *codeColumnAt(int column) const;
    /// F5: the declared column of the cursor (in a grid without rows, the one that starts it)
    /// looked up; false when there is none.
    bool lookUpOnF5();
    const QObject *m_choosingView = nullptr; // a list's view whose drop-down Enter chose in, shut by it
    int m_column = -1;       // the cursor's column, kept through a reset
    int m_newRowColumn = -1;
    qint64 m_pressRecord = -1; // the record under the mouse when its button went down
    int m_pressColumn = -1;
    ulong m_pressTime = 0;
    QElapsedTimer m_pressClock; // since the last press, as the focus it moves knows no timestamp
    QPoint m_pressPos;
    bool m_fixedRows = false;
    int m_columnBeforeNewRow = -1; // the column left for a new row's own column
    std::optional<QString> m_refusedText; // the text of the refused editor, said once (none: say again)
    void followRecord();
    /// Hides the lists shown over the grid away from the cell (the lists over it stay).
    void closeListsAwayFrom(const QModelIndex &cell);
    /// Hides the lists shown over the grid, but those over `keptOver` (none when it is empty).
    bool closeLists(const QRect &keptOver);
    /// Puts the cursor on the cell without the change signals (the record followed, not moved to).
    void placeCursor(const QModelIndex &cell);
    /// The cell of the table's current record: in the column given, a new row's own column.
    QModelIndex recordCell(int column) const;
    /// The table's current record is the grid's last row, or the row added after the last that
    /// the keys have stayed in since (however its post sorted it).
    bool onLastRow() const;
    /// Appends a row after the last: the row typed on.
    void appendTypedOnRow();
    /// The row typed on, once posted, known by its record.
    void followTypedOnRow() const;
    /// The operator's move to another record (not the grid following the table's): no row is
    /// typed on.
    void forgetTypedOnRowAwayFrom(const QModelIndex &cell) const;
    static constexpr qint64 kNoRecord = -2;
    static constexpr qint64 kNewRecord = -1; // the new row, not posted yet
    mutable qint64 m_typedOnRecord = kNoRecord; // the row added after the last, typed on
    int m_countBeforeAppend = 0;
    /// The column a row is left in: from a blank new row still in its own column, the column the
    /// cursor was in before the row was made (the row goes, the cursor goes on from there).
    int leavingColumn() const;
    /// The open column next to `column` in the direction `step`, not `column` itself; -1 when none.
    int nextOpenColumn(int column, int step, int row = -1) const;
    /// The highlight on the current cell (its row, where whole rows are selected), in sight.
    void selectCurrent();
    /// The current cell in sight, also where a box around the grid scrolls it sideways.
    void keepInSight();
    /// Runs a table operation; a refusal is said (or was said by the table's checks): false.
    bool runGuarded(const std::function<void()> &operation);
    MemTable *table() const;
    bool editing() const;
    /// A list dropped over the cells: Tab in it is the grid's.
    void watchList(QObject *child);
    bool isAmountCell(const QModelIndex &index) const;
    /// How many characters the text field of a cell keeps (0: no text field, or no limit).
    int textFieldSize(const QModelIndex &index) const;
    /// The row's first (last) open cell.
    QModelIndex rowEnd(int row, bool first) const;
    /// The cell Tab (Shift+Tab) goes to; `wraps` tells that it is past the row's end.
    QModelIndex tabTarget(bool forward, bool *wraps);
    /// Moves by Tab; the next cell's editor is opened when `editNext`.
    void tabTo(bool forward, bool editNext);
    /// A click on the cell: the row left posted first, the cursor on the clicked record in the
    /// open column nearest to the click.
    bool clickTo(const QModelIndex &cell);
};
void SetCtrlPos(QTableView *grid, QWidget *edit, int column, int row);
/// Whether a mouse click is moving the report grid's cursor now: the operator's own move to the
/// clicked cell, which a list of the cell left does not hold back (the row's check on posting still
/// refuses an incomplete or unknown code).
bool ClickMovesCursor(const QTableView *grid);
/// True when the focus went outside the grid (not into its own cell editor or drop-down list, nor
/// into a message box shown over the window).
bool FocusLeftGrid(const QWidget *grid);
/// Commits the open cell editors of the grids under root (before a close, save, check or print);
/// false when a grid refused what its cell holds (said, the cell kept open with it).
bool CommitGridEditors(QWidget *root);
/// The form's rule for the row being entered in its grid: what it still lacks.
void SetRowGapCheck(QTableView *grid, std::function<RowGap(MemTable &)> check);
/// Before a save or close: a refused open cell stops it (false); a row being entered that its
/// form's rule finds incomplete is said, with the way out, and the grid's cursor put in the cell
/// that wants filling; false then. A new row with nothing typed is dropped without a word.
bool CheckRowsBeingEntered(QWidget *root);
/// Deletes the table's current row, after a question when it holds amounts; false when kept.
bool DeleteTableRow(MemTable &table);
/// Focuses the grid and draws its current row anew, leaving it current.
void RefreshGridRow(QTableView *grid);

} // namespace pellar
