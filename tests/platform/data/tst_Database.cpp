/*
 * Tests the database layer on SQLite and on a Firebird server. It covers probing a server, parsing
 * the gdbPath connection string, login defaults, and the main and import connections. It also
 * covers nested transactions, ending all connections from outside, refusing a server database
 * without UTF8, and recognising and reporting a full disk. DatabaseTest runs its cases with the
 * backend from GetParam and the mini fixture as its data. Server-only cases skip when no Firebird
 * test server is configured. Operator messages are checked by their Polish text, and the log text
 * for what must stay out of it.
 */
#include "platform/data/ConnectionShutdown.h"
#include "platform/data/Database.h"
#include "platform/data/ServerAnswer.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "support/SmallDisk.h"
#include "support/TestDatabase.h"

#include "platform/base/DiskFull.h"

#include <QTcpServer>
#include <QTemporaryDir>

using namespace pellar;

namespace {

// The data folder for the fixture-driven tests, joined to the source directory at compile time by
// string-literal concatenation.
const QString kMini = QStringLiteral(PELLAR_SOURCE_DIR "/tests/platform/data/fixtures/mini");

// The server's answer to a connect request: a listener that never answers is silent within the
// time; a closed port is no server at all; a Firebird server answers.
TEST(ServerAnswer, TellsASilentListenerFromAClosedPortAndAServer)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // The gone server is closed at the end of its block, leaving a local port that was free a
    // moment ago and now has no listener.
    quint16 closedPort = 0;
    {
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
        closedPort = gone.serverPort();
    }
    const QString local = QStringLiteral("127.0.0.1");
    // The silent listener accepts the connection but never replies, so askServer gives Silent when
    // its 300 ms run out; a port with nothing listening gives Unreachable.
    EXPECT_EQ(askServer(local, silent.serverPort(), QStringLiteral("/db/p.fdb"), 300), ServerAnswer::Silent);
    EXPECT_EQ(askServer(local, closedPort, QStringLiteral("/db/p.fdb"), 5000), ServerAnswer::Unreachable);
    QString whyNot;
    const auto server = test::FirebirdTestServer::fromEnvironment(&whyNot);
    // Without a configured Firebird test server the answered case is skipped, and the test rests
    // on the first two checks alone.
    if (!server)
        return;
    EXPECT_EQ(askServer(server->host, kFirebirdDefaultPort, server->dir + QStringLiteral("/none.fdb"), 5000),
              ServerAnswer::Answered);
}

TEST(DatabaseSettings, ParsesGdbPath)
{
    struct Case
    {
        QString gdbPath;
        QString host;
        int port;
        QString path;
    };
    // As the cases show, a host before a colon is split off unless the colon belongs to a drive
    // letter. So "serwer:C:\…" keeps "C:\…" as its path, and a bare "C:\…" has no host. A "/3051"
    // after the host sets the port, -1 means none given, and surrounding spaces are trimmed.
    const Case cases[] = {
        {QStringLiteral("serwer:/dane/pellar.fdb"), QStringLiteral("serwer"), -1, QStringLiteral("/dane/pellar.fdb")},
        {QStringLiteral(" 10.0.0.5/3051:/dane/p.fdb "), QStringLiteral("10.0.0.5"), 3051, QStringLiteral("/dane/p.fdb")},
        {QStringLiteral("serwer:C:\\Dane\\PELLAR.FDB"), QStringLiteral("serwer"), -1, QStringLiteral("C:\\Dane\\PELLAR.FDB")},
        {QStringLiteral("C:\\Dane\\PELLAR.FDB"), QString(), -1, QStringLiteral("C:\\Dane\\PELLAR.FDB")},
        {QStringLiteral("/dane/p.fdb"), QString(), -1, QStringLiteral("/dane/p.fdb")},
    };
    for (const Case &c : cases) {
        const ServerAddress a = parseGdbPath(c.gdbPath);
        EXPECT_EQ(a.host, c.host) << c.gdbPath.toStdString();
        EXPECT_EQ(a.port, c.port) << c.gdbPath.toStdString();
        EXPECT_EQ(a.path, c.path) << c.gdbPath.toStdString();
    }
}

TEST(DatabaseSettings, LoginDefaultsComeFromOneSetting)
{
    // With no user or password given, firebird() takes both from ServerLoginDefaults; given ones
    // are kept, and displayName must leave the password out.
    const ConnectionSettings s = ConnectionSettings::firebird(QStringLiteral("h:/x.fdb"));
    EXPECT_EQ(s.user, ServerLoginDefaults::user());
    EXPECT_EQ(s.password, ServerLoginDefaults::password());
    const ConnectionSettings given =
        ConnectionSettings::firebird(QStringLiteral("h:/x.fdb"), QStringLiteral("PELLAR"), QStringLiteral("tajne"));
    EXPECT_EQ(given.user, QStringLiteral("PELLAR"));
    EXPECT_EQ(given.password, QStringLiteral("tajne"));
    EXPECT_FALSE(given.displayName().contains(QStringLiteral("tajne")));
}

