#include "core/ui/InputControls.h"

#include "common/Painting.h"
#include "common/ui/DateEdit.h"
#include "core/ClassificationChecks.h"
#include "core/InpZq.h"
#include "core/ReportServices.h"
#include "core/dmSprawZq.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTable.h"
#include "platform/data/MemTableModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOptionFrame>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QTextEdit>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtMath>

namespace pellar {

bool IsReportField(const QObject *widget)
{
    return widget && widget->objectName().startsWith(QLatin1String("Ed_"));
}

// --- amount validator ------------------------------------------------------------------------------

namespace {
QLineEdit *errorLine(const QWidget *w)
{
    return w ? w->window()->findChild<QLineEdit *>(QStringLiteral("EdBl")) : nullptr;
}

// Said beside the edit, where the operator looks while typing, and in the form's error line.
void showAmountRefusal(QLineEdit *edit, const QString &message)
{
    if (QLineEdit *line = errorLine(edit))
        line->setText(message);
    QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), message, edit);
}

void showWholeZlotyHint(const QWidget *w)
{
    if (QLineEdit *line = errorLine(w)) {
        const QString own = w->window()->property(kAmountHintProperty).toString();
        line->setText(own.isEmpty() ? kWholeZlotyHint : own);
    }
}
} // namespace

AmountValidator::AmountValidator(bool amounts, QObject *parent, std::function<bool()> checksOn, Money largest)
    : QValidator(parent), m_amounts(amounts), m_checksOn(std::move(checksOn)), m_largest(largest)
{
    auto *edit = qobject_cast<QLineEdit *>(parent);
    if (!edit)
        return;
    connect(edit, &QLineEdit::inputRejected, this, [this, edit] {
        if (!m_rangeRefusal.isEmpty())
            showAmountRefusal(edit, m_rangeRefusal);
        else if (!m_amounts)
            showWholeZlotyHint(edit);
    });
    if (!amounts)
        edit->installEventFilter(this);
}

bool AmountValidator::refusesKey(const QKeyEvent *event)
{
    if (m_amounts)
        return false;
    const QString text = event->text();
    const bool typed = text.size() == 1 && text.at(0).isPrint() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!typed) {
        // Deleting or moving the cursor starts anew; a modifier alone changes nothing.
        if (event->key() < Qt::Key_Shift || event->key() > Qt::Key_ScrollLock)
            m_afterSeparator = false;
        return false;
    }
    const QChar c = text.at(0);
    if (c == QLatin1Char(',') || c == QLatin1Char('.'))
        m_afterSeparator = true;
    else if (!m_afterSeparator)
        return false;
    // "1234,56" would otherwise be stored as 123456.
    showWholeZlotyHint(qobject_cast<QWidget *>(parent()));
    return true;
}

bool AmountValidator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent()) {
        if (event->type() == QEvent::KeyPress)
            return refusesKey(static_cast<QKeyEvent *>(event));
        if (event->type() == QEvent::FocusOut || event->type() == QEvent::FocusIn ||
            event->type() == QEvent::MouseButtonPress)
            m_afterSeparator = false;
    }
    return QValidator::eventFilter(watched, event);
}

QValidator::State AmountValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    if (m_amounts)
        input.replace(QLatin1Char('.'), DecimalSeparator());
    static const QRegularExpression amount(QStringLiteral("^-?[0-9 \\x{00A0}]*(,[0-9]*)?$"));
    static const QRegularExpression whole(QStringLiteral("^-?[0-9 \\x{00A0}]*$"));
    if (!(m_amounts ? amount : whole).match(input).hasMatch())
        return Invalid;
    const bool checks = m_checksOn ? m_checksOn() : (dtmInpZq() && dtmInpZq()->ChecksEnabled);
    if (m_amounts && checks && HasMoreThanTwoDecimals(input))
        return Invalid;
    m_rangeRefusal = AmountOutOfRangeText(input, m_amounts, m_largest);
    // The line edit refuses only a change that makes acceptable text unacceptable: an amount stored
    // beyond the range (read from elsewhere) can still be shortened.
    if (!m_rangeRefusal.isEmpty())
        return Invalid;
    if (input.isEmpty() || input == QLatin1String("-"))
        return Intermediate;
    return Acceptable;
}

void AmountValidator::fixup(QString &input) const
{
    if (m_amounts)
        input.replace(QLatin1Char('.'), DecimalSeparator());
}

// --- field links -------------------------------------------------------------------------------------

FieldLink::FieldLink(QWidget *widget, MemTable *table, const QString &field, bool amounts)
    : QObject(widget), m_widget(widget), m_table(table), m_field(field), m_amounts(amounts)
{
    if (table) {
        connect(table, &MemTable::currentChanged, this, &FieldLink::refresh);
        connect(table, &MemTable::reset, this, &FieldLink::refresh);
        connect(table, &MemTable::rowChanged, this, [this] {
            if (!m_widget || !m_widget->hasFocus())
                refresh();
        });
    }
    widget->installEventFilter(this);
    if (auto *date = qobject_cast<DateEdit *>(widget)) {
        // An empty field is the field's null.
        date->setEmptyAllowed(true);
        connect(date, &DateEdit::editingFinished, this, &FieldLink::commit);
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        connect(edit, &QLineEdit::editingFinished, this, &FieldLink::commit);
    } else if (auto *check = qobject_cast<QCheckBox *>(widget)) {
        connect(check, &QCheckBox::toggled, this, &FieldLink::commit);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(widget)) {
        connect(memo, &QPlainTextEdit::textChanged, this, &FieldLink::commit);
    }
    refresh();
}

namespace {
bool isAmountField(const MemField &f)
{
    return f.type() == FieldType::Money || f.type() == FieldType::Float;
}
} // namespace

void FieldLink::refresh()
{
    if (!m_widget || !m_table)
        return;
    m_loading = true;
    const bool has = m_table->isActive() && (!m_table->isEmpty() || m_table->isEditing());
    MemField f = has ? m_table->findField(m_field) : MemField();
    const QVariant value = f.isValid() ? f.value() : QVariant();
    if (auto *date = qobject_cast<DateEdit *>(m_widget)) {
        date->setDate(f.isValid() && !f.isNull() ? f.asDate() : QDate());
    } else if (auto *edit = qobject_cast<QLineEdit *>(m_widget)) {
        if (f.isValid() && isAmountField(f))
            edit->setText(edit->hasFocus() ? AmountEditText(value, m_amounts)
                                           : AmountDisplayText(value, m_amounts));
        else
            edit->setText(f.isValid() ? f.asString() : QString());
    } else if (auto *check = qobject_cast<QCheckBox *>(m_widget)) {
        check->setChecked(f.isValid() && f.asString() == QLatin1String("T"));
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(m_widget)) {
        if (memo->toPlainText() != (f.isValid() ? f.asString() : QString()))
            memo->setPlainText(f.isValid() ? f.asString() : QString());
    }
    m_loading = false;
}

void FieldLink::setReadOnly(bool readOnly)
{
    if (auto *edit = qobject_cast<QLineEdit *>(m_widget))
        edit->setReadOnly(readOnly);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(m_widget))
        memo->setReadOnly(readOnly);
    else if (m_widget)
        m_widget->setEnabled(!readOnly);
}

