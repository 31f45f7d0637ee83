/*
 * Builds and runs the balance-sheet input form over TBalanceSheetData: Aktywa and Pasywa grids, a
 * remarks page bound to the store's remarks table, and, for kind "BILL" outside preview, a tab of
 * member units with each member's balance. The precision combo decides which tables the data
 * shows: showShownTables swaps a grid's model whenever the shown table changes, and the cell
 * editors accept grosze only at precision 0. Commands run through RunCommand. Those that store
 * first take the open cells and call CheckPrecisionAndStore before the base form acts; after a
 * base action that may change the report, the context is rebuilt from the header and the views are
 * reloaded. OpenBalanceReport refuses a unit and year without positions, then shows the form
 * modally; InstallBalanceForms registers it for BILJ and BILL.
 */
#include "forms/plans/ui/FrmInpBilJZq.h"

#include "common/ui/DateEdit.h"
#include "core/ReportContext.h"
#include "core/ReportOpen.h"
#include "core/ReportRights.h"
#include "core/ReportServices.h"
#include "core/dmDrukZq.h"
#include "core/dmSprawZq_Bil.h"
#include "core/ui/InputControls.h"
#include "core/ui/ReportDialogs.h"
#include "core/ui/ReportFormRegistry.h"
#include "forms/plans/BalanceSheetData.h"
#include "forms/plans/dtmSprLaczne.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTableModel.h"
#include "platform/report/MemTableDataSet.h"
#include "platform/report/ui/ReportPreviewDialog.h"
#include "shell/AppConfig.h"
#include "platform/base/ui/GridColumns.h"

#include <QApplication>
#include <QCloseEvent>
#include <QToolButton>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace pellar {

namespace {

// The report right that Image1DblClick requires before opening the layout designer.
const QString kAdministrator = QStringLiteral("Administrator");

} // namespace

// Reads the context from the current row of the store's header table. With no store, or with an
// inactive or empty header, only kind and preview are set. The report counts as closed when
// DATAZAK is not an open closing date. REGON comes from printUnitData, not from the header.
BalanceSheetContext BalanceContextOfHeader(const QString &kind, bool preview)
{
    BalanceSheetContext c;
    c.kind = kind;
    c.preview = preview;
    TdtmSprawZq_Bil *store = StoreBil();
    if (!store)
        return c;
    MemTable &h = store->MemSprawozd();
    if (!h.isActive() || h.isEmpty())
        return c;
    c.IDSPRAW = h.fieldByName(QStringLiteral("IDSPRAW")).asInteger();
    c.ID_Wom = h.fieldByName(QStringLiteral("ID_Wom")).asInteger();
    c.ID_Zq = h.fieldByName(QStringLiteral("ID_Zq")).asInteger();
    c.ROK = h.fieldByName(QStringLiteral("ROK")).asString();
    c.OKRES = h.fieldByName(QStringLiteral("OKRES")).asString();
    c.OKRES2 = h.fieldByName(QStringLiteral("OKRES2")).asInteger();
    c.DAT_SKW = h.fieldByName(QStringLiteral("DAT_SKW")).asDate();
    c.closed = !IsOpenClosingDate(h.fieldByName(QStringLiteral("DATAZAK")).value());
    c.REGON = printUnitData().REGON;
    return c;
}

namespace {

// Names on button face, the remark marker olive when set; amounts typed into an edit that takes
// only what the chosen precision allows (grosze only "w groszach").
class BalanceCellDelegate : public QStyledItemDelegate
{
public:
    // The grosze callback is asked each time an editor opens. The typed callback is optional and
    // runs after every commit.
    BalanceCellDelegate(QObject *parent, std::function<bool()> grosze, std::function<void()> typed = {})
        : QStyledItemDelegate(parent), m_grosze(std::move(grosze)), m_typed(std::move(typed))
    {
    }

    // A value the operator typed, however the grid takes it (a move, Enter, a close).
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The base commit goes first, so the callback runs once the value is in the model.
        QStyledItemDelegate::setModelData(editor, model, index);
        if (m_typed)
            m_typed();
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *edit = new QLineEdit(parent);
        // With no callback the validator allows grosze. The sheet grids pass Precision() <= 0, so
        // only precision 0 admits grosze.
        edit->setValidator(new AmountValidator(!m_grosze || m_grosze(), edit));
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setFrame(false);
        return edit;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Field names come only from MemTableModel columns; any other model keeps the default
        // style.
        auto *model = qobject_cast<const MemTableModel *>(index.model());
        if (!model)
            return;
        const QString field = model->column(index.column()).field;
        if (field == QLatin1String("Nazwa"))
            option->backgroundBrush = QApplication::palette().button();
        else if (field == QLatin1String("JESTU") && !index.data().toString().trimmed().isEmpty())
            option->backgroundBrush = QColor(0x80, 0x80, 0x00);
    }

private:
    std::function<bool()> m_grosze;
    std::function<void()> m_typed;
};