TEST(DatabaseSqlite, MissingFolderGivesPolishMessage)
{
    QTemporaryDir dir;
    try {
        // A SQLite file in a folder that does not exist cannot be created, so the open fails with
        // the Polish cannot-connect message.
        openConnection(QStringLiteral("bad"), ConnectionSettings::sqlite(dir.filePath(QStringLiteral("brak/dane.sqlite"))));
        FAIL() << "a file in a missing folder cannot be opened";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.operatorMessage().startsWith(QStringLiteral("Nie można połączyć się z bazą danych")));
    }
    // The failed open must not leave a connection registered under its name.
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("bad")));
}

class DatabaseTest : public test::BothBackendsTest
{
protected:
    QString dataDir() const override { return kMini; }

    // Counts S_TYPSPR rows matching a raw SQL condition appended to the query; the default "1 = 1"
    // counts them all.
    static int count(const QSqlDatabase &db, const QString &where = QStringLiteral("1 = 1"))
    {
        SqlQuery q(db, QStringLiteral("SELECT COUNT(*) AS N FROM S_TYPSPR WHERE ") + where);
        q.exec();
        q.next();
        return q.integer(QStringLiteral("N"));
    }
    static void add(const QSqlDatabase &db, const QString &code)
    {
        SqlQuery q(db, QStringLiteral("INSERT INTO S_TYPSPR (TYPSPR) VALUES (:T)"));
        // param returns something the value is assigned through, binding it to :T.
        q.param(QStringLiteral("T")) = code;
        q.exec();
    }
};

TEST_P(DatabaseTest, BothConnectionsReachTheSameData)
{
    EXPECT_EQ(pellar::backend(mainDatabase()), GetParam());
    EXPECT_EQ(pellar::backend(importDatabase()), GetParam());
    // Both connections are registered under fixed names; a row added through main and counted
    // through import shows that they reach the same database.
    EXPECT_EQ(mainDatabase().connectionName(), QStringLiteral("DB_Zq"));
    EXPECT_EQ(importDatabase().connectionName(), QStringLiteral("DBi_Zq"));
    add(mainDatabase(), QStringLiteral("X1"));
    EXPECT_EQ(count(importDatabase(), QStringLiteral("TYPSPR = 'X1'")), 1);
}

TEST_P(DatabaseTest, ImportConnectionRepointsToTheBufferAndBack)
{
    QString whyNot;
    auto buffer = test::TestDatabase::create(GetParam(), kMini, &whyNot);
    ASSERT_TRUE(buffer) << whyNot.toStdString();

    // Only the import connection is moved to the buffer database; main stays on the fixture copy,
    // so BUF is seen through import alone.
    repointImportConnection(buffer->settings());
    add(importDatabase(), QStringLiteral("BUF"));
    EXPECT_EQ(count(importDatabase(), QStringLiteral("TYPSPR = 'BUF'")), 1);
    EXPECT_EQ(count(mainDatabase(), QStringLiteral("TYPSPR = 'BUF'")), 0);

    // Pointing import back with the main settings restores the shared view, and the BUF row stays
    // in the buffer only.
    repointImportConnection(database().settings());
    EXPECT_EQ(count(importDatabase(), QStringLiteral("TYPSPR = 'BUF'")), 0);
    EXPECT_EQ(count(importDatabase()), count(mainDatabase()));
    closeConnection(kImportConnection); // before the buffer goes
}

TEST_P(DatabaseTest, CommittedTransactionKeepsItsRows)
{
    {
        Transaction t(db());
        add(db(), QStringLiteral("T1"));
        t.commit();
    }
    {
        Transaction t(db());
        add(db(), QStringLiteral("T2"));
    } // no commit: rolled back
    EXPECT_EQ(count(db(), QStringLiteral("TYPSPR IN ('T1', 'T2')")), 1);
    // The committed row is visible through the other connection too.
    EXPECT_EQ(count(importDatabase(), QStringLiteral("TYPSPR = 'T1'")), 1);
}

