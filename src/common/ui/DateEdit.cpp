#include "common/ui/DateEdit.h"

#include "platform/base/Dialogs.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScopedValueRollback>

namespace pellar {

namespace {

const QString kFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

DateEdit::DateEdit(QWidget *parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("rrrr-mm-dd"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DateEdit::setDate(const QDate &date)
{
    const QDate shown = date.isValid() ? date : QDate();
    setText(shown.isNull() ? QString() : shown.toString(kFormat));
    if (shown != m_date) {
        m_date = shown;
        emit dateChanged(m_date);
    }
}

bool DateEdit::typing() const
{
    return text() != (m_date.isNull() ? QString() : m_date.toString(kFormat));
}

QString DateEdit::refusal() const
{
    if (isReadOnly() || !typing())
        return {};
    return JudgeTypedDate(text(), m_emptyAllowed).refusal;
}

bool DateEdit::acceptTyped()
{
    if (isReadOnly() || !typing())
        return true;
    const TypedDate typed = JudgeTypedDate(text(), m_emptyAllowed);
    if (typed.accepted()) {
        setDate(typed.date); // shown in the one form, 20040915 as 2004-09-15
        // Taken without leaving (a mnemonic, a default button): those who store it on leaving
        // store it now.
        emit editingFinished();
        return true;
    }
    {
        QScopedValueRollback<bool> guard(m_refusing, true);
        showError(typed.refusal, QStringLiteral("dateField.refused"));
    }
    setFocus(Qt::OtherFocusReason);
    // Selected whole: what is typed next is the date, as when the field was entered.
    selectAll();
    return false;
}

QSize DateEdit::sizeHint() const
{
    // Wide enough for the whole date and a little more, not the width of a text edit.
    QSize hint = QLineEdit::sizeHint();
    const QString widest = QStringLiteral("0000-00-00");
    hint.setWidth(fontMetrics().horizontalAdvance(widest) + fontMetrics().averageCharWidth() * 3 +
                  QLineEdit::minimumSizeHint().width());
    return hint;
}

QSize DateEdit::minimumSizeHint() const
{
    return sizeHint();
}

void DateEdit::focusOutEvent(QFocusEvent *event)
{
    // Another window coming up (the message box too) or a menu is not leaving the field.
    const bool leaving =
        event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
    if (m_refusing || (leaving && !acceptTyped())) {
        event->accept();
        return;
    }
    QLineEdit::focusOutEvent(event);
}

bool DateEdit::event(QEvent *event)
{
    // A mnemonic (Alt+Z) runs its command without taking the focus from the field: the typed date
    // is taken first as if the field were left, and a refused one stops the command.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & Qt::AltModifier) && key->key() != Qt::Key_Alt && !acceptTyped()) {
            m_refusedShortcut = true;
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    if (m_refusedShortcut && (event->modifiers() & Qt::AltModifier)) {
        // The key of the refused shortcut: neither typed nor a command.
        m_refusedShortcut = false;
        event->accept();
        return;
    }
    m_refusedShortcut = false;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !acceptTyped()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool DateFieldsAccept(QWidget *window)
{
    if (!window)
        return true;
    for (DateEdit *field : window->findChildren<DateEdit *>()) {
        if (!field->acceptTyped())
            return false;
    }
    return true;
}

} // namespace pellar