// Sums of many positions pass the largest amount one may type: the columns show them whole too.
constexpr Money kLargestBalanceSum = Money::fromGrosze(9'999'999'999'999'999);

} // namespace

TFrmInpBilJZq::TFrmInpBilJZq(TBalanceSheetData &data, bool preview, QWidget *parent)
    : TFrmInpZq(parent), m_data(data)
{
    setObjectName(QStringLiteral("FrmInpBilJZq"));
    setWindowTitle(QStringLiteral("Bilans jednoskowy"));
    Kind = data.context().kind;
    Store = StoreBil();
    Preview = preview;
    const bool combined = Kind == QLatin1String("BILL");

    auto *layout = new QVBoxLayout(CentralPanel());
    layout->setContentsMargins(4, 4, 4, 4);
    auto *flagRow = new QHBoxLayout;
    flagRow->addWidget(new QLabel(QStringLiteral("Dokładność wprowadzanych wartości: "), CentralPanel()));
    m_cbxFlag = new QComboBox(CentralPanel());
    m_cbxFlag->setObjectName(QStringLiteral("cbxFlag"));
    m_cbxFlag->addItems({QStringLiteral("w groszach"), QStringLiteral("w złotych"),
                         QStringLiteral("w tysiącach złotych")});
    m_cbxFlag->setPlaceholderText(QStringLiteral("wybierz dokładność..."));
    m_cbxFlag->setCurrentIndex(-1);
    flagRow->addWidget(m_cbxFlag);
    flagRow->addStretch();
    m_image = new QLabel(CentralPanel());
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setFixedSize(24, 24);
    m_image->installEventFilter(this);
    flagRow->addWidget(m_image);
    layout->addLayout(flagRow);

    m_tabs = new QTabWidget(CentralPanel());
    m_tabs->setObjectName(QStringLiteral("pgZakladki"));
    m_tabs->addTab(buildSheetTab(m_gridA, m_modelA, m_data.Aktywa(), QStringLiteral("Aktywa"), false),
                   QStringLiteral("Aktywa"));
    m_tabs->addTab(buildSheetTab(m_gridP, m_modelP, m_data.Pasywa(), QStringLiteral("Pasywa"), false),
                   QStringLiteral("Pasywa"));
    m_tabs->addTab(buildRemarks(), QStringLiteral("Uwagi"));
    // The members tab needs all three: kind BILL, no preview, and a combined module.
    if (combined && !preview && CombinedModule()) {
        auto *members = new QTabWidget;
        m_gridMembers = new TInpGrid;
        m_gridMembers->setObjectName(QStringLiteral("GridJednostki"));
        m_modelMembers = new MemTableModel(&CombinedModule()->TblZqGrups(), this);
        m_modelMembers->setColumns({{QStringLiteral("NazwaZq"), QStringLiteral("Jednostka"), true, {}},
                                    {QStringLiteral("TypSpr"), QStringLiteral("Typ"), true, {}},
                                    {QStringLiteral("WersjaSl"), QStringLiteral("Wersja"), true, {}},
                                    {QStringLiteral("Stan"), QStringLiteral("Stan"), true, {}}});
        m_gridMembers->setModel(m_modelMembers);
        m_gridMembers->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_gridMembers->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_gridMembers->setColumnWidth(0, 360);
        connect(m_gridMembers->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex &current) {
                    // The members table's current row must move first: LoadMemberBalance reads
                    // IDSPRAW from that row.
                    if (current.isValid())
                        m_modelMembers->setCurrentRow(current.row());
                    LoadMemberBalance();
                });
        members->addTab(m_gridMembers, QStringLiteral("WykazJednostek"));
        members->addTab(buildSheetTab(m_gridMemberA, m_modelMemberA, m_data.MemberAktywa(),
                                      QStringLiteral("Aktywa"), true),
                        QStringLiteral("Aktywa"));
        members->addTab(buildSheetTab(m_gridMemberP, m_modelMemberP, m_data.MemberPasywa(),
                                      QStringLiteral("Pasywa"), true),
                        QStringLiteral("Pasywa"));
        m_jednostkowe = members;
        m_tabs->addTab(members, QStringLiteral("Jednostkowe"));
    }
    layout->addWidget(m_tabs, 1);

    m_bottom = new QWidget(CentralPanel());
    auto *bottom = new QHBoxLayout(m_bottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch();
    m_btnSumy = new QPushButton(QStringLiteral("Oblicz sumy"), m_bottom);
    m_btnSumy->setObjectName(QStringLiteral("btnSumy"));
    m_btnPrzelicz = new QPushButton(QStringLiteral("Przelicz"), m_bottom);
    m_btnPrzelicz->setObjectName(QStringLiteral("btnPrzelicz"));
    m_btnPrzelicz->setToolTip(QStringLiteral("Zakończenie wprowadzania danych do sprawozdania"));
    bottom->addWidget(m_btnSumy);
    bottom->addWidget(m_btnPrzelicz);
    layout->addWidget(m_bottom);
    // Przelicz appears only for BILL outside preview on a report not closed.
    m_btnPrzelicz->setVisible(combined && !preview && !m_data.context().closed);

    // Every command takes the open cell first (the base form's one entry).
    const auto command = [this](QAbstractButton *b, void (TFrmInpBilJZq::*run)()) {
        // The member pointer is captured by value, so each button keeps its own handler.
        connect(b, &QAbstractButton::clicked, this, [this, run] { RunCommand([this, run] { (this->*run)(); }); });
    };
    command(m_btnSumy, &TFrmInpBilJZq::btnSumyClick);
    command(m_btnPrzelicz, &TFrmInpBilJZq::btnPrzeliczClick);
    connect(m_tabs, &QTabWidget::currentChanged, this, &TFrmInpBilJZq::pgZakladkiChange);
    connect(m_cbxFlag, qOverload<int>(&QComboBox::currentIndexChanged), this, &TFrmInpBilJZq::cbxFlagChange);

    // The buttons that must store the views first run this form's handlers.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             BtnWeryfikuj(), BtnZakoncz(), btnUsunSpr(), reinterpret_cast<QAbstractButton *>(ButtonUwagi())})
        disconnect(b, nullptr, this, nullptr);
    command(BtnWeryfikuj(), &TFrmInpBilJZq::BtnWeryfikujClick);
    command(BtnZakoncz(), &TFrmInpBilJZq::BtnZakonczClick);
    command(btnUsunSpr(), &TFrmInpBilJZq::btnUsunSprClick);
    command(reinterpret_cast<QAbstractButton *>(ButtonUwagi()), &TFrmInpBilJZq::ButtonUwagiClick);
    // Rows are the positions': the navigator edits, posts and cancels only.
    for (const char *name : {"NavInsert", "NavDelete", "NavRefresh"})
        if (auto *b = DBNavigator1()->findChild<QWidget *>(QLatin1String(name)))
            b->setVisible(false);
    auto *printMenu = new QMenu(btnView());
    // The rounded printouts are commands as "Drukuj" is: the open cell taken, stored, then shown.
    printMenu->addAction(QStringLiteral("Drukuj zaokrąglając do pełnych złotych"), this,
                         [this] { RunCommand([this] { Print(1); }); });
    printMenu->addAction(QStringLiteral("Drukuj zaokrąglając do tysięcy złotych"), this,
                         [this] { RunCommand([this] { Print(2); }); });
    // The rounded printouts: a drop-down beside the print button.
    auto *printDrop = new QToolButton(btnView()->parentWidget());
    printDrop->setObjectName(QStringLiteral("btnViewMenu"));
    printDrop->setArrowType(Qt::DownArrow);
    printDrop->setPopupMode(QToolButton::InstantPopup);
    printDrop->setMenu(printMenu);
    // The drop-down takes the place next to btnView only when its parent has a box layout that
    // contains btnView.
    if (auto *row = qobject_cast<QBoxLayout *>(btnView()->parentWidget()->layout())) {
        const int at = row->indexOf(btnView());
        if (at >= 0)
            row->insertWidget(at + 1, printDrop);
    }
    frReport1().setVariableHandler([this](const QString &name, QVariant &value) {
        // The data answers a variable first for the current PrintMode; names it does not know go
        // to the base form.
        if (!m_data.PrintVariable(name, value, PrintMode))
            GetReportVariable(name, value);
    });

    // Showing: the views, the precision found in the rows, the grids on what it shows.
    m_data.ReloadView();
    {
        // The signal is blocked so that showing the stored precision does not run cbxFlagChange,
        // which would call ChangePrecision.
        QSignalBlocker quiet(m_cbxFlag);
        m_cbxFlag->setCurrentIndex(m_data.Precision());
    }
    showShownTables();
    // At construction only precision 2 sets a hint; showPrecisionHint covers precision 1 later.
    setProperty(kAmountHintProperty, m_data.Precision() == 2 ? kThousandsHint : QString());
    resize(900, 700);
}

