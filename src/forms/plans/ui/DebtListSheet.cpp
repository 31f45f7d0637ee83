#include "forms/plans/ui/DebtListSheet.h"

#include "core/InpZq.h"
#include "core/ReportServices.h"
#include "forms/plans/DebtMatrix.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTableModel.h"
#include "platform/base/ui/GridColumns.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace pellar {

namespace {

// Cell editors of amount columns take what a typed key may enter, pasted text included.
class AmountCellDelegate : public QStyledItemDelegate
{
public:
    AmountCellDelegate(MemTableModel *model, bool amounts, QObject *parent)
        : QStyledItemDelegate(parent), m_model(model), m_amounts(amounts)
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto *line = qobject_cast<QLineEdit *>(editor);
        MemTable *t = m_model->table();
        const QString field = m_model->column(index.column()).field;
        if (line && t && t->hasField(field)) {
            const FieldType type = t->fieldByName(field).type();
            if (type == FieldType::Money || type == FieldType::Float) {
                // An interest rate is no amount of grosze: it keeps every decimal typed (4,375).
                const bool rate = field == QLatin1String("KZO");
                std::function<bool()> checks;
                if (rate)
                    checks = [] { return false; };
                line->setValidator(new AmountValidator(m_amounts || rate, line, checks));
                line->setAlignment(Qt::AlignRight);
            } else if (t->fieldByName(field).size() > 0) {
                line->setMaxLength(t->fieldByName(field).size());
            }
        }
        return editor;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        QStyledItemDelegate::setEditorData(editor, index);
        // A whole-złoty cell opens with its whole amount: after the grosze of "0,00" the digits
        // typed would pass the whole-złoty rule unrefused and be lost to the rounding.
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (m_amounts || !line || !qobject_cast<const AmountValidator *>(line->validator()))
            return;
        static const QRegularExpression noGrosze(QStringLiteral(",0*$"));
        QString text = line->text();
        line->setText(text.remove(noGrosze));
    }

private:
    MemTableModel *m_model;
    bool m_amounts;
};

// The open cell goes into its row first, when that row is the table's current one.
void commitOwnEditor(TInpGrid *grid)
{
    auto *model = qobject_cast<MemTableModel *>(grid->model());
    if (model && grid->currentIndex().row() == model->currentRow())
        grid->commitEditor();
}

} // namespace

