/*
 * Carries out the stamp check at the write. readStamp selects a row's stamp columns by its
 * condition. checkStamp throws ConcurrentChangeError when that row is missing or its stored time
 * differs from the loaded one. stampRow writes a new time and operator, and claimStampedRow runs
 * the check and then the stamp, in that order. Table, column and condition text go into the SQL as
 * given; only the key values and the new stamp are bound as parameters.
 */
#include "platform/data/RecordStamp.h"

#include "platform/data/SqlQuery.h"

namespace pellar {

namespace {

const QString kNotSaved = QStringLiteral(" Zmiany nie zostały zapisane.");
const QString kChangedNotice = QStringLiteral("Dane zostały w międzyczasie zmienione %1.");
const QString kDeletedNotice = QStringLiteral("Dane zostały w międzyczasie usunięte na innym stanowisku.");

// Rebuilds the time from its milliseconds since the epoch, keeping the instant; an invalid time
// passes through unchanged.
QDateTime toMilliseconds(const QDateTime &dt)
{
    if (!dt.isValid())
        return dt;
    return QDateTime::fromMSecsSinceEpoch(dt.toMSecsSinceEpoch());
}

void bindKeys(SqlQuery &q, const StampedRow &row)
{
    for (const auto &[name, value] : row.keys)
        q.setParam(name, value);
}

} // namespace

bool sameStamp(const QDateTime &a, const QDateTime &b)
{
    // A record never stamped matches only another unstamped one; two valid times match by their
    // epoch milliseconds, whatever their time zones.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a.toMSecsSinceEpoch() == b.toMSecsSinceEpoch();
}

QDateTime nextStamp(const QDateTime &loaded)
{
    const QDateTime now = toMilliseconds(QDateTime::currentDateTime());
    // A clock that has not passed the loaded stamp gives the loaded stamp plus 1 ms: loaded
    // 10:00:00.500 with now 10:00:00.500 gives 10:00:00.501.
    if (loaded.isValid() && now <= loaded)
        return toMilliseconds(loaded).addMSecs(1);
    return now;
}

QString stampAuthorText(const RecordStamp &stored)
{
    // A table that keeps neither: the other workstation is all there is to say.
    if (!stored.when.isValid() && stored.who.trimmed().isEmpty())
        return QStringLiteral("na innym stanowisku");
    const QString when = stored.when.isValid() ? stored.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                               : QStringLiteral("czas nieznany");
    if (stored.who.trimmed().isEmpty())
        return QStringLiteral("na innym stanowisku (%1)").arg(when);
    return QStringLiteral("przez użytkownika %1 (%2)").arg(stored.who.trimmed(), when);
}

QString concurrentChangeNotice(const RecordStamp &stored, bool deleted)
{
    // A deletion names no author: its notice takes no argument.
    return deleted ? kDeletedNotice : kChangedNotice.arg(stampAuthorText(stored));
}

QString concurrentChangeText(const RecordStamp &stored, bool deleted)
{
    return concurrentChangeNotice(stored, deleted) + kNotSaved;
}

ConcurrentChangeError::ConcurrentChangeError(const RecordStamp &stored, bool deleted, const QString &driverText)
    : DatabaseError(concurrentChangeText(stored, deleted), driverText),
      m_stored(stored), m_deleted(deleted)
{
}

RecordStamp readStamp(const QSqlDatabase &db, const StampedRow &row, bool *found)
{
    SqlQuery q(db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4")
                       .arg(row.whenColumn, row.whoColumn, row.table, row.where));
    bindKeys(q, row);
    q.exec();
    RecordStamp stamp;
    const bool hasRow = q.next();
    // found is optional; a missing row returns an empty stamp.
    if (found)
        *found = hasRow;
    if (hasRow) {
        stamp.when = q.dateTime(row.whenColumn);
        stamp.who = q.string(row.whoColumn);
    }
    return stamp;
}

RecordStamp stampRow(const QSqlDatabase &db, const StampedRow &row, const QDateTime &after,
                     const QString &operatorId)
{
    RecordStamp stamp{nextStamp(after), operatorId};
    SqlQuery u(db, QStringLiteral("UPDATE %1 SET %2=:STAMP_WHEN, %3=:STAMP_WHO WHERE %4")
                       .arg(row.table, row.whenColumn, row.whoColumn, row.where));
    bindKeys(u, row);
    u.setParam(QStringLiteral("STAMP_WHEN"), stamp.when);
    // An empty operator is written as NULL.
    u.setParam(QStringLiteral("STAMP_WHO"), operatorId.isEmpty() ? QVariant() : QVariant(operatorId));
    u.exec();
    return stamp;
}

RecordStamp checkStamp(const QSqlDatabase &db, const StampedRow &row, const RecordStamp &loaded)
{
    bool found = false;
    const RecordStamp stored = readStamp(db, row, &found);
    if (!found)
        throw ConcurrentChangeError(stored, true, QStringLiteral("row deleted since it was read: ") + row.table);
    if (!sameStamp(stored.when, loaded.when))
        throw ConcurrentChangeError(stored, false, QStringLiteral("stamp changed since it was read: ") + row.table);
    return stored;
}

RecordStamp claimStampedRow(const QSqlDatabase &db, const StampedRow &row, const RecordStamp &loaded,
                            const QString &operatorId)
{
    const RecordStamp stored = checkStamp(db, row, loaded);
    // Later than what is stored: the new stamp always differs from every stamp a window holds.
    return stampRow(db, row, stored.when, operatorId);
}

} // namespace pellar
