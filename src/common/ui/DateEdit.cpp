#include "common/ui/DateEdit.h"

#include "platform/base/Dialogs.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScopedValueRollback>

namespace pellar {

namespace {

const QString kFormat = QStringLiteral("yyyy-MM-dd");

QString monthDays(int year, int month)
{
    static const char *const names[] = {"styczeń", "luty",     "marzec",   "kwiecień", "maj",      "czerwiec",
                                        "lipiec",  "sierpień", "wrzesień", "październik", "listopad", "grudzień"};
    const int days = QDate(year, month, 1).daysInMonth();
    // February's length depends on the year: it is named.
    if (month == 2)
        return QStringLiteral("luty %1 roku ma %2 dni").arg(year).arg(days);
    return QStringLiteral("%1 ma %2 dni").arg(QString::fromUtf8(names[month - 1])).arg(days);
}

} // namespace

TypedDate JudgeTypedDate(const QString &typed, bool emptyAllowed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        if (emptyAllowed)
            return {};
        return {{}, QStringLiteral("Data nie może być pusta: wpisz ją jako rrrr-mm-dd (np. 2004-09-15).")};
    }
    static const QRegularExpression whole(QStringLiteral("^(\\d{4})-?(\\d{2})-?(\\d{2})$"));
    static const QRegularExpression dashed(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression plain(QStringLiteral("^\\d{8}$"));
    if (dashed.match(text).hasMatch() || plain.match(text).hasMatch()) {
        const QRegularExpressionMatch m = whole.match(text);
        const int year = m.captured(1).toInt();
        const int month = m.captured(2).toInt();
        const int day = m.captured(3).toInt();
        QString why;
        if (year < 1)
            why = QStringLiteral("nie ma roku 0000");
        else if (month < 1 || month > 12)
            why = QStringLiteral("miesiąc to liczba od 01 do 12");
        else if (day < 1)
            why = QStringLiteral("dzień to liczba od 01 do %1").arg(QDate(year, month, 1).daysInMonth());
        else if (day > QDate(year, month, 1).daysInMonth())
            why = monthDays(year, month);
        if (why.isEmpty())
            return {QDate(year, month, day), {}};
        return {{}, QStringLiteral("Data \"%1\" nie istnieje: %2. Wpisz istniejącą datę.").arg(text, why)};
    }
    // Digits and dashes that stop short of a whole date.
    static const QRegularExpression part(QStringLiteral("^(\\d{1,4}(-\\d{0,2}(-\\d?)?)?|\\d{5,7})$"));
    if (part.match(text).hasMatch())
        return {{}, QStringLiteral("Niepełna data \"%1\": wpisz ją całą jako rrrr-mm-dd (np. 2004-09-15).").arg(text)};
    return {{}, QStringLiteral("Niepoprawna data \"%1\": wpisz ją jako rrrr-mm-dd (np. 2004-09-15).").arg(text)};
}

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
