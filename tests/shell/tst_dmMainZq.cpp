/*
 * Tests the main data module on both back ends through one fixture: SetUp makes a temporary
 * computer, prepare gives it an empty database or one with the installation schema (and, on the
 * server, a buffer database), seed writes rows through a connection of its own, and open creates
 * the module with a wizard callback and keeps the stop text it reports. The tests cover the first
 * start, the statements run at every start, the report-kind columns, the dictionary queries, the
 * import connection's switch to the buffer and back, and key protection on memory tables. Plain
 * tests check the key column per table name and where the server login is read from. TearDown
 * frees the module before the databases and resets the global configuration, so no case leaks into
 * the next one or into the other back end.
 */
#include "platform/data/SqlQuery.h"
#include "shell/AppConfig.h"
#include "shell/Configuration.h"
#include "shell/dmMainZq.h"
#include "shell/dmMainZqTables.h"
#include "support/TestComputer.h"
#include "support/TestDatabase.h"

#include "common/Profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellar;
using namespace pellar::test;

namespace {

// The query must name its count N. When no row comes back the result is -1, so a query that fails
// to return a row can never pass as a count of zero.
int countOf(const QString &sql)
{
    SqlQuery q(mainDatabase(), sql);
    q.exec();
    return q.next() ? q.integer(QStringLiteral("N")) : -1;
}

// Each call writes one key: the setters name the file, the section and the entry, and setText
// comes last with the value.
void writeIni(const QString &file, const QString &section, const QString &key, const QString &value)
{
    TProfile p;
    p.setFileName(file);
    p.setSection(section);
    p.setEntry(key);
    p.setText(value);
}

// A computer with its data folder (or server database) and the module opened on it.
class MainModuleTest : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        configureTestComputer(m_dir);
    }

    void TearDown() override
    {
        // The module is freed before the test databases are reset, and the configuration is reset
        // last so that paths and flags set by one test do not reach the next.
        FreeMainDataModule();
        m_main.reset();
        m_buffer.reset();
        appConfig() = AppConfig{};
    }

    // The database the computer uses: empty, or with the schema an installation ships.
    bool prepare(bool withSchema, bool withBuffer = false)
    {
        // An empty folder name makes createOrSkip build an empty database; with the installation's
        // folder it gets the shipped schema.
        const QString dataDir = withSchema ? QStringLiteral(PELLAR_DATA_DIR) : QString();
        m_main = createOrSkip(GetParam(), dataDir);
        // A null database means the back end cannot be had here; callers return at once when
        // prepare gives false.
        if (!m_main)
            return false;
        AppConfig &config = appConfig();
        if (GetParam() == Backend::Sqlite) {
            // The computer's database is a copy in its data folder; none there: an empty folder.
            const QString file = QDir(config.PathData).filePath(kLocalDatabaseFileName);
            // The file is removed first, so a database left by an earlier case never survives into
            // this one; without the schema the folder stays empty and the module has to create the
            // database itself.
            QFile::remove(file);
            if (withSchema)
                QFile::copy(m_main->settings().sqlitePath, file);
            return true;
        }
        // On the server the configuration names the test database directly; no copy is made.
        config.GDBPath = m_main->settings().gdbPath;
        // The buffer is a second, empty database, made only when asked for; on SQLite the function
        // has already returned, so there is never a server buffer there.
        if (withBuffer) {
            m_buffer = createOrSkip(GetParam(), QString());
            if (!m_buffer)
                return false;
            config.GDBBuforPath = m_buffer->settings().gdbPath;
        }
        // The server login comes from the computer's section of the configuration file, in a
        // joint installation too.
        writeIni(config.ConfigFileName, config.AdapterAddress, kServerUserKey, m_main->settings().user);
        writeIni(config.ConfigFileName, config.AdapterAddress, kServerPasswordKey,
                 m_main->settings().password);
        return true;
    }

    // Runs statements on the computer's database before the module opens it.
    void seed(const QStringList &statements)
    {
        // The handle lives in the inner block so that it is gone before closeConnection drops the
        // connection by that name.
        const QString name = QStringLiteral("seed");
        {
            QSqlDatabase db =
                GetParam() == Backend::Sqlite
                    ? openConnection(name, ConnectionSettings::sqlite(
                                               QDir(appConfig().PathData).filePath(kLocalDatabaseFileName)))
                    : m_main->open(name);
            for (const QString &sql : statements)
                execSql(db, sql);
        }
        closeConnection(name);
        // On the server the test's own connections are closed too, so the module opens a database
        // the test no longer holds.
        if (GetParam() == Backend::Firebird)
            m_main->closeAll();
    }

    // An empty function means no wizard at all. The stop text is kept even when opening succeeds,
    // so a test can check that it stayed empty.
    bool open(const std::function<bool()> &wizard = {})
    {
        QString stop;
        const bool ok = CreateMainDataModule(wizard, &stop);
        m_stop = stop;
        return ok;
    }

    // A wizard that writes the PARAMS row, as the first-start wizard does.
    std::function<bool()> writingWizard()
    {
        // Besides counting its runs, the wizard writes IDWOM 201000 and RIOW 'Wrocław', which the
        // schema and import tests read back afterwards.
        return [this] {
            ++m_wizardRuns;
            execSql(mainDatabase(), QStringLiteral("insert into PARAMS (IDWOM, TYPWOM, NAZWA, RIOW) "
                                                   "values (201000, 'P', 'bolesławiecki', 'Wrocław')"));
            return true;
        };
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_main;
    std::unique_ptr<TestDatabase> m_buffer;
    QString m_stop;
    int m_wizardRuns = 0;
};

