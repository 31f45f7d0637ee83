/*
 * Exercises DatabaseUpgrade::checkAndUpgrade on both back ends by taking a freshly created
 * database back to an older version, writing a few rows and upgrading it again. SetUp records
 * every table's columns as the fresh database has them, and expectCurrentStructure compares the
 * upgraded database with that record, while expectRowsKept checks the rows survive. takeBackTo
 * undoes the later steps for any older version, and a step observer throws at a named step to
 * stand for a lost connection or a refused statement. Further tests cover the version comparison,
 * the every-start statements and the upgrade of a separate buffer database together with the
 * import connection.
 */
#include "shell/DatabaseUpgrade.h"

#include "platform/base/Dialogs.h"
#include "platform/data/SqlQuery.h"
#include "shell/PasswordHash.h"
#include "shell/UserRights.h"
#include "support/QtPrinters.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <stdexcept>

#include <gtest/gtest.h>

namespace pellar {
namespace {

// Runs one statement through the test support's execSql.
void exec(const QSqlDatabase &db, const QString &sql)
{
    execSql(db, sql);
}

QVariant scalar(const QSqlDatabase &db, const QString &sql)
{
    // Returns the first column of the first row, or an invalid QVariant when the query gives no
    // row; version() turns that into an empty string.
    SqlQuery q(db, sql);
    q.exec();
    return q.next() ? q.value(0) : QVariant();
}

// Every table of the database, upper case, sorted.
QStringList allTables(const QSqlDatabase &db)
{
    // SQLite lists its tables in sqlite_master, without its own sqlite_ ones; Firebird lists user
    // relations with system flag 0 and no view BLR, which leaves out the system tables and the
    // views.
    SqlQuery q(db, backend(db) == Backend::Sqlite
                       ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                        "AND name NOT LIKE 'sqlite_%'")
                       : QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                        "WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL"));
    q.exec();
    QStringList names;
    // Names are trimmed, as Firebird pads relation names with blanks, and upper-cased, so both
    // back ends give the same keys as m_current.
    while (q.next())
        names << q.value(0).toString().trimmed().toUpper();
    names.sort();
    return names;
}

// Every checking rule row, one text each, sorted.
QStringList ruleRows(const QSqlDatabase &db)
{
    // All fourteen columns are read, KOLEJN among them, so a rule moved to another place shows as
    // a changed row.
    SqlQuery q(db, QStringLiteral("SELECT TYPSPR, SPRAWOZDAN, POLE, KOLEJN, POLEOPIS, FUNKCJA, WYRAZENIE, TRESC, "
                                  "ZRODLO, PRZEKAZ, TYP, ONLINE, DPOCZ, DKON FROM ZqS_Bledy"));
    q.exec();
    QStringList rows;
    while (q.next()) {
        QStringList fields;
        // The count 14 has to match the column list of the SELECT.
        for (int i = 0; i < 14; ++i)
            fields << q.value(i).toString();
        rows << fields.join(QLatin1Char('|'));
    }
    // Sorting makes the comparison independent of the order the database returns the rows in.
    rows.sort();
    return rows;
}

// Takes a current database back to an older version: drops what the upgrade adds after it.
void takeBackTo(const QSqlDatabase &db, const QString &version)
{
    // Each column is dropped by a statement of its own.
    const auto dropColumns = [&](const QString &table, const QStringList &columns) {
        for (const QString &c : columns)
            exec(db, QStringLiteral("ALTER TABLE %1 DROP %2").arg(table, c));
    };
    // compareVersions compares character by character, so a version is below a threshold when it
    // sorts before it: "2.7.4" is below "2.7.5" and "3.0", not below "2.7.3".
    const auto below = [&](const char *threshold) {
        return compareVersions(version, QString::fromLatin1(threshold)) < 0;
    };
    // The thresholds go from the newest down, and every threshold above the target applies: going
    // back to "2.7.4" runs the 3.0.1, 3.0 and 2.7.5 branches and stops there. The current version
    // also compares below "3.0.1", as the stamps test asserts.
    if (below("3.0.1")) { // a database of this version made before the workstation stamps
        for (const char *table : {"ZqSPRAWPLAN", "ZqBILPOZ"})
            dropColumns(QLatin1String(table), {QStringLiteral("TSTAMP"), QStringLiteral("OPERATOR")});
        dropColumns(QStringLiteral("USER_"), {QStringLiteral("PAS_HASH")});
    }
    if (below("3.0")) {
        dropColumns(QStringLiteral("S_PARD"), {QStringLiteral("ID_GrpPar")});
        dropColumns(QStringLiteral("S_PARW"), {QStringLiteral("ID_GrpPar")});
    }
    if (below("2.7.5")) {
        // The index holds PAR4, so it is dropped before the column and then made again with the
        // columns it had before the step added PAR4; expectCurrentStructure checks the upgrade
        // puts PAR4 back at its end.
        exec(db, QStringLiteral("DROP INDEX ZqD2_NDXDR"));
        dropColumns(QStringLiteral("ZqD2"), {QStringLiteral("PAR4")});
        exec(db, QStringLiteral("CREATE INDEX ZqD2_NDXDR ON ZqD2 (IDSPRAW, DZIAL, ROZDZIAL, PAR)"));
        exec(db, QStringLiteral("DROP INDEX ZqRBZZ_NDXDR"));
        dropColumns(QStringLiteral("ZqRBZZ"), {QStringLiteral("PAR4")});
        exec(db,
             QStringLiteral("CREATE INDEX ZqRBZZ_NDXDR ON ZqRBZZ (IDSPRAW, STATUS, DZIAL, ROZDZIAL, PAR)"));
        dropColumns(QStringLiteral("ZqUWAGI"), {QStringLiteral("TYPSPR")});
    }
    if (below("2.7.3")) {
        dropColumns(QStringLiteral("ZqU2"), {QStringLiteral("G9")});
        dropColumns(QStringLiteral("ZqP2"), {QStringLiteral("U6"), QStringLiteral("U7")});
    }
    if (below("2.7.0"))
        dropColumns(QStringLiteral("ZqBILJ"), {QStringLiteral("ID_S_BILPOZ")});
    if (below("2.6.5"))
        dropColumns(QStringLiteral("ZqDOP"), {QStringLiteral("RODZ_JEDN"), QStringLiteral("STOP_PRZYN")});
    // Without the renamed right, the old-named row that insertRows writes is the only one left.
    if (below("2.6.1")) // the right still has its old name (insertRows)
        exec(db, QStringLiteral("DELETE FROM RIGHPAT WHERE OPCJA = 'Inicjalizacja okresu spr.'"));
    // The version is stamped last, after the structure matches it, with a date of its own.
    SetDatabaseVersion(db, version, QDate(2003, 3, 3));
}

// Inserts one row and returns the key the database gave it in the named column.
qint64 insertRow(const QSqlDatabase &db, const QString &table, const QString &key,
                 const QList<std::pair<QString, QVariant>> &values)
{
    return insertReturningKey(db, table, key, values);
}

