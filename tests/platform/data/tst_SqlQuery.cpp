/*
 * Exercises SqlQuery against every backend the BothBackendsTest base runs, over a small database
 * seeded from the mini fixtures, mainly the KWOTY and S_TYPSPR tables. Each test builds a query
 * from SQL with named parameters, assigns them through param or setParam, calls exec, then walks
 * rows with next and reads fields by name through typed getters such as string, integer, money,
 * grosze and decimalText. The amount tests check that money held as grosze survives writing and
 * reading exactly on each read path, including raw QVariant values and a MemTable filled from the
 * driver's query. Other tests cover generated keys from insertReturningKey, DatabaseError on
 * unknown names or failed statements, and a failed Transaction leaving the row count unchanged.
 */
#include "platform/data/MemTable.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>

using namespace pellar;

namespace {

// Fixture that PELLAR_ON_BOTH_BACKENDS instantiates once per backend; db() is the connection every
// test here uses.
class SqlQueryTest : public test::BothBackendsTest
{
protected:
    // The seeded rows the tests lean on come from here: keys up to 12, a row "pierwsza" with ILOSC
    // 1, a row with ILOSC 2 and KWOTA 0.20, row 3 with 1234567.89, row 12 without a date, and "D"
    // in S_TYPSPR.
    QString dataDir() const override { return QStringLiteral(PELLAR_SOURCE_DIR "/tests/platform/data/fixtures/mini"); }

    // Inserts a KWOTY row with only NAZWA and KWOTA set and returns its generated IDD; an invalid
    // QVariant as amount stores NULL, which NullAmountReadsAsZero relies on.
    qint64 insertAmount(const QString &name, const QVariant &amount)
    {
        return insertReturningKey(db(), QStringLiteral("KWOTY"), QStringLiteral("IDD"),
                                  {{QStringLiteral("NAZWA"), name}, {QStringLiteral("KWOTA"), amount}});
    }
};

TEST_P(SqlQueryTest, BindsParametersByNameWhateverTheirCase)
{
    SqlQuery q(db(), QStringLiteral("SELECT NAZWA FROM KWOTY WHERE ILOSC = :Ilosc OR (NAZWA = :n AND ILOSC = :ILOSC) "
                                    "ORDER BY NAZWA"));
    // The three placeholders :Ilosc, :n and :ILOSC collapse to two names, kept in the spelling
    // first seen in the SQL.
    EXPECT_EQ(q.paramNames(), QStringList({QStringLiteral("Ilosc"), QStringLiteral("n")}));
    // Binding through a name in yet another case sets the one parameter used at both :Ilosc and
    // :ILOSC.
    q.param(QStringLiteral("ILOSC")) = 2;
    q.param(QStringLiteral("N")) = QStringLiteral("pierwsza");
    q.exec();
    QStringList names;
    // Field names are matched without regard to case as well, so "nazwa" reads NAZWA.
    while (q.next())
        names << q.string(QStringLiteral("nazwa"));
    // Only the ILOSC = 2 row matches; "pierwsza" has ILOSC 1, so the AND branch adds no second
    // row.
    EXPECT_EQ(names, QStringList({QStringLiteral("druga; z \"cudzysłowem\"")}));
}

TEST_P(SqlQueryTest, ColonsInLiteralsAndCommentsAreNoParameters)
{
    SqlQuery q(db(), QStringLiteral("SELECT ':x' AS A, NAZWA FROM KWOTY -- :y\nWHERE /* :z */ ILOSC = :I"));
    EXPECT_EQ(q.paramNames(), QStringList({QStringLiteral("I")}));
    q.param(QStringLiteral("I")) = 1;
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.string(QStringLiteral("A")).trimmed(), QStringLiteral(":x")); // a CHAR literal on Firebird
    EXPECT_EQ(q.string(QStringLiteral("NAZWA")), QStringLiteral("pierwsza"));
}

TEST_P(SqlQueryTest, UnknownParameterOrFieldThrows)
{
    SqlQuery q(db(), QStringLiteral("SELECT NAZWA FROM KWOTY WHERE ILOSC = :I"));
    // Asking for a parameter the SQL does not hold throws at once instead of giving a slot to
    // assign.
    EXPECT_THROW(q.param(QStringLiteral("ROK")), DatabaseError);
    q.param(QStringLiteral("I")) = 1;
    q.exec();
    ASSERT_TRUE(q.next());
    // Reading a column that is not in the result throws as well.
    EXPECT_THROW(q.value(QStringLiteral("BRAK")), DatabaseError);
}

