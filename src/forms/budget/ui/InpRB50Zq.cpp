/*
 * Runs the entry window for the Rb-50 and Rb-27ZZ reports: a grid over the position table of an
 * RB50Sums object, with a row of entered and a row of computed chapter sums below it. Hooks on the
 * position table recompute the touched chapters after each post or delete, and catch bad
 * classifications before a row is stored. Rows come from the report store's RB50 or RBZZ table in
 * LoadFromStore and go back in PrepareSave. A form must be built, then PrepareForm must succeed
 * before exec. The flags m_loading, m_ready, m_switching and m_inRecalc keep the hooks quiet while
 * the form itself fills, switches or sums.
 */
#include "forms/budget/ui/InpRB50Zq.h"

#include "forms/budget/ui/InpRBZZZq.h"

#include "core/ClassificationChecks.h"
#include "core/InpZq.h"
#include "core/ReportContext.h"
#include "core/ReportOpen.h"
#include "core/ReportRights.h"
#include "core/ReportServices.h"
#include "core/dmDrukZq.h"
#include "core/dmSprawZq_RB.h"
#include "core/ui/Adresat.h"
#include "core/ui/InputControls.h"
#include "core/ui/ReportDialogs.h"
#include "forms/budget/AmountColumns.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTableModel.h"
#include "platform/base/ui/GridColumns.h"
#include "platform/data/SqlQuery.h"
#include "platform/report/ListDataSet.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace pellar {

namespace {

// The form most recently constructed; QPointer turns null once it is destroyed, so ActiveRb50Form
// then returns null.
QPointer<TfrmInpRB50Zq> g_active;

const QString kDzial = QStringLiteral("DZIAL");
const QString kRozdzial = QStringLiteral("ROZDZIAL");
const QString kPar = QStringLiteral("PAR");
const QString kPar4 = QStringLiteral("PAR4");

// One grid column: the table field it shows, its heading (lines split by '\n'), and its starting
// width in pixels.
struct ColumnSpec
{
    QByteArray field;
    QByteArray title;
    int width;
};

// The classification columns of the window, then the form's amount columns titled by their
// heading lines and the paper's column number.
QList<ColumnSpec> columnsWith(QList<ColumnSpec> c, const char *kind, const QList<int> &widths)
{
    // Amount columns follow the classification ones in the order AmountColumnsOf gives; a width
    // missing from the list falls back to 110, so Rb-50's {170, 170} covers its two amounts and
    // any further one would get 110.
    const QList<AmountColumn> &amounts = AmountColumnsOf(QLatin1String(kind));
    for (int i = 0; i < amounts.size(); ++i)
        c.append({amounts[i].field, QByteArray(amounts[i].caption) + '\n' + amounts[i].number,
                  widths.value(i, 110)});
    return c;
}

const QList<ColumnSpec> &rb50Columns()
{
    // Built once on first call. Index 0 to 4 are KOD, DZIAL, ROZDZIAL, PAR and PAR4, so the amount
    // columns start at index 5; applySheetColumns reads index 6 as the KW2 heading.
    static const QList<ColumnSpec> c = columnsWith(
        {
            {"KOD", "Kod\n\n9", 32},
            {"DZIAL", "Dział\n\n10", 44},
            {"ROZDZIAL", "Rozdział\n\n11", 62},
            {"PAR", "Paragraf\n\n12", 60},
            {"PAR4", "\n\n ", 22},
        },
        "RB50", {170, 170});
    return c;
}

const QList<ColumnSpec> &rbzzColumns()
{
    // Rb-27ZZ has no KOD column, so DZIAL is column 0 and ROZDZIAL column 1, which
    // gridCurrentChanged and classificationRefusal rely on.
    static const QList<ColumnSpec> c = columnsWith(
        {
            {"DZIAL", "Dział\n\n\n1", 40},
            {"ROZDZIAL", "Rozdział\n\n\n2", 56},
            {"PAR", "Para-\ngraf\n\n3", 44},
            {"PAR4", "\n\n\n ", 20},
        },
        "RBZZ", {110, 120, 110, 110, 110, 120, 110, 100});
    return c;
}

QString headerValue(const char *field)
{
    // Reads from the current record of the store's report header; with no store or an empty header
    // the result is an empty string, which callers treat as "no value" (for AutoSum that means
    // automatic summing).
    TdtmSprawZq *s = CurrentReportStore();
    if (!s || s->MemSprawozd().isEmpty())
        return {};
    return s->MemSprawozd().fieldByName(QString::fromLatin1(field)).asString();
}

Money toMoney(const QVariant &v)
{
    // A value that cannot be read as money prints as a zero amount instead of failing the whole
    // data set.
    return Money::fromValue(v).value_or(Money());
}

// The rows of a query as a print data set; amounts as exact money.
std::unique_ptr<ListDataSet> queryDataSet(const QString &sql, const QVariantMap &params,
                                          const QStringList &amounts, bool skipEmptyRemarks = false)
{
    // Column names are upper-cased once, so the amounts list and the UWAGI filter must be given in
    // upper case. With no current store the data set is empty and has no columns.
    QVector<QVariantMap> rows;
    QStringList names;
    if (TdtmSprawZq *store = CurrentReportStore()) {
        SqlQuery q(store->reportDatabase(), sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.setParam(it.key(), it.value());
        q.exec();
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            names << rec.fieldName(i).toUpper();
        while (q.next()) {
            QVariantMap row;
            for (int i = 0; i < names.size(); ++i) {
                const QVariant v = q.value(i);
                // Amount columns become Money values; every other column is passed on as text,
                // including numbers such as IDSPRAW.
                row.insert(names[i], amounts.contains(names[i]) ? QVariant::fromValue(toMoney(v))
                                                                : QVariant(v.toString()));
            }
            // Used for the remarks pages: a row whose UWAGI holds only spaces is dropped here,
            // which SQL's IS NOT NULL alone does not do.
            if (skipEmptyRemarks && row.value(QStringLiteral("UWAGI")).toString().trimmed().isEmpty())
                continue;
            rows << row;
        }
    }
    // Ownership passes to the caller, which hands it on to the report engine.
    return std::make_unique<ListDataSet>(rows, names);
}

} // namespace

const QList<Rb50Sheet> &Rb50Sheets()
{
    // The twelve sheets in tab order; each holds its caption, the SYMBOL written into new rows (D,
    // W, A or B) and the KODN part (P, G or W). Tab indexes and these list indexes are the same
    // numbers.
    static const QList<Rb50Sheet> s{
        {"1. Powiat - dochody", "D", "P"},          {"2. Powiat - wydatki", "W", "P"},
        {"3. Gmina - dochody", "D", "G"},           {"4. Gmina - wydatki", "W", "G"},
        {"5. Województwo - dochody", "D", "W"},     {"6. Województwo - wydatki", "W", "W"},
        {"7. Powiat - wydatki A", "A", "P"},        {"8. Powiat - wydatki B", "B", "P"},
        {"9. Gmina - wydatki A", "A", "G"},         {"10. Gmina - wydatki B", "B", "G"},
        {"11. Województwo - wydatki A", "A", "W"}, {"12. Województwo - wydatki B", "B", "W"},
    };
    return s;
}

QList<int> Rb50SheetsOfUnitType(const QString &unitType)
{
    // Only the first letter of the unit type counts, case-insensitively: "gm" and "G" both give
    // the four gmina sheets 2, 3, 8 and 9; "M" gets both the powiat and gmina sheets.
    const QString t = unitType.left(1).toUpper();
    if (t == QLatin1String("G"))
        return {2, 3, 8, 9};
    if (t == QLatin1String("M"))
        return {0, 1, 2, 3, 6, 7, 8, 9};
    if (t == QLatin1String("P"))
        return {0, 1, 6, 7};
    if (t == QLatin1String("W"))
        return {4, 5, 10, 11};
    // An unknown or empty type gets no sheet; PrepareForm then refuses to open the Rb-50 window.
    return {};
}

TfrmInpRB50Zq *ActiveRb50Form()
{
    return g_active.data();
}

// Amount cells: the typed text is checked (range, two decimals) before it reaches the row.
class TfrmInpRB50Zq::Delegate : public ErrorCellDelegate
{
public:
    // The form pointer gives the delegate the column-to-field mapping and the form's RB50Sums.
    explicit Delegate(TfrmInpRB50Zq *form) : ErrorCellDelegate(form), m_form(form) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // Code cells are limited to the width of their table field, except PAR, which takes three
        // characters because its fourth digit lives in the separate PAR4 column. Amount cells take
        // no length limit but a validator bounded by the largest Rb-50 amount.
        auto *edit = new QLineEdit(parent);
        const QString field = m_form->fieldOfColumn(index.column());
        if (!m_form->m_sums->amountFields().contains(field)) {
            const int size = m_form->m_sums->Pos().fieldByName(field).size();
            if (size > 0)
                edit->setMaxLength(field == kPar ? 3 : size);
        } else {
            edit->setValidator(new AmountValidator(true, edit, {}, kRb50LargestAmount));
        }
        return edit;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The edit role value is shown as is; amounts arrive already formatted by the model's edit
        // text.
        static_cast<QLineEdit *>(editor)->setText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // A code is stored trimmed and without checks; the classification is judged later by the
        // post hooks.
        const QString text = static_cast<QLineEdit *>(editor)->text();
        const QString field = m_form->fieldOfColumn(index.column());
        if (!m_form->m_sums->amountFields().contains(field)) {
            model->setData(index, text.trimmed());
            return;
        }
        // With no input data module the amount checks default to on.
        Money value;
        const bool checks = dtmInpZq() ? dtmInpZq()->ChecksEnabled : true;
        // The column heading, with its line breaks turned into spaces, names the amount in any
        // refusal message.
        const QString title =
            model->headerData(index.column(), Qt::Horizontal).toString().replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString refused = CheckAmountText(title.simplified(), text, checks, &value);
        // A refused amount is reported and the model keeps its old value; the editor closes
        // without writing.
        if (!refused.isEmpty()) {
            showError(refused, QStringLiteral("rb50.amount"));
            return;
        }
        // Stored as Money, not as text, so the sums and the save read exact amounts.
        model->setData(index, QVariant::fromValue(value));
    }

private:
    TfrmInpRB50Zq *m_form;
};

