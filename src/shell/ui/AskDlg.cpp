/*
 * A small question dialog with a prompt label, a one-line edit and OK/Cancel. ShowAskDialog sets
 * it up for a single question and runs it modally, and InstallAskDialogs makes it the password
 * prompter.
 */
#include "shell/ui/AskDlg.h"

#include "shell/UserRights.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace pellar {

TAskDlg::TAskDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AskDlg"));
    auto *layout = new QVBoxLayout(this);
    Prompt = new QLabel(this);
    Prompt->setObjectName(QStringLiteral("Prompt"));
    Query = new QLineEdit(this);
    Query->setObjectName(QStringLiteral("Query"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    layout->addWidget(Prompt);
    layout->addWidget(Query);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(300);
}

void TAskDlg::setPasswordChar(QChar mask)
{
    // A null character also clears the style sheet, so no mask character from an earlier call is
    // left behind.
    if (mask.isNull()) {
        Query->setEchoMode(QLineEdit::Normal);
        Query->setStyleSheet(QString());
        return;
    }
    Query->setEchoMode(QLineEdit::Password);
    // The style sheet takes the character's code number as the mask character.
    Query->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(mask.unicode()));
}

bool ShowAskDialog(const QString &caption, const QString &prompt, QChar passwordChar, QString &text)
{
    TAskDlg dialog;
    dialog.setWindowTitle(caption);
    dialog.Prompt->setText(prompt);
    dialog.setPasswordChar(passwordChar);
    // The length limit is applied only when it is positive; zero or less leaves the edit's
    // default.
    if (AskedTextLimit() > 0)
        dialog.Query->setMaxLength(AskedTextLimit());
    // text is both input and output: the edit starts with the caller's value.
    dialog.Query->setText(text);
    dialog.adjustSize();
    // The dialog is centred only when a primary screen exists; otherwise it keeps its default
    // place.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    dialog.Query->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = dialog.Query->text();
    return true;
}

void InstallAskDialogs()
{
    setPasswordPrompter(&ShowAskDialog);
}

} // namespace pellar