// One halfway failure: the version taken back to, the step where the connection is lost, the
// version the database must be left at, a table that must keep its taken-back columns, and a table
// an earlier finished step must have brought to its fresh columns, or empty when none did.
struct HalfwayCase
{
    QString from;
    QString failAt;
    QString kept;
    QString table;      // whose columns must be as taken back
    QString addedTable; // whose columns the finished earlier step added
};

class DatabaseUpgradeTest : public test::BothBackendsTest
{
protected:
    QString dataDir() const override { return QStringLiteral(PELLAR_DATA_DIR); }

    // Skipped or missing databases leave m_current empty and the test does nothing further.
    void SetUp() override
    {
        test::BothBackendsTest::SetUp();
        if (IsSkipped() || !m_database)
            return;
        // The columns of a fresh database, which every upgraded one must end with.
        for (const QString &t : allTables(db()))
            m_current.insert(t, tableColumns(db(), t));
    }

    // Some rows every older database gets: a unit, an open and a closed 2004 income report.
    void insertRows()
    {
        // The parameter row's IDWOM 201011 is the unit the upgrade's group rows and this test's
        // register row are written for.
        exec(db(), QStringLiteral("INSERT INTO PARAMS (IDWOM, WK, PK, GK, GT, PT) VALUES (201011, '02', "
                                  "'01', '01', '1', '0')"));
        exec(db(), QStringLiteral(
                       "INSERT INTO ZqDOP (ID_Zq, ID_Wom, HISTORIA, URZAD) VALUES (5, 201011, 0, 'Szkoła')"));
        // Two 2003 periods, one with no OPOTW and one with "A"; after the upgrade from 2.5.9 both
        // carry "B" or "AB".
        exec(db(),
             QStringLiteral("INSERT INTO OKRESD (ROK, OKRES, OKRES2, OPOTW) VALUES ('03', '1', 0, NULL)"));
        exec(db(),
             QStringLiteral("INSERT INTO OKRESD (ROK, OKRES, OKRES2, OPOTW) VALUES ('03', '2', 0, 'A')"));
        // The right under its old name, which the upgrade is expected to leave as exactly one row
        // under the new name.
        exec(db(), QStringLiteral("INSERT INTO RIGHPAT (MODUL, OPCJA, VAL1) VALUES ('Uprawnienia', "
                                  "'Inicjalizacja kwartału', 'Nie')"));
        // An open 2004 income report (WERSJA 0, no closing date) and a closed one (WERSJA 1,
        // closed 2004-05-05); the keys are kept to tell their detail rows apart.
        m_open = insertRow(db(), QStringLiteral("ZqSPRAWOZD"), QStringLiteral("IDSPRAW"),
                           {{QStringLiteral("TYPSPR"), QStringLiteral("D")},
                            {QStringLiteral("ROK"), QStringLiteral("04")},
                            {QStringLiteral("WERSJA"), 0}});
        m_closed = insertRow(db(), QStringLiteral("ZqSPRAWOZD"), QStringLiteral("IDSPRAW"),
                             {{QStringLiteral("TYPSPR"), QStringLiteral("D")},
                              {QStringLiteral("ROK"), QStringLiteral("04")},
                              {QStringLiteral("WERSJA"), 1},
                              {QStringLiteral("DATAZAK"), QDate(2004, 5, 5)}});
        // Three detail rows: the open report's of STATUS 0 and 1 and the closed report's of STATUS
        // 0, so only one of them is an open report's STATUS 0 row. m_maxRow keeps the last key
        // given.
        for (const auto &[report, status] :
             QList<std::pair<qint64, QString>>{{m_open, QStringLiteral("0")},
                                               {m_open, QStringLiteral("1")},
                                               {m_closed, QStringLiteral("0")}})
            m_maxRow = insertRow(db(), QStringLiteral("ZqD2"), QStringLiteral("IDD"),
                                 {{QStringLiteral("IDSPRAW"), report},
                                  {QStringLiteral("DZIAL"), QStringLiteral("756")},
                                  {QStringLiteral("ROZDZIAL"), QStringLiteral("75615")},
                                  {QStringLiteral("STATUS"), status},
                                  {QStringLiteral("PAR"), QStringLiteral("031")},
                                  {QStringLiteral("R1"), QVariant::fromValue(Money::fromGrosze(12345))}});
        // UU6 is a separate column from the U6 and U7 that takeBackTo drops, so the row can be
        // written at every older version.
        insertRow(db(), QStringLiteral("ZqP2"), QStringLiteral("IDD"),
                  {{QStringLiteral("IDSPRAW"), m_open},
                   {QStringLiteral("U5"), QVariant::fromValue(Money::fromGrosze(500))},
                   {QStringLiteral("UU6"), QVariant::fromValue(Money::fromGrosze(600))}});
    }

    QString version()
    {
        // The version the database stores in its CONF row "WerVd".
        return scalar(db(), QStringLiteral("SELECT PARSTR FROM CONF WHERE KOD = 'WerVd'")).toString();
    }

    QStringList sortedKeys() const
    {
        // QHash keys come in no fixed order, so they are sorted to compare with allTables.
        QStringList keys = m_current.keys();
        keys.sort();
        return keys;
    }

    void expectCurrentStructure()
    {
        // The same tables as the fresh database, each with the same columns in the same order.
        const QStringList tables = allTables(db());
        EXPECT_EQ(tables, sortedKeys());
        for (const QString &t : tables)
            EXPECT_EQ(tableColumns(db(), t), m_current.value(t)) << t.toStdString();
        // Both indexes end with PAR4 once the upgrade has made them again.
        EXPECT_EQ(indexColumns(db(), QStringLiteral("ZqD2_NDXDR")).join(QLatin1Char(',')),
                  QStringLiteral("IDSPRAW,DZIAL,ROZDZIAL,PAR,PAR4"));
        EXPECT_EQ(indexColumns(db(), QStringLiteral("ZqRBZZ_NDXDR")).join(QLatin1Char(',')),
                  QStringLiteral("IDSPRAW,STATUS,DZIAL,ROZDZIAL,PAR,PAR4"));
    }

    // The rows survive any rebuild: amounts and texts as written.
    void expectRowsKept()
    {
        SqlQuery q(db(), QStringLiteral("SELECT IDD, PAR, R1 FROM ZqD2 ORDER BY IDD"));
        q.exec();
        int rows = 0;
        while (q.next()) {
            ++rows;
            EXPECT_EQ(q.string(QStringLiteral("PAR")), QStringLiteral("031"));
            // Amounts are compared in grosze: 12345 as written by insertRows.
            EXPECT_EQ(q.grosze(QStringLiteral("R1")), 12345);
        }
        // Three rows: no rebuild may lose or duplicate one.
        EXPECT_EQ(rows, 3);
        SqlQuery p(db(), QStringLiteral("SELECT U5, UU6 FROM ZqP2"));
        p.exec();
        ASSERT_TRUE(p.next());
        EXPECT_EQ(p.grosze(QStringLiteral("U5")), 500);
        EXPECT_EQ(p.grosze(QStringLiteral("UU6")), 600);
    }

