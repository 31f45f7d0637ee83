// The validation module on both back ends: set-based and per-row checking with their counters,
// hooks, rule validity, compile failures, read-only rule SQL, holders and special functions.

#include "core/DataModule1Zq.h"
#include "core/DataModule1ZqObjects.h"
#include "core/ReportContext.h"
#include "core/ValidationFixture.h"
#include "platform/base/Dialogs.h"
#include "platform/base/Progress.h"
#include "platform/data/SqlQuery.h"
#include "shell/UserRights.h"
#include "support/OtherWorkstation.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>

using namespace pellar;

namespace {

// Records what the module reports as progress: start() stores the announced maximum and resets the
// step count, so each check's figures stand alone; step() adds up the steps taken.
class CountingProgress : public ProgressSink
{
public:
    int maximum = -1;
    int steps = 0;
    void start(const QString &, int max) override
    {
        maximum = max;
        steps = 0;
    }
    void step(int by) override { steps += by; }
    void finish() override {}
};

// Rule script for both ways of checking. The set-based functions put a query into WstawBledy.SQL,
// whose rows (IdSpraw, Lewa, Prawa, optional Operator and OpisE) become error rows. The per-row
// functions read the current F2 record and return '#'-separated text. PISZE tries to write, and
// ZLYWIERSZ raises while running.
const char *kRules = R"(
function KRYTYCZNE(S: String): String;
begin
  WstawBledy.SQL.Text := 'SELECT IDSPRAW AS IdSpraw, DZIAL AS Dzial, R1 AS Lewa, 0 AS Prawa ' +
    'FROM ZqD2 WHERE IDSPRAW = :IdSpraw AND STATUS = ''0'' ORDER BY IDD';
  Result := '';
end;

function ZOPISEM(S: String): String;
begin
  WstawBledy.SQL.Text := 'SELECT IDSPRAW AS IdSpraw, 5 AS Lewa, 7.5 AS Prawa, ''<>'' AS Operator, ' +
    '''dział '' || DZIAL AS OpisE FROM ZqD2 WHERE IDSPRAW = :IdSpraw AND DZIAL = ''010'' AND STATUS = ''1''';
end;

function BEZBLEDOW(S: String): String;
begin
  WstawBledy.SQL.Text := 'SELECT IDSPRAW FROM ZqD2 WHERE 1 = 0';
end;

function PISZE(S: String): String;
begin
  WstawBledy.SQL.Text := 'DELETE FROM ZqD2 WHERE IDSPRAW = :IdSpraw';
end;

function WIERSZ(S: String): String;
begin
  if F2.FieldByName('R1').AsFloat > 5 then
    Result := '10#4#>#'
  else
    Result := 'x';
end;

function ZLYWIERSZ(S: String): String;
begin
  raise Exception.Create('zły wiersz');
end;

function OSTRZEZ(S: String): String;
begin
  if FieldByName('R2').AsFloat < 0 then
    Result := FloatToStr(FieldByName('R2').AsFloat) + '#0#>=#Ustawa'
  else
    Result := '';
end;
)";

// Hook script with a global counter; START_F answers 'blad' when the system table's Sprawozd field
// is 'Y', and 'ok' otherwise.
const char *kVardo = R"(
var Licznik: Integer;
function START_F(S: String): String;
begin
  Licznik := Licznik + 1;
  if SystemTable.FieldByName('Sprawozd').AsString = 'Y' then Result := 'blad' else Result := 'ok';
end;
)";

// Fixture shared by the parameterised tests: it writes both scripts into a temporary directory and
// makes a module for report year 24, period 4, so only rows with ROK 24 and KWARTAL 4 belong to
// the checked period.
class DataModule1ZqTest : public test::ValidationTest
{
protected:
    // Not a type the shipped rules are for, so they never apply here.
    QString unitType() const override { return QStringLiteral("X"); }

    // When the base fixture leaves no database, nothing else is prepared and the test body runs
    // against an empty fixture.
    void SetUp() override
    {
        test::ValidationTest::SetUp();
        if (!m_database)
            return;
        ASSERT_TRUE(m_dir.isValid());
        writeFile(kRuleScriptFile, QString::fromUtf8(kRules));
        writeFile(kVardoRuleScriptFile, QString::fromUtf8(kVardo));
        // The module is made only after both scripts exist on disk, and it reports its progress
        // into m_progress.
        m_module = std::make_unique<TDataModule1Zq>();
        m_module->ReportYear = QStringLiteral("24");
        m_module->ReportPeriod = QStringLiteral("4");
        m_module->ProgressBar = &m_progress;
    }

    void TearDown() override
    {
        // The module is released first, while the base fixture's database and connections are
        // still open.
        m_module.reset();
        test::ValidationTest::TearDown();
    }

