// The income and expenditure store: rows and chapter sums loaded and saved by column name,
// duplicate paragraphs, the control sum to the grosz, and a save that fails half-way.

#include "StoreFixture.h"

#include "core/dmSprawZq_DW.h"

using namespace pellar;
using namespace pellar::test;

namespace {

// Tests TdtmSprawZq_DW against a database: IncomeExpenditureStoreTest opens a report of a given
// kind as version 0, then writes rows straight into the tables with insertRow, or appends them to
// the store's in-memory tables with append and saves through the store. stored renders the rows of
// a report as text, so a failed save can be compared with the state before it. Position rows are
// STATUS '0'; chapter sums come back from STATUS '1' rows of the row table and from the SUM table.
// Each Row holds one position's classification and its first amount in grosze.
struct Row
{
    // A null par4 leaves PAR4 unset in memory and binds NULL when inserted directly.
    const char *dzial, *rozdz, *par, *par4;
    qint64 amount; // grosze, in the first amount column
};

class IncomeExpenditureStoreTest : public IncomeStoreTest
{
protected:
    // Unlike openFirstVersion this sets WERSJA to 0 unconditionally, and expects exactly one
    // header for the kind.
    int openReport(const QString &kind)
    {
        EXPECT_EQ(store->LoadReportHeaders(kind), 1);
        MemTable &h = store->MemSprawozd();
        h.edit();
        h.fieldByName(QStringLiteral("WERSJA")).setValue(0);
        h.post();
        EXPECT_TRUE(store->SaveReportHeaders());
        return h.fieldByName(QStringLiteral("IDSPRAW")).asInteger();
    }
    // Writes past the store, so the tests can store what the store itself would not write; STATUS
    // "1" makes the row a chapter sum row.
    void insertRow(const QString &table, int id, const Row &r, const char *status = "0")
    {
        SqlQuery q(db(), QStringLiteral("INSERT INTO %1 (IDSPRAW,DZIAL,ROZDZIAL,STATUS,PAR,PAR4,R1) VALUES "
                                        "(:IDSPRAW,:DZIAL,:ROZDZIAL,:STATUS,:PAR,:PAR4,:R1)")
                             .arg(table));
        q.setParam(QStringLiteral("IDSPRAW"), id);
        q.setParam(QStringLiteral("DZIAL"), QString::fromLatin1(r.dzial));
        q.setParam(QStringLiteral("ROZDZIAL"), QString::fromLatin1(r.rozdz));
        q.setParam(QStringLiteral("STATUS"), QString::fromLatin1(status));
        q.setParam(QStringLiteral("PAR"), QString::fromLatin1(r.par));
        q.setParam(QStringLiteral("PAR4"), r.par4 ? QVariant(QString::fromLatin1(r.par4)) : QVariant());
        // The amount is bound as Money, so 500 grosze goes in as 5.00.
        q.setParam(QStringLiteral("R1"), QVariant::fromValue(Money::fromGrosze(r.amount)));
        q.exec();
    }
    // Goes through the MemTable, so post runs the store's checks; a duplicate classification
    // throws there, as DuplicatePositionsLoadRenamedOrAreLeftOut shows.
    void append(MemTable &t, const Row &r)
    {
        t.append();
        t.fieldByName(QStringLiteral("DZIAL")).setValue(r.dzial);
        t.fieldByName(QStringLiteral("ROZDZIAL")).setValue(r.rozdz);
        t.fieldByName(QStringLiteral("PAR")).setValue(r.par);
        if (r.par4)
            t.fieldByName(QStringLiteral("PAR4")).setValue(r.par4);
        t.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(r.amount));
        t.post();
    }
    // Every stored row of the report as text, for before/after comparisons.
    QStringList stored(const QString &table, int id)
    {
        // ORDER BY 1 orders by the first column, and each row's values are joined with '|'.
        SqlQuery q(db(), QStringLiteral("SELECT * FROM %1 WHERE IDSPRAW=:IDSPRAW ORDER BY 1").arg(table));
        q.setParam(QStringLiteral("IDSPRAW"), id);
        q.exec();
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }
};

} // namespace