TFrmInpBilJZq::~TFrmInpBilJZq() = default;

// Fills the grid and model out-parameters. Nazwa and JESTU are always read-only, and the amount
// columns follow readOnly. The fixed widths are then widened to the headings and to
// kLargestBalanceSum. Editable grids get this form's event filter so gridKey sees their keys;
// read-only grids select whole rows and never edit.
QWidget *TFrmInpBilJZq::buildSheetTab(QTableView *&grid, MemTableModel *&model, MemTable &table,
                                      const QString &side, bool readOnly)
{
    auto *own = new TInpGrid;
    // The rows are the year's positions: no key adds or deletes one.
    own->setFixedRows(true);
    grid = own;
    grid->setObjectName(QStringLiteral("Grid") + side + (readOnly ? QStringLiteral("Zq") : QString()));
    model = new MemTableModel(&table, this);
    QList<MemTableModel::Column> columns{{QStringLiteral("Nazwa"), side, true, {}}};
    for (const BalanceAmountColumn &c : BalanceAmountColumns())
        columns.append({c.field, c.heading, readOnly, {}});
    columns.append({QStringLiteral("JESTU"), QStringLiteral("U"), true, {}});
    model->setColumns(columns);
    SetFieldFormats(model, true);
    grid->setModel(model);
    grid->setItemDelegate(new BalanceCellDelegate(grid, [this] { return m_data.Precision() <= 0; },
                                                  [this, readOnly] { m_handEdited = m_handEdited || !readOnly; }));
    grid->setColumnWidth(0, 420);
    grid->setColumnWidth(1, 140);
    grid->setColumnWidth(2, 140);
    grid->setColumnWidth(3, 24);
    FitColumnsToHeadings(grid);
    FitAmountColumns(grid, true, kLargestBalanceSum);
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setWordWrap(false);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    if (readOnly) {
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    } else {
        grid->installEventFilter(this);
    }
    // Moving the cell moves the table's current row, so row-based commands such as remarks act on
    // the row the operator sees.
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [grid](const QModelIndex &current) {
                if (auto *m = qobject_cast<MemTableModel *>(grid->model()); m && current.isValid())
                    m->setCurrentRow(current.row());
            });
    return grid;
}