TEST_P(SqlQueryTest, FillsParametersFromARowOfAnotherDataSet)
{
    // The alias IL is meant to feed :il, so binding from a record matches names case-insensitively
    // too; KWOTA is not selected.
    SqlQuery source(db(), QStringLiteral("SELECT NAZWA, ILOSC AS IL FROM KWOTY WHERE ILOSC = 2"));
    source.exec();
    ASSERT_TRUE(source.next());

    SqlQuery fromRecord(db(), QStringLiteral("SELECT COUNT(*) AS N FROM KWOTY WHERE NAZWA = :Nazwa AND ILOSC = :il "
                                             "AND KWOTA = :KWOTA"));
    fromRecord.param(QStringLiteral("KWOTA")) = QVariant::fromValue(Money::fromGrosze(20)); // not in the row: kept
    // Each parameter whose name matches a field of the record is filled from it; KWOTA, absent
    // from the row, keeps the value bound above.
    fromRecord.bindFrom(source.record());
    fromRecord.exec();
    ASSERT_TRUE(fromRecord.next());
    // COUNT is 1 only if the ILOSC 2 row also holds KWOTA 0.20, so all three parameters were
    // bound.
    EXPECT_EQ(fromRecord.integer(QStringLiteral("N")), 1);

    SqlQuery fromCallback(db(), QStringLiteral("SELECT NAZWA FROM KWOTY WHERE ILOSC = :ROK"));
    QStringList asked;
    // The callback is asked for each parameter by the name as the SQL spells it, and its return
    // value is bound.
    fromCallback.bindFrom([&asked](const QString &name) {
        asked << name;
        return QVariant(1);
    });
    fromCallback.exec();
    ASSERT_TRUE(fromCallback.next());
    EXPECT_EQ(fromCallback.string(QStringLiteral("NAZWA")), QStringLiteral("pierwsza"));
    EXPECT_EQ(asked, QStringList({QStringLiteral("ROK")}));
}

TEST_P(SqlQueryTest, AmountsAreExact)
{
    // 0.10 and 0.20 must sum to exactly 30 grosze, which binary doubles cannot promise, since 0.1
    // + 0.2 as a double is not 0.3.
    insertAmount(QStringLiteral("a"), QVariant::fromValue(Money::fromGrosze(10)));
    insertAmount(QStringLiteral("a"), QVariant::fromValue(Money::fromGrosze(20)));
    SqlQuery sum(db(), QStringLiteral("SELECT SUM(KWOTA) AS S FROM KWOTY WHERE NAZWA = :N"));
    sum.param(QStringLiteral("N")) = QStringLiteral("a");
    sum.exec();
    ASSERT_TRUE(sum.next());
    EXPECT_EQ(sum.money(QStringLiteral("S")), Money::fromGrosze(30));
    // decimalText renders the sum with two decimals, 0.30.
    EXPECT_EQ(sum.decimalText(QStringLiteral("S")), QStringLiteral("0.30"));

    // Compared in SQL as the design says: rounded to the grosz.
    SqlQuery compare(db(), QStringLiteral("SELECT COUNT(*) AS N FROM KWOTY WHERE NAZWA = 'a' "
                                          "HAVING ROUND(SUM(KWOTA), 2) = ROUND(:S, 2)"));
    // A Money value binds as a parameter directly; the HAVING clause yields a row only when both
    // rounded values agree.
    compare.param(QStringLiteral("S")) = QVariant::fromValue(Money::fromGrosze(30));
    compare.exec();
    EXPECT_TRUE(compare.next());
}