TfrmInpRB50Zq::TfrmInpRB50Zq(const QString &kind, bool preview, QWidget *parent) : TFrmInpZq(parent)
{
    // The order matters: m_sums must exist before buildUi, which binds the grid model to its
    // position table, and buildUi must finish before hookTables, which looks up columns in that
    // model.
    Kind = kind;
    Preview = preview;
    Store = CurrentReportStore();
    m_rbStore = StoreRB();
    setObjectName(kind == kRb50Kind ? QStringLiteral("frmInpRB50Zq") : QStringLiteral("frmInpRBZZZq"));
    // The year is passed in four-digit form; RB50Sums uses it among other things to decide whether
    // the fourth paragraph digit is in use.
    m_sums = std::make_unique<RB50Sums>(kind, FourDigitYear(currentReportContext().ROK));
    // Without an RB store there are no stored rows; LoadFromStore and PrepareSave then do nothing.
    if (m_rbStore)
        m_storeRows = kind == kRb50Kind ? &m_rbStore->MemRB50() : &m_rbStore->MemRBZZ();
    buildUi();
    hookTables();
    g_active = this;
}

TfrmInpRB50Zq::~TfrmInpRB50Zq()
{
    // The connections and hooks capture this; they are cut first so nothing calls into the form
    // while its members are being destroyed.
    for (const QMetaObject::Connection &c : m_connections)
        QObject::disconnect(c);
    MemTable::Hooks none;
    m_sums->Pos().hooks() = none;
}

QString TfrmInpRB50Zq::unitType() const
{
    // Only the first letter, upper-cased, so callers compare against single letters such as "M".
    return currentReportContext().TYPWom.left(1).toUpper();
}

// --- building ---------------------------------------------------------------------------------------

void TfrmInpRB50Zq::buildUi()
{
    // Rb-27ZZ starts wider because its grid has eight amount columns against Rb-50's two.
    resize(isRb50() ? 820 : 1000, 640);
    auto *layout = new QVBoxLayout(CentralPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);

    auto *partRow = new QHBoxLayout;
    partRow->addWidget(new QLabel(QStringLiteral("Część budżetowa:"), CentralPanel()));
    m_partEdit = new QLineEdit(CentralPanel());
    m_partEdit->setObjectName(QStringLiteral("DBEdit1"));
    m_partEdit->setReadOnly(true);
    partRow->addWidget(m_partEdit, 1);
    layout->addLayout(partRow);

    // Only Rb-50 has sheets; for Rb-27ZZ m_tabs stays null, and every later use of it is behind
    // isRb50().
    if (isRb50()) {
        m_tabs = new QTabBar(CentralPanel());
        m_tabs->setObjectName(QStringLiteral("PCtrl"));
        m_tabs->setExpanding(false);
        for (const Rb50Sheet &s : Rb50Sheets())
            m_tabs->addTab(QString::fromUtf8(s.caption));
        layout->addWidget(m_tabs);
    }

    m_grid = new TInpGrid;
    m_grid->setObjectName(isRb50() ? QStringLiteral("GridRB50") : QStringLiteral("GridRBZZ"));
    // The model shows the position table directly; the delegate and the column list must be set on
    // it before the grid is used.
    m_model = new MemTableModel(&m_sums->Pos(), this);
    buildGridColumns();
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new Delegate(this));
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->horizontalHeader()->setMinimumHeight(64);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->installEventFilter(this);
    // The spec widths are only a start: the two Fit calls below may widen columns to their
    // headings and to the widest possible amount.
    const QList<ColumnSpec> &cols = isRb50() ? rb50Columns() : rbzzColumns();
    for (int i = 0; i < cols.size(); ++i)
        m_grid->setColumnWidth(i, cols[i].width);
    FitColumnsToHeadings(m_grid);
    FitAmountColumns(m_grid, true, kRb50LargestAmount);
    if (isRb50()) {
        layout->addWidget(m_grid, 1);
    } else {
        // The Rb-27ZZ grid is as wide as its columns and its own vertical bar; the window widens
        // for it where the screen has room, and the box scrolls sideways where it has not.
        m_scroll = new QScrollArea(CentralPanel());
        m_scroll->setObjectName(QStringLiteral("ScrollBox1"));
        m_scroll->setWidgetResizable(true);
        // The minimum width is the sum of the column widths plus both frame edges and a vertical
        // scroll bar; with the grid's own horizontal bar off, any excess scrolls the outer box
        // instead.
        int width = 2 * m_grid->frameWidth() + m_grid->verticalScrollBar()->sizeHint().width();
        for (int i = 0; i < cols.size(); ++i)
            width += m_grid->columnWidth(i);
        m_grid->setMinimumWidth(width);
        m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidget(m_grid);
        layout->addWidget(m_scroll, 1);
    }
    // gridCurrentChanged does the per-cell work (code checks, chapter recount, Rb-27ZZ chapter
    // proposal) whenever the current cell moves.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmInpRB50Zq::gridCurrentChanged);

    m_grid->setCodeListName(QStringLiteral("LookupList"));
    declareCodeColumns();

    // The current row's classification.
    auto *currentRow = new QHBoxLayout;
    auto *rowLabel = new QLabel(QStringLiteral("Bieżący wiersz"), CentralPanel());
    rowLabel->setObjectName(QStringLiteral("LblBiezacy"));
    rowLabel->installEventFilter(this);
    currentRow->addWidget(rowLabel);
    // Four read-only edits in the same order as refreshRowCodes fills them; eventFilter reads them
    // by index 0 to 3 as division, chapter, paragraph and fourth digit.
    for (const QString &f : {kDzial, kRozdzial, kPar, kPar4}) {
        auto *e = new QLineEdit(CentralPanel());
        e->setObjectName(QStringLiteral("EdBiez_") + f);
        e->setReadOnly(true);
        e->setFixedWidth(f == kPar4 ? 24 : 60);
        e->installEventFilter(this);
        m_current << e;
        currentRow->addWidget(e);
    }
    // The remarks button is recoloured by refreshSums when the current row has a remark.
    m_btnIsU = CreateRemarksButton(CentralPanel());
    m_btnIsU->setObjectName(QStringLiteral("btnIsU"));
    m_btnIsU->setToolTip(QStringLiteral("Uwaga do bieżącej pozycji"));
    connect(m_btnIsU, &QAbstractButton::clicked, this, [this] { RunCommand([this] { ShowRowRemark(); }); });
    currentRow->addWidget(m_btnIsU);
    auto *sortD = new QToolButton(CentralPanel());
    sortD->setObjectName(QStringLiteral("BtnSortD"));
    sortD->setText(QStringLiteral("Sortuj wg działów"));
    connect(sortD, &QToolButton::clicked, this, [this] { RunCommand([this] { SortBy(false); }); });
    auto *sortP = new QToolButton(CentralPanel());
    sortP->setObjectName(QStringLiteral("BtnSortP"));
    sortP->setText(QStringLiteral("Sortuj wg paragrafów"));
    connect(sortP, &QToolButton::clicked, this, [this] { RunCommand([this] { SortBy(true); }); });
    currentRow->addStretch();
    currentRow->addWidget(sortD);
    currentRow->addWidget(sortP);
    layout->addLayout(currentRow);

    // Entered sums (manual mode) and computed sums of the current chapter.
    const QStringList amounts = m_sums->amountFields();
    // Builds one sum row. entered=true gives PAR plus the plain amount fields, bound to the Sums
    // table; false gives APAR plus the amount fields prefixed with "A", read-only, e.g. KW1
    // becomes AKW1.
    auto sumRow = [&](bool entered) {
        auto *panel = new QWidget(CentralPanel());
        panel->setObjectName(entered ? QStringLiteral("PanelSumWpr") : QStringLiteral("PanelSumObl"));
        auto *row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        if (entered) {
            m_copy = new QToolButton(panel);
            m_copy->setObjectName(QStringLiteral("RxSpeedButton2"));
            m_copy->setText(QStringLiteral("↓"));
            m_copy->setToolTip(QStringLiteral("Przepisz wyliczoną liczbę kontrolną i sumy"));
            connect(m_copy, &QToolButton::clicked, this, [this] {
                if (TakeOpenEditIntoSums())
                    CopyComputedSums();
            });
            row->addWidget(m_copy);
            row->addWidget(new QLabel(QStringLiteral("Wprowadzone:"), panel));
        } else {
            m_switch = new QToolButton(panel);
            m_switch->setObjectName(QStringLiteral("RxSwitch1"));
            m_switch->setCheckable(true);
            m_switch->setText(QStringLiteral("Σ"));
            m_switch->setToolTip(QStringLiteral("Sumuj ręcznie"));
            connect(m_switch, &QToolButton::toggled, this, [this](bool on) {
                // Set while the code itself changes the switch, so programmatic changes do not run
                // the handler.
                if (m_switching)
                    return;
                // A pending cell that cannot be taken keeps the old mode: the switch is turned
                // back with its signals blocked so this handler does not run again.
                if (m_ready && !TakeOpenEditIntoSums()) {
                    const QSignalBlocker quiet(m_switch);
                    m_switch->setChecked(!on);
                    return;
                }
                SetManualSum(on);
            });
            row->addWidget(m_switch);
            row->addWidget(new QLabel(QStringLiteral("Wyliczone:"), panel));
        }
        // Object names come out as "EdSum_" plus the field for entered sums and "Ed_" plus the
        // field for computed ones, e.g. "Ed_AKW1"; refreshSums and sumEdit depend on these names.
        QStringList fields{entered ? QStringLiteral("PAR") : QStringLiteral("APAR")};
        for (const QString &a : amounts)
            fields << (entered ? a : QStringLiteral("A") + a);
        for (const QString &f : fields) {
            auto *e = new QLineEdit(panel);
            e->setObjectName((entered ? QStringLiteral("EdSum_") : QStringLiteral("Ed_")) +
                             (f == QLatin1String("PAR") ? QStringLiteral("PAR") : f));
            e->setAlignment(Qt::AlignRight);
            // The PAR and APAR edits hold a code, not an amount, so they get no validator and no
            // amount width.
            e->setMinimumWidth(f.endsWith(QLatin1String("PAR")) ? 60 : 70);
            if (!f.endsWith(QLatin1String("PAR"))) {
                if (entered)
                    e->setValidator(new AmountValidator(true, e, {}, kRb50LargestAmount));
                FitAmountField(e, WidestAmountText(true, kRb50LargestAmount));
            }
            if (entered) {
                // In the form's one list of fields: every command and the close take what is typed.
                auto *link = new FieldLink(e, &m_sums->Sums(), f, f != QLatin1String("PAR"));
                registerField(link);
                connect(link, &FieldLink::written, this, [this] { takeTypedSum(); });
                m_entered << e;
            } else {
                // Computed sums are never typed; refreshSums writes them from the Sums table.
                e->setReadOnly(true);
                m_computed << e;
            }
            row->addWidget(e);
        }
        row->addStretch();
        return panel;
    };
    // Built before the computed row, so the entered row is shown above it; SetManualSum shows or
    // hides this panel.
    m_enteredPanel = sumRow(true);
    layout->addWidget(m_enteredPanel);
    layout->addWidget(sumRow(false));

    // The base form's navigator acts on the position rows.
    m_navigator = DBNavigator1();

    // The print button with its whole-złoty item (Rb-50) or the plain preview (Rb-27ZZ).
    btnView()->setVisible(false);
    // A new button takes the old one's place in its layout, keeping its position; the original is
    // hidden, not deleted.
    m_print = new QToolButton(btnView()->parentWidget());
    m_print->setObjectName(isRb50() ? QStringLiteral("tbtnDrukuj") : QStringLiteral("BtnView"));
    m_print->setText(isRb50() ? QStringLiteral("&Drukuj") : QStringLiteral("Podgląd"));
    m_print->setToolTip(QStringLiteral("Podgląd wydruku sprawozdania") + kSaveHint);
    connect(m_print, &QToolButton::clicked, this, [this] { RunCommand([this] { PrintReport(false); }); });
    if (isRb50()) {
        auto *menu = new QMenu(m_print);
        // Rb-50 only: the drop-down item prints with whole-złoty rounding through
        // PrintReport(true).
        m_wholeZloty = menu->addAction(kWholeZlotyPrint);
        m_wholeZloty->setObjectName(QStringLiteral("DrukujBezGroszy"));
        connect(m_wholeZloty, &QAction::triggered, this, [this] { RunCommand([this] { PrintReport(true); }); });
        m_print->setMenu(menu);
        m_print->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // The layout hands back the old button's item: ours to free.
    delete btnView()->parentWidget()->layout()->replaceWidget(btnView(), m_print);

    // The base form's remark button is the row remark here.
    QObject::disconnect(ButtonUwagi(), nullptr, this, nullptr);
    // Any slot this form had on the base button is dropped first, so one click opens one remark
    // dialog.
    connect(ButtonUwagi(), &QAbstractButton::clicked, this, [this] { RunCommand([this] { ShowRowRemark(); }); });
    ButtonUwagi()->setToolTip(QStringLiteral("Uwaga do bieżącej pozycji"));
}