QWidget *TFrmInpBilJZq::buildRemarks()
{
    auto *page = new QWidget;
    auto *col = new QVBoxLayout(page);
    col->addWidget(new QLabel(QStringLiteral("Informacje uzupełniające istotne dla rzetelności i przejrzystości "
                                             "sytuacji finansowej i majątkowej:"),
                              page));
    MemTable &uwagi = StoreBil()->MemUwagi();
    // A remarks row is added only when the table is active and empty, the report is not closed and
    // this is not a preview, so the field links have a row to bind to; IDSPRAW ties the row to the
    // report.
    if (uwagi.isActive() && uwagi.isEmpty() && !m_data.context().closed && !Preview) {
        uwagi.append();
        uwagi.fieldByName(QStringLiteral("IDSPRAW")).setValue(m_data.context().IDSPRAW);
        uwagi.post();
    }
    const struct
    {
        const char *caption, *field;
        bool memo;
    } fields[] = {{"1. Umorzenie wartości niematerialnych i prawnych", "UwagiA1", false},
                  {"2. Odpisy aktualizujące należności", "UwagiA2", false},
                  {"3.", "UwagiM1", true}};
    for (const auto &f : fields) {
        col->addWidget(new QLabel(QString::fromUtf8(f.caption), page));
        // The memo field gets stretch 1 and takes the remaining height.
        QWidget *edit = f.memo ? static_cast<QWidget *>(new QPlainTextEdit(page)) : new QLineEdit(page);
        edit->setObjectName(QString::fromLatin1(f.field));
        registerField(new FieldLink(edit, &uwagi, QString::fromLatin1(f.field), false));
        col->addWidget(edit, f.memo ? 1 : 0);
        m_remarkFields << edit;
    }
    return page;
}

