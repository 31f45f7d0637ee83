/*
 * Provides the entry form for the income ("D") and expenditure ("W") budget reports. A grid edits
 * the kind's position table; the computed and entered chapter-sum panels, the column captions and
 * the current-row code boxes are laid out by hand to line up under the grid's columns. On its
 * first show the form saves the position and sum tables' hooks and puts its own in their place,
 * along with its signal connections. The m_handlers flag switches all of them off while state is
 * being applied. Closing goes through m_path's save-or-refuse step, and unhook then puts the saved
 * hooks back. openBudgetForm builds the form for each kind and runs it modally; InstallBudgetForms
 * registers both kinds.
 */
#include "forms/budget/ui/InpDWZq.h"

#include "common/ui/DateEdit.h"
#include "forms/budget/ui/ExcelExportDialog.h"
#include "core/ui/AmountEdit.h"
#include "forms/budget/AmountColumns.h"
#include "forms/budget/PorownajOkresyZq.h"
#include "forms/budget/ui/InpDWZqInternal.h"

#include "core/ClassificationChecks.h"
#include "core/InpZq.h"
#include "core/ReportContext.h"
#include "core/ReportOpen.h"
#include "core/ReportRights.h"
#include "core/ReportServices.h"
#include "core/dmDrukZq.h"
#include "core/dmSprawZq_DW.h"
#include "core/ui/Adresat.h"
#include "core/ui/BledyZq.h"
#include "core/ui/CloseMenu.h"
#include "core/ui/InputControls.h"
#include "core/ui/ReportFormEscape.h"
#include "core/ui/ReportFormFocus.h"
#include "core/ui/ReportDialogs.h"
#include "core/ui/ReportFormCommands.h"
#include "core/ui/ReportFormRegistry.h"
#include "forms/budget/BudgetGates.h"
#include "forms/budget/ClassificationEntry.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTableModel.h"
#include "platform/report/ui/ReportPreviewDialog.h"
#include "shell/AppConfig.h"
#include "shell/PeriodHelpers.h"
#include "shell/ReportDates.h"
#include "shell/dmMainZq.h"
#include "shell/ui/HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellar {

namespace {

// A QPointer, so ActiveBudgetForm returns null once the last constructed form is destroyed.
QPointer<TfrmInpDWZq> g_active;

// One grid column: its field in the position table, the header title, the caption shown above the
// grid, and its width in pixels.
struct ColumnSpec
{
    const char *field;
    const char *title;
    const char *caption; // the paper form's column heading
    int width;
};

// The codes, the amount columns of the shared table, the remark marker.
QList<ColumnSpec> columnsFor(const QString &kind)
{
    const bool w = kind == QLatin1String("W");
    QList<ColumnSpec> c{
        {"DZIAL", "1", "Dział", 34},
        {"ROZDZIAL", "2", "Roz-\ndział", 46},
        {"PAR", "3", "Para-\ngraf", 30},
        {"PAR4", " ", "", 14},
    };
    // The short headings take narrower columns; the reliefs' heading needs three full lines.
    for (const AmountColumn &a : AmountColumnsOf(kind)) {
        const auto is = [&a](const char *f) { return qstrcmp(a.field, f) == 0; };
        // Width example: every expenditure amount column gets 104. For income, R8 gets 104, R3, R5
        // and R6 get 80, and every other amount column gets 86.
        c.append({a.field, a.number, a.caption, w || is("R8") ? 104 : is("R3") || is("R5") || is("R6") ? 80 : 86});
    }
    // The remark marker is always the last column, after the amounts.
    c.append({"JESTU", "U", "U", 20});
    return c;
}

// Each list is built once, on first use. Any kind other than "W" gets the income list.
const QList<ColumnSpec> &columnsOf(const QString &kind)
{
    static const QList<ColumnSpec> income = columnsFor(QStringLiteral("D"));
    static const QList<ColumnSpec> expenditure = columnsFor(QStringLiteral("W"));
    return kind == QLatin1String("W") ? expenditure : income;
}

QString configFile()
{
    return appConfig().ConfigFileName;
}

} // namespace

// Gated cells blank, error cells coloured, the remark marker olive.
class TfrmInpDWZq::Delegate : public ErrorCellDelegate
{
public:
    // Keeps the form so it can read the column fields, m_gated and the model while painting.
    Delegate(TfrmInpDWZq *form) : ErrorCellDelegate(form), m_form(form) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        ErrorCellDelegate::initStyleOption(option, index);
        const QString field = m_form->columnField(index.column());
        const QColor face = m_form->palette().color(QPalette::Button);
        // Base, text and highlight colours all become the button face, and the text is cleared. A
        // gated cell therefore looks blank even when it is selected.
        if (m_form->m_gated.contains(field)) {
            option->backgroundBrush = face;
            option->palette.setColor(QPalette::Text, face);
            option->palette.setColor(QPalette::HighlightedText, face);
            option->palette.setColor(QPalette::Highlight, face);
            option->text.clear();
        } else if (field == QLatin1String("JESTU")) {
            const int uwagi = m_form->m_model->columnOfField(QStringLiteral("JESTU"));
            Q_UNUSED(uwagi);
            const QString text = index.data(Qt::EditRole).toString();
            // Only a non-blank remark turns the marker cell olive. The text is cleared in both
            // cases, so the remark itself is never drawn in the grid.
            if (!text.trimmed().isEmpty()) {
                option->backgroundBrush = QColor(128, 128, 0);
                option->palette.setColor(QPalette::Text, QColor(128, 128, 0));
            }
            option->text.clear();
        }
    }

private:
    TfrmInpDWZq *m_form;
};

TfrmInpDWZq *ActiveBudgetForm()
{
    return g_active.data();
}