void TfrmInpRB50Zq::buildGridColumns()
{
    // The model's column list follows the same spec as the widths, so spec index, model column and
    // grid column are the same number.
    QList<MemTableModel::Column> columns;
    for (const ColumnSpec &c : isRb50() ? rb50Columns() : rbzzColumns()) {
        MemTableModel::Column col;
        col.field = QString::fromLatin1(c.field);
        col.caption = QString::fromUtf8(c.title);
        columns << col;
    }
    m_model->setColumns(columns);
}

QString TfrmInpRB50Zq::fieldOfColumn(int column) const
{
    // An out-of-range column gives an empty field name, which matches no amount field and no code
    // column.
    if (column < 0 || column >= m_model->columnCount())
        return {};
    return m_model->column(column).field;
}

int TfrmInpRB50Zq::columnOf(const QString &field) const
{
    // Looked up by field name, so callers need not know the different column layouts of the two
    // reports.
    return m_model->columnOfField(field);
}

QLineEdit *TfrmInpRB50Zq::sumEdit(const QString &field) const
{
    // Matches the full object name, e.g. "EdSum_KW1" or "Ed_AKW1"; null when no edit has that
    // name.
    for (QLineEdit *e : m_entered + m_computed) {
        if (e->objectName() == field)
            return e;
    }
    return nullptr;
}

// --- tables --------------------------------------------------------------------------------------------

void TfrmInpRB50Zq::hookTables()
{
    // Every hook below checks m_loading and, where needed, summing(): loading and the chapter
    // computations post rows themselves and must not set the modified mark or start another
    // recount.
    MemTable &pos = m_sums->Pos();
    MemTable::Hooks &h = pos.hooks();
    const int divisionColumn = columnOf(kDzial);
    // A new row starts at its division.
    m_grid->setNewRowColumn(divisionColumn);
    // Runs before the new row exists, so the current row is still the one the operator was on; its
    // division and chapter seed the new row and the Rb-27ZZ chapter proposal.
    h.beforeInsert = [this](MemTable &t) {
        if (m_loading)
            return;
        m_insertDzial = t.isEmpty() ? QString() : t.fieldByName(kDzial).asString();
        m_insertRozdzial = t.isEmpty() ? QString() : t.fieldByName(kRozdzial).asString();
    };
    // For Rb-50 the new row gets the current sheet's symbol and part, so it lands on the sheet
    // being shown.
    h.onNewRecord = [this](MemTable &t) {
        if (m_loading)
            return;
        if (isRb50()) {
            t.fieldByName(QStringLiteral("SYMBOL")).setValue(m_sums->sheetSymbol());
            t.fieldByName(QStringLiteral("KODN")).setValue(m_sums->sheetPart());
            // On the income sheet without four-digit paragraphs the hidden PAR4 column still needs
            // a value; "0" fills it.
            if (m_sums->sheetSymbol() == QLatin1String("D") && !m_sums->fourDigit())
                t.fieldByName(kPar4).setValue(QStringLiteral("0"));
        }
        // STATUS "0" marks a position row; the print queries pick chapter rows by STATUS '1'.
        t.fieldByName(QStringLiteral("STATUS")).setValue(QStringLiteral("0"));
        for (const QString &a : m_sums->amountFields())
            t.fieldByName(a).setValue(Money());
        // Example: inserting under a row of division 600 starts the new row at 600; inserting into
        // an empty table leaves the division empty.
        if (!m_insertDzial.isEmpty())
            t.fieldByName(kDzial).setValue(m_insertDzial);
    };
    // The exception aborts the post and leaves the row in edit, with the message already shown.
    h.beforePost = [this](MemTable &t) {
        const QString refusal = classificationRefusal(t);
        if (refusal.isEmpty())
            return;
        // Said, and the row kept for mending: what was typed into it is never dropped unseen.
        showError(refusal, QStringLiteral("rb50.classification"));
        throw OperationAborted();
    };
    // The chapter a row leaves (deleted, or moved by its codes) is computed anew as well as the
    // one it joins: what a save stores is what the screen computes.
    h.beforeEdit = [this](MemTable &) {
        // The chapter is read before any code changes, so a row moved to another chapter can still
        // recount the one it left.
        if (!m_loading && !m_sums->summing())
            m_leftChapter = m_sums->currentChapter();
    };
    h.afterCancel = [this](MemTable &) { m_leftChapter.clear(); };
    // Every post outside loading and summing marks the form modified, even when the report is not
    // editable and no recount runs.
    h.afterPost = [this](MemTable &) {
        if (m_loading || m_sums->summing())
            return;
        SetModified(true);
        // Read and cleared in one step so a later post does not recount the same old chapter
        // again.
        const QVariantList left = std::exchange(m_leftChapter, {});
        // One chapter per post: the posted row's own, and the one it left.
        if (m_ready && gridEditable()) {
            RecalcChapter();
            // Example: a row moved from chapter 60014 to 60016 recounts 60016 first, then 60014;
            // an edit that stays in its chapter recounts once.
            if (!left.isEmpty() && left != m_sums->currentChapter())
                RecalcChapterOf(left);
        }
    };
    // As in beforeEdit: the deleted row's chapter is taken while the row is still current.
    h.beforeDelete = [this](MemTable &) {
        if (!m_loading && !m_sums->summing())
            m_leftChapter = m_sums->currentChapter();
    };
    // After a delete the current row is another one, so only the left chapter, recorded before the
    // delete, is recounted.
    h.afterDelete = [this](MemTable &) {
        if (m_loading || m_sums->summing())
            return;
        SetModified(true);
        const QVariantList left = std::exchange(m_leftChapter, {});
        if (m_ready && gridEditable())
            RecalcChapterOf(left);
    };
    SetRowGapCheck(m_grid, [this](MemTable &row) {
        // Paragraph-digit rules differ on expenditure sheets, so the W sheet is told to the gap
        // check; the seeded division lets a row holding only that division count as untouched.
        RowGap gap = ClassificationGap(row, isRb50() && m_sums->sheetSymbol() == QLatin1String("W"), m_insertDzial);
        // A division or chapter the dictionary lacks stops a close too, the cursor where it is:
        // the row keeps what was typed until it is mended or removed.
        if (gap.message.isEmpty())
            gap.message = classificationRefusal(row);
        // A classification entered twice stops a close the same way: the row is not dropped.
        if (gap.message.isEmpty() && !gap.blank && !m_loading && !m_sums->summing() && row.wouldDuplicate())
            gap.message = kDuplicateClassification;
        return gap;
    });
    // Only a duplicate key is turned into a message and an abort that keeps the row for mending;
    // any other post error is left to fail as usual.
    h.onPostError = [](MemTable &, const MemTableError &e) {
        if (e.kind() != MemTableError::Kind::DuplicateKey)
            return MemTable::PostErrorAction::Fail;
        showError(kDuplicateClassification, QStringLiteral("rb50.duplicate"));
        return MemTable::PostErrorAction::Abort;
    };
    // The grid follows the table's cursor and keeps its column through a redraw; the form shows the
    // record's sums.
    m_connections << connect(m_model, &MemTableModel::currentRowChanged, this, [this] {
        // Refreshed on every change, including redraws; the recount below is limited to real
        // moves.
        refreshSums();
        // A change of record, not the same row shown again after a computation.
        const MemTable::Bookmark mark = m_sums->Pos().bookmark();
        // The bookmark identifies the record, so a redraw of the same row after a computation
        // leaves the chapters alone and cannot loop.
        if (mark == m_lastRowMark)
            return;
        m_lastRowMark = mark;
        // Arriving on a record recounts its chapter only when the report can be edited and no row
        // is being typed.
        if (m_ready && !m_loading && !m_sums->summing() && !m_sums->Pos().isEditing() && gridEditable())
            RecalcChapter();
    });
    m_connections << connect(&m_sums->Pos(), &MemTable::reset, this, [this] { refreshSums(); });
    // A code changed in the row (typed, chosen from a list, emptied by Shift+Del) shows at once.
    m_connections << connect(&m_sums->Pos(), &MemTable::valueWritten, this, [this] {
        // Both signals redraw the current-row codes and re-judge whether the typed sums may be
        // edited, since a changed chapter code makes the shown sums belong to another chapter.
        refreshRowCodes();
        applyTypedSumsEditability();
    });
    m_connections << connect(&m_sums->Pos(), &MemTable::stateChanged, this, [this] {
        refreshRowCodes();
        applyTypedSumsEditability();
    });
    // A reset or a row change in Sums means another chapter or a recount: the sum edits are
    // refreshed.
    m_connections << connect(&m_sums->Sums(), &MemTable::reset, this, [this] { refreshSums(); });
    m_connections << connect(&m_sums->Sums(), &MemTable::rowChanged, this, [this] { refreshSums(); });
    // An entered control number or sum is an edit (the computations write with controls off).
    m_connections << connect(&m_sums->Sums(), &MemTable::valueWritten, this, [this] {
        if (!m_loading && !m_sums->summing())
            SetModified(true);
    });
    if (m_storeRows) {
        // A version loaded by the base form (band, deletion, correction) reaches the form tables.
        m_connections << connect(m_storeRows, &MemTable::reset, this, [this] { storeReloaded(); });
    }
}

