/*
 * Writes or deletes a row only while it still holds what the window read. The WHERE clause matches
 * the keys and every read column's value. Where the table keeps a stamp, claimStamp checks it
 * first so that a conflict can name who made it and when. When the statement touches no row,
 * refuse reads the row by its keys and throws ConcurrentChangeError as deleted or changed.
 * holdOwnerRow touches an owner row without changing it, and writeHolding runs a hold before a
 * write inside one Transaction. Every table and column name passes isIdentifier before it enters
 * SQL text.
 */
#include "platform/data/RowClaim.h"

#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"

namespace pellar {

namespace {

const QString kBadName = QStringLiteral("Błąd w poleceniu dla bazy danych.");

void checkName(const QString &name)
{
    if (!isIdentifier(name))
        throw DatabaseError(kBadName, QStringLiteral("bad identifier: ") + name);
}

bool isEmptyValue(const QVariant &v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // NULL and empty text are one value; a string against another type compares as text, so "5"
    // and the integer 5 are the same.
    if (isEmptyValue(a) || isEmptyValue(b))
        return isEmptyValue(a) && isEmptyValue(b);
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    return a == b;
}

// "COL = :Pn" for each column, NULL and empty text alike; the parameters go to `params`.
QStringList conditions(const ColumnValues &columns, const QString &prefix, ColumnValues &params)
{
    QStringList out;
    for (const auto &[column, value] : columns) {
        checkName(column);
        // Names count every parameter already in params, so one list can gather keys and read
        // values: after K0 and K1 the first read value is R2. A NULL adds no parameter, so keys
        // A=1, B=NULL, C=3 give K0 and K1.
        const QString p = prefix + QString::number(params.size());
        if (value.isNull()) {
            out << column + QStringLiteral(" IS NULL");
            continue;
        }
        // Empty text as a literal: a null QString would be bound as NULL and match neither.
        if (isEmptyValue(value)) {
            out << QStringLiteral("(%1 IS NULL OR %1 = '')").arg(column);
            continue;
        }
        out << QStringLiteral("%1 = :%2").arg(column, p);
        params.append({p, value});
    }
    return out;
}

struct Where
{
    QString text;
    ColumnValues params;
};

Where rowAsRead(const ReadRow &row)
{
    checkName(row.table);
    Where w;
    QStringList parts = conditions(row.keys, QStringLiteral("K"), w.params);
    parts += conditions(row.read, QStringLiteral("R"), w.params);
    w.text = parts.join(QStringLiteral(" AND "));
    return w;
}

void bindAll(SqlQuery &q, const ColumnValues &params)
{
    for (const auto &[name, value] : params)
        q.setParam(name, value);
}

// Zero rows touched: gone, or changed (with who and when where the table keeps them).
[[noreturn]] void refuse(const QSqlDatabase &db, const ReadRow &row)
{
    // Only the keys select the row here, so a row that still exists is reported as changed; SELECT
    // 1 serves a table with no stamp columns.
    Where w;
    const QStringList keys = conditions(row.keys, QStringLiteral("K"), w.params);
    const QString stampColumns = row.whenColumn.isEmpty()
        ? QStringLiteral("1")
        : QStringLiteral("%1, %2").arg(row.whenColumn, row.whoColumn);
    SqlQuery q(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                       .arg(stampColumns, row.table, keys.join(QStringLiteral(" AND "))));
    bindAll(q, w.params);
    q.exec();
    if (!q.next())
        throw ConcurrentChangeError({}, true, QStringLiteral("row deleted since it was read: ") + row.table);
    RecordStamp stored;
    if (!row.whenColumn.isEmpty()) {
        stored.when = q.dateTime(row.whenColumn);
        stored.who = q.string(row.whoColumn);
    }
    throw ConcurrentChangeError(stored, false, QStringLiteral("row changed since it was read: ") + row.table);
}

// A stamped table: the stamp the window read is still the stored one (to the millisecond).
void claimStamp(const QSqlDatabase &db, const ReadRow &row)
{
    // Runs before the UPDATE or DELETE so that a stamped conflict is reported from the stored
    // stamp; tables without a stamp rely only on the value match in the WHERE clause.
    if (row.whenColumn.isEmpty())
        return;
    checkName(row.whenColumn);
    checkName(row.whoColumn);
    ColumnValues params;
    StampedRow stamped{row.table, conditions(row.keys, QStringLiteral("K"), params).join(QStringLiteral(" AND ")),
                       params, row.whenColumn, row.whoColumn};
    checkStamp(db, stamped, row.stamp);
}

} // namespace

// Keeps each current column whose value differs from the read one by sameValue, or whose name,
// compared without case, was not read. E.g. KWOTA read as NULL and now kwota "" counts as
// unchanged.
ColumnValues changedValues(const ColumnValues &read, const ColumnValues &now)
{
    ColumnValues out;
    for (const auto &[column, value] : now) {
        bool found = false;
        bool same = false;
        for (const auto &[readColumn, readValue] : read) {
            if (readColumn.compare(column, Qt::CaseInsensitive) == 0) {
                found = true;
                same = sameValue(readValue, value);
                break;
            }
        }
        if (!found || !same)
            out.append({column, value});
    }
    return out;
}

bool updateAsRead(const QSqlDatabase &db, const ReadRow &row, const ColumnValues &changes)
{
    // Nothing to change: no statement runs and no stamp is checked or written.
    if (changes.isEmpty())
        return false;
    QStringList sets;
    ColumnValues params;
    for (const auto &[column, value] : changes) {
        checkName(column);
        // N-prefixed names keep the set values apart from the K and R names of the condition.
        const QString p = QStringLiteral("N") + QString::number(params.size());
        sets << QStringLiteral("%1 = :%2").arg(column, p);
        params.append({p, value});
    }
    if (!row.whenColumn.isEmpty()) {
        sets << QStringLiteral("%1 = :NEW_WHEN, %2 = :NEW_WHO").arg(row.whenColumn, row.whoColumn);
        // The new stamp comes from nextStamp, so it is later than both the loaded stamp and the
        // clock.
        params.append({QStringLiteral("NEW_WHEN"), nextStamp(row.stamp.when)});
        params.append({QStringLiteral("NEW_WHO"),
                       row.operatorId.isEmpty() ? QVariant() : QVariant(row.operatorId)});
    }
    claimStamp(db, row);
    const Where w = rowAsRead(row);
    SqlQuery q(db, QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                       .arg(row.table, sets.join(QStringLiteral(", ")), w.text));
    bindAll(q, params);
    bindAll(q, w.params);
    q.exec();
    // No row touched means the row is gone or a read value changed; refuse throws in either case.
    if (q.numRowsAffected() < 1)
        refuse(db, row);
    return true;
}

void deleteAsRead(const QSqlDatabase &db, const ReadRow &row)
{
    claimStamp(db, row);
    const Where w = rowAsRead(row);
    SqlQuery q(db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(row.table, w.text));
    bindAll(q, w.params);
    q.exec();
    if (q.numRowsAffected() < 1)
        refuse(db, row);
}

void holdOwnerRow(const QSqlDatabase &db, const QString &table, const ColumnValues &keys)
{
    checkName(table);
    // A key is needed both to build the condition and to name the column the UPDATE writes.
    if (keys.isEmpty())
        throw DatabaseError(kBadName, QStringLiteral("no key to hold: ") + table);
    ColumnValues params;
    const QStringList where = conditions(keys, QStringLiteral("K"), params);
    const QString first = keys.first().first;
    // Sets the first key column to itself, so the row is written without its data changing; when
    // no row matches, this throws as deleted.
    SqlQuery q(db, QStringLiteral("UPDATE %1 SET %2 = %2 WHERE %3")
                       .arg(table, first, where.join(QStringLiteral(" AND "))));
    bindAll(q, params);
    q.exec();
    if (q.numRowsAffected() < 1)
        throw ConcurrentChangeError({}, true, QStringLiteral("owner row deleted: ") + table);
}

void writeHolding(const QSqlDatabase &db, const std::function<void()> &hold,
                  const std::function<void(Transaction &)> &write)
{
    // A hold that waited for another workstation's write is run again by the statement layer on
    // what that write committed (read committed), so what `write` reads then shows it.
    Transaction tx(db);
    // hold runs before write in the same transaction, which write receives.
    hold();
    write(tx);
}

} // namespace pellar
