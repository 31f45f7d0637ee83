/*
 * Paints the side picture and builds the fixed installer window that both installer dialogs share:
 * the picture, the text on a white panel and a row of buttons. TFrmUpg adds a "reinstall" button
 * whose result is ResultAll. TFrmUpgConf has no such button and starts with the focus on "Anuluj".
 * For every window, "Dalej" accepts and "Anuluj" rejects.
 */
#include "setup/ui/FrmUpg.h"

#include "common/Gradient.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellar {

TSetupPicture::TSetupPicture(QWidget *parent) : QWidget(parent)
{
    setFixedWidth(198);
}

// A vertical gradient fills the whole panel, with the program name near the top and a wrapped
// subtitle along the bottom, both in white.
void TSetupPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    TGradient gradient;
    gradient.setGradientStyle(TGradientStyle::gsLine);
    gradient.setLineDirection(TDirection::diVertical);
    gradient.setColorCount(2);
    gradient.setColor(1, QColor(0, 32, 96));
    gradient.setColor(2, QColor(40, 110, 190));
    gradient.setColor(3, QColor(210, 225, 245));
    gradient.Paint(painter, rect());
    QFont font = painter.font();
    font.setPointSize(22);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(0, 40, 0, 0), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Pellar"));
    font.setPointSize(9);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(rect().adjusted(8, 0, -8, -16), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap,
                     QStringLiteral("Sprawozdawczość budżetowa"));
}

TInstallerWindow::TInstallerWindow(const QString &text, bool withReinstall, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(kInstallerCaption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(607, 439);

    auto *textPanel = new QWidget(this);
    textPanel->setAutoFillBackground(true);
    QPalette white = textPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    textPanel->setPalette(white);
    auto *label = new QLabel(textPanel);
    QString shown = text;
    // The texts use CRLF line breaks; they are reduced to plain newlines before going into the
    // label.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    label->setText(shown);
    // Plain text, so no part of the message is ever taken as rich-text markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSize(10);
    label->setFont(font);
    auto *textLayout = new QVBoxLayout(textPanel);
    textLayout->setContentsMargins(24, 32, 24, 16);
    textLayout->addWidget(label);
    textLayout->addStretch();

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(new TSetupPicture(this));
    top->addWidget(textPanel, 1);

    auto *buttonPanel = new QWidget(this);
    buttonPanel->setFixedHeight(55);
    auto *buttons = new QHBoxLayout(buttonPanel);
    buttons->setContentsMargins(12, 0, 12, 0);
    buttons->addStretch();
    m_btnDalej = new QPushButton(QStringLiteral("&Dalej >"), buttonPanel);
    m_btnStop = new QPushButton(QStringLiteral("&Anuluj"), buttonPanel);
    buttons->addWidget(m_btnDalej);
    buttons->addWidget(m_btnStop);
    // Only the upgrade window gets the third button. Its done(ResultAll) makes exec return 2,
    // which is neither Accepted (1) nor Rejected (0).
    if (withReinstall) {
        m_btnNowa = new QPushButton(QStringLiteral("&Instaluj ponownie"), buttonPanel);
        m_btnNowa->setMinimumWidth(140);
        buttons->addWidget(m_btnNowa);
        connect(m_btnNowa, &QPushButton::clicked, this, [this] { done(ResultAll); });
    }
    connect(m_btnDalej, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnStop, &QPushButton::clicked, this, &QDialog::reject);
    // "Anuluj" is the default button (Esc too), while the focus starts on "Dalej", where Enter
    // presses the focused button.
    m_btnStop->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top, 1);
    layout->addWidget(buttonPanel);
}

void TInstallerWindow::showEvent(QShowEvent *event)
{
    // The focus is set after the base class has shown the window, so this choice is the one that
    // holds each time the window opens.
    QDialog::showEvent(event);
    // Enter presses the focused button: on the reinstallation warning, whose "Dalej" removes
    // the data, that is "Anuluj".
    if (m_focusOnStop)
        m_btnStop->setFocus();
    else
        m_btnDalej->setFocus();
}

TFrmUpg::TFrmUpg(QWidget *parent) : TInstallerWindow(kUpgradeText, true, parent)
{
    setObjectName(QStringLiteral("FrmUpg"));
}

TFrmUpgConf::TFrmUpgConf(QWidget *parent) : TInstallerWindow(kReinstallText, false, parent)
{
    setObjectName(QStringLiteral("FrmUpgConf"));
    // On the reinstallation warning, where "Dalej" goes on to remove the data, Enter therefore
    // cancels.
    m_focusOnStop = true;
}

} // namespace pellar
