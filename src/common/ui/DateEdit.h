#pragma once

// The date field of the windows. It takes text: what is typed (rrrr-mm-dd or rrrrmmdd) is read
// as a whole when the field is left, and a date that does not exist or is typed in part is refused
// with a message, the field keeping what was typed. Nothing else is ever made of the digits.
// Its button opens a calendar ("Wybierz datę?"); the day picked is written as text and taken by
// the same rule.

#include "platform/base/TypedDate.h"

#include <QDate>
#include <QLineEdit>

class QAbstractButton;
class QAction;
class QKeyEvent;

namespace pellar {

class DateEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    /// The date last taken from the field (null when it holds none); a text still being typed
    /// is not a date until the field has taken it.
    QDate date() const { return m_date; }
    /// Shows the date; a null or invalid date leaves the field empty.
    void setDate(const QDate &date);
    /// Whether an empty field is a valid "no date" (otherwise it is refused as the others).
    void setEmptyAllowed(bool allowed) { m_emptyAllowed = allowed; }
    bool emptyAllowed() const { return m_emptyAllowed; }

    /// True while the field shows a text it has not taken (being typed, or refused).
    bool typing() const;
    /// The message that would refuse what the field shows; empty when it is a whole real date.
    QString refusal() const;
    /// Takes what is typed when it is a whole real date; otherwise says why, keeps the text and the
    /// focus, and gives false.
    bool acceptTyped();

    /// The calendar dialog: the day picked is written into the text and taken as typed; false
    /// when it was closed without a day or the day was refused.
    bool pickDate();
    /// The button that opens the calendar.
    QAction *pickerAction() const { return m_picker; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void dateChanged(const QDate &date);

protected:
    bool event(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool cancelsByMnemonic(const QKeyEvent *key) const;

    QDate m_date;
    bool m_emptyAllowed = false;
    bool m_refusing = false;
    bool m_refusedShortcut = false;
    QAction *m_picker = nullptr;
};

/// Marks a button that leaves the window storing nothing ("Anuluj"): a date field left for it, by a
/// click or its mnemonic, is not judged, so a date being typed never holds up cancelling.
void MarkCancelButton(QAbstractButton *button);
/// Whether the widget is a button marked by MarkCancelButton.
bool IsCancelButton(const QWidget *widget);
/// The title of the calendar dialog.
QString DatePickerTitle();

/// acceptTyped() of every date field in the window, the first refusal ending it: what a window
/// calls before it takes its dates (a mnemonic or a default button does not move the focus).
bool DateFieldsAccept(QWidget *window);

} // namespace pellar