TEST_P(SqlQueryTest, AmountsRoundTrip)
{
    // The largest typed amount and its negative, and a sum of 10 of them.
    const qint64 largest = kLargestTypedAmount.grosze();
    // Small, negative and very large amounts; 10 * largest stands for a sum past the largest typed
    // amount and must still round-trip.
    const qint64 cases[] = {0, 1, 29, -5, 57, 1999, 100000, 123456789012LL, -98765432101LL, 999999999999999LL,
                            largest, -largest, largest - 1, 10 * largest, -10 * largest};
    for (const qint64 grosze : cases) {
        const qint64 key = insertAmount(QStringLiteral("r"), QVariant::fromValue(Money::fromGrosze(grosze)));
        SqlQuery q(db(), QStringLiteral("SELECT KWOTA FROM KWOTY WHERE IDD = :K"));
        q.param(QStringLiteral("K")) = key;
        q.exec();
        ASSERT_TRUE(q.next());
        // grosze() and Money::fromValue on the raw value are two separate read paths and both must
        // give back what was bound.
        EXPECT_EQ(q.grosze(QStringLiteral("KWOTA")), grosze);
        EXPECT_EQ(Money::fromValue(q.value(QStringLiteral("KWOTA"))), Money::fromGrosze(grosze));
    }
    // Row 3 of the seeds holds 1234567.89, which must read back as text with no loss.
    SqlQuery seeded(db(), QStringLiteral("SELECT KWOTA FROM KWOTY WHERE IDD = 3"));
    seeded.exec();
    ASSERT_TRUE(seeded.next());
    EXPECT_EQ(seeded.decimalText(QStringLiteral("KWOTA")), QStringLiteral("1234567.89"));
}

// Budget plans are round figures; the server's driver writes those with an exponent ("1e+05").
TEST_P(SqlQueryTest, RoundAmountsReadExactlyOnEveryPath)
{
    // Each case pairs an amount in grosze with the text decimalText must give for it.
    struct Case
    {
        qint64 grosze;
        const char *text;
    };
    // Mostly round figures, the kind a driver may write as 1e+05; 10000001 and 30 are controls
    // that are not round.
    const Case cases[] = {{10000000, "100000.00"},          {20000000, "200000.00"},
                          {100000000, "1000000.00"},        {500000000, "5000000.00"},
                          {1000000000, "10000000.00"},      {1200000000, "12000000.00"},
                          {-10000000, "-100000.00"},        {100000000000000000LL, "1000000000000000.00"},
                          {12000000, "120000.00"},          {25000000, "250000.00"},
                          {10000001, "100000.01"},          {30, "0.30"}};
    qint64 first = 0;
    for (const Case &c : cases) {
        // NAZWA holds the grosze as text so a failing row can be told apart.
        const qint64 key = insertAmount(QString::number(c.grosze), QVariant::fromValue(Money::fromGrosze(c.grosze)));
        // Keeps the key of the first insert; generated keys rise, so IDD >= first selects just
        // these rows in insertion order.
        first = first ? first : key;
    }

    const QString select = QStringLiteral("SELECT NAZWA, KWOTA FROM KWOTY WHERE IDD >= :FIRST ORDER BY IDD");
    SqlQuery q(db(), select);
    q.setParam(QStringLiteral("FIRST"), first);
    q.exec();
    for (const Case &c : cases) {
        ASSERT_TRUE(q.next());
        SCOPED_TRACE(c.text);
        EXPECT_EQ(q.grosze(QStringLiteral("KWOTA")), c.grosze);
        EXPECT_EQ(q.money(QStringLiteral("KWOTA")), Money::fromGrosze(c.grosze));
        EXPECT_EQ(q.decimalText(QStringLiteral("KWOTA")), QString::fromLatin1(c.text));
        // Raw values, as the memory tables, the rule checks and the exchange files take them.
        EXPECT_EQ(Money::fromValue(q.value(QStringLiteral("KWOTA"))), Money::fromGrosze(c.grosze));
        // Index 1 is KWOTA in the SELECT list; reading by index and from record() must match
        // reading by name.
        EXPECT_EQ(Money::fromValue(q.value(1)), Money::fromGrosze(c.grosze));
        EXPECT_EQ(Money::fromValue(q.record().value(1)), Money::fromGrosze(c.grosze));
        // The text form of the raw value must carry no exponent, since it is parsed as a plain
        // decimal elsewhere.
        EXPECT_FALSE(q.value(1).toString().contains(QLatin1Char('e'))) << q.value(1).toString().toStdString();
    }
    // Exactly the inserted rows come back, no more.
    EXPECT_FALSE(q.next());

    // A memory table filled straight from the driver's query: amounts and their text.
    MemTable t;
    // A Money-typed field, so appendFromQuery has to convert the driver's value itself.
    t.addField(QStringLiteral("NAZWA"), FieldType::String, 40).addField(QStringLiteral("KWOTA"), FieldType::Money);
    t.open();
    MemTable text;
    // The same rows go into a 30-character string field, to see the text each driver value turns
    // into.
    text.addField(QStringLiteral("NAZWA"), FieldType::String, 40).addField(QStringLiteral("KWOTA"), FieldType::String, 30);
    text.open();
    SqlQuery again(db(), select);
    again.setParam(QStringLiteral("FIRST"), first);
    again.exec();
    // MatchBy::Name maps query columns to table fields by name; the return value is the number of
    // rows appended.
    ASSERT_EQ(t.appendFromQuery(again.query(), MemTable::MatchBy::Name), int(std::size(cases)));
    // exec runs the statement again so the second table also receives the full result.
    again.exec();
    ASSERT_EQ(text.appendFromQuery(again.query(), MemTable::MatchBy::Name), int(std::size(cases)));
    t.first();
    text.first();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(t.fieldByName(QStringLiteral("KWOTA")).asMoney(), Money::fromGrosze(c.grosze));
        const QString shown = text.fieldByName(QStringLiteral("KWOTA")).asString();
        EXPECT_FALSE(shown.contains(QLatin1Char('e'))) << shown.toStdString();
        // The shown text must parse back to the exact amount.
        EXPECT_EQ(Money::fromValue(shown), Money::fromGrosze(c.grosze));
        t.next();
        text.next();
    }
}

