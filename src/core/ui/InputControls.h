#pragma once

// The keyboard and display behaviour every report form shares: amount fields with their
// validator (typed and pasted text obey the same rules), the key filters of fixed-field forms and
// grids, Enter and arrow navigation between "Ed_" fields, field bindings to memory tables, the
// grid utilities and the round "U" remarks button.

#include "core/ClassificationChecks.h"
#include "core/FieldNavigation.h"
#include "platform/data/Money.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QValidator>

#include <functional>

class QComboBox;
class QGroupBox;
class QKeyEvent;
class QMouseEvent;
class QVBoxLayout;

namespace pellar {

class MemTable;
class MemTableModel;

/// The hint a whole-złoty amount field gives when a decimal is typed into it.
inline const QString kWholeZlotyHint =
    QStringLiteral("Kwoty wpisuje się w pełnych złotych - bez przecinka, kropki i groszy.");
/// The same for amounts typed in thousands of złoty.
inline const QString kThousandsHint =
    QStringLiteral("Kwoty wpisuje się w tysiącach złotych - bez przecinka, kropki i groszy.");
/// A window whose amounts are not in whole złoty names its own hint in this property.
inline constexpr const char *kAmountHintProperty = "amountHint";

/// True when a widget is one of the report fields of a fixed-field form.
bool IsReportField(const QObject *widget);

/// Amount text: digits, blanks as group separators, a sign, one decimal separator ("." or ",",
/// shown as ","), and, while the checks are on, at most two decimals. Whole-number mode takes
/// no separator. Text that breaks a rule (also pasted text) is refused as a whole; a whole-number
/// edit that refuses it says why in the form's error line ("EdBl"). In a whole-number edit a
/// typed separator is refused with that hint, and so is what is typed after it until the cursor
/// moves, a key deletes or the edit is left: the grosze never join the złoty. An amount beyond
/// ±largest is refused as it is typed, and the edit says so (AmountOutOfRangeText) beside itself
/// and in the error line; an amount stored beyond it may still be shortened.
class AmountValidator : public QValidator
{
    Q_OBJECT
public:
    /// checksOn: whether the two-decimal rule applies now (default: the input module's flag).
    explicit AmountValidator(bool amounts, QObject *parent = nullptr, std::function<bool()> checksOn = {},
                             Money largest = kLargestTypedAmount);
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    /// The whole-number rule for a key typed into the edit: true when it is refused.
    bool refusesKey(const QKeyEvent *event);
    Money largest() const { return m_largest; }
    /// Why the last text was refused for its size; empty when it was not.
    QString rangeRefusal() const { return m_rangeRefusal; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_amounts;
    std::function<bool()> m_checksOn;
    Money m_largest;
    bool m_afterSeparator = false;
    mutable QString m_rangeRefusal;
};

/// Binds an edit, memo, check box or date edit to a field of a memory table: the current row's
/// value is shown, a change puts the table into edit and writes the field (never posts).
/// Check boxes take "T"/"N" texts.
class FieldLink : public QObject
{
    Q_OBJECT
public:
    FieldLink(QWidget *widget, MemTable *table, const QString &field, bool amounts = true);
    void refresh();
    void setReadOnly(bool readOnly);
    QWidget *widget() const { return m_widget; }
    MemTable *table() const { return m_table; }
    QString field() const { return m_field; }
    /// Writes the widget's value into the field; false (field unchanged) when refused.
    bool commit();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    /// A date field showing a date typed in part or one that does not exist.
    bool typingDate() const;

