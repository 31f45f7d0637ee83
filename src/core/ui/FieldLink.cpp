#include "core/ui/FieldLink.h"

#include "common/ui/DateEdit.h"
#include "core/InpZq.h"
#include "core/ui/AmountDisplay.h"
#include "core/ui/AmountEdit.h"
#include "core/ui/InpGrid.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTable.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace pellar {

FieldLink::FieldLink(QWidget *widget, MemTable *table, const QString &field, bool amounts)
    : QObject(widget), m_widget(widget), m_table(table), m_field(field), m_amounts(amounts)
{
    if (table) {
        connect(table, &MemTable::currentChanged, this, &FieldLink::followTable);
        connect(table, &MemTable::reset, this, &FieldLink::followTable);
        connect(table, &MemTable::rowChanged, this, [this] {
            if (!m_widget || !m_widget->hasFocus())
                refresh();
        });
        // An edit cancelled (the navigator's "Anuluj") takes back what the fields wrote; a new
        // row cancelled leaves no row to signal. The fields show the record again, the one with
        // the cursor too when nothing was typed into it: else it would show what is gone.
        connect(table, &MemTable::stateChanged, this, [this](MemTable::State state) {
            if (state != MemTable::State::Browse || !m_widget || typingDate())
                return;
            if (!m_widget->hasFocus()) {
                refresh();
                return;
            }
            // Judged once the command is over: a reading anew passes through states of its own.
            QMetaObject::invokeMethod(this, [this] {
                const auto *edit = qobject_cast<const QLineEdit *>(m_widget.data());
                if (!edit || !edit->hasFocus() || edit->isModified() || edit->text() != m_shownText ||
                    typingDate() || shownNow() == m_shown)
                    return;
                refresh();
                if (auto *line = qobject_cast<QLineEdit *>(m_widget.data()))
                    line->selectAll();
            }, Qt::QueuedConnection);
        });
    }
    widget->installEventFilter(this);
    if (auto *date = qobject_cast<DateEdit *>(widget)) {
        // An empty field is the field's null.
        date->setEmptyAllowed(true);
        connect(date, &DateEdit::editingFinished, this, &FieldLink::commit);
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        // The validator's mending of a paste (a line break dropped, a point made a comma) sets the
        // text anew, which clears the edit's modified flag: it is typing all the same, and the
        // commit that writes only what was typed must see it.
        connect(edit, &QLineEdit::textEdited, edit, [edit] { edit->setModified(true); });
        // A field left was committed by the focus filter below, just before.
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            if (!m_left)
                commit();
        });
    } else if (auto *check = qobject_cast<QCheckBox *>(widget)) {
        connect(check, &QCheckBox::toggled, this, &FieldLink::commit);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(widget)) {
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] {
            if (!fitMemo(memo))
                commit();
        });
    }
    // A text field takes no more than its column holds: the rest would be cut away unseen.
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        if (const int size = columnSize(); size > 0)
            edit->setMaxLength(size);
    refresh();
}

int FieldLink::columnSize() const
{
    if (!m_table || !m_table->hasField(m_field))
        return 0;
    const MemField f = m_table->findField(m_field);
    return f.isValid() && f.type() == FieldType::String ? f.size() : 0;
}

bool FieldLink::fitMemo(QPlainTextEdit *memo)
{
    // The characters typed or pasted past the column's size are taken back from before the
    // cursor, as a line edit refuses them; the change that follows commits what is left.
    const int size = columnSize();
    const int over = size > 0 ? int(memo->document()->characterCount() - 1) - size : 0;
    if (over <= 0 || m_loading)
        return false;
    QTextCursor cursor = memo->textCursor();
    const int end = cursor.position();
    cursor.setPosition(std::max(0, end - over));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    if (cursor.selectedText().size() < over) {
        cursor.movePosition(QTextCursor::End);
        cursor.setPosition(std::max(0, cursor.position() - over), QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
    memo->setTextCursor(cursor);
    return true;
}

void FieldLink::followTableState()
{
    // A table that takes no writes (a sheet closed for the period): the field takes no typing it
    // would not store. Judged as the field is shown and as the cursor comes into it.
    if ((m_table && m_table->isReadOnly()) != m_blocked)
        applyReadOnly();
}

namespace {
bool isAmountField(const MemField &f)
{
    return f.type() == FieldType::Money || f.type() == FieldType::Float;
}
} // namespace

std::optional<QPair<qint64, QVariant>> FieldLink::shownNow() const
{
    if (!m_table || !m_table->isActive() || (m_table->isEmpty() && !m_table->isEditing()))
        return std::nullopt;
    const MemField f = m_table->findField(m_field);
    return QPair<qint64, QVariant>{m_table->bookmark(), f.isValid() ? f.value() : QVariant()};
}

void FieldLink::followTable()
{
    // A walk over the table that comes back to the record shown (a check of the other versions'
    // dates) brings nothing new: what is being typed, or was refused, stays for the field to judge.
    const bool typed = typingDate() || (m_widget && m_widget->hasFocus() && qobject_cast<QLineEdit *>(m_widget));
    if (typed && m_shown && shownNow() == m_shown)
        return;
    refresh();
}

void FieldLink::refresh()
{
    if (!m_widget || !m_table)
        return;
    m_loading = true;
    m_refusedText = QString();
    m_shown = shownNow();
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
        m_shownText = edit->text();
    } else if (auto *check = qobject_cast<QCheckBox *>(m_widget)) {
        check->setChecked(f.isValid() && f.asString() == QLatin1String("T"));
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(m_widget)) {
        if (memo->toPlainText() != (f.isValid() ? f.asString() : QString()))
            memo->setPlainText(f.isValid() ? f.asString() : QString());
    }
    if (m_needsRecord)
        applyReadOnly();
    followTableState();
    m_loading = false;
}

void FieldLink::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    applyReadOnly();
}

