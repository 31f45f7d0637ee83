#include "core/ui/InputControls.h"

#include "common/Painting.h"
#include "core/ClassificationChecks.h"
#include "core/InpZq.h"
#include "core/ReportServices.h"
#include "core/dmSprawZq.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTable.h"
#include "platform/data/MemTableModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace pellar {

QTableView *FindGridForTable(QWidget *form, const QString &tableName)
{
    if (!form || tableName.isEmpty())
        return nullptr;
    QString name = tableName;
    name.replace(QStringLiteral("Tbl"), QStringLiteral("Grid"));
    return form->findChild<QTableView *>(name);
}

bool StoreControlNumber(MemTable &table, QLineEdit *edit, const QString &code)
{
    return edit && StoreControlNumber(table, edit->text(), code);
}

void ShowParseError(const QString &formula, quint16 position, int code)
{
    showError(ParseErrorText(code, formula, position), QStringLiteral("parser.error"));
}

// --- error cells, paragraph lookup -----------------------------------------------------------------

void ErrorCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const auto *model = qobject_cast<const MemTableModel *>(index.model());
    if (!model || !dtmInpZq() || !dtmInpZq()->errorsOpen())
        return;
    auto cell = [&](const char *field) {
        const int column = model->columnOfField(QString::fromLatin1(field));
        return column >= 0 ? model->index(index.row(), column).data(Qt::EditRole).toString() : QString();
    };
    if (!HasFieldErrorFor(cell("DZIAL"), cell("ROZDZIAL"), cell("PAR"), model->column(index.column()).field))
        return;
    const bool highlighted = option->state & QStyle::State_Selected;
    option->backgroundBrush = QBrush(highlighted ? Qt::green : Qt::cyan);
    option->palette.setColor(QPalette::Highlight, Qt::green);
}

void ShowFieldErrorText(const QString &field, QLineEdit *line)
{
    if (line)
        line->setText(FieldErrorText(field));
}

namespace {
// Esc in a paragraph list: the list closes choosing nothing and the grid takes the cursor back.
class LookupEscape : public QObject
{
public:
    LookupEscape(QComboBox *list, QTableView *grid, int back)
        : QObject(list), m_list(list), m_grid(grid), m_back(back)
    {
        setObjectName(QStringLiteral("LookupEscape"));
        list->installEventFilter(this);
        list->view()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
            return false;
        QPointer<QComboBox> list = m_list;
        QPointer<QTableView> grid = m_grid;
        const int back = m_back;
        // Going back to the cell may look its code up anew, which puts a new watch in this one's
        // place (this one deleted).
        const QPointer<QObject> self(this);
        // The grid first, so the hidden list hands the focus on nowhere else.
        if (grid)
            grid->setFocus();
        list->hidePopup();
        list->hide();
        if (grid && grid->currentIndex().isValid() && back >= 0)
            grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), back));
        if (self)
            deleteLater();
        return true;
    }

private:
    QPointer<QComboBox> m_list;
    QPointer<QTableView> m_grid;
    int m_back;
};
} // namespace

bool ParagraphLookup(QTableView *grid, QComboBox *list, bool keep, const QString &kind, int at)
{
    auto *model = grid ? qobject_cast<MemTableModel *>(grid->model()) : nullptr;
    if (!model || !model->table() || !list)
        return false;
    QModelIndex current = grid->currentIndex();
    if (current.isValid() && at >= 0 && at != current.column())
        current = model->index(current.row(), at);
    // A grid without rows: the list drops over the first row's place in the column asked for, and
    // the code chosen makes the row.
    const bool empty = !current.isValid() && at >= 0 && at < model->columnCount() && model->rowCount() == 0;
    if (!current.isValid() && !empty)
        return false;
    const int col = empty ? at : current.column();
    const QString column = model->column(col).field;
    if (column.compare(QLatin1String("PAR"), Qt::CaseInsensitive) != 0 &&
        column.compare(QLatin1String("PAR4"), Qt::CaseInsensitive) != 0)
        return false;
    MemTable &rows = *model->table();
    const ParagraphLookupPlan plan = PrepareParagraphLookup(rows, column, keep, kind);
    if (!plan.openList || !plan.dictionary || !plan.dictionary->isActive())
        return false;
    MemTable &dict = *plan.dictionary;
    const QString code = rows.fieldByName(plan.keyField).asString();
    list->disconnect(grid);
    list->clear();
    {
        ControlsDisabler quiet(dict);
        const MemTable::Bookmark kept = dict.bookmark();
        for (dict.first(); !dict.eof(); dict.next()) {
            const QString key = dict.fieldByName(plan.keyField).asString();
            list->addItem(key + QStringLiteral("  ") + dict.fieldByName(QStringLiteral("NAZWA")).asString(),
                          key);
        }
        dict.gotoBookmark(kept);
    }
    list->setCurrentIndex(qMax(0, list->findData(code)));
    list->view()->setMinimumWidth(qMax(grid->width() / 2, 360)); // the names need room
    // The choice belongs to the record the list was opened on: never written into another.
    const bool inserting = rows.state() == MemTable::State::Insert;
    const MemTable::Bookmark own = rows.bookmark();
    // The grid takes the keys back before the list hides: a focused list that hides hands them on
    // as Tab does, which would move the cursor out of the cell.
    QObject::connect(list, qOverload<int>(&QComboBox::activated), grid,
                     [grid, list, &rows, field = plan.keyField, inserting, own](int i) {
                         const bool same = inserting ? rows.state() == MemTable::State::Insert
                                                     : rows.state() != MemTable::State::Insert &&
                                                           rows.bookmark() == own;
                         if (list->hasFocus() || list->isAncestorOf(QApplication::focusWidget()))
                             grid->setFocus(Qt::OtherFocusReason);
                         if (!same) {
                             list->setVisible(false);
                             return;
                         }
                         if (!rows.isEditing())
                             rows.edit();
                         rows.fieldByName(field).setValue(list->itemData(i).toString());
                         list->setVisible(false);
                     });
    // The cursor stays in the cell whose code is looked up; Esc goes back there (after F5, one
    // column to the left, not before the first code).
    if (!empty && grid->currentIndex() != current)
        grid->setCurrentIndex(current);
    for (QObject *old : list->findChildren<QObject *>(QStringLiteral("LookupEscape"), Qt::FindDirectChildrenOnly))
        delete old;
    const int first = qMin(model->columnOfField(QStringLiteral("PAR")), col);
    new LookupEscape(list, grid, keep ? qMax(first, col - 1) : col);
    if (empty) {
        const QPoint at0 = grid->viewport()->mapTo(list->parentWidget() ? list->parentWidget() : grid,
                                                  QPoint(grid->columnViewportPosition(col), 0));
        list->setGeometry(at0.x(), at0.y(), grid->columnWidth(col), grid->verticalHeader()->defaultSectionSize());
    } else {
        SetCtrlPos(grid, list, current.column(), current.row());
    }
    list->setVisible(true);
    list->setFocus();
    list->showPopup();
    return true;
}