    QPointer<QWidget> m_widget;
    QPointer<MemTable> m_table;
    QString m_field;
    bool m_amounts;
    bool m_loading = false;
};

/// An amount edit of a fixed-field form ("Ed_" name), bound to a field; it takes amounts up to
/// ±largest and shows them whole (FitAmountField).
FieldLink *BindAmountEdit(QLineEdit *edit, MemTable *table, const QString &field, bool amounts = true,
                          Money largest = kLargestTypedAmount);

/// A key that reached a report grid's closed list, handed on to the grid's cell (or the grid);
/// true, as a filter that used it up returns.
bool ForwardToGrid(QTableView *grid, QKeyEvent *event);

/// The key filter of a fixed-field form's "Ed_" fields: true when the key was used up (refused,
/// or replaced by the decimal separator).
bool FormKeyFilter(QWidget *form, QKeyEvent *event, bool amounts);
/// The grid property naming the paragraphs a grid takes: "D" income, "W" expenditure.
inline constexpr const char *kParagraphKindProperty = "paragraphKind";
/// The key filter of a report grid: only while the current header is open. True when used up.
/// A fourth digit is checked against the dictionary of the grid's paragraph kind.
bool GridKeyFilter(QTableView *grid, QKeyEvent *event, bool amounts);
/// Enter in an "Ed_" field moves on in tab order; at the last field the last-field notice.
bool EnterToNextField(QWidget *form, QWidget *lastField, QKeyEvent *event);
/// Arrow keys between "Ed_" fields by the form's field matrix; true when used up.
bool NavigateFieldMatrix(QWidget *form, QKeyEvent *event, const ArrCtrls &matrix, int page);
/// The matrix of pages whose containers hold "Ed_" fields with a "tabOrder" property (their
/// order of creation when none); steps[p - 1] is the step of page p.
ArrCtrls BuildFieldMatrix(const QList<QWidget *> &pages, const QList<int> &steps);
/// The tab order NavigateFieldMatrix reads from a field.
int FieldTabOrder(const QWidget *field);

/// Installs FormKeyFilter, EnterToNextField and (when a matrix is given) NavigateFieldMatrix on
/// every "Ed_" field of the form.
class FieldKeyHandler : public QObject
{
    Q_OBJECT
public:
    FieldKeyHandler(QWidget *form, bool amounts);
    void setLastField(QWidget *last) { m_last = last; }
    void setMatrix(const ArrCtrls &matrix, std::function<int()> currentPage);
    void watch(QWidget *field);
    void watchAll();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    QWidget *m_form;
    QPointer<QWidget> m_last;
    bool m_amounts;
    ArrCtrls m_matrix;
    std::function<int()> m_page;
};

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
/// What a table navigator does besides the table's own operations.
struct TableNavigatorHooks
{
    std::function<void()> post;    ///< "Zapisz" (default: the table's post)
    std::function<void()> refresh; ///< "Odśwież"
    std::function<void()> after;   ///< after every button (the grid takes the focus, for instance)
    std::function<bool()> rows;    ///< whether rows may be inserted and deleted now (default: yes)
    std::function<void(MemTable &)> remove; ///< deletes the current row (default: DeleteTableRow)
    std::function<void(MemTable &)> insert; ///< "Wstaw wiersz" (default: the table's insert)
};
/// The navigator of a grid: insert, delete, edit, post, cancel and refresh ("NavInsert" ...
/// "NavRefresh") on the table the function gives when clicked (nothing when it gives none).
QWidget *CreateTableNavigator(QWidget *parent, std::function<MemTable *()> table,
                              const TableNavigatorHooks &hooks = {});
/// Focuses the grid and draws its current row anew, leaving it current.
void RefreshGridRow(QTableView *grid);
/// The form's grid named like the table with "Tbl" replaced by "Grid", or nullptr.
QTableView *FindGridForTable(QWidget *form, const QString &tableName);
/// The edit's text as the control number of the row with KOD = code.
bool StoreControlNumber(MemTable &table, QLineEdit *edit, const QString &code);
/// The formula parser's message as an error.
void ShowParseError(const QString &formula, quint16 position, int code);

/// Display formats of a grid's amount columns: "1 234,56" (amounts) or "1 235" (whole złoty).
void SetFieldFormats(MemTableModel *model, bool amounts);
/// The widest text of an amount that may be typed into a field taking ±largest: the smallest
/// amount, "-999 999 999 999,99" (whole złoty "-999 999 999 999").
QString WidestAmountText(bool amounts = true, Money largest = kLargestTypedAmount);
/// The width a grid cell needs to show the text whole, without the elide mark.
int CellWidthForText(const QTableView *grid, const QString &text);
/// Widens the amount columns of a grid on a memory table (its Money and Float fields) that are
/// too narrow for WidestAmountText: every amount that may be typed there shows whole. Call after
/// the form has set its widths.
void FitAmountColumns(QTableView *grid, bool amounts = true, Money largest = kLargestTypedAmount);
/// The room an edit has for its text, in pixels.
int FieldTextRoom(const QLineEdit *edit);
/// The width at which the edit shows the text whole in its font.
int FieldWidthForText(const QLineEdit *edit, const QString &text);
/// An amount field (a sum under a grid, an "Ed_" field): right-aligned, and what it shows is never
/// cut without a mark. Text too wide for the field is shown in a smaller font, down to a size
/// still read at a glance; beyond that, while not edited, its leading digits give way to "…" and
/// the whole amount is the field's tool tip. With `widest`, the field is kept at least as wide as
/// that text needs in its own font.
void FitAmountField(QLineEdit *edit, const QString &widest = {});
/// Whether the amount field shows its text cut (with the mark).
bool AmountFieldCut(const QLineEdit *edit);
/// Cells with an error of the report in work: aqua, green when highlighted. The row's
/// classification is read from its DZIAL, ROZDZIAL and PAR columns.
class ErrorCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
/// Puts the error text recorded for the field into the report's error line (empty when none).
void ShowFieldErrorText(const QString &field, QLineEdit *line);
/// The paragraph lookup of the grid's PAR or PAR4 cell in the given column (the current one when
/// -1): prepares it (padding, the message for an unknown code, which stays as typed) and drops the
/// list down over the cell when it is to be shown; the cursor stays in that cell. True when the
/// list was opened; choosing an entry writes its code, Esc closes the list choosing nothing and
/// puts the cursor back in the cell (F5: one column to the left, not before the first code).
bool ParagraphLookup(QTableView *grid, QComboBox *list, bool keep, const QString &kind, int column = -1);

/// The round button that marks remarks ("U"): a shape with a shadow, pressed by the mouse.
class TShadowButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum ShapeType
    {
        stRectangle,
        stSquare,
        stRoundRect,
        stRoundSquare,
        stEllipse,
        stCircle,
    };
    explicit TShadowButton(QWidget *parent = nullptr);