TEST_P(SqlQueryTest, AmountsGivenAsDoublesOrTextLandOnTheGrosz)
{
    // 0.29 as a double is 0.28999...; a driver that truncates would store 0.28.
    SqlQuery insert(db(), QStringLiteral("INSERT INTO KWOTY (NAZWA, ILOSC, KWOTA) VALUES ('d', :G, :K)"));
    // g runs from -150 to 450, 601 values; ILOSC keeps g so each row carries its own expected
    // grosze.
    for (int g = -150; g <= 450; ++g) {
        insert.param(QStringLiteral("G")) = g;
        // Odd g binds a double such as 0.29, even g binds exact text from groszeToDecimalText; g %
        // 2 is -1 for negative odd g, still true, so negatives are tested both ways.
        insert.param(QStringLiteral("K")) = (g % 2) ? QVariant(g / 100.0) : QVariant(groszeToDecimalText(g));
        insert.exec();
    }
    SqlQuery q(db(), QStringLiteral("SELECT ILOSC, KWOTA FROM KWOTY WHERE NAZWA = 'd'"));
    q.exec();
    int rows = 0;
    while (q.next()) {
        EXPECT_EQ(q.grosze(QStringLiteral("KWOTA")), q.integer(QStringLiteral("ILOSC")));
        ++rows;
    }
    // -150 through 450 inclusive is 601 rows.
    EXPECT_EQ(rows, 601);
}

TEST_P(SqlQueryTest, NullAmountReadsAsZero)
{
    const qint64 key = insertAmount(QStringLiteral("n"), QVariant());
    SqlQuery q(db(), QStringLiteral("SELECT KWOTA FROM KWOTY WHERE IDD = :K"));
    q.param(QStringLiteral("K")) = key;
    q.exec();
    ASSERT_TRUE(q.next());
    // NULL stays visible through isNull, while grosze gives 0 and decimalText an empty string.
    EXPECT_TRUE(q.isNull(QStringLiteral("KWOTA")));
    EXPECT_EQ(q.grosze(QStringLiteral("KWOTA")), 0);
    EXPECT_EQ(q.decimalText(QStringLiteral("KWOTA")), QString());
}