bool FieldLink::commit()
{
    if (m_loading || !m_widget || !m_table || !m_table->isActive() || m_table->isReadOnly())
        return false;
    MemField f = m_table->findField(m_field);
    if (!f.isValid())
        return false;
    QVariant value;
    if (auto *date = qobject_cast<DateEdit *>(m_widget)) {
        // Only a date the field has taken, whole and real: one being typed or refused is the
        // field's to judge, and the record keeps what it had.
        if (date->isReadOnly() || date->typing())
            return false;
        const QDate taken = date->date();
        value = taken.isNull() ? QVariant()
                               : (f.type() == FieldType::DateTime ? QVariant(QDateTime(taken, QTime()))
                                                                  : QVariant(taken));
        if (taken.isNull() ? f.isNull() : (!f.isNull() && f.asDate() == taken))
            return true;
    } else if (auto *edit = qobject_cast<QLineEdit *>(m_widget)) {
        if (edit->isReadOnly())
            return false;
        const QString text = edit->text();
        if (isAmountField(f)) {
            if (TdtmInpZq *inp = dtmInpZq(); inp && !inp->CheckTwoDecimals(m_field, text)) {
                refresh();
                return false;
            }
            if (text.trimmed().isEmpty()) {
                value = QVariant();
            } else {
                const std::optional<Money> m = Money::parse(text);
                if (!m) {
                    refresh();
                    return false;
                }
                value = f.type() == FieldType::Money ? QVariant::fromValue(*m) : QVariant(m->toDouble());
            }
        } else {
            value = text;
        }
        if (f.value() == value || (f.isNull() && value.isNull()))
            return true;
    } else if (auto *check = qobject_cast<QCheckBox *>(m_widget)) {
        value = check->isChecked() ? QStringLiteral("T") : QStringLiteral("N");
        if (f.asString() == value.toString())
            return true;
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(m_widget)) {
        if (memo->isReadOnly())
            return false;
        value = memo->toPlainText();
        if (f.asString() == value.toString())
            return true;
    }
    try {
        if (!m_table->isEditing())
            m_table->edit();
        f.setValue(value);
        return true;
    } catch (const MemTableError &e) {
        showError(e.message(), QStringLiteral("field.write"));
        refresh();
        return false;
    }
}

bool FieldLink::typingDate() const
{
    // A refused date stays as typed, for the operator to mend; the record's date would hide it.
    const auto *date = qobject_cast<const DateEdit *>(m_widget.data());
    return date && date->typing();
}

bool FieldLink::eventFilter(QObject *watched, QEvent *event)
{
    // Amounts show grouped while not edited and plain while edited.
    if (watched == m_widget && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        if (event->type() == QEvent::FocusOut) {
            commit();
            QMetaObject::invokeMethod(this, [this] {
                if (!typingDate())
                    refresh();
            }, Qt::QueuedConnection);
        } else {
            // Shown anew for editing; what is typed next replaces it, however the field was
            // reached (a click too: typed after "0,00" it would be refused).
            QMetaObject::invokeMethod(this, [this] {
                if (typingDate())
                    return;
                refresh();
                if (auto *edit = qobject_cast<QLineEdit *>(m_widget.data()); edit && edit->hasFocus())
                    edit->selectAll();
            }, Qt::QueuedConnection);
        }
    }
    return false;
}

FieldLink *BindAmountEdit(QLineEdit *edit, MemTable *table, const QString &field, bool amounts, Money largest)
{
    edit->setValidator(new AmountValidator(amounts, edit, {}, largest));
    FitAmountField(edit);
    return new FieldLink(edit, table, field, amounts);
}

// --- key filters ----------------------------------------------------------------------------------------

namespace {
// Puts a replacement character into the focused edit as if typed (the validator still decides).
void typeInto(QWidget *widget, QChar c)
{
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        QString text = edit->text();
        int pos = edit->cursorPosition();
        if (edit->hasSelectedText()) {
            pos = edit->selectionStart();
            text.remove(pos, edit->selectedText().size());
        }
        text.insert(pos, c);
        int p = pos + 1;
        if (!edit->validator() || edit->validator()->validate(text, p) != QValidator::Invalid) {
            edit->setText(text);
            edit->setCursorPosition(pos + 1);
        }
    }
}

QChar printable(const QKeyEvent *event)
{
    const QString t = event->text();
    if (t.size() != 1 || !t.at(0).isPrint() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return {};
    return t.at(0);
}
} // namespace

bool FormKeyFilter(QWidget *form, QKeyEvent *event, bool amounts)
{
    QWidget *active = form ? QApplication::focusWidget() : nullptr;
    if (!active || !IsReportField(active) || !form->isAncestorOf(active))
        return false;
    // A whole-złoty field's own rule comes first (the filters of the form see the key before it).
    if (auto *edit = qobject_cast<QLineEdit *>(active)) {
        if (auto *v = qobject_cast<AmountValidator *>(const_cast<QValidator *>(edit->validator()));
            v && v->refusesKey(event))
            return true;
    }
    const QChar key = printable(event);
    if (key.isNull())
        return false;
    const QChar result = FilterFieldKey(key, amounts, false);
    if (result.isNull())
        return true;
    if (result != key) {
        typeInto(active, result);
        return true;
    }
    return false;
}

bool GridKeyFilter(QTableView *grid, QKeyEvent *event, bool amounts)
{
    if (!grid || !grid->model() || !IsCurrentReportOpen())
        return false;
    const QModelIndex current = grid->currentIndex();
    const auto *model = qobject_cast<const MemTableModel *>(grid->model());
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The open cell goes in first; a value refused keeps the cursor in its cell.
        if (auto *own = qobject_cast<TInpGrid *>(grid);
            own && own->commitEditor() && model && !model->errorString().isEmpty())
            return true;
        const int columns = grid->model()->columnCount();
        // The row ends at its last cell that takes a value: closed and hidden cells after it
        // (the remarks marker) are no stop of Enter.
        int lastOpen = columns - 1;
        while (lastOpen > 0 && current.isValid() &&
               (grid->isColumnHidden(lastOpen) ||
                !(grid->model()->index(current.row(), lastOpen).flags() & Qt::ItemIsEditable)))
            --lastOpen;
        if (auto *own = qobject_cast<TInpGrid *>(grid); own && current.column() >= lastOpen)
            own->nextRowStart(); // the row posted, then the first cell of the row after it
        else if (current.column() >= columns - 1)
            grid->setCurrentIndex(
                grid->model()->index(qMin(current.row() + 1, grid->model()->rowCount() - 1), 0));
        else
            grid->setCurrentIndex(grid->model()->index(current.row(), current.column() + 1));
        return true;
    }
    const QChar key = printable(event);
    if (key.isNull())
        return false;
    const QString field = model && current.isValid() ? model->column(current.column()).field : QString();
    if (field == QLatin1String("PAR4")) {
        // A grid names its paragraphs (kParagraphKindProperty); one that does not takes a digit
        // either dictionary knows.
        const QString kind = grid->property(kParagraphKindProperty).toString();
        TdtmSprawZq *s = CurrentReportStore();
        bool checked = false, known = false;
        for (MemTable *dict : {s && kind != QLatin1String("D") ? &s->rxqrS_ParW4() : nullptr,
                               s && kind != QLatin1String("W") ? &s->rxqrS_ParD4() : nullptr}) {
            if (!dict || !dict->isActive())
                continue;
            checked = true;
            known = known ||
                    !dict->lookup(QStringLiteral("PAR4"), {QString(key)}, QStringLiteral("PAR4")).isNull();
        }
        if (checked && !known)
            return true;
    }
    const QChar result = FilterFieldKey(key, amounts, LetterColumns().contains(field));
    if (result.isNull() && !amounts && (key == QLatin1Char(',') || key == QLatin1Char('.')))
        showWholeZlotyHint(grid);
    return result.isNull();
}

