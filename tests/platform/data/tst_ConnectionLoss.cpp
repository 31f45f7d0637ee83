// A database server that goes away and comes back: the loss is said plainly with the server's
// address and logged once with the driver's text, and the connection is reopened at the next
// statement once the server answers.

#include "platform/data/Database.h"
#include "platform/data/RowLock.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "support/TcpProxy.h"
#include "support/TestDatabase.h"

#include <functional>
#include <memory>

using namespace pellar;
using namespace pellar::test;

namespace {

const QString kProxied = QStringLiteral("PROXIED");

struct ScopedLossLog
{
    QStringList texts;
    ConnectionLossLog previous;
    ScopedLossLog() : previous(setConnectionLossLog([this](const QString &t) { texts << t; })) {}
    ~ScopedLossLog() { setConnectionLossLog(std::move(previous)); }
};

int countRows(const QSqlDatabase &db)
{
    SqlQuery q(db, QStringLiteral("SELECT COUNT(*) FROM T"));
    q.exec();
    return q.next() ? q.value(0).toInt() : -1;
}

// A server database for the test with a proxy in front of it, serving, and the settings that
// reach the database through the proxy; a missing server skips the test.
class LostServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_database = createOrSkip(Backend::Firebird, QString());
        if (!m_database)
            return;
        const ServerAddress server = parseGdbPath(m_database->settings().gdbPath);
        m_proxy = std::make_unique<TcpProxy>(server.host.isEmpty() ? QStringLiteral("127.0.0.1") : server.host,
                                             quint16(server.port > 0 ? server.port : 3050));
        ASSERT_TRUE(m_proxy->serve());
        m_viaProxy = m_database->settings();
        m_viaProxy.gdbPath = QStringLiteral("127.0.0.1/%1:%2").arg(m_proxy->port()).arg(server.path);
    }

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<TcpProxy> m_proxy;
    ConnectionSettings m_viaProxy;
};

} // namespace

TEST_F(LostServer, IsSaidPlainlyLoggedOnceAndTheConnectionComesBack)
{
    if (!m_database)
        return;
    TcpProxy &proxy = *m_proxy;
    const ConnectionSettings &viaProxy = m_viaProxy;
    const QString address = QStringLiteral("127.0.0.1/%1").arg(proxy.port());

    ScopedLossLog log;
    QSqlDatabase db = openConnection(kProxied, viaProxy);
    execSql(db, QStringLiteral("CREATE TABLE T (A INTEGER)"));
    EXPECT_EQ(countRows(db), 0);

    proxy.cut();
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            countRows(db);
            ADD_FAILURE() << "a statement on a lost connection succeeded";
        } catch (const ConnectionLostError &e) {
            EXPECT_TRUE(e.operatorMessage().startsWith(
                QStringLiteral("Utracono połączenie z serwerem bazy danych %1").arg(address)))
                << e.operatorMessage().toStdString();
        }
    }
    try {
        Transaction tx(db);
        ADD_FAILURE() << "a transaction began on a lost connection";
    } catch (const ConnectionLostError &) {
    }
    // Logged once, when the loss was found, with the driver's own text.
    ASSERT_EQ(log.texts.size(), 1);
    EXPECT_TRUE(log.texts.at(0).contains(QStringLiteral("Utracono połączenie")));
    EXPECT_GT(log.texts.at(0).split(QLatin1Char('\n')).size(), 1);

    // The server answers again: the next statement reopens the connection.
    ASSERT_TRUE(proxy.serve());
    EXPECT_EQ(countRows(db), 0);
    {
        Transaction tx(db);
        execSql(db, QStringLiteral("INSERT INTO T (A) VALUES (1)"));
        tx.commit();
    }
    EXPECT_EQ(countRows(db), 1);
    EXPECT_FALSE(isConnectionMarkedLost(db));
    db = QSqlDatabase();
    closeConnection(kProxied);
}

TEST(ConnectionLoss, OnlyTheClientsTextsOfABrokenConnectionCountAsALoss)
{
    const struct
    {
        const char *text;
        bool lost;
    } cases[] = {
        {"Error reading data from the connection.", true},
        {"Error writing data to the connection.", true},
        {"connection shutdown", true},
        {"Unable to complete network request to host \"127.0.0.1\".", true},
        {"violation of PRIMARY or UNIQUE KEY constraint", false},
        {"Table unknown T", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isConnectionLostText(QString::fromLatin1(c.text)), c.lost) << c.text;
}

// A line that hangs and then breaks during a write is a lost connection, never another
// workstation's lock, however short the wait for a lock; nothing stays open.
TEST_F(LostServer, ALineThatHangsAndBreaksDuringAWriteIsSaidLostNotLocked)
{
    if (!m_database)
        return;
    TcpProxy &proxy = *m_proxy;
    const ConnectionSettings &viaProxy = m_viaProxy;
    const int keptLimit = setRowLockWaitLimitMs(300);
    ScopedLossLog log;
    QSqlDatabase db = openConnection(kProxied, viaProxy);
    execSql(db, QStringLiteral("CREATE TABLE T (A INTEGER)"));
    const struct
    {
        const char *name;
        std::function<void()> write;
    } cases[]{
        {"a statement alone", [&] { execSql(db, QStringLiteral("INSERT INTO T (A) VALUES (1)")); }},
        {"a statement in a transaction",
         [&] {
             Transaction tx(db);
             execSql(db, QStringLiteral("INSERT INTO T (A) VALUES (1)"));
             tx.commit();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(proxy.serve());
        EXPECT_EQ(countRows(db), 0);
        proxy.freezeThenCut(1500);
        try {
            c.write();
            ADD_FAILURE() << "a write through a broken line was said done";
        } catch (const ConnectionLostError &) {
        } catch (const DatabaseError &e) {
            ADD_FAILURE() << "said as: " << e.operatorMessage().toStdString();
        }
        EXPECT_FALSE(Transaction::isActive(db));
    }
    setRowLockWaitLimitMs(keptLimit);
    ASSERT_TRUE(proxy.serve());
    EXPECT_EQ(countRows(db), 0);
    db = QSqlDatabase();
    closeConnection(kProxied);
}
