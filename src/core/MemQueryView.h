#pragma once

#include "platform/data/MemTable.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantHash>

#include <functional>

namespace pellar {

/// A read-only query whose rows are held in a MemTable that grids and lookups bind to:
/// the store's dictionary and plan views. Columns are copied by name into the fields defined
/// on table(); open() runs the text with the parameters set, close() empties the table.
class MemQueryView
{
public:
    explicit MemQueryView(const QString &name) : m_table(name) {}

    MemTable &table() { return m_table; }
    void setSql(const QString &sql) { m_sql = sql; }
    const QString &sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value) { m_params.insert(name.toUpper(), value); }
    QVariant param(const QString &name) const { return m_params.value(name.toUpper()); }
    /// Runs just before the query: may adjust the parameters (an empty division becomes "000").
    std::function<void(MemQueryView &)> beforeOpen;

    bool isOpen() const { return m_open; }
    /// Throws DatabaseError or MemTableError; the table is empty and closed after a failure.
    void open(const QSqlDatabase &db);
    void close();

private:
    MemTable m_table;
    QString m_sql;
    QVariantHash m_params;
    bool m_open = false;
};

} // namespace pellar