bool EnterToNextField(QWidget *form, QWidget *lastField, QKeyEvent *event)
{
    if (!form || !lastField || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter))
        return false;
    QWidget *active = QApplication::focusWidget();
    if (!active || !IsReportField(active))
        return false;
    if (active == lastField)
        showInformation(kLastFieldNotice, QStringLiteral("fields.last"));
    else
        active->nextInFocusChain()->setFocus(Qt::TabFocusReason);
    return true;
}

int FieldTabOrder(const QWidget *field)
{
    const QVariant v = field ? field->property("tabOrder") : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

namespace {
QList<QWidget *> siblings(QWidget *parent)
{
    return parent ? parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly) : QList<QWidget *>();
}
} // namespace

ArrCtrls BuildFieldMatrix(const QList<QWidget *> &pages, const QList<int> &steps)
{
    ArrCtrls m;
    m.append(QList<int>{0});
    for (int p = 0; p < pages.size(); ++p) {
        m[0].append(p < steps.size() ? steps.at(p) : 1);
        const QList<QWidget *> children = siblings(pages.at(p));
        int b = -1;
        QHash<int, int> byOrder;
        int next = 0;
        for (int i = 0; i < children.size(); ++i) {
            if (!IsReportField(children.at(i)))
                continue;
            int t = FieldTabOrder(children.at(i));
            if (t < 0) {
                t = next;
                children.at(i)->setProperty("tabOrder", t);
            }
            next = qMax(next, t + 1);
            byOrder.insert(t, i);
            b = qMax(b, t);
        }
        QList<int> row{b};
        for (int t = 0; t <= b; ++t)
            row.append(byOrder.value(t, -1));
        m.append(row);
    }
    return m;
}

bool NavigateFieldMatrix(QWidget *form, QKeyEvent *event, const ArrCtrls &matrix, int page)
{
    NavKey key = NavKey::Other;
    switch (event->key()) {
    case Qt::Key_Up:
        key = NavKey::Up;
        break;
    case Qt::Key_Down:
        key = NavKey::Down;
        break;
    case Qt::Key_Left:
        key = NavKey::Left;
        break;
    case Qt::Key_Right:
        key = NavKey::Right;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = NavKey::Enter;
        break;
    default:
        break;
    }
    QWidget *active = form ? QApplication::focusWidget() : nullptr;
    const bool ctrlOnly = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    const NavigationStep step = NavigateFieldMatrixStep(matrix, page, FieldTabOrder(active), key, ctrlOnly);
    if (!step.notice.isEmpty())
        showInformation(step.notice, QStringLiteral("fields.edge"));
    if (step.target >= 0 && active) {
        const QList<QWidget *> children = siblings(active->parentWidget());
        if (step.target < children.size())
            children.at(step.target)->setFocus(Qt::OtherFocusReason);
    }
    return step.consumed;
}

FieldKeyHandler::FieldKeyHandler(QWidget *form, bool amounts)
    : QObject(form), m_form(form), m_amounts(amounts)
{
}

void FieldKeyHandler::setMatrix(const ArrCtrls &matrix, std::function<int()> currentPage)
{
    m_matrix = matrix;
    m_page = std::move(currentPage);
}

void FieldKeyHandler::watch(QWidget *field)
{
    field->installEventFilter(this);
}

void FieldKeyHandler::watchAll()
{
    for (QWidget *w : m_form->findChildren<QWidget *>()) {
        if (IsReportField(w))
            watch(w);
    }
}

bool FieldKeyHandler::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !IsReportField(watched))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!m_matrix.isEmpty() && m_page) {
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && EnterToNextField(m_form, m_last, key))
            return true;
        if (NavigateFieldMatrix(m_form, key, m_matrix, m_page()))
            return true;
    } else if (EnterToNextField(m_form, m_last, key)) {
        return true;
    }
    return FormKeyFilter(m_form, key, m_amounts);
}

// --- grids ------------------------------------------------------------------------------------------------

void SetCtrlPos(QTableView *grid, QWidget *edit, int column, int row)
{
    if (!grid || !edit || !grid->model())
        return;
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    const QPoint origin =
        grid->viewport()->mapTo(edit->parentWidget() ? edit->parentWidget() : grid, cell.topLeft());
    edit->setGeometry(origin.x(), origin.y(), cell.width(), cell.height());
}

void TInpGrid::SetCtrlPos(QWidget *edit, int column, int row)
{
    pellar::SetCtrlPos(this, edit, column, row);
}

TInpGrid::TInpGrid(QWidget *parent) : QTableView(parent)
{
    // A typed character starts editing the cell, as F2 and a double click do.
    setEditTriggers(AnyKeyPressed | DoubleClicked | EditKeyPressed);
    // The lists the forms drop over the cells are watched for Tab.
    viewport()->installEventFilter(this);
}

void TInpGrid::watchList(QObject *child)
{
    if (auto *list = qobject_cast<QComboBox *>(child)) {
        list->installEventFilter(this);
        list->view()->installEventFilter(this);
    }
}

void TInpGrid::childEvent(QChildEvent *event)
{
    if (event->type() == QEvent::ChildPolished)
        watchList(event->child());
    QTableView::childEvent(event);
}

bool ForwardToGrid(QTableView *grid, QKeyEvent *event)
{
    QWidget *to = QApplication::focusWidget();
    if (!to || (to != grid && !grid->isAncestorOf(to)))
        to = grid;
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                   event->count());
    QApplication::sendEvent(to, &copy);
    return true;
}