// The data may show a different table than the one a model is on. The model is then rebuilt with
// the same columns and set on the grid. The old selection model is deleted because setModel leaves
// it alive. The current-row hook is connected again because the selection model is new. Formats
// are applied on every call, with grosze only at precision 0.
void TFrmInpBilJZq::showShownTables()
{
    const bool amounts = m_data.Precision() <= 0;
    for (auto [model, grid, table] : {std::tuple{&m_modelA, m_gridA, &m_data.ShownAktywa()},
                                      std::tuple{&m_modelP, m_gridP, &m_data.ShownPasywa()}}) {
        if ((*model)->table() != table) {
            auto *fresh = new MemTableModel(table, this);
            for (int i = 0; i < (*model)->columnCount(); ++i)
                fresh->addColumn((*model)->column(i).field, (*model)->column(i).caption,
                                 (*model)->column(i).readOnly);
            QItemSelectionModel *old = grid->selectionModel();
            grid->setModel(fresh);
            delete old;
            (*model)->deleteLater();
            *model = fresh;
            connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                    [grid](const QModelIndex &current) {
                        if (auto *m = qobject_cast<MemTableModel *>(grid->model()); m && current.isValid())
                            m->setCurrentRow(current.row());
                    });
        }
        SetFieldFormats(*model, amounts);
    }
}

// --- hooks -----------------------------------------------------------------------------------

void TFrmInpBilJZq::BtnTakClick()
{
    // The figures typed go into the report's rows first, so that the save before "Tak" stores them.
    if (Editable && !m_data.CheckPrecisionAndStore())
        return;
    // The base action may change the report, so the context is rebuilt from the header and the
    // views are reloaded before the refresh.
    TFrmInpZq::BtnTakClick();
    m_data.setContext(BalanceContextOfHeader(Kind, Preview));
    m_data.ReloadView();
    showShownTables();
    RefreshView();
}

MemTable *TFrmInpBilJZq::NavigatorTable()
{
    // The navigator acts on the table behind the current tab's model: tab 0 Aktywa, tab 1 Pasywa.
    // The remarks and members tabs get none, and nothing is returned before the grids exist.
    if (!m_tabs || !m_modelA)
        return nullptr;
    if (m_tabs->currentIndex() == 0)
        return m_modelA->table();
    if (m_tabs->currentIndex() == 1)
        return m_modelP->table();
    return nullptr;
}

void TFrmInpBilJZq::UpdateButtons()
{
    TFrmInpZq::UpdateButtons();
    if (m_btnSumy)
        m_btnSumy->setEnabled(Editable && IsCurrentReportOpen());
}

void TFrmInpBilJZq::PostPending(bool keepCheck)
{
    // Open cells go into the models first. Enabled remark links are committed next; disabled ones
    // are skipped so a read-only report is not written. Then the three data tables and the remarks
    // are posted, with keepCheck passed on.
    takeOpenCells();
    for (FieldLink *link : fieldLinks())
        if (link->widget() && link->widget()->isEnabled())
            link->commit();
    for (MemTable *t : {&m_data.Aktywa(), &m_data.Pasywa(), &m_data.Rows()})
        PostTable(t, keepCheck);
    if (StoreBil())
        PostTable(&StoreBil()->MemUwagi(), keepCheck);
}

void TFrmInpBilJZq::PostHeader()
{
    // Flushes everything with keepCheck false before the base form posts the header.
    PostPending(false);
    TFrmInpZq::PostHeader();
}

