/*
 * Tests that bindPeriodKey fills each named parameter a query text contains from a PeriodKey or a
 * Period, and that PeriodKey keeps its parts and compares by all of them. Fixture tests open an
 * in-memory SQLite connection and read the bound values back by selecting the parameters
 * themselves.
 */
#include "shell/PeriodKey.h"

#include <QSqlDatabase>

#include <gtest/gtest.h>

using namespace pellar;

namespace {

class PeriodKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A named connection keeps the test from replacing the default one; TearDown removes it by
        // the same name.
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("PeriodKeyTest"));
        m_db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(m_db.open());
    }
    void TearDown() override
    {
        m_db.close();
        // The handle is dropped before removeDatabase, because Qt warns while a QSqlDatabase still
        // refers to the connection.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("PeriodKeyTest"));
    }

    // The values the query's parameters hold, read back through the database.
    QStringList bound(SqlQuery &q)
    {
        // Selecting bare placeholders turns each parameter into a result column; a null shows as
        // "NULL" so an unbound parameter differs from empty text, and a query with no row gives an
        // empty list.
        q.exec();
        QStringList values;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        return values;
    }

    QSqlDatabase m_db;
};

TEST_F(PeriodKeyTest, KeyBindsEveryColumnTheTextNames)
{
    // The expected row shows the order: ID_Wom 7, ID_Zq 42, ROK "24", OKRES "4", OKRES2 2; the
    // shuffled select proves binding is by name.
    const PeriodKey key(7, 42, QStringLiteral("24"), QStringLiteral("4"), 2);
    SqlQuery all(m_db, QStringLiteral("SELECT :OKRES2, :ID_Zq, :ROK, :ID_Wom, :OKRES"));
    bindPeriodKey(all, key);
    EXPECT_EQ(bound(all), (QStringList{"2", "42", "24", "7", "4"}));

    // A text without the sub-period or the unit takes the rest and throws for nothing.
    SqlQuery some(m_db, QStringLiteral("SELECT :ROK, :OKRES, :ID_Wom"));
    bindPeriodKey(some, key);
    EXPECT_EQ(bound(some), (QStringList{"24", "4", "7"}));
}

TEST_F(PeriodKeyTest, PeriodLeavesTheUnitToTheCaller)
{
    SqlQuery q(m_db, QStringLiteral("SELECT :ID_Wom, :ROK, :OKRES, :OKRES2"));
    q.setParam(QStringLiteral("ID_Wom"), 9);
    bindPeriodKey(q, Period(QStringLiteral("25"), QStringLiteral("A")));
    // A Period sets only ROK, OKRES and OKRES2, which reads 0 when no sub-period was given, so
    // ID_Wom keeps its 9.
    EXPECT_EQ(bound(q), (QStringList{"9", "25", "A", "0"}));
}

TEST(PeriodKey, PartsAndEquality)
{
    // Equality covers the second id and the sub-period as well as the year and code.
    const PeriodKey key(1, 2, Period(QStringLiteral("24"), QStringLiteral("R"), 1));
    EXPECT_EQ(key.period(), Period(QStringLiteral("24"), QStringLiteral("R"), 1));
    EXPECT_EQ(key, PeriodKey(1, 2, QStringLiteral("24"), QStringLiteral("R"), 1));
    EXPECT_NE(key, PeriodKey(1, 3, QStringLiteral("24"), QStringLiteral("R"), 1));
    EXPECT_NE(key, PeriodKey(1, 2, QStringLiteral("24"), QStringLiteral("R"), 0));
}

} // namespace
