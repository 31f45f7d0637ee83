// Roundings of balance amounts to whole złoty and thousands, in 64 bits, and the copy of the rows
// of a period into a memory table.

#include "core/BalanceShared.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlQuery.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pellar;
using namespace pellar::test;

namespace {

// An input amount with its expected whole-złoty and thousands roundings.
struct RoundCase
{
    double x;
    qint64 zl, thousands;
};

// Thousands round from the already rounded złoty: 1499.5 becomes 1500, then 1.5, then 2, while
// 1499.4 becomes 1499, then 1.499, then 1. The ±2500000000 cases lie outside the 32-bit range.
TEST(BalanceShared, RoundingHalvesAwayFromZero)
{
    const RoundCase cases[] = {
        {2.5, 3, 0},
        {-2.5, -3, 0},
        {3.5, 4, 0},
        {0.5, 1, 0},
        {2.4999, 2, 0},
        {-0.4, 0, 0},
        {-1.5, -2, 0},
        {1.5, 2, 0},
        {2.5000001, 3, 0},
        {2.4999999, 2, 0},
        {1499.5, 1500, 2},
        {1499.4, 1499, 1},
        {-2500, -2500, -3},
        {500, 500, 1},
        {-500, -500, -1},
        {499.5, 500, 1},
        {1234.56, 1235, 1},
        {2500000000.0, 2500000000LL, 2500000},
        {-2500000000.0, -2500000000LL, -2500000},
    };
    for (const RoundCase &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(RoundPL(c.x), c.zl);
        EXPECT_EQ(RoundThousands(c.x), c.thousands);
        // Values with fractions of a grosz, such as 2.4999, are checked on the double overloads
        // only.
        if (std::fmod(c.x * 100, 1.0) != 0)
            continue; // amounts are kept to the grosz
        const auto m = Money::fromDouble(c.x);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(RoundPL(*m), c.zl);
        EXPECT_EQ(RoundThousands(*m), c.thousands);
    }
}

class CopyValidRowsTest : public BothBackendsTest
{
};

// The period runs from 2003-10-01 to 2003-12-31. Only "cały" covers all of it: "od połowy" starts
// after it begins, "do połowy" ends before it ends, and "odwrócony" ends before it starts.
TEST_P(CopyValidRowsTest, KeepsRowsValidThroughThePeriod)
{
    execSql(db(),
            QStringLiteral("CREATE TABLE T (ROK VARCHAR(2), NAZWA VARCHAR(20), DPOCZ DATE, DKON DATE)"));
    const char *rows[][3] = {{"cały", "2003-01-01", "2080-12-31"},
                             {"od połowy", "2003-11-15", "2080-12-31"},
                             {"do połowy", "2003-01-01", "2003-11-15"},
                             {"odwrócony", "2004-01-01", "2003-01-01"}};
    for (const auto &r : rows) {
        SqlQuery ins(db(), QStringLiteral("INSERT INTO T VALUES ('03', :N, :A, :B)"));
        ins.setParam(QStringLiteral("N"), QString::fromUtf8(r[0]));
        ins.setParam(QStringLiteral("A"), QDate::fromString(QLatin1String(r[1]), Qt::ISODate));
        ins.setParam(QStringLiteral("B"), QDate::fromString(QLatin1String(r[2]), Qt::ISODate));
        ins.exec();
    }
    MemTable t;
    t.addField(QStringLiteral("ROK"), FieldType::String, 2);
    t.addField(QStringLiteral("NAZWA"), FieldType::String, 20);
    t.addField(QStringLiteral("DPOCZ"), FieldType::Date);
    t.addField(QStringLiteral("DKON"), FieldType::Date);
    // t is not emptied between passes, yet the second pass expects 4 rows, not 5.
    for (bool validOnly : {true, false}) {
        SqlQuery q(db(), QStringLiteral("SELECT * FROM T WHERE ROK=:Rok ORDER BY NAZWA"));
        CopyValidRows(q, t, QStringLiteral("03"), validOnly, 1, QStringLiteral("4"), QDate(2003, 10, 1),
                      QDate(2003, 12, 31));
        EXPECT_EQ(t.recordCount(), validOnly ? 1 : 4);
        if (validOnly) {
            EXPECT_EQ(t.fieldByName(QStringLiteral("NAZWA")).asString(), QStringLiteral("cały"));
        }
    }
    // An empty table copies nothing.
    t.emptyTable();
    // An emptied memory table is copied into T, whose four inserted rows must remain.
    CopyMemoryTableToTable(t, db(), QStringLiteral("T"), {QStringLiteral("ROK"), QStringLiteral("NAZWA")});
    SqlQuery n(db(), QStringLiteral("SELECT COUNT(*) FROM T"));
    n.exec();
    ASSERT_TRUE(n.next());
    EXPECT_EQ(n.value(0).toInt(), 4);
}

} // namespace

// Runs CopyValidRowsTest once on each back end.
PELLAR_ON_BOTH_BACKENDS(CopyValidRowsTest);
