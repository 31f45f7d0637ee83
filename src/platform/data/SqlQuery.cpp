/*
 * Wraps QSqlQuery so callers write ":NAME" parameters and read columns by name, and adds the
 * database rules the back ends need. prepare rewrites the named parameters to positional "?" and
 * remembers the transaction it ran in; values are kept by upper-cased name and converted for the
 * back end only when exec binds them. On Firebird, exec gives a write run outside a transaction
 * one of its own, prepares again when the transaction has changed, runs a wait for a held row once
 * more and then refuses it, and reopens a lost connection, but repeats only a read outside a
 * transaction. Results are read by name through a cached upper-case column map, with Firebird's
 * exact numeric text turned into plain values. The free functions share these rules for money
 * text, keyed inserts, deletions by key and statements run alone.
 */
#include "platform/data/SqlQuery.h"

#include "platform/data/RecordStamp.h"
#include "platform/data/RowLock.h"
#include "platform/data/Transaction.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>


namespace pellar {

namespace {

// A parameter name starts with a letter or "_", so ":1" or "::" is copied unchanged.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    // After the first character, digits and "$" may also follow.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Replaces every ":NAME" outside literals by "?" and lists the names in order; drops comments.
QString toPositional(const QString &sql, QStringList &positions, QStringList &names)
{
    // Example: "A=:id OR B=:Id" becomes "A=? OR B=?", with positions [ID, ID] and names [id]; the
    // first spelling is kept, and one value fills both places.
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        // A quoted literal or identifier is copied whole; a doubled quote such as 'it''s' is
        // copied as two adjoining literals, and an unclosed quote copies the rest of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = sql.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            out += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // Comments are dropped: the driver layer would take a ":name" in them for a parameter.
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            // The newline itself is kept, so the next line does not join the comment's line.
            i = end < 0 ? n : end;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            // The block comment becomes one space so the tokens on either side stay apart; an
            // unclosed one drops the rest.
            out += QLatin1Char(' ');
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(sql.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            const QString key = name.toUpper();
            positions << key;
            bool known = false;
            for (const QString &existing : std::as_const(names))
                known = known || existing.toUpper() == key;
            if (!known)
                names << name;
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

const QString kExecFailed = QStringLiteral("Błąd podczas wykonywania operacji w bazie danych.");
const QString kPrepareFailed = QStringLiteral("Błąd w poleceniu dla bazy danych.");

// A write that met another workstation's write of the same row at the same instant: refused as
// any change made elsewhere, which its catcher names and offers to read anew.
void refuseUpdateConflict(const QSqlDatabase &db, const QString &driverText)
{
    // A lock wait that ran out comes first. A Firebird update conflict carries an empty stamp
    // because the driver's text names no who or when. Any other text returns, and the caller
    // throws its own failure.
    if (isLockWaitText(driverText))
        throw RowLockedError(driverText);
    if (backend(db) == Backend::Firebird && isUpdateConflictText(driverText))
        throw ConcurrentChangeError(RecordStamp{}, false, driverText);
}

// A second wait that ended unserved: the row is still held elsewhere.
void refuseWaitAgain(const QSqlDatabase &db, const QString &sql, const QString &driverText)
{
    // Reached only after the repeated run failed too; any other failure falls through to the
    // caller.
    if (isServerWaitConflict(db, sql, driverText))
        throw RowLockedError(driverText + QStringLiteral("\nSQL: ") + sql);
}

} // namespace

bool isServerWaitConflict(const QSqlDatabase &db, const QString &sql, const QString &driverText)
{
    // The server ends a wait for a held row the same way whether the holder committed or its lock
    // time-out came: the statement is run once more on what is stored now, and a claim in its
    // WHERE then decides. Outside a transaction nothing waits (reads), and a statement alone is
    // given one (SqlQuery::exec, execSql).
    return backend(db) == Backend::Firebird && Transaction::isActive(db) && !isReadStatement(sql) &&
           isUpdateConflictText(driverText);
}

// Example: "-12.345" gives whole "12" and fraction "345"; the third digit rounds up, so 1200+34+1
// is negated to -1235. Every path that returns 0 before the end leaves *ok false, so a zero from
// bad text can be told from "0".
qint64 decimalTextToGrosze(const QString &text, bool *ok)
{
    if (ok)
        *ok = false;
    // The Firebird driver writes round values with an exponent ("1e+05").
    QString t = plainDecimalText(text);
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    QString fraction = dot < 0 ? QString() : t.mid(dot + 1);
    // Text that is empty, a lone sign or "." reads as 0 and is not ok.
    if (whole.isEmpty() && fraction.isEmpty())
        return 0;
    for (const QChar c : whole + fraction) {
        if (!c.isDigit())
            return 0;
    }
    bool wholeOk = true;
    const qint64 units = whole.isEmpty() ? 0 : whole.toLongLong(&wholeOk);
    if (!wholeOk)
        return 0;
    // Two places kept; the third decides the rounding (half away from zero).
    const bool roundUp = fraction.size() > 2 && fraction.at(2) >= QLatin1Char('5');
    fraction = fraction.left(2).leftJustified(2, QLatin1Char('0'));
    qint64 result = units * 100 + fraction.toLongLong() + (roundUp ? 1 : 0);
    if (ok)
        *ok = true;
    return negative ? -result : result;
}

QString groszeToDecimalText(qint64 grosze)
{
    const bool negative = grosze < 0;
    // The magnitude is taken in unsigned arithmetic so that even the most negative qint64 has one;
    // -1235 gives "-12.35" and 5 gives "0.05".
    const quint64 magnitude = negative ? quint64(0) - quint64(grosze) : quint64(grosze);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

SqlQuery::SqlQuery(const QSqlDatabase &db)
    : m_db(usableConnection(db)), m_backend(pellar::backend(db)), m_query(m_db)
{
    // QIBASE hands NUMERIC over as a double unless asked for the exact text.
    if (m_backend == Backend::Firebird)
        m_query.setNumericalPrecisionPolicy(QSql::HighPrecision);
}

SqlQuery::SqlQuery(const QSqlDatabase &db, const QString &sql) : SqlQuery(db)
{
    prepare(sql);
}

// Every earlier binding and column map is dropped. The transaction serial is kept so execInPlace
// can see that the statement was prepared under another transaction.
void SqlQuery::prepare(const QString &sql)
{
    m_sql = sql;
    m_positions.clear();
    m_paramNames.clear();
    m_values.clear();
    m_columns.clear();
    m_positional = toPositional(sql, m_positions, m_paramNames);
    m_preparedIn = Transaction::serial(m_db);
    m_query.setForwardOnly(true);
    // When the reopen succeeds it has already prepared the statement on the new connection;
    // otherwise fail throws.
    if (!m_query.prepare(m_positional) && !reopenAfterLoss())
        fail(kPrepareFailed);
}

// This happens at most once per SqlQuery (m_reopened), only on Firebird and only for the driver's
// lost-connection text. The new query gets the same precision and forward-only settings, while
// m_values is kept so the next exec binds what was set before.
bool SqlQuery::reopenAfterLoss()
{
    const QString driverText = m_query.lastError().text();
    if (m_reopened || m_backend != Backend::Firebird || !isConnectionLostText(driverText))
        return false;
    // Inside a transaction nothing is repeated: the work before the loss is gone with it.
    if (Transaction::isActive(m_db))
        return false;
    m_reopened = true;
    m_db = reconnectAfterLoss(m_db, driverText + QStringLiteral("\nSQL: ") + m_sql);
    m_query = QSqlQuery(m_db);
    m_query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    m_query.setForwardOnly(true);
    if (!m_query.prepare(m_positional))
        fail(kPrepareFailed);
    return true;
}

bool SqlQuery::hasParam(const QString &name) const
{
    return m_positions.contains(name.toUpper());
}

// Returns a reference into the stored values, so `q.param("X") = v` sets it. An unknown name
// throws, and a value stays bound across execs until clearParams or prepare.
QVariant &SqlQuery::param(const QString &name)
{
    const QString key = name.toUpper();
    if (!m_positions.contains(key)) {
        throw DatabaseError(kPrepareFailed,
                            QStringLiteral("parameter %1 not found in: %2").arg(name, m_sql));
    }
    return m_values[key];
}

void SqlQuery::clearParams()
{
    m_values.clear();
}

// Only parameters whose name matches a field of the record, case aside, are set; the others keep
// their earlier values.
void SqlQuery::bindFrom(const QSqlRecord &row)
{
    QHash<QString, int> fields;
    for (int i = 0; i < row.count(); ++i)
        fields.insert(row.fieldName(i).toUpper(), i);
    for (const QString &name : std::as_const(m_paramNames)) {
        const int index = fields.value(name.toUpper(), -1);
        if (index >= 0)
            m_values[name.toUpper()] = row.value(index);
    }
}

// Every parameter is set, and the source is asked by the name's first spelling as written in the
// statement.
void SqlQuery::bindFrom(const FieldSource &source)
{
    for (const QString &name : std::as_const(m_paramNames))
        m_values[name.toUpper()] = source(name);
}

// Money goes to SQLite as a double and to other back ends as exact decimal text, such as 1235
// grosze as "12.35". Nulls and non-SQLite values pass through unchanged.
QVariant SqlQuery::toDriverValue(const QVariant &value) const
{
    if (value.metaType() == QMetaType::fromType<Money>()) {
        const Money m = value.value<Money>();
        if (m_backend == Backend::Sqlite)
            return m.toDouble();
        return groszeToDecimalText(m.grosze());
    }
    if (m_backend != Backend::Sqlite || value.isNull())
        return value;
    // SQLite keeps dates as ISO text, which sorts and compares like the dates themselves.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    default:
        return value;
    }
}

// tx.commit is reached only when execInPlace returned without throwing.
void SqlQuery::exec()
{
    // Qt's driver commits a write run alone without looking at the commit's answer: on the server
    // a write gets a transaction of its own, whose commit is checked.
    if (m_backend == Backend::Firebird && !isReadStatement(m_sql) && !Transaction::isActive(m_db)) {
        Transaction tx(m_db);
        execInPlace();
        tx.commit();
        return;
    }
    execInPlace();
}

void SqlQuery::execInPlace()
{
    // The column map is rebuilt for the new result, which may have other columns.
    m_columns.clear();
    // The driver binds a statement to the transaction open when it was prepared.
    if (m_backend == Backend::Firebird && m_preparedIn != Transaction::serial(m_db)) {
        m_preparedIn = Transaction::serial(m_db);
        m_query = QSqlQuery(m_db);
        m_query.setNumericalPrecisionPolicy(QSql::HighPrecision);
        m_query.setForwardOnly(true);
        if (!m_query.prepare(m_positional))
            fail(kPrepareFailed);
    }
    auto bindAndExec = [this] {
        // A name that was never set binds an empty QVariant.
        for (int i = 0; i < m_positions.size(); ++i)
            m_query.bindValue(i, toDriverValue(m_values.value(m_positions.at(i))));
        return m_query.exec();
    };
    bool done = bindAndExec();
    // The statement is run once more after a wait conflict. If that run also fails as a wait
    // conflict, refuseWaitAgain throws RowLockedError; any other failure leaves done false and
    // goes on below.
    if (!done && isServerWaitConflict(m_db, m_sql, m_query.lastError().text()))
        done = bindAndExec() || (refuseWaitAgain(m_db, m_sql, m_query.lastError().text()), false);
    if (done)
        return;
    // Only a read is repeated after a loss: a write whose answer was lost may have been done.
    if (isReadStatement(m_sql) && reopenAfterLoss() && bindAndExec())
        return;
    fail(kExecFailed);
}

bool isReadStatement(const QString &sql)
{
    // Only text whose first word is SELECT or WITH counts as a read. "  select 1" is a read, but a
    // statement that begins with a comment or any other word is treated as a write.
    static const QRegularExpression read(QStringLiteral("^\\s*(SELECT|WITH)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    return read.match(sql).hasMatch();
}

bool SqlQuery::next()
{
    // The position is taken before next moves it, to tell a loss before the first row from one
    // that comes after rows were handed out.
    const bool first = m_query.at() == QSql::BeforeFirstRow;
    if (m_query.next())
        return true;
    // The server's answer may come only with the first row: a loss then is no end of the rows.
    if (m_backend != Backend::Firebird || !isConnectionLostText(m_query.lastError().text()))
        return false;
    // Only a read that had given no row yet is run again; m_reopened bounds this to one repeat.
    if (first && isReadStatement(m_sql) && reopenAfterLoss()) {
        exec();
        return next();
    }
    fail(kExecFailed);
}

// The map and the numeric flags are filled on first use after each exec. With a repeated column
// name, the later index wins.
void SqlQuery::readColumns() const
{
    if (!m_columns.isEmpty())
        return;
    const QSqlRecord rec = m_query.record();
    m_numericText.fill(false, rec.count());
    for (int i = 0; i < rec.count(); ++i) {
        m_columns.insert(rec.fieldName(i).toUpper(), i);
        // The Firebird driver hands scaled NUMERIC columns over as text (QSql::HighPrecision).
        m_numericText[i] = m_backend == Backend::Firebird && rec.field(i).metaType().id() == QMetaType::Double;
    }
}

bool SqlQuery::hasField(const QString &name) const
{
    readColumns();
    return m_columns.contains(name.toUpper());
}

QVariant SqlQuery::value(int index) const
{
    readColumns();
    const QVariant v = m_query.value(index);
    // An index outside the result is handed back as the driver gives it.
    return index >= 0 && index < m_numericText.size() && m_numericText.at(index) ? plainNumericValue(v) : v;
}

QVariant SqlQuery::fieldValue(const QString &name) const
{
    if (!hasField(name)) {
        throw DatabaseError(kExecFailed, QStringLiteral("field %1 not found in the result of: %2").arg(name, m_sql));
    }
    return value(m_columns.value(name.toUpper()));
}

// The numeric text is made plain in the returned copy; the query's own record is not changed.
QSqlRecord SqlQuery::record() const
{
    QSqlRecord rec = m_query.record();
    readColumns();
    for (int i = 0; i < rec.count() && i < m_numericText.size(); ++i) {
        if (m_numericText.at(i))
            rec.setValue(i, plainNumericValue(rec.value(i)));
    }
    return rec;
}

QVariant SqlQuery::value(const QString &name) const
{
    return fieldValue(name);
}

bool SqlQuery::isNull(const QString &name) const
{
    return fieldValue(name).isNull();
}

QString SqlQuery::string(const QString &name) const
{
    return fieldValue(name).toString();
}

int SqlQuery::integer(const QString &name) const
{
    return fieldValue(name).toInt();
}

qint64 SqlQuery::int64(const QString &name) const
{
    return fieldValue(name).toLongLong();
}

double SqlQuery::real(const QString &name) const
{
    return fieldValue(name).toDouble();
}

// Text is read from its first ten characters as an ISO date, so "2024-03-01T10:00" gives the date;
// anything else gives an invalid QDate.
QDate SqlQuery::date(const QString &name) const
{
    const QVariant v = fieldValue(name);
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    default:
        return QDate::fromString(v.toString().left(10), Qt::ISODate);
    }
}

QDateTime SqlQuery::dateTime(const QString &name) const
{
    const QVariant v = fieldValue(name);
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return v.toDate().startOfDay();
    default: {
        const QString text = v.toString();
        // ISO with milliseconds is tried first, then ISO without them, then a date alone at the
        // start of its day; if none fits, the result is invalid.
        QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(text, Qt::ISODate);
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
            if (d.isValid())
                dt = d.startOfDay();
        }
        return dt;
    }
    }
}

qint64 SqlQuery::grosze(const QString &name) const
{
    const QVariant v = fieldValue(name);
    // A NULL amount reads as 0, while a value that is no amount throws.
    if (v.isNull())
        return 0;
    // Whatever form the driver gives: SQLite's REAL, a whole number, or Firebird's exact text.
    const std::optional<Money> m = Money::fromValue(v);
    if (!m)
        throw DatabaseError(kExecFailed, QStringLiteral("field %1 is not an amount: %2").arg(name, v.toString()));
    return m->grosze();
}

QString SqlQuery::decimalText(const QString &name) const
{
    // NULL gives an empty string, which differs from "0.00".
    if (isNull(name))
        return {};
    return groszeToDecimalText(grosze(name));
}

// This always throws. A lost connection is checked first, then a lock wait or update conflict,
// then any other failure; the SQL is appended to the driver's text in each case.
void SqlQuery::fail(const QString &operatorMessage) const
{
    const QString driverText = m_query.lastError().text();
    if (m_backend == Backend::Firebird && isConnectionLostText(driverText))
        throw lostAndReopened(m_db, driverText + QStringLiteral("\nSQL: ") + m_sql);
    refuseUpdateConflict(m_db, driverText + QStringLiteral("\nSQL: ") + m_sql);
    throw databaseFailure(m_db, operatorMessage, driverText + QStringLiteral("\nSQL: ") + m_sql);
}

bool isIdentifier(const QString &name)
{
    // Guards every name pasted into SQL text by insertReturningKey and deleteByKeys.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return re.match(name).hasMatch();
}

// The key column may not appear among the values. With no values, a row of defaults is inserted.
// Firebird reads the key back through RETURNING, while SQLite takes it from lastInsertId.
qint64 insertReturningKey(const QSqlDatabase &db, const QString &table, const QString &keyColumn,
                          const QList<std::pair<QString, QVariant>> &values)
{
    if (!isIdentifier(table) || !isIdentifier(keyColumn)) {
        throw DatabaseError(kPrepareFailed, QStringLiteral("bad identifier: %1.%2").arg(table, keyColumn));
    }
    QStringList columns;
    QStringList params;
    for (const auto &[column, value] : values) {
        Q_UNUSED(value);
        if (!isIdentifier(column) || column.compare(keyColumn, Qt::CaseInsensitive) == 0) {
            throw DatabaseError(kPrepareFailed, QStringLiteral("column not allowed: %1.%2").arg(table, column));
        }
        columns << column;
        params << QLatin1Char(':') + column;
    }
    const Backend be = backend(db);
    QString sql = columns.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QLatin1Char(',')),
                                                                 params.join(QLatin1Char(',')));
    if (be == Backend::Firebird)
        sql += QStringLiteral(" RETURNING ") + keyColumn;
    SqlQuery q(db, sql);
    for (const auto &[column, value] : values)
        q.param(column) = value;
    q.exec();
    if (be == Backend::Firebird) {
        if (!q.next())
            throw DatabaseError(kExecFailed, QStringLiteral("no key returned: ") + sql);
        return q.value(0).toLongLong();
    }
    return q.query().lastInsertId().toLongLong();
}