    // An ASSERT here only leaves this helper, so a failed open skips the write and the test
    // carries on to its own checks.
    void writeFile(const QString &name, const QString &text)
    {
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    QString scriptPath() const { return m_dir.filePath(kRuleScriptFile); }

    // A rule of the unit type "X" only, so the rules the installation ships never apply here.
    void addRule(const QString &kind, const QString &pole, int kolejn, const QString &funkcja,
                 const QString &typ, const QDate &dkon = QDate(2099, 12, 31),
                 const QString &table = QStringLiteral("ZqS_Bledy"))
    {
        // Every rule is written with SPRAWOZDAN 'X', ZRODLO 'Reg' and DPOCZ 2000-01-01; DKON
        // decides whether the rule still applies to the period; table picks the rule table, so a
        // test can put a rule in ZqS_BledyPl instead.
        SqlQuery q(
            db(),
            QStringLiteral("INSERT INTO %1 (TYPSPR, SPRAWOZDAN, POLE, KOLEJN, POLEOPIS, FUNKCJA, WYRAZENIE, "
                           "TRESC, ZRODLO, PRZEKAZ, TYP, ONLINE, DPOCZ, DKON) VALUES (:T, 'X', :P, :K, :PO, "
                           ":F, :W, :TR, 'Reg', '1', :TY, 'N', :D1, :D2)")
                .arg(table));
        q.setParam(QStringLiteral("T"), kind);
        q.setParam(QStringLiteral("P"), pole);
        q.setParam(QStringLiteral("K"), kolejn);
        q.setParam(QStringLiteral("PO"), QStringLiteral("Pole ") + pole);
        q.setParam(QStringLiteral("F"), funkcja);
        q.setParam(QStringLiteral("W"), QStringLiteral("wyrażenie ") + funkcja);
        q.setParam(QStringLiteral("TR"), QStringLiteral("Treść ") + funkcja);
        q.setParam(QStringLiteral("TY"), typ);
        q.setParam(QStringLiteral("D1"), QDate(2000, 1, 1));
        q.setParam(QStringLiteral("D2"), dkon);
        q.exec();
    }

    // All three counters start at 9, so a check that rewrites them is told apart from one that
    // leaves them, as in the unchecked-kind test where they stay {9, 9, 9}.
    int addHeader(const QString &kind)
    {
        return ValidationTest::addHeader(
            kind,
            {{QStringLiteral("COUNTB"), 9}, {QStringLiteral("COUNTO"), 9}, {QStringLiteral("COUNTI"), 9}});
    }

    // The amount is stored as the Money value of r1, and the year and quarter match the module's
    // period; the set-based rules select on DZIAL and STATUS.
    void addIncomeRow(int id, const QString &dzial, const QString &status, double r1)
    {
        insertReturningKey(db(), QStringLiteral("ZqD2"), QStringLiteral("IDD"),
                           {{QStringLiteral("IDSPRAW"), id},
                            {QStringLiteral("ROK"), QStringLiteral("24")},
                            {QStringLiteral("KWARTAL"), QStringLiteral("4")},
                            {QStringLiteral("DZIAL"), dzial},
                            {QStringLiteral("ROZDZIAL"), dzial + QStringLiteral("01")},
                            {QStringLiteral("STATUS"), status},
                            {QStringLiteral("PAR"), QStringLiteral("001")},
                            {QStringLiteral("R1"), QVariant::fromValue(Money::fromDouble(r1).value())}});
    }

    // Returns COUNTB, COUNTO and COUNTI of one header, in that order, as the tests compare them.
    std::array<int, 3> counters(int id)
    {
        SqlQuery q(db(), QStringLiteral("SELECT COUNTB, COUNTO, COUNTI FROM ZqSPRAWOZD WHERE IDSPRAW = :ID"));
        q.setParam(QStringLiteral("ID"), id);
        q.exec();
        EXPECT_TRUE(q.next());
        return {q.integer(QStringLiteral("COUNTB")), q.integer(QStringLiteral("COUNTO")),
                q.integer(QStringLiteral("COUNTI"))};
    }

    struct ErrorRow
    {
        QString funkcja, opis, op, kto, zrodlo, typ, dzial;
        QString lewa, prawa, roznica;
    };
    // Ordering by IDBL gives the error rows in the order they were written, which the tests index
    // by position.
    QList<ErrorRow> errors(int id)
    {
        SqlQuery q(db(), QStringLiteral("SELECT * FROM ZqBLEDY WHERE IDSPRAW = :ID ORDER BY IDBL"));
        q.setParam(QStringLiteral("ID"), id);
        q.exec();
        QList<ErrorRow> rows;
        while (q.next())
            rows.append({q.string(QStringLiteral("FUNKCJA")), q.string(QStringLiteral("OPIS")),
                         q.string(QStringLiteral("OPERATOR")), q.string(QStringLiteral("KTO")),
                         q.string(QStringLiteral("ZRODLO")), q.string(QStringLiteral("TYP")),
                         q.string(QStringLiteral("DZIAL")), q.decimalText(QStringLiteral("LEWA")),
                         q.decimalText(QStringLiteral("PRAWA")), q.decimalText(QStringLiteral("ROZNICA"))});
        return rows;
    }

    // Defines and opens the in-memory F2 data set that the per-row checks walk; each test calls it
    // once, before it adds rows.
    MemTable &nds()
    {
        m_nds.addField(QStringLiteral("IDSPRAW"), FieldType::Integer)
            .addField(QStringLiteral("ROK"), FieldType::String, 2)
            .addField(QStringLiteral("KWARTAL"), FieldType::String, 1)
            .addField(QStringLiteral("R1"), FieldType::Money)
            .addField(QStringLiteral("R2"), FieldType::Money);
        m_nds.open();
        return m_nds;
    }
    // Each row is posted as it is added; KWARTAL is always 4, so only ROK and IDSPRAW vary.
    void addNdsRow(int id, const QString &rok, double r1, double r2)
    {
        m_nds.append();
        m_nds.fieldByName(QStringLiteral("IDSPRAW")).setValue(id);
        m_nds.fieldByName(QStringLiteral("ROK")).setValue(rok);
        m_nds.fieldByName(QStringLiteral("KWARTAL")).setValue(QStringLiteral("4"));
        m_nds.fieldByName(QStringLiteral("R1")).setValue(Money::fromDouble(r1).value());
        m_nds.fieldByName(QStringLiteral("R2")).setValue(Money::fromDouble(r2).value());
        m_nds.post();
    }

    // The rules and hook scripts live here only for the length of one test.
    QTemporaryDir m_dir;
    CountingProgress m_progress;
    std::unique_ptr<TDataModule1Zq> m_module;
    MemTable m_nds{QStringLiteral("memF2")};
    // Captures every message the module shows, so the tests read texts and kinds instead of
    // waiting on a dialog.
    ScopedScriptedDialogs m_dialogs;
};

// Set-based check: KRYTYCZNE (type K) finds the three STATUS '0' rows, and ZOPISEM (type B) finds
// the single 010 row with STATUS '1'. BEZBLEDOW finds nothing, and the rules NIEMA, SPR and R5
// write nothing.
TEST_P(DataModule1ZqTest, SetBasedCheckWritesRowsAndCountsCriticalErrorsOnlyAsCritical)
{
    const int id = addHeader(QStringLiteral("D"));
    addIncomeRow(id, QStringLiteral("010"), QStringLiteral("0"), 12.5);
    addIncomeRow(id, QStringLiteral("020"), QStringLiteral("0"), 1);
    addIncomeRow(id, QStringLiteral("750"), QStringLiteral("0"), 2);
    addIncomeRow(id, QStringLiteral("010"), QStringLiteral("1"), 15.5);
    // The K rule's three rows count only in COUNTI, and the B rule's row counts in COUNTB; the
    // outcome is {1, 0, 3}.
    addRule(QStringLiteral("D"), QStringLiteral("R1"), 1, QStringLiteral("KRYTYCZNE"), QStringLiteral("K"));
    addRule(QStringLiteral("D"), QStringLiteral("R2"), 2, QStringLiteral("ZOPISEM"), QStringLiteral("B"),
            QDate(2099, 1, 1), QStringLiteral("ZqS_BledyPl"));
    addRule(QStringLiteral("D"), QStringLiteral("R3"), 3, QStringLiteral("BEZBLEDOW"), QStringLiteral("O"));
    addRule(QStringLiteral("D"), QStringLiteral("R4"), 4, QStringLiteral("NIEMA"), QStringLiteral("B"));
    addRule(QStringLiteral("D"), QStringLiteral("SPR"), 5, QStringLiteral("KRYTYCZNE"), QStringLiteral("B"));
    // valid until the period's last day: does not apply to it
    addRule(QStringLiteral("D"), QStringLiteral("R5"), 6, QStringLiteral("KRYTYCZNE"), QStringLiteral("B"),
            QDate(2024, 12, 31));

    EXPECT_EQ(m_module->ValidateReport(id, QStringLiteral("D"), 0, 0, scriptPath(), QStringLiteral("Wom"),
                                       QStringLiteral("X")),
              ValidationOutcome::ErrorsFound);

    // In set-based checking a critical row is counted once, as critical, unlike the per-row check
    // further down.
    EXPECT_EQ(counters(id), (std::array<int, 3>{1, 0, 3}));
    const auto rows = errors(id);
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].funkcja, QStringLiteral("KRYTYCZNE"));
        EXPECT_EQ(rows[i].typ, QStringLiteral("K"));
        EXPECT_EQ(rows[i].kto, QStringLiteral("Wom"));
        EXPECT_EQ(rows[i].opis, QStringLiteral("Treść KRYTYCZNE"));
    }
    // KRYTYCZNE selects Prawa as 0, so the difference for the first row is 12.50 - 0 = 12.50.
    EXPECT_EQ(rows[0].lewa, QStringLiteral("12.50"));
    EXPECT_EQ(rows[0].roznica, QStringLiteral("12.50"));
    // OpisE is added to the rule's text after a space, and the rule's own Operator replaces the
    // default.
    EXPECT_EQ(rows[3].opis, QStringLiteral("Treść ZOPISEM dział 010"));
    EXPECT_EQ(rows[3].op, QStringLiteral("<>"));
    // The difference is 5 - 7.5 = -2.50.
    EXPECT_EQ(rows[3].roznica, QStringLiteral("-2.50")); // Lewa - Prawa
    // the rule without a function is skipped without a step
    EXPECT_EQ(m_progress.maximum, 4);
    EXPECT_EQ(m_progress.steps, 3);
    EXPECT_TRUE(m_dialogs->messages().isEmpty());
}