bool TInpGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && event->type() == QEvent::ChildPolished) {
        watchList(static_cast<QChildEvent *>(event)->child());
    } else if (event->type() == QEvent::KeyPress && watched != viewport()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys typed into a list while it opened may reach it once it is closed again: they
        // belong to the grid's cell.
        if (auto *view = qobject_cast<QAbstractItemView *>(watched); view && !view->isVisible())
            return ForwardToGrid(this, key);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Tab in a list over a cell never takes the keys out of the grid (into a field of the
            // form's header): the list is answered as by Esc and the grid keeps the focus.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(watched, &escape);
            closeDropDowns();
            setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void TInpGrid::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    if (!qobject_cast<MemTableModel *>(model))
        return;
    // After the table has settled (a post sorts the record into place in several steps).
    auto follow = [this] { QMetaObject::invokeMethod(this, &TInpGrid::followRecord, Qt::QueuedConnection); };
    connect(model, &QAbstractItemModel::rowsInserted, this, follow);
    connect(model, &QAbstractItemModel::rowsRemoved, this, follow);
    connect(model, &QAbstractItemModel::rowsMoved, this, follow);
    connect(model, &QAbstractItemModel::modelReset, this, follow);
    connect(model, &QAbstractItemModel::layoutChanged, this, follow);
    connect(qobject_cast<MemTableModel *>(model), &MemTableModel::currentRowChanged, this, follow);
}

bool TInpGrid::isAmountCell(const QModelIndex &index) const
{
    auto *m = qobject_cast<MemTableModel *>(model());
    MemTable *t = m ? m->table() : nullptr;
    if (!t || !index.isValid())
        return false;
    const int field = t->fieldIndex(m->column(index.column()).field);
    return field >= 0 && (t->fieldDef(field).type == FieldType::Money || t->fieldDef(field).type == FieldType::Float);
}

MemTable *TInpGrid::table() const
{
    auto *m = qobject_cast<MemTableModel *>(model());
    return m ? m->table() : nullptr;
}

void TInpGrid::followRecord()
{
    auto *m = qobject_cast<MemTableModel *>(model());
    if (!m)
        return;
    const int row = m->currentRow();
    if (row < 0 || row >= m->rowCount())
        return;
    if (currentIndex().row() == row) {
        selectCurrent();
        return;
    }
    // The record moved under the cursor: an editor of the old screen row is not its own.
    if (QWidget *editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(m->index(row, column));
    selectCurrent();
}

bool TInpGrid::commitEditor()
{
    QWidget *editor = indexWidget(currentIndex());
    if (!editor || !editor->isVisible())
        return false;
    const QPersistentModelIndex at = currentIndex();
    commitData(editor);
    // The commit may have redrawn the rows, releasing the editor already.
    if (at.isValid() && indexWidget(at) == editor)
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool TInpGrid::closeDropDowns()
{
    bool closed = false;
    for (QComboBox *list : findChildren<QComboBox *>()) {
        if (!list->isVisible())
            continue;
        list->hidePopup();
        list->hide();
        closed = true;
    }
    if (closed)
        setFocus();
    return closed;
}

void TInpGrid::keyPressEvent(QKeyEvent *event)
{
    MemTable *t = table();
    auto *m = qobject_cast<MemTableModel *>(model());
    const bool editable = t && t->isActive() && !t->isReadOnly() && editTriggers() != NoEditTriggers;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool rowMove = (mods == Qt::NoModifier && (key == Qt::Key_Up || key == Qt::Key_Down ||
                                                      key == Qt::Key_PageUp || key == Qt::Key_PageDown)) ||
                         (mods == Qt::ControlModifier && (key == Qt::Key_Home || key == Qt::Key_End));
    // Leaving the cell takes what its editor holds first; a refused value keeps the cursor there.
    if (m && rowMove && !takeEditor())
        return;
    // Down and Up from a row being edited post it and move from where the post sorted it: the
    // record after it (a new row after the last), the record before it.
    if (editable && mods == Qt::NoModifier && key == Qt::Key_Down &&
        (t->isEditing() || currentIndex().row() == m->rowCount() - 1)) {
        rowDown(currentIndex().column());
        return;
    }
    if (editable && mods == Qt::NoModifier && key == Qt::Key_Up && t->isEditing()) {
        rowUp(currentIndex().column());
        return;
    }
    if (editable && mods == Qt::NoModifier && key == Qt::Key_Insert) {
        runGuarded([t] { t->insert(); });
        return;
    }
    if (editable && mods == Qt::ControlModifier && key == Qt::Key_Delete) {
        closeDropDowns();
        DeleteTableRow(*t);
        return;
    }
    QTableView::keyPressEvent(event);
    selectCurrent();
}

bool RunTableOperation(const std::function<void()> &operation, const QString &messageId)
{
    try {
        operation();
        return true;
    } catch (const OperationAborted &) {
    } catch (const MemTableError &e) {
        showError(e.message(), messageId);
    }
    return false;
}

bool TInpGrid::runGuarded(const std::function<void()> &operation)
{
    return RunTableOperation(operation, QStringLiteral("grid.row"));
}

void TInpGrid::dropEditor()
{
    if (QWidget *editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

bool TInpGrid::takeEditor()
{
    auto *m = qobject_cast<MemTableModel *>(model());
    if (!commitEditor())
        return true;
    return !m || m->errorString().isEmpty();
}

bool TInpGrid::rowDown(int column)
{
    MemTable *t = table();
    auto *m = qobject_cast<MemTableModel *>(model());
    if (!t || !m || !t->isActive())
        return false;
    if (!takeEditor())
        return false;
    const bool editable = !t->isReadOnly() && editTriggers() != NoEditTriggers;
    // A new row with nothing typed into it gets no second one under it; one above others goes.
    if (t->state() == MemTable::State::Insert && !t->isModified()) {
        if (currentIndex().row() < m->rowCount() - 1)
            runGuarded([t] { t->cancel(); });
        return false;
    }
    const int columnBefore = currentIndex().column();
    bool posted = false;
    const bool moved = runGuarded([t, editable, &posted] {
        t->checkBrowseMode();
        if (t->isEditing())
            return; // refused by the row's checks: the cursor stays in it
        posted = true;
        if (t->recNo() < t->recordCount())
            t->next();
        else if (editable)
            t->append();
    });
    // A form that puts the cursor in a column of its own for a new row keeps it there.
    if (currentIndex().isValid() && currentIndex().column() != columnBefore)
        column = currentIndex().column();
    const int row = m->currentRow();
    if (row >= 0 && row < m->rowCount() && column >= 0 && column < m->columnCount())
        setCurrentIndex(m->index(row, column));
    selectCurrent();
    return moved && posted;
}

bool TInpGrid::rowUp(int column)
{
    MemTable *t = table();
    auto *m = qobject_cast<MemTableModel *>(model());
    if (!t || !m || !t->isActive() || !takeEditor())
        return false;
    bool posted = false;
    const bool moved = runGuarded([t, &posted] {
        if (t->state() == MemTable::State::Insert && !t->isModified()) {
            t->cancel(); // nothing typed: the new row goes, the cursor back where it was
            return;
        }
        t->checkBrowseMode();
        if (t->isEditing())
            return;
        posted = true;
        t->prior();
    });
    const int row = m->currentRow();
    if (row >= 0 && row < m->rowCount() && column >= 0 && column < m->columnCount())
        setCurrentIndex(m->index(row, column));
    selectCurrent();
    return moved && posted;
}

void TInpGrid::selectCurrent()
{
    // What is highlighted is where the next key goes: a move made with the selection's signals
    // held (or a row sorted away under a click) must not leave another cell lit.
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !selectionModel() || selectionMode() == NoSelection)
        return;
    const bool rows = selectionBehavior() == SelectRows;
    bool stale = !selectionModel()->isSelected(current);
    for (const QModelIndex &lit : selectionModel()->selectedIndexes())
        stale = stale || lit.row() != current.row() || (!rows && lit.column() != current.column());
    if (stale) {
        QSignalBlocker quiet(selectionModel());
        selectionModel()->select(current, rows ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                               : QItemSelectionModel::ClearAndSelect);
    }
    viewport()->update();
}

namespace {
bool listShownOver(const QWidget *grid)
{
    for (const QComboBox *list : grid->findChildren<QComboBox *>())
        if (list->isVisible())
            return true;
    return false;
}
} // namespace

bool TInpGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // While a list is open over the grid the keys are the list's: no cell editor under it.
    if (trigger != NoEditTriggers && listShownOver(this))
        return false;
    const bool amount = isAmountCell(index);
    // A letter opens no amount cell (it would be stored as 0).
    if (amount && trigger == AnyKeyPressed && event && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        if (typed.size() == 1 && typed.at(0).isLetter())
            return false;
    }
    const bool opened = QTableView::edit(index, trigger, event);
    if (opened && indexWidget(index)) {
        m_editIndex = index;
        // Nor does one reach an open amount cell (Alt with a letter the window did not take).
        auto *line = qobject_cast<QLineEdit *>(indexWidget(index));
        if (line && amount && !line->validator())
            line->setValidator(new AmountValidator(true, line));
        // A cell opened by the mouse is overwritten by what is typed next, as one reached by Tab.
        if (line && trigger != AnyKeyPressed)
            QTimer::singleShot(0, line, [line] {
                if (line->hasFocus())
                    line->selectAll();
            });
    }
    return opened;
}

void TInpGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // A late close of an editor the grid has let go already (the delegate closes an editor
    // after Enter only once the event loop runs): nothing of it is left to close or to move on.
    if (editor && indexWidget(m_editIndex) != editor && indexWidget(currentIndex()) != editor)
        return;
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    // The next cell is edited only if the move left the cursor on it: the commit may have posted
    // and re-sorted the rows, or opened a list over the cell left.
    tabTo(hint == QAbstractItemDelegate::EditNextItem, true);
}

QModelIndex TInpGrid::rowEnd(int row, bool first) const
{
    const QHeaderView *header = horizontalHeader();
    for (int i = 0; i < header->count(); ++i) {
        const int column = header->logicalIndex(first ? i : header->count() - 1 - i);
        if (!isColumnHidden(column))
            return model()->index(row, column);
    }
    return {};
}

QModelIndex TInpGrid::tabTarget(bool forward, bool *wraps)
{
    *wraps = false;
    const QModelIndex current = currentIndex();
    const QModelIndex next = moveCursor(forward ? MoveNext : MovePrevious, Qt::NoModifier);
    if (!current.isValid() || !next.isValid() || next.row() == current.row())
        return next;
    // Past the row's end: its own first (last) cell, not another row's.
    *wraps = true;
    return rowEnd(current.row(), forward);
}

void TInpGrid::tabTo(bool forward, bool editNext)
{
    bool wraps = false;
    const QModelIndex next = tabTarget(forward, &wraps);
    if (!next.isValid())
        return;
    QPersistentModelIndex target(next);
    if (wraps) {
        wrapInRow(forward);
        target = currentIndex();
    } else {
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::NoUpdate;
        if (selectionMode() != NoSelection) {
            flags = QItemSelectionModel::ClearAndSelect;
            if (selectionBehavior() == SelectRows)
                flags |= QItemSelectionModel::Rows;
            else if (selectionBehavior() == SelectColumns)
                flags |= QItemSelectionModel::Columns;
        }
        selectionModel()->setCurrentIndex(next, flags);
    }
    if (editNext && target.isValid() && target == currentIndex() && (target.flags() & Qt::ItemIsEditable) &&
        !(editTriggers() & CurrentChanged) && !indexWidget(target))
        edit(target, AllEditTriggers, nullptr);
}

QModelIndex TInpGrid::postFollowingRow(bool first)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return {};
    // Kept as a persistent index, it goes with its record through the post's sorting.
    const QPersistentModelIndex end(rowEnd(current.row(), first));
    postCurrentRow();
    return end;
}

bool TInpGrid::wrapInRow(bool forward)
{
    const QModelIndex target = postFollowingRow(forward);
    if (!target.isValid())
        return false;
    setCurrentIndex(target);
    return true;
}

bool TInpGrid::nextRowStart()
{
    // Home, then Down: the row is posted and the cursor goes to the first cell of the record after
    // it in its sorted place, or of a new row when it was the last.
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return false;
    const QModelIndex first = rowEnd(current.row(), true);
    return rowDown(first.isValid() ? first.column() : 0);
}

void TInpGrid::postCurrentRow()
{
    const QModelIndex current = currentIndex();
    auto *m = qobject_cast<MemTableModel *>(model());
    MemTable *t = table();
    if (t && m && t->isEditing() && m->currentRow() == current.row()) {
        commitEditor();
        try {
            t->post();
        } catch (const OperationAborted &) {
        } catch (const MemTableError &e) {
            showError(e.message(), QStringLiteral("grid.row"));
        }
    }
}

bool TInpGrid::focusNextPrevChild(bool next)
{
    if (!model() || !currentIndex().isValid() || !isVisible() || !isEnabled())
        return QTableView::focusNextPrevChild(next);
    tabTo(next, false);
    return true;
}

void TInpGrid::commitData(QWidget *editor)
{
    auto *m = qobject_cast<MemTableModel *>(model());
    // The message box of a refused value takes the focus from the editor: that is no new commit.
    if (m_refusing)
        return;
    // A second commit of an editor already closed (its focus going) is no new value.
    const bool own = m_editIndex.isValid() && indexWidget(m_editIndex) == editor;
    if (!own && indexWidget(currentIndex()) != editor)
        return;
    QTableView::commitData(editor);
    if (!m || !own || m->errorString().isEmpty())
        return;
    const QString field = m->column(m_editIndex.column()).field;
    MemTable *t = m->table();
    if (t && t->fieldIndex(field) >= 0 && t->fieldDef(t->fieldIndex(field)).type == FieldType::Date) {
        const QScopedValueRollback refusing(m_refusing, true);
        showError(m->errorString(), QStringLiteral("grid.date"));
    }
}

void TInpGrid::mousePressEvent(QMouseEvent *event)
{
    // A click elsewhere closes an open list first: what is typed next goes to the clicked cell.
    closeDropDowns();
    const QScopedValueRollback<bool> clicking(m_clicking, true);
    QTableView::mousePressEvent(event);
    selectCurrent();
}

void TInpGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    selectCurrent();
}