void TFrmInpBilJZq::RefreshView()
{
    if (m_gridA) {
        // Editing needs the modify right, no preview and an open report, and the data's own
        // Editable verdict on that. Editable grids select single cells; others select rows.
        const bool editable = m_data.Editable(hasReportRight(kRightModify) && !Preview) && IsCurrentReportOpen();
        for (QTableView *g : {m_gridA, m_gridP}) {
            g->setEditTriggers(editable ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                              QAbstractItemView::EditKeyPressed
                                        : QAbstractItemView::NoEditTriggers);
            g->setSelectionBehavior(editable ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
        }
        for (QWidget *w : m_remarkFields)
            w->setEnabled(editable);
        if (m_btnSumy)
            m_btnSumy->setEnabled(hasReportRight(kRightModify) && !Preview && IsCurrentReportOpen());
    }
    TFrmInpZq::RefreshView();
}

void TFrmInpBilJZq::FocusFirstField()
{
    m_tabs->setFocus();
    m_tabs->setCurrentIndex(0);
    m_gridA->setFocus();
    // Column 0 holds the read-only name, so the first amount column is chosen when no cell is
    // current.
    if (!m_gridA->currentIndex().isValid() && m_gridA->model()->rowCount() > 0)
        m_gridA->setCurrentIndex(m_gridA->model()->index(0, 1));
}

void TFrmInpBilJZq::PreparePrintData()
{
    // Cleared first, so every early return leaves no template; Image1DblClick then shows nothing.
    TemplateFile.clear();
    if (!m_data.CheckPrecisionAndStore())
        return;
    TdtmDrukZq *print = dtmDrukZq();
    MemTable *frBil = print ? print->memTable(QStringLiteral("frBil")) : nullptr;
    if (!frBil)
        return;
    // Rounded modes (1, 2) build the rounded view before frBil is filled from it.
    if (PrintMode > 0)
        m_data.BuildRoundedView(PrintMode);
    frBil->close();
    frBil->open();
    m_data.PreparePrintData(*frBil, PrintMode);
    print->registerDataSets(frReport1());
    frReport1().registerDataSet(QStringLiteral("SrcUwagi"),
                                std::make_unique<MemTableDataSet>(StoreBil()->MemUwagi()));
    const bool members = Kind == QLatin1String("BILL") && CombinedModule();
    if (members)
        frReport1().registerDataSet(QStringLiteral("dsZqGrups"),
                                    std::make_unique<MemTableDataSet>(CombinedModule()->TblZqGrups()));
    // The members page prints only for BILL with a combined module, matching the dsZqGrups
    // dataset.
    frReport1().setPageEnabled(1, members);
    TemplateFile = TBalanceSheetData::PrintTemplate(PrintMode);
}

// --- buttons ---------------------------------------------------------------------------------

void TFrmInpBilJZq::BtnWeryfikujClick()
{
    // Checking and storing may move the current rows, so both positions are restored afterwards.
    const int a = m_data.Aktywa().recNo(), p = m_data.Pasywa().recNo();
    if (!m_data.CheckPrecisionAndStore())
        return;
    TFrmInpZq::BtnWeryfikujClick();
    m_data.Aktywa().setRecNo(a);
    m_data.Pasywa().setRecNo(p);
}

void TFrmInpBilJZq::BtnZakonczClick()
{
    if (!m_data.CheckPrecisionAndStore())
        return;
    // Mode 0 makes the printout offered at the end the unrounded one.
    PrintMode = 0;
    TFrmInpZq::BtnZakonczClick(); // offers the printout through BtnViewClick
}

void TFrmInpBilJZq::BtnKorClick()
{
    // Version 0 without a header; the views are reloaded only when the base correction changed
    // WERSJA.
    const int version = Header() ? Header()->fieldByName(QStringLiteral("WERSJA")).asInteger() : 0;
    if (!m_data.CheckPrecisionAndStore())
        return;
    TFrmInpZq::BtnKorClick();
    if (Header() && Header()->fieldByName(QStringLiteral("WERSJA")).asInteger() != version) {
        m_data.setContext(BalanceContextOfHeader(Kind, Preview));
        m_data.ReloadView();
        showShownTables();
        RefreshView();
    }
}

void TFrmInpBilJZq::btnUsunSprClick()
{
    // Stops when the deletion is refused or the form was closed by it.
    if (!DeleteCurrentReport() || !isVisible())
        return;
    m_data.setContext(BalanceContextOfHeader(Kind, Preview));
    m_data.ReloadView();
    showShownTables();
}

void TFrmInpBilJZq::BtnViewClick()
{
    Print(0);
}

void TFrmInpBilJZq::Print(int mode)
{
    const int a = m_data.Aktywa().recNo(), p = m_data.Pasywa().recNo();
    if (!m_data.CheckPrecisionAndStore())
        return;
    // Mode 1 rounds to whole złoty, mode 2 to thousands. Printing may rebuild the rounded view for
    // the print mode, so a rounded working precision is rebuilt afterwards. For example, precision
    // 2 printed in mode 1 builds view 1 for print, then view 2 again for the grids.
    PrintMode = mode;
    TFrmInpZq::BtnViewClick();
    PrintMode = 0;
    if (m_data.Precision() > 0)
        m_data.BuildRoundedView(m_data.Precision());
    m_data.Aktywa().setRecNo(a);
    m_data.Pasywa().setRecNo(p);
    m_gridA->viewport()->update();
}

void TFrmInpBilJZq::ButtonUwagiClick()
{
    PostPending(true);
    QTableView *grid = m_tabs->currentIndex() == 1 ? m_gridP : m_gridA;
    MemTable &view = m_tabs->currentIndex() == 1 ? m_data.Pasywa() : m_data.Aktywa();
    if (view.isEmpty())
        return;
    ShowRemarkDialog(this, &view, QStringLiteral("UWAGI"), Editable && m_data.Editable(Editable));
    view.edit();
    // After the dialog, JESTU becomes "U" when UWAGI is non-blank and empty otherwise, which
    // drives the olive marker.
    view.fieldByName(QStringLiteral("JESTU"))
        .setValue(view.fieldByName(QStringLiteral("UWAGI")).asString().trimmed().isEmpty() ? QString()
                                                                                         : QStringLiteral("U"));
    view.post();
    grid->setFocus();
}

void TFrmInpBilJZq::cbxFlagChange(int index)
{
    // -1 is the placeholder and changes nothing.
    if (index < 0)
        return;
    const int before = m_data.Precision();
    // A refused change puts the previous index back with signals blocked, so this handler does not
    // run again.
    if (!m_data.ChangePrecision(index)) {
        QSignalBlocker quiet(m_cbxFlag);
        m_cbxFlag->setCurrentIndex(before);
        return;
    }
    showShownTables();
    TFrmInpZq::RefreshView();
    RefreshView();
    showPrecisionHint();
}

void TFrmInpBilJZq::showPrecisionHint()
{
    // The status line and the hint of a refused key follow the precision chosen.
    const int precision = m_data.Precision();
    // Precision 1 gives kWholeZlotyHint, 2 gives kThousandsHint, and 0 clears the hint.
    const QString hint = precision == 2 ? kThousandsHint : precision == 1 ? kWholeZlotyHint : QString();
    setProperty(kAmountHintProperty, hint);
    if (EdBl())
        EdBl()->setText(hint);
}

void TFrmInpBilJZq::btnSumyClick()
{
    // A refused open cell stops the sums: the cell stays open on what was typed.
    if (!takeOpenCells())
        return;
    // Posts the figures before summing, then repaints both grids to show the sums.
    PostPending(true);
    m_data.SumTotals();
    m_gridA->viewport()->update();
    m_gridP->viewport()->update();
}

void TFrmInpBilJZq::btnPrzeliczClick()
{
    if (!takeOpenCells())
        return;
    // The question comes only when an editable grid was typed into since the last successful
    // recalculation.
    if (m_handEdited && !askYesNo(kRecalculateOverwrites, QStringLiteral("balance.recalculate")))
        return;
    PostPending(false);
    // The hand-edited flag is cleared only when Recalculate succeeds.
    if (m_data.Recalculate())
        m_handEdited = false;
    showShownTables();
    RefreshView();
}

void TFrmInpBilJZq::pgZakladkiChange(int index)
{
    QWidget *page = m_tabs->widget(index);
    // The members page is found by pointer because it exists only for BILL. The bottom buttons
    // hide there, and Uwagi shows only on tabs 0 and 1.
    const bool members = page && page == m_jednostkowe;
    if (members)
        LoadMemberBalance();
    m_bottom->setVisible(!members);
    if (ButtonUwagi())
        reinterpret_cast<QWidget *>(ButtonUwagi())->setVisible(index == 0 || index == 1);
}

void TFrmInpBilJZq::LoadMemberBalance()
{
    if (!CombinedModule() || !m_modelMembers)
        return;
    MemTable &members = CombinedModule()->TblZqGrups();
    if (!members.isActive() || members.isEmpty())
        return;
    // Loads the balance of the member on the members table's current row.
    m_data.LoadMemberBalance(members.fieldByName(QStringLiteral("IDSPRAW")).asInteger());
}

void TFrmInpBilJZq::Image1DblClick()
{
    // The counter is never reset, so every double-click from the third one on goes through.
    if (++m_designerClicks < 3)
        return;
    // Layouts are edited by the administrator only.
    if (!hasReportRight(kAdministrator))
        return;
    ++m_designerRequests;
    PrintMode = 0;
    PreparePrintData();
    if (TemplateFile.isEmpty())
        return;
    ReportPreviewDialog::showReport(frReport1(), QDir(appConfig().PathFrm).filePath(TemplateFile), Title, this,
                                    ReportPreviewDialog::ShowMode::Designer);
}

bool TFrmInpBilJZq::gridKey(QTableView *grid, QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // On a report that is not open the key is not consumed and takes the default path.
    if (!IsCurrentReportOpen())
        return false;
    const QString text = event->text();
    // In an open report letters are swallowed; other keys go to GridKeyFilter, which is told
    // whether grosze apply (precision 0).
    if (!text.isEmpty() && text.at(0).isLetter())
        return true;
    return GridKeyFilter(grid, event, m_data.Precision() == 0);
}

bool TFrmInpBilJZq::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_image && event->type() == QEvent::MouseButtonDblClick) {
        // The double-click on the image is consumed after the designer check.
        Image1DblClick();
        return true;
    }
    if ((watched == m_gridA || watched == m_gridP) && event->type() == QEvent::KeyPress &&
        gridKey(static_cast<QTableView *>(watched), static_cast<QKeyEvent *>(event)))
        return true;
    return TFrmInpZq::eventFilter(watched, event);
}

