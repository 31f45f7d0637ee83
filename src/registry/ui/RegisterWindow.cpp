/*
 * Shows the register of reporting units held in the register module's Tbl_ZqDop table. The grid
 * follows the table through a MemTableModel, and a details panel shows the table's current record.
 * The add, correct, transform and liquidate buttons each run the unit wizard in their own mode,
 * and the delete button asks the module to delete the unit. Any success sets m_changed, and done()
 * then rebuilds the periods' unit lists once, however the window closes. OpenUnitRegister holds
 * the module around the window's whole life, and PrintUnitList builds its own list module just for
 * the preview.
 */
#include "registry/ui/RegisterWindow.h"

#include "platform/base/CursorGuard.h"
#include "platform/data/MemTableModel.h"
#include "platform/report/ui/ReportPreviewDialog.h"
#include "registry/dmWykazZq.h"
#include "registry/dmZarzadzZq.h"
#include "registry/ui/UnitWizardDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSizePolicy>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace pellar {

TfrmZarzadzZq::TfrmZarzadzZq(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Zarządzanie Jednostkami"));
    resize(1000, 600);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Dodawanie i modydfikacja danych o jednostkach sprawozdawczych"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold"));
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("Przyciski formatki umożliwiają dodawanie, usunięcie, modyfikację "
                                                "danych o jednostkach\nrealizujących sprawozdania jednostkowe"),
                                 this));
    TdtmZarzadzZq *reg = RegisterModule();
    m_model = new MemTableModel(&reg->Tbl_ZqDop(), this);
    // Pairs of field and caption. The column widths below are looked up by field through
    // columnOfField, so reordering this list keeps them right.
    const std::pair<const char *, const char *> columns[] = {
        {"ID_Zq", "Identyfikator"}, {"URZAD", "Nazwa jednostki sprawozdawczej"}, {"EDYCJA", "Edycja"},
        {"MIEJSC", "Miejscowość"},  {"ULICA", "Ulica"},  {"KODPOCZ", "Kod poczt."}, {"POCZTA", "Poczta"},
        {"REGON", "REGON"},         {"REGON_2", "REGON cd."}, {"WK", "WK"}, {"PK", "PK"}, {"GK", "GK"},
        {"GT", "GT"},               {"PT", "PT"},     {"TYP_Zq", "Typ"}, {"DPOCZ", "Data pocz."},
        {"DKON", "Data końca"}};
    for (const auto &[field, caption] : columns)
        m_model->addColumn(QLatin1String(field), QString::fromUtf8(caption), true);
    grid = new QTableView(this);
    grid->setModel(m_model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The name is what an operator looks for: give it room, the codes need little.
    grid->setColumnWidth(m_model->columnOfField(QStringLiteral("ID_Zq")), 90);
    grid->setColumnWidth(m_model->columnOfField(QStringLiteral("URZAD")), 300);
    grid->setColumnWidth(m_model->columnOfField(QStringLiteral("EDYCJA")), 60);
    for (const char *code : {"WK", "PK", "GK", "GT", "PT", "TYP_Zq"})
        grid->setColumnWidth(m_model->columnOfField(QLatin1String(code)), 44);
    layout->addWidget(grid);
    // A grid move sets the model's current row, which moves the table's cursor. showCurrent then
    // reads the details from the table rather than from the grid.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &index) {
        if (index.isValid())
            m_model->setCurrentRow(index.row());
        showCurrent();
    });

    auto *details = new QGridLayout;
    m_name = new QLabel(this);
    m_ident = new QLabel(this);
    m_dates = new QLabel(this);
    m_regon = new QLabel(this);
    m_ed = new QCheckBox(QStringLiteral("Sprawozdania podlegają edycji"), this);
    m_ed->setEnabled(false);
    // A name of 252 characters wraps in its place instead of widening the window off the screen.
    m_name->setWordWrap(true);
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_name->setMinimumWidth(200);
    details->setColumnStretch(1, 1);
    details->addWidget(new QLabel(QStringLiteral("Nazwa:")), 0, 0);
    details->addWidget(m_name, 0, 1);
    details->addWidget(new QLabel(QStringLiteral("Ident:")), 0, 2);
    details->addWidget(m_ident, 0, 3);
    details->addWidget(new QLabel(QStringLiteral("Wpis obowiązuje w okresie od:")), 1, 0);
    details->addWidget(m_dates, 1, 1);
    details->addWidget(new QLabel(QStringLiteral("REGON:")), 1, 2);
    details->addWidget(m_regon, 1, 3);
    details->addWidget(m_ed, 2, 0, 1, 2);
    layout->addLayout(details);

    auto *buttons = new QHBoxLayout;
    btnDodajJednostke = new QPushButton(QStringLiteral("Dodaj jednostkę"), this);
    btnUsunJednostke = new QPushButton(QStringLiteral("Usuń jednostkę"), this);
    btnZmienDaneJednostki = new QPushButton(QStringLiteral("Zmień dane jednostki"), this);
    btnZmienDaneJednostki->setToolTip(QStringLiteral("Poprawienie błędnych wpisów o jednostce."));
    btnWpisPoprawkowy = new QPushButton(QStringLiteral("Przekształcenie jednostki"), this);
    btnWpisPoprawkowy->setToolTip(QStringLiteral("Zmiana formy prawnej jednostki, nazwy itp."));
    btnLikwidacja = new QPushButton(QStringLiteral("Likwidacja jednostki"), this);
    btnLikwidacja->setToolTip(
        QStringLiteral("Wprowadzenie zapisu (daty) o likwidacji, zakończeniu działaności jednostki."));
    btnWykazZq = new QPushButton(QStringLiteral("Wykaz jednostek"), this);
    btnZamknij = new QPushButton(QStringLiteral("&Zamknij"), this);
    for (QPushButton *b : {btnDodajJednostke, btnUsunJednostke, btnZmienDaneJednostki, btnWpisPoprawkowy, btnLikwidacja,
                           btnWykazZq, btnZamknij})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    // The four wizard modes share runWizard, which marks a change only when the wizard reports
    // success.
    connect(btnDodajJednostke, &QPushButton::clicked, this, [this] { runWizard(UnitWizard::AddUnit); });
    connect(btnZmienDaneJednostki, &QPushButton::clicked, this, [this] { runWizard(UnitWizard::CorrectUnit); });
    connect(btnWpisPoprawkowy, &QPushButton::clicked, this, [this] { runWizard(UnitWizard::TransformUnit); });
    connect(btnLikwidacja, &QPushButton::clicked, this, [this] { runWizard(UnitWizard::LiquidateUnit); });
    // m_changed is set only when DeleteUnit returns true. The details are refreshed either way,
    // since the current record may have moved.
    connect(btnUsunJednostke, &QPushButton::clicked, this, [this] {
        if (RegisterModule()->DeleteUnit())
            m_changed = true;
        showCurrent();
    });
    connect(btnWykazZq, &QPushButton::clicked, this, [this] { PrintUnitList(this); });
    connect(btnZamknij, &QPushButton::clicked, this, &QDialog::accept);
    // The table is refreshed before the first showCurrent, so the details start on fresh data.
    RegisterModule()->Refresh();
    showCurrent();
}