// The fourth m_path callback clears m_saveOnClose before close(), so closeEvent takes the branch
// that drops the editor and does not save.
TfrmInpDWZq::TfrmInpDWZq(const QString &kind, bool editable, bool preview, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_editable(editable), m_preview(preview),
      m_path(this, {[this] { return static_cast<TdtmSprawZq *>(m_store); }, [this] { return takeDate(); },
                    [this] { showReadAnew(); },
                    [this] {
                        m_saveOnClose = false;
                        close();
                    }})
{
    setObjectName(kind == QLatin1String("W") ? QStringLiteral("frmInpW2Zq") : QStringLiteral("frmInpD2Zq"));
    // StoreDW() must return a store here, because the table pointers below are taken from it
    // without a check.
    m_store = StoreDW();
    m_pos = kind == QLatin1String("W") ? &m_store->MemW2() : &m_store->MemD2();
    m_sums = kind == QLatin1String("W") ? &m_store->MemW2Sum() : &m_store->MemD2Sum();
    m_header = &m_store->MemSprawozd();
    // Paragraphs have four digits from the year "04" on (two-digit years before 2090).
    const int year = headerText(QStringLiteral("ROK")).toInt();
    // Example: ROK "05" gives 5, so four-digit paragraphs; "98" gives 98, so three-digit. An empty
    // header gives 0, also three-digit. Expenditure always uses four digits.
    const bool fourDigit = kind == QLatin1String("W") || (year >= 4 && year < 90);
    m_layout = kind == QLatin1String("W") ? BudgetLayout::expenditure() : BudgetLayout::income(fourDigit);
    // ChapterSums is built from m_layout, so it has to come after the layout is chosen.
    m_chapterSums = std::make_unique<ChapterSums>(*m_pos, *m_sums, m_layout);
    m_title = ReportTitle(kind, true);
    if (TdtmInpZq *inp = dtmInpZq())
        m_modified = inp->Modified;
    m_monthLock = ReadMonthLock(configFile(), kind);
    m_template =
        kind == QLatin1String("W") ? QStringLiteral("zq_frSprW.frf") : QStringLiteral("zq_frSprD.frf");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    InstallEscapeCancels(this);
    InstallKeysStayInFields(this);
    buildUi();
    // Runs after buildUi and after m_title is set, so the title gets its " *" mark and the "show
    // errors" button exists.
    SetModified(m_modified);
    m_report.setVariableHandler([](const QString &name, QVariant &value) { GetReportVariable(name, value); });
    if (TdtmDrukZq *print = dtmDrukZq())
        print->registerDataSets(m_report);
    m_report.registerDataSet(QStringLiteral("frDBDataSet2"), nullptr);
    // Every newly constructed form replaces the earlier one as the active form.
    g_active = this;
}

TfrmInpDWZq::~TfrmInpDWZq()
{
    // Harmless when closeEvent has already unhooked, because unhook returns early on an empty
    // connection list.
    unhook();
    // The empty target stops error navigation from reaching this form once it is gone.
    setErrorFieldTarget(m_kind, {});
}

QString TfrmInpDWZq::headerText(const QString &field) const
{
    // Returns an empty string while the header table is inactive or empty, so callers such as the
    // year parse get 0 and not an error.
    return m_header->isActive() && !m_header->isEmpty() ? m_header->fieldByName(field).asString() : QString();
}

bool TfrmInpDWZq::reportOpen() const
{
    return IsCurrentReportOpen();
}

bool TfrmInpDWZq::autoSum() const
{
    // Automatic summing is on only when the header's AutoSum field is exactly "T".
    return headerText(QStringLiteral("AutoSum")) == QLatin1String("T");
}

// --- building ----------------------------------------------------------------------------------------

void TfrmInpDWZq::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(3);
    // The toolbar comes first in the layout, then the version band, then the title row and the
    // grid content.
    root->addWidget(buildToolbar());
    root->addWidget(buildBand());

    auto *formTitle = new QLabel(this);
    formTitle->setObjectName(QStringLiteral("LblFormularz"));
    formTitle->setAlignment(Qt::AlignCenter);
    formTitle->setText(
        m_kind == QLatin1String("W")
            ? QStringLiteral("<b>Rb-28S</b> &nbsp; SPRAWOZDANIE Z WYKONANIA PLANU WYDATKÓW BUDŻETOWYCH "
                             "JEDNOSTKI SAMORZĄDU TERYTORIALNEGO")
            : QStringLiteral("<b>Rb-27S</b> &nbsp; SPRAWOZDANIE Z WYKONANIA PLANU DOCHODÓW BUDŻETOWYCH "
                             "JEDNOSTKI SAMORZĄDU TERYTORIALNEGO"));
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(formTitle, 1);
    // Kept in sight with the band collapsed: the operator must see a correction is shown.
    m_lblKor = new QLabel(this);
    m_lblKor->setObjectName(QStringLiteral("LblKor"));
    m_lblKor->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    titleRow->addWidget(m_lblKor);
    root->addLayout(titleRow);

    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildCaptions());
    // The grid carries the kind as a property; kParagraphKindProperty holds that kind for the
    // paragraph codes.
    m_grid = new TInpGrid(content);
    m_grid->setObjectName(m_kind == QLatin1String("W") ? QStringLiteral("GridW") : QStringLiteral("GridD"));
    m_grid->setProperty(kParagraphKindProperty, m_kind);
    m_model = new MemTableModel(m_pos, this);
    QList<MemTableModel::Column> columns;
    for (const ColumnSpec &c : columnsOf(m_kind))
        columns << MemTableModel::Column{QString::fromLatin1(c.field),
                                         QString::fromUtf8(c.title),
                                         QLatin1String(c.field) == QLatin1String("JESTU"),
                                         {}};
    // The model columns are appended in the same order as columnsOf, so a model column index is
    // also an index into the specs.
    m_model->setColumns(columns);
    SetFieldFormats(m_model, true);
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new Delegate(this));
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->verticalHeader()->setFixedWidth(14);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row numbers stay whole as the rows grow past 9, 99...: the columns move with them.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, signal, this, &TfrmInpDWZq::fitRowNumbers);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmInpDWZq::fitRowNumbers);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->horizontalHeader()->setFixedHeight(20);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                            QAbstractItemView::EditKeyPressed);
    m_grid->installEventFilter(this);
    // A row left with a gap in its codes is normally refused. The lambda below only softens that
    // for a new row that still holds just what the form proposed.
    SetRowGapCheck(m_grid, [this](MemTable &row) {
        RowGap gap = ClassificationGap(row, m_layout.fourDigit, m_savedDzial);
        // The chapter proposed on entering its column is nothing typed either: a new row holding
        // only the proposed division and chapter goes as one holding the division alone.
        auto code = [&row](const char *f) {
            const MemField field = row.findField(QString::fromLatin1(f));
            return field.isValid() ? field.asString() : QString();
        };
        // Example: inserting a row and reaching PAR with DZIAL and ROZDZIAL still equal to
        // m_savedDzial and m_savedRozdzial, no PAR4, no amounts and no remark. The gap is then
        // marked blank, so the row counts as empty.
        if (!gap.blank && row.state() == MemTable::State::Insert && gap.field == QLatin1String("PAR") &&
            code("DZIAL") == m_savedDzial && code("ROZDZIAL") == m_savedRozdzial && code("PAR4").isEmpty() &&
            !RowHoldsAmounts(row) && code("UWAGI").trimmed().isEmpty())
            gap.blank = true;
        return gap;
    });
    m_grid->setNewRowColumn(0); // a new row starts at its division
    const QList<ColumnSpec> &specs = columnsOf(m_kind);
    for (int i = 0; i < specs.size(); ++i)
        m_grid->setColumnWidth(i, specs[i].width);
    FitAmountColumns(m_grid);
    col->addWidget(m_grid, 1);
    col->addWidget(m_computedPanel = buildSumPanel(false));
    col->addWidget(m_enteredPanel = buildSumPanel(true));

    // Only the income form puts its content in a scroll area, with a minimum width of 820. The
    // expenditure content goes straight into the layout.
    if (m_kind == QLatin1String("D")) {
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("ScrollBox1"));
        m_scroll->setWidget(content);
        m_scroll->setWidgetResizable(true);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setMinimumWidth(820);
        root->addWidget(m_scroll, 1);
    } else {
        root->addWidget(content, 1);
    }
    root->addWidget(buildBottom());

    m_grid->setCodeListName(QStringLiteral("RXLook"));
    // Runs after the code list name is set on the grid.
    declareCodeColumns();

    // The grid moves, posts and keeps its cursor on the record; the form checks the codes of a column
    // left in the same row and shows the row.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // Leaving a column within the same row checks that column's codes before the new
                // column is entered.
                if (previous.isValid() && current.isValid() && previous.row() == current.row() &&
                    previous.column() != current.column())
                    GridColExit(previous.column());
                // A list opened over the cell left: it is answered first.
                if (m_grid->codeListOpen()) {
                    m_grid->viewport()->update();
                    m_grid->horizontalHeader()->viewport()->update();
                    refreshRowCodes();
                    return;
                }
                // A column is entered when the column changed or there was no previous cell.
                // Moving between rows in the same column does not enter it again.
                if (current.isValid() && (previous.column() != current.column() || !previous.isValid()))
                    GridColEnter(current.column());
                refreshCurrentRow();
            });
    connect(m_model, &MemTableModel::currentRowChanged, this, [this](int row) {
        // Row changes reported by the model outside its range are ignored.
        if (row >= 0 && row < m_model->rowCount())
            refreshCurrentRow();
    });
    // Comes last because it positions the captions and panels from the finished grid's column
    // widths.
    layoutColumns();
    resize(m_kind == QLatin1String("W") ? 870 : 860, 640);
}