QString TfrmInpRB50Zq::classificationRefusal(MemTable &t)
{
    // No refusal while not ready, while the form loads or sums, or when the row is not being
    // edited: those posts are the form's own.
    if (!m_ready || m_loading || m_sums->summing() || !t.isEditing())
        return {};
    // Codes: 0 accepted, 1 unknown division, 2 unknown chapter, 4 a missing code.
    const int r = CheckClassification(t.fieldByName(kDzial).asString(), t.fieldByName(kRozdzial).asString(),
                                      m_sums->sheetSymbol(), t.fieldByName(kPar4).asString(),
                                      t.fieldByName(kPar).asString());
    if (r == 0)
        return {};
    // In the division column (Rb-27ZZ: the chapter column) a row with an unknown division or
    // chapter may be posted, so the operator can go on typing.
    if (m_grid->currentIndex().column() == 1 && (r == 1 || r == 2))
        return {};
    // Example: division 600, chapter 99999 unknown, cursor in column 3 gives the bad
    // classification text filled with "600" and "99999"; a missing paragraph gives the paragraph
    // text instead.
    return r == 4 ? kBadParagraphRow
                  : kBadClassificationRow.arg(t.fieldByName(kDzial).asString(), t.fieldByName(kRozdzial).asString());
}

void TfrmInpRB50Zq::storeReloaded()
{
    // Reloads only after the form is ready and not while it loads or saves (PrepareSave sets
    // m_loading).
    if (m_loading || !m_ready || !Store || Store->MemSprawozd().isEmpty())
        return;
    // The same report, already loaded, is not reloaded: only a different IDSPRAW replaces the
    // form's rows.
    if (Store->MemSprawozd().fieldByName(QStringLiteral("IDSPRAW")).asInteger() == m_loadedId)
        return;
    LoadFromStore();
    applyEditability();
}

void TfrmInpRB50Zq::LoadFromStore()
{
    // Without the store's row table there is nothing to load, and the form keeps its current rows.
    if (!m_storeRows)
        return;
    // Keeps the hooks silent while RB50Sums fills the position and sum tables.
    m_loading = true;
    QString error;
    bool ok = true;
    try {
        // The editable flag is passed along, since loading may recompute chapters and only an
        // editable report may have them written.
        ok = m_sums->LoadFromStore(*m_storeRows, IsReportEditable(), &error);
    } catch (const std::exception &e) {
        ok = false;
        error = QString::fromUtf8(e.what());
    }
    m_loading = false;
    // The loaded id is what storeReloaded compares against; with no header it is -1.
    m_loadedId = Store && !Store->MemSprawozd().isEmpty()
                     ? Store->MemSprawozd().fieldByName(QStringLiteral("IDSPRAW")).asInteger()
                     : -1;
    if (!ok)
        showError(error, QStringLiteral("rb50.load"));
    // The budget part's name comes from the plan entry: CZBNazwa when that field exists and is
    // filled, otherwise VAL1. With no open plan entry the previous name stays.
    if (m_rbStore && m_rbStore->isPlanEntryOpen() && !m_rbStore->rxqrZqSprawPlan().isEmpty()) {
        MemField name = m_rbStore->rxqrZqSprawPlan().findField(QStringLiteral("CZBNazwa"));
        m_partName = name.isValid() ? name.asString() : QString();
        if (m_partName.isEmpty())
            m_partName = m_rbStore->rxqrZqSprawPlan().fieldByName(QStringLiteral("VAL1")).asString();
    }
    m_partEdit->setText(m_partName);
    // After a load the form counts as unchanged, and the header snapshot below is the baseline
    // HasChanges compares against.
    SetModified(false);
    m_loadedHeader = headerState();
    refreshSums();
}

QVariantList TfrmInpRB50Zq::headerState() const
{
    // Every header field in field order except the save stamp and the operator, so two snapshots
    // differ only through a real header edit.
    QVariantList values;
    if (!Store || Store->MemSprawozd().isEmpty())
        return values;
    MemTable &h = Store->MemSprawozd();
    // The stamp of the last save is no edit of the operator.
    for (int i = 0; i < h.fieldCount(); ++i) {
        const QString name = h.fieldDef(i).name;
        if (name.compare(QLatin1String("LastModify"), Qt::CaseInsensitive) != 0 &&
            name.compare(QLatin1String("OPERATOR"), Qt::CaseInsensitive) != 0)
            values << h.field(i).value();
    }
    return values;
}

void TfrmInpRB50Zq::ReportReadAnew()
{
    // The form's rows are reloaded before the base form reads the report anew.
    LoadFromStore();
    TFrmInpZq::ReportReadAnew();
}

bool TfrmInpRB50Zq::HasChanges()
{
    // Pending cell and row edits are posted first so they count; a header edit (such as the
    // AutoSum flag) counts too.
    PostPending(false);
    return m_modified || headerState() != m_loadedHeader;
}

bool TfrmInpRB50Zq::PrepareForm()
{
    // Without a store the window does not open.
    TdtmSprawZq *store = Store;
    if (!store)
        return false;
    const QString type = unitType();
    QList<int> sheets;
    if (isRb50()) {
        sheets = Rb50SheetsOfUnitType(type);
        // m_ready stays false so no hook or recount acts on a form that will not be shown.
        if (sheets.isEmpty()) {
            m_ready = false;
            return false;
        }
    }
    // A stored report that repeats a classification cannot be shown whole: say so, write nothing.
    if (!store->MemSprawozd().isEmpty()) {
        const QString dup =
            RB50Sums::FindStoredDuplicate(Kind, store->MemSprawozd().fieldByName(QStringLiteral("IDSPRAW")).asInteger());
        if (!dup.isEmpty()) {
            showError(dup, QStringLiteral("rb50.storedDuplicate"));
            // The close will not try to save what could not be shown.
            SaveOnClose = false;
            return false;
        }
    }
    // The dictionaries are opened before any row is loaded, because loading and the code checks
    // look codes up in them.
    store->OpenDivisions();
    store->OpenIncomeParagraphs(type);
    store->OpenIncomeParagraphDigits();
    if (isRb50()) {
        store->OpenExpenditureParagraphs(type);
        store->OpenExpenditureParagraphDigits();
        // Sheets outside the unit type's list are hidden, not removed, so tab index and sheet
        // index stay the same.
        for (int i = 0; i < m_tabs->count(); ++i)
            m_tabs->setTabVisible(i, sheets.contains(i));
        // The first allowed sheet becomes current; m_switching keeps the tab handler from running
        // SetSheet during this.
        m_sheet = sheets.first() == 2 ? 2 : sheets.first();
        m_switching = true;
        m_tabs->setCurrentIndex(m_sheet);
        m_switching = false;
        const Rb50Sheet &s = Rb50Sheets().at(m_sheet);
        m_sums->setSheet(QString::fromLatin1(s.symbol), QString::fromLatin1(s.part));
        // Connected only here, after the first sheet is set, so building the tabs never ran it.
        connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
            if (m_switching)
                return;
            // A refused switch (an invalid cell or a refused row) turns the tab back to the sheet
            // still shown.
            if (!SetSheet(index)) {
                m_switching = true;
                m_tabs->setCurrentIndex(m_sheet);
                m_switching = false;
                // Kept on this sheet: the keys back to its open cell, or its grid.
                if (QWidget *editor = m_grid->indexWidget(m_grid->currentIndex()); editor && editor->isVisible())
                    editor->setFocus(Qt::OtherFocusReason);
                else
                    m_grid->setFocus(Qt::OtherFocusReason);
            }
        });
    }
    // The summing mode before the rows: loading recomputes the chapters, and in manual mode the
    // entered control numbers and sums stay as stored.
    const QString autoSum = headerValue("AutoSum");
    // Any AutoSum other than "N", including an empty one, means automatic summing.
    m_sums->autoSum = autoSum != QLatin1String("N");
    LoadFromStore();
    m_switching = true;
    // The switch is set quietly, then SetManualSum runs directly; because m_ready is still false
    // it asks nothing and writes nothing to the header.
    m_switch->setChecked(autoSum == QLatin1String("N"));
    m_switching = false;
    SetManualSum(autoSum == QLatin1String("N"));
    applySheetColumns();
    // Set last: from here on the hooks, the recounts and the sheet and summing questions are
    // active.
    m_ready = true;
    return true;
}

void TfrmInpRB50Zq::SetModified(bool modified)
{
    // The title gets " *" while modified; before showEvent sets Title the report's own title is
    // used.
    m_modified = modified;
    const QString title = Title.isEmpty() ? ReportTitle(Kind, true) : Title;
    setWindowTitle(modified ? title + QStringLiteral(" *") : title);
}

void TfrmInpRB50Zq::RecalcAllChapters()
{
    // m_inRecalc makes RecalcChapterOf return at once for anything the hooks trigger during the
    // full recount.
    m_inRecalc = true;
    m_sums->RecalcAllChapters();
    m_inRecalc = false;
    refreshSums();
}

void TfrmInpRB50Zq::RecalcChapter()
{
    // An empty chapter key means the chapter of the current position row.
    RecalcChapterOf({});
}

void TfrmInpRB50Zq::RecalcChapterOf(const QVariantList &chapter)
{
    // No recount while an open code list waits for an answer: the row's codes may still change.
    if (!m_ready || m_inRecalc || !IsReportEditable() || m_grid->codeListOpen())
        return;
    m_inRecalc = true;
    try {
        // Example: an empty list recounts the current row's chapter; a key from m_leftChapter
        // recounts that chapter even when no row of it is current.
        if (chapter.isEmpty())
            m_sums->RecalcChapter();
        else
            m_sums->RecalcChapterOf(chapter);
    } catch (const OperationAborted &) {
    } catch (const MemTableError &e) {
        showError(e.message(), QStringLiteral("rb50.recalc"));
    }
    m_inRecalc = false;
    refreshSums();
}

