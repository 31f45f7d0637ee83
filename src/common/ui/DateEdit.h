#pragma once

// The date field of the windows: typed as rrrr-mm-dd, and a date that does not exist
// (2004-02-30) is refused with a message instead of being turned into another one.

#include <QDateEdit>

namespace pellar {

/// The message that refuses a typed date; the grids say the same.
QString NonexistentDateMessage(const QString &typed);

class DateEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    /// The typed text, when it is a whole date that does not exist; empty otherwise.
    QString nonexistentText() const;
    /// False, after the message, when the typed date does not exist; the field keeps the focus
    /// and what was typed.
    bool acceptTyped();

protected:
    bool event(QEvent *event) override;
    QValidator::State validate(QString &input, int &pos) const override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_refusing = false;
    bool m_refusedShortcut = false;
};

/// acceptTyped() of every date field in the window, the first refusal ending it: what a window
/// calls before it takes its dates (a mnemonic or a default button does not move the focus).
bool DateFieldsAccept(QWidget *window);

} // namespace pellar