TEST(IncomeExpenditureStore, DuplicateParagraphsAreRenamed)
{
    // A suffix is incremented: 401_1 gives 401_2 and 401_99 gives 401_100. A bare paragraph keeps
    // at most its first three characters before _1, so 4010 gives 401_1 and 40 gives 40_1.
    EXPECT_EQ(TdtmSprawZq_DW::RenamedParagraph(QStringLiteral("401")), QStringLiteral("401_1"));
    EXPECT_EQ(TdtmSprawZq_DW::RenamedParagraph(QStringLiteral("401_1")), QStringLiteral("401_2"));
    EXPECT_EQ(TdtmSprawZq_DW::RenamedParagraph(QStringLiteral("401_99")), QStringLiteral("401_100"));
    EXPECT_EQ(TdtmSprawZq_DW::RenamedParagraph(QStringLiteral("4010")), QStringLiteral("401_1"));
    EXPECT_EQ(TdtmSprawZq_DW::RenamedParagraph(QStringLiteral("40")), QStringLiteral("40_1"));
}

TEST_P(IncomeExpenditureStoreTest, ExpenditureReportRoundTripsWithItsChapterSums)
{
    const int id = openReport(QStringLiteral("W"));
    MemTable &rows = store->MemW2();
    // The first row gets R10 20.50 and a remark as well; the second only 0.03 in R1.
    append(rows, {"801", "80101", "401", "0", 1000});
    rows.edit();
    rows.fieldByName(QStringLiteral("R10")).setValue(Money::fromGrosze(2050));
    rows.fieldByName(QStringLiteral("UWAGI")).setValue(QStringLiteral("uwaga"));
    rows.post();
    append(rows, {"801", "80101", "411", "0", 3});
    MemTable &sums = store->MemW2Sum();
    ASSERT_EQ(sums.recordCount(), 0);
    // The sum is entered with both sides: PAR 1234 with R1 10.03 and APAR 1694 with AR1 10.03.
    sums.append();
    EXPECT_EQ(sums.fieldByName(QStringLiteral("PAR")).asString(),
              QStringLiteral("0")); // after-insert defaults
    EXPECT_EQ(sums.fieldByName(QStringLiteral("R12")).asMoney(), Money());
    sums.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("1234"));
    sums.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(1003));
    sums.fieldByName(QStringLiteral("APAR")).setValue(QStringLiteral("1694"));
    sums.fieldByName(QStringLiteral("AR1")).setValue(Money::fromGrosze(1003));
    sums.post();
    ASSERT_TRUE(store->SaveCurrentReport(QStringLiteral("W"), true));
    // 10.00 + 20.50 + 0.03 + the entered sum 10.03; computed sums and control numbers do not count.
    EXPECT_EQ(store->SumaKontrolna(), Money::fromGrosze(1000 + 2050 + 3 + 1003));
    EXPECT_EQ(count(QStringLiteral("ZqW2"), id), 3);
    // Three stored rows are two positions and the STATUS '1' row of the sum, which carries the
    // REGON.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT REGON FROM ZqW2 WHERE IDSPRAW=:ID AND STATUS='1'"), id).toString(),
        QStringLiteral("123456785"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT KWARTAL FROM ZqW2SUM WHERE IDSPRAW=:ID"), id).toString(),
              QStringLiteral("1"));

    // Reloading puts the sum back into MemW2Sum, not MemW2, which again has two rows with JESTU
    // 'U', STATUS '0' and ROK '24'.
    ASSERT_TRUE(store->LoadCurrentReport(QStringLiteral("W")));
    ASSERT_EQ(rows.recordCount(), 2);
    rows.first();
    EXPECT_EQ(rows.fieldByName(QStringLiteral("PAR")).asString(), QStringLiteral("401"));
    EXPECT_EQ(rows.fieldByName(QStringLiteral("R10")).asMoney(), Money::fromGrosze(2050));
    EXPECT_EQ(rows.fieldByName(QStringLiteral("JESTU")).asString(), QStringLiteral("U"));
    EXPECT_EQ(rows.fieldByName(QStringLiteral("STATUS")).asString(), QStringLiteral("0"));
    EXPECT_EQ(rows.fieldByName(QStringLiteral("ROK")).asString(), QStringLiteral("24"));
    ASSERT_EQ(sums.recordCount(), 1);
    EXPECT_EQ(sums.fieldByName(QStringLiteral("PAR")).asString(), QStringLiteral("1234"));
    EXPECT_EQ(sums.fieldByName(QStringLiteral("R1")).asMoney(), Money::fromGrosze(1003));
    EXPECT_EQ(sums.fieldByName(QStringLiteral("APAR")).asString(), QStringLiteral("1694"));
    EXPECT_EQ(sums.fieldByName(QStringLiteral("AR1")).asMoney(), Money::fromGrosze(1003));
    EXPECT_EQ(store->DuplicateMode(), 1);

    // A save with false computes no control sum, so SumaKontrolna is empty.
    ASSERT_TRUE(store->SaveCurrentReport(QStringLiteral("W"), false));
    EXPECT_EQ(store->SumaKontrolna(), Money());
}

