#pragma once

// A connection of a test's own to an SQLite file made by a program under test, removed again
// when the test is done with it.

#include <QSqlDatabase>
#include <QString>

namespace pellar::test {

class SqliteFile
{
public:
    SqliteFile(const QString &connection, const QString &file)
        : db(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection))
    {
        db.setDatabaseName(file);
        db.open();
    }
    ~SqliteFile()
    {
        const QString name = db.connectionName();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    QSqlDatabase db;
};

} // namespace pellar::test
