#include "common/ui/DateEdit.h"

#include "platform/base/Dialogs.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopedValueRollback>

namespace pellar {

namespace {

QDate wholeDate(const QString &text, bool *wellFormed)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    *wellFormed = m.hasMatch();
    if (!*wellFormed)
        return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

} // namespace

QString NonexistentDateMessage(const QString &typed)
{
    return QStringLiteral("Niepoprawna data \"%1\": wpisz ją jako rrrr-mm-dd (np. 2004-03-15).").arg(typed.trimmed());
}

DateEdit::DateEdit(QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
}

QString DateEdit::nonexistentText() const
{
    bool wellFormed = false;
    const QString text = lineEdit()->text();
    const QDate date = wholeDate(text, &wellFormed);
    return wellFormed && !date.isValid() ? text : QString();
}

bool DateEdit::acceptTyped()
{
    const QString typed = nonexistentText();
    if (typed.isEmpty())
        return true;
    {
        QScopedValueRollback<bool> guard(m_refusing, true);
        showError(NonexistentDateMessage(typed), QStringLiteral("dateField.nonexistent"));
    }
    setFocus(Qt::OtherFocusReason);
    // The cursor goes to the day first: Qt mends the section a cursor leaves, and would turn the
    // typed day into the month's last one while the text is put back.
    setCurrentSection(QDateTimeEdit::DaySection);
    lineEdit()->setText(typed);
    // The day selected: typed over, as the officer mends it.
    setSelectedSection(QDateTimeEdit::DaySection);
    return false;
}

QValidator::State DateEdit::validate(QString &input, int &pos) const
{
    // Kept as typed, so that the refusal can name it; Qt would turn "30" in February into "03".
    // A digit typed after a full section arrives as "030": the section's pad goes.
    static const QRegularExpression overlong(QStringLiteral("^(\\d{4})-0?(\\d{2})-0?(\\d{2})$"));
    const QRegularExpressionMatch m = overlong.match(input.trimmed());
    if (m.hasMatch()) {
        const QString typed = QStringLiteral("%1-%2-%3").arg(m.captured(1), m.captured(2), m.captured(3));
        bool wellFormed = false;
        if (!wholeDate(typed, &wellFormed).isValid() && wellFormed) {
            input = typed;
            pos = qMin(pos, int(typed.size()));
            return QValidator::Intermediate;
        }
    }
    return QDateEdit::validate(input, pos);
}

void DateEdit::focusOutEvent(QFocusEvent *event)
{
    if (m_refusing || !nonexistentText().isEmpty()) {
        // The message box takes the focus for a while; the field gets it back after it.
        if (!m_refusing)
            acceptTyped();
        event->accept();
        return;
    }
    QDateEdit::focusOutEvent(event);
}

bool DateEdit::event(QEvent *event)
{
    // A mnemonic (Alt+Z) runs its command without taking the focus from the field: the typed date
    // is judged first, and a refused one stops the command.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & Qt::AltModifier) && !nonexistentText().isEmpty()) {
            m_refusedShortcut = true;
            acceptTyped();
            event->accept();
            return true;
        }
    }
    return QDateEdit::event(event);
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
    // An empty date shows blank: the first digit typed starts a whole date with its year selected,
    // so that what is typed fills it from the year on.
    if (!specialValueText().isEmpty() && date() == minimumDate() && !event->text().isEmpty() &&
        event->text().at(0).isDigit() && !isReadOnly()) {
        setDate(QDate::currentDate());
        setSelectedSection(QDateTimeEdit::YearSection);
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !acceptTyped()) {
        event->accept();
        return;
    }
    QDateEdit::keyPressEvent(event);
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