DebtListSheet::DebtListSheet(Kind kind, MemTable &table, const QList<Column> &columns,
                             const QString &interestField, const QString &currencyField, bool publicDebt,
                             bool amounts, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_table(&table), m_savedHooks(table.hooks()),
      m_interestField(interestField), m_currencyField(currencyField), m_publicDebt(publicDebt),
      m_amounts(amounts)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new TInpGrid(this);
    m_grid->setObjectName(kind == Kind::Securities ? QStringLiteral("GridPW") : QStringLiteral("GridKZ"));
    m_model = new MemTableModel(&table, this);
    for (const Column &c : columns)
        m_model->addColumn(c.field, c.caption, c.field == QLatin1String("LP"));
    if (!amounts) {
        // Whole złoty are shown whole, as the sheet's other fields are.
        QList<MemTableModel::Column> shown;
        for (int i = 0; i < m_model->columnCount(); ++i) {
            MemTableModel::Column c = m_model->column(i);
            const int field = table.fieldIndex(c.field);
            const FieldType type = field >= 0 ? table.fieldDef(field).type : FieldType::String;
            if (type == FieldType::Money || type == FieldType::Float)
                c.format = [](const QVariant &v) { return AmountDisplayText(v, false); };
            shown << c;
        }
        m_model->setColumns(shown);
    }
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new AmountCellDelegate(m_model, amounts, m_grid));
    m_grid->verticalHeader()->setVisible(false);
    // every heading whole; the last column no wider than it needs
    m_grid->horizontalHeader()->setStretchLastSection(false);
    FitColumnsToHeadings(m_grid);
    FitAmountColumns(m_grid, amounts);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->installEventFilter(this);
    // A new security starts in its interest type, whichever key made it; a credit where the cursor was.
    if (kind == Kind::Securities)
        m_grid->setNewRowColumn(m_model->columnOfField(interestField));
    layout->addWidget(m_grid);
    // Closing judges the row being entered (its open cell written in) as posting it would: a row
    // left without a currency is said, not saved so.
    SetRowGapCheck(m_grid, [this](MemTable &t) {
        RowGap gap;
        if (m_currencyField.isEmpty() || !t.fieldByName(m_currencyField).asString().trimmed().isEmpty())
            return gap;
        gap.message = kRowWithoutCurrency;
        gap.field = m_currencyField;
        gap.blank = t.state() == MemTable::State::Insert;
        for (int c = 0; gap.blank && c < m_model->columnCount(); ++c) {
            const QString name = m_model->column(c).field;
            if (name != QLatin1String("LP") && name != m_currencyField && !t.fieldByName(name).isNull())
                gap.blank = false;
        }
        return gap;
    });

    m_grid->setCodeListName(QStringLiteral("RXLookPI"));
    m_grid->codeList()->setMaxVisibleItems(8);
    // The interest type is picked from its list: F5, or the column left within its row with a code
    // not in the dictionary (the first type put in its place). A type chosen stays in its cell.
    if (!m_interestField.isEmpty()) {
        CodeColumn interest;
        interest.entries = [this] {
            QList<CodeEntry> entries;
            for (const InterestType &t : InterestTypes(m_publicDebt))
                entries.append({t.code, t.code + QStringLiteral("  ") + t.name});
            return entries;
        };
        interest.known = [this](const QString &code) { return IsInterestType(code, m_publicDebt); };
        interest.applies = [this](bool) {
            return m_editable && !(m_table->isEmpty() && !m_table->isEditing());
        };
        interest.unknown = [this](const QString &code, bool forced) {
            if (!forced && (!code.isEmpty() || m_publicDebt))
                showError(kPickFromDictionary, QStringLiteral("debt.interestType"));
            return true;
        };
        interest.unknownTakesFirst = true;
        interest.choiceStaysInCell = true;
        m_grid->setCodeColumn(m_interestField, interest);
    }

    m_currencies = new QMenu(this);
    m_currencies->setObjectName(QStringLiteral("PopupMenu1"));
    for (const QString &item : CurrencyMenuItems())
        m_currencies->addAction(item, this, [this, item] { chooseCurrency(item); });
    // Moved in by the keys, the menu takes the focus whenever it pops up, and shut it leaves the keys
    // with itself, hidden (the form keeps no widget to give them back to): back to the list.
    connect(m_currencies, &QMenu::aboutToHide, this, [this] {
        QMetaObject::invokeMethod(this, [this] {
            QWidget *keys = QApplication::focusWidget();
            if (!m_grid->isVisible() || QApplication::activePopupWidget() ||
                (keys && keys != m_currencies && keys->isVisible()))
                return;
            m_grid->setFocus(Qt::PopupFocusReason);
        }, Qt::QueuedConnection);
    });
    // The currency cell also offers the menu on a right click; the click has put the cursor there.
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex cell = m_grid->indexAt(at);
        if (!m_editable || !cell.isValid() || m_model->column(cell.column()).field != m_currencyField ||
            m_grid->currentIndex() != cell)
            return;
        m_currencies->popup(m_grid->viewport()->mapToGlobal(at));
    });

    MemTable::Hooks &h = table.hooks();
    // The new-row proposal, once for every way a row is added (Down, Enter, Insert, the
    // navigator): the next number and "PLN". A proposal is no typing: a row holding only it goes
    // again when it is left.
    h.onNewRecord = [this](MemTable &t) {
        if (m_savedHooks.onNewRecord)
            m_savedHooks.onNewRecord(t);
        if (!m_editable)
            return;
        t.fieldByName(QStringLiteral("LP")).setValue(t.recordCount() + 1);
        t.fieldByName(m_currencyField).setValue(QStringLiteral("PLN"));
    };
    h.afterInsert = [this](MemTable &t) {
        if (m_savedHooks.afterInsert)
            m_savedHooks.afterInsert(t);
        // A new security starts in its interest type, as the grid keeps a column a form chose.
        if (m_editable && m_kind == Kind::Securities && !storeRow(t) && m_model->currentRow() >= 0)
            setCurrentColumn(m_interestField);
    };
    h.beforePost = [this](MemTable &t) {
        beforePost(t);
        if (m_savedHooks.beforePost && t.isEditing()) // not after a silent cancel
            m_savedHooks.beforePost(t);
    };
    h.afterPost = [this](MemTable &t) {
        if (m_savedHooks.afterPost)
            m_savedHooks.afterPost(t);
        if (m_renumber && !m_renumbering) {
            m_renumber = false;
            renumberQuietly(t);
        }
    };
    h.afterDelete = [this](MemTable &t) {
        if (m_savedHooks.afterDelete)
            m_savedHooks.afterDelete(t);
        if (m_editable && !m_renumbering)
            renumberQuietly(t);
    };
}

