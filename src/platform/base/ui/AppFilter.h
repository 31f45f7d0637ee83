#pragma once

// An application-wide event filter installed once, however often its installer is called.

#include <QApplication>

namespace pellar {

template<class Filter>
void InstallAppFilterOnce(QApplication &app, const QString &name)
{
    if (app.findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new Filter(&app);
    filter->setObjectName(name);
    app.installEventFilter(filter);
}

} // namespace pellar