// PISZE's DELETE is refused. The refusal shows as that function's failure, and the check ends
// NotChecked even though KRYTYCZNE still writes its row.
TEST_P(DataModule1ZqTest, RuleSqlMayOnlyReadTheDatabase)
{
    const int id = addHeader(QStringLiteral("D"));
    addIncomeRow(id, QStringLiteral("010"), QStringLiteral("0"), 1);
    addRule(QStringLiteral("D"), QStringLiteral("R1"), 1, QStringLiteral("PISZE"), QStringLiteral("B"));
    addRule(QStringLiteral("D"), QStringLiteral("R2"), 2, QStringLiteral("KRYTYCZNE"), QStringLiteral("K"));

    // a rule that cannot be run leaves the check failed, the next rule still runs
    EXPECT_EQ(m_module->ValidateReport(id, QStringLiteral("D"), 7, 3, scriptPath(), QStringLiteral("Zq"),
                                       QStringLiteral("X")),
              ValidationOutcome::NotChecked);
    // the refused write is the rule's failure, with the reason each back end gives
    ASSERT_EQ(m_dialogs->texts().size(), 1);
    // The message is two lines joined by CRLF: the lead-in naming the function, then the back
    // end's own reason, whose wording is checked only for being non-empty.
    const QStringList said = m_dialogs->texts().constFirst().split(QStringLiteral("\r\n"));
    ASSERT_EQ(said.size(), 2) << said.join(u'|').toStdString();
    EXPECT_EQ(said.at(0), QStringLiteral("Błąd wykonania funkcji PISZE"));
    EXPECT_FALSE(said.at(1).trimmed().isEmpty());
    EXPECT_EQ(m_dialogs->messages().value(0).kind, MessageKind::Plain);
    SqlQuery q(db(), QStringLiteral("SELECT COUNT(*) AS N FROM ZqD2 WHERE IDSPRAW = :ID"));
    q.setParam(QStringLiteral("ID"), id);
    q.exec();
    ASSERT_TRUE(q.next());
    // The refused DELETE left the single income row in place.
    EXPECT_EQ(q.integer(QStringLiteral("N")), 1);
    EXPECT_EQ(errors(id).size(), 1);
    // The operator name passed to ValidateReport ends up in KTO.
    EXPECT_EQ(errors(id).value(0).kto, QStringLiteral("Zq"));
}