void FieldLink::setNeedsRecord(bool needs)
{
    m_needsRecord = needs;
    applyReadOnly();
}

void FieldLink::applyReadOnly()
{
    const bool noRecord =
        m_needsRecord && !(m_table && m_table->isActive() && (!m_table->isEmpty() || m_table->isEditing()));
    m_blocked = m_table && m_table->isReadOnly();
    const bool readOnly = m_readOnly || noRecord || m_blocked;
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
        return true;
    MemField f = m_table->findField(m_field);
    if (!f.isValid())
        return true;
    QVariant value;
    if (auto *date = qobject_cast<DateEdit *>(m_widget)) {
        // Only a date the field has taken, whole and real: one being typed or refused is the
        // field's to judge, and the record keeps what it had.
        if (date->isReadOnly())
            return true;
        if (date->typing())
            return false;
        const QDate taken = date->date();
        value = taken.isNull() ? QVariant()
                               : (f.type() == FieldType::DateTime ? QVariant(QDateTime(taken, QTime()))
                                                                  : QVariant(taken));
        if (taken.isNull() ? f.isNull() : (!f.isNull() && f.asDate() == taken))
            return true;
    } else if (auto *edit = qobject_cast<QLineEdit *>(m_widget)) {
        if (edit->isReadOnly())
            return true;
        const QString text = edit->text();
        // Only what was typed is written: the record's value shown (whole złoty of an amount with
        // grosze) is no typing, and written back it would lose the grosze.
        if (!edit->isModified() && text == m_shownText)
            return true;
        if (isAmountField(f)) {
            // Beyond the field's range, no amount, more than two decimals: said, naming the field,
            // and kept as typed for the operator to mend; put back, it would be lost unseen.
            QString refusal = AmountRefusal(edit, m_field);
            if (refusal.isEmpty() && !qobject_cast<const AmountValidator *>(edit->validator()))
                refusal = AmountValidator(m_amounts).refusal(text, m_field);
            if (!refusal.isEmpty()) {
                m_refusedText = text;
                refuse(edit, refusal);
                return false;
            }
            if (text.trimmed().isEmpty()) {
                value = QVariant();
            } else {
                const std::optional<Money> m = Money::parse(text);
                if (!m)
                    return false; // refused above
                value = f.type() == FieldType::Money ? QVariant::fromValue(*m) : QVariant(m->toDouble());
            }
        } else {
            value = text;
            // What the record holds, shown as text (a number kept in a text field, or none):
            // nothing to write.
            if (f.asString() == text)
                return true;
        }
        if (f.value() == value || (f.isNull() && value.isNull()))
            return true;
    } else if (auto *check = qobject_cast<QCheckBox *>(m_widget)) {
        value = check->isChecked() ? QStringLiteral("T") : QStringLiteral("N");
        if (f.asString() == value.toString())
            return true;
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(m_widget)) {
        if (memo->isReadOnly())
            return true;
        value = memo->toPlainText();
        if (f.asString() == value.toString())
            return true;
    }
    try {
        if (!m_table->isEditing())
            m_table->edit();
        f.setValue(value);
        emit written();
        return true;
    } catch (const MemTableError &e) {
        showError(e.message(), QStringLiteral("field.write"));
        refresh();
        return false;
    }
}