bool TFrmInpBilJZq::takeOpenCells()
{
    // A value typed and left open is the operator's: it goes in, or its refusal stops the command.
    for (QTableView *g : {m_gridA, m_gridP}) {
        // Stops at the first grid whose editor refuses its value; the other grid's editor is then
        // left as it is.
        if (auto *grid = qobject_cast<TInpGrid *>(g); grid && !grid->takeEditor())
            return false;
    }
    return true;
}

bool TFrmInpBilJZq::storeBeforeClosing()
{
    // m_closing keeps the base close, which may reach here again, from storing twice. Nothing is
    // stored when the form does not save on close or is not editable.
    if (m_closing || !SaveOnClose || !Editable)
        return true;
    // Short-circuits in order: open cells, then date fields, then the precision check and store.
    return takeOpenCells() && DateFieldsAccept(this) && m_data.CheckPrecisionAndStore();
}

void TFrmInpBilJZq::closeEvent(QCloseEvent *event)
{
    if (!storeBeforeClosing()) {
        event->ignore();
        return;
    }
    m_closing = true;
    TFrmInpZq::closeEvent(event);
    // A save that was not stored keeps the form open: the next close stores the views again.
    m_closing = event->isAccepted();
}

void TFrmInpBilJZq::done(int result)
{
    if (!storeBeforeClosing())
        return;
    m_closing = true;
    TFrmInpZq::done(result);
    // m_closing stays set only when the dialog actually hid.
    m_closing = !isVisible();
}