QWidget *TfrmInpDWZq::buildToolbar()
{
    auto *bar = new QWidget(this);
    auto *l = new QHBoxLayout(bar);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    m_btnZamknij = new QToolButton(bar);
    m_btnZamknij->setObjectName(m_kind == QLatin1String("W") ? QStringLiteral("ToolbarButton971")
                                                             : QStringLiteral("BtnZamknij"));
    m_btnZamknij->setText(QStringLiteral("&Zamknij"));
    m_btnZamknij->setPopupMode(QToolButton::MenuButtonPopup);
    // The close menu is built from the store. Just before it shows, the store is given this form
    // and its m_saveOnClose flag as the close target.
    m_btnZamknij->setMenu(CreateCloseMenu(*m_store, m_btnZamknij));
    connect(m_btnZamknij->menu(), &QMenu::aboutToShow, this,
            [this] { m_store->SetCloseTarget(this, &m_saveOnClose); });
    // A plain click on the button closes through closeEvent, so it saves like the window's own
    // close button.
    connect(m_btnZamknij, &QToolButton::clicked, this, &QDialog::close);

    m_btnDrukuj = new QToolButton(bar);
    m_btnDrukuj->setObjectName(QStringLiteral("tbtnDrukuj"));
    m_btnDrukuj->setText(QStringLiteral("&Drukuj"));
    m_btnDrukuj->setToolTip(QStringLiteral("Podgląd wydruku sprawozdania"));
    m_btnDrukuj->setPopupMode(QToolButton::MenuButtonPopup);
    m_printMenu = new QMenu(m_btnDrukuj);
    m_printMenu->setObjectName(QStringLiteral("PrintMenu"));
    QAction *a = m_printMenu->addAction(QStringLiteral("Podgląd wydruku/wydruk sprawozdania"), this,
                                        [this] { RunCommand([this] { PrintReport(false); }); });
    a->setToolTip(QStringLiteral("Podgląd wydruku, opcjonalnie wydruk sprawozdania..."));
    m_printMenu->addAction(QStringLiteral("Podgląd wydruku/wydruk sprawozdania z sum. wg par."), this,
                           [this] { RunCommand([this] { PrintByParagraph(); }); });
    a = m_printMenu->addAction(QStringLiteral("Eksportuj sprawozdanie do formatu CSV"), this,
                               [this] { RunCommand([this] { PrintReport(true); }); });
    a->setToolTip(QStringLiteral("Zapis sprawozdania w formatcie CSV w wybranym katalogu..."));
    // The action is kept in m_excel. It exports the store for this form's kind.
    m_excel = m_printMenu->addAction(QStringLiteral("Eksportuj raport do Excela"), this,
                                     [this] { RunCommand([this] { ExportExcelClick(this, *m_store, m_kind); }); });
    m_excel->setObjectName(QStringLiteral("ExcelExport"));
    m_printMenu->setToolTipsVisible(true);
    m_btnDrukuj->setMenu(m_printMenu);
    connect(m_btnDrukuj, &QToolButton::clicked, this, [this] { RunCommand([this] { PrintReport(false); }); });

    auto button = [bar](const char *name, const QString &text, const QString &hint) {
        auto *b = new QPushButton(text, bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setAutoDefault(false);
        return b;
    };
    m_btnWeryfikuj = button("BtnWeryfikuj", QStringLiteral("Weryfikacja"),
                            QStringLiteral("Weryfikacja wprowadzonego sprawozdania") + kSavesHint);
    connect(m_btnWeryfikuj, &QPushButton::clicked, this, [this] { RunCommand([this] { BtnWeryfikujClick(); }); });
    m_btnShowE = new QToolButton(bar);
    m_btnShowE->setObjectName(QStringLiteral("BtnShowE"));
    m_btnShowE->setText(QStringLiteral("!"));
    m_btnShowE->setCheckable(true);
    m_btnShowE->setToolTip(QStringLiteral("Pokaż błędy"));
    connect(m_btnShowE, &QToolButton::toggled, this, [this](bool on) {
        // Unchecking only hides the marks. It needs no save, so it skips m_path.
        if (!on) {
            BtnShowEToggled(false);
            return;
        }
        // Showing the marks saves and checks: a refused open edit keeps the button up.
        m_path.runToggle(m_btnShowE, false, [this] { BtnShowEToggled(true); });
    });
    m_btnZakoncz = button("BtnZakoncz", QStringLiteral("Zatwierdź"),
                          QStringLiteral("Zakończenie wprowadzania danych do sprawozdania") + kSavesHint);
    connect(m_btnZakoncz, &QPushButton::clicked, this, [this] { RunCommand([this] { BtnZakonczClick(); }); });
    m_btnKor = button("BtnKor", QStringLiteral("Korekta"),
                      QStringLiteral("Generuj sprawozdanie korygujące") + kSavesHint);
    connect(m_btnKor, &QPushButton::clicked, this, [this] { RunCommand([this] { BtnKorClick(); }); });
    m_btnUsun = button("btnUsunSpr", QStringLiteral("Usuń"), QStringLiteral("Usuń niewysłane sprawozdanie"));
    connect(m_btnUsun, &QPushButton::clicked, this, [this] { RunCommand([this] { btnUsunSprClick(); }); });

    // The navigator gets the table through a callback, plus actions to post, repaint, refocus and
    // take the open edit. The three empty slots leave those actions unset.
    m_navigator = CreateTableNavigator(bar, [this] { return m_pos; },
                                       {[this] { PostPending(); }, [this] { m_grid->viewport()->update(); },
                                        [this] { m_grid->setFocus(); }, {}, {}, {},
                                        [this] { return TakeOpenEdit(); }});

    m_switch = new QToolButton(bar);
    m_switch->setObjectName(QStringLiteral("RxSwitch1"));
    m_switch->setText(QStringLiteral("\u03a3 ręcznie"));
    m_switch->setCheckable(true);
    m_switch->setToolTip(QStringLiteral("Sumuj ręcznie"));
    // ApplyEditState raises m_applyingState while it sets this button's state from the header.
    connect(m_switch, &QToolButton::toggled, this, &TfrmInpDWZq::RxSwitch1Toggled);
    m_recomputeAll = new QToolButton(bar);
    m_recomputeAll->setObjectName(QStringLiteral("RxSpeedButton1"));
    m_recomputeAll->setText(QStringLiteral("\u03a3"));
    m_recomputeAll->setToolTip(QStringLiteral("Przelicz liczby kontrolne\r\ni sumy dla całego sprawozdania"));
    connect(m_recomputeAll, &QToolButton::clicked, this, [this] { RunCommand([this] { RxSpeedButton1Click(); }); });
    auto *sortD = new QToolButton(bar);
    sortD->setObjectName(QStringLiteral("BtnSortD"));
    sortD->setText(QStringLiteral("DRP"));
    sortD->setToolTip(QStringLiteral("Uporządkowanie wg\r\nDział Rozdział Paragraf"));
    connect(sortD, &QToolButton::clicked, this, [this] { RunCommand([this] { SortBy(false); }); });
    auto *sortP = new QToolButton(bar);
    sortP->setObjectName(QStringLiteral("BtnSortP"));
    sortP->setText(QStringLiteral("PDR"));
    sortP->setToolTip(QStringLiteral("Uporządkowanie wg\r\nParagraf Dział Rozdział "));
    connect(sortP, &QToolButton::clicked, this, [this] { RunCommand([this] { SortBy(true); }); });
    auto *metka = new QToolButton(bar);
    metka->setObjectName(QStringLiteral("ButtonMetka"));
    metka->setText(QStringLiteral("Metka"));
    metka->setToolTip(QStringLiteral("Metka sprawozdania ..."));
    connect(metka, &QToolButton::clicked, this, [this] { RunCommand([this] { ShowReportLabel(this, m_editable); }); });
    auto *info = new QToolButton(bar);
    info->setObjectName(QStringLiteral("BtnInfo"));
    info->setText(QStringLiteral("i"));
    info->setToolTip(QStringLiteral("Informacje o j.s.t."));
    connect(info, &QToolButton::clicked, this, [] { ShowUnitData(); });
    auto *help = new QToolButton(bar);
    help->setObjectName(QStringLiteral("SpeedButton1"));
    help->setText(QStringLiteral("?"));
    connect(help, &QToolButton::clicked, this,
            [] { ShowHelpTopic(kReportFormHelpTopic, true); });
    m_edDataS = new DateEdit(bar);
    m_edDataS->setObjectName(QStringLiteral("EdDataS"));
    m_edDataS->setToolTip(QStringLiteral("Data sporządzenia sprawozdania"));
    m_edDataS->installEventFilter(this);
    // Binds the date editor to the header's DAT_SKW field. ApplyEditState refreshes it and sets it
    // read-only.
    m_dateLink = new FieldLink(m_edDataS, m_header, QStringLiteral("DAT_SKW"));

    for (QWidget *w : std::initializer_list<QWidget *>{
             m_btnZamknij, m_btnDrukuj, m_btnWeryfikuj, m_btnShowE, m_btnZakoncz, m_btnKor, m_btnUsun,
             m_navigator, m_switch, m_recomputeAll, sortD, sortP, metka, info, help})
        l->addWidget(w);
    l->addStretch();
    l->addWidget(new QLabel(QStringLiteral("Data sprawozdania"), bar));
    l->addWidget(m_edDataS);
    return bar;
}

QWidget *TfrmInpDWZq::buildCaptions()
{
    m_captions = new QWidget;
    m_captions->setObjectName(QStringLiteral("PanelNaglowek"));
    // The same 46-pixel height is used for each caption label in layoutColumns.
    m_captions->setFixedHeight(46);
    for (const ColumnSpec &c : columnsOf(m_kind)) {
        auto *label = new QLabel(QString::fromUtf8(c.caption), m_captions);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setFrameShape(QFrame::Box);
        QFont f = label->font();
        // The captions use 80% of the label's default point size so the wrapped headings fit the
        // column widths.
        f.setPointSizeF(f.pointSizeF() * 0.8);
        label->setFont(f);
        m_captionLabels << label;
    }
    return m_captions;
}

// Builds one row of sum editors that sit under the grid. The computed row shows the sum table's
// "A"-prefixed fields read-only; the entered row is bound to the plain fields. Example: for R3 the
// computed editor shows AR3 and the entered one edits R3.
QWidget *TfrmInpDWZq::buildSumPanel(bool entered)
{
    auto *panel = new QWidget;
    panel->setObjectName(entered ? QStringLiteral("PanelSumRecznie") : QStringLiteral("PanelSumWyliczone"));
    panel->setFixedHeight(24);
    auto *label = new QLabel(entered ? QStringLiteral("wpis.") : QStringLiteral("wylicz."), panel);
    label->setToolTip(entered ? QStringLiteral("Sumy wpisane ze sprawozdania")
                              : QStringLiteral("Sumy wyliczone"));
    label->setObjectName(QStringLiteral("Label"));
    QList<QLineEdit *> &edits = entered ? m_enteredEdits : m_computedEdits;
    // The first editor holds the chapter's control number (PAR). One editor per amount column of
    // the layout follows it.
    QStringList fields{QStringLiteral("PAR")};
    fields << m_layout.amounts;
    for (const QString &f : fields) {
        auto *e = new QLineEdit(panel);
        const QString stored = entered ? f : QLatin1Char('A') + f;
        const QString name = entered ? (m_kind == QLatin1String("W") ? QStringLiteral("Ed_") + f
                                                                     : QStringLiteral("EdSum_") + f)
                                     : QStringLiteral("Ed_A") + f;
        e->setObjectName(name);
        // The "field" property is how layoutColumns, sumEdit, refreshSums and ApplyEditState find
        // the column an editor belongs to.
        e->setProperty("field", f);
        e->setAlignment(Qt::AlignRight);
        e->setToolTip(f == QLatin1String("PAR") ? QStringLiteral("Liczba kontrolna rozdziału")
                                                : QStringLiteral("Suma rozdziału"));
        if (entered) {
            // The chapter's control number is a sum of its codes: digits only, typed or pasted.
            if (f == QLatin1String("PAR"))
                e->setValidator(new ControlNumberValidator(e, false));
            FieldLink *link = f == QLatin1String("PAR") ? new FieldLink(e, m_sums, stored)
                                                        : BindAmountEdit(e, m_sums, stored);
            // No chapter, no sum: typed there it would make a sum row of no chapter.
            link->setNeedsRecord(true);
            // Registered with m_path so the form's commands take in what is open in this editor.
            m_path.registerField(link);
            // Taken into its chapter's row at once; one refused stays unwritten, as typed.
            connect(link, &FieldLink::written, this, [this] {
                // Posts the sum table as soon as the link writes, under a named table operation,
                // so a refused value leaves the table out of editing.
                RunTableOperation([this] {
                    if (m_sums->isEditing())
                        m_sums->post();
                }, QStringLiteral("budget.sumAmount"));
            });
        } else {
            e->setReadOnly(true);
            QPalette p = e->palette();
            p.setColor(QPalette::Base, QColor(0xf0, 0xf0, 0xe0));
            e->setPalette(p);
            // The control-number editor is left out of amount fitting, since it holds a code sum
            // and not an amount.
            if (f != QLatin1String("PAR"))
                FitAmountField(e);
        }
        edits << e;
    }
    if (entered) {
        // Only the entered panel has the copy button. m_copySums stays null otherwise, which
        // layoutColumns checks.
        m_copySums = new QToolButton(panel);
        m_copySums->setObjectName(QStringLiteral("RxSpeedButton2"));
        m_copySums->setText(QStringLiteral("\u21e9"));
        m_copySums->setToolTip(
            QStringLiteral("Kopiuj wyliczone liczby kontrolne i sumy \r\ndla bieżącego rozdziału"));
        connect(m_copySums, &QToolButton::clicked, this, [this] { RunCommand([this] { RxSpeedButton2Click(); }); });
    }
    return panel;
}

QWidget *TfrmInpDWZq::buildBottom()
{
    auto *bottom = new QWidget(this);
    auto *l = new QHBoxLayout(bottom);
    l->setContentsMargins(0, 0, 0, 0);
    m_uwagi = new QPlainTextEdit(bottom);
    m_uwagi->setObjectName(QStringLiteral("Uwagi"));
    m_uwagi->setFixedHeight(44);
    m_uwagi->setToolTip(m_kind == QLatin1String("W")
                            ? QStringLiteral("Uwagi do aktualnego wiersza\r\nsprawozdania o wydatkach.")
                            : QStringLiteral("Uwagi do aktualnego wiersza \r\nsprawozdania o dochodach"));
    // The current row's remark is a field of the form's one list, taken by every command.
    auto *remark = new FieldLink(m_uwagi, m_pos, QStringLiteral("UWAGI"));
    remark->setNeedsRecord(true);
    m_path.registerField(remark);
    l->addWidget(m_uwagi, 1);
    auto *current = new QLabel(QStringLiteral("<u>Bieżący wiersz</u>"), bottom);
    current->setObjectName(m_kind == QLatin1String("W") ? QStringLiteral("Label4")
                                                        : QStringLiteral("Label8"));
    current->setCursor(Qt::PointingHandCursor);
    current->installEventFilter(this);
    l->addWidget(current);
    // The order of these four boxes must match the field order in refreshRowCodes, which fills
    // them by index.
    for (const char *name : {"EdDzial", "EdRozdzial", "EdPar", "EdPar4"}) {
        auto *e = new QLineEdit(bottom);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        // The PAR4 box is narrow (20) because it holds a single digit. The others are 52 wide.
        e->setFixedWidth(name == std::string_view("EdPar4") ? 20 : 52);
        // Only the income form watches these boxes through the event filter.
        if (m_kind == QLatin1String("D"))
            e->installEventFilter(this);
        m_rowCodes << e;
        l->addWidget(e);
    }
    m_btnIsU = CreateRemarksButton(bottom);
    m_btnIsU->setObjectName(QStringLiteral("btnIsU"));
    connect(m_btnIsU, &QAbstractButton::clicked, this, [this] { RunCommand([this] { ShowRowRemark(); }); });
    l->addWidget(m_btnIsU);
    return bottom;
}

QWidget *TfrmInpDWZq::buildBand()
{
    const ReportChoiceBand band = CreateReportChoiceBand(this);
    m_band = band.box;
    m_bandBody = band.body;
    QVBoxLayout *outer = band.layout;
    auto *l = new QHBoxLayout(m_bandBody);
    l->setContentsMargins(0, 0, 0, 0);
    // The year and the name of the period in work.
    auto *period = new QVBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("Rok sprawozdawczy"), m_bandBody));
    auto *year = new QLineEdit(FullYear(headerText(QStringLiteral("ROK"))), m_bandBody);
    year->setObjectName(QStringLiteral("EdRok"));
    year->setReadOnly(true);
    year->setFocusPolicy(Qt::NoFocus);
    // Room for five zero digits plus 12 pixels of margin.
    year->setFixedWidth(year->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    period->addWidget(year);
    // Named as the main window names the period ("II kwartał", "Marzec").
    auto *name = new QLineEdit(PeriodName(headerText(QStringLiteral("OKRES"))), m_bandBody);
    name->setObjectName(QStringLiteral("EdOkres"));
    name->setReadOnly(true);
    name->setFocusPolicy(Qt::NoFocus);
    // Sized to the longest month name, so every period name fits.
    name->setMinimumWidth(name->fontMetrics().horizontalAdvance(QStringLiteral("Październik")) + 12);
    period->addWidget(name);
    period->addStretch();
    l->addLayout(period);
    m_gridWybS = new QTableView(m_bandBody);
    m_gridWybS->setObjectName(QStringLiteral("GridWybS"));
    m_versions = new VersionChoice(m_gridWybS, m_header, this);
    m_gridWybS->setFixedHeight(96);
    m_gridWybS->verticalHeader()->setVisible(false);
    m_gridWybS->horizontalHeader()->setStretchLastSection(true);
    // A double click on a version acts like the Tak button.
    connect(m_gridWybS, &QTableView::doubleClicked, this, [this] { RunCommand([this] { BtnTakClick(); }); });
    l->addWidget(m_gridWybS, 1);
    auto *buttons = new QVBoxLayout;
    m_btnTak = new QPushButton(QStringLiteral("&Tak"), m_bandBody);
    m_btnTak->setObjectName(QStringLiteral("BtnTak"));
    connect(m_btnTak, &QPushButton::clicked, this, [this] { RunCommand([this] { BtnTakClick(); }); });
    auto *anuluj = new QPushButton(QStringLiteral("Anuluj"), m_bandBody);
    anuluj->setObjectName(QStringLiteral("BtnAnuluj"));
    connect(anuluj, &QPushButton::clicked, this, [this] { RunCommand([this] { BtnAnulujClick(); }); });
    buttons->addWidget(m_btnTak);
    buttons->addWidget(anuluj);
    l->addLayout(buttons);
    outer->addWidget(m_bandBody);
    // The band starts with its body hidden. showEvent collapses it again through
    // setBandExpanded(false).
    m_bandBody->setVisible(false);
    connect(m_band, &QGroupBox::toggled, this, [this](bool on) {
        // Opening the band saves: a refused open edit, or a save not stored, keeps it shut.
        if (on && m_shown) {
            if (!RunCommand([this] { setBandExpanded(true); }) && !m_bandBody->isVisible()) {
                // The uncheck happens with signals blocked, so undoing the check does not re-enter
                // this handler.
                const QSignalBlocker quiet(m_band);
                m_band->setChecked(false);
            }
            return;
        }
        setBandExpanded(on);
    });
    return m_band;
}