void FieldLink::refuse(QLineEdit *edit, const QString &refusal)
{
    // One try to leave is said once: the focus filter and the edit's own end of editing both
    // commit, and a sheet turned away takes the focus from it twice.
    if (!m_refusalSaid) {
        m_refusalSaid = true;
        ShowAmountRefusal(edit, refusal);
        SayAmountRefusal(refusal, QStringLiteral("amountField.refused"));
        QMetaObject::invokeMethod(this, [this] { m_refusalSaid = false; }, Qt::QueuedConnection);
    }
    // Two refused fields would take the focus from each other without end: the one reclaiming it
    // first keeps it.
    static bool reclaiming = false;
    if (!reclaiming && edit->isVisible() && edit->window()->isActiveWindow()) {
        const QScopedValueRollback guard(reclaiming, true);
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    } else if (!edit->isVisible() && edit->window()->isVisible()) {
        // Its sheet turned away: the sheet comes back, with the cursor in the field, once the turn
        // is over (as a refused grid cell does).
        const QPointer<QLineEdit> field(edit);
        QMetaObject::invokeMethod(this, [field] {
            if (!field || AmountRefusal(field).isEmpty() || !field->window()->isVisible())
                return;
            BringForward(field);
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
        }, Qt::QueuedConnection);
    }
}

void FieldLink::showForEditing()
{
    if (!std::exchange(m_showOwed, false) || typingDate())
        return;
    // Whatever came into the field meanwhile (a paste) stands.
    if (const auto *edit = qobject_cast<const QLineEdit *>(m_widget.data()); edit && edit->text() != m_textAtFocus)
        return;
    refresh();
    if (auto *edit = qobject_cast<QLineEdit *>(m_widget.data()); edit && edit->hasFocus())
        edit->selectAll();
}

bool FieldLink::typingDate() const
{
    // A refused date or amount stays as typed, for the operator to mend; the record's value would
    // hide it.
    const auto *date = qobject_cast<const DateEdit *>(m_widget.data());
    if (date)
        return date->typing();
    const auto *edit = qobject_cast<const QLineEdit *>(m_widget.data());
    return edit && (!AmountRefusal(edit).isEmpty() || (!m_refusedText.isNull() && edit->text() == m_refusedText));
}

bool FieldLink::eventFilter(QObject *watched, QEvent *event)
{
    // Amounts show grouped while not edited and plain while edited.
    if (watched == m_widget && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        if (event->type() == QEvent::FocusOut) {
            // Another window over the form (a message, a menu, the form closing) is no leaving of
            // the field: an amount it refuses waits there as typed, unsaid.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            const auto *edit = qobject_cast<const QLineEdit *>(m_widget.data());
            const bool windowLeft = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
            if (!(windowLeft && edit && !AmountRefusal(edit).isEmpty()))
                commit();
            m_left = true;
            QMetaObject::invokeMethod(this, [this] { m_left = false; }, Qt::QueuedConnection);
            QMetaObject::invokeMethod(this, [this] {
                if (!typingDate())
                    refresh();
            }, Qt::QueuedConnection);
        } else {
            followTableState();
            // Shown anew for editing; what is typed next replaces it, however the field was
            // reached (a click too: typed after "0,00" it would be refused).
            m_showOwed = true;
            if (const auto *edit = qobject_cast<const QLineEdit *>(m_widget.data()))
                m_textAtFocus = edit->text();
            QMetaObject::invokeMethod(this, &FieldLink::showForEditing, Qt::QueuedConnection);
        }
    } else if (watched == m_widget && event->type() == QEvent::KeyPress && m_showOwed) {
        // A key typed on in one go with the move into the field (a busy computer hands them over
        // together) meets the field shown for editing, not shown anew over it.
        showForEditing();
    }
    return false;
}

bool RowLeftItsDetails(MemTable &rows, MemTable &details, const QString &keyFields)
{
    if (!rows.isActive() || !rows.isEditing() || !details.isActive())
        return false;
    if (details.isEmpty())
        return true;
    for (const QString &name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const MemField row = rows.findField(name);
        const MemField shown = details.findField(name);
        if (row.isValid() && shown.isValid() && row.asString().trimmed() != shown.asString().trimmed())
            return true;
    }
    return false;
}

FieldLink *BindAmountEdit(QLineEdit *edit, MemTable *table, const QString &field, bool amounts, Money largest)
{
    edit->setValidator(new AmountValidator(amounts, edit, {}, largest));
    FitAmountField(edit);
    return new FieldLink(edit, table, field, amounts);
}

} // namespace pellar
