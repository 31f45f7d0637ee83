#include "platform/data/ConnectionShutdown.h"

#include <QSqlDatabase>
#include <QStringList>

namespace pellar {

int rollBackAndCloseAllConnections()
{
    int closed = 0;
    const QStringList names = QSqlDatabase::connectionNames();
    for (const QString &name : names) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isOpen())
            continue;
        // A connection without an open transaction only reports an error, which does not
        // matter here.
        db.rollback();
        db.close();
        ++closed;
    }
    return closed;
}

} // namespace pellar