// A remark belongs to its row alone: the rows written after it carry none.
TEST_P(IncomeExpenditureStoreTest, ARemarkIsStoredOnItsOwnRowOnly)
{
    for (const QString &kind : {QStringLiteral("D"), QStringLiteral("W")}) {
        SCOPED_TRACE(kind.toStdString());
        const int id = openReport(kind);
        MemTable &rows = kind == QLatin1String("W") ? store->MemW2() : store->MemD2();
        append(rows, {"801", "80101", "401", "0", 100});
        rows.edit();
        rows.fieldByName(QStringLiteral("UWAGI")).setValue(QStringLiteral("Uwaga 401"));
        rows.post();
        append(rows, {"801", "80101", "402", "0", 200});
        append(rows, {"801", "80101", "403", "0", 300});
        ASSERT_TRUE(store->SaveCurrentReport(kind, false));
        // The table name is built from the kind, giving ZqD2 or ZqW2.
        SqlQuery q(db(), QStringLiteral("SELECT PAR, UWAGI FROM Zq") + kind +
                             QStringLiteral("2 WHERE IDSPRAW=:ID AND STATUS='0' ORDER BY PAR"));
        q.setParam(QStringLiteral("ID"), id);
        q.exec();
        QStringList stored;
        while (q.next())
            stored << q.string(QStringLiteral("PAR")) + QLatin1Char('=') + q.string(QStringLiteral("UWAGI"));
        // Only the first position carries the remark; the later rows store an empty one.
        EXPECT_EQ(stored, (QStringList{QStringLiteral("401=Uwaga 401"), QStringLiteral("402="),
                                       QStringLiteral("403=")}));
        ASSERT_TRUE(store->LoadCurrentReport(kind));
        QStringList loaded;
        for (rows.first(); !rows.eof(); rows.next())
            loaded << rows.fieldByName(QStringLiteral("PAR")).asString() + QLatin1Char('=') +
                          rows.fieldByName(QStringLiteral("UWAGI")).asString();
        // Loading gives back the same pairs in the same order.
        EXPECT_EQ(loaded, stored);
    }
}