// A rule that cannot be run is said while the rules run, and no transaction is open then: a
// message waiting for the operator holds no other workstation's write. What the rules found is
// written after them all the same.
TEST_P(DataModule1ZqTest, TheRulesSpeakWithNoTransactionOpen)
{
    // Two reports, each with one failing rule followed by one that finds an error: PISZE fails on
    // the set-based D report and ZLYWIERSZ on the per-row F report.
    const int income = addHeader(QStringLiteral("D"));
    addIncomeRow(income, QStringLiteral("010"), QStringLiteral("0"), 1);
    addRule(QStringLiteral("D"), QStringLiteral("R1"), 1, QStringLiteral("PISZE"), QStringLiteral("B"));
    addRule(QStringLiteral("D"), QStringLiteral("R2"), 2, QStringLiteral("KRYTYCZNE"), QStringLiteral("K"));
    const int fixed = addHeader(QStringLiteral("F"));
    MemTable &t = nds();
    addNdsRow(fixed, QStringLiteral("24"), 6, 1);
    m_module->setDataSource(QStringLiteral("F2"), &t);
    addRule(QStringLiteral("F"), QStringLiteral("R1"), 1, QStringLiteral("ZLYWIERSZ"), QStringLiteral("B"));
    addRule(QStringLiteral("F"), QStringLiteral("R2"), 2, QStringLiteral("WIERSZ"), QStringLiteral("K"));

    // The watcher sits in front of the scripted dialogs and notes, each time a message is shown,
    // whether the main or import connection has a transaction open.
    auto watching = std::make_unique<test::TransactionWatchingDialogs>(
        *m_dialogs, QStringList{kMainConnection, kImportConnection});
    const test::TransactionWatchingDialogs &watch = *watching;
    // setDialogService hands back the service it replaces, and the watcher goes in until it is
    // swapped out again.
    std::unique_ptr<DialogService> answers = setDialogService(std::move(watching));
    for (const auto &[kind, id] : {std::pair{QStringLiteral("D"), income}, std::pair{QStringLiteral("F"), fixed}}) {
        SCOPED_TRACE(kind.toStdString());
        EXPECT_EQ(m_module->ValidateReport(id, kind, 0, 0, scriptPath(), QStringLiteral("Wom"), QStringLiteral("X")),
                  ValidationOutcome::NotChecked);
        EXPECT_EQ(errors(id).size(), 1) << "the other rule's error row is written";
    }
    // The watcher's results are copied before the old service goes back, because the swap hands
    // back ownership of the watcher and the returned pointer is dropped at once.
    const int shown = watch.shown();
    const QStringList inTransaction = watch.shownInTransaction();
    setDialogService(std::move(answers));
    // One message per report.
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(inTransaction.isEmpty()) << inTransaction.join(u',').toStdString();
    ASSERT_EQ(m_dialogs->texts().size(), 2);
    EXPECT_TRUE(m_dialogs->texts().at(0).startsWith(QStringLiteral("Błąd wykonania funkcji PISZE\r\n")));
    // The second message carries the script's own line number and the text given to raise.
    EXPECT_EQ(m_dialogs->texts().at(1),
              QStringLiteral("Błąd wykonania funkcji ZLYWIERSZ\r\nBłąd w linii 35: zły wiersz"));
}

