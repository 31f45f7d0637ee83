#pragma once

// Pictures of windows for a person to look at, taken when PELLAR_SCREENSHOT_DIR names a folder.

#include <QApplication>
#include <QWidget>

namespace pellar::test {

inline void shoot(QWidget *w, const QString &name)
{
    const QByteArray dir = qgetenv("PELLAR_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QApplication::processEvents();
    w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace pellar::test
