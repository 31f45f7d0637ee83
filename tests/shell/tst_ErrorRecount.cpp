/*
 * Tests the error recount. RecountMessage turns a RecountCounts into the summary text the user
 * sees. RecountErrors walks a reloaded ReportList, runs the given validator on each current report
 * of the ticked kinds, and then adds the counters left in ZqSPRAWOZD. The fixture seeds reports of
 * one unit and period through addReport, and key() selects exactly that unit and period for
 * ReportList::reload. The fixture tests run on both database backends.
 */
#include "shell/ErrorRecount.h"

#include "platform/data/SqlQuery.h"
#include "support/TestDatabase.h"

#include <QList>
#include <gtest/gtest.h>

using namespace pellar;

TEST(ErrorRecount, MessageTellsTheCounts)
{
    // Positional init of RecountCounts goes in the order recounted, errors, critical, warnings,
    // missing, then the not-checked names, so {2, 5, 1, 3, 1} gives 2 recounted, 5 errors, 1
    // critical, 3 warnings and 1 missing.
    const struct
    {
        RecountCounts counts;
        QString text;
    } cases[] = {
        {RecountCounts{},
         QStringLiteral("Nie przeliczono żadnego sprawozdania.\r\nBrak 0 sprawozdań zaznaczonych typów.")},
        {RecountCounts{0, 0, 0, 0, 2, {}},
         QStringLiteral("Nie przeliczono żadnego sprawozdania.\r\nBrak 2 sprawozdań zaznaczonych typów.")},
        {RecountCounts{2, 5, 1, 3, 1, {}},
         QStringLiteral("Przeliczono 2 sprawozdań i wykryto: \r\n5 błędów, \r\n1 błędów "
                        "krytycznych\r\n3 ostrzeżeń.\r\nBrak 1 sprawozdań zaznaczonych typów.")},
        {RecountCounts{
             1, 0, 0, 0, 0, {QStringLiteral("Rb-27S (Pierwotne)"), QStringLiteral("Rb-28S (Korekta 1)")}},
         QStringLiteral(
             "Przeliczono 1 sprawozdań i wykryto: \r\n0 błędów, \r\n0 błędów krytycznych\r\n0 ostrzeżeń."
             "\r\nNie sprawdzono 2 sprawozdań (nie można było zastosować reguł kontroli):\r\n"
             "Rb-27S (Pierwotne)\r\nRb-28S (Korekta 1)\r\nBrak 0 sprawozdań zaznaczonych typów.")},
    };
    // Case one shows that a zero recount replaces the counts with a single sentence. The last case
    // shows each not-checked name on its own CRLF line, before the closing missing line.
    for (const auto &c : cases)
        EXPECT_EQ(RecountMessage(c.counts), c.text);
}

namespace {
class RecountingList : public test::BothBackendsTest
{
protected:
    QString dataDir() const override { return QStringLiteral(PELLAR_DATA_DIR); }

    // A report of unit 1 in 04/1: header and current-version pointer.
    void addReport(const QString &kind, int version, int subtype = 0)
    {
        // All three counters start at zero. The returned IDSPRAW links the pointer row below to
        // this header.
        const qint64 id = insertReturningKey(
            db(), QStringLiteral("ZqSPRAWOZD"), QStringLiteral("IDSPRAW"),
            {{QStringLiteral("ID_Zq"), 1}, {QStringLiteral("ID_Wom"), 5}, {QStringLiteral("ROK"), QStringLiteral("04")},
             {QStringLiteral("OKRES"), QStringLiteral("1")}, {QStringLiteral("OKRES2"), 0},
             {QStringLiteral("TYPSPR"), kind}, {QStringLiteral("PODTYP"), subtype},
             {QStringLiteral("WERSJA"), version}, {QStringLiteral("COUNTB"), 0}, {QStringLiteral("COUNTO"), 0},
             {QStringLiteral("COUNTI"), 0},
             {QStringLiteral("DAT_SKW"), QDateTime(QDate(2004, 4, 15), QTime(0, 0))}});
        // The unit, period and date are fixed to match key(), so every added report lands in the
        // one list that reload reads.
        SqlQuery q(db(), QStringLiteral("insert into ZqSPRAWAKT (ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, PODTYP, "
                                        "WERSJA, IDSPRAW, DAT_SKW) values (1, 5, '04', '1', 0, :T, :P, :W, :I, :D)"));
        q.setParam(QStringLiteral("D"), QDateTime(QDate(2004, 4, 15), QTime(0, 0)));
        q.setParam(QStringLiteral("T"), kind);
        q.setParam(QStringLiteral("P"), subtype);
        q.setParam(QStringLiteral("W"), version);
        q.setParam(QStringLiteral("I"), id);
        q.exec();
    }