void TfrmInpDWZq::fitRowNumbers()
{
    QHeaderView *numbers = m_grid->verticalHeader();
    // The header is never narrower than its initial 14 pixels. Nothing is laid out again when the
    // width has not changed.
    const int width = qMax(14, numbers->sizeHint().width());
    if (width == numbers->width())
        return;
    numbers->setFixedWidth(width);
    layoutColumns();
}

// The grid is given an exact fixed width: row-number header, frame, every visible column, the
// vertical scroll bar and the frame again. The captions and both sum panels take that same width,
// so everything lines up.
void TfrmInpDWZq::layoutColumns()
{
    const int left = m_grid->verticalHeader()->width() + m_grid->frameWidth();
    int total = left;
    for (int i = 0; i < m_model->columnCount(); ++i)
        total += m_grid->isColumnHidden(i) ? 0 : m_grid->columnWidth(i);
    total += m_grid->verticalScrollBar()->sizeHint().width() + m_grid->frameWidth();
    m_grid->setFixedWidth(total);
    for (QWidget *w : {m_captions, m_computedPanel, m_enteredPanel})
        w->setFixedWidth(total);
    for (int i = 0; i < m_captionLabels.size(); ++i) {
        // Positions use the grid's column viewport positions, so hidden columns add nothing to the
        // offsets.
        const int x = left + m_grid->columnViewportPosition(i);
        m_captionLabels[i]->setGeometry(x, 0, m_grid->columnWidth(i), 46);
        m_captionLabels[i]->setVisible(!m_grid->isColumnHidden(i));
    }
    // The control number sits under the paragraph, each sum under its column.
    for (const QList<QLineEdit *> *edits : {&m_computedEdits, &m_enteredEdits}) {
        for (QLineEdit *e : *edits) {
            const QString f = e->property("field").toString();
            const int column = m_model->columnOfField(f);
            int x = left + m_grid->columnViewportPosition(column);
            int w = m_grid->columnWidth(column);
            if (f == QLatin1String("PAR")) {
                // The control number spans the columns at indexes 1 to 3. Example: for three-digit
                // income, column 3 (PAR4) is hidden and so measures 0, but column 2 was widened to
                // 30+14=44. The span is then 46+44=90, the same as 46+30+14.
                x = left + m_grid->columnViewportPosition(1);
                w = m_grid->columnWidth(1) + m_grid->columnWidth(2) + m_grid->columnWidth(3);
            }
            e->setGeometry(x, 1, w, 22);
        }
    }
    if (QLabel *l = m_computedPanel->findChild<QLabel *>(QStringLiteral("Label")))
        l->setGeometry(0, 1, left + m_grid->columnWidth(0), 22);
    if (QLabel *l = m_enteredPanel->findChild<QLabel *>(QStringLiteral("Label")))
        l->setGeometry(0, 1, left + m_grid->columnWidth(0) - 4, 22);
    if (m_copySums) {
        const int u = m_model->columnOfField(QStringLiteral("JESTU"));
        // The copy button sits over the remark-marker column, to the right of the amount sums.
        m_copySums->setGeometry(left + m_grid->columnViewportPosition(u), 1, 20, 22);
    }
}