// An empty database: the module creates the schema (the WerVd row in CONF and 17 rows of
// S_TYPSPR), runs the wizard once because PARAMS is empty, and then sees the wizard's row.
TEST_P(MainModuleTest, NewDatabaseGetsTheSchemaAndOpens)
{
    if (!prepare(false))
        return;
    ASSERT_TRUE(open(writingWizard()))
        << m_stop.toStdString() << " / "
        << (mainDataModuleExists() ? dtmMainZq().failureDetail().toStdString() : "");
    EXPECT_EQ(m_wizardRuns, 1);
    EXPECT_EQ(dtmMainZq().IsServerBackEnd(), GetParam() == Backend::Firebird);
    EXPECT_EQ(countOf(QStringLiteral("select count(*) as N from CONF where KOD = 'WerVd'")), 1);
    EXPECT_EQ(countOf(QStringLiteral("select count(*) as N from S_TYPSPR")), 17);
    EXPECT_EQ(dtmMainZq().rxqrParams().recordCount(), 1);
    EXPECT_EQ(dtmMainZq().rxqrParams().fieldByName(QStringLiteral("RIOW")).asString(),
              QStringLiteral("Wrocław"));
    EXPECT_TRUE(importDatabase().isOpen());
    if (GetParam() == Backend::Sqlite) {
        EXPECT_TRUE(QFileInfo::exists(QDir(appConfig().PathData).filePath(QStringLiteral("Pellar.sqlite"))));
    }
}