int TfrmInpRB50Zq::CheckClassification(const QString &dzial, const QString &rozdzial, const QString &symbol,
                                       const QString &par4, const QString &par)
{
    // Missing codes are judged before any dictionary, so an empty row always gives 4.
    if (dzial.isEmpty() || rozdzial.isEmpty() || par.isEmpty())
        return 4;
    // On Rb-50 expenditure the fourth paragraph digit is required; A and B sheets do not check it
    // here.
    if (isRb50() && symbol == QLatin1String("W") && par4.isEmpty())
        return 4;
    // Without a store nothing can be looked up and the classification is accepted.
    if (!Store)
        return 0;
    MemTable &divisions = Store->rxqrS_Dzial();
    // A closed division dictionary counts as an unknown division.
    if (!divisions.isActive() || divisions.lookup(kDzial, {dzial}, kDzial).isNull())
        return 1;
    MemTable &chapters = Store->rxqrS_Rozdz();
    // The chapter dictionary holds one division's chapters at a time; it is reopened only when its
    // current row belongs to another division.
    const bool sameDivision = chapters.isActive() && !chapters.isEmpty() &&
                              chapters.fieldByName(kDzial).asString() == dzial;
    if (!sameDivision)
        Store->ReopenChaptersForDivision(dzial);
    if (!chapters.isActive() || chapters.lookup(kRozdzial, {rozdzial}, kRozdzial).isNull())
        return 2;
    return 0;
}

// --- sheets ---------------------------------------------------------------------------------------------

bool TfrmInpRB50Zq::SetSheet(int index)
{
    // Rb-27ZZ and indexes outside the twelve sheets are refused, which turns the tab back.
    if (!isRb50() || index < 0 || index >= Rb50Sheets().size())
        return false;
    // Already on this sheet, with the tab showing it: nothing to do.
    if (index == m_sheet && m_tabs->currentIndex() == index)
        return true;
    // A typed chapter sum is the shown chapter's: taken before another sheet's chapter shows.
    if (m_ready && !TakeOpenEdit())
        return false;

    MemTable &pos = m_sums->Pos();
    // The open cell first, as any leaving of it: a refused value keeps the sheet, its cell and the keys.
    m_grid->closeDropDowns();
    // A cell whose value is refused keeps the editor open and the sheet unchanged.
    if (!m_grid->takeEditor())
        return false;
    // A row still being entered belongs to the sheet being left: the operator either posts it
    // there or drops it.
    if (pos.isEditing()) {
        Message ask;
        ask.id = QStringLiteral("rb50.sheetEdit");
        ask.kind = MessageKind::Error;
        ask.text = kSheetEditQuestion;
        ask.buttons = Buttons::YesNo;
        // Yes posts through the grid, with all its checks; a refused post keeps the old sheet. No
        // cancels the row.
        if (dialogs().show(ask) == Answer::Yes) {
            if (!m_grid->postRow())
                return false;
        } else {
            pos.cancel();
        }
    }
    // Set before the tab moves, so the tab handler, if reached, sees the same index and the
    // m_switching guard stops it.
    m_sheet = index;
    if (m_tabs->currentIndex() != index) {
        m_switching = true;
        m_tabs->setCurrentIndex(index);
        m_switching = false;
    }
    const Rb50Sheet &s = Rb50Sheets().at(index);
    // From here new rows take the new sheet's symbol and part, and RB50Sums shows that sheet's
    // rows.
    m_sums->setSheet(QString::fromLatin1(s.symbol), QString::fromLatin1(s.part));
    applySheetColumns();
    m_grid->viewport()->update();
    refreshSums();
    // The keys go to the sheet's grid, on its record.
    m_grid->setFocus(Qt::OtherFocusReason);
    return true;
}

void TfrmInpRB50Zq::applySheetColumns()
{
    // For Rb-27ZZ only the fourth-digit column depends on settings.
    const int par4 = columnOf(kPar4);
    if (!isRb50()) {
        m_grid->setColumnHidden(par4, !m_sums->fourDigit());
        return;
    }
    const QString symbol = m_sums->sheetSymbol();
    // The A and B sheets have no first amount column; its heading number is dropped from the
    // second one's.
    const bool ab = symbol == QLatin1String("A") || symbol == QLatin1String("B");
    const int kw1 = columnOf(QStringLiteral("KW1"));
    m_grid->setColumnHidden(kw1, ab);
    QList<MemTableModel::Column> cols;
    for (int i = 0; i < m_model->columnCount(); ++i)
        cols << m_model->column(i);
    // The heading is taken from the spec each time, so repeated switches between A/B and other
    // sheets do not stack the renumbering; e.g. "...\n14" becomes "...\n13" on A and B.
    const QString kw2Title = QString::fromUtf8(rb50Columns().at(6).title);
    cols[columnOf(QStringLiteral("KW2"))].caption =
        ab ? QString(kw2Title).replace(QStringLiteral("\n14"), QStringLiteral("\n13")) : kw2Title;
    const int kw2Width = m_grid->columnWidth(columnOf(QStringLiteral("KW2")));
    // Replacing the model's columns resets the grid's column sizes and hidden states, so the
    // widths, the fits and the hidden columns are set again after it.
    m_model->setColumns(cols);
    const QList<ColumnSpec> &specs = rb50Columns();
    for (int i = 0; i < specs.size(); ++i)
        m_grid->setColumnWidth(i, specs[i].width);
    FitColumnsToHeadings(m_grid);
    FitAmountColumns(m_grid, true, kRb50LargestAmount);
    Q_UNUSED(kw2Width);
    m_grid->setColumnHidden(kw1, ab);
    // PAR4 is hidden only on the income sheet without four-digit paragraphs; every expenditure
    // sheet shows it.
    m_grid->setColumnHidden(par4, symbol == QLatin1String("D") && !m_sums->fourDigit());
    // The sum edits of the first amount follow its column: hidden on A and B sheets.
    for (QLineEdit *e : {sumEdit(QStringLiteral("EdSum_KW1")), sumEdit(QStringLiteral("Ed_AKW1"))}) {
        if (e)
            e->setVisible(!ab);
    }
}

// --- summing --------------------------------------------------------------------------------------------

void TfrmInpRB50Zq::setHeaderAutoSum(const QString &value)
{
    // No header record means nothing to write; the mode still changes in the form.
    if (!Store || Store->MemSprawozd().isEmpty())
        return;
    MemTable &h = Store->MemSprawozd();
    // Written past the header's before-post checks; "T" means automatic and "N" manual.
    h.edit();
    h.fieldByName(QStringLiteral("AutoSum")).setValue(value);
    PostWithoutBeforePost(&h, false);
}

void TfrmInpRB50Zq::SetManualSum(bool manual)
{
    // Keeps the switch in line when the mode is changed by code, without running the toggle
    // handler.
    if (m_switch->isChecked() != manual) {
        m_switching = true;
        m_switch->setChecked(manual);
        m_switching = false;
    }
    // Automatic summing replaces every entered chapter sum with a computed one, so once the form
    // is ready the operator is asked first.
    if (!manual) {
        if (m_ready) {
            Message ask;
            ask.id = QStringLiteral("rb50.autoSum");
            ask.kind = MessageKind::Question;
            ask.text = kRb50AutoSumQuestion;
            ask.buttons = Buttons::YesNo;
            // Anything but Yes puts the switch back and stays in manual mode through the manual
            // branch.
            if (dialogs().show(ask) != Answer::Yes) {
                SetManualSum(true);
                return;
            }
            setHeaderAutoSum(QStringLiteral("T"));
            SetModified(true);
            m_headerChanged = true;
        }
        // The entered row is hidden and every chapter recounted under the new mode.
        m_sums->autoSum = true;
        m_enteredPanel->setVisible(false);
        m_switch->setToolTip(QStringLiteral("Sumuj ręcznie"));
        RecalcAllChapters();
        return;
    }
    // Manual mode keeps the stored sums: nothing is recounted, only the header flag and the
    // visible entered row change.
    if (m_ready) {
        setHeaderAutoSum(QStringLiteral("N"));
        SetModified(true);
        m_headerChanged = true;
    }
    m_sums->autoSum = false;
    m_enteredPanel->setVisible(true);
    m_switch->setToolTip(QStringLiteral("Sumuj automatycznie"));
}

// Returns false when the open cell or its row is refused; the mode switch and the copy then do
// nothing.
bool TfrmInpRB50Zq::TakeOpenEditIntoSums()
{
    // The row the open value is in is posted and its chapter counted as the summing stands now.
    return TakeOpenEdit() && m_grid->resort([this] { RecalcChapter(); });
}

void TfrmInpRB50Zq::CopyComputedSums()
{
    // Does nothing on a read-only report; otherwise the computed control number and sums replace
    // the entered ones of the current chapter.
    if (!gridEditable())
        return;
    m_sums->CopyComputed();
    SetModified(true);
    refreshSums();
}

void TfrmInpRB50Zq::refreshSums()
{
    // Without a current Sums row the computed edits are cleared rather than showing another
    // chapter's numbers.
    MemTable &s = m_sums->Sums();
    const bool has = s.isActive() && !s.isEmpty();
    for (FieldLink *l : enteredLinks())
        l->refresh();
    applyTypedSumsEditability();
    for (QLineEdit *e : m_computed) {
        // The field is the object name after the "Ed_" prefix, e.g. "Ed_AKW1" gives AKW1.
        const QString f = e->objectName().mid(3);
        const QVariant v = has ? s.fieldByName(f).value() : QVariant();
        // APAR is a code and is shown as text; the rest use the amount display format.
        e->setText(f == QLatin1String("APAR") ? v.toString() : AmountDisplayText(v, true));
    }
    refreshRowCodes();
    MemTable &p = m_sums->Pos();
    // A row being inserted into an empty table still counts as a row for the remark check.
    const bool row = p.isActive() && (!p.isEmpty() || p.isEditing());
    const bool remark = row && !p.fieldByName(QStringLiteral("UWAGI")).asString().trimmed().isEmpty();
    // A non-blank remark on the current row colours the button; otherwise it takes the palette's
    // button colour.
    m_btnIsU->setColor(remark ? QColor(128, 128, 0) : palette().color(QPalette::Button));
}