QLineEdit *TfrmInpDWZq::sumEdit(const QString &field, bool entered) const
{
    // Returns null when no editor in the chosen row has that field.
    for (QLineEdit *e : entered ? m_enteredEdits : m_computedEdits)
        if (e->property("field").toString() == field)
            return e;
    return nullptr;
}

// --- showing and closing ------------------------------------------------------------------------------

void TfrmInpDWZq::showEvent(QShowEvent *event)
{
    // Everything here runs only on the first show. A form hidden and shown again is not hooked a
    // second time.
    if (!m_shown) {
        m_shown = true;
        CursorGuard hourglass;
        LoadReportTemplate(m_report, m_template);
        m_emptyMode = mayApproveEmpty(m_kind) ? 1 : 0;
        // Handlers are off while hooking and applying state, so the setup cannot run the hooks or
        // mark the report modified.
        setHandlersActive(false);
        hook();
        m_mayClose = hasReportRight(kRightClose);
        m_mayDelete = hasReportRight(kRightDelete);
        setBandExpanded(false);
        ApplyEditState();
        setHandlersActive(true);
        setErrorFieldTarget(m_kind, [this](const QString &field) { MoveToField(field); });
        m_grid->setFocus();
        if (m_model->rowCount() > 0)
            m_grid->setCurrentIndex(m_model->index(qMax(0, m_model->currentRow()), 0));
        // The computed row shows the current chapter from the start, stored sums or not.
        if (reportOpen())
            RecomputeChapterSum();
        // Set only at the end, so a form closed before it was ever shown does not try to save.
        m_saveOnClose = true;
    }
    QDialog::showEvent(event);
}