TEST_P(MainModuleTest, FirstStartWizard)
{
    struct Case
    {
        const char *name;
        bool joint;
        bool wizardAnswer;
        bool paramsRow;
        bool opens;
        int wizardRuns;
        QString stop;
    };
    // A PARAMS row already present means the wizard never runs, joint or not. Without one, a joint
    // installation stops before the wizard with its own text, and a cancelled wizard stops with
    // the not-completed text after its single run.
    const Case cases[] = {
        {"wizard completes", false, true, false, true, 1, {}},
        {"wizard cancelled", false, false, false, false, 1, kFirstStartNotCompleted},
        {"joint installation", true, true, false, false, 0, kJointInstallationFirstStart},
        {"params present", false, true, true, true, 0, {}},
        {"params present, joint", true, true, true, true, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // prepare makes a new database for every case, so the module and the previous database
        // have to go first.
        FreeMainDataModule();
        m_main.reset();
        if (!prepare(true))
            return;
        appConfig().JointInstallation = c.joint;
        if (c.paramsRow)
            seed({QStringLiteral("insert into PARAMS (IDWOM) values (1)")});
        int runs = 0;
        const bool opened = open([&] {
            ++runs;
            if (c.wizardAnswer)
                execSql(mainDatabase(), QStringLiteral("insert into PARAMS (IDWOM) values (2)"));
            return c.wizardAnswer;
        });
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(runs, c.wizardRuns);
        EXPECT_EQ(m_stop, c.stop);
    }
}

TEST_P(MainModuleTest, StopTextsAreExact)
{
    // These texts are shown to the operator, so the test pins them character for character.
    EXPECT_EQ(kDatabaseOpenError, QStringLiteral("Błąd otwarcia podstawowych tabel bazy danych systemu."));
    EXPECT_EQ(kJointInstallationFirstStart,
              QStringLiteral("Przed pierwszym uruchomieniem programu <Pellar> należy zainicjalizować bazę z "
                             "użyciem programu <Ostrev>."));
    EXPECT_EQ(kFirstStartNotCompleted,
              QStringLiteral("Czynności związane z pierwszym uruchomieniem programu nie zostały ukończone z "
                             "sukcesem. Trzeba będzie je powtórzyć przy ponownym uruchomieniu programu."));
}

TEST_P(MainModuleTest, MissingDataFolderStopsTheOpening)
{
    if (GetParam() == Backend::Firebird)
        GTEST_SKIP() << "a data folder belongs to the local back end";
    // prepare is not called, so nothing makes this folder: the opening fails with the general
    // database error before any wizard could run.
    appConfig().PathData = m_dir.filePath(QStringLiteral("nowhere"));
    EXPECT_FALSE(open(writingWizard()));
    EXPECT_EQ(m_stop, kDatabaseOpenError);
    EXPECT_EQ(m_wizardRuns, 0);
}

TEST_P(MainModuleTest, EveryStartStatementsCopyPeriodsAndFillKeys)
{
    if (!prepare(true))
        return;
    // Quarter 1 exists only in OKRES and has to be copied into OKRESD. Quarter 2's OKRES2 = 0 row
    // is in both tables and must not be copied twice; its negative OKRES2 rows exist only in
    // OKRESD.
    seed({
        "insert into PARAMS (IDWOM) values (1)",
        // quarter 1 of 2004 opened by the sibling only
        "insert into OKRES (ROK, OKRES, OKRES2, OPOTW) values ('04', '1', 0, 'A')",
        // quarter 2 in both tables: not copied twice
        "insert into OKRES (ROK, OKRES, OKRES2, OPOTW) values ('04', '2', 0, 'AB')",
        "insert into OKRESD (ROK, OKRES, OKRES2, OPOTW) values ('04', '2', 0, 'AB')",
        "insert into OKRESD (ROK, OKRES, OKRES2, OPOTW) values ('04', '2', -200, 'B')",
        "insert into OKRESD (ROK, OKRES, OKRES2, OPOTW) values ('04', '2', -100, 'B')",
        "insert into OKRESD (ROK, OKRES, OKRES2, OPOTW) values ('04', '2', -50, 'B')",
    });
    ASSERT_TRUE(open()) << dtmMainZq().failureDetail().toStdString();
    SqlQuery q(mainDatabase(),
               QStringLiteral("select OKRES, OKRES2, OPZAM from OKRESD order by OKRES, OKRES2"));
    q.exec();
    QStringList rows;
    while (q.next())
        rows << q.string(QStringLiteral("OKRES")) + QLatin1Char('/') +
                    QString::number(q.integer(QStringLiteral("OKRES2"))) + QLatin1Char('=') +
                    q.string(QStringLiteral("OPZAM"));
    // The expected OPZAM keys follow OKRES × 1000 − OKRES2: quarter 2 with OKRES2 −200 gives 2000
    // + 200 = 2200, and the copied quarter 1 row gives 1000.
    EXPECT_EQ(rows, QStringList({"1/0=1000", "2/-200=2200", "2/-100=2100", "2/-50=2050", "2/0=2000"}));
    // statement 24 fails on a database that has the columns, so 25 is not run
    EXPECT_FALSE(dtmMainZq().RunReportKindColumnStatements());
}

TEST_P(MainModuleTest, KindColumnsAddedOnceAndFilled)
{
    QString whyNot;
    // The table is made without RODZSPR, so the first run of the kind statements has a column to
    // add; its rows are unit 5 of kind D and unit 90000 of kind W.
    auto database = TestDatabase::createFromText(
        GetParam(),
        QStringLiteral("CREATE TABLE ZqSPRAWAKT (\n ID_Zq INTEGER NOT NULL,\n TYPSPR VARCHAR(4)\n);\n"),
        {{QStringLiteral("ZqSPRAWAKT"), QStringLiteral("ID_Zq;TYPSPR\n5;D\n90000;W\n")}}, &whyNot);
    if (!database) {
        // A failure to build the server database only skips the test when a Firebird server is not
        // required; in every other case it fails.
        if (GetParam() == Backend::Firebird && !FirebirdTestServer::required())
            GTEST_SKIP() << whyNot.toStdString();
        FAIL() << whyNot.toStdString();
    }
    // The module is constructed directly on this connection, without CreateMainDataModule, and
    // goes out of scope before closeAll.
    database->openAsMain();
    {
        TdtmMainZq module;
        EXPECT_TRUE(module.RunReportKindColumnStatements());
        SqlQuery q(mainDatabase(), QStringLiteral("select ID_Zq, RODZSPR from ZqSPRAWAKT order by ID_Zq"));
        q.exec();
        ASSERT_TRUE(q.next());
        // Unit 5 is filled with 'J', while unit 90000 is left null.
        EXPECT_EQ(q.string(QStringLiteral("RODZSPR")), QStringLiteral("J"));
        ASSERT_TRUE(q.next());
        EXPECT_TRUE(q.isNull(QStringLiteral("RODZSPR")));
        // the next start: 24 fails, 25 is skipped, nothing changes
        execSql(mainDatabase(), QStringLiteral("update ZqSPRAWAKT set RODZSPR = 'X'"));
        EXPECT_FALSE(module.RunReportKindColumnStatements());
        // Both rows still hold 'X', so a later start overwrites nothing.
        EXPECT_EQ(countOf(QStringLiteral("select count(*) as N from ZqSPRAWAKT where RODZSPR = 'X'")), 2);
    }
    database->closeAll();
}

TEST_P(MainModuleTest, DictionaryQueriesBindTheirIdentifiers)
{
    if (!prepare(true))
        return;
    // PARAMS names unit 1, so ReloadWomDop has to pick 'Starostwo' out of the two WomDOP rows.
    // Unit 1 in ZqDOP has a current row and a historical row (HISTORIA 1, ending in 2002); unit 3
    // belongs to another local-government unit, 999.
    seed({
        "insert into PARAMS (IDWOM) values (1)",
        "insert into WomDOP (ID_Wom, URZAD) values (1, 'Starostwo')",
        "insert into WomDOP (ID_Wom, URZAD) values (2, 'Inne')",
        "insert into ZqDOP (ID_Zq, ID_Wom, HISTORIA, URZAD, WK, DPOCZ, DKON) "
        "values (1, 201000, 0, 'Szkoła', '02', '2003-01-01', '2080-12-31')",
        "insert into ZqDOP (ID_Zq, ID_Wom, HISTORIA, URZAD, WK, DPOCZ, DKON) "
        "values (1, 201000, 1, 'Szkoła stara', '02', '1999-01-01', '2002-12-31')",
        "insert into ZqDOP (ID_Zq, ID_Wom, HISTORIA, URZAD, WK, DPOCZ, DKON) "
        "values (2, 201000, 0, 'Przedszkole', '02', '2003-01-01', '2080-12-31')",
        "insert into ZqDOP (ID_Zq, ID_Wom, HISTORIA, URZAD, WK, DPOCZ, DKON) "
        "values (3, 999, 0, 'Obca', '02', '2003-01-01', '2080-12-31')",
    });
    ASSERT_TRUE(open()) << dtmMainZq().failureDetail().toStdString();
    TdtmMainZq &dm = dtmMainZq();
    const QDate start(2004, 1, 1);
    const QDate end(2004, 3, 31);

    dm.ReloadWomDop(); // the local-government unit of PARAMS
    ASSERT_EQ(dm.rxqrWomDop().recordCount(), 1);
    EXPECT_EQ(dm.rxqrWomDop().fieldByName(QStringLiteral("URZAD")).asString(), QStringLiteral("Starostwo"));

    MemTable &one = dm.OpenLocalUnitDictionary(201000, start, end);
    ASSERT_EQ(one.recordCount(), 1);
    EXPECT_EQ(one.fieldByName(QStringLiteral("NAZWA")).asString(), QStringLiteral("bolesławiecki"));
    // An identifier of 0 gives the whole dictionary, as many rows as S_WomWYK holds; a period
    // starting in 1998 finds no row for 201000.
    const int all = dm.OpenLocalUnitDictionary(0, start, end).recordCount();
    EXPECT_EQ(all, countOf(QStringLiteral("select count(*) as N from S_WomWYK")));
    EXPECT_EQ(dm.OpenLocalUnitDictionary(201000, QDate(1998, 1, 1), end).recordCount(), 0);

    struct Case
    {
        int idWom;
        int idZq;
        QDate start;
        int rows;
    };
    // Read as idWom/idZq/date → rows: 201000/0 gives units 1 and 2; 201000/1 gives one; 0/0 gives
    // all three current rows; 0/1 in 2000 gives only the historical row; negative identifiers give
    // the same three rows as 0; 999/2 gives none, since unit 2 belongs to 201000.
    const Case cases[] = {
        {201000, 0, start, 2},        {201000, 1, start, 1}, {0, 0, start, 3},
        {0, 1, QDate(2000, 1, 1), 1}, {-5, -5, start, 3},    {999, 2, start, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.idWom).arg(c.idZq).toStdString());
        EXPECT_EQ(dm.OpenBudgetUnitHistory(c.idWom, c.idZq, c.start, c.start.addDays(10)).recordCount(),
                  c.rows);
    }
    EXPECT_EQ(dm.OpenBudgetUnitHistory(0, 1, QDate(2000, 1, 1), QDate(2000, 2, 1))
                  .fieldByName(QStringLiteral("URZAD"))
                  .asString(),
              QStringLiteral("Szkoła stara"));
}

