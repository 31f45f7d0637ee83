// The rules an installation ships (data/rules/*.pas, ZqS_Bledy seed): every rule compiles and
// runs on a small report of each kind on both back ends and finds what it is written for.

#include "core/DataModule1Zq.h"
#include "core/ReportContext.h"
#include "core/ValidationFixture.h"
#include "platform/base/Dialogs.h"
#include "platform/data/SqlQuery.h"
#include "shell/UserRights.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QSet>

using namespace pellar;

namespace {

// Directory of the shipped rule scripts, fixed when the test is built; check() takes
// definicjaZq.pas from it and the first test compiles three scripts from it.
const QString kRulesDir = QStringLiteral(PELLAR_DATA_DIR "/rules");

using Row = QList<std::pair<QString, QVariant>>;

// Rows hold the Money value made by Money::fromDouble rather than a raw double, so the rules read
// amounts in the same form the application stores.
QVariant amount(double v)
{
    return QVariant::fromValue(Money::fromDouble(v).value());
}

// Fixture for one shipped-rule scenario per test, run once per back end by the
// PELLAR_ON_BOTH_BACKENDS line at the end; each test writes its own headers and rows and reads
// back the function names the rules recorded.
class ShippedRulesTest : public test::ValidationTest
{
protected:
    void SetUp() override
    {
        test::ValidationTest::SetUp();
        // With no database from the base fixture, no module is created.
        if (!m_database)
            return;
        m_module = std::make_unique<TDataModule1Zq>();
        // Year "24" and period "4" match the ROK and KWARTAL values row() writes, so the module's
        // period and the stored rows agree.
        m_module->ReportYear = QStringLiteral("24");
        m_module->ReportPeriod = QStringLiteral("4");
    }

    void TearDown() override
    {
        m_module.reset();
        test::ValidationTest::TearDown();
    }

    // Each value is put at the front, so the final column order is IDSPRAW, ROK, KWARTAL and then
    // the caller's columns. ZqPRB tables take the four-digit year "2024" and every other table
    // "24". Returns the new key read from the key column, IDD by default.
    qint64 row(const QString &table, int id, Row values, const QString &key = QStringLiteral("IDD"))
    {
        const bool fourDigits = table.startsWith(QLatin1String("ZqPRB"));
        values.prepend({QStringLiteral("KWARTAL"), QStringLiteral("4")});
        values.prepend({QStringLiteral("ROK"), fourDigits ? QStringLiteral("2024") : QStringLiteral("24")});
        values.prepend({QStringLiteral("IDSPRAW"), id});
        return insertReturningKey(db(), table, key, values);
    }

    // Binds the stored rows of the kind, runs the definition script over report id, then collects
    // the FUNKCJA of every ZqBLEDY row of that report. As a set, two rows of one function count
    // once, and every row must carry a non-blank OPIS.
    QSet<QString> check(int id, const QString &kind)
    {
        m_module->BindStoredRows(kind, id);
        m_module->ValidateReport(id, kind, 0, 0, kRulesDir + QStringLiteral("/definicjaZq.pas"),
                                 QStringLiteral("Wom"), QStringLiteral("G"));
        SqlQuery q(db(), QStringLiteral("SELECT FUNKCJA, OPIS FROM ZqBLEDY WHERE IDSPRAW = :ID"));
        q.setParam(QStringLiteral("ID"), id);
        q.exec();
        QSet<QString> found;
        while (q.next()) {
            found.insert(q.string(QStringLiteral("FUNKCJA")));
            EXPECT_FALSE(q.string(QStringLiteral("OPIS")).trimmed().isEmpty());
        }
        return found;
    }