// Plans are round figures: 100 000,00 and 12 000 000,00 are read back, approved and corrected
// whole on both back ends.
TEST_P(IncomeExpenditureStoreTest, RoundAmountsReadBackAndGoIntoTheCorrection)
{
    // 10000000 grosze is 100 000,00 and 1200000000 is 12 000 000,00; the negative row and the one
    // grosz over check sign and the last digit.
    const Row rows[] = {{"756", "75615", "031", nullptr, 10000000},
                        {"801", "80101", "092", nullptr, 1200000000},
                        {"852", "85219", "083", nullptr, -10000000},
                        {"900", "90001", "069", nullptr, 10000001}};
    const int id = openReport(QStringLiteral("D"));
    for (const Row &r : rows)
        append(store->MemD2(), r);
    ASSERT_TRUE(store->SaveCurrentReport(QStringLiteral("D"), true));
    ASSERT_TRUE(store->CloseCurrentReport());

    // Version 0 has one header, its correction makes two, so the count is version + 1.
    auto expectRows = [&](int version) {
        ASSERT_EQ(store->LoadReportHeaders(QStringLiteral("D")), version + 1);
        ASSERT_TRUE(store->LoadCurrentReport(QStringLiteral("D")));
        EXPECT_TRUE(store->RowsReadWhole());
        MemTable &t = store->MemD2();
        ASSERT_EQ(t.recordCount(), int(std::size(rows)));
        for (const Row &r : rows) {
            ASSERT_TRUE(t.locate(QStringLiteral("PAR"), QString::fromLatin1(r.par))) << r.par;
            EXPECT_EQ(t.fieldByName(QStringLiteral("R1")).asMoney(), Money::fromGrosze(r.amount)) << r.par;
        }
    };
    expectRows(0);
    const int correction = store->CreateCorrectionVersion(QStringLiteral("D"));
    ASSERT_GT(correction, 0);
    EXPECT_EQ(stored(QStringLiteral("ZqD2"), correction).size(), int(std::size(rows)));
    SqlQuery total(db(), QStringLiteral("SELECT SUM(R1) AS S FROM ZqD2 WHERE IDSPRAW=:ID"));
    total.setParam(QStringLiteral("ID"), correction);
    total.exec();
    ASSERT_TRUE(total.next());
    // 10000000 + 1200000000 - 10000000 + 10000001 = 1210000001 grosze in the correction's rows.
    EXPECT_EQ(total.grosze(QStringLiteral("S")), 10000000 + 1200000000 - 10000000 + 10000001);
    expectRows(1);
    // The first version keeps its four rows after the correction is made.
    EXPECT_EQ(stored(QStringLiteral("ZqD2"), id).size(), int(std::size(rows)));
}

// The largest amount an operator may type, and the smallest, are stored and read back to the grosz.
TEST_P(IncomeExpenditureStoreTest, LargestTypedAmountsReadBackExactly)
{
    // The largest amount and its negative, plus one grosz below, must survive save, approval and
    // reload unchanged.
    const qint64 largest = kLargestTypedAmount.grosze();
    const Row rows[] = {{"756", "75615", "031", nullptr, largest},
                        {"801", "80101", "092", nullptr, -largest},
                        {"852", "85219", "083", nullptr, largest - 1}};
    openReport(QStringLiteral("D"));
    for (const Row &r : rows)
        append(store->MemD2(), r);
    ASSERT_TRUE(store->SaveCurrentReport(QStringLiteral("D"), true));
    ASSERT_TRUE(store->CloseCurrentReport());
    ASSERT_EQ(store->LoadReportHeaders(QStringLiteral("D")), 1);
    ASSERT_TRUE(store->LoadCurrentReport(QStringLiteral("D")));
    MemTable &t = store->MemD2();
    ASSERT_EQ(t.recordCount(), int(std::size(rows)));
    for (const Row &r : rows) {
        ASSERT_TRUE(t.locate(QStringLiteral("PAR"), QString::fromLatin1(r.par))) << r.par;
        EXPECT_EQ(t.fieldByName(QStringLiteral("R1")).asMoney(), Money::fromGrosze(r.amount)) << r.par;
    }
}

