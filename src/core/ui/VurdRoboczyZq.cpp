/*
 * A modal dialog for picking a plan entry from one of three grids, all bound to the plan query of
 * the current report store. The constructor builds the grids through makeGrid, which records each
 * grid's columns and widths. The models are made only in FormShow, when the dialog is shown, so
 * they read the store that is current at that moment. showGridFor has to be called before exec to
 * choose the visible grid. Moving the selection moves the query's current row, so "Ok" leaves the
 * query on the chosen entry; ChoosePlanEntry wraps all this and switches part names on for the
 * time the dialog runs.
 */
#include "core/ui/VurdRoboczyZq.h"

#include "core/dmSprawZq.h"
#include "platform/base/CursorGuard.h"
#include "platform/data/MemTableModel.h"
#include "shell/ReportKinds.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace pellar {

TfrmWybierzPlanZq::TfrmWybierzPlanZq(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmWybierzPlanZq"));
    setWindowTitle(QStringLiteral("Wybierz sprawozdanie do edycji"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(338, 202);

    auto *panel = new QWidget(this);
    panel->setFixedHeight(169);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    // The three grids share the panel's fixed height; showGridFor hides the ones that do not
    // belong to the kind.
    m_gridRb3x = makeGrid({{QStringLiteral("DZIAL"), QStringLiteral("Dział")},
                           {QStringLiteral("ROZDZIAL"), QStringLiteral("Rozdział")},
                           {QStringLiteral("VAL1"), QStringLiteral("Symbol")}},
                          {114, 117, 62});
    m_gridRbBP = makeGrid({{QStringLiteral("CZBNazwa"), QStringLiteral("Nazwa części budżetu")}}, {305});
    m_gridRBGJ = makeGrid({{QStringLiteral("CZBNazwa"), QStringLiteral("Grupa jednostek")}}, {305});
    m_gridRb3x->setObjectName(QStringLiteral("GridRb3x"));
    m_gridRbBP->setObjectName(QStringLiteral("GridRbBP"));
    m_gridRBGJ->setObjectName(QStringLiteral("GridRBGJ"));
    for (QTableView *g : {m_gridRb3x, m_gridRbBP, m_gridRBGJ})
        panelLayout->addWidget(g);

    auto *ok = new QPushButton(QStringLiteral("Ok"), this);
    auto *cancel = new QPushButton(QStringLiteral("Anuluj"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    for (QPushButton *b : {ok, cancel})
        b->setFixedSize(77, 27);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TfrmWybierzPlanZq::OKBtnClick);
    connect(cancel, &QPushButton::clicked, this, &TfrmWybierzPlanZq::CancelBtnClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 4, 4);
    layout->setSpacing(3);
    layout->addWidget(panel);
    layout->addLayout(buttons);
}

QTableView *TfrmWybierzPlanZq::makeGrid(const QList<std::pair<QString, QString>> &columns,
                                        const QList<int> &widths)
{
    auto *grid = new QTableView(this);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setShowGrid(true);
    grid->verticalHeader()->setVisible(true); // the indicator column
    // m_columns and m_widths are appended in the order the grids are made, so index i of both
    // lists describes the same grid; FormShow depends on this pairing.
    m_columns.append({grid, columns});
    m_widths.append(widths);
    return grid;
}

void TfrmWybierzPlanZq::showGridFor(const QString &kind)
{
    // The two tests are independent; the Rb3x grid is shown only when the kind passes neither of
    // them.
    const bool budgetParts = IsRb50Kind(kind);
    const bool groups = IsDebtKind(kind);
    m_gridRbBP->setVisible(budgetParts);
    m_gridRBGJ->setVisible(groups);
    m_gridRb3x->setVisible(!budgetParts && !groups);
}

void TfrmWybierzPlanZq::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TfrmWybierzPlanZq::FormShow()
{
    // The grids show the plan entries of the store in work at this moment.
    TdtmSprawZq *store = CurrentReportStore();
    if (!store)
        return;
    for (int i = 0; i < m_columns.size(); ++i) {
        QTableView *grid = m_columns.at(i).first;
        // A new model is made on each show, parented to the grid so it is freed with it. The
        // previous model is deleted only after setModel, so the view never points at a freed
        // model.
        auto *model = new MemTableModel(&store->rxqrZqSprawPlan(), grid);
        for (const auto &[field, caption] : m_columns.at(i).second)
            model->addColumn(field, caption, true);
        QAbstractItemModel *old = grid->model();
        grid->setModel(model);
        delete old;
        for (int c = 0; c < m_widths.at(i).size(); ++c)
            grid->setColumnWidth(c, m_widths.at(i).at(c));
        // Preselecting the query's current row means "Ok" with no click keeps the entry the query
        // already stood on.
        const int row = model->currentRow();
        if (row >= 0)
            grid->selectRow(row);
        // The new selection model comes from setModel, so it is connected after it, and the model
        // is the context object, so the connection ends when that model is replaced and deleted.
        // Only valid indexes move the query; a cleared selection leaves the current row where it
        // was.
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, model,
                [model](const QModelIndex &current) {
                    if (current.isValid())
                        model->setCurrentRow(current.row());
                });
    }
}

void TfrmWybierzPlanZq::OKBtnClick()
{
    done(QDialog::Accepted);
}

void TfrmWybierzPlanZq::CancelBtnClick()
{
    done(QDialog::Rejected);
}

bool ChoosePlanEntry(const QString &kind)
{
    // The hourglass covers only building the dialog and choosing its grid; it is restored before
    // exec so waiting for the operator does not show a busy cursor.
    CursorGuard hourglass;
    TfrmWybierzPlanZq dialog;
    dialog.showGridFor(kind);
    hourglass.restore();
    TdtmSprawZq *store = CurrentReportStore();
    if (store)
        store->EnablePartNames();
    // The destructor of this local guard runs DisablePartNames on every way out of the function,
    // including an exception from exec, and on the store taken before exec, so enabling and
    // disabling are always paired on the same store.
    struct PartNamesOff
    {
        TdtmSprawZq *store;
        ~PartNamesOff()
        {
            if (store)
                store->DisablePartNames();
        }
    } off{store};
    return dialog.exec() == QDialog::Accepted;
}

} // namespace pellar