    void runHalfwayCase(const HalfwayCase &c)
    {
        // The case needs its own older database and rows before the failing run.
        takeBackTo(db(), c.from);
        insertRows();
        // What the failing step's table and the index look like before the run, to show the failed
        // step left them unchanged.
        const QStringList before = tableColumns(db(), c.table);
        const QStringList indexBefore = indexColumns(db(), QStringLiteral("ZqD2_NDXDR"));
        ScopedScriptedDialogs dialogs;
        DatabaseUpgrade upgrade(db(), m_config);
        // The observer is called with each step's name; throwing a lost connection at the named
        // step stops the whole upgrade there.
        upgrade.setStepObserver([&](const QString &step) {
            if (step == c.failAt)
                throw ConnectionLostError(QStringLiteral("127.0.0.1"), QStringLiteral("forced"));
        });
        const UpgradeOutcome out = upgrade.checkAndUpgrade();
        EXPECT_FALSE(out.goOn);
        // The stop message names the version the database was left at, which is the last one whose
        // step finished.
        EXPECT_EQ(out.stopMessage, kUpgradeFailed.arg(c.kept));
        EXPECT_TRUE(out.failureLog.contains(QStringLiteral("forced"))) << out.failureLog.toStdString();
        EXPECT_EQ(version(), c.kept);
        EXPECT_EQ(tableColumns(db(), c.table), before);
        EXPECT_EQ(indexColumns(db(), QStringLiteral("ZqD2_NDXDR")), indexBefore);
        if (!c.addedTable.isEmpty()) {
            // Columns the earlier, finished step added stay there after the later step fails.
            EXPECT_EQ(tableColumns(db(), c.addedTable), m_current.value(c.addedTable.toUpper()));
        }
        // If PAR4 is there, the failed step filled none of it.
        if (tableColumns(db(), QStringLiteral("ZqD2")).contains(QStringLiteral("PAR4"))) {
            EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ZqD2 WHERE PAR4 = '0'")).toInt(), 0);
        }
        expectRowsKept();

        // Started again without the failure, it finishes.
        const UpgradeOutcome again = DatabaseUpgrade(db(), m_config).checkAndUpgrade();
        EXPECT_TRUE(again.goOn) << again.failureLog.toStdString();
        EXPECT_EQ(version(), QStringLiteral("3.0"));
        expectCurrentStructure();
        expectRowsKept();
    }

    // One configuration shared by the cases; tests that set JointInstallation reset it themselves,
    // as SetUp leaves it untouched.
    AppConfig m_config;
    QHash<QString, QStringList> m_current;
    qint64 m_open = 0;
    qint64 m_closed = 0;
    // The highest ZqD2 key insertRows gave; a key after the upgrade must be above it.
    qint64 m_maxRow = 0;
};

// compareVersions compares characters, not numbers: "2.10" sorts before "2.6.1" because '1' is
// below '6', and the empty string before any version.
TEST(DatabaseVersionCompare, ComparesCharacterByCharacter)
{
    const struct
    {
        const char *a;
        const char *b;
        int sign;
    } cases[] = {{"3.0.1", "3.0", 1},
                 {"2.7.5", "3.0", -1},
                 {"3.0", "3.0", 0},
                 {"2.10", "2.6.1", -1},
                 {"", "2.6.1", -1}};
    for (const auto &c : cases) {
        const int r = compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        // Only the sign of the result is compared, as (r > 0) - (r < 0) maps it to -1, 0 or 1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

// Only the stored version decides: "3.0" goes on, "3.0.1" and "3.1" count as newer and stop with
// kNewerDatabaseError, and none of them is changed or shown in a dialog.
TEST_P(DatabaseUpgradeTest, RefusesOnlyANewerDatabase)
{
    const struct
    {
        QString version;
        bool goOn;
    } cases[] = {
        {QStringLiteral("3.0.1"), false}, {QStringLiteral("3.0"), true}, {QStringLiteral("3.1"), false}};
    for (const auto &c : cases) {
        // A fresh set of scripted dialogs per case, so each case's message list starts empty.
        ScopedScriptedDialogs dialogs;
        SetDatabaseVersion(db(), c.version, kCurrentDatabaseVersionDate);
        const UpgradeOutcome out = DatabaseUpgrade(db(), m_config).checkAndUpgrade();
        EXPECT_EQ(out.goOn, c.goOn) << c.version.toStdString();
        EXPECT_EQ(out.stopMessage, c.goOn ? QString() : kNewerDatabaseError);
        EXPECT_EQ(version(), c.version);
        EXPECT_TRUE(dialogs->messages().isEmpty());
    }
    expectCurrentStructure();
}

TEST_P(DatabaseUpgradeTest, OldestDatabaseRunsEveryStepAndAsksForRestart)
{
    // 2.5.9 is below every threshold, so every step the upgrade has runs.
    takeBackTo(db(), QStringLiteral("2.5.9"));
    insertRows();
    ScopedScriptedDialogs dialogs;
    int rebuilt = 0;
    QStringList wait;
    DatabaseUpgrade upgrade(db(), m_config);
    // The rebuild callback and the wait window are counted, so the test can tell they ran once
    // each.
    upgrade.setRebuildPeriodUnitLists([&] { ++rebuilt; });
    upgrade.setWaitWindow([&](const QString &text) { wait << text; }, [&] { wait << QStringLiteral("-"); });

    // Goes through every step but does not go on: the start has to be made again, and the outcome
    // says so with the restart notice.
    const UpgradeOutcome out = upgrade.checkAndUpgrade();
    EXPECT_FALSE(out.goOn);
    EXPECT_EQ(out.stopMessage, kUpgradeRestartNotice) << out.failureLog.toStdString();
    EXPECT_EQ(out.version, QStringLiteral("3.0"));
    EXPECT_EQ(out.versionDate, QDate(2004, 7, 7));
    // The wait window is shown once with kUpgradeWaitText and closed once; the closing is recorded
    // as "-".
    EXPECT_EQ(wait, QStringList({kUpgradeWaitText, QStringLiteral("-")}));
    EXPECT_EQ(rebuilt, 1);
    expectCurrentStructure();
    expectRowsKept();

    // Open report rows of STATUS 0 get the fourth digit; the closed report still warns.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ZqD2 WHERE PAR4 = '0'")).toInt(), 1);
    EXPECT_EQ(scalar(db(), QStringLiteral(
                               "SELECT COUNT(*) FROM ZqD2 WHERE PAR4 = '0' AND IDSPRAW = %1 AND STATUS = '0'")
                               .arg(m_open))
                  .toInt(),
              1);
    // One warning dialog, for the closed report that keeps its rows unchanged.
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages().at(0).kind, MessageKind::Warning);
    EXPECT_EQ(
        dialogs->messages().at(0).text,
        QStringLiteral(
            "OSTRZEŻENIE!!! W bazie danych programu są sprawozdania o dochodach budżetowych zainicjowane "
            "wcześniejszą wersją programu. Sprawozdania takie mogą zawierać błędną klasyfikację budżetową "
            "i jeśli to możliwe należy je usunąć lub wykonać ich korektę!"));

    // The register's new columns are filled for the existing unit 5: RODZ_JEDN "Zq", TYP_Zq "J".
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT RODZ_JEDN FROM ZqDOP WHERE ID_Zq = 5")).toString(),
              QStringLiteral("Zq"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT TYP_Zq FROM ZqDOP WHERE ID_Zq = 5")).toString(),
              QStringLiteral("J"));
    // Three group rows from 90000 up, written for the IDWOM of the parameter row.
    EXPECT_EQ(
        scalar(db(),
               QStringLiteral(
                   "SELECT COUNT(*) FROM ZqDOP WHERE ID_Zq >= 90000 AND TYP_Zq = 'G' AND ID_Wom = 201011"))
            .toInt(),
        3);
    // The group 90002 gets its name from the upgrade.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT URZAD FROM ZqDOP WHERE ID_Zq = 90002")).toString(),
              QStringLiteral("gospodarstwa pomocnicze jednostek budżetowych"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM OKRESD WHERE OPOTW IN ('B', 'AB')")).toInt(),
              2);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM RIGHPAT WHERE OPCJA = 'Inicjalizacja okresu "
                                          "spr.' AND MODUL = 'Uprawnienia'"))
                  .toInt(),
              1);

    // The key keeps counting after the rebuild.
    EXPECT_GT(
        insertRow(db(), QStringLiteral("ZqD2"), QStringLiteral("IDD"), {{QStringLiteral("IDSPRAW"), m_open}}),
        m_maxRow);

    // The next start goes through with nothing to do.
    dialogs->clear();
    // A second start finds the database current, changes nothing and goes on.
    const UpgradeOutcome next = DatabaseUpgrade(db(), m_config).checkAndUpgrade();
    EXPECT_TRUE(next.goOn) << next.stopMessage.toStdString();
    EXPECT_TRUE(dialogs->messages().isEmpty());
    expectCurrentStructure();
}

