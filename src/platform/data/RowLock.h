#pragma once

// A write never waits without end for a row another workstation's transaction holds, and only
// that wait is bounded: a statement that works (a deletion of many rows, an upgrade step, an index
// built) runs as long as it takes. On the server every write transaction is begun with the server's
// own lock time-out; on a local database the busy timeout bounds the wait for the file
// (SqliteWait.h). A wait that ends unserved is refused with RowLockedError and its transaction
// rolled back by its scope.

#include "platform/data/Database.h"

#include <QSqlDatabase>
#include <QString>

namespace pellar {

/// How long a write on the server waits in all for a row held by another transaction: the
/// statement's wait, and once more its wait after the holder's commit came (see
/// `isServerWaitConflict`).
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

/// For the tests: the server's wait in milliseconds; returns the previous one. The server counts
/// its lock time-out in whole seconds, so a short limit is a wait of one second per statement.
int setRowLockWaitLimitMs(int ms);

/// The lock time-out, in seconds, that a server transaction begun now gets.
int serverLockTimeoutSeconds();

/// Begins the connection's write transaction on the server with the lock time-out (read
/// committed, waiting for a held row at most `serverLockTimeoutSeconds`); Qt offers no lock
/// time-out, so the transaction is begun through the client library and handed to Qt's driver.
/// False with the driver's text when the server refused to begin.
bool beginServerTransaction(QSqlDatabase &db, QString *driverText);

} // namespace pellar