// A rule that fails while running is said as its own failure, not as a compile error: the
// operator reads the rule's name, the line and the engine's sentence, on either way of checking.
TEST_P(DataModule1ZqTest, ARuleThatFailsSaysItsNameTheLineAndTheCause)
{
    // Two scripts that fail only at run time: an Integer pushed past its maximum, and a call to a
    // routine that does not exist.
    const QString overflow =
        QStringLiteral("function PRZEPELNIENIE(S: String): String;\nvar X: Integer;\nbegin\n"
                       "  X := 9223372036854775807; X := X + 1;\nend;\n");
    const QString unknown = QStringLiteral("function NIEZNANA(S: String): String;\nbegin\n  Result := 'x';\n"
                                           "  Cokolwiek(1);\nend;\n");
    const struct
    {
        const char *kind;
        const char *function;
        QString script;
        QString cause;
    } cases[] = {
        {"D", "PRZEPELNIENIE", overflow,
         QStringLiteral("Błąd w linii 4: Przekroczenie zakresu liczby całkowitej")},
        {"F", "PRZEPELNIENIE", overflow,
         QStringLiteral("Błąd w linii 4: Przekroczenie zakresu liczby całkowitej")},
        {"D", "NIEZNANA", unknown, QStringLiteral("Błąd w linii 4: ")},
    };
    MemTable &t = nds();
    for (const auto &c : cases) {
        const QString kind = QString::fromLatin1(c.kind);
        const QString function = QString::fromLatin1(c.function);
        SCOPED_TRACE(kind.toStdString() + " " + c.function);
        // Each case overwrites the rules file, and a fresh module is built for it, so the new
        // script is compiled instead of m_module's already compiled one.
        writeFile(kRuleScriptFile, c.script);
        const int id = addHeader(kind);
        if (kind == QLatin1String("F"))
            addNdsRow(id, QStringLiteral("24"), 1, 0);
        // a rule of another case names a function this script lacks: it is skipped
        addRule(kind, QStringLiteral("R1"), 1, function, QStringLiteral("B"));
        // The fresh module gets the fixture's period and, for F, the shared data set; it has no
        // progress sink.
        TDataModule1Zq fresh;
        fresh.ReportYear = QStringLiteral("24");
        fresh.ReportPeriod = QStringLiteral("4");
        if (kind == QLatin1String("F"))
            fresh.setDataSource(QStringLiteral("F2"), &t);
        // Messages from the earlier cases are cleared, so exactly one is expected for this case.
        m_dialogs->clear();
        EXPECT_EQ(
            fresh.ValidateReport(id, kind, 0, 0, scriptPath(), QStringLiteral("Wom"), QStringLiteral("X")),
            ValidationOutcome::NotChecked);
        ASSERT_EQ(m_dialogs->messages().size(), 1);
        const QString text = m_dialogs->messages().constFirst().text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Błąd wykonania funkcji ") + function +
                                    QStringLiteral("\r\n") + c.cause))
            << text.toStdString();
        // The compile failure message has "kompilacji" in its lead-in, so its absence shows this
        // was reported as a run-time failure.
        EXPECT_FALSE(text.contains(QStringLiteral("kompilacji"))) << text.toStdString();
    }
}

// A per-row rule of a division or chapter field writes its error once per report, though it fails
// on several rows and each failure is counted.
TEST_P(DataModule1ZqTest, ADivisionRuleWritesOneErrorRowAndCountsEveryFailure)
{
    // Both rows have R1 above 5, so WIERSZ fails twice on a rule whose field is DZIAL.
    const int id = addHeader(QStringLiteral("F"));
    MemTable &t = nds();
    addNdsRow(id, QStringLiteral("24"), 6, 1);
    addNdsRow(id, QStringLiteral("24"), 8, 1);
    m_module->setDataSource(QStringLiteral("F2"), &t);
    addRule(QStringLiteral("F"), QStringLiteral("DZIAL"), 1, QStringLiteral("WIERSZ"), QStringLiteral("K"));

    EXPECT_EQ(m_module->ValidateReport(id, QStringLiteral("F"), 0, 0, scriptPath(), QStringLiteral("Wom"),
                                       QStringLiteral("X")),
              ValidationOutcome::ErrorsFound);
    // One error row is written, while both failures count in COUNTB and in COUNTI: {2, 0, 2}.
    EXPECT_EQ(errors(id).size(), 1);
    EXPECT_EQ(counters(id), (std::array<int, 3>{2, 0, 2}));
}

// The checks' read-only copies of the program's connections end with the checks, and with them
// any loss met on one of them: a copy seldom used never keeps the program thinking a server gone.
TEST_P(DataModule1ZqTest, TheChecksCopiesOfTheConnectionsEndWithTheChecks)
{
    // Each call makes a read-only copy of a named program connection; the copies must exist while
    // the module lives and be gone from the connection registry once it is destroyed.
    QStringList copies;
    for (const QString &name : {kMainConnection, kImportConnection})
        copies << readOnlyConnection(QSqlDatabase::database(name, false)).connectionName();
    for (const QString &copy : copies)
        EXPECT_TRUE(QSqlDatabase::contains(copy)) << copy.toStdString();
    m_module.reset();
    for (const QString &copy : copies)
        EXPECT_FALSE(QSqlDatabase::contains(copy)) << copy.toStdString();
}

