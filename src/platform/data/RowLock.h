#pragma once

// A write never waits without end for a row another workstation's transaction holds. On the
// server each write statement waits kRowLockWaitMs at most and is then cancelled; on a local
// database the busy timeout bounds the wait for the file (SqliteWait.h). Either way the write is
// refused with RowLockedError and its transaction rolled back by its scope.

#include "platform/data/Database.h"

#include <QSqlDatabase>
#include <QString>

#include <cstdint>

namespace pellar {

/// How long a write on the server waits for a row held by another transaction.
inline constexpr int kRowLockWaitMs = 5000;

inline const QString kRowLockedText =
    QStringLiteral("Dane są właśnie zapisywane na innym stanowisku. Spróbuj ponownie za chwilę.");

/// A write waited its limit for what another workstation is writing and was refused; nothing of
/// its transaction is kept. Not a change made elsewhere: reading anew would show the same.
class RowLockedError : public DatabaseError
{
public:
    explicit RowLockedError(const QString &driverText) : DatabaseError(kRowLockedText, driverText) {}
};

/// True for the driver's texts of a wait for another's lock that ended unserved (a busy local
/// file, the server's lock time-out).
bool isLockWaitText(const QString &driverText);

/// For the tests: the server's wait in milliseconds; returns the previous one.
int setRowLockWaitLimitMs(int ms);

/// Watches one statement on the server while it runs: when it has run the limit (it waits for
/// another transaction's row), it is cancelled. Nothing is watched on a local database, nor
/// when `watched` is false.
class RowLockWatch
{
public:
    RowLockWatch(const QSqlDatabase &db, bool watched);
    ~RowLockWatch();
    RowLockWatch(const RowLockWatch &) = delete;
    RowLockWatch &operator=(const RowLockWatch &) = delete;

    /// Ends the watch; true when the statement was cancelled for its wait.
    bool end();

private:
    QSqlDatabase m_db;
    std::uint64_t m_ticket = 0;
    bool m_ended = true;
};

} // namespace pellar