QModelIndex CellAfterColumnLeft(QTableView *grid, const QPersistentModelIndex &target, const QModelIndex &current,
                                const QModelIndex &previous)
{
    QAbstractItemModel *model = grid ? grid->model() : nullptr;
    if (!model || !current.isValid())
        return {};
    QModelIndex cell = target;
    auto *table = qobject_cast<MemTableModel *>(model);
    if (!cell.isValid() && table && previous.isValid() && previous.row() == current.row() && table->currentRow() >= 0)
        cell = model->index(table->currentRow(), current.column());
    else if (!cell.isValid() && current.row() < model->rowCount())
        cell = model->index(current.row(), current.column());
    if (cell.isValid() && grid->currentIndex() != cell) {
        QSignalBlocker quiet(grid->selectionModel());
        grid->setCurrentIndex(cell);
    }
    return cell;
}

bool ClickMovesCursor(const QTableView *grid)
{
    const auto *own = qobject_cast<const TInpGrid *>(grid);
    return own && own->clicking();
}

bool FocusLeftGrid(const QWidget *grid)
{
    if (!grid)
        return false;
    // The window itself losing the focus (closing, a message box over it, another window raised)
    // is no move out of the cell: the operator comes back to the same cell.
    if (QApplication::activeWindow() != grid->window())
        return false;
    const QWidget *to = QApplication::focusWidget();
    return to != grid && !grid->isAncestorOf(to);
}

