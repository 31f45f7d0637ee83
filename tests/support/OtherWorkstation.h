#pragma once

// What a second workstation needs in a test: its own connection to the test's database, and a
// dialog service that lets its work run while a question of this workstation is open.

#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/RowLock.h"
#include "platform/data/SqliteWait.h"
#include "platform/data/Transaction.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace pellar::test {

/// A connection cloned from the main one, closed and removed again when the test leaves it.
class OtherConnection
{
public:
    explicit OtherConnection(QString name) : m_name(std::move(name))
    {
        m_open = QSqlDatabase::cloneDatabase(mainDatabase(), m_name).open();
    }
    ~OtherConnection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    OtherConnection(const OtherConnection &) = delete;
    OtherConnection &operator=(const OtherConnection &) = delete;

    bool isOpen() const { return m_open; }
    const QString &name() const { return m_name; }

private:
    QString m_name;
    bool m_open = false;
};

/// Runs the other workstation's work as the message or question `id` is shown, before it is
/// answered from `answers`.
class WhileShown : public DialogService
{
public:
    WhileShown(DialogService &answers, QString id, std::function<void()> meanwhile)
        : m_answers(answers), m_id(std::move(id)), m_meanwhile(std::move(meanwhile))
    {
    }
    Answer show(const Message &message) override
    {
        if (message.id == m_id && m_meanwhile)
            std::exchange(m_meanwhile, {})();
        return m_answers.show(message);
    }

private:
    DialogService &m_answers;
    QString m_id;
    std::function<void()> m_meanwhile;
};

/// Answers from `answers`, noting every message or question shown while a transaction is open on
/// one of the named connections: nobody else's write may wait for a person.
class TransactionWatchingDialogs : public DialogService
{
public:
    TransactionWatchingDialogs(DialogService &answers, QStringList connectionNames)
        : m_answers(answers), m_names(std::move(connectionNames))
    {
    }
    Answer show(const Message &message) override
    {
        ++m_shown;
        for (const QString &name : std::as_const(m_names))
            if (Transaction::isActive(QSqlDatabase::database(name, false)))
                m_shownInTransaction << message.id + QStringLiteral(" (") + name + QLatin1Char(')');
        return m_answers.show(message);
    }
    int shown() const { return m_shown; }
    const QStringList &shownInTransaction() const { return m_shownInTransaction; }

private:
    DialogService &m_answers;
    QStringList m_names;
    int m_shown = 0;
    QStringList m_shownInTransaction;
};

/// Another workstation's write, made and not committed: its transaction holds what it wrote (on
/// a local database, the whole file) until commit(), or the rollback when the object goes.
class HeldWrite
{
public:
    HeldWrite(const QString &connectionName, const QString &sql)
        : m_db(QSqlDatabase::database(connectionName, false))
    {
        // A local file is held by the writer's lock taken up front, as the program takes it.
        const bool begun = backend(m_db) == Backend::Sqlite ? QSqlQuery(m_db).exec(QStringLiteral("BEGIN IMMEDIATE"))
                                                             : m_db.transaction();
        QSqlQuery q(m_db);
        m_held = begun && q.exec(sql);
        m_error = begun ? q.lastError().text() : m_db.lastError().text();
    }
    ~HeldWrite()
    {
        if (m_held)
            m_db.rollback();
    }
    HeldWrite(const HeldWrite &) = delete;
    HeldWrite &operator=(const HeldWrite &) = delete;

    bool isHeld() const { return m_held; }
    const QString &error() const { return m_error; }
    bool commit() { return std::exchange(m_held, false) && m_db.commit(); }
    void rollback()
    {
        if (std::exchange(m_held, false))
            m_db.rollback();
    }

private:
    QSqlDatabase m_db;
    bool m_held = false;
    QString m_error;
};

/// This workstation's waits for another's lock, short for a test (the refusal is what is tested,
/// not its time): the server's limit, and the busy timeout of the named local connections.
class ShortLockWaits
{
public:
    explicit ShortLockWaits(QStringList connectionNames, int ms = 300)
        : m_names(std::move(connectionNames)), m_kept(setRowLockWaitLimitMs(ms))
    {
        setBusyTimeout(ms);
    }
    ~ShortLockWaits()
    {
        setRowLockWaitLimitMs(m_kept);
        setBusyTimeout(kSqliteBusyTimeoutMs);
    }
    ShortLockWaits(const ShortLockWaits &) = delete;
    ShortLockWaits &operator=(const ShortLockWaits &) = delete;

private:
    void setBusyTimeout(int ms)
    {
        for (const QString &name : std::as_const(m_names)) {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen() && backend(db) == Backend::Sqlite)
                QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms));
        }
    }

    QStringList m_names;
    int m_kept;
};

} // namespace pellar::test
