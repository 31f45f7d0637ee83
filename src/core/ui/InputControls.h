#pragma once

// The controls every report form shares. The amount validator (AmountEdit.h), the field links
// (FieldLink.h), the key filters (KeyFilters.h), the grid's editing model (InpGrid.h), the
// navigator (TableNavigator.h) and amounts shown whole (AmountDisplay.h) have files of their own;
// this one adds the paragraph lookup, the error cells and the round "U" remarks button.

#include "core/ui/AmountDisplay.h"
#include "core/ui/AmountEdit.h"
#include "core/ui/FieldLink.h"
#include "core/ui/InpGrid.h"
#include "core/ui/KeyFilters.h"
#include "core/ui/TableNavigator.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

class QComboBox;
class QGroupBox;
class QVBoxLayout;

namespace pellar {

class MemTable;
class MemTableModel;

/// The form's grid named like the table with "Tbl" replaced by "Grid", or nullptr.
QTableView *FindGridForTable(QWidget *form, const QString &tableName);
/// The edit's text as the control number of the row with KOD = code.
bool StoreControlNumber(MemTable &table, QLineEdit *edit, const QString &code);
/// The formula parser's message as an error.
void ShowParseError(const QString &formula, quint16 position, int code);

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
/// Declares the grid's paragraph columns ("PAR" padded to three digits, "PAR4" to one) on the
/// income or expenditure dictionaries of the kind given ("D", "W"), an unknown code said; `form`
/// declares the rest (when the list applies, Esc, widths, the step after a choice).
void DeclareParagraphColumns(TInpGrid *grid, const std::function<QString()> &kind, const CodeColumn &form);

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