void TfrmInpRB50Zq::refreshRowCodes()
{
    // A table with no row and no insert under way clears all four edits.
    MemTable &p = m_sums->Pos();
    const bool row = p.isActive() && (!p.isEmpty() || p.isEditing());
    const QStringList fields{kDzial, kRozdzial, kPar, kPar4};
    for (int i = 0; i < m_current.size(); ++i)
        m_current[i]->setText(row ? p.fieldByName(fields[i]).asString() : QString());
}

void TfrmInpRB50Zq::SortBy(bool byParagraph)
{
    // The sort runs through the grid's resort so that the grid's own state is handled around the
    // reorder.
    m_grid->resort([this, byParagraph] { m_sums->sortByParagraph(byParagraph); });
    m_grid->viewport()->update();
}

// --- grid -----------------------------------------------------------------------------------------------

bool TfrmInpRB50Zq::gridEditable() const
{
    // Both the form's flag and the report's state must allow editing.
    return Editable && IsReportEditable();
}

QString TfrmInpRB50Zq::cellText(const QString &field)
{
    // Reads the current position row, including a row still being edited.
    return m_sums->Pos().fieldByName(field).asString();
}

void TfrmInpRB50Zq::writeCell(int column, const QVariant &value)
{
    // Opens the current row for editing if needed, so writing a cell from code goes through the
    // same hooks as typing.
    MemTable &t = m_sums->Pos();
    if (!t.isEditing())
        t.edit();
    t.fieldByName(fieldOfColumn(column)).setValue(value);
    // The whole row is announced as changed so the grid repaints every cell of it.
    const int row = m_model->currentRow();
    if (row >= 0)
        Q_EMIT m_model->dataChanged(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
}

void TfrmInpRB50Zq::gridCurrentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Moves made while loading, summing or before the form is ready are the form's own and trigger
    // no checks.
    if (!m_ready || m_loading || m_sums->summing())
        return;
    // In the Rb-27ZZ scroll box the first two columns scroll the box back to its left edge.
    if (m_scroll && current.isValid()) {
        if (current.column() <= 1)
            m_scroll->horizontalScrollBar()->setValue(0);
        else if (current.column() == 10)
            m_scroll->horizontalScrollBar()->setValue(63);
    }
    // The grid has moved (and posted a row left); a column left in the same row has its code
    // checked, its list opened over it when unknown.
    if (previous.isValid() && current.isValid() && previous.column() != current.column() &&
        current.row() == previous.row()) {
        // A list the grid opened over the cell left is answered first.
        if (m_grid->codeListOpen())
            return;
        // Rb-27ZZ: entering the chapter column of a new row proposes the chapter of the row before.
        if (!isRb50() && current.column() == 1 && m_sums->Pos().state() == MemTable::State::Insert &&
            gridEditable() && cellText(kDzial) == m_insertDzial && cellText(kRozdzial).isEmpty() &&
            !m_insertRozdzial.isEmpty())
            writeCell(1, m_insertRozdzial);
        // Leaving a cell in the same row recounts the row's chapter, so the computed sums follow
        // typing without a post.
        if (gridEditable() && !m_grid->codeListOpen())
            RecalcChapter();
    }
}

bool TfrmInpRB50Zq::Lookup(int column, bool request)
{
    // Opens or checks the code list of the given column through the grid; request asks for it
    // explicitly.
    return m_grid->lookUpCode(column, request);
}

void TfrmInpRB50Zq::declareCodeColumns()
{
    // What every code list here shares: the typed code back on Esc (after F5 one column to the
    // left, not before the division), room for the names, the chapter recounted after a choice.
    CodeColumn common;
    // restoresOnEsc with escFloor set to the division means Esc never moves left of the division
    // column.
    common.restoresOnEsc = true;
    common.escFloor = kDzial;
    common.dropWidth = 360;
    common.chosen = [this] {
        if (IsReportEditable())
            RecalcChapter();
    };
    // Leaving a cell checks its code in a row being edited, not while the grid is filled or summed.
    const auto editable = [this](bool forced) {
        return Store && IsReportEditable() && Editable &&
               (forced || (m_ready && !m_loading && !m_sums->summing() && m_sums->Pos().isEditing()));
    };
    CodeColumn paragraph = common;
    // The paragraph lists apply to an editing row, or when forced, but never to an empty table
    // with no row being entered.
    paragraph.applies = [this, editable](bool forced) {
        MemTable &t = m_sums->Pos();
        return editable(forced) && !(t.isEmpty() && !t.isEditing());
    };
    // The paragraph dictionary follows the sheet: income (D) for Rb-27ZZ and the Rb-50 income
    // sheet, expenditure (W) for every other Rb-50 sheet.
    DeclareParagraphColumns(
        m_grid,
        [this] {
            return !isRb50() || m_sums->sheetSymbol() == QLatin1String("D") ? QStringLiteral("D")
                                                                            : QStringLiteral("W");
        },
        paragraph);
    // Division and chapter share one setup; only the dictionary and makesRow differ between them.
    for (const QString &field : {kDzial, kRozdzial}) {
        const bool division = field == kDzial;
        const auto dictionary = [this, division]() -> MemTable & {
            return division ? Store->rxqrS_Dzial() : Store->rxqrS_Rozdz();
        };
        CodeColumn c = common;
        c.applies = [this, editable, division](bool forced) {
            if (!editable(forced))
                return false;
            // The chapters offered are those of the row's division.
            if (!division)
                Store->ReopenChaptersForDivision(cellText(kDzial));
            return true;
        };
        // An empty code, or a closed dictionary, counts as unknown, so the list opens over the
        // cell.
        c.known = [dictionary, field](const QString &code) {
            MemTable &dict = dictionary();
            return dict.isActive() && !code.isEmpty() && !dict.lookup(field, {code}, field).isNull();
        };
        // A closed dictionary offers no entries.
        c.entries = [dictionary, field] {
            MemTable &dict = dictionary();
            return dict.isActive() ? DictionaryEntries(dict, field) : QList<CodeEntry>();
        };
        c.unknownText = kNoSuchClassification;
        c.unknownId = QStringLiteral("rb50.lookup");
        // Choosing a division can start a row; choosing a chapter cannot.
        c.makesRow = division;
        m_grid->setCodeColumn(field, c);
    }
}

void TfrmInpRB50Zq::ShiftDelete()
{
    // Shift+Del clears the current cell without opening an editor, and only on an editable report.
    if (!gridEditable())
        return;
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return;
    // Amount cells are cleared to a zero Money value, not to null, so the sums keep reading a
    // number; codes are cleared to null.
    const QString field = fieldOfColumn(current.column());
    // Rb-50 keeps "0" as the fourth digit of a cleared row; Rb-27ZZ has no such default.
    if (field == kPar4 && isRb50())
        writeCell(current.column(), QStringLiteral("0"));
    else if (m_sums->amountFields().contains(field))
        writeCell(current.column(), QVariant::fromValue(Money()));
    else
        writeCell(current.column(), QVariant());
}

void TfrmInpRB50Zq::ShowRowRemark()
{
    // No row and no row being entered: there is nothing to attach a remark to.
    MemTable &t = m_sums->Pos();
    if (t.isEmpty() && !t.isEditing())
        return;
    // The row the remark belongs to is posted first, through its grid: a row its checks refuse
    // stays being entered, said, and no remark opens over it.
    if (t.isEditing() && !m_grid->postRow())
        return;
    // Pending edits of both tables are posted with the checks kept, before the dialog opens.
    PostPending(true);
    // Example: division 600, chapter 60014, paragraph 427 with fourth digit 0 gives "Uwaga do dz.
    // 600, rozdz. 60014, par. 4270".
    const QString caption = QStringLiteral("Uwaga do dz. ") + cellText(kDzial) + QStringLiteral(", rozdz. ") +
                            cellText(kRozdzial) + QStringLiteral(", par. ") + cellText(kPar) + cellText(kPar4);
    // The remark before the dialog is kept to tell whether the dialog changed it.
    const QString before = cellText(QStringLiteral("UWAGI"));
    ShowRemarkDialog(this, &t, QStringLiteral("UWAGI"), Editable && IsReportEditable(), caption);
    // The dialog may leave the row in edit; it is posted so the remark reaches the table.
    if (t.isEditing())
        t.post();
    if (cellText(QStringLiteral("UWAGI")) != before)
        SetModified(true);
    refreshSums();
}

bool TfrmInpRB50Zq::LeaveGrid()
{
    // Nothing to check with no row in edit, with a code list open (focus went into it) or before
    // the form is ready.
    MemTable &t = m_sums->Pos();
    if (!t.isEditing() || m_grid->codeListOpen() || !m_ready)
        return true;
    // The same classification check as the post hooks, but without the allowance for the division
    // column: leaving the grid needs a full classification.
    const int r = CheckClassification(cellText(kDzial), cellText(kRozdzial), m_sums->sheetSymbol(),
                                      cellText(kPar4), cellText(kPar));
    if (r == 0)
        return true;
    Message ask;
    ask.id = QStringLiteral("rb50.badRow");
    ask.kind = MessageKind::Error;
    ask.text = kBadRowQuestion;
    ask.buttons = Buttons::OkCancel;
    // Cancel returns to the grid at column 2 of the current row (row 0 when there is none) and
    // keeps the row being edited.
    if (dialogs().show(ask) != Answer::Ok) {
        m_grid->setFocus();
        m_grid->setCurrentIndex(m_model->index(qMax(0, m_model->currentRow()), 2));
        return false;
    }
    // OK drops the bad row: a new row is cancelled; an existing one is cancelled to its stored
    // values and then deleted.
    if (t.state() == MemTable::State::Insert) {
        t.cancel();
    } else {
        t.cancel();
        t.deleteRecord();
    }
    return true;
}

