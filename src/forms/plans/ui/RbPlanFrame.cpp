#include "forms/plans/ui/RbPlanFrame.h"

#include "common/ui/DateEdit.h"
#include "common/ui/WaitWindow.h"
#include "core/ClassificationChecks.h"
#include "core/InpZq.h"
#include "core/ReportContext.h"
#include "core/ReportOpen.h"
#include "core/ReportRights.h"
#include "core/ReportServices.h"
#include "core/dmDrukZq.h"
#include "core/dmSprawZq_RB.h"
#include "core/ui/Adresat.h"
#include "core/ui/AmountEdit.h"
#include "core/ui/InputControls.h"
#include "core/ui/ReportDialogs.h"
#include "core/ui/ReportFormCommands.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTableModel.h"
#include "platform/report/ui/ReportPreviewDialog.h"
#include "shell/AppConfig.h"
#include "shell/dmMainZq.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellar {

namespace {

const QString kSaving = QStringLiteral("Proszę czekać - zapisywanie sprawozdania do bazy");
const QString kStoreLoadFailed = QStringLiteral(
    "Nie udało się wczytać wszystkich wierszy sprawozdania - jest pokazane tylko do odczytu.\r\n%1");

RbPlanFrameHook &frameHook()
{
    static RbPlanFrameHook hook;
    return hook;
}

bool tryRun(const std::function<void()> &f)
{
    return RunTableOperation(f, QStringLiteral("rbplan.table"));
}

// A grid's model: the cells of R1 on rows whose code begins with the sheet's prefix stay read-only
// (Rb-30 D.1, rows 300 to 303).
class RbGridModel : public MemTableModel
{
public:
    using MemTableModel::MemTableModel;
    QString r1ReadOnlyPrefix;
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = MemTableModel::flags(index);
        if (!r1ReadOnlyPrefix.isEmpty() && index.isValid() &&
            column(index.column()).field == QLatin1String("R1")) {
            const int par = columnOfField(QStringLiteral("PAR"));
            if (par >= 0 &&
                this->index(index.row(), par).data(Qt::EditRole).toString().startsWith(r1ReadOnlyPrefix))
                f &= ~Qt::ItemIsEditable;
        }
        return f;
    }
};

// Cell colours: the remark marker olive, the fixed columns button-face, computed rows grey while
// the totals are automatic; amounts typed through the amount validator.
class RbCellDelegate : public QStyledItemDelegate
{
public:
    RbCellDelegate(RbPlanFrame *frame, QObject *parent) : QStyledItemDelegate(parent), m_frame(frame) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        const auto *model = qobject_cast<const MemTableModel *>(index.model());
        if (auto *line = qobject_cast<QLineEdit *>(editor); line && model) {
            const QString field = model->column(index.column()).field;
            if (field.startsWith(QLatin1Char('R')))
                line->setValidator(new AmountValidator(true, line, {}, Money::fromGrosze(kPlanAmountBound)));
            else if (field == QLatin1String("PAR"))
                line->setMaxLength(3);
            else if (field == QLatin1String("PAR4"))
                line->setMaxLength(1);
        }
        return editor;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto *model = qobject_cast<const MemTableModel *>(index.model());
        if (!model)
            return;
        const QString field = model->column(index.column()).field;
        auto cell = [&](const char *f) {
            const int c = model->columnOfField(QString::fromLatin1(f));
            return c >= 0 ? model->index(index.row(), c).data(Qt::EditRole).toString() : QString();
        };
        if (field == QLatin1String("UWAGI")) {
            option->text.clear();
            if (!model->index(index.row(), index.column()).data(Qt::EditRole).toString().trimmed().isEmpty())
                option->backgroundBrush = QBrush(QColor(128, 128, 0));
            return;
        }
        const bool fixedColumn = !(model->flags(index) & Qt::ItemIsEditable) &&
                                 (field == QLatin1String("KOD") || field == QLatin1String("PAR") ||
                                  field == QLatin1String("WYSZ"));
        const QString kod = cell("KOD");
        const bool computed = m_frame->autoSum() && model->columnOfField(QStringLiteral("WYSZ")) != -2 &&
                              !m_frame->sections().isDetail(model->table()) &&
                              m_frame->member().isComputed(kod, cell("PAR"), m_frame->okres());
        if (fixedColumn || computed ||
            (field.startsWith(QLatin1Char('R')) && !(model->flags(index) & Qt::ItemIsEditable) &&
             !model->table()->isReadOnly()))
            option->backgroundBrush = option->palette.button();
    }

private:
    RbPlanFrame *m_frame;
};

QLineEdit *readOnlyEdit(const QString &name, int width, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFixedWidth(width);
    e->setFocusPolicy(Qt::ClickFocus);
    return e;
}

} // namespace

RbPlanFrame::RbPlanFrame(const QString &kind, bool preview, QWidget *parent)
    : TFrmInpZq(parent), m_member(*RbPlanMemberOf(kind))
{
    setObjectName(QStringLiteral("frmInp") + kind + QStringLiteral("Zq"));
    Kind = kind;
    Preview = preview;
    Store = StoreRB();
    TemplateFile = m_member.templateFile;
    bool fourDigit = true;
    if (mainDataModuleExists())
        fourDigit = dtmMainZq().IsYear2004OrLater();
    else {
        const int yy = currentReportContext().ROK.toInt();
        fourDigit = yy >= 4 && yy < 90;
    }
    m_sections = std::make_unique<RbPlanSections>(m_member, fourDigit);
    m_sections->onChanged = [this](MemTable &t) { tableChanged(t); };
    m_sections->mayDelete = [] { return IsReportEditable(); };
    m_sections->checkParagraph = [](MemTable &rows, bool expenditure) { CheckParagraph(rows, expenditure); };
    resize(820, 640);

    auto *layout = new QVBoxLayout(CentralPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *plan = new QWidget(CentralPanel());
    plan->setObjectName(QStringLiteral("PanelPlan"));
    buildPlanPanel(plan);
    layout->addWidget(plan);
    m_pages = new QTabWidget(CentralPanel());
    m_pages->setObjectName(QStringLiteral("PCtrl"));
    layout->addWidget(m_pages, 1);
    for (const RbSheet &s : m_member.sheets)
        buildSheet(s);
    m_memo = new QPlainTextEdit(CentralPanel());
    m_memo->setObjectName(QStringLiteral("Uwagi"));
    m_memo->setFixedHeight(44);
    m_memo->setToolTip(QStringLiteral("Uwagi"));
    layout->addWidget(m_memo);
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { pageChanged(); });
    // A grid is left from its cell editor as from the grid itself: taken up at once when the keys
    // went to another field; when they went nowhere yet (a sheet turning hides the grid before it
    // shows the next), once the move is over.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (!old || m_taking || m_closing)
            return;
        for (QTableView *g : std::as_const(m_grids)) {
            if (old != g && !g->isAncestorOf(old))
                continue;
            if (now) {
                keysLeft(g);
            } else if (!m_leaving.contains(g)) {
                m_leaving.insert(g);
                QMetaObject::invokeMethod(this, [this, g] {
                    m_leaving.remove(g);
                    keysLeft(g);
                }, Qt::QueuedConnection);
            }
            return;
        }
    });

    rewireBaseButtons();
    // The printout also names the plan entry and the report date.
    frReport1().setVariableHandler([this](const QString &name, QVariant &value) {
        const RbPlanEntry e = planEntry();
        if (name == QLatin1String("dzial_plan"))
            value = e.DZIAL;
        else if (name == QLatin1String("rozdzial_plan"))
            value = e.ROZDZIAL;
        else if (name == QLatin1String("data_skw"))
            value = Header() && !Header()->isEmpty() ? Header()
                                                           ->fieldByName(QStringLiteral("DAT_SKW"))
                                                           .asDate()
                                                           .toString(QStringLiteral("yyyy-MM-dd"))
                                                     : QString();
        else
            GetReportVariable(name, value);
    });
    btnView()->setText(QStringLiteral("Podgląd"));
    btnView()->setToolTip(
        QStringLiteral("Podgląd wydruku sprawozdania - Powoduje zapis wprowadzonych zmian do bazy !"));
    ButtonUwagi()->setToolTip(m_member.remarksHint);
    ButtonUwagi()->setFocusPolicy(Qt::NoFocus);

    // Creation: automatic totals off until the header says otherwise.
    m_autoSum = true;
    SetAutoSum(false);
    if (TdtmInpZq *inp = dtmInpZq())
        m_unsaved = inp->Modified;
}