    std::unique_ptr<TDataModule1Zq> m_module;
    // Dialogs are scripted, so the tests can assert that no rule raised a message box while it
    // ran.
    ScopedScriptedDialogs m_dialogs;
};

// Every row of both seed tables must have a text and name a function of the script for its kind:
// ZZZZ rows the special script, any other kind the main or the vardo rule script.
TEST_P(ShippedRulesTest, EveryRuleNamesAFunctionOfTheShippedScripts)
{
    ScriptEngine rules, vardo, special;
    // An ASSERT inside the lambda only returns from the lambda, so a file that fails to open or
    // compile is reported and the test goes on with an engine that lacks the functions.
    auto load = [](ScriptEngine &e, const QString &name) {
        QFile f(kRulesDir + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        ASSERT_TRUE(e.compile(QString::fromUtf8(f.readAll()))) << e.errorText().toStdString();
    };
    load(rules, kRuleScriptFile);
    load(vardo, kVardoRuleScriptFile);
    load(special, kSpecialScriptFile);
    // UNION ALL keeps every row of both tables, so a row repeated across them is checked each
    // time.
    SqlQuery q(db(), QStringLiteral("SELECT TYPSPR, FUNKCJA, TRESC FROM ZqS_Bledy UNION ALL "
                                    "SELECT TYPSPR, FUNKCJA, TRESC FROM ZqS_BledyPl"));
    q.exec();
    QSet<QString> kinds;
    while (q.next()) {
        const QString kind = q.string(QStringLiteral("TYPSPR"));
        const QString fn = q.string(QStringLiteral("FUNKCJA"));
        kinds.insert(kind);
        EXPECT_FALSE(q.string(QStringLiteral("TRESC")).isEmpty()) << fn.toStdString();
        if (kind == QLatin1String("ZZZZ"))
            EXPECT_TRUE(special.hasFunction(fn)) << fn.toStdString();
        else
            EXPECT_TRUE(rules.hasFunction(fn) || vardo.hasFunction(fn)) << fn.toStdString();
    }
    // Each of these 16 kinds must have at least one rule row in the seed.
    for (const char *k : {"D", "W", "RB30", "RB31", "RB32", "RB33", "RB50", "RBZZ", "BILJ", "Z", "N", "P",
                          "U", "PRBN", "PRBZ", "ZZZZ"})
        EXPECT_TRUE(kinds.contains(QString::fromLatin1(k))) << k;
}

TEST_P(ShippedRulesTest, IncomeAndExpenditureRulesFindTheirFaults)
{
    const int d = addHeader(QStringLiteral("D"));
    // Writes one position of the given table with division, chapter, paragraph, status and plan
    // amount R1.
    auto pos = [&](const QString &t, int id, const char *dz, const char *rz, const char *par,
                   const char *status, double r1) {
        row(t, id,
            {{QStringLiteral("DZIAL"), QString::fromLatin1(dz)},
             {QStringLiteral("ROZDZIAL"), QString::fromLatin1(rz)},
             {QStringLiteral("PAR"), QString::fromLatin1(par)},
             {QStringLiteral("STATUS"), QString::fromLatin1(status)},
             {QStringLiteral("R1"), amount(r1)}});
    };
    // The same amount, 100, under status 0 and status 1 of one chapter: this pair makes the clean
    // baseline.
    pos(QStringLiteral("ZqD2"), d, "010", "01001", "001", "0", 100);
    pos(QStringLiteral("ZqD2"), d, "010", "01001", "1012", "1", 100);
    // a clean report finds nothing
    EXPECT_EQ(check(d, QStringLiteral("D")), QSet<QString>{});
    EXPECT_TRUE(m_dialogs->messages().isEmpty()) << m_dialogs->texts().join(QLatin1Char('\n')).toStdString();

    pos(QStringLiteral("ZqD2"), d, "010", "01001", "002", "0", 0.10); // chapter sum now off
    pos(QStringLiteral("ZqD2"), d, "999", "99999", "XYZ", "0", -1);   // bad classification, negative plan
    row(QStringLiteral("ZqD2SUM"), d,
        {{QStringLiteral("DZIAL"), QStringLiteral("010")},
         {QStringLiteral("ROZDZIAL"), QStringLiteral("01001")},
         {QStringLiteral("APAR"), QStringLiteral("1013")}});
    // Exact equality: the six named functions must fire and no other rule may. The added ZqD2SUM
    // row with APAR 1013 belongs to this setup.
    EXPECT_EQ(check(d, QStringLiteral("D")),
              (QSet<QString>{QStringLiteral("D_SUMY"), QStringLiteral("D_KONTROLNA"),
                             QStringLiteral("D_DZIAL"), QStringLiteral("D_ROZDZIAL"),
                             QStringLiteral("D_PARAGRAF"), QStringLiteral("D_PLAN_UJEMNY")}));

    // Income report: 50 under status 0 against 40 under status 1 gives W_SUMY, and the -1 row
    // gives W_UJEMNE.
    const int w = addHeader(QStringLiteral("W"));
    pos(QStringLiteral("ZqW2"), w, "010", "01001", "201", "0", 50);
    pos(QStringLiteral("ZqW2"), w, "010", "01001", "2010", "1", 40);
    pos(QStringLiteral("ZqW2"), w, "010", "01001", "200", "0", -1);
    EXPECT_EQ(check(w, QStringLiteral("W")),
              (QSet<QString>{QStringLiteral("W_SUMY"), QStringLiteral("W_UJEMNE")}));
    EXPECT_TRUE(m_dialogs->messages().isEmpty()) << m_dialogs->texts().join(QLatin1Char('\n')).toStdString();
}

// A code is valid for the report when it is valid on the period's last day (31 December here), as
// the form's check and the store's lists take it.
TEST_P(ShippedRulesTest, ClassificationIsTheOneValidOnThePeriodsLastDay)
{
    // Validity windows placed around 31 December 2024, the last day of year 24, period 4.
    const struct
    {
        QDate from, to;
        bool valid;
    } cases[] = {
        {QDate(2024, 1, 1), QDate(2024, 12, 31), true},   // ends on the last day
        {QDate(2024, 1, 1), QDate(2024, 12, 30), false},  // ended the day before
        {QDate(2025, 1, 1), QDate(2025, 12, 31), false},  // starts the day after
        {QDate(2024, 12, 31), QDate(2025, 12, 31), true}, // starts on the last day
    };
    const struct
    {
        const char *kind, *table;
    } kinds[] = {{"D", "ZqD2"}, {"W", "ZqW2"}};
    // The '991' codes are removed from all four dictionaries before each case, so a case sees only
    // the window it inserts.
    for (const auto &c : cases) {
        for (const char *sql :
             {"DELETE FROM S_DZIAL WHERE DZIAL = '991'", "DELETE FROM S_ROZDZ WHERE DZIAL = '991'",
              "DELETE FROM S_PARD WHERE PAR = '991'", "DELETE FROM S_PARW WHERE PAR = '991'"})
            execSql(db(), QString::fromLatin1(sql));
        // Division 991, chapter 99101 and paragraph 991 (in both paragraph dictionaries) are
        // inserted with the case's start and end dates bound as :F and :T.
        for (const QString &sql :
             {QStringLiteral("INSERT INTO S_DZIAL (DZIAL, HISTORIA, DPOCZ, DKON) VALUES ('991', 0, :F, :T)"),
              QStringLiteral("INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, DPOCZ, DKON) VALUES ('991', "
                             "'99101', 0, :F, :T)"),
              QStringLiteral(
                  "INSERT INTO S_PARD (PAR, HIST, GPW, DPOCZ, DKON) VALUES ('991', 0, 'GPWZMS', :F, :T)"),
              QStringLiteral(
                  "INSERT INTO S_PARW (PAR, HIST, GPW, DPOCZ, DKON) VALUES ('991', 0, 'GPWZMS', :F, :T)")}) {
            SqlQuery q(db(), sql);
            q.setParam(QStringLiteral("F"), c.from);
            q.setParam(QStringLiteral("T"), c.to);
            q.exec();
        }
        // Both kinds are checked on a fresh header per case, and the trace names the kind and the
        // window so a failure shows which case it was.
        for (const auto &k : kinds) {
            SCOPED_TRACE(QStringLiteral("%1 %2..%3")
                             .arg(QString::fromLatin1(k.kind), c.from.toString(Qt::ISODate),
                                  c.to.toString(Qt::ISODate))
                             .toStdString());
            const QString kind = QString::fromLatin1(k.kind);
            const int id = addHeader(kind);
            row(QString::fromLatin1(k.table), id,
                {{QStringLiteral("DZIAL"), QStringLiteral("991")},
                 {QStringLiteral("ROZDZIAL"), QStringLiteral("99101")},
                 {QStringLiteral("PAR"), QStringLiteral("9910")},
                 {QStringLiteral("STATUS"), QStringLiteral("0")},
                 {QStringLiteral("R1"), amount(1)}});
            // An invalid window must report all three classification faults under the kind's
            // prefix, e.g. W_DZIAL, W_ROZDZIAL and W_PARAGRAF for kind W; a valid one none at all.
            const QSet<QString> expected =
                c.valid ? QSet<QString>{}
                        : QSet<QString>{kind + QStringLiteral("_DZIAL"), kind + QStringLiteral("_ROZDZIAL"),
                                        kind + QStringLiteral("_PARAGRAF")};
            EXPECT_EQ(check(id, kind), expected);
        }
    }
    EXPECT_TRUE(m_dialogs->messages().isEmpty()) << m_dialogs->texts().join(QLatin1Char('\n')).toStdString();
}

TEST_P(ShippedRulesTest, PlanSheetAndBalanceRulesFindTheirFaults)
{
    // The four plan-sheet kinds share one set of RB3X_ functions; the table is "Zq" plus the kind,
    // e.g. ZqRB31, and division 999, chapter 99999 and R1 -5 must give exactly these three.
    for (const char *k : {"RB30", "RB31", "RB32", "RB33"}) {
        const QString kind = QString::fromLatin1(k);
        const int id = addHeader(kind);
        row(QStringLiteral("Zq") + kind, id,
            {{QStringLiteral("DZIAL"), QStringLiteral("999")},
             {QStringLiteral("ROZDZIAL"), QStringLiteral("99999")},
             {QStringLiteral("R1"), amount(-5)}});
        EXPECT_EQ(check(id, kind),
                  (QSet<QString>{QStringLiteral("RB3X_DZIAL"), QStringLiteral("RB3X_ROZDZIAL"),
                                 QStringLiteral("RB3X_UJEMNE")}))
            << k;
    }
    // Rows signed by definition pass; a negative amount elsewhere is still found.
    struct Signed
    {
        const char *kind, *kod, *par;
        bool flagged;
    };
    // Each case stores R1 -5 and R4 -7 under one KOD and PAR; only RB31 R 210 and RB30 W 050 must
    // be flagged as negative, and the rest pass.
    for (const Signed &c : {Signed{"RB30", "W", "070", false}, Signed{"RB33", "W", "070", false},
                            Signed{"RB31", "W", "070", false}, Signed{"RB31", "S", "100", false},
                            Signed{"RB31", "R", "200", false}, Signed{"RB31", "R", "110", false},
                            Signed{"RB31", "R", "210", true}, Signed{"RB30", "W", "050", true}}) {
        const QString kind = QString::fromLatin1(c.kind);
        const int id = addHeader(kind);
        row(QStringLiteral("Zq") + kind, id,
            {{QStringLiteral("KOD"), QString::fromLatin1(c.kod)},
             {QStringLiteral("PAR"), QString::fromLatin1(c.par)},
             {QStringLiteral("R1"), amount(-5)},
             {QStringLiteral("R4"), amount(-7)}});
        // Only whether RB3X_UJEMNE is present is compared, so other faults these rows may raise do
        // not affect the case.
        EXPECT_EQ(check(id, kind).contains(QStringLiteral("RB3X_UJEMNE")), c.flagged) << c.kind << c.kod << c.par;
    }
    const int rb50 = addHeader(QStringLiteral("RB50"));
    // Writes one RB50 row with fixed symbol D and KODN G under the given division, status and KW1
    // amount, all in chapter 01001.
    auto rb50Row = [&](const char *dz, const char *status, double kw1) {
        row(QStringLiteral("ZqRB50"), rb50,
            {{QStringLiteral("SYMBOL"), QStringLiteral("D")},
             {QStringLiteral("KODN"), QStringLiteral("G")},
             {QStringLiteral("DZIAL"), QString::fromLatin1(dz)},
             {QStringLiteral("ROZDZIAL"), QStringLiteral("01001")},
             {QStringLiteral("STATUS"), QString::fromLatin1(status)},
             {QStringLiteral("KW1"), amount(kw1)}});
    };
    // For division 010 the status 1 amount (10) and the status 0 amount (4) differ, which is what
    // RB50_SUMY is expected to find.
    rb50Row("010", "1", 10);
    rb50Row("010", "0", 4);
    rb50Row("999", "0", 1); // division 999 is none, nor is its chapter 01001
    EXPECT_EQ(check(rb50, QStringLiteral("RB50")),
              (QSet<QString>{QStringLiteral("RB50_SUMY"), QStringLiteral("RB50_DZIAL"), QStringLiteral("RB50_ROZDZIAL")}));

    // A single status 1 row with R2 3 and no other row must give exactly RBZZ_SUMY.
    const int zz = addHeader(QStringLiteral("RBZZ"));
    row(QStringLiteral("ZqRBZZ"), zz,
        {{QStringLiteral("DZIAL"), QStringLiteral("010")},
         {QStringLiteral("ROZDZIAL"), QStringLiteral("01001")},
         {QStringLiteral("STATUS"), QStringLiteral("1")},
         {QStringLiteral("R2"), amount(3)}});
    EXPECT_EQ(check(zz, QStringLiteral("RBZZ")), QSet<QString>{QStringLiteral("RBZZ_SUMY")});

    const int bil = addHeader(QStringLiteral("BILJ"));
    // Inserts a balance-sheet position of the given TYP with KOLEJ 10000 and returns its ID_BILPOZ
    // for the ZqBILJ rows.
    auto position = [&](const char *typ) {
        return int(insertReturningKey(
            db(), QStringLiteral("ZqBILPOZ"), QStringLiteral("ID_BILPOZ"),
            {{QStringLiteral("TYP"), QString::fromLatin1(typ)}, {QStringLiteral("KOLEJ"), 10000}}));
    };
    const int aktywa = position("A");
    const int pasywa = position("P");
    // Assets close at 100 against liabilities at 90, with equal opening sums of 5, so only
    // BILJ_BILANS is expected.
    row(QStringLiteral("ZqBILJ"), bil,
        {{QStringLiteral("ID_BILPOZ"), aktywa},
         {QStringLiteral("SPOCZ"), amount(5)},
         {QStringLiteral("SKON"), amount(100)}});
    row(QStringLiteral("ZqBILJ"), bil,
        {{QStringLiteral("ID_BILPOZ"), pasywa},
         {QStringLiteral("SPOCZ"), amount(5)},
         {QStringLiteral("SKON"), amount(90)}});
    EXPECT_EQ(check(bil, QStringLiteral("BILJ")), QSet<QString>{QStringLiteral("BILJ_BILANS")});
    EXPECT_TRUE(m_dialogs->messages().isEmpty()) << m_dialogs->texts().join(QLatin1Char('\n')).toStdString();
}

TEST_P(ShippedRulesTest, FixedFormRulesFindTheirFaults)
{
    struct Case
    {
        // Z and PRBZ use columns named E, N and PRBN columns named N; the table column holds the
        // table each row goes to.
        const char *kind, *table, *letter;
    } cases[] = {{"Z", "ZqZ2", "E"}, {"PRBZ", "ZqPRBZE", "E"}, {"N", "ZqN2", "N"}, {"PRBN", "ZqPRBN", "N"}};
    for (const Case &c : cases) {
        const QString kind = QString::fromLatin1(c.kind);
        const QString l = QString::fromLatin1(c.letter);
        const int id = addHeader(kind);
        // Total 10, part 1 at 3, its sub-part 11 at 5 and part 2 at 7: 3 + 7 = 10 keeps the sum,
        // while 5 > 3 breaks the "in which" rule.
        row(QString::fromLatin1(c.table), id,
            {{l, amount(10)},
             {l + QStringLiteral("1"), amount(3)},
             {l + QStringLiteral("11"), amount(5)},
             {l + QStringLiteral("2"), amount(7)}});
        // PRBZ also gets a ZqPRBZF row holding only IDSPRAW, ROK and KWARTAL.
        if (kind == QLatin1String("PRBZ"))
            row(QStringLiteral("ZqPRBZF"), id, {});
        const QSet<QString> clean = check(id, kind);
        // Kinds ending in Z (Z, PRBZ) report under Z_, the others (N, PRBN) under N_.
        const QString prefix = kind.endsWith(QLatin1Char('Z')) ? QStringLiteral("Z_") : QStringLiteral("N_");
        // E = E1 + E2 holds; E11 > E1 does not
        EXPECT_EQ(clean, QSet<QString>{prefix + QStringLiteral("WTYM_") + l}) << c.kind;
        // Table and column go into the text, e.g. "UPDATE ZqZ2 SET E = 11 WHERE IDSPRAW = :ID"; a
        // total of 11 against 3 + 7 adds the SUMA_ fault to the WTYM_ one.
        SqlQuery upd(
            db(),
            QStringLiteral("UPDATE %1 SET %2 = 11 WHERE IDSPRAW = :ID").arg(QString::fromLatin1(c.table), l));
        upd.setParam(QStringLiteral("ID"), id);
        upd.exec();
        EXPECT_EQ(check(id, kind),
                  (QSet<QString>{prefix + QStringLiteral("WTYM_") + l, prefix + QStringLiteral("SUMA_") + l}))
            << c.kind;
    }
    const int p = addHeader(QStringLiteral("P"));
    // A1WP at 5 against A2W at 3 must give only P_SUMA_A1.
    row(QStringLiteral("ZqP2"), p, {{QStringLiteral("A1WP"), amount(5)}, {QStringLiteral("A2W"), amount(3)}});
    EXPECT_EQ(check(p, QStringLiteral("P")), QSet<QString>{QStringLiteral("P_SUMA_A1")});
    const int u = addHeader(QStringLiteral("U"));
    // J3 at -0.01 is enough for U_UJEMNE.
    row(QStringLiteral("ZqU2"), u, {{QStringLiteral("G"), amount(1)}, {QStringLiteral("J3"), amount(-0.01)}});
    EXPECT_EQ(check(u, QStringLiteral("U")), QSet<QString>{QStringLiteral("U_UJEMNE")});
    EXPECT_TRUE(m_dialogs->messages().isEmpty()) << m_dialogs->texts().join(QLatin1Char('\n')).toStdString();
}

TEST_P(ShippedRulesTest, SpecialFunctionRecountsTheUnitsErrorCounters)
{
    // An Administrator right for user ADM, who becomes the active user before the special function
    // runs.
    execSql(db(),
            QStringLiteral("INSERT INTO RIGHTS (USERID, GRUPA, OPCJA, VAL1) VALUES ('ADM', 'Uprawnienia', "
                           "'Administrator', 'Tak')"));
    const int d = addHeader(QStringLiteral("D"));
    const int z = addHeader(QStringLiteral("Z"));
    // Report D gets error rows of types K and B, report Z rows of types K and O; the counters
    // below are recounted from these four rows.
    for (const auto &[id, typ] : {std::pair{d, "K"}, std::pair{d, "B"}, std::pair{z, "K"}, std::pair{z, "O"}})
        insertReturningKey(
            db(), QStringLiteral("ZqBLEDY"), QStringLiteral("IDBL"),
            {{QStringLiteral("IDSPRAW"), id}, {QStringLiteral("TYP"), QString::fromLatin1(typ)}});
    m_module->OpenSpecialFunctionList();
    // Exactly one special function must be listed before it is run.
    ASSERT_EQ(m_module->rxqrBledyFunSpec().recordCount(), 1);
    ScopedActiveUser user(QStringLiteral("ADM"));
    EXPECT_TRUE(m_module->RunSpecialFunction(kRulesDir + QLatin1Char('/') + kSpecialScriptFile));
    // ORDER BY TYPSPR gives D before Z, matching the order of the expected list.
    SqlQuery q(db(), QStringLiteral("SELECT TYPSPR, COUNTB, COUNTO, COUNTI FROM ZqSPRAWOZD ORDER BY TYPSPR"));
    q.exec();
    QStringList counts;
    while (q.next())
        counts << QStringLiteral("%1:%2/%3/%4")
                      .arg(q.string(QStringLiteral("TYPSPR")))
                      .arg(q.integer(QStringLiteral("COUNTB")))
                      .arg(q.integer(QStringLiteral("COUNTO")))
                      .arg(q.integer(QStringLiteral("COUNTI")));
    // a critical error of a fixed-form report is also an error, as its check counts it
    EXPECT_EQ(counts, (QStringList{QStringLiteral("D:1/0/1"), QStringLiteral("Z:1/1/1")}));
    // The run shows exactly one message, the summary that the counters were recounted.
    ASSERT_EQ(m_dialogs->messages().size(), 1);
    EXPECT_TRUE(m_dialogs->messages().first().text.startsWith(QStringLiteral("Przeliczono liczniki błędów")));
}

PELLAR_ON_BOTH_BACKENDS(ShippedRulesTest);

} // namespace