// With JointInstallation set, a database this old stops at once with
// kJointInstallationUpgradeStop, and neither its version nor ZqD2 changes.
TEST_P(DatabaseUpgradeTest, JointInstallationStopsAnOldDatabaseUnchanged)
{
    takeBackTo(db(), QStringLiteral("2.6.0"));
    m_config.JointInstallation = true;
    const QStringList before = tableColumns(db(), QStringLiteral("ZqD2"));
    const UpgradeOutcome out = DatabaseUpgrade(db(), m_config).checkAndUpgrade();
    EXPECT_FALSE(out.goOn);
    EXPECT_EQ(out.stopMessage, kJointInstallationUpgradeStop);
    EXPECT_EQ(version(), QStringLiteral("2.6.0"));
    EXPECT_EQ(tableColumns(db(), QStringLiteral("ZqD2")), before);
}

// From 2.7.4 the remaining steps need no restart: the start goes on, no group rows are added and
// the unit lists are not rebuilt.
TEST_P(DatabaseUpgradeTest, From274RunsTheLaterStepsWithoutRestart)
{
    takeBackTo(db(), QStringLiteral("2.7.4"));
    insertRows();
    ScopedScriptedDialogs dialogs;
    int rebuilt = 0;
    DatabaseUpgrade upgrade(db(), m_config);
    upgrade.setRebuildPeriodUnitLists([&] { ++rebuilt; });
    const UpgradeOutcome out = upgrade.checkAndUpgrade();
    EXPECT_TRUE(out.goOn) << out.failureLog.toStdString();
    EXPECT_EQ(out.version, QStringLiteral("3.0"));
    EXPECT_EQ(rebuilt, 0);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ZqDOP WHERE ID_Zq >= 90000")).toInt(), 0);
    expectCurrentStructure();
    expectRowsKept();
    // One dialog message: the warning for the closed income report.
    EXPECT_EQ(dialogs->messages().size(), 1);
}

// A version that cannot be read is said with its cause, never as "pozostała w wersji ."
TEST_P(DatabaseUpgradeTest, AnUnreadableVersionSaysWhy)
{
    // SQLite gets "DROP COLUMN", Firebird only "DROP"; without PARSTR the version cannot be read.
    exec(db(), QStringLiteral("ALTER TABLE CONF DROP %1PARSTR").arg(backend() == Backend::Sqlite ? "COLUMN " : ""));
    ScopedScriptedDialogs dialogs;
    const UpgradeOutcome out = DatabaseUpgrade(db(), m_config).checkAndUpgrade();
    EXPECT_FALSE(out.goOn);
    // The stop message carries the cause, here the missing PARSTR column of CONF, and the failure
    // log is not empty.
    EXPECT_EQ(out.stopMessage, kVersionUnreadable.arg(QStringLiteral("w tabeli CONF brak kolumn: PARSTR")));
    EXPECT_FALSE(out.failureLog.isEmpty());
}

// With no "WerVd" row, the version is read from the sibling's "WerP" row and a "WerVd" row is
// written with kVersionRowOpis.
TEST_P(DatabaseUpgradeTest, MissingVersionRowIsTakenFromTheSibling)
{
    takeBackTo(db(), QStringLiteral("2.7.3"));
    exec(db(), QStringLiteral("DELETE FROM CONF WHERE KOD = 'WerVd'"));
    insertRow(db(), QStringLiteral("CONF"), QStringLiteral("IDPAR"),
              {{QStringLiteral("KOD"), QStringLiteral("WerP")},
               {QStringLiteral("PARSTR"), QStringLiteral("2.7.3")},
               {QStringLiteral("PARDAT"), QDate(2003, 9, 9)}});
    // Locating the version copies the sibling's 2.7.3 and its date.
    const DatabaseVersion row = locateDatabaseVersion(db());
    EXPECT_EQ(row.version, QStringLiteral("2.7.3"));
    EXPECT_EQ(row.date, QDate(2003, 9, 9));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT OPIS FROM CONF WHERE KOD = 'WerVd'")).toString(),
              kVersionRowOpis);

    // The upgrade then raises both rows to 3.0.
    const UpgradeOutcome out = DatabaseUpgrade(db(), m_config).checkAndUpgrade();
    EXPECT_TRUE(out.goOn) << out.failureLog.toStdString();
    EXPECT_EQ(version(), QStringLiteral("3.0"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT PARSTR FROM CONF WHERE KOD = 'WerP'")).toString(),
              QStringLiteral("3.0"));
    expectCurrentStructure();
}