TEST_P(MainModuleTest, ImportConnectionGoesToTheBufferAndBack)
{
    if (!prepare(true, true))
        return;
    // On SQLite, prepare returned before making a buffer, so the buffer there is the file in
    // PathBufor, which the check further down names.
    ASSERT_TRUE(open(writingWizard())) << dtmMainZq().failureDetail().toStdString();
    TdtmMainZq &dm = dtmMainZq();
    dm.RepointBufferAlias(true);
    EXPECT_TRUE(dm.isImportOnBuffer());
    // the buffer was created with the schema and is another database
    execSql(importDatabase(), QStringLiteral("insert into PARAMS (IDWOM) values (77)"));
    // The main database still holds only the wizard's row, and the buffer holds only the row 77,
    // so the two are really separate databases.
    EXPECT_EQ(countOf(QStringLiteral("select count(*) as N from PARAMS")), 1);
    {
        SqlQuery q(importDatabase(), QStringLiteral("select count(*) as N from PARAMS"));
        q.exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.integer(QStringLiteral("N")), 1);
    }
    if (GetParam() == Backend::Sqlite) {
        EXPECT_EQ(importDatabase().databaseName(),
                  QDir(appConfig().PathBufor).filePath(QStringLiteral("Pellar.sqlite")));
    }
    dm.RepointBufferAlias(false);
    EXPECT_FALSE(dm.isImportOnBuffer());
    // Back on the main database, the import connection reads the wizard's IDWOM 201000 again.
    SqlQuery q(importDatabase(), QStringLiteral("select IDWOM from PARAMS"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(QStringLiteral("IDWOM")), 201000);
}

