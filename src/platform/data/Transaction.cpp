/*
 * Keeps one database transaction per connection name no matter how many Transaction guards are
 * nested on it, using a static hash of State entries. The first guard on a connection begins the
 * real transaction: BEGIN IMMEDIATE on SQLite; on Firebird a server begin, retried once after a
 * reconnection. Later guards only raise the depth. An inner rollback marks the state doomed, so
 * the outermost commit rolls back instead and throws. The entry is removed when the outermost
 * guard finishes, so isActive() turns false and serial() returns 0 again.
 */
#include "platform/data/Transaction.h"

#include "platform/data/Database.h"
#include "platform/data/RowLock.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace pellar {

namespace {

// depth counts the guards alive on the connection, doomed is set by an inner rollback, and serial
// is given at the outermost begin.
struct State
{
    int depth = 0;
    bool doomed = false;
    quint64 serial = 0;
};

// Only ever incremented, once per outermost begin, so the first transaction gets 1 and 0 stays
// free to mean "none open".
quint64 &lastSerial()
{
    static quint64 serial = 0;
    return serial;
}

// Per connection name; the database layer is used from one thread.
QHash<QString, State> &states()
{
    static QHash<QString, State> s;
    return s;
}

std::function<void()> &beforeCommit()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void()> &afterBegin()
{
    static std::function<void()> hook;
    return hook;
}

const QString kBeginFailed = QStringLiteral("Nie można rozpocząć transakcji w bazie danych.");
const QString kCommitFailed = QStringLiteral("Nie można zatwierdzić zmian w bazie danych.");

} // namespace

Transaction::Transaction(const QSqlDatabase &db) : m_db(db)
{
    if (states().value(m_db.connectionName()).depth == 0)
        m_db = usableConnection(m_db);
    // operator[] creates a default entry when none exists; the failure path below removes it again
    // so a failed begin leaves isActive() false.
    State &state = states()[m_db.connectionName()];
    if (state.depth == 0) {
        bool ok = false;
        QString error;
        if (backend(m_db) == Backend::Sqlite) {
            // Take the write lock up front: a reader upgrading later can deadlock with another writer.
            QSqlQuery q(m_db);
            ok = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
            error = q.lastError().text();
        } else {
            ok = beginServerTransaction(m_db, &error);
            // A connection that broke while nothing used it: opened again, the server answering.
            if (!ok && isConnectionLostText(error)) {
                // Only a begin that failed with a lost-connection text is tried a second time, on
                // the reopened connection; any other failure goes straight to the throws below.
                m_db = reconnectAfterLoss(m_db, error);
                ok = beginServerTransaction(m_db, &error);
            }
        }
        if (!ok) {
            states().remove(m_db.connectionName());
            if (backend(m_db) == Backend::Firebird && isConnectionLostText(error))
                throw connectionLost(m_db, error);
            // A local file another workstation writes longer than the busy timeout.
            if (isLockWaitText(error))
                throw RowLockedError(error);
            throw databaseFailure(m_db, kBeginFailed, error);
        }
        // A fresh State, so no doomed flag or old serial carries into the new transaction.
        state = State{};
        state.serial = ++lastSerial();
        m_outermost = true;
    }
    // The outermost guard brings depth to 1; each joining guard raises it by one.
    ++states()[m_db.connectionName()].depth;
    if (m_outermost && afterBegin())
        afterBegin()();
}

Transaction::~Transaction()
{
    // A guard left by an exception or early return rolls back: the whole transaction if outermost,
    // otherwise it dooms it.
    if (!m_finished)
        rollback();
}

bool Transaction::isActive(const QSqlDatabase &db)
{
    return states().value(db.connectionName()).depth > 0;
}

quint64 Transaction::serial(const QSqlDatabase &db)
{
    return states().value(db.connectionName()).serial;
}

std::function<void()> Transaction::setBeforeCommit(std::function<void()> hook)
{
    return std::exchange(beforeCommit(), std::move(hook));
}

std::function<void()> Transaction::setAfterBegin(std::function<void()> hook)
{
    return std::exchange(afterBegin(), std::move(hook));
}

void Transaction::commit()
{
    if (m_finished)
        return;
    State &state = states()[m_db.connectionName()];
    // An inner commit only gives up its depth; nothing reaches the database until the outermost
    // commits.
    if (!m_outermost) {
        m_finished = true;
        --state.depth;
        return;
    }
    if (state.doomed) {
        rollback();
        throw DatabaseError(kCommitFailed, QStringLiteral("an inner transaction scope was rolled back"));
    }
    m_finished = true;
    // Removed before the hook and the commit, so during beforeCommit and after any failure the
    // connection reads as having no active guard.
    states().remove(m_db.connectionName());
    if (beforeCommit())
        beforeCommit()();
    if (!m_db.commit()) {
        const QString error = m_db.lastError().text();
        // Rolls back after a refused commit so the driver is not left inside the transaction.
        m_db.rollback();
        if (backend(m_db) == Backend::Firebird && isConnectionLostText(error))
            throw CommitOutcomeUnknown(lostAndReopened(m_db, error));
        if (isLockWaitText(error))
            throw RowLockedError(error);
        throw databaseFailure(m_db, kCommitFailed, error);
    }
}

void Transaction::rollback()
{
    if (m_finished)
        return;
    m_finished = true;
    State &state = states()[m_db.connectionName()];
    if (!m_outermost) {
        // The inner guard cannot undo its own part alone, so the outermost commit will refuse the
        // whole transaction.
        state.doomed = true;
        --state.depth;
        return;
    }
    states().remove(m_db.connectionName());
    m_db.rollback();
}

} // namespace pellar
