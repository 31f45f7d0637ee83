/*
 * A modal dialog for pairing the units' balance positions with the consolidated ones. It shows the
 * two position lists side by side, and a second tab holds the list of assigned pairs with print
 * and delete. All rows live in the module's mem tables; each button calls one module operation and
 * then track(). track() works out which rows on the opposite grid to tint from the current row of
 * each side. OpenBalanceMapping creates and loads the module, runs the dialog, saves on OK, and
 * frees the module on every way out.
 */
#include "registry/ui/BalanceMappingWindow.h"

#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/report/ui/ReportPreviewDialog.h"
#include "registry/dmBilMapZq.h"
#include "registry/ui/PositionGridModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace pellar {

namespace {

// Dereferences the module pointer unchecked, so it is only valid between
// CreateBalanceMappingModule and FreeBalanceMappingModule in OpenBalanceMapping, which also spans
// the dialog's whole life.
TdtmBilMapZq &module()
{
    return *BalanceMappingModule();
}

} // namespace

TfrmBilMapZq::TfrmBilMapZq(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Mapowanie pozycji bilansu"));
    setObjectName(QStringLiteral("frmBilMapZq"));
    resize(1100, 680);
    auto *layout = new QVBoxLayout(this);
    // The year label is the literal "20" followed by the module's Year text, so a Year of "24"
    // reads as 2024.
    QWidget *top = yearPanel(QStringLiteral("Edycja mapowania pozycji bilansu za rok:"),
                             QStringLiteral("20") + module().Year, this, &lblRok);
    layout->addWidget(top);

    // The grids colour the positions paired with the current one on the other side.
    auto highlight = [](const QSet<int> *set) {
        return [set](const QVariantList &v) -> std::optional<QColor> {
            // The list carries the values of the extra fields named after the columns, here only
            // ID_BILPOZ; a row whose id is in the set is painted light yellow.
            if (set->contains(v.value(0).toInt()))
                return QColor(255, 255, 160);
            return std::nullopt;
        };
    };
    // Both position grids use these three columns; indexes 1 and 2 are the date columns narrowed
    // to 85 below.
    const QList<MemTableModel::Column> columns = {
        {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), true, {}},
        {QStringLiteral("DPOCZ"), QStringLiteral("Od"), true, {}},
        {QStringLiteral("DKON"), QStringLiteral("Do"), true, {}}};
    // The unit grid is tinted from m_highlightUnit, which track() fills from the consolidated
    // grid's current row, and the other way round for the consolidated grid.
    m_unitModel = new PositionGridModel(&module().memBilMapZq(), columns, {QStringLiteral("ID_BILPOZ")},
                                        highlight(&m_highlightUnit), this);
    m_consolidatedModel =
        new PositionGridModel(&module().memBilMapSkons(), columns, {QStringLiteral("ID_BILPOZ")},
                              highlight(&m_highlightConsolidated), this);
    m_mapModel = new MemTableModel(&module().memBilMap(), this);
    m_mapModel->setColumns(
        {{QStringLiteral("Nazwa1"), QStringLiteral("Nazwa pozycji bil. jednostkowego"), true, {}},
         {QStringLiteral("Nazwa2"), QStringLiteral("Nazwa pozycji bil. skonsolidowanego"), true, {}}});

    pages = new QTabWidget(this);
    auto *edit = new QWidget(pages);
    auto *editLayout = new QGridLayout(edit);
    GridPozZq = memTableGrid(m_unitModel, edit);
    GridPozSkons = memTableGrid(m_consolidatedModel, edit);
    for (QTableView *g : {GridPozZq, GridPozSkons}) {
        g->setColumnWidth(1, 85);
        g->setColumnWidth(2, 85);
    }
    auto *middle = new QVBoxLayout;
    btnPrzypisz = new QPushButton(QStringLiteral("Przypisz -->  "), edit);
    btnUsun = new QPushButton(QStringLiteral("Usuń"), edit);
    middle->addStretch();
    middle->addWidget(btnPrzypisz);
    middle->addWidget(btnUsun);
    middle->addStretch();
    editLayout->addWidget(new QLabel(QStringLiteral("Pozycje bilansu jednostek"), edit), 0, 0);
    editLayout->addWidget(new QLabel(QStringLiteral("Pozycje bilansu skonsolidowanego"), edit), 0, 2);
    editLayout->addWidget(GridPozZq, 1, 0);
    editLayout->addLayout(middle, 1, 1);
    editLayout->addWidget(GridPozSkons, 1, 2);
    cbScrollZq = new QCheckBox(QStringLiteral("Blokuj śledzenie"), edit);
    cbScrollSkons = new QCheckBox(QStringLiteral("Blokuj śledzenie"), edit);
    editLayout->addWidget(cbScrollZq, 2, 0);
    editLayout->addWidget(cbScrollSkons, 2, 2);
    editLayout->setColumnStretch(0, 1);
    editLayout->setColumnStretch(2, 1);
    pages->addTab(edit, QStringLiteral("Edycja mapowania"));

    auto *preview = new QWidget(pages);
    auto *previewLayout = new QVBoxLayout(preview);
    GridMap = memTableGrid(m_mapModel, preview);
    GridMap->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    GridMap->setColumnWidth(0, 290);
    GridMap->setColumnWidth(1, 290);
    previewLayout->addWidget(GridMap);
    auto *previewButtons = new QHBoxLayout;
    btnDrukuj = new QPushButton(QStringLiteral("Drukuj"), preview);
    btnUsunMap = new QPushButton(QStringLiteral("Usuń"), preview);
    previewButtons->addWidget(btnDrukuj);
    previewButtons->addWidget(btnUsunMap);
    previewButtons->addStretch();
    previewLayout->addLayout(previewButtons);
    pages->addTab(preview, QStringLiteral("Podgląd"));
    layout->addWidget(pages, 1);

    auto *bottom = new QHBoxLayout;
    btnDaneZBazy = new QPushButton(QStringLiteral("Dane z bazy"), this);
    btnPobierzAktualne = new QPushButton(QStringLiteral("Pobierz aktualne"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnAnuluj = new QPushButton(QStringLiteral("Anuluj"), this);
    bottom->addWidget(btnDaneZBazy);
    bottom->addWidget(btnPobierzAktualne);
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addWidget(btnAnuluj);
    layout->addLayout(bottom);

    // Every change to the pairs is followed by track(), because the positions paired with the
    // current rows may have changed.
    connect(btnPrzypisz, &QPushButton::clicked, this, [this] {
        module().AssignPosition();
        track();
    });
    connect(btnUsun, &QPushButton::clicked, this, [this] {
        module().RemoveAssignment();
        track();
    });
    connect(btnUsunMap, &QPushButton::clicked, this, [this] {
        module().RemoveCurrentRow();
        track();
    });
    // The preview opens only when the report template has at least one page; otherwise the click
    // does nothing.
    connect(btnDrukuj, &QPushButton::clicked, this, [this] {
        CursorGuard wait;
        if (!module().rptBilMap().reportTemplate().pages.isEmpty())
            ReportPreviewDialog::showReport(module().rptBilMap(), module().templatePath(),
                                            QStringLiteral("Uzgadnianie sum"), this);
    });
    connect(btnDaneZBazy, &QPushButton::clicked, this, [this] {
        // The returned count is shown only when positive; for example 3 produces the message with
        // 3 filled in, while 0 produces none.
        const int unresolved = module().LoadDefaultMapping();
        if (unresolved > 0)
            showInformation(kMappingUnresolved.arg(unresolved));
        track();
    });
    connect(btnPobierzAktualne, &QPushButton::clicked, this, [this] {
        module().LoadSavedMapping();
        track();
    });
    // OK only closes with Accepted; the save happens in OpenBalanceMapping's loop, which reopens
    // the dialog if the save fails.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnuluj, &QPushButton::clicked, this, &TfrmBilMapZq::reject);
    // Moving the cursor on either side, or toggling either tracking lock, recomputes both
    // highlight sets.
    connect(m_unitModel, &MemTableModel::currentRowChanged, this, [this] { track(); });
    connect(m_consolidatedModel, &MemTableModel::currentRowChanged, this, [this] { track(); });
    connect(cbScrollZq, &QCheckBox::toggled, this, [this] { track(); });
    connect(cbScrollSkons, &QCheckBox::toggled, this, [this] { track(); });
    // Putting both tables on their first row gives track() a defined current row before the window
    // is shown.
    module().memBilMapZq().first();
    module().memBilMapSkons().first();
    track();
}

// Clears both sets first, so a locked or empty side leaves the opposite grid untinted. For
// example, unit row 12 paired with consolidated rows 3 and 7 makes m_highlightConsolidated {3, 7}.
// cbScrollZq stops the unit side from driving the consolidated grid, and cbScrollSkons the
// reverse. Both models are repainted because either set may have changed.
void TfrmBilMapZq::track()
{
    MemTable &unit = module().memBilMapZq();
    MemTable &consolidated = module().memBilMapSkons();
    m_highlightConsolidated.clear();
    m_highlightUnit.clear();
    if (!cbScrollZq->isChecked() && !unit.isEmpty())
        m_highlightConsolidated =
            module().ConsolidatedOf(unit.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger());
    if (!cbScrollSkons->isChecked() && !consolidated.isEmpty())
        m_highlightUnit = module().UnitsOf(consolidated.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger());
    m_unitModel->repaint();
    m_consolidatedModel->repaint();
}

// Short-circuit order matters. An unmodified mapping closes with no question. Answering No closes
// without saving. Answering Yes saves, and the window closes only if SaveMapping succeeds.
void TfrmBilMapZq::reject()
{
    // "Anuluj": Yes saves here, so the open routine does not save again.
    if (module().isModified() && askYesNo(kMappingSaveQuestion) && !module().SaveMapping())
        return; // a failed save has said why; the window stays
    QDialog::reject();
}

bool OpenBalanceMapping()
{
    // The wait cursor covers creating the module and reading the period; restore() drops it before
    // LoadPositions and the modal window.
    CursorGuard wait;
    CreateBalanceMappingModule();
    // The destructor frees the module on each return and also if an exception leaves this
    // function.
    struct Free
    {
        ~Free() { FreeBalanceMappingModule(); }
    } free;
    module().setFromCurrentPeriod();
    wait.restore();
    module().LoadPositions();
    // Parented to the application's active window, so the dialog is modal over it.
    TfrmBilMapZq window(QApplication::activeWindow());
    // Each Accepted close tries to save; a failed save re-executes the same window with its tables
    // untouched, and any rejection ends the loop with false.
    while (window.exec() == QDialog::Accepted) {
        if (module().SaveMapping())
            return true;
        // A refused or failed save keeps the window and the mapping in it.
    }
    return false;
}

} // namespace pellar
