#pragma once

// A grid model over a table of balance positions that colours rows by the table's own fields.

#include "platform/data/MemTableModel.h"

#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace pellar {

class PositionGridModel : public MemTableModel
{
public:
    /// Gets the row's values of the named fields (hidden columns at the end of the model).
    using Colour = std::function<std::optional<QColor>(const QVariantList &values)>;

    PositionGridModel(MemTable *table, const QList<Column> &shown, const QStringList &colourFields,
                      Colour colour, QObject *parent = nullptr)
        : MemTableModel(table, parent), m_shown(int(shown.size())), m_colour(std::move(colour))
    {
        QList<Column> all = shown;
        for (const QString &f : colourFields)
            all << Column{f, f, true, {}};
        setColumns(all);
    }

    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_shown; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (role == Qt::BackgroundRole && index.isValid() && m_colour) {
            QVariantList values;
            for (int c = m_shown; c < MemTableModel::columnCount(); ++c)
                values << MemTableModel::data(createIndex(index.row(), c), Qt::DisplayRole);
            if (const auto colour = m_colour(values))
                return *colour;
            return {};
        }
        return MemTableModel::data(index, role);
    }

    /// Repaints every row (after a change the table does not announce, such as a highlight).
    void repaint()
    {
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

private:
    int m_shown;
    Colour m_colour;
};

/// A read-only grid of whole rows over the model; the grid and the table's cursor follow each
/// other.
inline QTableView *memTableGrid(MemTableModel *model, QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [model](const QModelIndex &index) {
                         if (index.isValid() && index.row() != model->currentRow())
                             model->setCurrentRow(index.row());
                     });
    QObject::connect(model, &MemTableModel::currentRowChanged, grid, [grid](int row) {
        if (row >= 0 && grid->currentIndex().row() != row)
            grid->selectRow(row);
    });
    return grid;
}

/// The white panel on top of the balance windows: the bold title followed by the year.
inline QWidget *yearPanel(const QString &title, const QString &year, QWidget *parent, QLabel **yearLabel,
                          QLayout **rows = nullptr)
{
    auto *top = new QWidget(parent);
    top->setAutoFillBackground(true);
    QPalette pal = top->palette();
    pal.setColor(QPalette::Window, Qt::white);
    top->setPalette(pal);
    auto *layout = new QVBoxLayout(top);
    auto *row = new QHBoxLayout;
    auto *header = new QLabel(title, top);
    QFont bold = header->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    header->setFont(bold);
    *yearLabel = new QLabel(year, top);
    (*yearLabel)->setFont(bold);
    row->addWidget(header);
    row->addWidget(*yearLabel);
    row->addStretch();
    layout->addLayout(row);
    if (rows)
        *rows = layout;
    return top;
}

} // namespace pellar