// A database of the current version made before plan entries and balance positions carried who
// wrote them and when: the start adds the two columns last, keeps the rows, and then has nothing to do.
TEST_P(DatabaseUpgradeTest, PlanEntriesAndBalancePositionsGetTheirStampsKeepingTheirRows)
{
    // Going back to the current version drops the stamp columns, which the asserts below check
    // before any rows are written.
    takeBackTo(db(), kCurrentDatabaseVersion);
    const QStringList stampColumns{QStringLiteral("TSTAMP"), QStringLiteral("OPERATOR")};
    for (const char *table : {"ZqSPRAWPLAN", "ZqBILPOZ"})
        for (const QString &c : stampColumns)
            ASSERT_FALSE(tableColumns(db(), QLatin1String(table)).contains(c));
    // The plan entry's key is PODTYP, so the checks below find the row by that column.
    const qint64 entry = insertRow(db(), QStringLiteral("ZqSPRAWPLAN"), QStringLiteral("PODTYP"),
                                   {{QStringLiteral("ID_Zq"), 5},
                                    {QStringLiteral("TYPSPR"), QStringLiteral("RB30")},
                                    {QStringLiteral("VAL1"), QStringLiteral("100")}});
    const qint64 position =
        insertRow(db(), QStringLiteral("ZqBILPOZ"), QStringLiteral("ID_BILPOZ"),
                  {{QStringLiteral("NAZWA"), QStringLiteral("Grunty")}, {QStringLiteral("KOLEJ"), 1010}});

    ScopedScriptedDialogs dialogs;
    const UpgradeOutcome out = DatabaseUpgrade(db(), m_config).checkAndUpgrade();
    EXPECT_TRUE(out.goOn) << out.failureLog.toStdString();
    // The stamp columns are added without changing the stored version.
    EXPECT_EQ(version(), kCurrentDatabaseVersion);
    expectCurrentStructure();
    for (const char *table : {"ZqSPRAWPLAN", "ZqBILPOZ"}) {
        const QStringList columns = tableColumns(db(), QLatin1String(table));
        // The two stamp columns are the last two of each table, in the order TSTAMP, OPERATOR.
        EXPECT_EQ(columns.mid(columns.size() - 2), stampColumns) << table;
    }
    EXPECT_EQ(
        scalar(db(), QStringLiteral("SELECT VAL1 FROM ZqSPRAWPLAN WHERE PODTYP = %1").arg(entry)).toString(),
        QStringLiteral("100"));
    // A row written before the stamps has no timestamp.
    EXPECT_TRUE(
        scalar(db(), QStringLiteral("SELECT TSTAMP FROM ZqSPRAWPLAN WHERE PODTYP = %1").arg(entry)).isNull());
    EXPECT_EQ(
        scalar(db(), QStringLiteral("SELECT KOLEJ FROM ZqBILPOZ WHERE ID_BILPOZ = %1").arg(position)).toInt(),
        1010);
    // OPERATOR can be written after the upgrade.
    exec(db(), QStringLiteral("UPDATE ZqBILPOZ SET OPERATOR = 'ADM' WHERE ID_BILPOZ = %1").arg(position));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT OPERATOR FROM ZqBILPOZ WHERE ID_BILPOZ = %1").arg(position))
                  .toString(),
              QStringLiteral("ADM"));

    // A second start finds both stamp columns there and goes on without changes.
    const UpgradeOutcome next = DatabaseUpgrade(db(), m_config).checkAndUpgrade();
    EXPECT_TRUE(next.goOn) << next.failureLog.toStdString();
    expectCurrentStructure();
}

// A lost connection in the middle of a version step (a guarded step's too: nothing after it could
// run) leaves that step undone and the earlier ones done.
TEST_P(DatabaseUpgradeTest, FailureHalfwayLeavesTheStepUndone)
{
    // Step names are a version and a step within it. Case three: from 2.7.2 the 2.7.3 step
    // finishes and the loss at 2.7.4 leaves the version at 2.7.3, with ZqP2 already holding its
    // fresh columns.
    const HalfwayCase cases[] = {
        {QStringLiteral("2.6.3"),
         QStringLiteral("2.6.5/15"),
         QStringLiteral("2.6.3"),
         QStringLiteral("ZqDOP"),
         {}},
        {QStringLiteral("2.7.4"),
         QStringLiteral("2.7.5/PAR4 RB33"),
         QStringLiteral("2.7.4"),
         QStringLiteral("ZqD2"),
         {}},
        {QStringLiteral("2.7.2"), QStringLiteral("2.7.4/31"), QStringLiteral("2.7.3"), QStringLiteral("ZqD2"),
         QStringLiteral("ZqP2")},
    };
    for (const HalfwayCase &c : cases) {
        SCOPED_TRACE(c.failAt.toStdString());
        // Every case after the first rebuilds the fixture, so each starts from a fresh database.
        if (&c != cases) { // a fresh database for each case
            TearDown();
            SetUp();
        }
        runHalfwayCase(c);
    }
}

// A guarded step the database refuses is passed over and the next one runs: the start goes on and
// the version is reached, the refusal kept for except.log. Forced refusals, and what databases
// met in use refuse: a joint installation whose sibling tables are missing, at 2.7.2 (the lost
// income reports of SPRAWOZD) and at 2.7.4 (no 2004 Rb-33 of its own, so the sibling's is looked for).
TEST_P(DatabaseUpgradeTest, AGuardedStepTheDatabaseRefusesIsPassedOver)
{
    // A guarded step that throws a database error is passed over rather than stopping the start,
    // unlike the lost connection of the halfway test at the same "2.7.5/PAR4 RB33" step.
    const struct
    {
        QString from;
        // Forced cases are logged as the step name and the forced text; the database's own
        // refusals only need the step name in the log.
        QString refusedAt; // forced; empty: the database's own refusal
        bool joint;
        QString logged;
    } cases[] = {
        {QStringLiteral("2.6.9"), QStringLiteral("2.7.0/19"), false, QStringLiteral("2.7.0/19: forced")},
        {QStringLiteral("2.7.4"), QStringLiteral("2.7.5/PAR4 RB33"), false,
         QStringLiteral("2.7.5/PAR4 RB33: forced")},
        {QStringLiteral("2.7.2"), {}, true, QStringLiteral("2.7.3/29")},
        {QStringLiteral("2.7.4"), {}, true, QStringLiteral("2.7.5/PAR4 RB33")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from.toStdString() + " " + c.logged.toStdString());
        // A fresh database for every case after the first.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        takeBackTo(db(), c.from);
        insertRows();
        // The joint cases run without the sibling's tables, which makes the database refuse the
        // named step.
        m_config.JointInstallation = c.joint;
        ScopedScriptedDialogs dialogs;
        DatabaseUpgrade upgrade(db(), m_config);
        upgrade.setStepObserver([&](const QString &step) {
            if (step == c.refusedAt)
                throw DatabaseError(QStringLiteral("forced"), QStringLiteral("statement refused"));
        });
        // Despite the refusal the start goes on and reaches the current version.
        const UpgradeOutcome out = upgrade.checkAndUpgrade();
        EXPECT_TRUE(out.goOn) << out.stopMessage.toStdString() << "\n" << out.failureLog.toStdString();
        EXPECT_EQ(out.version, kCurrentDatabaseVersion);
        EXPECT_EQ(version(), kCurrentDatabaseVersion);
        EXPECT_TRUE(out.failureLog.contains(c.logged)) << out.failureLog.toStdString();
        expectRowsKept();
        // The steps after the refused one ran: the open 2004 income report got its fourth digit.
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ZqD2 WHERE PAR4 = '0'")).toInt(), 1);
        // The next start has nothing to do.
        const UpgradeOutcome next = DatabaseUpgrade(db(), m_config).checkAndUpgrade();
        EXPECT_TRUE(next.goOn) << next.failureLog.toStdString();
        // The setting is reset here, since SetUp does not reset m_config for the next case.
        m_config.JointInstallation = false;
    }
}