RbPlanFrame::~RbPlanFrame()
{
    unregisterField(m_memoLink);
    delete m_memoLink;
    if (TdtmInpZq *inp = dtmInpZq())
        inp->ChecksEnabled = false;
}

void RbPlanFrame::buildPlanPanel(QWidget *panel)
{
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    m_btnSumy = new QToolButton(panel);
    m_btnSumy->setObjectName(QStringLiteral("btnSumy"));
    m_btnSumy->setText(QStringLiteral("Σ"));
    m_btnSumy->setCheckable(true);
    m_btnSumy->setToolTip(QStringLiteral("Przelicz liczby kontrolne\r\ni sumy dla całego sprawozdania"));
    connect(m_btnSumy, &QToolButton::clicked, this, [this](bool on) {
        // A command as every other: the open cell taken first, refused it keeps the button as it was.
        commandPath().runToggle(m_btnSumy, m_autoSum, [this, on] { btnSumyClick(on); });
    });
    row->addWidget(m_btnSumy);
    row->addWidget(new QLabel(m_member.symbolLabel, panel));
    m_edVal1 = readOnlyEdit(QStringLiteral("Ed_TYPWom"), 60, panel);
    row->addWidget(m_edVal1);
    row->addWidget(new QLabel(QStringLiteral("Dział"), panel));
    m_edDzial = readOnlyEdit(QStringLiteral("Ed_DZIAL"), 50, panel);
    row->addWidget(m_edDzial);
    row->addWidget(new QLabel(QStringLiteral("Rozdział"), panel));
    m_edRozdzial = readOnlyEdit(QStringLiteral("Ed_ROZDZIAL"), 70, panel);
    row->addWidget(m_edRozdzial);
    row->addStretch();
}

QTableView *RbPlanFrame::makeGrid(const QString &name, MemTable *table, const RbSheet &sheet, bool detail,
                                  QWidget *parent)
{
    auto *own = new TInpGrid(parent);
    // A section's fixed rows are generated: no key adds or deletes one.
    own->setFixedRows(!detail);
    QTableView *grid = own;
    grid->setObjectName(name);
    // Section B's paragraphs are expenditure, the rest income, as their lookups are.
    grid->setProperty(kParagraphKindProperty,
                      sheet.name == QLatin1String("B") ? QStringLiteral("W") : QStringLiteral("D"));
    auto *model = new RbGridModel(table, grid);
    const bool sheetRows = !sheet.hasDetail();
    model->addColumn(QStringLiteral("KOD"), QStringLiteral("Kod"), true);
    model->addColumn(QStringLiteral("PAR"), sheetRows ? QStringLiteral("Symbol") : QStringLiteral("Paragraf"),
                     !detail);
    if (sheetRows)
        model->addColumn(QStringLiteral("WYSZ"), QStringLiteral("Wyszczególnienie"), true);
    if (detail)
        model->addColumn(QStringLiteral("PAR4"), QStringLiteral(" "));
    const QStringList fields{QStringLiteral("R1"), QStringLiteral("R4"), QStringLiteral("R5")};
    for (int i = 0; i < sheet.amountCaptions.size(); ++i)
        model->addColumn(fields.at(i), sheet.amountCaptions.at(i));
    const int u = model->addColumn(QStringLiteral("UWAGI"), QStringLiteral("U"), true);
    model->r1ReadOnlyPrefix = sheet.r1ReadOnlyPrefix;
    SetFieldFormats(model, true);
    grid->setModel(model);
    // A new paragraph row starts in its paragraph, whichever key made it.
    if (detail)
        own->setNewRowColumn(model->columnOfField(QStringLiteral("PAR")));
    grid->setItemDelegate(new RbCellDelegate(this, grid));
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->setVisible(false);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                          QAbstractItemView::EditKeyPressed);
    grid->setColumnWidth(0, 36);
    grid->setColumnWidth(1,
                         detail && sheet.name == QLatin1String("A") && !m_sections->fourDigit() ? 140 : 120);
    if (sheetRows)
        grid->setColumnWidth(2, 330);
    if (detail)
        grid->setColumnWidth(2, 24);
    for (int c = sheetRows ? 3 : (detail ? 3 : 2); c < u; ++c)
        grid->setColumnWidth(c, 130);
    grid->setColumnWidth(u, 22);
    FitAmountColumns(grid, true, Money::fromGrosze(kPlanAmountBound));
    if (detail && sheet.name == QLatin1String("A") && !m_sections->fourDigit())
        grid->setColumnHidden(2, true);
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    if (detail) {
        // The paragraph's list: F5 (in a grid without rows, the paragraph: Rb-30 makes the row
        // first, the others let the code chosen make it); sections A and B also on leaving an
        // unknown code. Esc after F5 goes one column to the left, not before the paragraph.
        CodeColumn paragraph;
        paragraph.applies = [this, own, table, sheetName = sheet.name](bool forced) {
            if (!forced)
                return IsReportEditable() && !Preview && m_sections->handlers() &&
                       own->objectName().size() == 5 &&
                       (sheetName == QLatin1String("A") || sheetName == QLatin1String("B")) &&
                       table->isEditing();
            if (!mayEdit() || table->isReadOnly())
                return false;
            if (!table->isEmpty() && !table->isEditing())
                table->edit();
            return true;
        };
        paragraph.escFloor = QStringLiteral("PAR");
        paragraph.dropWidth = -360; // half the grid: the names need room
        paragraph.startsEmptyGrid = true;
        paragraph.makesRow = m_member.kind == QLatin1String("RB30");
        DeclareParagraphColumns(
            own,
            [expenditure = sheet.name == QLatin1String("B")] {
                return expenditure ? QStringLiteral("W") : QStringLiteral("D");
            },
            paragraph);
        // A paragraph the dictionary lacks is refused as the post refuses it, with the cursor put
        // in the paragraph, where it is mended.
        SetRowGapCheck(grid, [expenditure = sheet.expenditure](MemTable &row) {
            return PlanParagraphGap(row, expenditure);
        });
    }
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, grid, model](const QModelIndex &current, const QModelIndex &previous) {
                if (current.row() != previous.row() && current.isValid())
                    model->setCurrentRow(current.row());
                if (previous.isValid() && current.column() != previous.column())
                    gridColumnLeft(grid);
                if (grid->currentIndex().isValid())
                    m_lastColumn = grid->currentIndex().column();
            });
    m_grids.insert(name, grid);
    m_gridSheet.insert(grid, sheet.name);
    return grid;
}