// Per-row check over three rows of this report in the period: R1 6 and 8 trip WIERSZ, and R1 1
// gets the one-character answer 'x'. R2 -2.5 trips OSTRZEZ. The ROK 23 row and the id + 1 row are
// not checked.
TEST_P(DataModule1ZqTest, PerRowCheckCountsCriticalErrorsTwiceAndSplitsTheResult)
{
    const int id = addHeader(QStringLiteral("F"));
    MemTable &t = nds();
    addNdsRow(id, QStringLiteral("24"), 6, 1);
    addNdsRow(id, QStringLiteral("24"), 8, -2.5);
    addNdsRow(id, QStringLiteral("24"), 1, 0);      // result of one character: no error
    addNdsRow(id, QStringLiteral("23"), 9, -1);     // another period: filtered out
    addNdsRow(id + 1, QStringLiteral("24"), 9, -1); // another report
    // the form's own filter hides the other period
    t.setFilter(
        [](MemTable &m) { return m.fieldByName(QStringLiteral("ROK")).asString() == QLatin1String("24"); });
    t.setFiltered(true);
    m_module->setDataSource(QStringLiteral("F2"), &t);
    addRule(QStringLiteral("F"), QStringLiteral("R1"), 1, QStringLiteral("WIERSZ"), QStringLiteral("K"));
    addRule(QStringLiteral("F"), QStringLiteral("R2"), 2, QStringLiteral("OSTRZEZ"), QStringLiteral("O"));
    // A rule with no function and a rule naming START_F, whose function this script does not hold,
    // add no rows.
    addRule(QStringLiteral("F"), QStringLiteral("R3"), 3, QString(), QStringLiteral("B"));
    addRule(QStringLiteral("F"), QStringLiteral("R4"), 4, QStringLiteral("START_F"), QStringLiteral("B"));

    EXPECT_EQ(m_module->ValidateReport(id, QStringLiteral("F"), 0, 0, scriptPath(), QStringLiteral("Wom"),
                                       QStringLiteral("X")),
              ValidationOutcome::ErrorsFound);

    // WIERSZ's two K rows count in both COUNTB and COUNTI, and OSTRZEZ's one O row counts in
    // COUNTO: {2, 1, 2}.
    EXPECT_EQ(counters(id), (std::array<int, 3>{2, 1, 2}));
    const auto rows = errors(id);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].lewa, QStringLiteral("10.00"));
    EXPECT_EQ(rows[0].prawa, QStringLiteral("4.00"));
    // Per-row difference: |4| - |10| = -6.00.
    EXPECT_EQ(rows[0].roznica, QStringLiteral("-6.00")); // |PRAWA| - |LEWA|
    EXPECT_EQ(rows[0].op, QStringLiteral(">"));
    // WIERSZ's answer has no fourth part, so the source stays the rule's ZRODLO.
    EXPECT_EQ(rows[0].zrodlo, QStringLiteral("Reg"));
    EXPECT_EQ(rows[1].funkcja, QStringLiteral("WIERSZ"));
    EXPECT_EQ(rows[2].funkcja, QStringLiteral("OSTRZEZ"));
    EXPECT_EQ(rows[2].lewa, QStringLiteral("-2.50"));
    // OSTRZEZ returns -2.5#0, so the difference is |0| - |-2.5| = -2.50; the fourth part, Ustawa,
    // becomes the source.
    EXPECT_EQ(rows[2].roznica, QStringLiteral("-2.50"));
    EXPECT_EQ(rows[2].zrodlo, QStringLiteral("Ustawa"));
    // Three rows of this report in the period times four rules gives a maximum of 12.
    EXPECT_EQ(m_progress.maximum, 3 * 4);
    // the data set's own filter is back
    EXPECT_TRUE(t.isFiltered());
    // With the filter back on, ROK 24 leaves four rows: three of this report and one of the next.
    EXPECT_EQ(t.recordCount(), 4);
    EXPECT_TRUE(m_dialogs->messages().isEmpty());
}

TEST_P(DataModule1ZqTest, StartHookAnsweringBladFindsAnErrorWithoutRows)
{
    // With unit type Y the hook answers 'blad': the check reports errors, yet writes no rows and
    // sets every counter to zero.
    const int id = addHeader(QStringLiteral("F"));
    MemTable &t = nds();
    addNdsRow(id, QStringLiteral("24"), 1, 0);
    m_module->setDataSource(QStringLiteral("F2"), &t);
    addRule(QStringLiteral("F"), QStringLiteral("R1"), 1, QStringLiteral("WIERSZ"), QStringLiteral("B"));
    // unit type Y has no rules; the hook answers "blad"
    EXPECT_EQ(m_module->ValidateReport(id, QStringLiteral("F"), 0, 0, scriptPath(), QStringLiteral("Wom"),
                                       QStringLiteral("Y")),
              ValidationOutcome::ErrorsFound);
    EXPECT_TRUE(errors(id).isEmpty());
    EXPECT_EQ(counters(id), (std::array<int, 3>{0, 0, 0}));
    // The same report under unit type X runs WIERSZ on R1 1, which answers 'x', so the check is
    // clean.
    EXPECT_EQ(m_module->ValidateReport(id, QStringLiteral("F"), 0, 0, scriptPath(), QStringLiteral("Wom"),
                                       QStringLiteral("X")),
              ValidationOutcome::Clean);
}

TEST_P(DataModule1ZqTest, ScriptThatDoesNotCompileLeavesTheReportUncheckedAndFailsTheCheck)
{
    // A first, successful check leaves one K row and the counters {0, 0, 1}, which the failed
    // compiles must keep.
    const int id = addHeader(QStringLiteral("D"));
    addIncomeRow(id, QStringLiteral("010"), QStringLiteral("0"), 1);
    addRule(QStringLiteral("D"), QStringLiteral("R1"), 1, QStringLiteral("KRYTYCZNE"), QStringLiteral("K"));
    ASSERT_EQ(m_module->ValidateReport(id, QStringLiteral("D"), 0, 0, scriptPath(), QStringLiteral("Wom"),
                                       QStringLiteral("X")),
              ValidationOutcome::ErrorsFound);
    const auto before = errors(id);

    TDataModule1Zq fresh;
    fresh.ReportYear = QStringLiteral("24");
    fresh.ReportPeriod = QStringLiteral("4");
    writeFile(kVardoRuleScriptFile,
              QStringLiteral("function X(S: String): String;\nbegin\n  Result := ;\nend;\n"));
    // Both attempts show the same compile message, one per attempt, while ScriptsCompiled stays
    // true.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(fresh.ValidateReport(id, QStringLiteral("D"), 0, 0, scriptPath(), QStringLiteral("Wom"),
                                       QStringLiteral("X")),
                  ValidationOutcome::NotChecked);
        ASSERT_EQ(m_dialogs->messages().size(), attempt + 1);
        const Message m = m_dialogs->messages().last();
        // the program's own lead-in, then which script, its line and why
        EXPECT_EQ(
            m.text,
            QStringLiteral("Wystapil blad w kompilacji funkcji!\r\n"
                           "definicjaVardoZq.pas: Błąd w linii 3: Oczekiwano wyrażenia, a znaleziono ';'"));
        EXPECT_EQ(m.title, QStringLiteral("Blad!"));
        EXPECT_EQ(m.kind, MessageKind::Error);
    }
    EXPECT_TRUE(fresh.ScriptsCompiled);
    EXPECT_EQ(errors(id).size(), before.size());
    // The previous check's single critical row is still counted in COUNTI.
    EXPECT_EQ(counters(id), (std::array<int, 3>{0, 0, 1}));
}

