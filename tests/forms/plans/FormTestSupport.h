#pragma once

// What the form tests of this folder share: key presses as the window system delivers them,
// the focus, screenshots (PELLAR_SCREENSHOT_DIR) and the text of a printout written as PDF
// (PELLAR_KEEP_PRINTS keeps the files).

#include "core/ui/Adresat.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportRenderer.h"
#include "support/PdfText.h"
#include "support/PreviewText.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QAbstractButton>
#include <QTableView>
#include <QProcess>
#include <QTimer>
#include <QWidget>

namespace pellar::test {

inline void keyClick(QWidget *w, int key, const QString &text = {},
                     Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}
inline void keyClicks(QWidget *w, const QString &text)
{
    // Focus changes, and what they queue, reach the field before what is typed, as on a screen.
    QApplication::processEvents();
    QApplication::processEvents();
    for (const QChar c : text)
        keyClick(w, c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode()), QString(c));
}
inline void enter(QWidget *w)
{
    keyClick(w, Qt::Key_Return, QStringLiteral("\r"));
}
/// A new row after the last by the grid's own key (Down from the last row), as the operator adds one.
inline void insertRowByKey(QTableView *grid)
{
    grid->setFocus();
    if (const int rows = grid->model()->rowCount(); rows > 0)
        grid->setCurrentIndex(grid->model()->index(rows - 1, qMax(1, grid->currentIndex().column())));
    keyClick(grid, Qt::Key_Down);
    QApplication::processEvents();
}
inline QWidget *focused()
{
    return QApplication::focusWidget();
}
inline QString nameOfFocus()
{
    return focused() ? focused()->objectName() : QString();
}

inline void shoot(QWidget *w, const QString &name)
{
    const QByteArray dir = qgetenv("PELLAR_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QApplication::processEvents();
    w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
}


// The printout's text after the button: the addressee window it may ask first is confirmed.
inline QString printedThrough(QAbstractButton *button, const QString &path)
{
    QTimer confirm;
    confirm.setInterval(10);
    QObject::connect(&confirm, &QTimer::timeout, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *addressee = qobject_cast<TfrmAdresat *>(w); addressee && addressee->isVisible())
                addressee->accept();
    });
    confirm.start();
    return previewText([button] { button->click(); }, path);
}

} // namespace pellar::test
