/*
 * Lists the validation module's special functions (its table rxqrBledyFunSpec) in a read-only grid
 * and runs the selected one through the module. The grid's selection and the model's current row
 * follow each other both ways, so the lit row is the one the module runs. OpenSpecialFunctions
 * acquires the module, builds the window over it, has the module open its list, then shows the
 * window modally. The window, declared after the release guard, is destroyed before the module is
 * freed.
 */
#include "core/ui/FunSpec.h"

#include "core/DataModule1Zq.h"
#include "platform/base/CursorGuard.h"
#include "platform/data/MemTableModel.h"
#include "shell/AppConfig.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace pellar {

namespace {

// The special-functions script of the program folder; empty when it is not there.
QString specialScriptFile()
{
    return findInstallationFile(appConfig().ProgramFolder, kSpecialScriptFile);
}

} // namespace

TfrmFunSpec::TfrmFunSpec(TDataModule1Zq &module, QWidget *parent) : QDialog(parent), m_module(module)
{
    setObjectName(QStringLiteral("frmFunSpec"));
    setWindowTitle(QStringLiteral("Funkcje dodatkowe"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(600, 300);

    m_model = new MemTableModel(&m_module.rxqrBledyFunSpec(), this);
    m_model->addColumn(QStringLiteral("TRESC"), QStringLiteral("Opis funkcji specjalnej"), true);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setVisible(true); // the indicator column
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    // The selected row is the list's current row, the one the module runs.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, m_model,
            [this](const QModelIndex &current) {
                // An invalid index (selection cleared) leaves the table's current row where it
                // was.
                if (current.isValid())
                    m_model->setCurrentRow(current.row());
            });
    connect(m_model, &MemTableModel::currentRowChanged, this, [this](int row) {
        // The comparison stops the echo: selecting a row fires the grid's own signal, which sets
        // the same row again.
        if (row >= 0 && m_grid->currentIndex().row() != row)
            m_grid->selectRow(row);
    });

    m_run = new QPushButton(QStringLiteral("Wykonaj wybraną funkcję"), this);
    m_run->setObjectName(QStringLiteral("btnWykonaj"));
    // Judged once, at opening; RunBtnClick looks for the file again before each run.
    m_run->setEnabled(!specialScriptFile().isEmpty());
    auto *close = new QPushButton(QStringLiteral("&Zamknij"), this);
    close->setObjectName(QStringLiteral("btnZamknij"));
    connect(m_run, &QPushButton::clicked, this, &TfrmFunSpec::RunBtnClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_run);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
}

void TfrmFunSpec::RunBtnClick()
{
    // The file may have gone since the window opened; then nothing runs.
    const QString script = specialScriptFile();
    if (script.isEmpty())
        return;
    m_module.RunSpecialFunction(script);
}

bool OpenSpecialFunctions()
{
    CursorGuard hourglass;
    if (!CreateValidationModule())
        return false;
    // Frees the module on every way out after a successful CreateValidationModule, an exception
    // from the window included; a failed acquisition returns before it exists.
    struct Release
    {
        ~Release() { FreeValidationModule(); }
    } release;
    TDataModule1Zq &module = *DataModule1Zq();
    auto window = std::make_unique<TfrmFunSpec>(module);
    module.OpenSpecialFunctionList();
    // The hourglass ends before the modal loop, so it is not shown for the whole time the window
    // is open.
    hourglass.restore();
    window->exec();
    return true;
}

} // namespace pellar