void TfrmInpDWZq::hook()
{
    // The previous hooks are kept whole so unhook can put them back exactly.
    m_keptHooks = m_pos->hooks();
    m_keptSumHooks = m_sums->hooks();
    MemTable::Hooks &h = m_pos->hooks();
    // Wraps a member handler so it does nothing while m_handlers is false.
    auto guarded = [this](void (TfrmInpDWZq::*method)(MemTable &)) {
        return [this, method](MemTable &t) {
            if (m_handlers)
                (this->*method)(t);
        };
    };
    h.beforeInsert = guarded(&TfrmInpDWZq::beforeInsert);
    h.onNewRecord = guarded(&TfrmInpDWZq::afterInsert);
    h.beforePost = guarded(&TfrmInpDWZq::beforePost);
    h.afterPost = [this](MemTable &) {
        if (m_handlers)
            SetModified(true);
    };
    // Deleting a row of a report that is not open raises OperationAborted from the hook.
    h.beforeDelete = [this](MemTable &) {
        if (m_handlers && !reportOpen())
            throw OperationAborted();
    };
    h.afterDelete = [this](MemTable &) {
        if (m_handlers)
            SetModified(true);
    };
    // An entered control number or sum is a change of the report in both forms.
    m_sums->hooks().afterPost = [this](MemTable &t) {
        if (m_keptSumHooks.afterPost)
            m_keptSumHooks.afterPost(t);
        if (m_handlers)
            SetModified(true);
    };
    // Every connection is kept. A non-empty list is also what done() and unhook take to mean
    // "hooked".
    m_connections << connect(m_pos, &MemTable::currentChanged, this, [this] { rowChanged(); });
    // A code changed in the row (typed, chosen from a list, emptied by Shift+Del) shows at once.
    m_connections << connect(m_pos, &MemTable::valueWritten, this, [this] {
        refreshRowCodes();
        applySumsTyping();
    });
    m_connections << connect(m_pos, &MemTable::stateChanged, this, [this] {
        refreshRowCodes();
        applySumsTyping();
    });
    m_connections << connect(m_pos, &MemTable::currentChanged, this, [this] { applySumsTyping(); });
    m_connections << connect(m_header, &MemTable::currentChanged, this, [this] { headerChanged(); });
    m_connections << connect(m_sums, &MemTable::currentChanged, this, [this] { refreshSums(); });
    m_connections << connect(m_sums, &MemTable::rowChanged, this, [this] { refreshSums(); });
    m_connections << connect(m_sums, &MemTable::reset, this, [this] { refreshSums(); });
    // A row that goes into editing while the remark editor has focus marks the report modified at
    // once.
    m_connections << connect(m_pos, &MemTable::stateChanged, this, [this] {
        if (m_pos->isEditing() && m_handlers && m_uwagi->hasFocus())
            SetModified(true);
    });
}

