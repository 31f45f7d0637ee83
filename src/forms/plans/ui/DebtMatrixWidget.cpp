/*
 * Builds a debt-report matrix from a DebtMatrix. On the left is a fixed grid of row captions. On
 * the right, inside a sideways-scrolling box, is a header of up to three levels (group, subgroup,
 * column caption) above one QLineEdit per cell. The group and subgroup levels exist only when some
 * column has text for them, and neighbouring columns with equal text share one merged cell. The
 * edits are created column by column, so the tab chain runs down each column. They are indexed by
 * field name and kept in creation order for the accessors. A focus hook scrolls whichever field
 * gets focus into view.
 */
#include "forms/plans/ui/DebtMatrixWidget.h"

#include "core/ui/InputControls.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>

namespace pellar {

namespace {

constexpr int kNarrowestField = 96;
// Heights of the group, subgroup and caption levels; the fixed head cell adds up the levels
// present so both sides line up.
constexpr int kGroupHeight = 20;
constexpr int kSubgroupHeight = 34;
constexpr int kHeaderHeight = 66;

// Every caption and header cell is a framed, word-wrapped label at 85% of the parent's font size.
QLabel *cell(const QString &text, QWidget *parent, Qt::Alignment align = Qt::AlignCenter)
{
    auto *l = new QLabel(text, parent);
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    l->setAlignment(align);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    l->setFont(f);
    return l;
}

// One height serves both captions and fields so the two sides stay level. It is a fixed 44 when
// rows carry printed numbers; otherwise it is 13 per caption line plus 6, at least 24. For
// example, a caption with two newlines has 3 lines, giving 45.
int rowHeight(const DebtMatrixRow &row, bool described)
{
    const int lines = int(row.caption.count(QLatin1Char('\n'))) + 1;
    return described ? 44 : qMax(24, lines * 13 + 6);
}

// Spans of neighbouring columns with the same non-empty text.
template <class Get>
void spans(const DebtMatrix &m, Get get, const std::function<void(int, int, QString)> &put)
{
    // For example, groups "A","A","","" give put(0,2,"A"), put(2,1,"") and put(3,1,""). Empty text
    // never extends, so each empty column is a one-column span, which the callers skip.
    int c = 0;
    while (c < m.columns.size()) {
        const QString text = get(m.columns.at(c));
        int end = c + 1;
        while (!text.isEmpty() && end < m.columns.size() && get(m.columns.at(end)) == text)
            ++end;
        put(c, end - c, text);
        c = end;
    }
}

} // namespace

DebtMatrixWidget::DebtMatrixWidget(const DebtMatrix &matrix, QWidget *parent)
    : QWidget(parent), m_matrix(matrix)
{
    setObjectName(QStringLiteral("Matrix") + matrix.name);
    // Rows count as described when the first row has printed text; they then get a 30-pixel number
    // column beside a caption column, 330 wide in all.
    const bool described = !matrix.rows.isEmpty() && !matrix.rows.first().printed.isEmpty();
    bool grouped = false, subgrouped = false;
    for (const DebtMatrixColumn &c : matrix.columns) {
        grouped = grouped || !c.group.isEmpty();
        subgrouped = subgrouped || !c.subgroup.isEmpty();
    }
    const int headerTop = (grouped ? kGroupHeight : 0) + (subgrouped ? kSubgroupHeight : 0);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("lblOpis"));
    m_description->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_description->setVisible(false);
    outer->addWidget(m_description);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    outer->addLayout(row, 1);

    // The fixed captions.
    auto *captions = new QWidget(this);
    auto *cl = new QGridLayout(captions);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    const int captionWidth = described ? 330 : 190;
    auto *head = cell(matrix.rowsHeader, captions);
    head->setFixedSize(captionWidth, headerTop + kHeaderHeight);
    // With numbers shown, the head cell spans both the number column and the caption column.
    cl->addWidget(head, 0, 0, 1, described ? 2 : 1);
    for (int r = 0; r < matrix.rows.size(); ++r) {
        const DebtMatrixRow &mr = matrix.rows.at(r);
        if (described) {
            auto *number = cell(mr.printed, captions);
            number->setFixedSize(30, rowHeight(mr, described));
            cl->addWidget(number, r + 1, 0);
            auto *text = cell(mr.caption, captions, Qt::AlignLeft | Qt::AlignVCenter);
            text->setFixedSize(captionWidth - 30, rowHeight(mr, described));
            cl->addWidget(text, r + 1, 1);
        } else {
            auto *text = cell(mr.caption, captions, Qt::AlignLeft | Qt::AlignVCenter);
            text->setFixedSize(captionWidth, rowHeight(mr, described));
            cl->addWidget(text, r + 1, 0);
        }
    }
    // Stretch below the last caption keeps the captions packed at the top, level with the fields.
    cl->setRowStretch(int(matrix.rows.size()) + 1, 1);
    row->addWidget(captions);

