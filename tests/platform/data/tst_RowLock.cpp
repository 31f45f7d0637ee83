// A write that meets what another workstation's open transaction holds waits a bounded time, then
// is refused with one sentence; nothing of it is kept and the connection serves the next write.

#include "platform/data/RowLock.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "support/OtherWorkstation.h"
#include "support/TestDatabase.h"

#include <functional>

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
