#include "shell/ErrorRecount.h"

#include "platform/data/SqlQuery.h"
#include "support/TestDatabase.h"

#include <QList>
#include <gtest/gtest.h>

using namespace pellar;

TEST(ErrorRecount, MessageTellsTheCounts)
{
    RecountCounts none;
    none.missing = 0;
    EXPECT_EQ(RecountMessage(none),
              QStringLiteral("Nie przeliczono żadnego sprawozdania.\r\nBrak 0 sprawozdań zaznaczonych typów."));
    RecountCounts some{2, 5, 1, 3, 1};
    EXPECT_EQ(RecountMessage(some), QStringLiteral("Przeliczono 2 sprawozdań i wykryto: \r\n5 błędów, \r\n1 błędów "
                                                   "krytycznych\r\n3 ostrzeżeń.\r\nBrak 1 sprawozdań zaznaczonych typów."));
}

namespace {
class RecountingList : public test::BothBackendsTest
{
protected:
    QString dataDir() const override { return QStringLiteral(PELLAR_DATA_DIR); }

    // A report of unit 1 in 04/1: header and current-version pointer.
    void addReport(const QString &kind, int version, int subtype = 0)
    {
        const qint64 id = insertReturningKey(
            db(), QStringLiteral("ZqSPRAWOZD"), QStringLiteral("IDSPRAW"),
            {{QStringLiteral("ID_Zq"), 1}, {QStringLiteral("ID_Wom"), 5}, {QStringLiteral("ROK"), QStringLiteral("04")},
             {QStringLiteral("OKRES"), QStringLiteral("1")}, {QStringLiteral("OKRES2"), 0},
             {QStringLiteral("TYPSPR"), kind}, {QStringLiteral("PODTYP"), subtype},
             {QStringLiteral("WERSJA"), version}, {QStringLiteral("COUNTB"), 0}, {QStringLiteral("COUNTO"), 0},
             {QStringLiteral("COUNTI"), 0},
             {QStringLiteral("DAT_SKW"), QDateTime(QDate(2004, 4, 15), QTime(0, 0))}});
        SqlQuery q(db(), QStringLiteral("insert into ZqSPRAWAKT (ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, PODTYP, "
                                        "WERSJA, IDSPRAW, DAT_SKW) values (1, 5, '04', '1', 0, :T, :P, :W, :I, :D)"));
        q.setParam(QStringLiteral("D"), QDateTime(QDate(2004, 4, 15), QTime(0, 0)));
        q.setParam(QStringLiteral("T"), kind);
        q.setParam(QStringLiteral("P"), subtype);
        q.setParam(QStringLiteral("W"), version);
        q.setParam(QStringLiteral("I"), id);
        q.exec();
    }

    ReportListKey key() const
    {
        ReportListKey k;
        k.idZq = 1;
        k.idWom = 5;
        k.rok = QStringLiteral("04");
        k.okres = QStringLiteral("1");
        return k;
    }
};
} // namespace

TEST_P(RecountingList, ChecksTheTickedKindsAndCountsPlannedReportsAsMissing)
{
    addReport(QStringLiteral("D"), -1);
    addReport(QStringLiteral("W"), 0);
    addReport(QStringLiteral("Z"), 1);
    addReport(QStringLiteral("RB30"), 0, 11);
    addReport(QStringLiteral("RB30"), 0, 12);
    ReportList list;
    list.reload(db(), key());

    QList<std::pair<int, QString>> checked;
    const ReportValidator validate = [&](int idSpraw, const QString &kind) {
        checked.append({idSpraw, kind});
        SqlQuery q(db(), QStringLiteral("update ZqSPRAWOZD set COUNTB = 2, COUNTI = 1, COUNTO = 3 "
                                        "where IDSPRAW = :I"));
        q.setParam(QStringLiteral("I"), idSpraw);
        q.exec();
    };
    NullProgress progress;
    RecountCounts counts;
    RecountErrors({QStringLiteral("D"), QStringLiteral("W"), QStringLiteral("RB30")}, list, db(), validate, progress,
                  counts);
    ASSERT_EQ(checked.size(), 3);
    EXPECT_EQ(checked[0].second, QStringLiteral("W"));
    EXPECT_EQ(checked[1].second, QStringLiteral("RB30"));
    EXPECT_EQ(counts.recounted, 3);
    EXPECT_EQ(counts.missing, 1);
    EXPECT_EQ(counts.errors, 6);
    EXPECT_EQ(counts.critical, 3);
    EXPECT_EQ(counts.warnings, 9);
    EXPECT_TRUE(RecountMessage(counts).endsWith(QStringLiteral("Brak 1 sprawozdań zaznaczonych typów.")));
}

TEST_P(RecountingList, AFailingCheckKeepsTheCountsReached)
{
    addReport(QStringLiteral("D"), 0);
    addReport(QStringLiteral("W"), 0);
    ReportList list;
    list.reload(db(), key());
    int calls = 0;
    const ReportValidator validate = [&](int, const QString &kind) {
        ++calls;
        if (kind == QLatin1String("W"))
            throw std::runtime_error("rule script failed");
    };
    NullProgress progress;
    RecountCounts counts;
    EXPECT_THROW(RecountErrors({QStringLiteral("D"), QStringLiteral("W")}, list, db(), validate, progress, counts),
                 std::runtime_error);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(counts.recounted, 1);
}

PELLAR_ON_BOTH_BACKENDS(RecountingList);