void TfrmZarzadzZq::done(int result)
{
    // The rebuild runs once at close, under an hourglass, for Accept and Reject alike, and only
    // when some action succeeded.
    if (m_changed) {
        CursorGuard hourglass;
        RegisterModule()->RebuildPeriodUnitLists();
    }
    QDialog::done(result);
}

void TfrmZarzadzZq::runWizard(int mode)
{
    if (OpenUnitWizard(mode, this))
        m_changed = true;
    showCurrent();
}

// When the table is empty, every label is blank, the ED box is unticked and no row is selected.
// Dates show as the ISO start, " do: ", then the ISO end.
void TfrmZarzadzZq::showCurrent()
{
    MemTable &t = RegisterModule()->Tbl_ZqDop();
    const bool has = !t.isEmpty();
    auto field = [&](const char *name) { return has ? t.fieldByName(QLatin1String(name)).asString() : QString(); };
    m_name->setText(field("URZAD"));
    m_ident->setText(field("ID_Zq"));
    m_dates->setText(has ? t.fieldByName(QStringLiteral("DPOCZ")).asDate().toString(Qt::ISODate) + QStringLiteral(" do: ")
                               + t.fieldByName(QStringLiteral("DKON")).asDate().toString(Qt::ISODate)
                         : QString());
    // RegonPelny is not a grid column; it appears only here.
    m_regon->setText(field("RegonPelny"));
    m_ed->setChecked(has && t.fieldByName(QStringLiteral("ED")).asBoolean());
    // recNo() counts from 1 and grid rows from 0, so recNo 3 selects row 2.
    if (has)
        grid->selectRow(t.recNo() - 1);
}

// The inner scope drops the hourglass before the window shows. When the module cannot be acquired,
// the function returns false without showing anything and without releasing.
bool OpenUnitRegister(QWidget *parent)
{
    {
        CursorGuard hourglass;
        if (!AcquireRegisterModule())
            return false;
    }
    bool ok = false;
    {
        TfrmZarzadzZq window(parent);
        ok = window.exec() == QDialog::Accepted;
    }
    ReleaseRegisterModule();
    return ok;
}

// The list module is built under the hourglass. When it is not ready, nothing is shown. unique_ptr
// frees it once the preview returns.
void PrintUnitList(QWidget *parent)
{
    std::unique_ptr<TdtmWykazZq> module;
    {
        CursorGuard hourglass;
        module = std::make_unique<TdtmWykazZq>();
    }
    if (!module->isReady())
        return;
    ReportPreviewDialog::showReport(module->frReport(), module->templatePath(), QStringLiteral("Wykaz jednostek"), parent);
}

} // namespace pellar