bool TfrmInpRB50Zq::eventFilter(QObject *watched, QEvent *event)
{
    // Events can arrive while buildUi is still creating widgets; until the grid and both sum
    // buttons exist they go to the base form.
    if (!m_grid || !m_copy || !m_switch) // still being built
        return TFrmInpZq::eventFilter(watched, event);
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // On a read-only report the grid's keys get only the base form's handling.
        if (!IsReportEditable())
            return TFrmInpZq::eventFilter(watched, event);
        if (key->key() == Qt::Key_Delete && key->modifiers().testFlag(Qt::ShiftModifier)) {
            ShiftDelete();
            return true;
        }
        // The shared key filter reads the paragraph kind from this property, so it is set before
        // every key passes through.
        m_grid->setProperty(kParagraphKindProperty,
                            isRb50() && m_sums->sheetSymbol() != QLatin1String("D") ? QStringLiteral("W")
                                                                                    : QStringLiteral("D"));
        if (GridKeyFilter(m_grid, key, true))
            return true;
    }
    // Focus leaving the grid checks the row, unless it went into the grid's own code list.
    if (watched == m_grid && event->type() == QEvent::FocusOut) {
        QWidget *to = QApplication::focusWidget();
        if (FocusLeftGrid(m_grid) && to != m_grid->codeList() && !m_grid->codeList()->isAncestorOf(to))
            LeaveGrid();
    }
    // A click on the current-row label or any of its four edits opens the description of the row's
    // classification.
    if (event->type() == QEvent::MouseButtonPress &&
        (m_current.contains(qobject_cast<QLineEdit *>(watched)) ||
         watched->objectName() == QLatin1String("LblBiezacy"))) {
        const bool expenditure = isRb50() && m_sums->sheetSymbol() != QLatin1String("D");
        ShowClassificationDescription(m_current[0]->text(), m_current[1]->text(), m_current[2]->text(),
                                      m_current[3]->text(), expenditure);
        return true;
    }
    return TFrmInpZq::eventFilter(watched, event);
}

// --- form hooks -----------------------------------------------------------------------------------------

void TfrmInpRB50Zq::showEvent(QShowEvent *event)
{
    // Later work runs on the first showing only; a spontaneous show, such as restoring a minimized
    // window, does nothing more.
    TFrmInpZq::showEvent(event);
    if (event->spontaneous())
        return;
    // The title gets the budget part's name, which LoadFromStore has read.
    Title = ReportTitle(Kind, true) + QStringLiteral(" - ") + m_partName;
    SetModified(m_modified);
    // The header counts as changed from the first showing on.
    m_headerChanged = true;
    applySheetColumns();
    // The first row's first cell becomes current when the table has rows.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    m_grid->setFocus();
}

