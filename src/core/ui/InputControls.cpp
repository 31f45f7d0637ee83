/*
 * Helpers for the report input forms. They find a form's grid from its table's name, store a
 * control number typed into a line edit, and report parser errors. A delegate tints the cells that
 * the open error list flags. The paragraph columns are declared as code columns of a TInpGrid, and
 * their dictionary is picked again at every opening. A button paints its own shadow, and two
 * factories build the remarks button and the report choice band.
 */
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

// The grid's object name is the table's with every "Tbl" turned into "Grid" (e.g. "rxTblPoz" gives
// "rxGridPoz"). A null form, an empty name or no such child gives null.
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
    // A null edit gives false without storing anything.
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
    // Only cells of a MemTableModel are tinted, and only while the error list is open. Any other
    // model keeps the standard look.
    const auto *model = qobject_cast<const MemTableModel *>(index.model());
    if (!model || !dtmInpZq() || !dtmInpZq()->errorsOpen())
        return;
    // Reads a field of the same row, so the check sees the row's own division, chapter and
    // paragraph. A field the model lacks reads as an empty string.
    auto cell = [&](const char *field) {
        const int column = model->columnOfField(QString::fromLatin1(field));
        return column >= 0 ? model->index(index.row(), column).data(Qt::EditRole).toString() : QString();
    };
    if (!HasFieldErrorFor(cell("DZIAL"), cell("ROZDZIAL"), cell("PAR"), model->column(index.column()).field))
        return;
    // Selected error cells are green and the others cyan. The highlight colour is set too, so a
    // selected cell stays green whichever of the two the style paints.
    const bool highlighted = option->state & QStyle::State_Selected;
    option->backgroundBrush = QBrush(highlighted ? Qt::green : Qt::cyan);
    option->palette.setColor(QPalette::Highlight, Qt::green);
}

void ShowFieldErrorText(const QString &field, QLineEdit *line)
{
    if (line)
        line->setText(FieldErrorText(field));
}

void DeclareParagraphColumns(TInpGrid *grid, const std::function<QString()> &kind, const CodeColumn &form)
{
    // Both paragraph fields get the form's declaration, copied, plus their own dictionary, padding
    // and length.
    for (const QString &field : {QStringLiteral("PAR"), QStringLiteral("PAR4")}) {
        const bool digit = field == QLatin1String("PAR4");
        // The dictionary is chosen anew at each call from the kind: PAR4 takes ParD4 for "D" and
        // ParW4 otherwise, while PAR takes ParW for "W" and ParD otherwise. No store or an
        // inactive table gives null, so the list is empty and no code is known.
        const auto dictionary = [kind, digit]() -> MemTable * {
            TdtmSprawZq *s = CurrentReportStore();
            if (!s)
                return nullptr;
            const QString k = kind();
            MemTable *d = digit ? (k == QLatin1String("D") ? &s->rxqrS_ParD4() : &s->rxqrS_ParW4())
                                : (k == QLatin1String("W") ? &s->rxqrS_ParW() : &s->rxqrS_ParD());
            return d->isActive() ? d : nullptr;
        };
        CodeColumn c = form;
        c.entries = [dictionary, field] {
            MemTable *d = dictionary();
            return d ? DictionaryEntries(*d, field) : QList<CodeEntry>();
        };
        c.known = [dictionary, field](const QString &code) {
            MemTable *d = dictionary();
            // An empty code is never known.
            return d && !code.isEmpty() && d->locate(field, code);
        };
        // A paragraph to three digits, its fourth digit to one.
        c.pad = [digit](const QString &code, bool) {
            // Padding only, never truncating: "7" becomes "007" for PAR and "0" stays "0" for
            // PAR4. An empty code becomes "000" or "0", and "1234" stays as typed.
            return code.rightJustified(digit ? 1 : 3, QLatin1Char('0'));
        };
        c.length = digit ? 1 : 3;
        c.unknownText = kNoSuchClassification;
        c.unknownId = QStringLiteral("classification.lookup");
        grid->setCodeColumn(field, c);
    }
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
    // The face is smaller than the widget by the depth, leaving room for the shadow offset by it.
    // For example, 25x25 at depth 3 gives a 22x22 face with its shadow at (3,3).
    const int w = width() - d;
    const int h = height() - d;
    const bool pressed = isDown();
    auto draw = [&](int x, int y) {
        QRect r(x, y, w, h);
        // Square shapes take the shorter side and are centred in the face area.
        if (m_shape == stSquare || m_shape == stRoundSquare || m_shape == stCircle) {
            const int side = qMin(w, h);
            r = QRect(x + (w - side) / 2, y + (h - side) / 2, side, side);
        }
        // Rounded corners take a quarter of the shorter side: 22 gives 5.
        const int corner = qMin(r.width(), r.height()) / 4;
        switch (m_shape) {
        case stRectangle:
        case stSquare:
            // Shrinking by one pixel keeps the pen's outline inside the face.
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
    // Pressed, there is no shadow and the face is drawn in the shadow's place, so it looks pushed
    // in.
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
        // The text is centred on the face and moves with it when pressed.
        const int tx = (w - fm.horizontalAdvance(text())) / 2 + (pressed ? d : 0);
        const int ty = (h - fm.height()) / 2 + (pressed ? d : 0);
        p.drawText(QRect(tx, ty, fm.horizontalAdvance(text()), fm.height()), Qt::AlignCenter, text());
    }
}

TShadowButton *CreateRemarksButton(QWidget *parent)
{
    // A 25x25 rounded "U" button with a face in the palette's button colour, a black border and
    // depth 3.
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
    // The ampersand makes Alt+W the box's mnemonic. The box starts unchecked.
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
