/*
 * Keeps amounts readable in grids and line edits. For a grid on a MemTableModel, SetFieldFormats
 * attaches display formats by field type, and FitAmountColumns widens Money and Float columns to
 * the width CellWidthForText gives for the widest amount that may be typed. FitAmountField
 * attaches one AmountFit child to a line edit; on every text, size or font change it shrinks the
 * font in half-point steps down to 6.5 points. If the text is still too wide and the edit is not
 * being typed in, it paints the text elided on the left and puts the whole amount in the tool tip.
 * The AmountFit is found again by its object name.
 */
#include "core/ui/AmountDisplay.h"

#include "core/InpZq.h"
#include "platform/data/MemTable.h"
#include "platform/data/MemTableModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QtMath>

namespace pellar {

void SetFieldFormats(MemTableModel *model, bool amounts)
{
    // Columns are copied, changed and set back as one list; a column whose field is missing counts
    // as text and keeps its own format.
    if (!model || !model->table())
        return;
    QList<MemTableModel::Column> columns;
    for (int i = 0; i < model->columnCount(); ++i) {
        MemTableModel::Column c = model->column(i);
        const int field = model->table()->fieldIndex(c.field);
        const FieldType type = field >= 0 ? model->table()->fieldDef(field).type : FieldType::String;
        if (type == FieldType::Money || type == FieldType::Float)
            c.format = [amounts](const QVariant &v) { return AmountDisplayText(v, amounts); };
        else if (type == FieldType::Date || type == FieldType::DateTime)
            c.format = [](const QVariant &v) {
                // A null date shows as empty text.
                return v.isValid() ? v.toDate().toString(QStringLiteral("yyyy-MM-dd")) : QString();
            };
        columns << c;
    }
    model->setColumns(columns);
}

QString WidestAmountText(bool amounts, Money largest)
{
    // A minus sign makes the negative amount the widest text, so a positive largest is negated:
    // 999 999 999 999,99 becomes -999 999 999 999,99. A largest that is already negative is kept
    // as it is.
    const Money bound = Money::fromGrosze(largest.grosze() < 0 ? largest.grosze() : -largest.grosze());
    return AmountDisplayText(QVariant::fromValue(bound), amounts);
}

namespace {
// The text's width as it is laid out for drawing (in fractions of a pixel), rounded up.
int textWidth(const QFont &font, const QString &text)
{
    return qCeil(QFontMetricsF(font).horizontalAdvance(text));
}

// What the item delegate keeps free on each side of a cell's text.
int cellTextMargins(const QTableView *grid)
{
    // The focus-frame margin plus one pixel on each side, plus one pixel for the grid line when it
    // is drawn; with a metric of 2 this gives 2*3+1 = 7.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    return 2 * margin + (grid->showGrid() ? 1 : 0);
}
} // namespace

int CellWidthForText(const QTableView *grid, const QString &text)
{
    // One pixel more: the cell wraps its text at a blank rather than let it touch the edge.
    return textWidth(grid->font(), text) + cellTextMargins(grid) + 1;
}

void FitAmountColumns(QTableView *grid, bool amounts, Money largest)
{
    auto *model = grid ? qobject_cast<MemTableModel *>(grid->model()) : nullptr;
    if (!model || !model->table())
        return;
    const int wanted = CellWidthForText(grid, WidestAmountText(amounts, largest));
    for (int column = 0; column < model->columnCount(); ++column) {
        const int field = model->table()->fieldIndex(model->column(column).field);
        const FieldType type = field >= 0 ? model->table()->fieldDef(field).type : FieldType::String;
        // Columns are only ever widened, so a width the form set wider stays.
        if ((type == FieldType::Money || type == FieldType::Float) && grid->columnWidth(column) < wanted)
            grid->setColumnWidth(column, wanted);
    }
}

namespace {
// Built as the line edit builds its own panel option, so measuring the text room and drawing the
// panel in paintCut agree with the edit's own look; with no frame the line width is 0.
QStyleOptionFrame lineEditFrame(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    return option;
}

QRect textRect(const QLineEdit *edit)
{
    const QStyleOptionFrame option = lineEditFrame(edit);
    // The line edit keeps two pixels on each side and one for its cursor.
    return edit->style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
        .marginsRemoved(edit->textMargins())
        .adjusted(2, 0, -3, 0);
}

// Keeps an amount field's text whole: a smaller font, else the mark.
class AmountFit : public QObject
{
public:
    static constexpr qreal kSmallestPoints = 6.5;