void RbPlanFrame::buildSheet(const RbSheet &sheet)
{
    auto *page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("TabSheet") + sheet.name);
    page->setToolTip(sheet.hint);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    if (sheet.hasDetail()) {
        auto *split = new QSplitter(Qt::Vertical, page);
        QTableView *detail = makeGrid(QStringLiteral("Grid") + sheet.name,
                                      m_sections->table(sheet.detailTableName()), sheet, true, split);
        QTableView *fixed = makeGrid(QStringLiteral("Grid") + sheet.name + QStringLiteral("1"),
                                     m_sections->table(sheet.fixedTableName()), sheet, false, split);
        split->addWidget(detail);
        split->addWidget(fixed);
        split->setStretchFactor(0, 3);
        split->setStretchFactor(1, 1);
        layout->addWidget(split);
        // The fixed rows are few and each of them counts: the lower grid is never shorter than they
        // need, up to a few more rows than any sheet has.
        auto fitFixedRows = [fixed] {
            const int rows = std::min(fixed->verticalHeader()->length(), 8 * fixed->verticalHeader()->defaultSectionSize());
            fixed->setMinimumHeight(fixed->horizontalHeader()->sizeHint().height() + rows + 2 * fixed->frameWidth() +
                                    fixed->horizontalScrollBar()->sizeHint().height());
        };
        connect(fixed->model(), &QAbstractItemModel::modelReset, this, fitFixedRows);
        connect(fixed->model(), &QAbstractItemModel::layoutChanged, this, fitFixedRows);
        connect(fixed->model(), &QAbstractItemModel::rowsInserted, this, fitFixedRows);
        connect(fixed->model(), &QAbstractItemModel::rowsRemoved, this, fitFixedRows);
        fitFixedRows();
        const bool a = sheet.name == QLatin1String("A");
        // Over its cell, yet no part of the grid: the keys in it have left the grid.
        auto *edit = new QLineEdit(page);
        edit->setObjectName(a ? QStringLiteral("editH") : QStringLiteral("editN"));
        edit->setFrame(false);
        // No more digits than the control row keeps: the field shows what is stored.
        edit->setMaxLength(m_sections->table(sheet.fixedTableName())->fieldByName(QStringLiteral("PAR")).size());
        // Pasted text too: what the field shows is a number it stores.
        edit->setValidator(new ControlNumberValidator(edit));
        edit->installEventFilter(this);
        const QString code = a ? QStringLiteral("H") : QStringLiteral("N");
        connect(edit, &QLineEdit::textEdited, this, [this, edit, code] { controlEditChanged(edit, code); });
        for (QScrollBar *bar : {fixed->verticalScrollBar(), fixed->horizontalScrollBar()})
            connect(bar, &QScrollBar::valueChanged, this, [this] { placeControlEdits(); });
        connect(fixed->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { placeControlEdits(); });
        if (auto *own = qobject_cast<TInpGrid *>(detail))
            own->setCodeListName(a ? QStringLiteral("RxLookA") : QStringLiteral("RxLookB"));
        (a ? m_editH : m_editN) = edit;
    } else {
        layout->addWidget(makeGrid(QStringLiteral("Grid") + sheet.name,
                                   m_sections->table(sheet.fixedTableName()), sheet, false, page));
    }
    m_sheetPages.insert(sheet.name, page);
    m_pages->addTab(page, sheet.caption);
}

void RbPlanFrame::rewireBaseButtons()
{
    // The commands of this form stop when the save before them was refused; like every command of
    // a report form they take the open cell or field first.
    auto rewire = [this](QAbstractButton *b, const std::function<void()> &f) {
        disconnect(b, &QAbstractButton::clicked, this, nullptr);
        connect(b, &QAbstractButton::clicked, this, [this, f] { RunCommand(f); });
    };
    rewire(BtnWeryfikuj(), [this] { BtnWeryfikujRbClick(); });
    rewire(BtnZakoncz(), [this] { BtnZakonczRbClick(); });
    rewire(btnUsunSpr(), [this] { btnUsunSprRbClick(); });
    rewire(BtnKor(), [this] { BtnKorClick(); });
    rewire(btnView(), [this] { BtnViewClick(); });
    rewire(ButtonUwagi(), [this] {
        if (m_lastGrid)
            m_lastGrid->setFocus();
        ShowPositionRemarks(Editable);
        if (m_lastGrid)
            m_lastGrid->viewport()->update();
    });
    rewire(ButtonMetka(), [this] {
        ShowReportLabel(this, Editable);
        // Not stored: the command's end settles a refusal, and the label stays to be saved again.
        static_cast<void>(SaveHeaderRb());
    });
    if (auto *anuluj = findChild<QPushButton *>(QStringLiteral("BtnAnuluj")))
        rewire(anuluj, [this] { BandCancel(); });
    if (auto *band = findChild<QGroupBox *>(QStringLiteral("BandWybS"))) {
        disconnect(band, &QGroupBox::toggled, this, nullptr);
        connect(band, &QGroupBox::toggled, this, [this, band](bool on) {
            if (on && !bandExpanded()) {
                // Opening the band saves: refused or not stored, it stays shut.
                if (!RunCommand([this] { BandExpand(); }) && !bandExpanded()) {
                    const QSignalBlocker block(band);
                    band->setChecked(false);
                }
            } else if (!on && bandExpanded()) {
                BandCancel();
            }
        });
    }
}

