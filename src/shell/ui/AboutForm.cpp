/*
 * Builds the about dialog: the application icon, a bold heading, a description and a version row
 * whose text AboutVersionText makes from the database version and its date. The dialog is closed
 * with OK and has a fixed size.
 */
#include "shell/ui/AboutForm.h"

#include "shell/Startup.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace pellar {

TAboutForm::TAboutForm(const QString &databaseVersion, const QDate &databaseVersionDate, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("O programie ..."));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel;
    // With no application icon set, the style's standard computer icon is used instead.
    const QIcon appIcon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                              : QApplication::windowIcon();
    icon->setPixmap(appIcon.pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto *texts = new QVBoxLayout;
    auto *heading = new QLabel(QStringLiteral("Ostrev"));
    QFont big = heading->font();
    // The heading is scaled from the label's own font, so it follows the system font size.
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    heading->setFont(big);
    texts->addWidget(heading);
    texts->addWidget(new QLabel(QStringLiteral("System sprawozdawczości\nbudżetowej\nSprawozdania jednostkowe")));
    auto *versionRow = new QHBoxLayout;
    versionRow->addWidget(new QLabel(QStringLiteral("Wersja")));
    // The version label is kept in a member so that versionLabel() can reach it after
    // construction.
    m_version = new QLabel(AboutVersionText(databaseVersion, databaseVersionDate));
    versionRow->addWidget(m_version, 1);
    texts->addSpacing(8);
    texts->addLayout(versionRow);
    top->addLayout(texts, 1);
    layout->addLayout(top);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // expandedTo keeps the larger value of each dimension, so the dialog is at least 320 pixels
    // wide and keeps the height of its size hint.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

} // namespace pellar