void TfrmInpRB50Zq::applyEditability()
{
    // A read-only report selects whole rows and opens no editors.
    const bool e = gridEditable();
    m_grid->setEditTriggers(e ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::AnyKeyPressed
                              : QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(e ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    applyTypedSumsEditability();
    m_copy->setEnabled(e);
    UpdateButtons();
}

void TfrmInpRB50Zq::applyTypedSumsEditability()
{
    // No chapter on the sheet: its typed sums have no row to go into, and take no typing; nor
    // while the row holds a chapter typed anew, not yet posted (the sums shown are the old one's).
    MemTable &s = m_sums->Sums();
    // Typing is allowed only on an editable report with a current chapter row whose chapter is
    // still the position row's.
    const bool chapter = s.isActive() && !s.isEmpty() &&
                         !RowLeftItsDetails(m_sums->Pos(), s, m_sums->chapterKey());
    for (FieldLink *l : enteredLinks())
        l->setReadOnly(!gridEditable() || !chapter);
}

QList<FieldLink *> TfrmInpRB50Zq::enteredLinks() const
{
    // The entered sum edits are the field links bound to the Sums table; other links of the form
    // are left out.
    QList<FieldLink *> links;
    for (FieldLink *l : fieldLinks())
        if (l->table() == &m_sums->Sums())
            links << l;
    return links;
}

void TfrmInpRB50Zq::takeTypedSum()
{
    // A changed typed sum goes into its chapter's row at once and marks the form modified: a
    // save, a turn of the sheet or a recount walks the rows next.
    MemTable &s = m_sums->Sums();
    // Posting failure is reported and the form is not marked modified.
    try {
        if (s.isEditing())
            s.post();
    } catch (const MemTableError &e) {
        showError(e.message(), QStringLiteral("rb50.sumAmount"));
        return;
    }
    SetModified(true);
}

void TfrmInpRB50Zq::RefreshView()
{
    // The base view refresh runs first; the grid's editability is re-applied once the grid exists.
    TFrmInpZq::RefreshView();
    if (m_grid)
        applyEditability();
}

void TfrmInpRB50Zq::UpdateButtons()
{
    // The base buttons are set first; m_navigator is null until buildUi has run, and nothing here
    // is touched before that.
    TFrmInpZq::UpdateButtons();
    if (!m_navigator)
        return;
    const bool e = gridEditable();
    // In preview the finish button is left to the base form.
    if (!Preview)
        BtnZakoncz()->setEnabled(e && MayClose);
    m_navigator->setEnabled(e);
    m_switch->setEnabled(e);
    // A read-only report turns the verify button into a list of errors.
    BtnWeryfikuj()->setText(e ? QStringLiteral("Weryfikacja") : QStringLiteral("Błędy"));
}

void TfrmInpRB50Zq::DisableDataControls()
{
    // Both form tables stop notifying their views, after the base form's controls.
    TFrmInpZq::DisableDataControls();
    m_sums->Pos().disableControls();
    m_sums->Sums().disableControls();
}

void TfrmInpRB50Zq::EnableDataControls()
{
    // Turned back on in reverse order to DisableDataControls.
    m_sums->Sums().enableControls();
    m_sums->Pos().enableControls();
    TFrmInpZq::EnableDataControls();
}

MemTable *TfrmInpRB50Zq::NavigatorTable()
{
    // The base form's navigator moves through the position rows.
    return &m_sums->Pos();
}

void TfrmInpRB50Zq::PostPending(bool keepCheck)
{
    // Open grid editors are committed into their rows before the tables are posted.
    CommitGridEditors(this);
    for (MemTable *t : {&m_sums->Pos(), &m_sums->Sums()}) {
        try {
            // The position table always keeps its checks; the Sums table keeps them only when the
            // caller asks.
            PostWithoutBeforePost(t, keepCheck || t == &m_sums->Pos());
        } catch (const OperationAborted &) {
            // A refused or failed post drops that table's pending changes, so the loop can go on
            // to the next table.
            if (t->isEditing())
                t->cancel();
        } catch (const MemTableError &e) {
            showError(e.message(), QStringLiteral("rb50.post"));
            if (t->isEditing())
                t->cancel();
        }
    }
}

bool TfrmInpRB50Zq::PrepareSave()
{
    // Without the store's row table there is nothing to write, and the save goes on.
    if (!m_storeRows)
        return true;
    m_loading = true; // the rebuilt store rows are ours: no reload
    bool prepared = true;
    try {
        // The form's rows replace the store's rows; the header's save stamp follows.
        m_sums->SaveToStore(*m_storeRows);
        if (Store && !Store->MemSprawozd().isEmpty()) {
            MemTable &h = Store->MemSprawozd();
            h.edit();
            h.fieldByName(QStringLiteral("LastModify")).setValue(QDateTime::currentDateTime());
            PostWithoutBeforePost(&h, false);
        }
    } catch (const std::exception &e) {
        // The stored rows come back; the window keeps what was typed, marked, and nothing is written.
        prepared = false;
        // On failure the store's rows for this kind are read back from the database, so a failed
        // save leaves no half-written rows in the store.
        if (m_rbStore)
            m_rbStore->LoadCurrentReport(Kind);
        showError(QString::fromUtf8(e.what()), QStringLiteral("rb50.save"));
    }
    m_loading = false;
    // False stops the save; the form keeps its rows and its modified mark.
    return prepared;
}

void TfrmInpRB50Zq::SaveStored()
{
    // After a save the current header becomes the new baseline and the form counts as unchanged.
    m_headerChanged = false;
    m_loadedHeader = headerState();
    SetModified(false);
}

void TfrmInpRB50Zq::BtnKorClick()
{
    // A correction may load another version of the report; storeReloaded reloads the rows only
    // when its id differs.
    TFrmInpZq::BtnKorClick();
    storeReloaded();
}

void TfrmInpRB50Zq::FocusFirstField()
{
    // Focus goes to the grid once it exists.
    if (m_grid)
        m_grid->setFocus();
}

// --- printing -------------------------------------------------------------------------------------------

void TfrmInpRB50Zq::PrintReport(bool wholeZloty)
{
    // The whole-złoty choice holds only for Rb-50 and only for this print.
    m_wholeZlotyPrint = wholeZloty && isRb50();
    BtnViewClick();
}

void TfrmInpRB50Zq::BtnViewClick()
{
    // The remarks blob kept for printing is closed after the preview, and the next print is a
    // normal one again.
    TFrmInpZq::BtnViewClick();
    if (TdtmDrukZq *print = dtmDrukZq())
        print->UwagiBlobCloseFree();
    m_wholeZlotyPrint = false;
}

void TfrmInpRB50Zq::PreparePrintData()
{
    ReportEngine &r = frReport1();
    // Every print query takes the current report's IDSPRAW; with no header it is 0.
    const int id = headerValue("IDSPRAW").toInt();
    const QVariantMap byId{{QStringLiteral("IDSPRAW"), id}};
    // Pages 0 to 16 are enabled first; the blocks below turn off what the report and data do not
    // need.
    for (int p = 0; p < 17; ++p)
        r.setPageEnabled(p, true);
    if (!isRb50()) {
        TemplateFile = QStringLiteral("zq_frSprRBZZ.frf");
        // The eight Rb-27ZZ amount columns, in the order the queries select them; the same list
        // names the fields read as money.
        const QStringList amounts{QStringLiteral("R1"),  QStringLiteral("R2"),  QStringLiteral("R4"),
                                  QStringLiteral("R11"), QStringLiteral("R12"), QStringLiteral("R10"),
                                  QStringLiteral("R5"),  QStringLiteral("R6")};
        r.registerDataSet(QStringLiteral("frDBqryRBZZ"),
                          queryDataSet(QStringLiteral("SELECT IDSPRAW, STATUS, DZIAL, ROZDZIAL, PAR, PAR4, R1, R2, "
                                                      "R4, R11, R12, R10, R5, R6 FROM ZqRBZZ WHERE IDSPRAW = :IDSPRAW "
                                                      "ORDER BY DZIAL, ROZDZIAL, STATUS, PAR"),
                                       byId, amounts));
        // Per-division sums of every amount over position rows (STATUS '0'), named with a SUM
        // prefix, e.g. SUM(R1) AS SUMR1.
        QStringList sums;
        for (const QString &a : amounts)
            sums << QStringLiteral("SUM(%1) AS SUM%1").arg(a);
        QStringList sumNames;
        for (const QString &a : amounts)
            sumNames << QStringLiteral("SUM") + a;
        r.registerDataSet(QStringLiteral("frDBqryRBZZSum"),
                          queryDataSet(QStringLiteral("SELECT DZIAL, %1, COUNT(*) AS CNT FROM ZqRBZZ WHERE IDSPRAW = "
                                                      ":IDSPRAW AND STATUS = '0' GROUP BY DZIAL HAVING COUNT(*) > 0 "
                                                      "ORDER BY DZIAL")
                                           .arg(sums.join(QStringLiteral(", "))),
                                       byId, sumNames));
        auto remarks = queryDataSet(QStringLiteral("SELECT IDSPRAW, DZIAL, ROZDZIAL, PAR, PAR4, UWAGI FROM ZqRBZZ "
                                                   "WHERE IDSPRAW = :IDSPRAW AND UWAGI IS NOT NULL ORDER BY DZIAL, "
                                                   "ROZDZIAL, PAR"),
                                    byId, {}, true);
        // The remarks page prints only when a row or the header holds a remark.
        const bool noRemarks = remarks->recordCount() == 0 && headerValue("UWAGI").trimmed().isEmpty();
        r.registerDataSet(QStringLiteral("frDBQryRBZZUwagi"), std::move(remarks));
        r.setPageEnabled(2, !noRemarks);
    } else {
        // Whole-złoty prints use their own template and rounding functions.
        const bool whole = m_wholeZlotyPrint;
        TemplateFile = whole ? QStringLiteral("zq_frSprRB50_zl.frf") : QStringLiteral("zq_frSprRB50.frf");
        if (whole)
            RegisterRoundPL();
        // parSTATUS picks the rows the division sums add up: "1" (chapter rows) for whole-złoty or
        // manual summing, "0" (position rows) otherwise. Example: automatic summing, normal print
        // gives "0".
        const QString parStatus = whole ? QStringLiteral("1")
                                        : (headerValue("AutoSum") == QLatin1String("N") ? QStringLiteral("1")
                                                                                         : QStringLiteral("0"));
        // An "M" unit prints its gmina sheets through the main data sets and its powiat sheets
        // through the "P" ones; other units print their own part in the main sets.
        const bool typeM = unitType() == QLatin1String("M");
        const QString part = typeM ? QStringLiteral("G") : m_sums->sheetPart();
        const QStringList amounts{QStringLiteral("KW1"), QStringLiteral("KW2")};
        // Data set names per symbol: detail, chapter and division sums for the form's part, then
        // the same three for part "P".
        struct Set
        {
            const char *symbol;
            const char *detail, *chapter, *division; // with the part parameter
            const char *detailP, *chapterP, *divisionP; // part "P"
        };
        const Set sets[] = {
            {"D", "frDBqryRBD50", "frDBqryRBD50_1", "frDBqryRB50DSum", "frDBqryRB50DP", "frDBqryRB50DP_1",
             "frDBqryRB50DPSum"},
            {"W", "frDBqryRBW50", "frDBqryRBW50_1", "frDBqryRB50WSum", "frDBqryRB50WP", "frDBqryRB50WP_1",
             "frDBqryRB50WPSum"},
            {"A", "frDBqryRBWA50", "frDBqryRBWA50_1", "frDBqryRB50WASum", "frDBqryRB50WAP", "frDBqryRB50WAP_1",
             "frDBqryRB50WAPSum"},
            {"B", "frDBqryRBWB50", "frDBqryRBWB50_1", "frDBqryRB50WBSum", "frDBqryRB50WBP", "frDBqryRB50WBP_1",
             "frDBqryRB50WBPSum"},
        };
        const QString columns = QStringLiteral("IDSPRAW, KODN, SYMBOL, KOD, STATUS, DZIAL, ROZDZIAL, PAR, PAR4, KW1, KW2");
        // Registers three data sets for one symbol and part: the detail rows, the chapter rows
        // (STATUS '1') and the division sums.
        auto open = [&](const char *detail, const char *chapter, const char *division, const QString &symbol,
                        const QString &kodn) {
            const QVariantMap params{{QStringLiteral("IDSPRAW"), id},
                                     {QStringLiteral("KODN"), kodn},
                                     {QStringLiteral("SYMBOL"), symbol}};
            const QString where = QStringLiteral(" FROM ZqRB50 WHERE IDSPRAW = :IDSPRAW AND KODN = :KODN AND SYMBOL = "
                                                 ":SYMBOL");
            const QString order = QStringLiteral(" ORDER BY DZIAL, ROZDZIAL, STATUS, PAR, PAR4");
            // The whole-złoty detail takes position rows only; the normal one takes every status.
            r.registerDataSet(QString::fromLatin1(detail),
                              queryDataSet(QStringLiteral("SELECT ") + columns + where +
                                               (whole ? QStringLiteral(" AND STATUS = '0'") : QString()) + order,
                                           params, amounts));
            r.registerDataSet(QString::fromLatin1(chapter),
                              queryDataSet(QStringLiteral("SELECT ") + columns + where +
                                               QStringLiteral(" AND STATUS = '1'") + order,
                                           params, amounts));
            // The division sums get parSTATUS as an extra parameter; the detail and chapter
            // queries do not use it.
            QVariantMap sumParams = params;
            sumParams.insert(QStringLiteral("parSTATUS"), parStatus);
            r.registerDataSet(QString::fromLatin1(division),
                              queryDataSet(QStringLiteral("SELECT DZIAL, SUM(KW1) AS SUMKW1, SUM(KW2) AS SUMKW2, "
                                                          "COUNT(*) AS CNT") +
                                               where +
                                               QStringLiteral(" AND STATUS = :parSTATUS GROUP BY DZIAL HAVING "
                                                              "COUNT(*) > 0 ORDER BY DZIAL"),
                                           sumParams, {QStringLiteral("SUMKW1"), QStringLiteral("SUMKW2")}));
        };
        // Each symbol is queried for the main part and for "P", so all sixteen data set names
        // exist whether or not their pages print.
        for (const Set &s : sets) {
            open(s.detail, s.chapter, s.division, QString::fromLatin1(s.symbol), part);
            open(s.detailP, s.chapterP, s.divisionP, QString::fromLatin1(s.symbol), QStringLiteral("P"));
        }
        // The "P" pages (8 to 15) are needed only by an "M" unit; other units print their own part
        // on the first pages.
        if (!typeM) {
            for (int p = 8; p <= 15; ++p)
                r.setPageEnabled(p, false);
        }
        auto remarks = queryDataSet(QStringLiteral("SELECT IDSPRAW, KODN, SYMBOL, KOD, DZIAL, ROZDZIAL, PAR, PAR4, "
                                                   "UWAGI FROM ZqRB50 WHERE IDSPRAW = :IDSPRAW AND UWAGI IS NOT NULL "
                                                   "ORDER BY KODN, SYMBOL, DZIAL, ROZDZIAL, PAR, PAR4"),
                                    byId, {}, true);
        const bool noRemarks = remarks->recordCount() == 0 && headerValue("UWAGI").trimmed().isEmpty();
        r.registerDataSet(QStringLiteral("frDBQryRB50Uwagi"), std::move(remarks));
        // The Rb-50 remarks page is page 16; as for Rb-27ZZ it prints only with some remark.
        r.setPageEnabled(16, !noRemarks);
        // The unit part named on the printout follows the part used by the main data sets.
        const QString unitPart = part == QLatin1String("P")   ? QStringLiteral("POWIAT")
                                 : part == QLatin1String("W") ? QStringLiteral("WOJEWÓDZTWO")
                                                              : QStringLiteral("GMINA");
        // parSTATUS and czesc_jst are answered here; every other variable goes to the shared
        // report variables.
        r.setVariableHandler([parStatus, unitPart](const QString &name, QVariant &value) {
            if (name.compare(QLatin1String("parSTATUS"), Qt::CaseInsensitive) == 0)
                value = parStatus;
            else if (name == QLatin1String("czesc_jst"))
                value = unitPart;
            else
                GetReportVariable(name, value);
        });
    }
    // The template comes last: a missing one has been reported and nothing is shown.
    if (!LoadReportTemplate(r, TemplateFile)) {
        // With no template the name is cleared and no header data set is registered.
        TemplateFile.clear();
        return;
    }
    // A single header record carries the report remark, its id and the summing mode.
    QVector<QVariantMap> header;
    QVariantMap h;
    h.insert(QStringLiteral("UWAGI"), headerValue("UWAGI"));
    h.insert(QStringLiteral("IDSPRAW"), id);
    // Summed by hand ("N"), the whole-złoty printout takes each chapter as entered, as the
    // normal printout's division sums do.
    h.insert(QStringLiteral("AUTOSUM"), headerValue("AutoSum"));
    header << h;
    r.registerDataSet(isRb50() ? QStringLiteral("frDBQryRB50Uwaga") : QStringLiteral("frDBQryRBZZUwaga"),
                      std::make_unique<ListDataSet>(header, QStringList{QStringLiteral("UWAGI"), QStringLiteral("IDSPRAW"),
                                                                        QStringLiteral("AUTOSUM")}));
    // One record with the budget part's name.
    r.registerDataSet(QStringLiteral("frCzesc"),
                      std::make_unique<ListDataSet>(
                          QVector<QVariantMap>{{{QStringLiteral("CZESC"), m_partName}}}, QStringList{QStringLiteral("CZESC")}));
    // The addressee is chosen last, once the data sets are in place.
    ChooseAddressee(true);
}

// --- opening --------------------------------------------------------------------------------------------

bool OpenRb50ReportForm(const QString &kind, bool preview, int subtype)
{
    // Only the two kinds this form handles; any other kind is left to the caller.
    if (kind != kRb50Kind && kind != kRbzzKind)
        return false;
    // The form is built inside the callback that OpenReportForm runs.
    OpenReportForm(kind, preview, subtype, [kind, preview](bool) {
        // The busy cursor covers only the building of the form.
        std::optional<CursorGuard> hourglass(std::in_place);
        std::unique_ptr<TfrmInpRB50Zq> created;
        // Rb-27ZZ uses its own subclass; Rb-50 builds this class directly.
        if (kind == kRbzzKind)
            created = std::make_unique<TfrmInpRBZZZq>(preview, QApplication::activeWindow());
        else
            created = std::make_unique<TfrmInpRB50Zq>(kind, preview, QApplication::activeWindow());
        TfrmInpRB50Zq &form = *created;
        // The cursor is restored before PrepareForm, which may show messages and questions.
        hourglass.reset();
        // A form that cannot be prepared (unknown unit type, a stored duplicate, no store) is
        // destroyed unshown when created goes out of scope.
        if (!form.PrepareForm())
            return;
        // Modal: the callback returns only after the window closes, and the form is destroyed
        // then.
        form.exec();
    });
    // True means the kind was handled here, not that the window opened.
    return true;
}

} // namespace pellar