void deleteByKeys(const QSqlDatabase &db, const QString &table, const QString &keyColumn, const QList<QVariant> &keys)
{
    if (!isIdentifier(table) || !isIdentifier(keyColumn))
        throw DatabaseError(kPrepareFailed, QStringLiteral("bad identifier: %1.%2").arg(table, keyColumn));
    // An empty list returns before anything is prepared.
    if (keys.isEmpty())
        return;
    // One prepared statement runs once per key. Outside an open transaction, each exec on Firebird
    // commits on its own, so a failure part-way keeps the rows already deleted.
    SqlQuery q(db, QStringLiteral("DELETE FROM %1 WHERE %2=:KEY").arg(table, keyColumn));
    for (const QVariant &key : keys) {
        q.setParam(QStringLiteral("KEY"), key);
        q.exec();
    }
}

void execSql(const QSqlDatabase &db, const QString &sql)
{
    QSqlDatabase usable = usableConnection(db);
    // As SqlQuery::exec: a write alone on the server runs in a transaction whose commit is checked.
    if (backend(usable) == Backend::Firebird && !isReadStatement(sql) && !Transaction::isActive(usable)) {
        // The inner call sees the open transaction and so runs the statement directly.
        Transaction tx(usable);
        execSql(usable, sql);
        tx.commit();
        return;
    }
    // `again` starts true only for a read and becomes false after the first pass, so at most one
    // reconnect and repeat happens.
    for (bool again = isReadStatement(sql);; again = false) {
        QSqlQuery q(usable);
        bool done = q.exec(sql);
        if (!done && isServerWaitConflict(usable, sql, q.lastError().text()))
            done = q.exec(sql) || (refuseWaitAgain(usable, sql, q.lastError().text()), false);
        if (done)
            return;
        const QString driverText = q.lastError().text() + QStringLiteral("\nSQL: ") + sql;
        if (backend(usable) != Backend::Firebird || !isConnectionLostText(driverText)) {
            refuseUpdateConflict(usable, driverText);
            throw databaseFailure(usable, kExecFailed, driverText);
        }
        // A write is never repeated (its answer may be what was lost), nor anything inside a
        // transaction.
        if (!again || Transaction::isActive(usable))
            throw lostAndReopened(usable, driverText);
        // The loop then runs the read once more on the new connection.
        usable = reconnectAfterLoss(usable, driverText);
    }
}

// Runs the query and reads the first column of the first row; with no row the count is 0.
int countOf(SqlQuery &q)
{
    q.exec();
    return q.next() ? q.value(0).toInt() : 0;
}

} // namespace pellar