// A check broken off by a failing write (an error row half-way, or the counters at the end) keeps
// the previous error rows and counters whole.
TEST_P(DataModule1ZqTest, AnAbortedCheckKeepsThePreviousErrorsAndCounters)
{
    // After the first check, a third income row makes the next check want three error rows; each
    // failure then aborts it at a different point.
    const int id = addHeader(QStringLiteral("D"));
    addIncomeRow(id, QStringLiteral("010"), QStringLiteral("0"), 1);
    addIncomeRow(id, QStringLiteral("020"), QStringLiteral("0"), 2);
    addRule(QStringLiteral("D"), QStringLiteral("R1"), 1, QStringLiteral("KRYTYCZNE"), QStringLiteral("K"));
    ASSERT_EQ(m_module->ValidateReport(id, QStringLiteral("D"), 0, 0, scriptPath(), QStringLiteral("Wom"),
                                       QStringLiteral("X")),
              ValidationOutcome::ErrorsFound);
    const auto before = errors(id);
    ASSERT_EQ(before.size(), 2);
    const auto countersBefore = counters(id);
    addIncomeRow(id, QStringLiteral("030"), QStringLiteral("0"), 3);
    // Firebird triggers can raise only a named exception, which must exist before the triggers are
    // created; SQLite triggers use RAISE(ABORT) instead.
    if (backend() == Backend::Firebird)
        execSql(db(), QStringLiteral("CREATE EXCEPTION TST_FAIL 'test failure'"));

    // The first entry aborts on the second error row, DZIAL 020; the second lets every row through
    // and aborts on the counter update.
    const struct
    {
        const char *table;
        const char *event;
        const char *condition;
    } failures[] = {{"ZqBLEDY", "INSERT", "NEW.DZIAL = '020'"}, {"ZqSPRAWOZD", "UPDATE", "1 = 1"}};
    for (const auto &f : failures) {
        SCOPED_TRACE(f.table);
        const QString trigger = QStringLiteral("TST_FAIL_") + QLatin1String(f.table);
        if (backend() == Backend::Sqlite)
            execSql(db(), QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN %4 BEGIN "
                                         "SELECT RAISE(ABORT, 'test failure'); END")
                              .arg(trigger, QLatin1String(f.event), QLatin1String(f.table), QLatin1String(f.condition)));
        else
            execSql(db(), QStringLiteral("CREATE TRIGGER %1 FOR %3 BEFORE %2 AS BEGIN IF (%4) THEN "
                                         "EXCEPTION TST_FAIL; END")
                              .arg(trigger, QLatin1String(f.event), QLatin1String(f.table), QLatin1String(f.condition)));
        // The write failure reaches the caller as DatabaseError, and afterwards the old rows, the
        // 020 row among them, and the old counters are unchanged.
        EXPECT_THROW(m_module->ValidateReport(id, QStringLiteral("D"), 0, 0, scriptPath(), QStringLiteral("Wom"),
                                              QStringLiteral("X")),
                     DatabaseError);
        EXPECT_EQ(errors(id).size(), before.size());
        EXPECT_EQ(errors(id).value(1).dzial, before.value(1).dzial);
        EXPECT_EQ(counters(id), countersBefore);
        // Each trigger is dropped before the next case, so every case fails at its own point only.
        execSql(db(), QStringLiteral("DROP TRIGGER ") + trigger);
    }
}

TEST_P(DataModule1ZqTest, UncheckedKindAndMissingScriptFile)
{
    // BILL is a kind that is not checked: the outcome is Clean and the counters keep the 9s from
    // addHeader.
    const int id = addHeader(QStringLiteral("BILL"));
    EXPECT_EQ(m_module->ValidateReport(id, QStringLiteral("BILL"), 0, 0, scriptPath(), QStringLiteral("Wom"),
                                       QStringLiteral("X")),
              ValidationOutcome::Clean);
    EXPECT_EQ(counters(id), (std::array<int, 3>{9, 9, 9}));

    // A module that has not yet compiled throws RuleScriptFileError for a script path that does
    // not exist.
    TDataModule1Zq other;
    EXPECT_THROW(other.ValidateReport(id, QStringLiteral("D"), 0, 0,
                                      m_dir.filePath(QStringLiteral("brak.pas")), QStringLiteral("Wom"),
                                      QStringLiteral("X")),
                 RuleScriptFileError);
    EXPECT_FALSE(other.ScriptsCompiled); // the next check tries again
}

