#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace pellar {

/// A column to add at a place in the table's column order.
struct NewColumn
{
    QString name;
    QString type;     ///< SQL type as in the schema, e.g. "VARCHAR(1)", "NUMERIC(18,2)"
    int position = 0; ///< 1-based place in the new column order; 0 or past the end puts it last
};

/// Adds columns to a table at the given places and keeps its rows.
/// SQLite: the table is rebuilt in the new column order inside a savepoint (indexes and the key
/// sequence are kept). Firebird: ALTER TABLE ADD, then ALTER COLUMN ... POSITION, each statement
/// committed on its own; when undo is given, it receives the statements that take the change back.
/// A column that exists already, or a missing table, throws DatabaseError and changes nothing.
void addTableColumns(const QSqlDatabase &db, const QString &table, QList<NewColumn> columns,
                     QStringList *undo = nullptr);

/// The column names of a table in their order (upper case); empty when the table does not exist.
QStringList tableColumns(const QSqlDatabase &db, const QString &table);

/// The column names of an index, in order (upper case); empty when there is no such index.
QStringList indexColumns(const QSqlDatabase &db, const QString &index);

} // namespace pellar
