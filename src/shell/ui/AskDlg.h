#pragma once

// The small question window for a password or a short text, and the prompter that the
// operator and password checks (UserRights.h) ask through.

#include <QChar>
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

namespace pellar {

class TAskDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TAskDlg(QWidget *parent = nullptr);

    /// Masks the edit with the character; a null character shows the text.
    void setPasswordChar(QChar mask);

    QLabel *Prompt;
    QLineEdit *Query;
};

/// Shows the question modally in the screen centre with the edit focused; on OK the edit's text
/// goes into `text`.
bool ShowAskDialog(const QString &caption, const QString &prompt, QChar passwordChar, QString &text);

/// Makes the password questions of the program use this window.
void InstallAskDialogs();

} // namespace pellar