// The navigator acts on the detail table of the sheet shown.
MemTable *RbPlanFrame::NavigatorTable()
{
    const RbSheet *s = m_pages ? m_member.sheet(m_pages->currentWidget()->objectName().mid(8)) : nullptr;
    return s && s->hasDetail() ? m_sections->table(s->detailTableName()) : nullptr;
}

// --- show, close ---------------------------------------------------------------------------------

QString RbPlanFrame::okres() const
{
    MemTable *h = Header();
    return h && h->isActive() && !h->isEmpty() ? h->fieldByName(QStringLiteral("OKRES")).asString()
                                               : QString();
}

bool RbPlanFrame::mayEdit() const
{
    return Editable && !m_loadFailed && IsReportEditable();
}

RbPlanEntry RbPlanFrame::planEntry() const
{
    RbPlanEntry e;
    if (Store && Store->isPlanEntryOpen() && !Store->rxqrZqSprawPlan().isEmpty()) {
        MemTable &p = Store->rxqrZqSprawPlan();
        e.VAL1 = p.fieldByName(QStringLiteral("VAL1")).asString();
        e.DZIAL = p.fieldByName(QStringLiteral("DZIAL")).asString();
        e.ROZDZIAL = p.fieldByName(QStringLiteral("ROZDZIAL")).asString();
    }
    return e;
}

void RbPlanFrame::showPlanEntry()
{
    const RbPlanEntry e = planEntry();
    m_edVal1->setText(e.VAL1);
    m_edDzial->setText(e.DZIAL);
    m_edRozdzial->setText(e.ROZDZIAL);
}

void RbPlanFrame::showEvent(QShowEvent *event)
{
    const bool first = !event->spontaneous() && m_baseTitle.isEmpty();
    TFrmInpZq::showEvent(event);
    if (!first)
        return;
    if (!LoadReportTemplate(frReport1(), m_member.templateFile))
        TemplateFile.clear();
    m_baseTitle = windowTitle();
    m_lastColumn = 1;
    showPlanEntry();
    LoadSections(true);
    m_pages->setCurrentIndex(0);
    pageChanged();
    RefreshGridRow(grid(QStringLiteral("GridA1")));
    focusGrid(QStringLiteral("A"), QStringLiteral("GridA"));
    setUnsaved(m_unsaved);
    if (frameHook())
        frameHook()(*this);
}

bool RbPlanFrame::event(QEvent *event)
{
    const bool handled = TFrmInpZq::event(event);
    if (event->type() == QEvent::WindowActivate && m_sheetZeroed) {
        m_sheetZeroed = false;
        setUnsaved(true);
        showInformation(kSheetCZeroed, QStringLiteral("rbplan.sheetC"));
    }
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        placeControlEdits();
    return handled;
}

void RbPlanFrame::done(int result)
{
    if (m_closing)
        return;
    // A save not stored keeps the form open with what was typed; a version refused for a change
    // made elsewhere is read anew or the form closes, as the operator answered.
    if (SaveOnClose &&
        !commandPath().closeSaving([this] { return !Editable || TakeOpenEdit(); }, [this] { return SaveAll(); }))
        return;
    m_closing = true;
    SaveOnClose = false;
    TFrmInpZq::done(result);
}

void RbPlanFrame::closeEvent(QCloseEvent *event)
{
    event->ignore();
    done(QDialog::Rejected);
}

// --- loading and saving --------------------------------------------------------------------------

void RbPlanFrame::LoadSections(bool reload)
{
    MemTable &store = *Store->SourceOfKind(Kind);
    if (reload) {
        const bool readOnly = store.isReadOnly();
        store.setReadOnly(false);
        // Rows the store could not read must not be overwritten by a save of what it did read.
        m_loadFailed = !Store->LoadCurrentReport(Kind);
        store.setReadOnly(readOnly);
        if (m_loadFailed)
            showError(kStoreLoadFailed.arg(Store->lastErrorText()), QStringLiteral("rbplan.load"));
    }
    MemTable *h = Header();
    SetAutoSum(h && !h->isEmpty() &&
               h->fieldByName(QStringLiteral("AUTOSUM")).asString() == QLatin1String("T"));
    const int storeMode = Store->DuplicateMode();
    const bool editable = mayEdit();
    const RbPlanSections::LoadResult r = m_sections->load(store, okres(), editable);
    Store->setDuplicateMode(storeMode);
    m_sections->duplicateMode = 1;
    if (m_editH)
        m_editH->setText(m_sections->controlText(QStringLiteral("H")));
    if (m_editN)
        m_editN->setText(m_sections->controlText(QStringLiteral("N")));
    if (r.duplicates || Store->DuplicatesRenamed()) {
        Store->setDuplicatesRenamed(false);
        showWarning(kDuplicatesMarked, QStringLiteral("rbplan.duplicates"));
        setUnsaved(true);
    }
    // What the next save will drop is said once, while it can still be seen elsewhere.
    if (editable && !r.dropped.isEmpty())
        showInformation(kRowsNotShown.arg(r.dropped.join(QStringLiteral("\r\n"))),
                        QStringLiteral("rbplan.dropped"));
    m_sheetZeroed = r.sheetZeroed;
    if (m_sheetZeroed && isActiveWindow()) {
        m_sheetZeroed = false;
        setUnsaved(true);
        showInformation(kSheetCZeroed, QStringLiteral("rbplan.sheetC"));
    }
    UpdateControls();
    // Evaluated at every change of version, so a correction gets its totals at once.
    m_editableAtShow = IsReportEditable();
    if (m_editableAtShow)
        ComputeAllTotals();
    placeControlEdits();
}

bool RbPlanFrame::takeOpenCells()
{
    // A refused cell (also on a sheet turned away) stops here: said, with its text and the cursor.
    if (!CommitGridEditors(this))
        return false;
    const QScopedValueRollback quiet(m_taking, true);
    // Each row through its grid's one posting path: a new row lacking its paragraph is said and
    // kept with what was typed into it, never dropped without a word.
    for (QTableView *g : std::as_const(m_grids)) {
        MemTable *t = static_cast<MemTableModel *>(g->model())->table();
        auto *own = qobject_cast<TInpGrid *>(g);
        if (t->isEditing() && !(own ? own->postRow() : tryRun([t] { t->post(); })))
            return false;
    }
    for (MemTable *t : m_sections->tables()) {
        if (t->isEditing() && !tryRun([t] { t->post(); }))
            return false;
    }
    return true;
}