void CommitGridEditors(QWidget *root)
{
    if (!root)
        return;
    for (QAbstractItemView *view : root->findChildren<QAbstractItemView *>()) {
        if (auto *grid = qobject_cast<TInpGrid *>(view)) {
            grid->commitEditor();
        } else if (QWidget *editor = view->indexWidget(view->currentIndex()); editor && editor->isVisible()) {
            QMetaObject::invokeMethod(view, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, editor));
        }
    }
}

namespace {
// The rule a form set on its grid, kept as the grid's child.
class RowGapRule : public QObject
{
public:
    RowGapRule(QTableView *grid, std::function<RowGap(MemTable &)> check) : QObject(grid), check(std::move(check)) {}
    std::function<RowGap(MemTable &)> check;
};

RowGapRule *rowGapRule(QTableView *grid)
{
    for (QObject *child : grid->children()) {
        if (auto *rule = dynamic_cast<RowGapRule *>(child))
            return rule;
    }
    return nullptr;
}

// The pages of the notebooks that hold the widget come to the front.
void bringForward(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        for (QWidget *up = w->parentWidget(); up; up = up->parentWidget()) {
            if (auto *tabs = qobject_cast<QTabWidget *>(up); tabs && tabs->indexOf(w) >= 0)
                tabs->setCurrentWidget(w);
        }
    }
}
} // namespace

void SetRowGapCheck(QTableView *grid, std::function<RowGap(MemTable &)> check)
{
    delete rowGapRule(grid);
    new RowGapRule(grid, std::move(check));
}

bool CheckRowsBeingEntered(QWidget *root)
{
    if (!root)
        return true;
    CommitGridEditors(root);
    for (QTableView *grid : root->findChildren<QTableView *>()) {
        RowGapRule *rule = rowGapRule(grid);
        auto *model = qobject_cast<MemTableModel *>(grid->model());
        MemTable *t = model ? model->table() : nullptr;
        if (!rule || !t || !t->isEditing())
            continue;
        const RowGap gap = rule->check(*t);
        if (gap.message.isEmpty())
            continue;
        if (gap.blank) {
            t->cancel();
            continue;
        }
        showError(gap.message, QStringLiteral("grid.incompleteRow"));
        bringForward(grid);
        grid->setFocus();
        const int row = model->currentRow();
        const int column = model->columnOfField(gap.field);
        if (row >= 0 && column >= 0) {
            // Only the cursor goes to the empty cell: the cell it leaves was no move of the
            // operator's, so the form's checks on leaving a cell (a second message, a list) stay out.
            const QModelIndex cell = model->index(row, column);
            {
                QSignalBlocker quiet(grid->selectionModel());
                grid->setCurrentIndex(cell);
            }
            grid->scrollTo(cell);
            grid->viewport()->update();
        }
        return false;
    }
    return true;
}

bool DeleteTableRow(MemTable &table)
{
    try {
        if (table.state() == MemTable::State::Insert) {
            table.cancel();
            return true;
        }
        if (table.isEmpty())
            return false;
        if (RowHoldsAmounts(table) && !askYesNo(QStringLiteral("Usunąć wiersz?"), QStringLiteral("grid.deleteRow")))
            return false;
        if (table.isEditing())
            table.cancel();
        table.deleteRecord();
        return true;
    } catch (const OperationAborted &) {
    } catch (const MemTableError &e) {
        showError(e.message(), QStringLiteral("grid.row"));
    }
    return false;
}

QWidget *CreateTableNavigator(QWidget *parent, std::function<MemTable *()> table, const TableNavigatorHooks &hooks)
{
    auto *navigator = new QWidget(parent);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    auto *layout = new QHBoxLayout(navigator);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    struct Button
    {
        const char *name;
        QString text, hint;
        std::function<void(MemTable &)> action;
        bool changesRows = false;
    };
    const QList<Button> buttons{
        {"NavInsert", QStringLiteral("+"), QStringLiteral("Wstaw wiersz"),
         [insert = hooks.insert](MemTable &t) {
             if (insert)
                 insert(t);
             else
                 t.insert();
         },
         true},
        {"NavDelete", QStringLiteral("−"), QStringLiteral("Usuń wiersz"),
         [remove = hooks.remove](MemTable &t) {
             if (remove)
                 remove(t);
             else
                 DeleteTableRow(t);
         },
         true},
        {"NavEdit", QStringLiteral("▲"), QStringLiteral("Edytuj"),
         [](MemTable &t) {
             if (!t.isEditing())
                 t.edit();
         }},
        {"NavPost", QStringLiteral("✓"), QStringLiteral("Zapisz"),
         [post = hooks.post](MemTable &t) {
             if (post)
                 post();
             else
                 t.post();
         }},
        {"NavCancel", QStringLiteral("✗"), QStringLiteral("Anuluj"), [](MemTable &t) { t.cancel(); }},
        {"NavRefresh", QStringLiteral("↻"), QStringLiteral("Odśwież"),
         [refresh = hooks.refresh](MemTable &) {
             if (refresh)
                 refresh();
         }},
    };
    for (const Button &b : buttons) {
        auto *button = new QToolButton(navigator);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(b.text);
        button->setToolTip(b.hint);
        const bool discards = QLatin1String(b.name) == QLatin1String("NavCancel");
        QObject::connect(button, &QToolButton::clicked, navigator,
                         [navigator, table, discards, action = b.action, after = hooks.after,
                          rows = b.changesRows ? hooks.rows : nullptr] {
            MemTable *t = table ? table() : nullptr;
            // The grid showing the table: its open cell is taken first (dropped by "Anuluj"), and
            // the keys go back to it afterwards.
            TInpGrid *grid = nullptr;
            for (TInpGrid *g : navigator->window()->findChildren<TInpGrid *>()) {
                auto *m = qobject_cast<MemTableModel *>(g->model());
                if (t && m && m->table() == t && g->isVisible())
                    grid = g;
            }
            if (grid && discards) {
                grid->dropEditor();
            } else if (grid && !grid->takeEditor()) {
                return;
            }
            if (t && t->isActive() && (!rows || rows())) {
                try {
                    action(*t);
                } catch (const OperationAborted &) {
                } catch (const MemTableError &e) {
                    showError(e.message(), QStringLiteral("grid.navigator"));
                }
            }
            if (after)
                after();
            else if (grid)
                grid->setFocus(Qt::OtherFocusReason);
        });
        layout->addWidget(button);
    }
    return navigator;
}

void RefreshGridRow(QTableView *grid)
{
    if (!grid || !grid->model())
        return;
    grid->setFocus();
    // Redraw the current row where it is (moving down and up again would leave the last row).
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid())
        return;
    const QModelIndex first = grid->model()->index(current.row(), 0);
    const QModelIndex last = grid->model()->index(current.row(), grid->model()->columnCount() - 1);
    emit grid->model()->dataChanged(first, last);
    grid->viewport()->update();
}

QTableView *FindGridForTable(QWidget *form, const QString &tableName)
{
    if (!form || tableName.isEmpty())
        return nullptr;
    QString name = tableName;
    name.replace(QStringLiteral("Tbl"), QStringLiteral("Grid"));
    return form->findChild<QTableView *>(name);
}