DebtListSheet::~DebtListSheet()
{
    if (m_table)
        m_table->hooks() = m_savedHooks;
}

void DebtListSheet::setEditable(bool editable)
{
    m_editable = editable;
    if (m_table)
        m_table->setReadOnly(!editable);
    // A cell opens when typed into (F2, a double click), not by the cursor reaching it: a move
    // alone leaves the row as it was.
    m_grid->setEditTriggers(editable ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                           QAbstractItemView::EditKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(editable ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
}

bool DebtListSheet::storeRow(MemTable &t) const
{
    // The store reads rows in with their report's number; a row the operator adds has none yet.
    return t.state() == MemTable::State::Insert && !t.fieldByName(QStringLiteral("IDSPRAW")).isNull();
}

void DebtListSheet::renumberQuietly(MemTable &t)
{
    const QScopedValueRollback quiet(m_renumbering, true);
    RenumberRows(t);
}

void DebtListSheet::beforePost(MemTable &t)
{
    if (!m_editable || m_renumbering || storeRow(t)) {
        NullsToZero(t);
        return;
    }
    if (t.state() == MemTable::State::Insert)
        m_renumber = true;
    if (m_kind == Kind::Securities && !m_interestField.isEmpty()) {
        const QString code = t.fieldByName(m_interestField).asString();
        if (!IsInterestType(code, m_publicDebt)) {
            // The row keeps the operator's other edits; only the code is asked for.
            if (!code.isEmpty() || m_publicDebt)
                showError(kPickFromDictionary, QStringLiteral("debt.interestType"));
            refuseAt(m_interestField);
            m_grid->lookUpCode(m_model->columnOfField(m_interestField), true);
            throw OperationAborted();
        }
    }
    if (m_kind == Kind::Credits && t.fieldByName(QStringLiteral("KZN")).isNull()) {
        // Only a new row the operator has not touched goes silently.
        bool untouched = t.state() == MemTable::State::Insert;
        for (int c = 0; untouched && c < m_model->columnCount(); ++c) {
            const QString name = m_model->column(c).field;
            if (name != QLatin1String("LP") && name != m_currencyField && !t.fieldByName(name).isNull())
                untouched = false;
        }
        if (untouched) {
            // Gone without a word; a move that posted it goes on to the row it was meant for.
            t.cancel();
            return;
        }
        showError(kCreditWithoutNominal, QStringLiteral("debt.creditNominal"));
        refuseAt(QStringLiteral("KZN"));
        throw OperationAborted();
    }
    if (t.fieldByName(m_currencyField).asString().trimmed().isEmpty()) {
        showError(kRowWithoutCurrency, QStringLiteral("debt.currency"));
        refuseAt(m_currencyField);
        throw OperationAborted();
    }
    NullsToZero(t);
}

void DebtListSheet::refuseAt(const QString &field)
{
    // A post from another sheet (the navigator's, a close) shows the refused row: its sheet comes
    // forward and the keys go to the cell that wants mending, never to a hidden list.
    if (!isVisible()) {
        BringForward(this);
        m_grid->setFocus(Qt::OtherFocusReason);
    }
    setCurrentColumn(field);
}

bool DebtListSheet::postRow()
{
    if (!m_table || !m_table->isEditing())
        return true;
    try {
        m_table->post();
    } catch (const OperationAborted &) {
        return !m_table->isEditing();
    }
    m_model->setCurrentRow(m_table->recNo() - 1);
    return true;
}

namespace {
// While rows come and go no cell opens on the way: an editor opened on a row that is then removed
// or left would be written back into whatever row takes its place.
struct NoEditorsOnTheWay
{
    TInpGrid *grid;
    QAbstractItemView::EditTriggers kept;
    explicit NoEditorsOnTheWay(TInpGrid *g) : grid(g), kept(g->editTriggers())
    {
        commitOwnEditor(grid);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    ~NoEditorsOnTheWay() { grid->setEditTriggers(kept); }
};
} // namespace

void DebtListSheet::deleteRow()
{
    if (!m_editable || !m_table || (m_table->isEmpty() && !m_table->isEditing()))
        return;
    NoEditorsOnTheWay quiet(m_grid);
    if (m_table->state() == MemTable::State::Insert) {
        // A row not yet stored goes without a question.
        m_table->cancel();
    } else {
        if (!askYesNo(kDeleteListRow, QStringLiteral("debt.deleteRow")))
            return;
        if (m_table->isEditing())
            m_table->cancel();
        m_table->deleteRecord();
    }
    m_grid->viewport()->update();
}

void DebtListSheet::renumber()
{
    // Renumbering rewrites only Lp.: the row checks are for the operator's posts, and one refusing
    // here would escape the close that asked for the numbers.
    if (m_table && m_table->isActive() && !m_table->isReadOnly() && !m_table->isEditing())
        renumberQuietly(*m_table);
}

void DebtListSheet::chooseCurrency(const QString &item)
{
    // A new row being entered takes the currency too, before it is posted.
    if (!m_table || m_table->isReadOnly() || (m_table->isEmpty() && !m_table->isEditing()))
        return;
    // What an open cell holds goes in first: the chosen currency is not overwritten by it later.
    commitOwnEditor(m_grid);
    if (!m_table->isEditing())
        m_table->edit();
    m_table->fieldByName(m_currencyField).setValue(CurrencyCodeOf(item));
    m_grid->viewport()->update();
}

QString DebtListSheet::currentField() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? m_model->column(i.column()).field : QString();
}

void DebtListSheet::setCurrentColumn(const QString &field)
{
    m_grid->moveToColumn(m_model->columnOfField(field));
}

void DebtListSheet::popupCurrencies()
{
    const QWidget *form = window();
    m_currencies->popup(QPoint(form->x() + 170, form->y() + 80));
}

bool DebtListSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_grid || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // F5 on a currency offers its menu; on the interest type the grid drops its list.
    if (key->key() == Qt::Key_F5 && (m_kind == Kind::Credits || currentField() == m_currencyField)) {
        popupCurrencies();
        return true;
    }
    if (key->key() == Qt::Key_Delete &&
        (key->modifiers() == Qt::ShiftModifier || key->modifiers() == Qt::ControlModifier)) {
        deleteRow();
        return true;
    }
    const QModelIndex current = m_grid->currentIndex();
    const QString typed = key->text();
    if (m_editable && current.isValid() && !(m_model->flags(current) & Qt::ItemIsEditable) && typed.size() == 1 &&
        typed.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (auto *line = window()->findChild<QLineEdit *>(QStringLiteral("EdBl")))
            line->setText(kListNumberHint);
        return true;
    }
    return GridKeyFilter(m_grid, key, m_amounts);
}

} // namespace pellar