// Rows that cannot all be read are shown, never saved, corrected or approved from.
TEST_P(IncomeExpenditureStoreTest, ARowThatCannotBeReadStopsEveryWriteFromTheRest)
{
    // The Firebird server refuses text in the amount column, so the unreadable row cannot be set
    // up there.
    if (backend() == Backend::Firebird)
        GTEST_SKIP() << "the server keeps only numbers in an amount column";
    const int id = openReport(QStringLiteral("D"));
    insertRow(QStringLiteral("ZqD2"), id, {"010", "01010", "001", nullptr, 500});
    insertRow(QStringLiteral("ZqD2"), id, {"756", "75615", "031", nullptr, 10000000});
    // Text in R1 makes this row unreadable while the other row stays readable.
    execSql(db(), QStringLiteral("UPDATE ZqD2 SET R1='sto tysięcy' WHERE PAR='031'"));
    const QStringList before = stored(QStringLiteral("ZqD2"), id);

    clearMessages();
    // The load fails, RowsReadWhole is false, and the message names the report as one that can
    // only be viewed.
    EXPECT_FALSE(store->LoadCurrentReport(QStringLiteral("D")));
    EXPECT_FALSE(store->RowsReadWhole());
    EXPECT_TRUE(messages().join(QLatin1Char('|')).contains(QStringLiteral("można tylko przeglądać")))
        << messages().join(QLatin1Char('|')).toStdString();
    // Save and close are refused, and the stored rows and DATAZAK are untouched.
    EXPECT_FALSE(store->SaveCurrentReport(QStringLiteral("D"), false));
    EXPECT_TRUE(messages().join(QLatin1Char('|')).contains(QStringLiteral("nie zostały odczytane w całości")));
    EXPECT_FALSE(store->CloseCurrentReport());
    EXPECT_EQ(stored(QStringLiteral("ZqD2"), id), before);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT DATAZAK FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id).isNull());

    // A DATAZAK makes the version closed, so a correction could be made from it; it is refused
    // while rows are unread, and no header is added.
    execSql(db(), QStringLiteral("UPDATE ZqSPRAWOZD SET DATAZAK='2024-04-10' WHERE IDSPRAW=%1").arg(id));
    ASSERT_EQ(store->LoadReportHeaders(QStringLiteral("D")), 1);
    EXPECT_FALSE(store->LoadCurrentReport(QStringLiteral("D")));
    EXPECT_EQ(store->CreateCorrectionVersion(QStringLiteral("D")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD")).toInt(), 1);

    // Read whole again once the row is mended.
    execSql(db(), QStringLiteral("UPDATE ZqD2 SET R1=100000 WHERE PAR='031'"));
    // With the amount mended the same load succeeds and RowsReadWhole is true again.
    ASSERT_TRUE(store->LoadCurrentReport(QStringLiteral("D")));
    EXPECT_TRUE(store->RowsReadWhole());
}

TEST_P(IncomeExpenditureStoreTest, ControlSumIsExactToTheGrosz)
{
    openReport(QStringLiteral("D"));
    // Amounts whose binary sum drifts: ten times 0.10 plus 0.20 is 1.20.
    for (int i = 0; i < 10; ++i)
        append(store->MemD2(), {"010", "01010", QByteArray::number(i + 1).constData(), nullptr, 10});
    // Ten rows of 0.10 and one of 0.20 must give exactly 120 grosze, 10 × 10 + 20.
    append(store->MemD2(), {"010", "01010", "020", nullptr, 20});
    ASSERT_TRUE(store->SaveCurrentReport(QStringLiteral("D"), true));
    EXPECT_EQ(store->SumaKontrolna(), Money::fromGrosze(120));
}

TEST_P(IncomeExpenditureStoreTest, ChaptersWithOnlyOneSideOfTheirSums)
{
    const int id = openReport(QStringLiteral("D"));
    // A chapter with only the PAR/R1 side, given as a STATUS '1' row of ZqD2.
    insertRow(QStringLiteral("ZqD2"), id, {"010", "01010", "77", nullptr, 500}, "1");
    // A chapter with only the APAR/AR1 side, given in ZqD2SUM; the 7 is read as 700 grosze.
    exec(QStringLiteral(
             "INSERT INTO ZqD2SUM (IDSPRAW,DZIAL,ROZDZIAL,STATUS,APAR,AR1) VALUES (%1,'020','02001','1','5',"
             "7)")
             .arg(id));
    ASSERT_TRUE(store->LoadReport(QStringLiteral("D"), id));
    MemTable &sums = store->MemD2Sum();
    // The master link is switched off so both chapters' sums are visible at once, and is switched
    // back on at the end.
    sums.setMasterLinkActive(false);
    ASSERT_EQ(sums.recordCount(), 2);
    ASSERT_TRUE(sums.locate(QStringLiteral("DZIAL;ROZDZIAL"),
                            QVariantList{QStringLiteral("010"), QStringLiteral("01010")}));
    EXPECT_EQ(sums.fieldByName(QStringLiteral("PAR")).asString(), QStringLiteral("77"));
    EXPECT_EQ(sums.fieldByName(QStringLiteral("R1")).asMoney(), Money::fromGrosze(500));
    EXPECT_TRUE(sums.fieldByName(QStringLiteral("APAR")).isNull());
    ASSERT_TRUE(sums.locate(QStringLiteral("DZIAL;ROZDZIAL"),
                            QVariantList{QStringLiteral("020"), QStringLiteral("02001")}));
    // The missing side loads as PAR '0' and an empty R1, like a newly appended sum.
    EXPECT_EQ(sums.fieldByName(QStringLiteral("PAR")).asString(), QStringLiteral("0"));
    EXPECT_EQ(sums.fieldByName(QStringLiteral("R1")).asMoney(), Money());
    EXPECT_EQ(sums.fieldByName(QStringLiteral("AR1")).asMoney(), Money::fromGrosze(700));
    sums.setMasterLinkActive(true);
}

TEST_P(IncomeExpenditureStoreTest, DuplicatePositionsLoadRenamedOrAreLeftOut)
{
    const int id = openReport(QStringLiteral("D"));
    // Three rows with the same classification and paragraph 401 load as 401, 401_1 and 401_2.
    for (int i = 0; i < 3; ++i)
        insertRow(QStringLiteral("ZqD2"), id, {"010", "01010", "401", "0", 100 + i});
    // Two rows with paragraph 402_999 load as one, so the second is left out and four rows remain.
    insertRow(QStringLiteral("ZqD2"), id, {"010", "01010", "402_999", "0", 1});
    insertRow(QStringLiteral("ZqD2"), id, {"010", "01010", "402_999", "0", 2});
    ASSERT_TRUE(store->LoadReport(QStringLiteral("D"), id));
    EXPECT_TRUE(store->DuplicatesRenamed());
    MemTable &rows = store->MemD2();
    QStringList pars;
    for (rows.first(); !rows.eof(); rows.next())
        pars << rows.fieldByName(QStringLiteral("PAR")).asString();
    EXPECT_EQ(pars, (QStringList{QStringLiteral("401"), QStringLiteral("401_1"), QStringLiteral("401_2"),
                                 QStringLiteral("402_999")}));

    // Typed by the operator after loading: the message, and the row is not posted.
    clearMessages();
    // A duplicate typed after loading throws OperationAborted from post with the duplicate
    // message, and cancel drops the pending row.
    EXPECT_THROW(append(rows, {"010", "01010", "401", "0", 5}), OperationAborted);
    EXPECT_EQ(messages(), QStringList{kDuplicateClassification});
    rows.cancel();
    EXPECT_EQ(rows.recordCount(), 4);
}

TEST_P(IncomeExpenditureStoreTest, ForeignKindLoadsAndWritesNothing)
{
    const int id = openReport(QStringLiteral("D"));
    // The income store neither loads nor saves kind Z, and does so without any message.
    EXPECT_FALSE(store->LoadReport(QStringLiteral("Z"), id));
    EXPECT_FALSE(store->SaveReport(
        QStringLiteral("Z"), id, PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("1"), 0), true));
    EXPECT_EQ(store->SumaKontrolna(), Money());
    EXPECT_TRUE(messages().isEmpty());
}