bool StoreControlNumber(MemTable &table, QLineEdit *edit, const QString &code)
{
    return edit && StoreControlNumber(table, edit->text(), code);
}

void ShowParseError(const QString &formula, quint16 position, int code)
{
    showError(ParseErrorText(code, formula, position), QStringLiteral("parser.error"));
}

// --- formats, error cells, paragraph lookup -----------------------------------------------------------

void SetFieldFormats(MemTableModel *model, bool amounts)
{
    if (!model || !model->table())
        return;
    QList<MemTableModel::Column> columns;
    for (int i = 0; i < model->columnCount(); ++i) {
        MemTableModel::Column c = model->column(i);
        const int field = model->table()->fieldIndex(c.field);
        const FieldType type = field >= 0 ? model->table()->fieldDef(field).type : FieldType::String;
        if (type == FieldType::Money || type == FieldType::Float)
            c.format = [amounts](const QVariant &v) { return AmountDisplayText(v, amounts); };
        else if (type == FieldType::Date || type == FieldType::DateTime)
            c.format = [](const QVariant &v) {
                return v.isValid() ? v.toDate().toString(QStringLiteral("yyyy-MM-dd")) : QString();
            };
        columns << c;
    }
    model->setColumns(columns);
}

QString WidestAmountText(bool amounts, Money largest)
{
    const Money bound = Money::fromGrosze(largest.grosze() < 0 ? largest.grosze() : -largest.grosze());
    return AmountDisplayText(QVariant::fromValue(bound), amounts);
}

namespace {
// The text's width as it is laid out for drawing (in fractions of a pixel), rounded up.
int textWidth(const QFont &font, const QString &text)
{
    return qCeil(QFontMetricsF(font).horizontalAdvance(text));
}

// What the item delegate keeps free on each side of a cell's text.
int cellTextMargins(const QTableView *grid)
{
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    return 2 * margin + (grid->showGrid() ? 1 : 0);
}
} // namespace

int CellWidthForText(const QTableView *grid, const QString &text)
{
    // One pixel more: the cell wraps its text at a blank rather than let it touch the edge.
    return textWidth(grid->font(), text) + cellTextMargins(grid) + 1;
}

void FitAmountColumns(QTableView *grid, bool amounts, Money largest)
{
    auto *model = grid ? qobject_cast<MemTableModel *>(grid->model()) : nullptr;
    if (!model || !model->table())
        return;
    const int wanted = CellWidthForText(grid, WidestAmountText(amounts, largest));
    for (int column = 0; column < model->columnCount(); ++column) {
        const int field = model->table()->fieldIndex(model->column(column).field);
        const FieldType type = field >= 0 ? model->table()->fieldDef(field).type : FieldType::String;
        if ((type == FieldType::Money || type == FieldType::Float) && grid->columnWidth(column) < wanted)
            grid->setColumnWidth(column, wanted);
    }
}

namespace {
QStyleOptionFrame lineEditFrame(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    return option;
}

QRect textRect(const QLineEdit *edit)
{
    const QStyleOptionFrame option = lineEditFrame(edit);
    // The line edit keeps two pixels on each side and one for its cursor.
    return edit->style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
        .marginsRemoved(edit->textMargins())
        .adjusted(2, 0, -3, 0);
}

// Keeps an amount field's text whole: a smaller font, else the mark.
class AmountFit : public QObject
{
public:
    static constexpr qreal kSmallestPoints = 6.5;

    AmountFit(QLineEdit *edit, const QString &widest) : QObject(edit), m_edit(edit), m_base(edit->font())
    {
        setObjectName(QStringLiteral("amountFit"));
        if (!widest.isEmpty())
            edit->setMinimumWidth(FieldWidthForText(edit, widest));
        connect(edit, &QLineEdit::textChanged, this, &AmountFit::fit);
        edit->installEventFilter(this);
        fit();
    }

    bool cut() const { return m_cut; }

    void fit()
    {
        const QString text = m_edit->text();
        const int room = textRect(m_edit).width();
        QFont font = m_base;
        qreal points = m_base.pointSizeF();
        while (points > kSmallestPoints && textWidth(font, text) > room) {
            points = qMax(kSmallestPoints, points - 0.5);
            font.setPointSizeF(points);
        }
        const bool cut = textWidth(font, text) > room;
        if (m_edit->font() != font) {
            m_fitting = true;
            m_edit->setFont(font);
            m_fitting = false;
        }
        if (cut != m_cut || (cut && m_edit->toolTip() != text)) {
            if (cut && !m_cut)
                m_ownTip = m_edit->toolTip();
            m_edit->setToolTip(cut ? text : m_ownTip);
            m_cut = cut;
        }
        m_edit->update();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit)
            return false;
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
            fit();
            break;
        case QEvent::FontChange:
            if (!m_fitting) {
                m_base = m_edit->font();
                QMetaObject::invokeMethod(this, &AmountFit::fit, Qt::QueuedConnection);
            }
            break;
        case QEvent::Paint:
            // While an amount is being typed the line edit shows the part around the cursor.
            if (m_cut && (!m_edit->hasFocus() || m_edit->isReadOnly())) {
                paintCut();
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The field as the line edit draws it, its leading digits giving way to the mark.
    void paintCut()
    {
        QPainter painter(m_edit);
        const QStyleOptionFrame option = lineEditFrame(m_edit);
        m_edit->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, m_edit);
        const QRect room = textRect(m_edit);
        painter.setFont(m_edit->font());
        painter.setPen(m_edit->palette().color(m_edit->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                               QPalette::Text));
        painter.drawText(room, Qt::AlignRight | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(m_edit->text(), Qt::ElideLeft, room.width()));
    }

    QLineEdit *m_edit;
    QFont m_base;
    QString m_ownTip;
    bool m_cut = false;
    bool m_fitting = false;
};

AmountFit *amountFit(const QLineEdit *edit)
{
    return edit ? edit->findChild<AmountFit *>(QStringLiteral("amountFit"), Qt::FindDirectChildrenOnly)
                : nullptr;
}
} // namespace

int FieldTextRoom(const QLineEdit *edit)
{
    return edit ? textRect(edit).width() : 0;
}

int FieldWidthForText(const QLineEdit *edit, const QString &text)
{
    return textWidth(edit->font(), text) + edit->width() - FieldTextRoom(edit);
}

void FitAmountField(QLineEdit *edit, const QString &widest)
{
    if (!edit || amountFit(edit))
        return;
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    new AmountFit(edit, widest);
}

bool AmountFieldCut(const QLineEdit *edit)
{
    const AmountFit *fit = amountFit(edit);
    return fit && fit->cut();
}

void ErrorCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const auto *model = qobject_cast<const MemTableModel *>(index.model());
    if (!model || !dtmInpZq() || !dtmInpZq()->errorsOpen())
        return;
    auto cell = [&](const char *field) {
        const int column = model->columnOfField(QString::fromLatin1(field));
        return column >= 0 ? model->index(index.row(), column).data(Qt::EditRole).toString() : QString();
    };
    if (!HasFieldErrorFor(cell("DZIAL"), cell("ROZDZIAL"), cell("PAR"), model->column(index.column()).field))
        return;
    const bool highlighted = option->state & QStyle::State_Selected;
    option->backgroundBrush = QBrush(highlighted ? Qt::green : Qt::cyan);
    option->palette.setColor(QPalette::Highlight, Qt::green);
}

