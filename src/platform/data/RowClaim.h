#pragma once

// The claim of every write beside the report store. A window remembers the values it read; its
// write names only the columns it changed and holds, in the UPDATE's or DELETE's own WHERE, every
// value it read, so a row changed or removed by another workstation since is written by nobody
// but the first. Zero rows touched: the row is read again to tell "deleted" from "changed" (who and
// when where the table keeps them), and ConcurrentChangeError is thrown with nothing written.

#include "platform/data/RecordStamp.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>

namespace pellar {

using ColumnValues = QList<std::pair<QString, QVariant>>;

/// One row as a window read it.
struct ReadRow
{
    QString table;
    ColumnValues keys; // select the row
    ColumnValues read; // what the window loaded (its key need not be repeated)
    // A table that keeps who and when: the stamp as read is held too, a write stamps the row anew
    // (the time and `operatorId`), and a refusal names who changed it.
    QString whenColumn;
    QString whoColumn;
    RecordStamp stamp;
    QString operatorId;
};

/// The columns of `now` whose values are not those of the same name in `read`, in `now`'s order.
/// A column missing from `read` counts as changed. Empty text and NULL are the same value.
ColumnValues changedValues(const ColumnValues &read, const ColumnValues &now);

/// Call inside the write's transaction. Writes `changes` on the condition that the row still holds
/// what was read; with no changes writes nothing and returns false. Throws ConcurrentChangeError
/// (nothing written) when the row is gone or holds something else.
bool updateAsRead(const QSqlDatabase &db, const ReadRow &row, const ColumnValues &changes);

/// Deletes the row on the same condition. A row already gone, or changed since it was read, throws
/// ConcurrentChangeError.
void deleteAsRead(const QSqlDatabase &db, const ReadRow &row);

/// Inside a write's transaction that changes rows owned by another one (a set's members, a
/// mapping's pairs): throws ConcurrentChangeError (deleted) when the owner is gone. Holding the
/// owner row (an update that changes nothing) makes two such writes on the server wait for each
/// other instead of both passing the check.
void holdOwnerRow(const QSqlDatabase &db, const QString &table, const ColumnValues &keys);

class Transaction;

/// A write that holds rows before it looks and writes: `hold` runs first in a transaction of its
/// own (holdOwnerRow for each row to hold), then `write` in the same transaction (`write` commits
/// it). A hold that waited for another workstation's write is no change made here: the statement
/// is run again on what the other committed, so what `write` reads then shows the other's rows; a
/// hold that keeps meeting others is refused as a lock (RowLockedError); a held row gone throws
/// ConcurrentChangeError (deleted).
void writeHolding(const QSqlDatabase &db, const std::function<void()> &hold,
                  const std::function<void(Transaction &)> &write);

} // namespace pellar