TEST_P(MainModuleTest, ProtectedKeysAreLoadedButNeverWritten)
{
    if (!prepare(true))
        return;
    seed({"insert into PARAMS (IDWOM) values (1)",
          "insert into ZqSPRAWPLAN (PODTYP, TYPSPR, VAL1) values (5, 'RB30', '750')"});
    ASSERT_TRUE(open()) << dtmMainZq().failureDetail().toStdString();
    MemTable plan(QStringLiteral("tblZqSprawPlan"));
    defineFields(plan, QStringLiteral("PODTYP:I;TYPSPR:C4;VAL1:C16"));
    plan.open();
    // Protection is set after open here and before open on the table further down; the test
    // exercises both orders.
    dtmMainZq().ProtectKeyFields(plan, QStringLiteral("ZqSPRAWPLAN"));
    // Loading through fillFromQuery still writes the key column, and loading twice shows that the
    // protection does not block a reload.
    for (int pass = 0; pass < 2; ++pass) { // loading again keeps the protection
        SqlQuery q(mainDatabase(), QStringLiteral("select * from ZqSPRAWPLAN"));
        q.exec();
        ASSERT_EQ(fillFromQuery(plan, q), 1);
    }
    EXPECT_EQ(plan.fieldByName(QStringLiteral("PODTYP")).asInteger(), 5);
    plan.edit();
    // The key column of ZqSPRAWPLAN, PODTYP, refuses a change while editing, but VAL1 can still be
    // changed and posted.
    EXPECT_THROW(plan.fieldByName(QStringLiteral("PODTYP")).setValue(6), MemTableError);
    plan.fieldByName(QStringLiteral("VAL1")).setValue(QStringLiteral("751"));
    plan.post();

    // a table without its key column is left alone
    MemTable other(QStringLiteral("other"));
    defineFields(other, QStringLiteral("TYPSPR:C4"));
    // ZqD2's key is IDD, which this table does not have, so the call changes nothing and the
    // append posts.
    dtmMainZq().ProtectKeyFields(other, QStringLiteral("ZqD2"));
    other.open();
    other.append();
    other.fieldByName(QStringLiteral("TYPSPR")).setValue(QStringLiteral("D"));
    other.post();
    EXPECT_EQ(other.recordCount(), 1);
}

