/*
 * Shared builders for registry windows. makeMemTableGrid and makeModelGrid give a read-only,
 * single-row grid over a MemTableModel whose current row follows the view's current row in both
 * directions. whitePanel stacks widgets on a white background, and frameWizard lays out a dialog's
 * header panel, page book and Back/Next/Cancel row, then hands the labels and buttons to the book.
 */
#include "registry/ui/WindowParts.h"

#include "common/ui/DateEdit.h"
#include "common/ui/WizardNotebook.h"
#include "platform/data/MemTableModel.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace pellar {

// Each (field, caption) pair becomes one model column. The model is parented to parent, and it is
// returned through modelOut only when that pointer is non-null.
QTableView *makeMemTableGrid(MemTable &table, const QList<std::pair<const char *, const char *>> &columns,
                             QWidget *parent, MemTableModel **modelOut)
{
    auto *model = new MemTableModel(&table, parent);
    for (const auto &[field, caption] : columns)
        model->addColumn(QLatin1String(field), QString::fromUtf8(caption), true);
    if (modelOut)
        *modelOut = model;
    return makeModelGrid(model, parent);
}

QTableView *makeModelGrid(MemTableModel *model, QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(22);
    // View to model: the row comparison stops the echo from the reverse connection below from
    // looping.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [model](const QModelIndex &index) {
                         if (index.isValid() && index.row() != model->currentRow())
                             model->setCurrentRow(index.row());
                     });
    // Model to view: a negative row (no current row) is ignored, so the view keeps its last
    // selection.
    QObject::connect(model, &MemTableModel::currentRowChanged, grid, [grid](int row) {
        if (row >= 0 && grid->currentIndex().row() != row)
            grid->selectRow(row);
    });
    return grid;
}

QWidget *whitePanel(const QList<QWidget *> &widgets, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    auto *v = new QVBoxLayout(panel);
    for (QWidget *w : widgets)
        v->addWidget(w);
    return panel;
}

WizardFrame frameWizard(QDialog *dialog, QVBoxLayout *layout, TWizardNotebook *book,
                        const QStringList &headers, const QStringList &infos, bool cancelHint)
{
    WizardFrame f;
    f.header = new QLabel(dialog);
    f.header->setStyleSheet(QStringLiteral("font-weight: bold"));
    f.info = new QLabel(dialog);
    QList<QWidget *> top{f.header, f.info};
    if (cancelHint)
        top << new QLabel(QStringLiteral("Można zrezygnować klikając przycisk \"Anuluj\"."), dialog);
    // Index 0 puts the header panel above whatever the dialog has already added. The book and the
    // buttons are then appended below.
    layout->insertWidget(0, whitePanel(top, dialog));
    layout->addWidget(book);
    auto *buttons = new QHBoxLayout;
    f.back = new QPushButton(TWizardNotebook::backCaption(), dialog);
    f.next = new QPushButton(TWizardNotebook::nextCaption(), dialog);
    f.cancel = new QPushButton(QStringLiteral("&Anuluj"), dialog);
    buttons->addStretch();
    buttons->addWidget(f.back);
    buttons->addWidget(f.next);
    buttons->addWidget(f.cancel);
    layout->addLayout(buttons);
    MarkCancelButton(f.cancel);
    // Cancel goes through reject, so a dialog's own reject override, such as the one that cancels
    // the unit wizard, runs too.
    QObject::connect(f.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    book->setHeaderCaption(headers);
    book->setInfoCaption(infos);
    book->setLblHeader(f.header);
    book->setLblInfo(f.info);
    book->setBtnNext(f.next);
    book->setBtnBack(f.back);
    return f;
}

} // namespace pellar
