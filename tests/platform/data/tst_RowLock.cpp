// A write that meets what another workstation's open transaction holds waits a bounded time, then
// is refused with one sentence; nothing of it is kept and the connection serves the next write.

#include "platform/data/RowLock.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "support/OtherWorkstation.h"
#include "support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <functional>
#include <thread>

using namespace pellar;

namespace {

const QString kOther = QStringLiteral("WORKSTATION_B");
const QString kHold = QStringLiteral("UPDATE S_TYPSPR SET NAZWAS='B' WHERE TYPSPR='D'");

class RowLockTest : public test::BothBackendsTest
{
protected:
    QString dataDir() const override { return QStringLiteral(PELLAR_SOURCE_DIR "/tests/platform/data/fixtures/mini"); }

    QString storedName(const QSqlDatabase &on)
    {
        SqlQuery q(on, QStringLiteral("SELECT NAZWAS FROM S_TYPSPR WHERE TYPSPR='D'"));
        q.exec();
        return q.next() ? q.string(QStringLiteral("NAZWAS")) : QString();
    }
};

TEST_P(RowLockTest, AWriteMeetingARowHeldElsewhereIsRefusedAndTheNextOneGoesThrough)
{
    database().open(kOther);
    const QString before = storedName(db());
    const test::ShortLockWaits shortWaits({kMainConnection});
    const auto rename = [this](const QString &name) {
        SqlQuery q(db(), QStringLiteral("UPDATE S_TYPSPR SET NAZWAS=:N WHERE TYPSPR='D'"));
        q.setParam(QStringLiteral("N"), name);
        q.exec();
    };
    const struct
    {
        const char *name;
        std::function<void()> write;
    } cases[]{
        {"a query in a transaction",
         [&] {
             Transaction tx(db());
             rename(QStringLiteral("A"));
             tx.commit();
         }},
        {"a statement in a transaction",
         [&] {
             Transaction tx(db());
             execSql(db(), QStringLiteral("UPDATE S_TYPSPR SET NAZWAS='A' WHERE TYPSPR='D'"));
             tx.commit();
         }},
        {"a query alone", [&] { rename(QStringLiteral("A")); }},
        {"a statement alone", [&] { execSql(db(), QStringLiteral("DELETE FROM S_TYPSPR WHERE TYPSPR='D'")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            test::HeldWrite held(kOther, kHold);
            ASSERT_TRUE(held.isHeld()) << held.error().toStdString();
            try {
                c.write();
                ADD_FAILURE() << "the write went through a row held elsewhere";
            } catch (const RowLockedError &e) {
                EXPECT_EQ(e.operatorMessage(),
                          QStringLiteral("Dane są właśnie zapisywane na innym stanowisku. Spróbuj ponownie za chwilę."));
                EXPECT_FALSE(e.driverText().isEmpty());
            }
            EXPECT_FALSE(Transaction::isActive(db()));
        }
        EXPECT_EQ(storedName(db()), before) << "nothing of the refused write kept";
        // Released: the same connection writes at once.
        rename(QStringLiteral("A"));
        EXPECT_EQ(storedName(db()), QStringLiteral("A"));
        rename(before);
    }
}

// Work is never cut by the bound: a statement that runs well past the wait limit is stored.
TEST_P(RowLockTest, AStatementThatWorksPastTheBoundIsStored)
{
    const test::ShortLockWaits shortWaits({kMainConnection});
    // A statement that works for 2.5 s, far past the bound, then writes.
    const QString longWrite =
        backend() == Backend::Firebird
            ? QStringLiteral("EXECUTE BLOCK AS DECLARE T0 TIMESTAMP; BEGIN T0 = CAST('NOW' AS TIMESTAMP); "
                             "WHILE (DATEDIFF(MILLISECOND FROM T0 TO CAST('NOW' AS TIMESTAMP)) < 2500) DO T0 = T0; "
                             "UPDATE S_TYPSPR SET NAZWAS='%1' WHERE TYPSPR='D'; END")
            : QStringLiteral("UPDATE S_TYPSPR SET NAZWAS='%1' WHERE TYPSPR='D' AND (WITH RECURSIVE C(X) AS "
                             "(SELECT 1 UNION ALL SELECT X+1 FROM C WHERE X < 3000000) SELECT COUNT(*) FROM C) > 0");
    const struct
    {
        const char *name;
        std::function<void(const QString &)> write;
    } cases[]{
        {"a statement alone", [&](const QString &v) { execSql(db(), longWrite.arg(v)); }},
        {"a query alone",
         [&](const QString &v) {
             SqlQuery q(db(), longWrite.arg(v));
             q.exec();
         }},
        {"a statement in a transaction",
         [&](const QString &v) {
             Transaction tx(db());
             execSql(db(), longWrite.arg(v));
             tx.commit();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString value = QString::fromLatin1(c.name).left(8);
        EXPECT_NO_THROW(c.write(value));
        EXPECT_EQ(storedName(db()), value);
        EXPECT_FALSE(Transaction::isActive(db()));
    }
}

// Another workstation's hold of a row (a no-op update of an owner row) that ends while this one
// waits is no change: the claimed write goes through. A change made meanwhile fails the claim.
TEST_P(RowLockTest, AHoldThatEndsIsAWaitAndAChangeMeanwhileFailsTheClaim)
{
    const QString before = storedName(db());
    const ConnectionSettings settings = database().settings();
    const struct
    {
        const char *name;
        const char *holderSql;
        int rowsClaimed;
        QString stored;
    } cases[]{
        {"a hold", "UPDATE S_TYPSPR SET NAZWAS=NAZWAS WHERE TYPSPR='D'", 1, QStringLiteral("A")},
        {"a change", "UPDATE S_TYPSPR SET NAZWAS='B' WHERE TYPSPR='D'", 0, QStringLiteral("B")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        execSql(db(), QStringLiteral("UPDATE S_TYPSPR SET NAZWAS='%1' WHERE TYPSPR='D'").arg(before));
        std::atomic<bool> held{false};
        QString holderError;
        // The other workstation in a thread of its own: this one's write blocks while it waits.
        std::thread other([&] {
            const QString name = QStringLiteral("HOLDER_THREAD");
            {
                QSqlDatabase hdb = QSqlDatabase::addDatabase(
                    settings.backend == Backend::Sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QIBASE"), name);
                applyConnectionSettings(hdb, settings);
                if (hdb.open()) {
                    const bool begun = settings.backend == Backend::Sqlite
                        ? QSqlQuery(hdb).exec(QStringLiteral("BEGIN IMMEDIATE"))
                        : hdb.transaction();
                    QSqlQuery q(hdb);
                    if (begun && q.exec(QString::fromLatin1(c.holderSql))) {
                        held = true;
                        std::this_thread::sleep_for(std::chrono::milliseconds(700));
                        q.finish();
                        if (!hdb.commit())
                            holderError = hdb.lastError().text();
                    } else {
                        holderError = q.lastError().text();
                        held = true;
                    }
                } else {
                    holderError = hdb.lastError().text();
                    held = true;
                }
            }
            QSqlDatabase::removeDatabase(name);
        });
        while (!held)
            std::this_thread::yield();
        int rows = -1;
        EXPECT_NO_THROW({
            Transaction tx(db());
            SqlQuery q(db(), QStringLiteral("UPDATE S_TYPSPR SET NAZWAS='A' WHERE TYPSPR='D' AND NAZWAS=:READ"));
            q.setParam(QStringLiteral("READ"), before);
            q.exec();
            rows = q.numRowsAffected();
            tx.commit();
        });
        other.join();
        EXPECT_TRUE(holderError.isEmpty()) << holderError.toStdString();
        EXPECT_EQ(rows, c.rowsClaimed);
        EXPECT_EQ(storedName(db()), c.stored);
    }
}

// A commit the server refuses is no success: a statement alone, whose commit is where the
// server does its work (a unique index over values that repeat), fails and leaves nothing open.
TEST_P(RowLockTest, AStatementAloneIsStoredOnlyWhenItsCommitIs)
{
    execSql(db(), QStringLiteral("CREATE TABLE TWICE (A INTEGER)"));
    execSql(db(), QStringLiteral("INSERT INTO TWICE (A) VALUES (1)"));
    execSql(db(), QStringLiteral("INSERT INTO TWICE (A) VALUES (1)"));
    EXPECT_THROW(execSql(db(), QStringLiteral("CREATE UNIQUE INDEX TWICE_A ON TWICE (A)")), DatabaseError);
    EXPECT_FALSE(Transaction::isActive(db()));
    // Nothing was left open: the connection writes at once, and a second try fails the same way.
    execSql(db(), QStringLiteral("INSERT INTO TWICE (A) VALUES (2)"));
    SqlQuery count(db(), QStringLiteral("SELECT COUNT(*) FROM TWICE"));
    EXPECT_EQ(countOf(count), 3);
    EXPECT_THROW(execSql(db(), QStringLiteral("CREATE UNIQUE INDEX TWICE_A ON TWICE (A)")), DatabaseError);
}

// The other's commit is what stands: a write refused while it was open leaves it whole.
TEST_P(RowLockTest, TheHoldersCommitStandsAfterTheRefusal)
{
    database().open(kOther);
    const test::ShortLockWaits shortWaits({kMainConnection});
    test::HeldWrite held(kOther, kHold);
    ASSERT_TRUE(held.isHeld()) << held.error().toStdString();
    EXPECT_THROW(
        {
            Transaction tx(db());
            execSql(db(), QStringLiteral("UPDATE S_TYPSPR SET NAZWAS='A' WHERE TYPSPR='D'"));
            tx.commit();
        },
        RowLockedError);
    ASSERT_TRUE(held.commit());
    EXPECT_EQ(storedName(db()), QStringLiteral("B"));
}

TEST(RowLockText, BusyAndLockTimeOutTextsAreWaitsOtherFailuresAreNot)
{
    EXPECT_TRUE(isLockWaitText(QStringLiteral("database is locked Unable to fetch row")));
    EXPECT_TRUE(isLockWaitText(QStringLiteral("lock time-out on wait transaction")));
    EXPECT_FALSE(isLockWaitText(QStringLiteral("update conflicts with concurrent update")));
    EXPECT_FALSE(isLockWaitText(QStringLiteral("UNIQUE constraint failed: S_TYPSPR.TYPSPR")));
}

PELLAR_ON_BOTH_BACKENDS(RowLockTest);

} // namespace