SaveOutcome RbPlanFrame::SaveSections(bool final)
{
    // A refusal of the form's own (a row lacking its code, a total beyond bounds) has been said.
    const SaveOutcome refused = SaveOutcome::failed(QString());
    // A cell refusing what it holds has said so once, and keeps the form.
    if (!CommitGridEditors(this))
        return refused;
    if (SaveOnClose && Editable && !CheckRowsBeingEntered(this))
        return refused;
    MemTable &store = *Store->SourceOfKind(Kind);
    PostWithoutBeforePost(&store, false);
    if (!Editable || m_loadFailed)
        return {};
    // Every open cell is taken and the sums counted anew before anything is written: a total
    // beyond the bounds stops the save with its one message, the stale sums are never stored.
    if (!takeOpenCells())
        return refused;
    if (m_unsaved && IsCurrentReportOpen() && !ComputeAllTotals())
        return refused;
    if (!m_unsaved)
        return {};
    // Nothing is posted or counted while the wait window holds the windows.
    const QScopedValueRollback quiet(m_taking, true);
    ShowWaitMessage(kSaving);
    struct Hide
    {
        ~Hide() { HideWaitMessage(); }
    } hide;
    m_sections->join(store);
    if (IsReportEditable() && SaveOnClose && !CheckReportBeforeSave()) {
        showRowOfStore(store);
        return refused;
    }
    // The rows, the header and NODATA in one commit.
    PostHeader();
    UpdateNoDataAndAutoSum(m_autoSum);
    const SaveOutcome saved = Store->SaveCurrentReportWithHeaders(Kind, final);
    if (saved.stored())
        setUnsaved(false);
    return saved;
}

void RbPlanFrame::ReportReadAnew()
{
    setUnsaved(false);
    LoadSections(false);
    TFrmInpZq::ReportReadAnew();
}

SaveOutcome RbPlanFrame::SaveHeaderRb()
{
    PostHeader();
    if (!Editable || !Store)
        return {};
    UpdateNoDataAndAutoSum(m_autoSum);
    // The base step writes NoData from the all-zero test; AUTOSUM stays as set above.
    return TFrmInpZq::SaveHeader();
}

void RbPlanFrame::setUnsaved(bool on)
{
    m_unsaved = on;
    if (!m_baseTitle.isEmpty())
        setWindowTitle(m_baseTitle + (on ? QStringLiteral(" *") : QString()));
}

// --- editability -----------------------------------------------------------------------------------