PELLAR_ON_BOTH_BACKENDS(MainModuleTest);

TEST(MainModule, KeyFieldOfTable)
{
    // A name that matches none of the listed tables gets IDD, as ZqD2 does; lowercase "conf" gets
    // IDD as well, so names are not folded to one case.
    const std::pair<const char *, const char *> cases[] = {
        {"ZqSPRAWOZD", "IDSPRAW"}, {"SPRAWOZD", "IDSPRAW"},
        {"ADRESAT", "IDTF"},       {"S_BILANSPOZ", "ID_S_BILPOZ"},
        {"S_CZESCIB", "CZB_ID"},   {"CONF", "IDPAR"},
        {"ZDARZEN", "ID_ZD"},      {"ZOBACZ", "AUTO_"},
        {"ZADANIA", "KEY_"},       {"OPTION", "KEY_"},
        {"ZqSPRAWPLAN", "PODTYP"}, {"ZqBLEDY", "IDBL"},
        {"ZqKONTR", "IDKONTR"},    {"ZqBILPOZ", "ID_BILPOZ"},
        {"BILPOZ", "ID_BILPOZ"},   {"ZqD2", "IDD"},
        {"conf", "IDD"}, // names compare exactly
    };
    for (const auto &[table, field] : cases)
        EXPECT_EQ(keyFieldOf(QString::fromLatin1(table)), QString::fromLatin1(field)) << table;
}