TEST_P(DatabaseTest, EndingFromOutsideRollsBackWhatIsNotCommitted)
{
    add(db(), QStringLiteral("C1"));
    auto open = std::make_unique<Transaction>(db());
    add(db(), QStringLiteral("H1")); // half of a save

    // At least the main and import connections are counted as ended, and the transaction still
    // open is rolled back rather than committed.
    EXPECT_GE(rollBackAndCloseAllConnections(), 2);
    EXPECT_FALSE(mainDatabase().isOpen());
    EXPECT_FALSE(importDatabase().isOpen());
    // The rollback already happened at the close; the guard is only released afterwards.
    open.reset();

    // A new connection under another name checks what reached the database: C1, added outside any
    // transaction, stays, and H1 does not.
    const QSqlDatabase check = database().open(QStringLiteral("after_end"));
    EXPECT_EQ(count(check, QStringLiteral("TYPSPR = 'C1'")), 1);
    EXPECT_EQ(count(check, QStringLiteral("TYPSPR = 'H1'")), 0);
}

TEST_P(DatabaseTest, InnerGuardJoinsTheOuterTransaction)
{
    {
        Transaction outer(db());
        add(db(), QStringLiteral("O1"));
        {
            // A guard opened while another is active on the same connection joins it instead of
            // starting its own transaction.
            Transaction inner(db());
            EXPECT_FALSE(inner.isOutermost());
            add(db(), QStringLiteral("I1"));
            inner.commit();
        }
        // The inner commit did not commit: the outer rollback takes both rows.
    }
    EXPECT_EQ(count(db(), QStringLiteral("TYPSPR IN ('O1', 'I1')")), 0);

    Transaction outer(db());
    add(db(), QStringLiteral("O2"));
    {
        Transaction inner(db());
        add(db(), QStringLiteral("I2"));
    } // rolled back inside: the whole transaction is lost
    // After an inner rollback the outer commit throws and leaves no transaction active, so neither
    // row is kept.
    EXPECT_THROW(outer.commit(), DatabaseError);
    EXPECT_FALSE(Transaction::isActive(db()));
    EXPECT_EQ(count(db(), QStringLiteral("TYPSPR IN ('O2', 'I2')")), 0);
}

TEST_P(DatabaseTest, FailedOpenDoesNotShowThePassword)
{
    ConnectionSettings bad = database().settings();
    if (GetParam() == Backend::Firebird) {
        // Firebird fails on a wrong password; SQLite has no password, so it is made to fail on a
        // path in a missing folder instead.
        bad.password = QStringLiteral("tajne-haslo-123");
    } else {
        bad.sqlitePath = QStringLiteral("/nonexistent-folder/x.sqlite");
    }
    try {
        openConnection(QStringLiteral("bad"), bad);
        FAIL() << "the login must fail";
    } catch (const DatabaseError &e) {
        // The password must appear nowhere in the text that gets logged.
        EXPECT_FALSE(e.logText().contains(QStringLiteral("tajne-haslo-123")));
        // A wrong password is the login the server refused, said as such (the user named).
        EXPECT_EQ(dynamic_cast<const LoginRefusedError *>(&e) != nullptr, GetParam() == Backend::Firebird);
        EXPECT_TRUE(e.operatorMessage().startsWith(GetParam() == Backend::Firebird
                                                       ? QStringLiteral("Serwer bazy danych odmówił dostępu do bazy")
                                                       : QStringLiteral("Nie można połączyć się z bazą danych")))
            << e.operatorMessage().toStdString();
    }
}

PELLAR_ON_BOTH_BACKENDS(DatabaseTest);

// A server database made by a plain CREATE DATABASE keeps text as bytes: 40 Polish letters would be
// cut to their first 40 bytes. Such a database is refused with the command that makes a right one;
// one made with UTF8 keeps the text whole.
TEST(DatabaseServer, ADatabaseWithoutUtf8IsRefusedWithTheCommandThatMakesOne)
{
    const QString text = QStringLiteral("ul. Źródlana Świętokrzyska Żółciowa 12ąę");
    // 40 characters, several of them two bytes in UTF-8, so they fit varchar(40) whole only if the
    // column counts characters rather than bytes.
    ASSERT_EQ(text.size(), 40);
    QString whyNot;
    const auto plain = test::TestDatabase::createPlainServerDatabase(&whyNot);
    if (!plain) {
        // A missing server is a skip only when the server is not required and the reason begins
        // with "no Firebird"; any other failure to make the database fails the test.
        if (test::FirebirdTestServer::required() || !whyNot.startsWith(QLatin1String("no Firebird")))
            FAIL() << whyNot.toStdString();
        GTEST_SKIP() << whyNot.toStdString();
    }
    // The text as a column of 40 letters gives it back.
    const auto stored = [&text](const QSqlDatabase &db) {
        execSql(db, QStringLiteral("create table T (X varchar(40))"));
        SqlQuery ins(db, QStringLiteral("insert into T values (:X)"));
        ins.setParam(QStringLiteral("X"), text);
        ins.exec();
        SqlQuery read(db, QStringLiteral("select X from T"));
        read.exec();
        return read.next() ? read.value(0).toString() : QString();
    };
    const QString gdbPath = plain->settings().gdbPath;
    try {
        EXPECT_EQ(stored(openConnection(QStringLiteral("plain"), plain->settings())), text);
        FAIL() << "a database without UTF8 must not be used";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.operatorMessage().startsWith(
            QStringLiteral("Baza danych %1 nie ma zestawu znaków UTF8 (ma NONE)").arg(gdbPath)))
            << e.operatorMessage().toStdString();
        // a new file beside the old one, which may hold data still needed
        const QString fresh = gdbPath.left(gdbPath.size() - 4) + QStringLiteral("-utf8.fdb");
        // For a gdbPath ending "/db/x.fdb", the last four characters are replaced and the
        // suggested new file is "/db/x-utf8.fdb".
        EXPECT_TRUE(e.operatorMessage().contains(
            QStringLiteral("CREATE DATABASE '%1' DEFAULT CHARACTER SET UTF8;").arg(fresh)))
            << e.operatorMessage().toStdString();
    }
    // The refused connection must not stay registered.
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("plain")));

    const auto utf8 = test::createOrSkip(Backend::Firebird, QString());
    if (!utf8)
        return;
    // A database made by the usual test setup, with UTF8, gives the 40 letters back whole.
    EXPECT_EQ(stored(utf8->open(QStringLiteral("utf8"))), text);
}

