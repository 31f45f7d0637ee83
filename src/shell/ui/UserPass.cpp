/*
 * Builds a small modal prompt for a user id of at most four characters, upper-cased as it is typed
 * and drawn over a horizontal-line gradient background. ShowUserPrompt creates the prompt under an
 * hourglass cursor and reports a construction failure. On OK it returns the trimmed, upper-case id
 * through an optional out-parameter.
 */
#include "shell/ui/UserPass.h"

#include "common/Gradient.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <memory>

namespace pellar {

TfrmUserPass::TfrmUserPass(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUserPass"));
    setWindowTitle(QStringLiteral("Użytkownik i hasło "));
    auto *layout = new QGridLayout(this);
    auto *text = new QLabel(QStringLiteral("Wprowadź identyfikator\nużytkownika programu."), this);
    auto *label = new QLabel(QStringLiteral("Użytkownik:"), this);
    eUser = new QLineEdit(this);
    eUser->setObjectName(QStringLiteral("eUser"));
    eUser->setMaxLength(4);
    label->setBuddy(eUser);
    // QLineEdit::setText moves the cursor to the end, so the typed position is saved and restored.
    // This keeps a mid-text edit from jumping.
    connect(eUser, &QLineEdit::textEdited, this, [this](const QString &typed) {
        const QString upper = typed.toUpper();
        if (upper != typed) {
            const int cursor = eUser->cursorPosition();
            eUser->setText(upper);
            eUser->setCursorPosition(cursor);
        }
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    // Made the default button, so Enter accepts the dialog.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(text, 0, 0, 1, 2);
    layout->addWidget(label, 1, 0);
    layout->addWidget(eUser, 1, 1);
    layout->addWidget(buttons, 2, 0, 1, 2);
    eUser->setFocus();
}

void TfrmUserPass::paintEvent(QPaintEvent *)
{
    // Horizontal lines of 3 pixels running white, white, silver.
    TGradient gradient;
    gradient.setGradientStyle(TGradientStyle::gsLine);
    gradient.setLineDirection(TDirection::diHorizonal);
    gradient.setLineSize(3);
    gradient.setColorCount(2); // two blends over three colours
    gradient.setColor(1, Qt::white);
    gradient.setColor(2, Qt::white);
    gradient.setColor(3, QColor(0xC0, 0xC0, 0xC0));
    QPainter painter(this);
    gradient.Paint(painter, rect());
}

bool ShowUserPrompt(QString *userId)
{
    std::unique_ptr<TfrmUserPass> prompt;
    {
        CursorGuard hourglass;
        try {
            // A std::exception thrown while building the form ends the prompt as if it had been
            // cancelled, after an error message.
            prompt = std::make_unique<TfrmUserPass>();
        } catch (const std::exception &) {
            // The cursor is restored before the error box, so the message isn't shown under the
            // hourglass.
            hourglass.restore();
            showError(QStringLiteral("Niepowodzenie przy otwarciu formularza z pytaniem o użytkownika i hasło!"),
                      QStringLiteral("users.promptFailed"));
            return false;
        }
    }
    if (prompt->exec() != QDialog::Accepted)
        return false;
    // The out-parameter may be null; then only the acceptance is reported.
    if (userId)
        *userId = prompt->eUser->text().trimmed().toUpper();
    return true;
}

} // namespace pellar