void TfrmInpDWZq::unhook()
{
    // An empty list means the form is not hooked or already unhooked, which makes repeated calls
    // harmless.
    if (m_connections.isEmpty())
        return;
    for (const QMetaObject::Connection &c : m_connections)
        disconnect(c);
    m_connections.clear();
    // The saved hooks go back only when StoreDW still returns this form's store, so a store that
    // has since changed is left untouched.
    if (StoreDW() == m_store) {
        m_pos->hooks() = m_keptHooks;
        m_sums->hooks() = m_keptSumHooks;
    }
}

void TfrmInpDWZq::setHandlersActive(bool on)
{
    // Checks run only while the handlers are on, the form is editable and the report is open.
    m_handlers = on;
    if (TdtmInpZq *inp = dtmInpZq())
        inp->ChecksEnabled = on && m_editable && reportOpen();
}

void TfrmInpDWZq::closeEvent(QCloseEvent *event)
{
    if (m_saveOnClose) {
        // A save not stored keeps the window; a refusal for a change made elsewhere closes or
        // reads anew, as the operator answered.
        if (!m_path.closeSaving([this] { return TakeOpenEdit(); }, [this] { return SaveAll(); })) {
            event->ignore();
            return;
        }
    } else {
        // Closed without saving: what is open in the cell goes unsaid with the rest.
        m_grid->dropEditor();
    }
    // Unhooks only once the close has been accepted.
    unhook();
    QDialog::closeEvent(event);
}

void TfrmInpDWZq::done(int result)
{
    // Every way out (the close menu, a deletion) goes through the closing step.
    if (isVisible() && !m_connections.isEmpty()) {
        // A fresh QCloseEvent starts accepted, so only an ignore() in closeEvent stops the close.
        QCloseEvent close;
        closeEvent(&close);
        if (!close.isAccepted())
            return;
    }
    QDialog::done(result);
}

// --- state -----------------------------------------------------------------------------------------

void TfrmInpDWZq::SetModified(bool value)
{
    m_modified = value;
    // A modified report shows " *" after its title.
    setWindowTitle(value ? m_title + QStringLiteral(" *") : m_title);
    // A change while errors are shown unchecks the button with its signals blocked and closes the
    // errors directly, so the marks never stay over changed data.
    if (value && m_btnShowE && m_btnShowE->isChecked()) {
        QSignalBlocker quiet(m_btnShowE);
        m_btnShowE->setChecked(false);
        m_btnShowE->setToolTip(QStringLiteral("Pokaż błędy"));
        if (TdtmInpZq *inp = dtmInpZq())
            inp->CloseErrors();
        m_grid->viewport()->update();
    }
}