void RbPlanFrame::UpdateControls()
{
    const bool handlers = m_sections->handlers();
    m_sections->setHandlers(false);
    const bool e = mayEdit();
    const bool q4 = okres() == QLatin1String("4");
    UpdateButtons();
    for (QTableView *g : std::as_const(m_grids)) {
        const RbSheet *sheet = m_member.sheet(m_gridSheet.value(g));
        const bool editable = e && (!sheet || !sheet->editableOnlyQ4 || q4);
        auto *model = static_cast<MemTableModel *>(g->model());
        if (model->table()->isEditing())
            model->table()->cancel();
        model->table()->setReadOnly(!editable);
        g->setSelectionBehavior(editable ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
        g->setEditTriggers(editable ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                          QAbstractItemView::EditKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
        g->viewport()->update();
    }
    for (QLineEdit *edit : {m_editH, m_editN}) {
        if (edit)
            edit->setReadOnly(!e);
    }
    if (TdtmInpZq *inp = dtmInpZq())
        inp->ChecksEnabled = e;
    if (m_memoLink)
        m_memoLink->setReadOnly(!e);
    else
        m_memo->setReadOnly(!e);
    m_sections->setHandlers(handlers);
}

void RbPlanFrame::UpdateButtons()
{
    const bool open = IsCurrentReportOpen();
    const bool editable = IsReportEditable() && !m_loadFailed;
    const bool mayClose = hasReportRight(kRightClose);
    const bool mayDelete = hasReportRight(kRightDelete);
    if (Preview) {
        btnUsunSpr()->setVisible(false);
        BtnKor()->setVisible(false);
        BtnZakoncz()->setVisible(false);
    } else {
        btnUsunSpr()->setEnabled(mayDelete);
        BtnKor()->setEnabled(Editable && CanCreateCorrection());
        // Rb-33 approves an open report even when its plan entry lacks a code.
        const bool approvable = m_member.kind == QLatin1String("RB33") ? open : editable;
        BtnZakoncz()->setEnabled(approvable && mayClose && Editable);
    }
    DBNavigator1()->setEnabled(editable && Editable);
    if (m_btnSumy)
        m_btnSumy->setEnabled(editable && Editable);
    BtnWeryfikuj()->setText(editable && Editable ? QStringLiteral("Weryfikacja") : QStringLiteral("Błędy"));
    MemTable *h = Header();
    const int version =
        h && h->isActive() && !h->isEmpty() ? h->fieldByName(QStringLiteral("WERSJA")).asInteger() : 0;
    LblKor()->setText(QStringLiteral("Korekta ") + QString::number(version));
    LblKor()->setVisible(version > 0);
}

void RbPlanFrame::RefreshView()
{
    // The header's changes take the buttons' rule (not the close right alone).
    EdBl()->clear();
    UpdateButtons();
}

void RbPlanFrame::FocusFirstField()
{
    if (QTableView *g = grid(QStringLiteral("GridA")); g && isVisible())
        g->setFocus();
}

// --- totals --------------------------------------------------------------------------------------

bool RbPlanFrame::ComputeTotals(const QString &sheet)
{
    if (!Editable || m_loadFailed || !m_editableAtShow || !m_autoSum || !m_sections->handlers())
        return true;
    if (m_member.formulasOf(sheet).isEmpty() && m_sections->totalsGroup(sheet).size() == 1)
        return true;
    // Not while a row is being entered on any sheet: the recount would post it behind the
    // operator's back, past its grid (a refused paragraph then said on another sheet).
    for (MemTable *t : m_sections->tables()) {
        if (t->isEditing())
            return true;
    }
    // Nor while a cell of any sheet is open: the recount redraws the rows of every sheet and would
    // drop its text.
    for (QTableView *g : std::as_const(m_grids)) {
        QWidget *editor = g->indexWidget(g->currentIndex());
        if (editor && !editor->isHidden())
            return true;
    }
    QString error;
    if (!m_sections->computeTotals(planEntry(), okres(), m_sections->totalsGroup(sheet), &error)) {
        showError(error, QStringLiteral("rbplan.totals"));
        return false;
    }
    if (m_editH)
        m_editH->setText(m_sections->controlText(QStringLiteral("H")));
    if (m_editN)
        m_editN->setText(m_sections->controlText(QStringLiteral("N")));
    return true;
}

bool RbPlanFrame::ComputeAllTotals()
{
    QStringList done;
    for (const RbSheet &s : m_member.sheets) {
        if (done.contains(s.name))
            continue;
        done << m_sections->totalsGroup(s.name);
        if (!ComputeTotals(s.name))
            return false;
    }
    return true;
}

void RbPlanFrame::SetAutoSum(bool on)
{
    if (on != m_autoSum) {
        m_autoSum = on;
        const QColor colour = on ? palette().color(QPalette::Button) : palette().color(QPalette::Base);
        for (QLineEdit *e : {m_editH, m_editN}) {
            if (!e)
                continue;
            QPalette p = e->palette();
            p.setColor(QPalette::Base, colour);
            e->setPalette(p);
        }
        for (QTableView *g : std::as_const(m_grids))
            g->viewport()->update();
    }
    if (m_btnSumy)
        m_btnSumy->setChecked(on);
}

void RbPlanFrame::btnSumyClick(bool on)
{
    // The value of a cell still open counts in the sums, and is kept.
    if (on && !takeOpenCells()) {
        const QSignalBlocker quiet(m_btnSumy);
        m_btnSumy->setChecked(m_autoSum);
        return;
    }
    SetAutoSum(on);
    if (on) {
        ComputeAllTotals();
        setUnsaved(true);
    }
}

void RbPlanFrame::tableChanged(MemTable &table)
{
    setUnsaved(true);
    if (m_sections->isDetail(&table) && Header()) {
        MemTable &h = *Header();
        if (!h.isEmpty() && h.hasField(QStringLiteral("LastModify"))) {
            tryRun([&h] {
                h.edit();
                h.fieldByName(QStringLiteral("LastModify")).setValue(QDateTime::currentDateTime());
                PostWithoutBeforePost(&h, false);
            });
        }
    }
    // Taking rows in for a save or the sums: the caller counts them once, after the last.
    if (IsCurrentReportOpen() && !m_taking)
        if (const RbSheet *s = m_sections->sheetOf(&table))
            ComputeTotals(s->name);
}

namespace {
const char *const kUnstoredProperty = "unstoredControlNumber";
} // namespace

void RbPlanFrame::controlEditChanged(QLineEdit *edit, const QString &code)
{
    if (!m_sections->handlers())
        return;
    const RbSheet *s = m_member.sheet(code == QLatin1String("H") ? QStringLiteral("A") : QStringLiteral("B"));
    MemTable &fixed = *m_sections->table(s->fixedTableName());
    m_sections->setHandlers(false);
    const bool stored = StoreControlNumber(fixed, edit, code);
    m_sections->setHandlers(true);
    // Judged when the field is left: what it shows now is not what its row holds.
    edit->setProperty(kUnstoredProperty, !stored);
    if (stored)
        setUnsaved(true);
    if (IsCurrentReportOpen() && m_autoSum)
        ComputeTotals(s->name);
}

bool RbPlanFrame::takeControlEdits(QLineEdit *only)
{
    for (const auto &[edit, code] : {std::pair{m_editH, QStringLiteral("H")}, std::pair{m_editN, QStringLiteral("N")}}) {
        // Only a field whose typing was not stored: reading the row walks its table, which would
        // close an editor open in its grid.
        if (!edit || (only && edit != only) || edit->isReadOnly() || !m_sections->handlers() ||
            !edit->property(kUnstoredProperty).toBool())
            continue;
        edit->setProperty(kUnstoredProperty, false);
        const QString stored = m_sections->controlText(code);
        const QString typed = edit->text().trimmed();
        if (typed == stored.trimmed())
            continue;
        // Shown as stored before it is said: the message taking the focus leaves nothing to judge.
        edit->setText(stored);
        showError(kControlNumberNotStored.arg(typed, stored), QStringLiteral("rbplan.controlNumber"));
        return false;
    }
    return true;
}

// --- grids, keys and pages -------------------------------------------------------------------------

void RbPlanFrame::placeControlEdits()
{
    const QList<std::pair<QLineEdit *, QString>> edits{{m_editH, QStringLiteral("A")},
                                                       {m_editN, QStringLiteral("B")}};
    for (const auto &[edit, sheetName] : edits) {
        const RbSheet *s = m_member.sheet(sheetName);
        QTableView *g = grid(QStringLiteral("Grid") + sheetName + QStringLiteral("1"));
        if (!edit || !s || !g)
            continue;
        // Shown where its cell is in sight, cut to the grid's rows.
        const QRect cell = g->visualRect(g->model()->index(s->controlGridRow() - 1, 1));
        const QRect shown = cell.intersected(g->viewport()->rect());
        if (shown.isEmpty()) {
            edit->setVisible(false);
            continue;
        }
        edit->setGeometry(QRect(g->viewport()->mapTo(edit->parentWidget(), shown.topLeft()), shown.size()));
        edit->setVisible(true);
        edit->raise();
    }
}

void RbPlanFrame::pageChanged()
{
    QWidget *page = m_pages->currentWidget();
    if (!page)
        return;
    const QString sheetName = page->objectName().mid(8);
    QTableView *g = grid(QStringLiteral("Grid") + sheetName);
    bindMemo(g);
    if (g)
        m_lastGrid = g;
    const RbSheet *s = m_member.sheet(sheetName);
    DBNavigator1()->setVisible(s && s->hasDetail());
    placeControlEdits();
}

void RbPlanFrame::bindMemo(QTableView *g)
{
    unregisterField(m_memoLink);
    delete m_memoLink;
    m_memoLink = nullptr;
    m_memoGrid = g;
    if (!g)
        return;
    auto *model = static_cast<MemTableModel *>(g->model());
    m_memoLink = new FieldLink(m_memo, model->table(), QStringLiteral("UWAGI"));
    m_memoLink->setNeedsRecord(true);
    m_memoLink->setReadOnly(!mayEdit());
    // The sheet's remark is a field of the form as the others: every command takes it first.
    registerField(m_memoLink);
}

void RbPlanFrame::showRowOfStore(MemTable &store)
{
    if (store.isEmpty() || store.eof())
        return;
    const QString kod = store.fieldByName(QStringLiteral("KOD")).asString();
    const QString par = store.fieldByName(QStringLiteral("PAR")).asString();
    const QString par4 = store.fieldByName(QStringLiteral("PAR4")).asString();
    for (auto it = m_grids.cbegin(); it != m_grids.cend(); ++it) {
        auto *model = static_cast<MemTableModel *>(it.value()->model());
        MemTable *t = model->table();
        if (!m_sections->isDetail(t) || !t->hasField(QStringLiteral("KOD")))
            continue;
        const bool digit = t->hasField(QStringLiteral("PAR4"));
        const bool found = digit ? t->locate(QStringLiteral("KOD;PAR;PAR4"), QVariantList{kod, par, par4})
                                 : t->locate(QStringLiteral("KOD;PAR"), QVariantList{kod, par});
        if (found) {
            focusGrid(m_gridSheet.value(it.value()), it.key(), model->columnOfField(QStringLiteral("PAR")),
                      model->currentRow());
            return;
        }
    }
}

void RbPlanFrame::focusGrid(const QString &sheet, const QString &gridName, int column, int row)
{
    if (QWidget *page = m_sheetPages.value(sheet))
        m_pages->setCurrentWidget(page);
    QTableView *g = grid(gridName);
    if (!g)
        return;
    g->setFocus();
    m_lastGrid = g;
    if (column >= 0 && row >= 0) {
        g->setCurrentIndex(g->model()->index(row, column));
    } else if (!g->currentIndex().isValid() && g->model()->rowCount() > 0) {
        // The sheet starts in its first cell that takes a value, never on a code or a caption.
        int first = 0;
        while (first + 1 < g->model()->columnCount() &&
               (g->isColumnHidden(first) || !(g->model()->index(0, first).flags() & Qt::ItemIsEditable)))
            ++first;
        if (!(g->model()->index(0, first).flags() & Qt::ItemIsEditable))
            first = 1; // a version only looked at: rows are selected whole
        g->setCurrentIndex(g->model()->index(0, first));
    }
}

void RbPlanFrame::gridColumnLeft(QTableView *g)
{
    if (!IsReportEditable() || Preview || !m_sections->handlers())
        return;
    const QString sheet = m_gridSheet.value(g);
    if (IsCurrentReportOpen() && countsTotals(sheet) && postGridRow(g, false))
        ComputeTotals(sheet);
}

void RbPlanFrame::keysLeft(QTableView *g)
{
    if (m_taking || m_closing || !FocusLeftGrid(g))
        return;
    // A list dropped from the grid is a window of its own, yet part of the grid.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w == g)
            return;
    }
    gridLeft(g);
}

void RbPlanFrame::gridLeft(QTableView *g)
{
    // The keys are already elsewhere: a row its post would refuse waits, unsaid, for a move within
    // its grid or a command, which say why (nothing calls the keys back in the middle of a click).
    const QString sheet = m_gridSheet.value(g);
    if (!mayEdit() || !postGridRow(g, true))
        return;
    if (IsCurrentReportOpen() && countsTotals(sheet))
        ComputeTotals(sheet);
}

bool RbPlanFrame::countsTotals(const QString &sheet) const
{
    return Editable && !m_loadFailed && m_editableAtShow && m_autoSum && m_sections->handlers() &&
           (!m_member.formulasOf(sheet).isEmpty() || m_sections->totalsGroup(sheet).size() > 1);
}

bool RbPlanFrame::postGridRow(QTableView *g, bool gridLeft)
{
    auto *own = qobject_cast<TInpGrid *>(g);
    MemTable *t = static_cast<MemTableModel *>(g->model())->table();
    if (!own || !t->isEditing())
        return true;
    // A new row nothing was typed into goes with the grid left (the post drops it without a word);
    // within its row the cursor may still be on its way to the paragraph.
    const bool blank = gridLeft && ParagraphGap(*t).blank;
    if (m_sections->isDetail(t) && !blank && !postsQuietly(*t, m_gridSheet.value(g)))
        return false;
    // Counted once, after the post.
    const QScopedValueRollback counting(m_taking, true);
    return own->postRow();
}

bool RbPlanFrame::postsQuietly(MemTable &rows, const QString &sheet)
{
    // A row still being entered (its codes not all there, its list open) or one its post would
    // refuse (said when the row is left) waits: leaving a column says nothing.
    const TInpGrid *own = nullptr;
    for (auto it = m_gridSheet.cbegin(); it != m_gridSheet.cend() && !own; ++it) {
        auto *grid = qobject_cast<const TInpGrid *>(it.key());
        if (it.value() == sheet && grid && grid->codeList())
            own = grid;
    }
    if (!ParagraphGap(rows).message.isEmpty() || (own && own->codeListOpen()) || rows.wouldDuplicate())
        return false;
    TdtmSprawZq *store = CurrentReportStore();
    MemTable *dictionary = !store                       ? nullptr
                           : sheet == QLatin1String("B") ? &store->rxqrS_ParW()
                                                         : &store->rxqrS_ParD();
    return !dictionary || !dictionary->isActive() ||
           !dictionary
                ->lookup(QStringLiteral("PAR"), {rows.fieldByName(QStringLiteral("PAR")).asString()},
                         QStringLiteral("PAR"))
                .isNull();
}

bool RbPlanFrame::enterChain(QTableView *g)
{
    auto *own = qobject_cast<TInpGrid *>(g);
    const QModelIndex current = g->currentIndex();
    if (!own || !current.isValid() || current.column() != g->model()->columnCount() - 2)
        return false;
    const int last = g->model()->rowCount() - 1;
    const QList<GridEnterStep> chain = m_member.enterChain();
    const auto step = std::find_if(chain.cbegin(), chain.cend(), [&](const GridEnterStep &s) {
        return s.grid == g->objectName() && current.row() == (s.row < 0 ? last : s.row);
    });
    if (step == chain.cend())
        return false;
    // The value typed goes in first and the row is posted the grid's way; a refusal keeps the
    // cursor in its cell.
    if (!own->takeEditor() || !own->postRow())
        return true;
    if (grid(step->to))
        focusGrid(step->sheet, step->to);
    else if (auto *to = findChild<QWidget *>(step->to))
        to->setFocus();
    return true;
}

bool RbPlanFrame::gridKey(QTableView *g, QKeyEvent *event)
{
    auto *model = static_cast<MemTableModel *>(g->model());
    MemTable &t = *model->table();
    const bool editable = mayEdit() && !t.isReadOnly();
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ShiftModifier)) {
        if (!editable)
            return true;
        const QModelIndex current = g->currentIndex();
        if (!current.isValid() || !(model->flags(current) & Qt::ItemIsEditable))
            return true;
        const QString field = model->column(current.column()).field;
        tryRun([&] {
            model->setCurrentRow(current.row());
            if (!t.isEditing())
                t.edit();
            if (current.column() <= 2)
                t.fieldByName(field).clear();
            else
                t.fieldByName(field).setValue(Money());
        });
        g->viewport()->update();
        return true;
    }
    // The sheets' Enter chain: from the last amount of a section's last row to the next sheet.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && enterChain(g))
        return true;
    return GridKeyFilter(g, event, true);
}

