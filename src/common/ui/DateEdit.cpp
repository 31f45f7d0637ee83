#include "common/ui/DateEdit.h"

#include "common/ui/FieldExit.h"
#include "platform/base/Dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace pellar {

namespace {

const QString kFormat = QStringLiteral("yyyy-MM-dd");
const char *const kCancelsProperty = "pellarCancels";

// A small calendar sheet for the picker's button.
QIcon calendarIcon(const QPalette &palette)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(palette.color(QPalette::Text));
    p.setBrush(palette.color(QPalette::Base));
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, palette.color(QPalette::Highlight));
    for (int y = 8; y <= 12; y += 2)
        for (int x = 3; x <= 12; x += 3)
            p.drawPoint(x, y);
    return QIcon(pixmap);
}

} // namespace

bool IsCancelButton(const QWidget *widget)
{
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    return button && button->property(kCancelsProperty).toBool();
}

QString DatePickerTitle()
{
    return QStringLiteral("Wybierz datę?");
}

void MarkCancelButton(QAbstractButton *button)
{
    if (button)
        button->setProperty(kCancelsProperty, true);
}

DateEdit::DateEdit(QWidget *parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("rrrr-mm-dd"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_picker = addAction(calendarIcon(palette()), QLineEdit::TrailingPosition);
    m_picker->setObjectName(QStringLiteral("actPickDate"));
    m_picker->setToolTip(QStringLiteral("Wybierz datę z kalendarza"));
    connect(m_picker, &QAction::triggered, this, [this] { pickDate(); });
}

bool DateEdit::pickDate()
{
    if (isReadOnly() || !isEnabled())
        return false;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("frmDatePicker"));
    dialog.setWindowTitle(DatePickerTitle());
    auto *layout = new QVBoxLayout(&dialog);
    auto *calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setLocale(QLocale(QLocale::Polish, QLocale::Poland));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setGridVisible(true);
    // The calendar opens on the date the field shows, a whole one being typed included.
    const TypedDate typed = JudgeTypedDate(text(), false);
    const QDate shown = typed.accepted() && typed.date.isValid() ? typed.date
                        : m_date.isValid()                       ? m_date
                                                                 : QDate::currentDate();
    calendar->setSelectedDate(shown);
    layout->addWidget(calendar);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    MarkCancelButton(buttons->addButton(QStringLiteral("&Anuluj"), QDialogButtonBox::RejectRole));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    const bool picked = dialog.exec() == QDialog::Accepted && calendar->selectedDate().isValid();
    setFocus(Qt::OtherFocusReason);
    if (!picked)
        return false;
    // Written as if typed, and judged by the one rule.
    setText(calendar->selectedDate().toString(kFormat));
    return acceptTyped();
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
    // Wide enough for the whole date, the calendar's button and a little more, not the width of
    // a text edit.
    QSize hint = QLineEdit::sizeHint();
    const QString widest = QStringLiteral("0000-00-00");
    hint.setWidth(fontMetrics().horizontalAdvance(widest) + fontMetrics().averageCharWidth() * 3 +
                  QLineEdit::minimumSizeHint().width() + hint.height());
    return hint;
}

QSize DateEdit::minimumSizeHint() const
{
    return sizeHint();
}

void DateEdit::focusOutEvent(QFocusEvent *event)
{
    // Another window coming up (the message box too) or a menu is not leaving the field; nor is
    // going to a button that only cancels, nor the window going away.
    const bool leaving = event->reason() != Qt::ActiveWindowFocusReason &&
                         event->reason() != Qt::PopupFocusReason && FieldLeftToGoOn(this);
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
    if (m_picker && event->type() == QEvent::ReadOnlyChange)
        m_picker->setVisible(!isReadOnly());
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & Qt::AltModifier) && key->key() != Qt::Key_Alt && !cancelsByMnemonic(key) &&
            !acceptTyped()) {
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

bool DateEdit::cancelsByMnemonic(const QKeyEvent *key) const
{
    const QKeySequence pressed(key->keyCombination());
    for (const QAbstractButton *button : window()->findChildren<QAbstractButton *>()) {
        if (IsCancelButton(button) && button->isVisible() && button->isEnabled() &&
            QKeySequence::mnemonic(button->text()) == pressed)
            return true;
    }
    return false;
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