void TfrmInpDWZq::ApplyEditState()
{
    const bool writable = m_editable && reportOpen();
    // The position table is read-only unless the form is editable and the report is open.
    m_pos->setReadOnly(!writable);
    m_gated =
        GatedColumns(m_kind, headerText(QStringLiteral("OKRES")), m_monthLock, currentReportContext().TYPWom);
    QList<MemTableModel::Column> columns;
    for (int i = 0; i < m_model->columnCount(); ++i) {
        MemTableModel::Column c = m_model->column(i);
        // Every column's read-only flag is recomputed: the remark marker always, plus every column
        // in m_gated.
        c.readOnly = c.field == QLatin1String("JESTU") || m_gated.contains(c.field);
        columns << c;
    }
    m_model->setColumns(columns);
    SetFieldFormats(m_model, true);
    m_grid->setColumnHidden(m_model->columnOfField(QStringLiteral("PAR4")), !m_layout.fourDigit);
    const QList<ColumnSpec> &specs = columnsOf(m_kind);
    for (int i = 0; i < specs.size(); ++i)
        m_grid->setColumnWidth(i, specs[i].width);
    if (!m_layout.fourDigit)
        m_grid->setColumnWidth(2, specs[2].width + specs[3].width);
    FitAmountColumns(m_grid);
    // A read-only form selects whole rows; a writable one selects single cells.
    m_grid->setSelectionBehavior(writable ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    for (FieldLink *link : fieldLinks())
        link->setReadOnly(!writable);
    applySumsTyping();
    // Sum editors for gated columns are hidden in both panels.
    for (QLineEdit *e : m_computedEdits + m_enteredEdits)
        e->setVisible(!m_gated.contains(e->property("field").toString()));
    m_dateLink->refresh();
    m_dateLink->setReadOnly(!writable);
    m_edDataS->setEnabled(writable);
    m_recomputeAll->setEnabled(writable);
    m_copySums->setEnabled(writable);
    updateButtons();
    m_applyingState = true;
    m_switch->setChecked(!autoSum());
    m_applyingState = false;
    // The entered sums panel shows only in manual summing. The switch is checked exactly when
    // AutoSum is not "T".
    m_enteredPanel->setVisible(!autoSum());
    // The tooltip names the mode that a click would switch to.
    m_switch->setToolTip(autoSum() ? QStringLiteral("Sumuj ręcznie") : QStringLiteral("Sumuj automatycznie"));
    if (TdtmInpZq *inp = dtmInpZq())
        inp->ChecksEnabled = m_handlers && writable;
    layoutColumns();
    refreshSums();
    refreshCurrentRow();
}

void TfrmInpDWZq::updateButtons()
{
    UpdateReportCommandButtons({m_btnUsun, m_btnKor, m_btnZakoncz, m_btnWeryfikuj, m_navigator, m_lblKor},
                               m_header, m_preview, m_editable, m_mayDelete, m_mayClose);
    m_switch->setEnabled(m_editable && reportOpen());
}

void TfrmInpDWZq::headerChanged()
{
    // Header changes before the first show are ignored, because the buttons are set up then.
    if (!m_shown)
        return;
    updateButtons();
}

void TfrmInpDWZq::refreshSums()
{
    for (QLineEdit *e : m_computedEdits) {
        const QString f = e->property("field").toString();
        const QString stored = QLatin1Char('A') + f;
        // An empty sum table blanks every computed editor.
        if (m_sums->isEmpty()) {
            e->clear();
        } else if (f == QLatin1String("PAR")) {
            e->setText(m_sums->fieldByName(stored).asString());
        } else {
            e->setText(AmountDisplayText(m_sums->fieldByName(stored).value(), true));
        }
    }
    // What each sum is, for a refusal of its size: in automatic summing the sums are the rows'.
    const QString chapter = m_sums->isEmpty() ? QString() : m_sums->fieldByName(QStringLiteral("ROZDZIAL")).asString();
    for (QLineEdit *e : std::as_const(m_enteredEdits)) {
        const QString f = e->property("field").toString();
        QString number = f;
        for (const AmountColumn &a : AmountColumnsOf(m_kind))
            if (f == QLatin1String(a.field))
                number = QString::fromUtf8(a.number);
        // Example: chapter 75023 in automatic summing gives "Suma rozdziału 75023 w kolumnie
        // <number>, wyliczona z kwot wierszy". The control number gets no subject.
        e->setProperty(kAmountSubjectProperty,
                       f == QLatin1String("PAR")
                           ? QString()
                           : QStringLiteral("Suma rozdziału %1 w kolumnie %2%3")
                                 .arg(chapter, number,
                                      autoSum() ? QStringLiteral(", wyliczona z kwot wierszy") : QString()));
    }
    // Refreshes every field link, the row's remark included, because all of them share the form's
    // one list.
    for (FieldLink *link : fieldLinks())
        link->refresh();
}

void TfrmInpDWZq::applySumsTyping()
{
    // A chapter typed anew into the row, not yet posted: the sums shown are still the old
    // chapter's, and a sum typed now would go there.
    const bool writable = m_editable && reportOpen();
    // Example: typing a new ROZDZIAL into a row that is not yet posted. The panel still shows the
    // old chapter's sums, so they stay read-only until the row is posted.
    const bool left = RowLeftItsDetails(*m_pos, *m_sums, QStringLiteral("DZIAL;ROZDZIAL"));
    for (FieldLink *link : fieldLinks())
        if (link->table() == m_sums)
            link->setReadOnly(!writable || left);
}

void TfrmInpDWZq::refreshRowCodes()
{
    // A new row being inserted into an empty table still shows its codes, because editing counts
    // as a row.
    const bool any = m_pos->isActive() && (!m_pos->isEmpty() || m_pos->isEditing());
    const char *fields[] = {"DZIAL", "ROZDZIAL", "PAR", "PAR4"};
    for (int i = 0; i < m_rowCodes.size(); ++i)
        m_rowCodes[i]->setText(any ? m_pos->fieldByName(QString::fromLatin1(fields[i])).asString()
                                   : QString());
}

void TfrmInpDWZq::refreshCurrentRow()
{
    refreshRowCodes();
    const bool any = m_pos->isActive() && !m_pos->isEmpty();
    const bool remark = any && !m_pos->fieldByName(QStringLiteral("UWAGI")).asString().trimmed().isEmpty();
    // The remarks button turns olive, like the grid marker, when the row has a non-blank remark.
    m_btnIsU->setColor(remark ? QColor(128, 128, 0) : palette().color(QPalette::Button));
    refreshSums(); // the remark with the sums: fields of the one list
}

void TfrmInpDWZq::rowChanged()
{
    refreshCurrentRow();
    // The chapter sum is recomputed only for a settled row of an open report with a header, and
    // only while the handlers are on.
    if (!m_handlers || m_pos->isEditing() || m_header->isEmpty() || !reportOpen())
        return;
    RecomputeChapterSum();
}

// --- opening ------------------------------------------------------------------------------------------

namespace {
void openBudgetForm(const QString &kind, bool preview)
{
    // An earlier form may have left these tables read-only through ApplyEditState. Both are made
    // writable before the new form applies its own state.
    if (StoreDW()) {
        StoreDW()->MemD2().setReadOnly(false);
        StoreDW()->MemW2().setReadOnly(false);
    }
    OpenReportForm(kind, preview, 0, [&](bool editable) {
        std::unique_ptr<TfrmInpDWZq> form;
        {
            // The busy cursor covers only the construction, not the modal run.
            CursorGuard hourglass;
            form = std::make_unique<TfrmInpDWZq>(kind, editable, preview);
        }
        // When the store renamed duplicate rows, the operator is warned and the form starts
        // modified, so the renamed rows are offered for saving.
        if (StoreDW() && StoreDW()->DuplicatesRenamed()) {
            showWarning(kDuplicatesWarning, QStringLiteral("budget.duplicates"));
            form->SetModified(true);
        }
        // Runs modally. When the callback returns, the unique_ptr destroys the form and its
        // destructor unhooks.
        form->exec();
    });
}
} // namespace

void OpenInpD2(bool preview)
{
    openBudgetForm(QStringLiteral("D"), preview);
}

void OpenInpW2(bool preview)
{
    openBudgetForm(QStringLiteral("W"), preview);
}

void InstallBudgetForms()
{
    // The int argument of the registered opener is ignored for both kinds.
    registerReportForm(QStringLiteral("D"), [](bool preview, int) { OpenInpD2(preview); });
    registerReportForm(QStringLiteral("W"), [](bool preview, int) { OpenInpW2(preview); });
    // The period comparison prints the unit's names as the forms' printouts do.
    TPorownajOkresyZq::SetReportVariables([](const QString &kind, const QString &name, QVariant &value) {
        QVariant answer;
        GetReportVariable(name, answer, kind);
        // An invalid answer returns false and leaves value untouched, so the caller can tell that
        // no value was given.
        if (!answer.isValid())
            return false;
        value = answer;
        return true;
    });
}

} // namespace pellar