void ShowFieldErrorText(const QString &field, QLineEdit *line)
{
    if (line)
        line->setText(FieldErrorText(field));
}

namespace {
// Esc in a paragraph list: the list closes choosing nothing and the grid takes the cursor back.
class LookupEscape : public QObject
{
public:
    LookupEscape(QComboBox *list, QTableView *grid, int back)
        : QObject(list), m_list(list), m_grid(grid), m_back(back)
    {
        setObjectName(QStringLiteral("LookupEscape"));
        list->installEventFilter(this);
        list->view()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
            return false;
        QPointer<QComboBox> list = m_list;
        QPointer<QTableView> grid = m_grid;
        const int back = m_back;
        // The grid first, so the hidden list hands the focus on nowhere else.
        if (grid)
            grid->setFocus();
        list->hidePopup();
        list->hide();
        if (grid && grid->currentIndex().isValid() && back >= 0)
            grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), back));
        deleteLater();
        return true;
    }

private:
    QPointer<QComboBox> m_list;
    QPointer<QTableView> m_grid;
    int m_back;
};
} // namespace

bool ParagraphLookup(QTableView *grid, QComboBox *list, bool keep, const QString &kind, int at)
{
    auto *model = grid ? qobject_cast<MemTableModel *>(grid->model()) : nullptr;
    if (!model || !model->table() || !list)
        return false;
    QModelIndex current = grid->currentIndex();
    if (current.isValid() && at >= 0 && at != current.column())
        current = model->index(current.row(), at);
    if (!current.isValid())
        return false;
    const QString column = model->column(current.column()).field;
    if (column.compare(QLatin1String("PAR"), Qt::CaseInsensitive) != 0 &&
        column.compare(QLatin1String("PAR4"), Qt::CaseInsensitive) != 0)
        return false;
    MemTable &rows = *model->table();
    const ParagraphLookupPlan plan = PrepareParagraphLookup(rows, column, keep, kind);
    if (!plan.openList || !plan.dictionary || !plan.dictionary->isActive())
        return false;
    MemTable &dict = *plan.dictionary;
    const QString code = rows.fieldByName(plan.keyField).asString();
    list->disconnect(grid);
    list->clear();
    {
        ControlsDisabler quiet(dict);
        const MemTable::Bookmark kept = dict.bookmark();
        for (dict.first(); !dict.eof(); dict.next()) {
            const QString key = dict.fieldByName(plan.keyField).asString();
            list->addItem(key + QStringLiteral("  ") + dict.fieldByName(QStringLiteral("NAZWA")).asString(),
                          key);
        }
        dict.gotoBookmark(kept);
    }
    list->setCurrentIndex(qMax(0, list->findData(code)));
    list->view()->setMinimumWidth(qMax(grid->width() / 2, 360)); // the names need room
    // The choice belongs to the record the list was opened on: never written into another.
    const bool inserting = rows.state() == MemTable::State::Insert;
    const MemTable::Bookmark own = rows.bookmark();
    QObject::connect(list, qOverload<int>(&QComboBox::activated), grid,
                     [list, &rows, field = plan.keyField, inserting, own](int i) {
                         const bool same = inserting ? rows.state() == MemTable::State::Insert
                                                     : rows.state() != MemTable::State::Insert &&
                                                           rows.bookmark() == own;
                         if (!same) {
                             list->setVisible(false);
                             return;
                         }
                         if (!rows.isEditing())
                             rows.edit();
                         rows.fieldByName(field).setValue(list->itemData(i).toString());
                         list->setVisible(false);
                     });
    // The cursor stays in the cell whose code is looked up; Esc goes back there (after F5, one
    // column to the left, not before the first code).
    if (grid->currentIndex() != current)
        grid->setCurrentIndex(current);
    for (QObject *old : list->findChildren<QObject *>(QStringLiteral("LookupEscape"), Qt::FindDirectChildrenOnly))
        delete old;
    const int first = qMin(model->columnOfField(QStringLiteral("PAR")), current.column());
    new LookupEscape(list, grid, keep ? qMax(first, current.column() - 1) : current.column());
    SetCtrlPos(grid, list, current.column(), current.row());
    list->setVisible(true);
    list->setFocus();
    list->showPopup();
    return true;
}

// --- shadow button ----------------------------------------------------------------------------------------

TShadowButton::TShadowButton(QWidget *parent) : QAbstractButton(parent)
{
    setText(QStringLiteral("Shadow Button"));
    resize(100, 33);
}

void TShadowButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int d = m_depth;
    const int w = width() - d;
    const int h = height() - d;
    const bool pressed = isDown();
    auto draw = [&](int x, int y) {
        QRect r(x, y, w, h);
        if (m_shape == stSquare || m_shape == stRoundSquare || m_shape == stCircle) {
            const int side = qMin(w, h);
            r = QRect(x + (w - side) / 2, y + (h - side) / 2, side, side);
        }
        const int corner = qMin(r.width(), r.height()) / 4;
        switch (m_shape) {
        case stRectangle:
        case stSquare:
            p.drawRect(r.adjusted(0, 0, -1, -1));
            break;
        case stRoundRect:
        case stRoundSquare:
            p.drawRoundedRect(r.adjusted(0, 0, -1, -1), corner, corner);
            break;
        case stEllipse:
        case stCircle:
            p.drawEllipse(r.adjusted(0, 0, -1, -1));
            break;
        }
    };
    if (m_shadow && !pressed) {
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Shadow));
        draw(d, d);
    }
    QColor face = m_color;
    QColor border = m_borderColor;
    if (!isEnabled()) {
        face = GrayColor(face);
        border = GrayColor(border);
    }
    p.setBrush(face);
    p.setPen(m_border ? QPen(border) : QPen(Qt::NoPen));
    draw(pressed ? d : 0, pressed ? d : 0);
    if (!text().isEmpty()) {
        p.setFont(font());
        p.setPen(palette().color(QPalette::ButtonText));
        const QFontMetrics fm(font());
        const int tx = (w - fm.horizontalAdvance(text())) / 2 + (pressed ? d : 0);
        const int ty = (h - fm.height()) / 2 + (pressed ? d : 0);
        p.drawText(QRect(tx, ty, fm.horizontalAdvance(text()), fm.height()), Qt::AlignCenter, text());
    }
}

TShadowButton *CreateRemarksButton(QWidget *parent)
{
    auto *b = new TShadowButton(parent);
    b->setObjectName(QStringLiteral("btnIsU"));
    b->setText(QStringLiteral("U"));
    b->setColor(b->palette().color(QPalette::Button));
    b->setShape(TShadowButton::stRoundRect);
    b->setBorderColor(Qt::black);
    b->setDeepth(3);
    b->setFixedSize(25, 25);
    return b;
}

ReportChoiceBand CreateReportChoiceBand(QWidget *parent)
{
    ReportChoiceBand band;
    band.box = new QGroupBox(QStringLiteral("&Wybierz sprawozdanie"), parent);
    band.box->setObjectName(QStringLiteral("BandWybS"));
    band.box->setCheckable(true);
    band.box->setChecked(false);
    band.layout = new QVBoxLayout(band.box);
    band.layout->setContentsMargins(4, 2, 4, 2);
    band.body = new QWidget(band.box);
    return band;
}

} // namespace pellar