TEST(DiskFull, TheDriversAndTheSystemsWordsAreRecognised)
{
    const struct
    {
        const char *text;
        bool full;
    } cases[] = {
        {"database or disk is full Unable to fetch row", true},
        {"I/O error during \"write\" operation for file \"/srv/pellar.fdb\"\nError while trying to write to "
         "file\nNo space left on device",
         true},
        {"Brak miejsca na urządzeniu", true},
        {"database is locked", false},
        {"disk I/O error", false},
        {"UNIQUE constraint failed: T.X", false},
    };
    // Recognition goes by the drivers' and the system's wording, in English and in Polish; other
    // I/O, lock or constraint errors must not count as a full disk.
    for (const auto &c : cases)
        EXPECT_EQ(isDiskFullText(QString::fromUtf8(c.text)), c.full) << c.text;
    const QString message = diskFullMessage(QStringLiteral("/srv/dane"));
    EXPECT_TRUE(message.contains(QStringLiteral("Brak miejsca na dysku")));
    EXPECT_TRUE(message.contains(QStringLiteral("/srv/dane")));
    EXPECT_TRUE(message.contains(QStringLiteral("Nic nie zostało zapisane")));
}

// A write that finds the data folder's disk full says so, names the folder, and leaves the
// database as it was.
TEST(DiskFull, AWriteOnAFullDiskNamesTheFolderAndWritesNothing)
{
    test::SmallDisk disk(384);
    // Not ready means no small file system could be mounted here, and the test skips.
    if (!disk.ready())
        GTEST_SKIP() << "no small file system can be mounted here";
    const QString file = disk.filePath(QStringLiteral("Pellar.sqlite"));
    {
        const QSqlDatabase db = openConnection(QStringLiteral("full"), ConnectionSettings::sqlite(file));
        execSql(db, QStringLiteral("create table T (X varchar(4000))"));
        execSql(db, QStringLiteral("insert into T values ('kept')"));
        // The table and one row are written before the disk is filled, so the count afterwards can
        // tell that only the failed transaction was lost.
        disk.fill();
        try {
            Transaction tx(db);
            SqlQuery ins(db, QStringLiteral("insert into T values (:X)"));
            // 200 rows of 4000 letters each, about 800,000 characters, are far more than the
            // filled disk has room for; the letter cycles a to z by row.
            for (int i = 0; i < 200; ++i) {
                ins.setParam(QStringLiteral("X"), QString(4000, QLatin1Char('a' + i % 26)));
                ins.exec();
            }
            tx.commit();
            FAIL() << "the disk has no room for this";
        } catch (const DatabaseError &e) {
            // The message must be exactly the full-disk text naming the disk's folder, not the
            // file; the log text is printed if it differs.
            EXPECT_EQ(e.operatorMessage(), diskFullMessage(disk.path())) << e.logText().toStdString();
        }
        // Space is freed before counting so that the read itself cannot fail; a count of 1 means
        // every row of the transaction was rolled back.
        disk.empty();
        SqlQuery count(db, QStringLiteral("select count(*) from T"));
        count.exec();
        ASSERT_TRUE(count.next());
        EXPECT_EQ(count.value(0).toInt(), 1);
    }
    // Closed after the block has ended, so the QSqlDatabase handle inside it no longer holds the
    // connection.
    closeConnection(QStringLiteral("full"));
}

} // namespace