// A register that holds a group row already (90000, as the sibling program registers it) keeps it;
// the other groups are added and the units marked, instead of the step stopping every start.
TEST_P(DatabaseUpgradeTest, AGroupRowThereAlreadyIsKeptAndTheOthersAdded)
{
    // From 2.7.0 the group step runs, with a group row 90000 already written.
    takeBackTo(db(), QStringLiteral("2.7.0"));
    insertRows();
    exec(db(), QStringLiteral("INSERT INTO ZqDOP (ID_Zq, ID_Wom, HISTORIA, URZAD, TYP_Zq) "
                              "VALUES (90000, 201011, 0, 'grupa Ostrev', 'G')"));
    ScopedScriptedDialogs dialogs;
    const UpgradeOutcome out = DatabaseUpgrade(db(), m_config).checkAndUpgrade();
    EXPECT_TRUE(out.goOn) << out.stopMessage.toStdString() << "\n" << out.failureLog.toStdString();
    // The existing row raises no error: the log stays empty.
    EXPECT_TRUE(out.failureLog.isEmpty()) << out.failureLog.toStdString();
    EXPECT_EQ(version(), kCurrentDatabaseVersion);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT URZAD FROM ZqDOP WHERE ID_Zq = 90000")).toString(),
              QStringLiteral("grupa Ostrev"));
    // The missing 90001 and 90002 are added, 90000 keeps its name, and unit 5 is marked "J".
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ZqDOP WHERE ID_Zq IN (90001, 90002)")).toInt(), 2);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT TYP_Zq FROM ZqDOP WHERE ID_Zq = 5")).toString(),
              QStringLiteral("J"));
}

// The register columns of 2.6.5 committed by a run that was cut off before its data step (on
// Firebird the columns go first): the next start fills them while they are empty, and leaves
// them alone once anything (the sibling program) has written them.
TEST_P(DatabaseUpgradeTest, RegisterColumnsLeftEmptyByACutOffRunAreFilled)
{
    // Each case states the RODZ_JEDN written before the start, the value expected after it, and
    // STOP_PRZYN expected after it.
    const struct
    {
        const char *preset; // RODZ_JEDN of the unit before the start; nullptr: empty
        const char *kind;
        double stop;
    } cases[] = {{nullptr, "Zq", 100}, {"XX", "XX", 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.preset ? c.preset : "empty");
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        // The version stays 2.6.3 while its 2.6.5 columns are added by hand, as a cut-off run
        // would leave them.
        takeBackTo(db(), QStringLiteral("2.6.3"));
        insertRows();
        // SQLite needs "ADD COLUMN", Firebird "ADD".
        for (const char *column : {"RODZ_JEDN VARCHAR(2)", "STOP_PRZYN DOUBLE PRECISION"})
            exec(db(), (backend() == Backend::Sqlite ? QStringLiteral("ALTER TABLE ZqDOP ADD COLUMN %1")
                                                     : QStringLiteral("ALTER TABLE ZqDOP ADD %1"))
                           .arg(QLatin1String(column)));
        // The preset writes both columns of every register row.
        if (c.preset)
            exec(db(), QStringLiteral("UPDATE ZqDOP SET RODZ_JEDN = '%1', STOP_PRZYN = 7").arg(QLatin1String(c.preset)));
        ScopedScriptedDialogs dialogs;
        const UpgradeOutcome out = DatabaseUpgrade(db(), m_config).checkAndUpgrade();
        EXPECT_TRUE(out.goOn) << out.failureLog.toStdString();
        EXPECT_EQ(version(), kCurrentDatabaseVersion);
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT RODZ_JEDN FROM ZqDOP WHERE ID_Zq = 5")).toString(),
                  QString::fromLatin1(c.kind));
        // Exact comparison is fine: both expected values are whole numbers a double holds exactly.
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT STOP_PRZYN FROM ZqDOP WHERE ID_Zq = 5")).toDouble(), c.stop);
        expectCurrentStructure();
    }
}

// How each operator's password is kept gets a column of its own; the rows written before it are
// marked by their whole form: a plain password that only begins like a hash stays a password.
TEST_P(DatabaseUpgradeTest, StoredPasswordsGetTheirFormMarked)
{
    // Going back to the current version drops PAS_HASH, so the rows below are written in the older
    // form.
    takeBackTo(db(), kCurrentDatabaseVersion);
    // A real hash of "x" with a 16-byte salt of 's' and 1000 rounds, so row C's PAS and row D's
    // NOTE hold the full hashed form.
    const QString hash = hashPasswordWithSalt(QStringLiteral("x"), QByteArray(16, 's'), 1000);
    const struct
    {
        const char *user;
        QString pas;
        QString note;
        int form;
    } rows[] = {
        {"A", QStringLiteral("pbkdf2xyz"), {}, kPasswordInClear},
        {"B", QStringLiteral("pbkdf2"), {}, kPasswordInClear},
        {"C", hash, {}, kPasswordHashInPas},
        {"D", QStringLiteral("pbkdf2"), hash, kPasswordHashInNote},
        {"E", QStringLiteral("tajne"), {}, kPasswordInClear},
    };
    for (const auto &r : rows) {
        SqlQuery q(db(), QStringLiteral("INSERT INTO USER_ (USERID, RIGHTS, PTYPE, PAS, NOTE) "
                                        "VALUES (:U, 'U', 1, :P, :N)"));
        q.setParam(QStringLiteral("U"), QString::fromLatin1(r.user));
        q.setParam(QStringLiteral("P"), r.pas);
        // An empty note is written as NULL, not as an empty string.
        q.setParam(QStringLiteral("N"), r.note.isEmpty() ? QVariant() : QVariant(r.note));
        q.exec();
    }
    ScopedScriptedDialogs dialogs;
    const UpgradeOutcome out = DatabaseUpgrade(db(), m_config).checkAndUpgrade();
    EXPECT_TRUE(out.goOn) << out.failureLog.toStdString();
    expectCurrentStructure();
    for (const auto &r : rows) {
        // PAS_HASH holds the form found for each row, and storedUserPassword reports a hash for
        // every form but the plain one.
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT PAS_HASH FROM USER_ WHERE USERID = '%1'")
                                   .arg(QLatin1String(r.user)))
                      .toInt(),
                  r.form)
            << r.user;
        EXPECT_EQ(storedUserPassword(db(), QString::fromLatin1(r.user)).hashed, r.form != kPasswordInClear)
            << r.user;
    }
}