TEST(MainModule, ServerLoginComesFromSettings)
{
    QTemporaryDir dir;
    AppConfig config;
    config.ConfigFileName = dir.filePath(QStringLiteral("WomZq.ini"));
    config.AdapterAddress = QStringLiteral("0011AABBCCDD");
    // With no file at all, both halves of the login are the program's defaults.
    EXPECT_EQ(serverLogin(config),
              std::make_pair(ServerLoginDefaults::user(), ServerLoginDefaults::password()));
    writeIni(config.ConfigFileName, kCommonSection, kServerUserKey, QStringLiteral("PELLAR"));
    writeIni(config.ConfigFileName, kCommonSection, kServerPasswordKey, QStringLiteral("common"));
    writeIni(config.ConfigFileName, config.AdapterAddress, kServerPasswordKey, QStringLiteral("own"));
    // Key by key, the computer's section wins over the common one: the user comes from the common
    // section, the password from the adapter's own.
    EXPECT_EQ(serverLogin(config), std::make_pair(QStringLiteral("PELLAR"), QStringLiteral("own")));
    EXPECT_EQ(tablePassword(config), ServerLoginDefaults::tablePassword());
    writeIni(config.ConfigFileName, kCommonSection, kTablePasswordKey, QStringLiteral("tabele"));
    EXPECT_EQ(tablePassword(config), QStringLiteral("tabele"));
    // A non-blank GDBPath selects the server back end with the login read above; a path of blanks
    // alone selects SQLite.
    config.GDBPath = QStringLiteral("srv/3051:/db/pellar.fdb");
    const ConnectionSettings settings = mainConnectionSettings(config);
    EXPECT_EQ(settings.backend, Backend::Firebird);
    EXPECT_EQ(settings.user, QStringLiteral("PELLAR"));
    config.GDBPath = QStringLiteral("   ");
    EXPECT_EQ(mainConnectionSettings(config).backend, Backend::Sqlite); // blanks only: local tables
}

} // namespace

TEST_P(MainModuleTest, NoInstallationDataLeavesNoDatabaseFileBehind)
{
    // prepare is not called, so PathData is whatever the test computer set up; only ProgramFolder
    // is changed in each case.
    if (GetParam() == Backend::Firebird)
        GTEST_SKIP() << "a database file belongs to the local back end";
    struct Case
    {
        const char *name;
        bool schemaFileThere; // a schema that cannot be read as SQL, or none at all
    };
    const Case cases[] = {{"no installation data", false}, {"schema that fails", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir install;
        if (c.schemaFileThere) {
            QDir(install.path()).mkpath(QStringLiteral("schema"));
            // The schema file is invalid SQL, so creating the schema fails partway and the module
            // must remove the file it had begun.
            QFile schema(install.filePath(QStringLiteral("schema/pellar.sql")));
            ASSERT_TRUE(schema.open(QIODevice::WriteOnly));
            schema.write("create table broken (;\n");
        }
        appConfig().ProgramFolder = install.path();
        const QString file = QDir(appConfig().PathData).filePath(kLocalDatabaseFileName);
        EXPECT_FALSE(open(writingWizard()));
        EXPECT_EQ(m_stop, kDatabaseOpenError);
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_EQ(m_wizardRuns, 0);
        // The module is freed inside the loop so that the second case opens anew rather than
        // finding the first case's module.
        FreeMainDataModule();
    }
}
