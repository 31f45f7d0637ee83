#pragma once

#include <QSqlDatabase>

#include <functional>

#include "platform/data/Database.h"

namespace pellar {

/// The connection broke while the commit was on its way: the server may have made it or not.
/// The one who wrote can tell by what is stored (a stamp it wrote) once the server answers.
class CommitOutcomeUnknown : public ConnectionLostError
{
public:
    explicit CommitOutcomeUnknown(const ConnectionLostError &lost) : ConnectionLostError(lost) {}
};

// A write transaction as a scope: commit() makes it count, leaving the scope without commit()
// rolls it back. A guard opened while another one is active on the same connection joins it:
// only the outermost commits, and a rollback anywhere inside dooms the whole transaction.
// Throws DatabaseError when the database refuses to begin or commit, CommitOutcomeUnknown when the
// connection broke during the commit.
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
    // Tells the outermost transactions of a connection apart: 0 while none is open, another number
    // for each one begun.
    static quint64 serial(const QSqlDatabase &db);
    // For the tests of a line that breaks during the commit: runs just before an outermost
    // commit is sent. Returns the previous one.
    static std::function<void()> setBeforeCommit(std::function<void()> hook);
    // For the tests of two writes at one instant: runs just after an outermost transaction has
    // begun (another workstation commits while this one's transaction is under way).
    static std::function<void()> setAfterBegin(std::function<void()> hook);

private:
    QSqlDatabase m_db;
    bool m_outermost = false;
    bool m_finished = false;
};

} // namespace pellar
