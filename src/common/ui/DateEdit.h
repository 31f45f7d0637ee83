#pragma once

// The date field of the windows. It takes text: what is typed (rrrr-mm-dd or rrrrmmdd) is read
// as a whole when the field is left, and a date that does not exist or is typed in part is refused
// with a message, the field keeping what was typed. Nothing else is ever made of the digits.

#include "platform/base/TypedDate.h"

#include <QDate>
#include <QLineEdit>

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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void dateChanged(const QDate &date);

protected:
    bool event(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QDate m_date;
    bool m_emptyAllowed = false;
    bool m_refusing = false;
    bool m_refusedShortcut = false;
};

/// acceptTyped() of every date field in the window, the first refusal ending it: what a window
/// calls before it takes its dates (a mnemonic or a default button does not move the focus).
bool DateFieldsAccept(QWidget *window);

} // namespace pellar