bool RbPlanFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (auto *g = qobject_cast<QTableView *>(watched); g && m_gridSheet.contains(g))
            return gridKey(g, key);
        if (watched == m_editH || watched == m_editN) {
            const bool a = watched == m_editH;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (!takeControlEdits(static_cast<QLineEdit *>(watched)))
                    return true;
                const RbSheet *s = m_member.sheet(a ? QStringLiteral("A") : QStringLiteral("B"));
                focusGrid(s->name, QStringLiteral("Grid") + s->name + QStringLiteral("1"), 2,
                          s->controlGridRow() - 1);
                return true;
            }
            const QString text = key->text();
            if (!text.isEmpty() &&
                (text == QLatin1String(",") || text == QLatin1String(".") || text.at(0).isLetter()))
                return true;
        }
    }
    if (event->type() == QEvent::FocusOut && (watched == m_editH || watched == m_editN)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            takeControlEdits(static_cast<QLineEdit *>(watched));
    }
    if (event->type() == QEvent::FocusIn) {
        if (auto *g = qobject_cast<QTableView *>(watched); g && m_gridSheet.contains(g)) {
            m_lastGrid = g;
            // The remark shown is the one of the grid being entered (Rb-31 keeps its sheet's).
            if (g != m_memoGrid && m_member.kind != QLatin1String("RB31"))
                bindMemo(g);
        }
    }
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        placeControlEdits();
    return TFrmInpZq::eventFilter(watched, event);
}

