#pragma once

// Every amount that may be typed shows whole: in each amount cell of a grid on a memory table, and
// in each amount field (FitAmountField), which shows a larger sum in a smaller font or marked as cut.

#include "core/InpZq.h"
#include "core/ui/InputControls.h"
#include "platform/data/MemTableModel.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QTableView>
#include <gtest/gtest.h>

#include <functional>

namespace pellar::test {

// The smallest font an amount field may shrink to and still be read at a glance.
inline constexpr qreal kSmallestReadablePoints = 6.5;

inline bool isAmount(const MemTable &t, const QString &field)
{
    const int i = t.fieldIndex(field);
    return i >= 0 && (t.fieldDef(i).type == FieldType::Money || t.fieldDef(i).type == FieldType::Float);
}

inline void fillRows(MemTable &t, MemTableModel *model, Money largest,
                     const std::function<void(MemTable &)> &keys);

// Every row of the grid's table holds the smallest amount in each amount field (the widest text),
// written past the form's own handlers; an empty table gets a row with the given keys.
inline void fillWidest(QTableView *grid, Money largest, const std::function<void(MemTable &)> &keys = {})
{
    auto *model = qobject_cast<MemTableModel *>(grid->model());
    ASSERT_TRUE(model && model->table());
    MemTable &t = *model->table();
    const MemTable::Hooks kept = t.hooks();
    const bool readOnly = t.isReadOnly();
    t.hooks() = {};
    t.setReadOnly(false);
    try {
        fillRows(t, model, largest, keys);
    } catch (const MemTableError &e) {
        ADD_FAILURE() << e.message().toStdString();
    }
    t.setReadOnly(readOnly);
    t.hooks() = kept;
    grid->viewport()->update();
}

inline void fillRows(MemTable &t, MemTableModel *model, Money largest,
                     const std::function<void(MemTable &)> &keys)
{
    if (t.isEditing())
        t.cancel();
    if (t.isEmpty()) {
        t.append();
        if (keys)
            keys(t);
        t.post();
    }
    for (t.first(); !t.eof(); t.next()) {
        t.edit();
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString field = model->column(c).field;
            if (isAmount(t, field) && !t.fieldDef(t.fieldIndex(field)).calculated)
                t.fieldByName(field).setValue(-largest);
        }
        t.post();
    }
    t.first();
}

inline void expectAmountCellsWhole(QTableView *grid, Money largest,
                                   const std::function<void(MemTable &)> &keys = {})
{
    SCOPED_TRACE(grid->objectName().toStdString());
    fillWidest(grid, largest, keys);
    QApplication::processEvents();
    auto *model = qobject_cast<MemTableModel *>(grid->model());
    // What the item delegate keeps free on each side of a cell's text (the cell is without its line).
    const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    int shown = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid->isColumnHidden(c) || !isAmount(*model->table(), model->column(c).field))
            continue;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex cell = model->index(r, c);
            const QString text = cell.data().toString();
            if (text.isEmpty())
                continue;
            ++shown;
            // As the cell lays its text out: in fractions of a pixel, wrapped at a blank when too wide.
            EXPECT_LT(QFontMetricsF(grid->font()).horizontalAdvance(text),
                      grid->visualRect(cell).width() - margins)
                << model->column(c).field.toStdString() << " row " << r << ": " << text.toStdString();
        }
    }
    EXPECT_GT(shown, 0) << "no amount shown";
}

// The amount fields of the window: the widest typed amount whole in their own font; a sum of 10
// of them (the most that is still read back exactly) and one of 1000 whole in a smaller one, or
// marked as cut.
inline void expectAmountFieldsWhole(QWidget *window, Money largest)
{
    int fields = 0;
    for (QLineEdit *edit : window->findChildren<QLineEdit *>()) {
        if (!edit->findChild<QObject *>(QStringLiteral("amountFit")) || !edit->isVisibleTo(window))
            continue;
        SCOPED_TRACE(edit->objectName().toStdString());
        ++fields;
        const QFont own = edit->font();
        const QString kept = edit->text();
        for (const qint64 times : {1, 10, 1000}) {
            const QString text = AmountDisplayText(QVariant::fromValue(-largest * times), true);
            edit->setText(text);
            QApplication::processEvents();
            const bool whole = QFontMetricsF(edit->font()).horizontalAdvance(text) <= FieldTextRoom(edit);
            // Judged apart from the field's own verdict: shrunk no smaller than is read at a glance,
            // and cut only when even that size cannot hold it, the whole amount then its tip.
            EXPECT_GE(edit->font().pointSizeF(), kSmallestReadablePoints) << text.toStdString();
            QFont smallest = own;
            smallest.setPointSizeF(kSmallestReadablePoints);
            const bool fitsSmallest = QFontMetricsF(smallest).horizontalAdvance(text) <= FieldTextRoom(edit);
            if (AmountFieldCut(edit)) {
                EXPECT_FALSE(fitsSmallest) << text.toStdString() << " is cut, yet fits in "
                                           << kSmallestReadablePoints << " pt";
                EXPECT_EQ(edit->toolTip().toStdString(), text.toStdString()) << "the cut amount is the field's tip";
            } else {
                EXPECT_TRUE(whole) << text.toStdString() << " is neither whole nor marked as cut";
            }
            if (times == 1) {
                EXPECT_TRUE(whole) << text.toStdString() << " in " << FieldTextRoom(edit) << " px";
                EXPECT_FALSE(AmountFieldCut(edit));
            }
        }
        edit->setText(kept);
    }
    EXPECT_GT(fields, 0) << "no amount field";
}

} // namespace pellar::test