// A database made with the rule rows of before the chapter and paragraph checks of Rb-50 and
// Rb-27ZZ and the paragraph check of the plan reports: the start brings those rules to the seed's
// (the rows added, the plan reports' amount rule moved after the paragraphs) and leaves the rows of
// the operator's own, also one at the moved rule's old place. The next start changes nothing.
// Without the seed the step is passed over, logged, and the rows stay.
TEST_P(DatabaseUpgradeTest, CheckingRulesThatChangedAreBroughtToTheShippedOnes)
{
    // An empty temporary directory stands for an installation without the seed of rules.
    QTemporaryDir noSeed;
    ASSERT_TRUE(noSeed.isValid());
    const struct
    {
        QString from;
        QString dataDir;
        // True: after the upgrade the rules equal the shipped ones plus the operator's own; false:
        // the rows stay as taken back.
        bool shippedAfter; // false: the old rows stay
    } cases[] = {
        {kCurrentDatabaseVersion, QStringLiteral(PELLAR_DATA_DIR), true},
        {QStringLiteral("2.7.4"), QStringLiteral(PELLAR_DATA_DIR), true},
        {kCurrentDatabaseVersion, noSeed.path(), false},
    };
    // Two rules of the operator's own; the RB31 one sits at KOLEJN 3, the place the taken-back R
    // rules are moved to.
    const QString own[] = {
        QStringLiteral("RB31|GPWZMS|R|3|Własna|WLASNA_R|R1 < 1000|Za duża kwota.|Sprawozdanie|1|O|N|2000-01-01|2080-12-31"),
        QStringLiteral("RB50|GPWZMS|PAR|9|Własna|WLASNA_PAR|par|Paragraf spoza listy.|Sprawozdanie|1|K|N|2000-01-01|2080-12-31"),
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from.toStdString() + " " + c.dataDir.toStdString());
        // A fresh database for every case after the first.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        // The 48 rows of a fresh database are the shipped rules the upgrade must bring back.
        QStringList shipped = ruleRows(db());
        ASSERT_EQ(shipped.size(), 48);
        takeBackTo(db(), c.from);
        // Taking the rules back: the plan reports lose their paragraph rules and their amount rule
        // moves to place 3; then the Rb-50 and Rb-27ZZ chapter and paragraph rules go.
        for (const char *kind : {"RB30", "RB31", "RB32", "RB33"}) {
            exec(db(), QStringLiteral("DELETE FROM ZqS_Bledy WHERE TYPSPR = '%1' AND POLE = 'PAR'").arg(QLatin1String(kind)));
            exec(db(), QStringLiteral("UPDATE ZqS_Bledy SET KOLEJN = 3 WHERE TYPSPR = '%1' AND POLE = 'R'")
                           .arg(QLatin1String(kind)));
        }
        exec(db(), QStringLiteral("DELETE FROM ZqS_Bledy WHERE TYPSPR IN ('RB50', 'RBZZ') AND POLE IN ('ROZDZIAL', 'PAR')"));
        for (const QString &row : own) {
            const QStringList f = row.split(QLatin1Char('|'));
            SqlQuery q(db(), QStringLiteral("INSERT INTO ZqS_Bledy (TYPSPR, SPRAWOZDAN, POLE, KOLEJN, POLEOPIS, "
                                            "FUNKCJA, WYRAZENIE, TRESC, ZRODLO, PRZEKAZ, TYP, ONLINE, DPOCZ, DKON) "
                                            "VALUES (:A, :B, :C, :D, :E, :F, :G, :H, :I, :J, :K, :L, :M, :N)"));
            // The parameters are named A to N in column order.
            const QString names = QStringLiteral("ABCDEFGHIJKLMN");
            // KOLEJN, the fourth column, is bound as an integer, DPOCZ and DKON as dates, the rest
            // as text.
            for (int i = 0; i < 14; ++i)
                q.setParam(names.at(i), i == 3 ? QVariant(f.at(i).toInt())
                                               : i >= 12 ? QVariant(QDate::fromString(f.at(i), Qt::ISODate))
                                                         : QVariant(f.at(i)));
            q.exec();
        }
        const QStringList old = ruleRows(db());
        // Eight shipped rows are gone and the two own rows added, 42 rows in all.
        ASSERT_EQ(old.size(), 48 - 8 + 2);

        ScopedScriptedDialogs dialogs;
        DatabaseUpgrade upgrade(db(), m_config);
        // The data directory decides whether the upgrade finds the seed of rules.
        upgrade.setInstallationDataDir(c.dataDir);
        const UpgradeOutcome out = upgrade.checkAndUpgrade();
        EXPECT_TRUE(out.goOn) << out.failureLog.toStdString();
        EXPECT_EQ(version(), kCurrentDatabaseVersion);
        expectCurrentStructure();
        QStringList expected = old;
        if (c.shippedAfter) {
            EXPECT_TRUE(out.failureLog.isEmpty()) << out.failureLog.toStdString();
            expected = shipped + QStringList(std::begin(own), std::end(own));
            expected.sort();
        } else {
            // Without the seed the rules step "3.0.1/46" is logged and passed over, and the start
            // still goes on.
            EXPECT_TRUE(out.failureLog.contains(QStringLiteral("3.0.1/46: "))) << out.failureLog.toStdString();
        }
        // With the seed the rows are the shipped ones and the own ones, the moved rule back at its
        // place; without it the rows stay as they were.
        EXPECT_EQ(ruleRows(db()), expected);

        // A shipped rule the operator deletes after stays deleted: the rules are brought once.
        if (c.shippedAfter) {
            // A shipped rule deleted after the upgrade has to stay deleted at the next start.
            exec(db(), QStringLiteral("DELETE FROM ZqS_Bledy WHERE TYPSPR = 'RB50' AND POLE = 'PAR'"));
            expected = ruleRows(db());
        }
        DatabaseUpgrade next(db(), m_config);
        next.setInstallationDataDir(c.dataDir);
        const UpgradeOutcome again = next.checkAndUpgrade();
        EXPECT_TRUE(again.goOn) << again.failureLog.toStdString();
        // The second start changes no rule in either case.
        EXPECT_EQ(ruleRows(db()), expected);
    }
}

// What a step makes being there already is the one failure it expects: tested for, not tried.
TEST_P(DatabaseUpgradeTest, AStepWhoseObjectsAreThereAlreadyGoesThrough)
{
    // The database has the 2.7.3 and 2.7.4 columns but says 2.7.2, so the 2.7.3 step finds its
    // columns there.
    takeBackTo(db(), QStringLiteral("2.7.4"));
    SetDatabaseVersion(db(), QStringLiteral("2.7.2"), QDate(2003, 3, 3)); // the 2.7.3 columns are there
    ScopedScriptedDialogs dialogs;
    const UpgradeOutcome out = DatabaseUpgrade(db(), m_config).checkAndUpgrade();
    EXPECT_TRUE(out.goOn) << out.failureLog.toStdString();
    // The step tests for its columns instead of trying to add them, so nothing is logged.
    EXPECT_TRUE(out.failureLog.isEmpty());
    EXPECT_EQ(version(), QStringLiteral("3.0"));
    expectCurrentStructure();
}