    // Only these four fields are set, and they select the unit and period that addReport writes
    // to.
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
    // The D report has version -1, so it is ticked but counted as missing, not checked. Z is not
    // ticked and is skipped. The two RB30 subtypes are separate reports, which gives three checks.
    addReport(QStringLiteral("D"), -1);
    addReport(QStringLiteral("W"), 0);
    addReport(QStringLiteral("Z"), 1);
    addReport(QStringLiteral("RB30"), 0, 11);
    addReport(QStringLiteral("RB30"), 0, 12);
    ReportList list;
    list.reload(db(), key());

    QList<std::pair<int, QString>> checked;
    // Writes counters onto the checked report as a real check would. RecountErrors then reads
    // COUNTB into errors, COUNTI into critical and COUNTO into warnings, so three checks give 6, 3
    // and 9.
    const ReportValidator validate = [&](int idSpraw, const QString &kind) {
        checked.append({idSpraw, kind});
        SqlQuery q(db(), QStringLiteral("update ZqSPRAWOZD set COUNTB = 2, COUNTI = 1, COUNTO = 3 "
                                        "where IDSPRAW = :I"));
        q.setParam(QStringLiteral("I"), idSpraw);
        q.exec();
        return ValidationOutcome::ErrorsFound;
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

// A check that fails names its report and reason; the other reports and kinds are still checked.
TEST_P(RecountingList, AFailingCheckIsNamedAndTheRecountGoesOn)
{
    addReport(QStringLiteral("D"), 0);
    addReport(QStringLiteral("P"), 0);
    addReport(QStringLiteral("RB31"), 0);
    ReportList list;
    list.reload(db(), key());
    QStringList checked;
    // Throwing for P exercises the failure path. recounted stays at 2 because D and RB31 are still
    // checked after the exception.
    const ReportValidator validate = [&](int, const QString &kind) {
        checked << kind;
        if (kind == QLatin1String("P"))
            throw DatabaseError(QStringLiteral("Brak danych sprawozdania do sprawdzenia."), kind);
        return ValidationOutcome::Clean;
    };
    NullProgress progress;
    RecountCounts counts;
    RecountErrors({QStringLiteral("D"), QStringLiteral("P"), QStringLiteral("RB31")}, list, db(), validate,
                  progress, counts);
    EXPECT_EQ(checked, (QStringList{QStringLiteral("D"), QStringLiteral("P"), QStringLiteral("RB31")}));
    EXPECT_EQ(counts.recounted, 2);
    // A thrown error's entry ends with the version label, a colon and the exception's message.
    ASSERT_EQ(counts.notChecked.size(), 1);
    EXPECT_TRUE(counts.notChecked[0].endsWith(
        QStringLiteral("(Pierwotne): Brak danych sprawozdania do sprawdzenia.")))
        << counts.notChecked[0].toStdString();
}

// A report that could not be checked is named and its old counters are not added as if checked.
TEST_P(RecountingList, AReportThatCouldNotBeCheckedIsNamedNotCounted)
{
    addReport(QStringLiteral("D"), 0);
    addReport(QStringLiteral("W"), 1);
    // Both reports start with old counters of 7, which shows whose totals get added. Only the
    // checked D contributes, even though its outcome is Clean.
    SqlQuery old(db(), QStringLiteral("update ZqSPRAWOZD set COUNTB = 7, COUNTI = 7, COUNTO = 7"));
    old.exec();
    ReportList list;
    list.reload(db(), key());
    const ReportValidator validate = [&](int, const QString &kind) {
        // A NotChecked outcome adds the report to notChecked by its version label with no reason
        // text, and its counters are not summed.
        return kind == QLatin1String("W") ? ValidationOutcome::NotChecked : ValidationOutcome::Clean;
    };
    NullProgress progress;
    RecountCounts counts;
    RecountErrors({QStringLiteral("D"), QStringLiteral("W")}, list, db(), validate, progress, counts);
    EXPECT_EQ(counts.recounted, 1);
    EXPECT_EQ(counts.errors, 7); // the checked one only
    ASSERT_EQ(counts.notChecked.size(), 1);
    EXPECT_TRUE(counts.notChecked[0].endsWith(QStringLiteral("(Korekta 1)"))) << counts.notChecked[0].toStdString();
    EXPECT_TRUE(RecountMessage(counts).contains(QStringLiteral("Nie sprawdzono 1 sprawozdań")));
}

// Instantiates each TEST_P of the fixture once per database backend.
PELLAR_ON_BOTH_BACKENDS(RecountingList);
