#pragma once

#include <QSqlDatabase>

namespace pellar {

// A write transaction as a scope: commit() makes it count, leaving the scope without commit()
// rolls it back. A guard opened while another one is active on the same connection joins it:
// only the outermost commits, and a rollback anywhere inside dooms the whole transaction.
// Throws DatabaseError when the database refuses to begin or commit.
class Transaction
{
public:
    explicit Transaction(const QSqlDatabase &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void rollback();

    bool isOutermost() const { return m_outermost; }
    // True while a guard is active on the connection.
    static bool isActive(const QSqlDatabase &db);

private:
    QSqlDatabase m_db;
    bool m_outermost = false;
    bool m_finished = false;
};

} // namespace pellar