TEST_P(SqlQueryTest, DatesRoundTripAndCompareAsDates)
{
    const QDate day(2024, 2, 29);
    const QDateTime moment(QDate(2023, 12, 31), QTime(23, 59, 58, 120));
    // A QDate and a QDateTime with milliseconds are bound; both must read back unchanged,
    // milliseconds included.
    const qint64 key = insertReturningKey(db(), QStringLiteral("KWOTY"), QStringLiteral("IDD"),
                                          {{QStringLiteral("DATA"), day}, {QStringLiteral("CHWILA"), moment}});
    SqlQuery q(db(), QStringLiteral("SELECT DATA, CHWILA FROM KWOTY WHERE IDD = :K"));
    q.param(QStringLiteral("K")) = key;
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.date(QStringLiteral("DATA")), day);
    EXPECT_EQ(q.dateTime(QStringLiteral("CHWILA")), moment);

    // Seeded ISO dates and bound dates compare as dates: 1999-12-31 < 2024-01-31 < 2024-02-29.
    SqlQuery range(db(), QStringLiteral("SELECT COUNT(*) AS N FROM KWOTY WHERE DATA > :OD AND DATA <= :DO"));
    range.param(QStringLiteral("OD")) = QDate(1999, 12, 31);
    range.param(QStringLiteral("DO")) = QDate(2024, 2, 29);
    range.exec();
    ASSERT_TRUE(range.next());
    // Two rows fall in (1999-12-31, 2024-02-29]: the seeded 2024-01-31 and the just inserted
    // 2024-02-29; the lower bound is exclusive, so the 1999 row is left out.
    EXPECT_EQ(range.integer(QStringLiteral("N")), 2);

    // Row 12 of the seeds has no date in DATA, and date() gives an invalid QDate for it.
    SqlQuery empty(db(), QStringLiteral("SELECT DATA FROM KWOTY WHERE IDD = 12"));
    empty.exec();
    ASSERT_TRUE(empty.next());
    EXPECT_FALSE(empty.date(QStringLiteral("DATA")).isValid());
}

TEST_P(SqlQueryTest, TextMemoAndBlobRoundTrip)
{
    // Polish letters and an en dash check the connection's character set both in a stored value
    // and in a bound WHERE value.
    const QString polish = QStringLiteral("Zażółć gęślą jaźń – ZAŻÓŁĆ");
    // 3000 repeats of a 13-character phrase make 39000 characters, well beyond a short string
    // column.
    const QString memo = QString(QStringLiteral("Długa uwaga. ")).repeated(3000);
    QByteArray blob;
    // 70000 bytes cycling through all 256 values, zero bytes included, so the blob must not be
    // handled as text or cut at a NUL.
    for (int i = 0; i < 70000; ++i)
        blob.append(char(i % 256));
    const qint64 key = insertReturningKey(
        db(), QStringLiteral("KWOTY"), QStringLiteral("IDD"),
        {{QStringLiteral("NAZWA"), polish}, {QStringLiteral("UWAGI"), memo}, {QStringLiteral("ZALACZNIK"), blob}});
    SqlQuery q(db(), QStringLiteral("SELECT NAZWA, UWAGI, ZALACZNIK FROM KWOTY WHERE NAZWA = :N"));
    q.param(QStringLiteral("N")) = polish;
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.string(QStringLiteral("NAZWA")), polish);
    EXPECT_EQ(q.string(QStringLiteral("UWAGI")), memo);
    EXPECT_EQ(q.value(QStringLiteral("ZALACZNIK")).toByteArray(), blob);
    // The key is not needed; the row is found by NAZWA.
    Q_UNUSED(key);
}

TEST_P(SqlQueryTest, InsertReturnsGeneratedKeys)
{
    const qint64 first = insertAmount(QStringLiteral("k1"), QVariant());
    const qint64 second = insertAmount(QStringLiteral("k2"), QVariant());
    // The seeds wrote keys up to 12; generated keys go on above them.
    EXPECT_GT(first, 12);
    EXPECT_GT(second, first);
    SqlQuery q(db(), QStringLiteral("SELECT NAZWA FROM KWOTY WHERE IDD = :K"));
    q.param(QStringLiteral("K")) = second;
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.string(QStringLiteral("NAZWA")), QStringLiteral("k2"));

    // With no values at all, the insert still yields a new key, higher than the earlier ones.
    const qint64 bare = insertReturningKey(db(), QStringLiteral("KWOTY"), QStringLiteral("IDD"), {});
    EXPECT_GT(bare, second);
}

TEST_P(SqlQueryTest, InsertRefusesKeysAndForeignNames)
{
    using Values = QList<std::pair<QString, QVariant>>;
    // The key column itself may not be given a value.
    EXPECT_THROW(insertReturningKey(db(), QStringLiteral("KWOTY"), QStringLiteral("IDD"),
                                    Values{{QStringLiteral("IDD"), 5}}),
                 DatabaseError);
    // A table name that is not a plain identifier is refused with DatabaseError.
    EXPECT_THROW(insertReturningKey(db(), QStringLiteral("KWOTY; DROP TABLE KWOTY"), QStringLiteral("IDD"), {}),
                 DatabaseError);
    // Column names are checked the same way, so none can break out of the column list.
    EXPECT_THROW(insertReturningKey(db(), QStringLiteral("KWOTY"), QStringLiteral("IDD"),
                                    Values{{QStringLiteral("NAZWA) VALUES (1);--"), 1}}),
                 DatabaseError);
}