TEST_P(DatabaseUpgradeTest, EveryStartStatements)
{
    // One row goes to OKRES, two to OKRESD; after the statements the OKRES row is found in OKRESD
    // too.
    exec(db(), QStringLiteral("INSERT INTO OKRES (ROK, OKRES, OKRES2, OPOTW) VALUES ('04', '1', 0, 'B')"));
    exec(db(), QStringLiteral("INSERT INTO OKRESD (ROK, OKRES, OKRES2) VALUES ('04', '2', -200)"));
    exec(db(), QStringLiteral("INSERT INTO OKRESD (ROK, OKRES, OKRES2) VALUES ('04', '2', -50)"));
    // OPZAM is the quarter digit and the offset without its sign in three digits: '1' and 0 give
    // "1000", '2' and -200 give "2200", '2' and -50 give "2050".
    runPeriodKeyStatements(db());
    EXPECT_EQ(
        scalar(db(), QStringLiteral("SELECT OPZAM FROM OKRESD WHERE ROK = '04' AND OKRES = '1'")).toString(),
        QStringLiteral("1000"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT OPZAM FROM OKRESD WHERE OKRES2 = -200")).toString(),
              QStringLiteral("2200"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT OPZAM FROM OKRESD WHERE OKRES2 = -50")).toString(),
              QStringLiteral("2050"));
    // A second run adds no row: OKRESD still holds three.
    runPeriodKeyStatements(db()); // harmless again
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM OKRESD")).toInt(), 3);

    // The report list's kind columns: added with the unit reports marked, then left alone.
    EXPECT_FALSE(addReportListKindColumns(db()));
    exec(db(), QStringLiteral("ALTER TABLE ZqSPRAWAKT DROP RODZSPR"));
    exec(db(), QStringLiteral("ALTER TABLE ZqSPRAWAKT DROP KONS"));
    // Two report rows, for an ordinary unit 5 and for 90001 from the group range.
    for (int id : {5, 90001})
        exec(db(),
             QStringLiteral("INSERT INTO ZqSPRAWAKT (ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, PODTYP) "
                            "VALUES (%1, 1, '04', '1', 0, 'D', 0)")
                 .arg(id));
    // True once the columns are added: unit 5's report is marked "J" and the group's stays NULL.
    EXPECT_TRUE(addReportListKindColumns(db()));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT RODZSPR FROM ZqSPRAWAKT WHERE ID_Zq = 5")).toString(),
              QStringLiteral("J"));
    EXPECT_TRUE(scalar(db(), QStringLiteral("SELECT RODZSPR FROM ZqSPRAWAKT WHERE ID_Zq = 90001")).isNull());
    // The two columns are appended after the 13 the table had before.
    EXPECT_EQ(tableColumns(db(), QStringLiteral("ZqSPRAWAKT")).mid(13), QStringList({"RODZSPR", "KONS"}));
    // A third call finds both columns and adds nothing.
    EXPECT_FALSE(addReportListKindColumns(db()));
}

// Instantiates the parameterised cases of DatabaseUpgradeTest; a TEST_P that is never instantiated
// does not run.
PELLAR_ON_BOTH_BACKENDS(DatabaseUpgradeTest);

// Qt's warnings while the object lives: a connection removed with a handle still on it says so.
class QtWarnings
{
public:
    // The handler is a plain function pointer with no context, so the previous handler and the
    // texts live in static members.
    QtWarnings() { s_previous = qInstallMessageHandler(&QtWarnings::record); }
    // The previous handler is put back when the object goes.
    ~QtWarnings() { qInstallMessageHandler(s_previous); }
    QStringList texts() const { return s_texts; }

private:
    // Only warnings are recorded; every message is also passed on to the previous handler when
    // there was one.
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtWarningMsg)
            s_texts << text;
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_texts;
};

// The buffer of the local back end is brought to the same structure at every start.
TEST(DatabaseUpgradeBuffer, BufferGetsTheColumnsAndImportConnectionComesBack)
{
    // Either database may come back empty, and the test then ends without checks.
    auto main = test::createOrSkip(Backend::Sqlite, QStringLiteral(PELLAR_DATA_DIR));
    auto buffer = test::createOrSkip(Backend::Sqlite, QStringLiteral(PELLAR_DATA_DIR));
    if (!main || !buffer)
        return;
    main->openAsMain();
    // The main database's ZqD2 columns are the structure the buffer must reach.
    const QStringList current = tableColumns(mainDatabase(), QStringLiteral("ZqD2"));
    {
        // The handle lives in this block, so it is gone before closeAll removes the connection.
        const QSqlDatabase b = buffer->open(QStringLiteral("buffer-setup"));
        takeBackTo(b, QStringLiteral("2.7.4"));
        // Taken back to 2.7.4, the buffer's ZqD2 differs from main's.
        EXPECT_NE(tableColumns(b, QStringLiteral("ZqD2")), current);
    }
    buffer->closeAll();

    AppConfig config;
    DatabaseUpgrade upgrade(mainDatabase(), config);
    // The buffer and main settings are given, the latter so the import connection can be put back
    // on main.
    upgrade.setBufferDatabase(buffer->settings(), main->settings());
    {
        const QtWarnings warnings;
        // The upgrade reaches the buffer too, and Qt prints no warning while it does.
        EXPECT_TRUE(upgrade.checkAndUpgrade().goOn);
        EXPECT_EQ(warnings.texts(), QStringList());
    }
    // Afterwards the import connection points at the main database's file.
    EXPECT_EQ(importDatabase().databaseName(), main->settings().sqlitePath);

    const QSqlDatabase b = buffer->open(QStringLiteral("buffer-check"));
    EXPECT_EQ(tableColumns(b, QStringLiteral("ZqD2")), current);
    EXPECT_EQ(tableColumns(b, QStringLiteral("ZqP2")), tableColumns(mainDatabase(), QStringLiteral("ZqP2")));
    // The buffer's index is made again with PAR4 last, as on main.
    EXPECT_EQ(indexColumns(b, QStringLiteral("ZqD2_NDXDR")).last(), QStringLiteral("PAR4"));
}

// A buffer that cannot be brought to the structure stops the start, and DBi_Zq is back on main.
TEST(DatabaseUpgradeBuffer, AFailingBufferStopsTheStartWithTheImportConnectionOnMain)
{
    auto main = test::createOrSkip(Backend::Sqlite, QStringLiteral(PELLAR_DATA_DIR));
    auto buffer = test::createOrSkip(Backend::Sqlite, QStringLiteral(PELLAR_DATA_DIR));
    if (!main || !buffer)
        return;
    // The buffer is again taken back to 2.7.4, with its handle closed before closeAll.
    main->openAsMain();
    {
        const QSqlDatabase b = buffer->open(QStringLiteral("buffer-setup"));
        takeBackTo(b, QStringLiteral("2.7.4"));
    }
    buffer->closeAll();

    AppConfig config;
    DatabaseUpgrade upgrade(mainDatabase(), config);
    upgrade.setBufferDatabase(buffer->settings(), main->settings());
    // A database error at the buffer's ZqUWAGI step is not passed over: it stops the start.
    upgrade.setStepObserver([&](const QString &step) {
        if (step == QLatin1String("bufor/ZqUWAGI"))
            throw DatabaseError(QStringLiteral("forced"), QStringLiteral("statement refused"));
    });
    const QtWarnings warnings;
    const UpgradeOutcome out = upgrade.checkAndUpgrade();
    EXPECT_EQ(warnings.texts(), QStringList());
    EXPECT_FALSE(out.goOn);
    EXPECT_EQ(out.stopMessage, kBufferUpgradeFailed);
    // The log begins with the step name and the forced text.
    EXPECT_TRUE(out.failureLog.startsWith(QStringLiteral("bufor/ZqUWAGI: forced"))) << out.failureLog.toStdString();
    // Even after the failure the import connection is back on main.
    EXPECT_EQ(importDatabase().databaseName(), main->settings().sqlitePath);
}

} // namespace
} // namespace pellar
