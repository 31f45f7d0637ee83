#pragma once

#include "platform/data/Database.h"
#include "platform/data/Money.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <utility>

namespace pellar {

// A query over one connection with ":NAME" parameters bound by name (case-insensitive), the same
// code on both back ends. A statement that met a lost connection is repeated once on the reopened
// connection only when it cannot have changed anything: a read outside any transaction, or one
// whose preparation failed. Only the program's own SQL texts go in; values always go in parameters.
// Failures throw DatabaseError (a Polish sentence for the operator, the driver's text for the log).
class SqlQuery
{
public:
    // The fields of a row of another data set, by name; used to fill parameters of the same names.
    using FieldSource = std::function<QVariant(const QString &name)>;

    explicit SqlQuery(const QSqlDatabase &db);
    SqlQuery(const QSqlDatabase &db, const QString &sql);

    void prepare(const QString &sql);
    const QString &sql() const { return m_sql; }
    Backend backend() const { return m_backend; }

    // Parameter names in order of first appearance, as written in the text.
    QStringList paramNames() const { return m_paramNames; }
    bool hasParam(const QString &name) const;
    // param("ROK") = 2024; an unknown name throws. Unset parameters are NULL.
    QVariant &param(const QString &name);
    void setParam(const QString &name, const QVariant &value) { param(name) = value; }
    void clearParams();
    // Every parameter for which the row has a field of the same name takes that field's value.
    void bindFrom(const QSqlRecord &row);
    // Every parameter takes source(name).
    void bindFrom(const FieldSource &source);

    void exec();
    bool next();
    // True while positioned on a row.
    bool isValid() const { return m_query.isValid(); }
    int numRowsAffected() const { return m_query.numRowsAffected(); }

    // Column values of the current row, by (case-insensitive) column name or index.
    bool hasField(const QString &name) const;
    QVariant value(const QString &name) const;
    QVariant value(int index) const;
    bool isNull(const QString &name) const;
    QString string(const QString &name) const;
    int integer(const QString &name) const;
    qint64 int64(const QString &name) const;
    double real(const QString &name) const;
    QDate date(const QString &name) const;
    QDateTime dateTime(const QString &name) const;
    // Amounts, exact: Money, whole grosze and the decimal text "-1234.56". NULL reads as 0 / "".
    // Bind amounts as QVariant::fromValue(Money): written exact on Firebird, rounded to the grosz on SQLite.
    Money money(const QString &name) const { return Money::fromGrosze(grosze(name)); }
    qint64 grosze(const QString &name) const;
    QString decimalText(const QString &name) const;

    // The current row as a record (for binding another query from it).
    QSqlRecord record() const;
    QSqlQuery &query() { return m_query; }

private:
    QVariant fieldValue(const QString &name) const;
    void readColumns() const;
    QVariant toDriverValue(const QVariant &value) const;
    [[noreturn]] void fail(const QString &operatorMessage) const;
    bool reopenAfterLoss();
    void execInPlace();

    QSqlDatabase m_db;
    Backend m_backend;
    QSqlQuery m_query;
    QString m_sql;
    QString m_positional;                  // the text as the driver takes it
    bool m_reopened = false;               // a statement is repeated once after a reconnection
    quint64 m_preparedIn = 0;              // the transaction the driver bound the statement to
    QStringList m_paramNames;              // as written, first appearance
    QStringList m_positions;               // upper-cased name of each "?" in order
    QHash<QString, QVariant> m_values;     // by upper-cased name
    mutable QHash<QString, int> m_columns; // upper-cased column name -> index, filled after exec
    mutable QList<bool> m_numericText;     // by index: a numeric column the driver gives as text
};

// Whether a table or column name is a plain identifier, safe to put into a statement's text.
bool isIdentifier(const QString &name);

// Inserts a row and returns the key the database generated for it. The key column is never written.
// Table and column names are the program's own identifiers (checked); values go in parameters.
qint64 insertReturningKey(const QSqlDatabase &db, const QString &table, const QString &keyColumn,
                          const QList<std::pair<QString, QVariant>> &values);

// Deletes the rows of `table` whose `keyColumn` holds one of `keys`, one key at a time, so that the
// column's index serves each (a deletion over a subquery is planned as a scan of the whole table).
// Table and column are the program's own identifiers (checked).
void deleteByKeys(const QSqlDatabase &db, const QString &table, const QString &keyColumn, const QList<QVariant> &keys);

// Runs one statement without result rows. After a lost connection only a read is repeated, and
// never inside a transaction; a write reports the loss (the connection is opened again at once
// when the server answers).
void execSql(const QSqlDatabase &db, const QString &sql);

// Whether a write on the server ended its wait for a row another transaction held (the holder
// committed, or the lock time-out came): it is run once more in its transaction, and a second such
// end is RowLockedError.
bool isServerWaitConflict(const QSqlDatabase &db, const QString &sql, const QString &driverText);

// Whether the statement only reads (SELECT, WITH): what may be repeated after a lost connection.
bool isReadStatement(const QString &sql);

// Runs the query and gives the first column of its first row as a number; 0 when there is no row.
int countOf(SqlQuery &q);

// Exact amount helpers shared with the query: "12.3" -> 1230; 1230 -> "12.30".
qint64 decimalTextToGrosze(const QString &text, bool *ok = nullptr);
QString groszeToDecimalText(qint64 grosze);

} // namespace pellar