TEST_P(SqlQueryTest, FailureGivesPolishMessageAndDriverText)
{
    SqlQuery q(db(), QStringLiteral("INSERT INTO S_TYPSPR (TYPSPR, NAZWAS) VALUES (:T, :N)"));
    q.param(QStringLiteral("T")) = QStringLiteral("D"); // the seeds hold "D" already
    q.param(QStringLiteral("N")) = QStringLiteral("x");
    try {
        q.exec();
        FAIL() << "a duplicate key must fail";
    } catch (const DatabaseError &e) {
        // The operator sees a fixed Polish sentence, while driverText keeps the driver's detail
        // and includes the failing statement.
        EXPECT_EQ(e.operatorMessage(), QStringLiteral("Błąd podczas wykonywania operacji w bazie danych."));
        EXPECT_FALSE(e.driverText().isEmpty());
        EXPECT_TRUE(e.driverText().contains(QStringLiteral("INSERT INTO S_TYPSPR")));
    }
    // A syntax error also surfaces from exec as DatabaseError.
    EXPECT_THROW(SqlQuery(db(), QStringLiteral("SELECT FROM NOWHERE")).exec(), DatabaseError);
}

TEST_P(SqlQueryTest, FailingStatementInsideTransactionLeavesNothingBehind)
{
    // Counts S_TYPSPR rows outside any transaction, before and after the failed attempt.
    auto count = [this]() {
        SqlQuery q(db(), QStringLiteral("SELECT COUNT(*) AS N FROM S_TYPSPR"));
        q.exec();
        q.next();
        return q.integer(QStringLiteral("N"));
    };
    const int before = count();
    try {
        // The duplicate throws before commit, so the Transaction leaves scope uncommitted; the
        // count check below shows the first insert was undone as well.
        Transaction transaction(db());
        execSql(db(), QStringLiteral("INSERT INTO S_TYPSPR (TYPSPR) VALUES ('NOWY')"));
        execSql(db(), QStringLiteral("INSERT INTO S_TYPSPR (TYPSPR) VALUES ('D')")); // duplicate
        transaction.commit();
        FAIL() << "the duplicate must fail";
    } catch (const DatabaseError &) {
    }
    EXPECT_EQ(count(), before);
    // No transaction stays open on the connection afterwards.
    EXPECT_FALSE(Transaction::isActive(db()));
}

// Instantiates every TEST_P above once for each backend.
PELLAR_ON_BOTH_BACKENDS(SqlQueryTest);

TEST(SqlQueryAmounts, DecimalTextToGrosze)
{
    struct Case
    {
        const char *text;
        qint64 grosze;
        bool ok;
    };
    // Rounds half away from zero past two decimals (0.125 gives 13, -0.125 gives -13, 0.1249 gives
    // 12), accepts a sign, a bare leading point and exponent forms such as 1.2e+07, and rejects a
    // comma decimal, letters and a bare exponent with 0 and ok false.
    const Case cases[] = {{"0.30", 30, true},      {"12", 1200, true},        {"-0.05", -5, true},
                          {"1234.5", 123450, true}, {"0.125", 13, true},       {"-0.125", -13, true},
                          {"0.1249", 12, true},     {".5", 50, true},          {"+7.01", 701, true},
                          {"12,50", 0, false},      {"abc", 0, false},         {"1e+05", 10000000, true},
                          {"1.2e+07", 1200000000, true}, {"-1e+05", -10000000, true}, {"e5", 0, false}};
    for (const Case &c : cases) {
        bool ok = false;
        EXPECT_EQ(decimalTextToGrosze(QString::fromLatin1(c.text), &ok), c.grosze) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    // The sign is kept on amounts below one unit: -5 grosze is -0.05.
    EXPECT_EQ(groszeToDecimalText(-5), QStringLiteral("-0.05"));
    EXPECT_EQ(groszeToDecimalText(123456), QStringLiteral("1234.56"));
}

} // namespace