    // The scrolling header and fields: every "Ed_" field a direct child of m_fields.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox") + matrix.name);
    scroll->setFrameStyle(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(false);
    m_fields = new QWidget;
    m_fields->setObjectName(QStringLiteral("Fields") + matrix.name);
    auto *grid = new QGridLayout(m_fields);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Every amount that may be typed shows whole; the box scrolls sideways.
    int fieldWidth = kNarrowestField;
    {
        // A throwaway edit parented to m_fields, so the width is measured with the fields' font
        // and style; it is destroyed at the end of the block.
        QLineEdit probe(m_fields);
        probe.resize(kNarrowestField, 20);
        fieldWidth = qMax(kNarrowestField, FieldWidthForText(&probe, WidestAmountText()));
    }
    // A column's lower caption reaches up through the levels it has no caption on.
    const int headerRow = (grouped ? 1 : 0) + (subgrouped ? 1 : 0);
    if (grouped)
        grid->setRowMinimumHeight(0, kGroupHeight);
    if (subgrouped)
        grid->setRowMinimumHeight(grouped ? 1 : 0, kSubgroupHeight);
    grid->setRowMinimumHeight(headerRow, kHeaderHeight);
    if (grouped) {
        spans(
            matrix, [](const DebtMatrixColumn &c) { return c.group; },
            [&](int c, int n, const QString &text) {
                if (!text.isEmpty())
                    grid->addWidget(cell(text, m_fields), 0, c, 1, n);
            });
    }
    if (subgrouped) {
        spans(
            matrix, [](const DebtMatrixColumn &c) { return c.subgroup; },
            [&](int c, int n, const QString &text) {
                if (!text.isEmpty())
                    grid->addWidget(cell(text, m_fields), grouped ? 1 : 0, c, 1, n);
            });
    }
    for (int c = 0; c < matrix.columns.size(); ++c) {
        const DebtMatrixColumn &col = matrix.columns.at(c);
        // Where the column caption starts: row 0 with no group, headerRow when both group and
        // subgroup are set, otherwise just below the group row. For example, with both levels
        // present headerRow is 2, and a column with a group but no subgroup gets top 1 and spans
        // rows 1–2.
        const int top = col.group.isEmpty() ? 0 : !col.subgroup.isEmpty() ? headerRow : (grouped ? 1 : 0);
        auto *l = cell(col.header, m_fields);
        l->setFixedWidth(fieldWidth);
        grid->addWidget(l, top, c, headerRow - top + 1, 1);
    }
    // Created in tab order, so that the focus chain runs down each column.
    const int rows = int(matrix.rows.size());
    for (int t = 0; t < matrix.cellCount(); ++t) {
        // Column-major order: with 3 rows, t = 4 gives r 1, c 1.
        const int r = t % rows, c = t / rows;
        auto *e = new QLineEdit(m_fields);
        const QString field = matrix.field(r, c);
        e->setObjectName(QStringLiteral("Ed_") + field);
        // The edit keeps its position in the tab chain as the "tabOrder" property.
        e->setProperty("tabOrder", t);
        e->setFixedSize(fieldWidth, rowHeight(matrix.rows.at(r), described));
        grid->addWidget(e, headerRow + 1 + r, c);
        // Each edit follows the previous one in the focus chain.
        if (!m_ordered.isEmpty())
            QWidget::setTabOrder(m_ordered.last(), e);
        m_edits.insert(field, e);
        m_ordered << e;
    }
    m_fields->adjustSize();
    scroll->setWidget(m_fields);
    // Field height plus the horizontal scrollbar and 2 pixels, so the scrollbar never covers the
    // last row while vertical scrolling is off.
    scroll->setMinimumHeight(m_fields->sizeHint().height() +
                             scroll->horizontalScrollBar()->sizeHint().height() + 2);
    row->addWidget(scroll, 1);
    // The field being entered scrolls into view.
    connect(qApp, &QApplication::focusChanged, scroll, [scroll, this](QWidget *, QWidget *now) {
        // Only this matrix's own edits trigger scrolling, with a 4-pixel side margin; the
        // connection ends when the scroll box is destroyed.
        if (now && now->parentWidget() == m_fields)
            scroll->ensureWidgetVisible(now, 4, 0);
    });
}

} // namespace pellar