// --- shadow button ----------------------------------------------------------------------------------------

TShadowButton::TShadowButton(QWidget *parent) : QAbstractButton(parent)
{
    setText(QStringLiteral("Shadow Button"));
    resize(100, 33);
}

void TShadowButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int d = m_depth;
    const int w = width() - d;
    const int h = height() - d;
    const bool pressed = isDown();
    auto draw = [&](int x, int y) {
        QRect r(x, y, w, h);
        if (m_shape == stSquare || m_shape == stRoundSquare || m_shape == stCircle) {
            const int side = qMin(w, h);
            r = QRect(x + (w - side) / 2, y + (h - side) / 2, side, side);
        }
        const int corner = qMin(r.width(), r.height()) / 4;
        switch (m_shape) {
        case stRectangle:
        case stSquare:
            p.drawRect(r.adjusted(0, 0, -1, -1));
            break;
        case stRoundRect:
        case stRoundSquare:
            p.drawRoundedRect(r.adjusted(0, 0, -1, -1), corner, corner);
            break;
        case stEllipse:
        case stCircle:
            p.drawEllipse(r.adjusted(0, 0, -1, -1));
            break;
        }
    };
    if (m_shadow && !pressed) {
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Shadow));
        draw(d, d);
    }
    QColor face = m_color;
    QColor border = m_borderColor;
    if (!isEnabled()) {
        face = GrayColor(face);
        border = GrayColor(border);
    }
    p.setBrush(face);
    p.setPen(m_border ? QPen(border) : QPen(Qt::NoPen));
    draw(pressed ? d : 0, pressed ? d : 0);
    if (!text().isEmpty()) {
        p.setFont(font());
        p.setPen(palette().color(QPalette::ButtonText));
        const QFontMetrics fm(font());
        const int tx = (w - fm.horizontalAdvance(text())) / 2 + (pressed ? d : 0);
        const int ty = (h - fm.height()) / 2 + (pressed ? d : 0);
        p.drawText(QRect(tx, ty, fm.horizontalAdvance(text()), fm.height()), Qt::AlignCenter, text());
    }
}

TShadowButton *CreateRemarksButton(QWidget *parent)
{
    auto *b = new TShadowButton(parent);
    b->setObjectName(QStringLiteral("btnIsU"));
    b->setText(QStringLiteral("U"));
    b->setColor(b->palette().color(QPalette::Button));
    b->setShape(TShadowButton::stRoundRect);
    b->setBorderColor(Qt::black);
    b->setDeepth(3);
    b->setFixedSize(25, 25);
    return b;
}

ReportChoiceBand CreateReportChoiceBand(QWidget *parent)
{
    ReportChoiceBand band;
    band.box = new QGroupBox(QStringLiteral("&Wybierz sprawozdanie"), parent);
    band.box->setObjectName(QStringLiteral("BandWybS"));
    band.box->setCheckable(true);
    band.box->setChecked(false);
    band.layout = new QVBoxLayout(band.box);
    band.layout->setContentsMargins(4, 2, 4, 2);
    band.body = new QWidget(band.box);
    return band;
}

} // namespace pellar