    QColor Color() const { return m_color; }
    void setColor(const QColor &c)
    {
        m_color = c;
        update();
    }
    bool Shadow() const { return m_shadow; }
    void setShadow(bool s)
    {
        m_shadow = s;
        update();
    }
    ShapeType Shape() const { return m_shape; }
    void setShape(ShapeType s)
    {
        m_shape = s;
        update();
    }
    bool Border() const { return m_border; }
    void setBorder(bool b)
    {
        m_border = b;
        update();
    }
    QColor BorderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &c)
    {
        m_borderColor = c;
        update();
    }
    int Deepth() const { return m_depth; }
    void setDeepth(int d)
    {
        m_depth = qBound(0, d, 12);
        update();
    }
    QSize sizeHint() const override { return {100, 33}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color = Qt::green;
    bool m_shadow = true;
    ShapeType m_shape = stRoundRect;
    bool m_border = true;
    QColor m_borderColor = Qt::black;
    int m_depth = 3;
};

/// The remarks marker of a form: "U", the button face colour, 25 x 25.
TShadowButton *CreateRemarksButton(QWidget *parent);

/// The folded "&Wybierz sprawozdanie" band of an input form: a checkable box, unchecked, and the
/// body widget the caller fills and adds to the box's layout.
struct ReportChoiceBand
{
    QGroupBox *box = nullptr;
    QVBoxLayout *layout = nullptr;
    QWidget *body = nullptr;
};
ReportChoiceBand CreateReportChoiceBand(QWidget *parent);

} // namespace pellar
