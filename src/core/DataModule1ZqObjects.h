#pragma once

// The components of the validation module as the rule scripts see them: queries with an SQL
// text, parameters and rows, memory tables with fields, and the error list TBlady.

#include "platform/data/Money.h"
#include "platform/script/ScriptObject.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace pellar {

class MemTable;

/// A query of the validation module: its SQL text (fixed, or written by a script), parameters by
/// name and the rows of the last Open, kept in memory so a script may count and walk them.
class RuleQuery
{
public:
    using ParamSource = std::function<QVariant(const QString &name)>;

    RuleQuery(const QString &name, const QString &connectionName, const QString &fixedSql = {});

    const QString &name() const { return m_name; }
    const QString &connectionName() const { return m_connectionName; }
    /// Runs the query on another connection from the next Open on.
    void setConnectionName(const QString &connectionName)
    {
        close();
        m_connectionName = connectionName;
    }
    QString sql() const { return m_sql; }
    void setSql(const QString &sql);
    /// Parameters the script did not set come from here (MemMain, SystemTable).
    void setParamSource(ParamSource source) { m_paramSource = std::move(source); }
    /// Rows only: Open runs on a connection that refuses writes and the statement must be a query.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    void clearParams() { m_params.clear(); }

    /// Throws DatabaseError.
    void open();
    void execSql();
    void close();
    bool isOpen() const { return m_open; }
    bool eof() const { return !m_open || m_row >= m_rows.size(); }
    void first() { m_row = 0; }
    void next();
    int recordCount() const { return int(m_rows.size()); }
    bool hasField(const QString &name) const;
    /// The column of the current row; amounts of the server arrive as exact decimal text.
    QVariant value(const QString &name) const;
    ScriptValue scriptValue(const QString &name) const;

    std::shared_ptr<HostObject> scriptObject();

private:
    QSqlDatabase database() const;
    void bindAndRun(class SqlQuery &q);
    const QSqlRecord &currentRecord(const QString &field) const;

    QString m_name;
    QString m_connectionName;
    QString m_sql;
    bool m_readOnly = false;
    ParamSource m_paramSource;
    QHash<QString, QVariant> m_params; // by upper-case name
    QList<QSqlRecord> m_rows;
    int m_row = 0;
    bool m_open = false;
    std::shared_ptr<HostObject> m_object;
};

/// The connection rule SQL runs on: a second connection to the database of `source` that refuses
/// writes (SQLite query_only; on the server every statement is rolled back). Made on first use.
QSqlDatabase readOnlyConnection(const QSqlDatabase &source);
/// Closes the read-only twin of a connection, if any.
void closeReadOnlyConnection(const QString &sourceConnectionName);

/// A script view of a memory table, found through `table` at each use (data sources are rebound).
std::shared_ptr<HostObject> memTableObject(std::function<MemTable *()> table, const QString &name);

/// A field (`FieldByName('X')`) as the scripts read and write it.
/// AsDateTime writes through setDateTime when given (parameters keep the date type).
std::shared_ptr<HostObject> fieldObject(std::function<ScriptValue()> get,
                                        std::function<void(const ScriptValue &)> set,
                                        std::function<void(const QDateTime &)> setDateTime = {});

/// An amount given by a query or a script: exact decimal text, a number or empty (0).
Money moneyOf(const QVariant &value);

/// The error list the scripts may fill; the program neither fills nor reads it.
class TBlady
{
public:
    TBlady();
    QStringList BladForm, BladPole, BladKolejn, BladIdSpraw, BladOpis, BladRoznica, BladLewa, BladPrawa,
        BladDzial, BladRozdzial, BladPar;
    quint16 BladIlosc = 0;
    QStringList BladZnak, BladTyp, BladPoleOpis, BladNazwaFunkcji, BladZrodlo;

    /// The lists by property name (any case); nullptr when none.
    QStringList *list(const QString &name);
    static const QStringList &listNames();
    std::shared_ptr<HostObject> scriptObject();

private:
    std::shared_ptr<HostObject> m_object;
};

} // namespace pellar