// --- opening ---------------------------------------------------------------------------------

void OpenBalanceReport(bool preview, const QString &kind)
{
    {
        CursorGuard hourglass;
        const ReportContext c = currentReportContext();
        if (NoBalancePositions(c.ID_Wom, c.ROK, preview)) {
            // The cursor is restored before the message box, and the form is not opened.
            hourglass.restore();
            showInformation(kBalanceNoPositions);
            return;
        }
    }
    OpenReportForm(kind, preview, 0, [&](bool) {
        TdtmSprawZq_Bil *store = StoreBil();
        if (!store)
            return;
        // The pending flag is read and cleared, so it serves one opening. For BILL outside preview
        // it goes to StartCombined, whose refusal opens nothing.
        const bool newlyInitialised = SumMembersPending();
        SumMembersPending() = false;
        TBalanceSheetData data(*store, BalanceContextOfHeader(kind, preview));
        if (kind == QLatin1String("BILL") && !preview && !data.StartCombined(newlyInitialised))
            return;
        std::unique_ptr<TFrmInpBilJZq> form;
        {
            CursorGuard hourglass;
            // The hourglass covers only construction and is lifted before the modal exec.
            form = std::make_unique<TFrmInpBilJZq>(data, preview);
        }
        form->exec();
    });
}

void InstallBalanceForms()
{
    for (const QString &kind : {QStringLiteral("BILJ"), QStringLiteral("BILL")})
        registerReportForm(kind, [kind](bool preview, int) { OpenBalanceReport(preview, kind); });
}

} // namespace pellar