// --- commands ------------------------------------------------------------------------------------

void RbPlanFrame::BtnWeryfikujRbClick()
{
    if (IsCurrentReportOpen())
        setUnsaved(true);
    if (!SaveSections(false).stored() || !SaveHeaderRb().stored())
        return;
    if (Editable && IsCurrentReportOpen()) {
        try {
            VerifyReport();
        } catch (const OperationAborted &) {
            return;
        }
    }
    ShowVerificationResult(0);
    UpdateControls();
}

void RbPlanFrame::BtnZakonczRbClick()
{
    if (!CheckApprovalDate(true))
        return;
    setUnsaved(true);
    // Both saves stored, or nothing is approved: the figures shown are the ones approved.
    if (!SaveSections(true).stored() || !SaveHeaderRb().stored())
        return;
    const bool approved = ApproveReport();
    UpdateControls();
    if (approved && AskPrint())
        BtnViewClick();
}

void RbPlanFrame::BtnKorClick()
{
    if (!SaveSections(false).stored())
        return;
    if (CreateCorrection())
        LoadSections(true);
    pageChanged();
    if (IsCurrentReportOpen() && Editable)
        FocusFirstField();
}

void RbPlanFrame::btnUsunSprRbClick()
{
    MemTable *h = Header();
    if (!h || !Store)
        return;
    // The deletion every form shares: a sent version is refused before the question.
    const DeletionResult result = DeleteShownVersion(*Store, *h, SaveOnClose, [this] { return SaveAll(); });
    if (result == DeletionResult::Cancelled || result == DeletionResult::Refused)
        return;
    if (result == DeletionResult::DeletedLast) {
        m_closing = true;
        TFrmInpZq::done(QDialog::Accepted);
        return;
    }
    Store->LoadReportHeaders(Kind);
    setUnsaved(false);
    LoadSections(true);
    SaveOnClose = true;
}

void RbPlanFrame::BtnViewClick()
{
    ChooseAddressee(false);
    std::optional<CursorGuard> hourglass(std::in_place);
    // The printout reads the database: nothing is printed unless what is typed was stored.
    if (!SaveAll().stored())
        return;
    TdtmDrukZq *print = dtmDrukZq();
    if (!print || TemplateFile.isEmpty())
        return;
    Header()->disableControls();
    struct Release
    {
        TdtmDrukZq *print;
        MemTable *header;
        QString kind;
        ~Release()
        {
            if (kind == QLatin1String("RB30"))
                print->ReleaseRB30Print();
            else if (kind == QLatin1String("RB31"))
                print->ReleaseRB31Print();
            else if (kind == QLatin1String("RB32"))
                print->ReleaseRB32Print();
            else
                print->ReleaseRB33Print();
            header->enableControls();
        }
    } release{print, Header(), Kind};
    const bool prepared = Kind == QLatin1String("RB30")   ? print->PrepareRB30Print()
                          : Kind == QLatin1String("RB31") ? print->PrepareRB31Print()
                          : Kind == QLatin1String("RB32") ? print->PrepareRB32Print()
                                                          : print->PrepareRB33Print();
    if (!prepared)
        return;
    print->PrepareRemarksQuery();
    print->registerDataSets(frReport1());
    if (mainDataModuleExists())
        dtmMainZq().OpenZqDopAkt();
    hourglass.reset();
    ReportPreviewDialog::showReport(frReport1(), QDir(appConfig().PathFrm).filePath(TemplateFile),
                                    windowTitle(), this);
}

void RbPlanFrame::BandExpand()
{
    auto *band = findChild<QGroupBox *>(QStringLiteral("BandWybS"));
    if (!SaveAll().stored()) {
        const QSignalBlocker block(band);
        band->setChecked(false);
        return;
    }
    m_bandMark = Header() ? Header()->bookmark() : 0;
    {
        const QSignalBlocker block(band);
        band->setChecked(true);
    }
    GridWybS()->parentWidget()->setVisible(true);
    BtnTak()->setDefault(true);
    MarkShownVersion();
    GridWybS()->setFocus();
}

void RbPlanFrame::BandCancel()
{
    if (Header() && m_bandMark && Header()->bookmarkValid(m_bandMark))
        Header()->gotoBookmark(m_bandMark);
    m_bandMark = 0;
    setBandExpanded(false);
    UpdateButtons();
}

SaveOutcome RbPlanFrame::SaveAll()
{
    const SaveOutcome saved = SaveSections(false);
    return saved.stored() ? SaveHeaderRb() : saved;
}

void RbPlanFrame::BtnTakClick()
{
    if (!TakeChosenVersion())
        return;
    m_bandMark = 0;
    setBandExpanded(false);
    LoadSections(true);
    pageChanged();
}

// --- opening -------------------------------------------------------------------------------------

namespace {

void openPlanForm(const QString &kind, bool preview, int subtype)
{
    OpenReportForm(kind, preview, subtype, [&](bool) {
        RbPlanFrame form(kind, preview, QApplication::activeWindow());
        form.exec();
    });
}

} // namespace

void OpenInpRB30(bool preview, int subtype)
{
    openPlanForm(QStringLiteral("RB30"), preview, subtype);
}

void OpenInpRB31(bool preview, int subtype)
{
    openPlanForm(QStringLiteral("RB31"), preview, subtype);
}

void OpenInpRB32(bool preview, int subtype)
{
    openPlanForm(QStringLiteral("RB32"), preview, subtype);
}

void OpenInpRB33(bool preview, int subtype)
{
    openPlanForm(QStringLiteral("RB33"), preview, subtype);
}

bool OpenPlanReportForm(const QString &kind, bool preview, int subtype)
{
    if (!IsPlanKind(kind))
        return false;
    openPlanForm(kind, preview, subtype);
    return true;
}

void setRbPlanFrameHook(RbPlanFrameHook hook)
{
    frameHook() = std::move(hook);
}

} // namespace pellar