TEST_P(DataModule1ZqTest, SpecialFunctionsNeedAnAdministratorAndCompileOnce)
{
    // ADM has the administrator right and OPR does not.
    execSql(db(),
            QStringLiteral("INSERT INTO RIGHTS (USERID, GRUPA, OPCJA, VAL1) VALUES ('ADM', 'Uprawnienia', "
                           "'Administrator', 'Tak')"));
    execSql(db(),
            QStringLiteral("INSERT INTO RIGHTS (USERID, GRUPA, OPCJA, VAL1) VALUES ('OPR', 'Uprawnienia', "
                           "'Administrator', 'Nie')"));
    // Four special functions of kind ZZZZ; Dawna's last day falls before the period, so the list
    // holds three, with Pierwsza first.
    addRule(QStringLiteral("ZZZZ"), QStringLiteral("A"), 1, QStringLiteral("Pierwsza"), QStringLiteral("B"));
    addRule(QStringLiteral("ZZZZ"), QStringLiteral("A"), 2, QStringLiteral("Druga"), QStringLiteral("B"));
    addRule(QStringLiteral("ZZZZ"), QStringLiteral("A"), 3, QStringLiteral("Nieznana"), QStringLiteral("B"));
    addRule(QStringLiteral("ZZZZ"), QStringLiteral("A"), 4, QStringLiteral("Dawna"), QStringLiteral("B"),
            QDate(2024, 9, 30));
    // Pierwsza raises Ile and writes it into COUNTO of every header; Druga adds 10 and returns
    // true only when Ile is 11.
    writeFile(kSpecialScriptFile,
              QStringLiteral(
                  "var Ile: Integer;\nfunction Pierwsza(S: String): Boolean;\nbegin\n  Ile := Ile + 1;\n"
                  "  Test2.SQL.Text := 'UPDATE ZqSPRAWOZD SET COUNTO = ' + IntToStr(Ile);\n  Test2.ExecSQL;\n"
                  "  Result := True;\nend;\nfunction Druga(S: String): Boolean;\nbegin\n  Ile := Ile + 10;\n"
                  "  Result := Ile = 11;\nend;\n"));
    const QString path = m_dir.filePath(kSpecialScriptFile);
    const int id = addHeader(QStringLiteral("D"));

    m_module->OpenSpecialFunctionList();
    MemTable &list = m_module->rxqrBledyFunSpec();
    ASSERT_EQ(list.recordCount(), 3);
    EXPECT_EQ(list.fieldByName(QStringLiteral("FUNKCJA")).asString(), QStringLiteral("Pierwsza"));

    {
        // Without the right the run is refused with a message, and COUNTO keeps its 9.
        ScopedActiveUser user(QStringLiteral("OPR"));
        EXPECT_FALSE(m_module->RunSpecialFunction(path));
        EXPECT_EQ(m_dialogs->texts().value(0), kSpecialFunctionsNeedAdministrator);
        EXPECT_EQ(counters(id)[1], 9);
    }
    ScopedActiveUser user(QStringLiteral("ADM"));
    // The first record is Pierwsza, so Ile becomes 1 and COUNTO becomes 1.
    EXPECT_TRUE(m_module->RunSpecialFunction(path));
    EXPECT_EQ(counters(id)[1], 1);
    list.next();
    // compiled once: the global counter kept its value between the two calls
    EXPECT_TRUE(m_module->RunSpecialFunction(path));
    list.next();
    // Nieznana is in the list but not in the script; the run still returns true.
    EXPECT_TRUE(m_module->RunSpecialFunction(path)); // names no function: nothing happens
    // A path to a missing file also returns true here, and no message follows: the only message of
    // the test is the refusal.
    EXPECT_TRUE(m_module->RunSpecialFunction(m_dir.filePath(QStringLiteral("brak.pas"))));
    EXPECT_EQ(m_dialogs->messages().size(), 1);
}

PELLAR_ON_BOTH_BACKENDS(DataModule1ZqTest);

// Cases for SplitRuleResult: amounts are in hundredths; a comma or a dot can mark decimals and
// spaces around them are trimmed; text that is not a number gives 0; parts beyond the fourth are
// ignored, and missing parts stay 0 or empty.
TEST(DataModule1Zq, SplitRuleResult)
{
    struct Case
    {
        const char *text;
        qint64 left, right;
        const char *op, *source;
    } cases[] = {
        {"10#4#>#", 1000, 400, ">", ""},
        {" 12,5 #3.25#<=#Ustawa#reszta", 1250, 325, "<=", "Ustawa"},
        {"abc#x#=", 0, 0, "=", ""},
        {"7", 700, 0, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const RuleResultParts p = SplitRuleResult(QString::fromUtf8(c.text));
        EXPECT_EQ(p.left.grosze(), c.left);
        EXPECT_EQ(p.right.grosze(), c.right);
        EXPECT_EQ(p.op, QString::fromUtf8(c.op));
        EXPECT_EQ(p.source, QString::fromUtf8(c.source));
    }
}

// Holders are counted: each create adds one and yields the same module, and the module goes only
// when the last holder frees it; a free with no holder left returns false and shows
// kValidationReleaseFailed.
TEST(DataModule1Zq, HoldersShareOneModule)
{
    ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(CreateValidationModule());
    TDataModule1Zq *first = DataModule1Zq();
    ASSERT_TRUE(CreateValidationModule()); // the import holds it while its report form does too
    EXPECT_EQ(DataModule1Zq(), first);
    EXPECT_EQ(ValidationModuleHolders(), 2);
    EXPECT_TRUE(FreeValidationModule());
    EXPECT_EQ(DataModule1Zq(), first);
    EXPECT_TRUE(FreeValidationModule());
    EXPECT_EQ(DataModule1Zq(), nullptr);
    EXPECT_FALSE(FreeValidationModule());
    EXPECT_EQ(dialogs->texts(), QStringList{kValidationReleaseFailed});
}

} // namespace