    // Parented to the edit, so it is deleted with it. m_base holds the unshrunk font that every
    // fit starts from.
    AmountFit(QLineEdit *edit, const QString &widest) : QObject(edit), m_edit(edit), m_base(edit->font())
    {
        setObjectName(QStringLiteral("amountFit"));
        if (!widest.isEmpty())
            edit->setMinimumWidth(FieldWidthForText(edit, widest));
        connect(edit, &QLineEdit::textChanged, this, &AmountFit::fit);
        edit->installEventFilter(this);
        fit();
    }

    bool cut() const { return m_cut; }

    void fit()
    {
        // Each fit starts again from the base size, so an amount that became shorter grows back.
        // From 9 pt the loop tries 8.5, 8, 7.5, 7 and 6.5, then stops, and cut is measured in the
        // last font.
        const QString text = m_edit->text();
        const int room = textRect(m_edit).width();
        QFont font = m_base;
        qreal points = m_base.pointSizeF();
        while (points > kSmallestPoints && textWidth(font, text) > room) {
            points = qMax(kSmallestPoints, points - 0.5);
            font.setPointSizeF(points);
        }
        const bool cut = textWidth(font, text) > room;
        if (m_edit->font() != font) {
            // m_fitting marks the FontChange this setFont raises, so the filter does not take the
            // shrunk font as a new base.
            m_fitting = true;
            m_edit->setFont(font);
            m_fitting = false;
        }
        if (cut != m_cut || (cut && m_edit->toolTip() != text)) {
            // Entering the cut state saves the edit's own tool tip and leaving it restores that
            // tip; while cut, the tip follows the text.
            if (cut && !m_cut)
                m_ownTip = m_edit->toolTip();
            m_edit->setToolTip(cut ? text : m_ownTip);
            m_cut = cut;
        }
        m_edit->update();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit)
            return false;
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
            fit();
            break;
        case QEvent::FontChange:
            if (!m_fitting) {
                // A font set from outside becomes the new base; the refit is queued, so it runs
                // after this event has been handled rather than inside the filter.
                m_base = m_edit->font();
                QMetaObject::invokeMethod(this, &AmountFit::fit, Qt::QueuedConnection);
            }
            break;
        case QEvent::Paint:
            // While an amount is being typed the line edit shows the part around the cursor.
            if (m_cut && (!m_edit->hasFocus() || m_edit->isReadOnly())) {
                paintCut();
                // Returning true suppresses the line edit's own painting, so only the elided text
                // shows.
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The field as the line edit draws it, its leading digits giving way to the mark.
    void paintCut()
    {
        QPainter painter(m_edit);
        const QStyleOptionFrame option = lineEditFrame(m_edit);
        m_edit->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, m_edit);
        const QRect room = textRect(m_edit);
        painter.setFont(m_edit->font());
        painter.setPen(m_edit->palette().color(m_edit->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                               QPalette::Text));
        painter.drawText(room, Qt::AlignRight | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(m_edit->text(), Qt::ElideLeft, room.width()));
    }

    QLineEdit *m_edit;
    QFont m_base;
    QString m_ownTip;
    bool m_cut = false;
    bool m_fitting = false;
};

AmountFit *amountFit(const QLineEdit *edit)
{
    // Only a direct child with this object name counts, which also lets FitAmountField detect an
    // AmountFit already attached.
    return edit ? edit->findChild<AmountFit *>(QStringLiteral("amountFit"), Qt::FindDirectChildrenOnly)
                : nullptr;
}
} // namespace

int FieldTextRoom(const QLineEdit *edit)
{
    return edit ? textRect(edit).width() : 0;
}

int FieldWidthForText(const QLineEdit *edit, const QString &text)
{
    // The edit's width minus its text room is the frame and margin overhead: at width 100 with
    // room 90, a text 120 pixels wide needs 130.
    return textWidth(edit->font(), text) + edit->width() - FieldTextRoom(edit);
}

void FitAmountField(QLineEdit *edit, const QString &widest)
{
    // A second call on the same edit returns here, so no second filter is installed.
    if (!edit || amountFit(edit))
        return;
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    new AmountFit(edit, widest);
}

bool AmountFieldCut(const QLineEdit *edit)
{
    const AmountFit *fit = amountFit(edit);
    return fit && fit->cut();
}

} // namespace pellar