TEST_P(IncomeExpenditureStoreTest, SaveThatFailsHalfWayLeavesTheStoredReportAsItWas)
{
    const int id = openReport(QStringLiteral("W"));
    // Two positions and one sum with only APAR make three stored ZqW2 rows before the failing
    // save.
    append(store->MemW2(), {"801", "80101", "401", nullptr, 1000});
    append(store->MemW2(), {"801", "80101", "411", nullptr, 2000});
    store->MemW2Sum().append();
    store->MemW2Sum().fieldByName(QStringLiteral("APAR")).setValue(QStringLiteral("812"));
    store->MemW2Sum().post();
    ASSERT_TRUE(store->SaveCurrentReport(QStringLiteral("W"), false));
    ASSERT_TRUE(store->SaveReportHeaders());
    const QStringList rowsBefore = stored(QStringLiteral("ZqW2"), id);
    const QStringList sumsBefore = stored(QStringLiteral("ZqW2SUM"), id);
    const QStringList headerBefore = stored(QStringLiteral("ZqSPRAWOZD"), id);
    ASSERT_EQ(rowsBefore.size(), 3);

    // Changed rows, then the database refuses one of them in the middle of the save.
    append(store->MemW2(), {"801", "80101", "999", nullptr, 5});
    append(store->MemW2(), {"801", "80101", "421", nullptr, 7});
    store->MemSprawozd().edit();
    store->MemSprawozd().fieldByName(QStringLiteral("NoData")).setValue(QStringLiteral("N"));
    store->MemSprawozd().post();
    failOn(QStringLiteral("ZqW2"), QStringLiteral("INSERT"), QStringLiteral("ROW.PAR='999'"));
    clearMessages();
    // The failed save gives one message starting with the save failure text, no control sum, and
    // leaves rows, sums and header as they were stored before it.
    EXPECT_FALSE(store->SaveCurrentReportWithHeaders(QStringLiteral("W"), true));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().startsWith(QStringLiteral("Nie udało się zapisać sprawozdania.")));
    EXPECT_EQ(store->SumaKontrolna(), Money());
    EXPECT_EQ(stored(QStringLiteral("ZqW2"), id), rowsBefore);
    EXPECT_EQ(stored(QStringLiteral("ZqW2SUM"), id), sumsBefore);
    EXPECT_EQ(stored(QStringLiteral("ZqSPRAWOZD"), id), headerBefore);
    // The rows stay in memory, and a save without the refused row goes through.
    EXPECT_EQ(store->MemW2().recordCount(), 4);
    // Deleting the refused row from memory and saving again stores three positions and the sum
    // row, four in all.
    ASSERT_TRUE(store->MemW2().locate(QStringLiteral("PAR"), QStringLiteral("999")));
    store->MemW2().deleteRecord();
    EXPECT_TRUE(store->SaveCurrentReportWithHeaders(QStringLiteral("W"), true));
    EXPECT_EQ(count(QStringLiteral("ZqW2"), id), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NODATA FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id).toString(),
              QStringLiteral("N"));
}

TEST_P(IncomeExpenditureStoreTest, ChapterListFollowsTheCurrentRow)
{
    openReport(QStringLiteral("D"));
    append(store->MemD2(), {"010", "01010", "001", nullptr, 1});
    // The chapter list is filtered by the division of the current row, 010.
    ASSERT_TRUE(store->OpenChapters(QStringLiteral("D")));
    MemTable &chapters = store->rxqrS_Rozdz();
    ASSERT_GT(chapters.recordCount(), 0);
    for (chapters.first(); !chapters.eof(); chapters.next())
        ASSERT_EQ(chapters.fieldByName(QStringLiteral("DZIAL")).asString(), QStringLiteral("010"));
    // Kind Z has no chapter list in this store.
    EXPECT_FALSE(store->OpenChapters(QStringLiteral("Z")));
}

PELLAR_ON_BOTH_BACKENDS(IncomeExpenditureStoreTest);
