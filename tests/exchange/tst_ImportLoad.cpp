/*
 * Drives the import module through staging an exported archive into the buffer database, matching
 * its budget units to the register and loading its reports into the main database, and checks what
 * reaches each side. The Loading fixture's prepare runs the usual order (export, stage, build the
 * match table, match); tests then queue answers on the scripted dialog service before each load,
 * and each question the module asks takes the next answer in line. WholeReports and BalanceImport
 * extend Loading with helpers that damage archive members byte by byte or set up balance positions
 * the main database lacks. Outcomes are judged by message ids and texts, buffer and main counts,
 * and state strings taken before and after, on both database back ends.
 */
#include "exchange/ImportFixture.h"

#include "platform/exchange/DbfWriter.h"
#include "shell/FolderHelpers.h"
#include "shell/ReportList.h"

namespace pellar::test {

namespace {

// The basic archive of the fixture staged and matched, ready to load into the same database.
class Loading : public ImportTest
{
protected:
    // Runs the chain every load needs, in order: export the basic archive, stage it into the
    // buffer, build the unit match table, then match. A false from any step ends it with false, so
    // the caller's ASSERT stops before loading; the dialog record is cleared last so a test sees
    // only boxes raised by its own load.
    bool prepare(ScriptedDialogService &dialogs)
    {
        const QString name = exportArchive(ArchiveKind::Basic);
        if (!stageArchive(name))
            return false;
        module().BuildUnitMatchTable();
        // The short-circuit skips MatchBudgetUnits when some unit is unmatched.
        if (!module().AllUnitsMatched() || !module().MatchBudgetUnits())
            return false;
        dialogs.clear();
        return true;
    }
    // The buffer's IDSPRAW of unit 1's income report (TYPSPR "D"), the argument
    // LoadReportFromBuffer takes.
    int bufferIncome() { return bufferInt("select IDSPRAW from ZqSPRAWOZD where TYPSPR='D' and ID_Zq=1"); }
    // Message ids in the order raised, for comparison with the expected id lists.
    QStringList ids(const ScriptedDialogService &dialogs) const
    {
        QStringList list;
        for (const Message &m : dialogs.messages())
            list << m.id;
        return list;
    }
};

TEST_P(Loading, MatchingSwapsIdentifiersAndUndoesThem)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(stageArchive(exportArchive(ArchiveKind::Basic)));
    // the register numbers the two units the other way round
    exec("update ZqOBS set ID_Zq = 3 where ID_Zq = 1");
    exec("update ZqOBS set ID_Zq = 1 where ID_Zq = 2");
    exec("update ZqOBS set ID_Zq = 2 where ID_Zq = 3");
    module().BuildUnitMatchTable();
    // Two units came in the archive; each entry's idZqNew is the register's number for it, now
    // crossed: the file's first unit gets 2, the second gets 1.
    ASSERT_EQ(module().MemZq.size(), 2);
    EXPECT_TRUE(module().AllUnitsMatched());
    EXPECT_EQ(module().MemZq[0].idZqNew, 2);
    EXPECT_EQ(module().MemZq[1].idZqNew, 1);
    // Matching rewrites ID_Zq in the buffer: the row of PAR "069", its report header, the unit
    // record and its ZqDOP entry all move to 2.
    ASSERT_TRUE(module().MatchBudgetUnits());
    EXPECT_EQ(bufferInt("select ID_Zq from ZqD2 where PAR='069'"), 2);
    EXPECT_EQ(bufferInt("select ID_Zq from ZqSPRAWOZD where IDSPRAW = (select IDSPRAW from ZqD2 where PAR='069')"), 2);
    EXPECT_EQ(bufferText("select REGON from ZqOBS where ID_Zq = 2"), QStringLiteral("123456789"));
    EXPECT_EQ(bufferInt("select count(*) from ZqDOP where ID_Zq = 2"), 1);
    // Undoing puts the buffer's own numbers back.
    ASSERT_TRUE(module().UndoBudgetUnitMatch());
    EXPECT_EQ(bufferInt("select ID_Zq from ZqD2 where PAR='069'"), 1);

    // a unit the register lacks keeps a temporary number and its reports stay out of the list
    exec("delete from ZqOBS where ID_Zq = 1");
    module().BuildUnitMatchTable();
    EXPECT_FALSE(module().AllUnitsMatched());
    ASSERT_TRUE(module().MatchBudgetUnits());
    // The unit the register lacks is given a negative temporary number, here -1.
    EXPECT_EQ(bufferInt("select min(ID_Zq) from ZqOBS"), -1);
    // MatchedOnly keeps reports of units under a temporary number out of BufferReports, leaving
    // the matched unit's one.
    module().MatchedOnly = true;
    EXPECT_EQ(module().BufferReports().size(), 1);
}

TEST_P(Loading, TheRegisterRegonGoesIntoTheRowsUnlessTheOperatorKeepsTheFilesOne)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(stageArchive(exportArchive(ArchiveKind::Basic)));
    // The register's REGON now differs from the archive's.
    exec("update ZqOBS set REGON = '111111111' where ID_Zq = 1");
    module().BuildUnitMatchTable();
    ASSERT_EQ(module().MemZq[0].idZqNew, 1); // found by its name and number
    ASSERT_TRUE(module().MatchBudgetUnits());
    // By default the register's REGON replaces the file's in the staged rows.
    EXPECT_EQ(bufferText("select REGON from ZqD2 where PAR='069'"), QStringLiteral("111111111"));
    // The match is undone before asking; the operator's choice takes effect when matching runs
    // again.
    ASSERT_TRUE(module().UndoBudgetUnitMatch());
    // A Yes to AskRegonChange(0) keeps the file's REGON for entry 0, so after matching again the
    // rows carry the archive's value.
    dialogs->enqueue(Answer::Yes);
    module().AskRegonChange(0);
    ASSERT_TRUE(module().MatchBudgetUnits());
    EXPECT_EQ(bufferText("select REGON from ZqD2 where PAR='069'"), QStringLiteral("123456789"));
    // picking a unit already taken is refused
    dialogs->clear();
    dialogs->enqueue(Answer::Yes);
    // The queued Yes answers whatever PickUnit asks; the refusal still comes last, as
    // import.match.taken.
    module().PickUnit(1, 1);
    EXPECT_EQ(dialogs->messages().last().id, QStringLiteral("import.match.taken"));
}

// One case of VersionConflicts: SQL for the main database and for the buffer, each split on ";",
// the answers queued in order, whether the load succeeds, the ids of the boxes expected in order,
// and the count of stored versions afterwards.
struct ConflictCase
{
    const char *what;
    const char *setup; // SQL on the main database, may be empty
    // SQL on the buffer, run after staging and matching; may be empty.
    const char *bufferSetup;
    QList<Answer> answers;
    bool loaded;
    QStringList messages;
    int versions; // stored versions of the unit's income report afterwards
};

TEST_P(Loading, VersionConflicts)
{
    if (!m_ready)
        return;
    // Same stamp: the load asks to load again, and either answer leaves one version. Other stamp
    // with the same data: a No to the same-newest question loads nothing. A closed report with
    // data adds a correction, two versions; a later stored day adds the older-date question first.
    // An open report is overwritten, one version. Nothing stored asks only for confirmation, and a
    // report received with errors is refused without asking.
    const QList<ConflictCase> cases = {
        {"same stamp, not again", "", "", {Answer::Yes, Answer::No}, false,
         {"import.load.confirm", "import.load.again"}, 1},
        {"same stamp, again", "", "", {Answer::Yes, Answer::Yes}, true, {"import.load.confirm", "import.load.again"}, 1},
        {"same data, other stamp", "update ZqSPRAWOZD set NODATA='N' where IDSPRAW=101",
         "update ZqSPRAWOZD set STAMP='B9999E9x01' where TYPSPR='D' and ID_Zq=1", {Answer::Yes, Answer::No}, false,
         {"import.load.confirm", "import.load.otherStamp", "import.load.sameNewest"}, 1},
        {"closed with data: a correction", "update ZqSPRAWOZD set NODATA='N' where IDSPRAW=101",
         "update ZqSPRAWOZD set STAMP='B9999E9x01' where TYPSPR='D' and ID_Zq=1;update ZqD2 set R3=5 where PAR='069'",
         {Answer::Yes, Answer::Yes}, true, {"import.load.confirm", "import.load.correction"}, 2},
        // Report dates compare as days: the time of day the stored report keeps is no later date.
        {"same day, stored with its time of day",
         "update ZqSPRAWOZD set NODATA='N', DAT_SKW='2004-02-05 14:30:00' where IDSPRAW=101",
         "update ZqSPRAWOZD set STAMP='B9999E9x01' where TYPSPR='D' and ID_Zq=1;update ZqD2 set R3=5 where PAR='069'",
         {Answer::Yes, Answer::Yes}, true, {"import.load.confirm", "import.load.correction"}, 2},
        {"a later day stored", "update ZqSPRAWOZD set NODATA='N', DAT_SKW='2004-02-06 00:00:00' where IDSPRAW=101",
         "update ZqSPRAWOZD set STAMP='B9999E9x01' where TYPSPR='D' and ID_Zq=1;update ZqD2 set R3=5 where PAR='069'",
         {Answer::Yes, Answer::Yes, Answer::Yes}, true,
         {"import.load.confirm", "import.load.older", "import.load.correction"}, 2},
        {"open with data: overwritten", "update ZqSPRAWOZD set NODATA='N', DATAZAK=null where IDSPRAW=101",
         "update ZqSPRAWOZD set STAMP='B9999E9x01' where TYPSPR='D' and ID_Zq=1;update ZqD2 set R3=5 where PAR='069'",
         {Answer::Yes, Answer::Yes}, true, {"import.load.confirm", "import.load.overwrite"}, 1},
        {"nothing stored", "delete from ZqSPRAWOZD where IDSPRAW=101;delete from ZqSPRAWAKT where IDSPRAW=101", "",
         {Answer::Yes}, true, {"import.load.confirm"}, 1},
        {"received with errors", "", "update ZqSPRAWOZD set ZDARZIMP=-1 where TYPSPR='D' and ID_Zq=1", {}, false,
         {"import.load.refused"}, 1},
    };
    for (const ConflictCase &c : cases) {
        SCOPED_TRACE(c.what);
        // TearDown then SetUp give each case a fresh database and buffer, since a load changes
        // both; m_ready must come back true.
        TearDown();
        SetUp();
        ASSERT_TRUE(m_ready);
        ScopedScriptedDialogs dialogs;
        // prepare clears its own boxes before the case's answers are queued.
        ASSERT_TRUE(prepare(*dialogs));
        // Qt::SkipEmptyParts turns an empty setup into no statements.
        for (const QString &sql : QString::fromUtf8(c.setup).split(';', Qt::SkipEmptyParts))
            exec(sql);
        for (const QString &sql : QString::fromUtf8(c.bufferSetup).split(';', Qt::SkipEmptyParts))
            execSql(m_buffer, sql);
        for (Answer a : c.answers)
            dialogs->enqueue(a);
        // The box texts print on failure to show which question went unanswered.
        EXPECT_EQ(module().LoadReportFromBuffer(bufferIncome()), c.loaded) << dialogs->texts().join('|').toStdString();
        EXPECT_EQ(ids(*dialogs), c.messages) << dialogs->texts().join('|').toStdString();
        EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where TYPSPR='D' and ID_Zq=1"), c.versions);
        if (c.loaded) {
            // ZqSPRAWAKT points at the current version after a load; that version must be marked
            // imported (ZDARZIMP 2) with source "Z".
            const int current = sqlInt("select IDSPRAW from ZqSPRAWAKT where TYPSPR='D' and ID_Zq=1");
            EXPECT_EQ(sqlInt("select ZDARZIMP from ZqSPRAWOZD where IDSPRAW=" + QString::number(current)), 2);
            EXPECT_EQ(sqlText("select ZRODLODAN from ZqSPRAWOZD where IDSPRAW=" + QString::number(current)),
                      QStringLiteral("Z"));
            EXPECT_EQ(sqlInt("select count(*) from ZqD2 where IDSPRAW=" + QString::number(current)), 2);
            // chapter 801/80101: 801 + 80101 + 690 + 970; R1 1234.56 - 0.01
            EXPECT_EQ(sqlText("select APAR from ZqD2SUM where IDSPRAW=" + QString::number(current)),
                      QStringLiteral("82562"));
            // Multiplied by 100 and read as a double, so 1234.55 compares as the whole number
            // 123455 however the back end formats decimals.
            EXPECT_EQ(sqlText("select AR1 * 100 from ZqD2SUM where IDSPRAW=" + QString::number(current)).toDouble(),
                      123455.0);
            // The loaded version carries two error rows.
            EXPECT_EQ(sqlInt("select count(*) from ZqBLEDY where IDSPRAW=" + QString::number(current)), 2);
        } else {
            // A refused load leaves no report anywhere marked imported.
            EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where ZDARZIMP=2"), 0);
        }
    }
}

// A single income file: its header has no date and its rows carry the report's day. Loaded, it
// asks no "earlier date" question, and the receiving office's list shows the report's own day.
TEST_P(Loading, ASingleFileIsDatedByItsRowsAndTheListShowsTheReportsDay)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    // The rows carry the report's day before export; the lone income file takes its date from them
    // because its header has none.
    exec("update ZqD2 set DAT_SKW='2004-02-05'");
    const QString archive = exportArchive(ArchiveKind::Basic);
    // The archive is unpacked with its password into a "diskette" folder, imitating a single DBF
    // brought in on its own; a non-zero exit stops the test.
    ASSERT_EQ(runTool(QStringLiteral("unzip"),
                      {"-q", "-o", "-P", ArchivePassword(archive), QDir(inbox()).filePath(archive), "-d",
                       m_dir.filePath("diskette")}),
              0);
    // Recognize is given the lower-case name; the following steps use the upper-case one.
    module().Recognize(QStringLiteral("d4a00102zq.dbf"));
    ASSERT_TRUE(module().TakeSingleFile(m_dir.filePath("diskette"), QStringLiteral("D4A00102ZQ.DBF")));
    ASSERT_TRUE(module().StageArchive(QStringLiteral("D4A00102ZQ.DBF"))) << dialogs->texts().join('|').toStdString();
    module().BuildUnitMatchTable();
    ASSERT_TRUE(module().AllUnitsMatched());
    ASSERT_TRUE(module().MatchBudgetUnits());
    // The planned entry keeps the day it was made until a report is loaded over it.
    exec("update ZqSPRAWAKT set DAT_SKW='2004-01-15' where TYPSPR='D' and ID_Zq=1");
    dialogs->clear();
    // Six Yes answers cover any questions asked; the test only checks that the older-date question
    // is not among them.
    for (int i = 0; i < 6; ++i)
        dialogs->enqueue(Answer::Yes);
    ASSERT_TRUE(module().LoadReportFromBuffer(bufferIncome())) << dialogs->texts().join('|').toStdString();
    EXPECT_FALSE(ids(*dialogs).contains(QStringLiteral("import.load.older"))) << dialogs->texts().join('|').toStdString();

    ReportList list;
    // The receiving office's list is reloaded from the main database; its income row must show the
    // day from the file's rows, not the planned entry's day.
    list.reload(db(), ReportListKey{1, kWom, QStringLiteral("04"), QStringLiteral("A"), 0});
    MemTable &rows = list.table();
    ASSERT_TRUE(rows.locate(QStringLiteral("TYPSPR"), QStringLiteral("D")));
    EXPECT_EQ(rows.fieldByName(QStringLiteral("DAT_SKW")).asDateTime().date(), QDate(2004, 2, 5));
}

TEST_P(Loading, ATriggerFailingHalfWayLeavesTheReportAsItWas)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(prepare(*dialogs));
    // The trigger aborts the insert of the row with PAR "097", part way through the report's rows;
    // SQLite raises it with RAISE(ABORT), Firebird with a named exception.
    if (backend() == Backend::Sqlite) {
        exec("CREATE TRIGGER FAIL_097 BEFORE INSERT ON ZqD2 WHEN NEW.PAR='097' BEGIN SELECT RAISE(ABORT, 'odmowa'); END");
    } else {
        exec("CREATE EXCEPTION E_ODMOWA 'odmowa'");
        exec("CREATE TRIGGER FAIL_097 FOR ZqD2 BEFORE INSERT AS BEGIN IF (NEW.PAR = '097') THEN EXCEPTION E_ODMOWA; END");
    }
    // The stamp before the load, to show the stored version is unchanged after the failure.
    const QString before = sqlText("select STAMP from ZqSPRAWOZD where IDSPRAW=101");
    // Two Yes answers: confirm, then load again.
    dialogs->enqueue(Answer::Yes);
    dialogs->enqueue(Answer::Yes);
    EXPECT_FALSE(module().LoadReportFromBuffer(bufferIncome()));
    EXPECT_EQ(dialogs->messages().last().id, QStringLiteral("import.load.failed"));
    EXPECT_TRUE(dialogs->messages().last().text.contains(QStringLiteral("\"D\" jednostki 1")));
    // Stamp, approval date, two data rows and three error rows all as before: the writes made
    // before the failure were undone together.
    EXPECT_EQ(sqlText("select STAMP from ZqSPRAWOZD where IDSPRAW=101"), before);
    EXPECT_FALSE(sqlText("select DATAZAK from ZqSPRAWOZD where IDSPRAW=101").isEmpty());
    EXPECT_EQ(sqlInt("select count(*) from ZqD2 where IDSPRAW=101"), 2);
    EXPECT_EQ(sqlInt("select count(*) from ZqBLEDY where IDSPRAW=101"), 3);
    EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where ZDARZIMP=2"), 0);

    // the bulk load names what it could not load
    dialogs->clear();
    dialogs->enqueue(Answer::Yes); // confirm
    dialogs->enqueue(Answer::Yes); // again: first report
    dialogs->enqueue(Answer::Yes); // again: second report; every question comes before the writes
    // One of two: unit 2's report goes in while unit 1's fails on the trigger.
    EXPECT_EQ(module().LoadAllBufferReports(), LoadResult::Some);
    EXPECT_EQ(dialogs->messages().last().id, QStringLiteral("import.load.notLoaded"));
    const QString summary = dialogs->messages().last().text;
    // The summary is split at the not-loaded heading, and each unit must appear only on its own
    // side.
    const QString loadedPart = summary.section(QStringLiteral("Nie wczytano sprawozdań:"), 0, 0);
    const QString failedPart = summary.section(QStringLiteral("Nie wczytano sprawozdań:"), 1);
    EXPECT_TRUE(loadedPart.startsWith(QStringLiteral("Wczytano 1 z 2 sprawozdań:"))) << summary.toStdString();
    EXPECT_TRUE(loadedPart.contains(QStringLiteral("\"D\" jednostki 2"))) << summary.toStdString();
    EXPECT_TRUE(failedPart.contains(QStringLiteral("\"D\" jednostki 1"))) << summary.toStdString();
    EXPECT_FALSE(failedPart.contains(QStringLiteral("\"D\" jednostki 2"))) << summary.toStdString();
    // Report 103, unit 2's income, is now marked imported.
    EXPECT_EQ(sqlInt("select ZDARZIMP from ZqSPRAWOZD where IDSPRAW=103"), 2);
}

// A load whose every write finds the disk full (as the driver words it) names the disk in each
// report's failure and ends with an error that nothing was loaded, not like a good load.
TEST_P(Loading, ALoadOnAFullDiskSaysNothingWasLoadedAndWhy)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(prepare(*dialogs));
    if (backend() == Backend::Sqlite) {
        // Every ZqD2 insert fails with the message SQLite gives for a full disk, so each report's
        // load fails the same way.
        exec("CREATE TRIGGER FULL_D2 BEFORE INSERT ON ZqD2 BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    } else {
        exec("CREATE EXCEPTION E_FULL 'database or disk is full'");
        exec("CREATE TRIGGER FULL_D2 FOR ZqD2 BEFORE INSERT AS BEGIN EXCEPTION E_FULL; END");
    }
    // The row count before, to show nothing was written.
    const int rows = sqlInt("select count(*) from ZqD2");
    dialogs->clear();
    for (int i = 0; i < 3; ++i)
        dialogs->enqueue(Answer::Yes);
    // None rather than Some: no report loaded.
    EXPECT_EQ(module().LoadAllBufferReports(), LoadResult::None);
    ASSERT_FALSE(dialogs->messages().isEmpty());
    const Message last = dialogs->messages().last();
    EXPECT_EQ(last.id, QStringLiteral("import.load.notLoaded"));
    // An error, not the information a good load ends with; its text says nothing was loaded and
    // names the lack of disk space.
    EXPECT_EQ(last.kind, MessageKind::Error);
    EXPECT_TRUE(last.text.startsWith(QStringLiteral("Nie wczytano żadnego sprawozdania."))) << last.text.toStdString();
    EXPECT_TRUE(last.text.contains(QStringLiteral("Brak miejsca na dysku"))) << last.text.toStdString();
    EXPECT_EQ(sqlInt("select count(*) from ZqD2"), rows);
}

// An archive whose rows contradict its name (a month nobody opened, another commune) is refused
// whole: nothing reaches the buffer, so nothing can be loaded.
TEST_P(Loading, AnArchiveWithRowsOfAnotherPeriodOrCommuneIsRefusedAndNothingLoaded)
{
    if (!m_ready)
        return;
    const int reports = sqlInt("select count(*) from ZqSPRAWOZD");
    // Two spoilt values, a period letter nobody opened and another commune code, each set on unit
    // 2's rows only for the export.
    const QList<std::pair<QString, QString>> cases = {{"KWARTAL", "C"}, {"GK", "99"}};
    for (const auto &[column, value] : cases) {
        SCOPED_TRACE(column.toStdString());
        ScopedScriptedDialogs dialogs;
        // The old value is kept so it can be put back after export, a null as null.
        const QString kept = sqlText("select " + column + " from ZqD2 where ID_Zq=2");
        exec("update ZqD2 set " + column + "='" + value + "' where ID_Zq=2");
        const QString name = exportArchive(ArchiveKind::Basic);
        exec("update ZqD2 set " + column + "=" + (kept.isEmpty() ? QStringLiteral("null") : "'" + kept + "'") +
             " where ID_Zq=2");
        dialogs->clear();
        dialogs->enqueue(Answer::Ok); // the copy made
        // Staging refuses the whole archive; the box counts one mismatched row.
        EXPECT_FALSE(stageArchive(name));
        ASSERT_EQ(ids(*dialogs).last(), QStringLiteral("import.stage.mismatch")) << dialogs->texts().join('|').toStdString();
        EXPECT_EQ(dialogs->texts().last(), QStringLiteral("W zaczytywanym pliku wystąpiły rekordy niezgodne z nazwą "
                                                          "zbioru.\r\nNiezgodnych rekordów: 1. Plik nie został "
                                                          "wczytany do bufora."));
        // The buffer stays empty, so the bulk load has nothing to load and returns None; the main
        // database keeps its report count and no row with the spoilt value.
        EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD"), 0);
        EXPECT_EQ(bufferInt("select count(*) from ZqD2"), 0);
        for (int i = 0; i < 8; ++i)
            dialogs->enqueue(Answer::Yes);
        EXPECT_EQ(module().LoadAllBufferReports(), LoadResult::None);
        EXPECT_EQ(sqlInt("select count(*) from ZqD2 where " + column + "='" + value + "'"), 0);
        EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD"), reports);
    }
}

// An archive comes in as whole reports or not at all: a damaged table refuses it, and rows whose
// report the list does not hold (missing, or of a kind skipped) never come in under a made-up header.
class WholeReports : public Loading
{
protected:
    // What the load could change in the main database.
    QString mainState()
    {
        // Joins the row counts of every table a load writes, the count of imported reports, of
        // unstamped or unapproved ones and the sum of current report ids into one string; equal
        // strings before and after show nothing changed.
        QStringList state;
        for (const char *sql : {"select count(*) from ZqSPRAWOZD", "select count(*) from ZqSPRAWAKT",
                                "select count(*) from ZqSPRAWPLAN", "select count(*) from ZqD2",
                                "select count(*) from ZqD2SUM", "select count(*) from ZqBLEDY",
                                "select count(*) from ZqSPRAWOZD where ZDARZIMP = 2",
                                "select count(*) from ZqSPRAWOZD where STAMP is null or DATAZAK is null",
                                "select sum(IDSPRAW) from ZqSPRAWAKT"})
            state << sqlText(QString::fromLatin1(sql));
        return state.join(QLatin1Char('|'));
    }
    // The DBF header keeps its record count little-endian at byte 4.
    static quint32 recordCount(const QByteArray &bytes) { return qFromLittleEndian<quint32>(bytes.constData() + 4); }
    // A closed Rb-Z of unit 2 (110): its main row and three rows of its lists, all of the quarter.
    void addLiabilities(const QString &quarter)
    {
        const QString wom = QString::number(kWom);
        // Header 110 of type "Z" for unit 2, approved and stamped, with its current-entry row.
        exec("insert into ZqSPRAWOZD (IDSPRAW, ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, PODTYP, WERSJA, DATAROZP, "
             "DATAZAK, DAT_SKW, STAMP) values (110, 2, " + wom + ", '04', 'A', 0, 'Z', 0, 0, '2004-02-01', "
             "'2004-02-10', '2004-02-05 00:00:00', 'A1234E9x01')");
        exec("insert into ZqSPRAWAKT (ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, PODTYP, WERSJA, IDSPRAW, PRZEKAZ) "
             "values (2, " + wom + ", '04', 'A', 0, 'Z', 0, 0, 110, '1')");
        // One value list serves the main row and the list rows, which add LP 1; ZqZ2KZ gets two
        // rows and ZqZ2PW one, three list rows in all.
        const QString row = "(110, 2, " + wom + ", '987654321', '00001', '04', '" + quarter + "'";
        const QString columns = "(IDSPRAW, ID_Zq, ID_Wom, REGON, REGON_2, ROK, KWARTAL";
        exec("insert into ZqZ2 " + columns + ") values " + row + ")");
        for (const char *list : {"ZqZ2KZ", "ZqZ2KZ", "ZqZ2PW"})
            exec(QStringLiteral("insert into %1 %2, LP) values %3, 1)").arg(QLatin1String(list), columns, row));
    }
};

TEST_P(WholeReports, ADamagedListOrRowsTableIsRefusedAndNothingIsLoaded)
{
    if (!m_ready)
        return;
    // Each case names the member by its letter, a change to its raw bytes, and the end of the
    // refusal text.
    struct Case
    {
        const char *what;
        const char *letter;
        std::function<void(QByteArray &)> damage;
        const char *said;
    };
    // For list X, lowering the header's count by one gives 1, and zero gives 0; both read as
    // damage, as do four bytes after the D file's end mark against its count of 3. A count raised
    // beyond the file's length, or rows cut short, read as truncation.
    const QList<Case> cases = {
        {"list's count lowered", "X", [](QByteArray &b) { setRecordCount(b, recordCount(b) - 1); },
         "jest uszkodzony: liczba wierszy podana w nagłówku (1) nie zgadza się z długością pliku."},
        {"list's count zero", "X", [](QByteArray &b) { setRecordCount(b, 0); },
         "jest uszkodzony: liczba wierszy podana w nagłówku (0) nie zgadza się z długością pliku."},
        {"list's count raised", "X", [](QByteArray &b) { setRecordCount(b, recordCount(b) + 1); },
         "jest niekompletny (obcięty)."},
        {"bytes after the rows' end mark", "D", [](QByteArray &b) { b.append("0000"); },
         "jest uszkodzony: liczba wierszy podana w nagłówku (3) nie zgadza się z długością pliku."},
        {"rows truncated", "D", [](QByteArray &b) { b.chop(10); }, "jest niekompletny (obcięty)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedScriptedDialogs dialogs;
        const QString name = exportArchive(ArchiveKind::Basic);
        // The member is looked up case-insensitively in the unpacked folder and its bytes changed
        // before staging.
        const QString file = MemberFileName(name, QLatin1String(c.letter));
        ASSERT_TRUE(changeArchive(name, [&](const QString &folder) { changeBytes(FindFileNoCase(folder, file), c.damage); }));
        const QString before = mainState();
        dialogs->clear();
        EXPECT_FALSE(stageArchive(name));
        ASSERT_FALSE(dialogs->messages().isEmpty());
        EXPECT_EQ(dialogs->messages().last().id, QStringLiteral("import.stage.failed"));
        // The full text: a fixed opening, the member's file name, then the case's reason.
        EXPECT_EQ(dialogs->messages().last().text, QStringLiteral("Nie można wczytać pliku do bufora.\r\nPlik ") + file +
                                                        QLatin1Char(' ') + QString::fromUtf8(c.said));
        EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD"), 0);
        EXPECT_EQ(bufferInt("select count(*) from ZqD2"), 0);
        dialogs->clear();
        // Four Yes answers are queued, yet the only box is the empty-buffer one: no question is
        // asked.
        for (int i = 0; i < 4; ++i)
            dialogs->enqueue(Answer::Yes);
        EXPECT_EQ(module().LoadAllBufferReports(), LoadResult::None);
        EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Brak sprawozdań w buforze.")});
        EXPECT_EQ(mainState(), before);
    }
}

TEST_P(WholeReports, RowsComeInOnlyUnderTheirOwnHeaderAndTheSummarySaysWhatWasLeftOut)
{
    if (!m_ready)
        return;
    // The sentence for unit 2's rows whose header list X lacks; it appears in every case.
    const QString orphans = QStringLiteral(
        "Pominięto wiersze sprawozdania \"D\" jednostki 2 (REGON 987654321) za okres 04/A (wierszy: 1): w liście "
        "sprawozdań archiwum (plik X4A00102ZQ.DBF) brak nagłówka tego sprawozdania.");
    // The sentence for a header of a kind the import does not load; only the first case raises it,
    // ahead of the orphan rows.
    const QString skipped = QStringLiteral("Pominięto sprawozdanie rodzaju \"ZZZZ\" jednostki 2: tego rodzaju "
                                           "sprawozdań program nie wczytuje z archiwum.");
    const QList<std::pair<QString, QString>> unit2 = {{"ID_Zq", "2"}, {"TYPSPR", "D"}};
    struct Case
    {
        const char *what;
        std::function<void(const QString &list, QByteArray &)> change;
        QStringList said;
    };
    const QList<Case> cases = {
        {"its header of a kind the import skips",
         [&](const QString &list, QByteArray &b) {
             // recordWhere finds unit 2's income header; .second is the offset of its TYPSPR
             // field, whose four bytes are overwritten with a kind the import does not know.
             const qint64 at = recordWhere(list, unit2, QStringLiteral("TYPSPR")).second;
             ASSERT_GT(at, 0);
             b.replace(at, 4, "ZZZZ");
         },
         {skipped, orphans}},
        {"its header deleted in the list",
         [&](const QString &list, QByteArray &b) {
             // .first is the record's offset; "*" in a record's first byte is the dBASE deleted
             // mark.
             const qint64 at = recordWhere(list, unit2).first;
             ASSERT_GT(at, 0);
             b[at] = '*';
         },
         {orphans}},
        {"its header taken out of the list",
         [&](const QString &list, QByteArray &b) {
             const qint64 at = recordWhere(list, unit2).first;
             ASSERT_GT(at, 0);
             // The record is cut out using the record length stored little-endian at header byte
             // 10, and the count lowered by one so the file stays consistent.
             b.remove(at, qFromLittleEndian<quint16>(b.constData() + 10));
             setRecordCount(b, recordCount(b) - 1);
         },
         {orphans}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_TRUE(m_ready);
        ScopedScriptedDialogs dialogs;
        const QString name = exportArchive(ArchiveKind::Basic);
        ASSERT_TRUE(changeArchive(name, [&](const QString &folder) {
            const QString list = FindFileNoCase(folder, MemberFileName(name, QStringLiteral("X")));
            changeBytes(list, [&](QByteArray &b) { c.change(list, b); });
        }));
        // Unit 2's stored state before staging: report 103's stamp, its report and row counts, and
        // its current income report.
        const QString unit2Before = sqlText("select STAMP from ZqSPRAWOZD where IDSPRAW=103") + '|' +
                                    sqlText("select count(*) from ZqSPRAWOZD where ID_Zq=2") + '|' +
                                    sqlText("select count(*) from ZqD2 where ID_Zq=2") + '|' +
                                    sqlText("select IDSPRAW from ZqSPRAWAKT where TYPSPR='D' and ID_Zq=2");
        // Staging succeeds: only unit 2's report is affected.
        ASSERT_TRUE(stageArchive(name)) << dialogs->texts().join('|').toStdString();
        QStringList events;
        for (const ImportEvent &e : module().events)
            events << e.opis;
        EXPECT_EQ(events, c.said);
        // Only unit 1's income header and its two rows reach the buffer; unit 2's row stays out.
        EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD"), 1);
        EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD where ID_Zq=1 and TYPSPR='D'"), 1);
        EXPECT_EQ(bufferInt("select count(*) from ZqD2"), 2);
        EXPECT_EQ(bufferInt("select count(*) from ZqD2 where ID_Zq=2"), 0);

        module().BuildUnitMatchTable();
        ASSERT_TRUE(module().MatchBudgetUnits());
        dialogs->clear();
        for (int i = 0; i < 4; ++i)
            dialogs->enqueue(Answer::Yes);
        // Some: the summary lists one of one loaded and ends with the staging's sentences under
        // the not-loaded-from-file heading.
        EXPECT_EQ(module().LoadAllBufferReports(), LoadResult::Some);
        ASSERT_FALSE(dialogs->messages().isEmpty());
        EXPECT_EQ(dialogs->messages().last().id, QStringLiteral("import.load.notLoaded"));
        const QString summary = dialogs->messages().last().text;
        EXPECT_TRUE(summary.startsWith(QStringLiteral("Wczytano 1 z 1 sprawozdań:\r\n\"D\" jednostki 1")))
            << summary.toStdString();
        EXPECT_TRUE(summary.endsWith(QStringLiteral("\r\nNie wczytano z pliku:\r\n") + c.said.join("\r\n")))
            << summary.toStdString();
        // the unit's report in the file came in whole; the other unit's stays as it was
        const QString current = sqlText("select IDSPRAW from ZqSPRAWAKT where TYPSPR='D' and ID_Zq=1");
        EXPECT_EQ(sqlInt("select ZDARZIMP from ZqSPRAWOZD where IDSPRAW=" + current), 2);
        EXPECT_EQ(sqlInt("select count(*) from ZqD2 where IDSPRAW=" + current), 2);
        EXPECT_FALSE(sqlText("select STAMP from ZqSPRAWOZD where IDSPRAW=" + current).isEmpty());
        // Unit 2's stored report is untouched.
        EXPECT_EQ(sqlText("select STAMP from ZqSPRAWOZD where IDSPRAW=103") + '|' +
                      sqlText("select count(*) from ZqSPRAWOZD where ID_Zq=2") + '|' +
                      sqlText("select count(*) from ZqD2 where ID_Zq=2") + '|' +
                      sqlText("select IDSPRAW from ZqSPRAWAKT where TYPSPR='D' and ID_Zq=2"),
                  unit2Before);
        EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where ID_Zq=2 and ZDARZIMP=2"), 0);
    }
}

// A row whose unit number is one of the archive's units but whose REGON is not that unit's: the
// whole report stays out (a load would leave the stored one emptier), said with that reason, and
// the rows of its lists go with it in the same sentence.
TEST_P(WholeReports, ARowUnderAnotherRegonKeepsItsWholeReportOutAndSaysWhy)
{
    if (!m_ready)
        return;
    const QString because = QStringLiteral(", inny niż numer tej jednostki w wykazie jednostek archiwum "
                                           "(plik J4A00102ZQ.DBF)");
    const QString incomplete = QStringLiteral(". Bez tych wierszy sprawozdanie byłoby niepełne.");
    struct Case
    {
        const char *what;
        bool withLiabilities;
        const char *letter;
        QList<std::pair<QString, QString>> row; // the row whose REGON's last character is spoilt
        int unit;
        const char *kind;
        int storedId;
        QString said;
        QString loaded; // the start of the summary
    };
    // The byte written into the REGON field shows in each sentence as the character U+02C7 in
    // ninth place.
    const QList<Case> cases = {
        {"the only row of unit 2's income", false, "D", {{"ID_Zq", "2"}}, 2, "D", 103,
         QStringLiteral("Pominięto sprawozdanie \"D\" jednostki 2 (REGON 987654321/00001) za okres 04/A: wiersze z "
                        "pliku D4A00102ZQ.DBF (wierszy: 1) mają numer REGON 98765432\u02C7/00001") + because + incomplete,
         QStringLiteral("Wczytano 1 z 1 sprawozdań:\r\n\"D\" jednostki 1")},
        {"one of the two rows of unit 1's income", false, "D", {{"ID_Zq", "1"}, {"PAR", "0970"}}, 1, "D", 101,
         QStringLiteral("Pominięto sprawozdanie \"D\" jednostki 1 (REGON 123456789/00012) za okres 04/A: wiersze z "
                        "pliku D4A00102ZQ.DBF (wierszy: 1) mają numer REGON 12345678\u02C7/00012") + because + incomplete,
         QStringLiteral("Wczytano 1 z 1 sprawozdań:\r\n\"D\" jednostki 2")},
        {"the main row of unit 2's liabilities", true, "Z", {{"ID_Zq", "2"}}, 2, "Z", 110,
         QStringLiteral("Pominięto sprawozdanie \"Z\" jednostki 2 (REGON 987654321/00001) za okres 04/A: wiersze z "
                        "pliku Z4A00102ZQ.DBF (wierszy: 1) mają numer REGON 98765432\u02C7/00001") + because +
             QStringLiteral("; z nimi pominięto wiersze ich list z pliku A4A00102ZQ.DBF, K4A00102ZQ.DBF (wierszy: 3)") +
             incomplete,
         QStringLiteral("Wczytano 2 z 2 sprawozdań:\r\n\"D\" jednostki 1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_TRUE(m_ready);
        // Only the third case needs report 110 with its list rows.
        if (c.withLiabilities)
            addLiabilities(QStringLiteral("A"));
        ScopedScriptedDialogs dialogs;
        const QString name = exportArchive(ArchiveKind::Basic);
        ASSERT_TRUE(changeArchive(name, [&](const QString &folder) {
            const QString file = FindFileNoCase(folder, MemberFileName(name, QLatin1String(c.letter)));
            const qint64 at = recordWhere(file, c.row, QStringLiteral("REGON")).second;
            ASSERT_GT(at, 0);
            // at + 8 is the ninth and last character of the nine-character REGON field.
            changeBytes(file, [&](QByteArray &b) { b[at + 8] = char(0xA1); });
        }));
        // The filter for the spoilt report's unit and kind.
        const QString stored = QStringLiteral(" where ID_Zq=%1 and TYPSPR='%2'").arg(c.unit).arg(QLatin1String(c.kind));
        // The stored report's stamp, version count, current id and its rows, compared before and
        // after.
        auto storedState = [&] {
            return sqlText("select STAMP from ZqSPRAWOZD where IDSPRAW=" + QString::number(c.storedId)) + '|' +
                   sqlText("select count(*) from ZqSPRAWOZD" + stored) + '|' +
                   sqlText("select IDSPRAW from ZqSPRAWAKT" + stored) + '|' +
                   sqlText("select count(*) from ZqD2 where IDSPRAW=" + QString::number(c.storedId)) + '|' +
                   sqlText("select count(*) from ZqZ2KZ where IDSPRAW=" + QString::number(c.storedId));
        };
        const QString before = storedState();
        ASSERT_TRUE(stageArchive(name)) << dialogs->texts().join('|').toStdString();
        QStringList events;
        for (const ImportEvent &e : module().events)
            events << e.opis;
        // Exactly one sentence, naming the report and its reason.
        EXPECT_EQ(events, QStringList{c.said});
        EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD" + stored), 0);
        EXPECT_EQ(bufferInt("select count(*) from ZqOBS where ID_Zq < 0"), 0); // no unit made up for the row

        module().BuildUnitMatchTable();
        ASSERT_TRUE(module().MatchBudgetUnits());
        dialogs->clear();
        for (int i = 0; i < 8; ++i)
            dialogs->enqueue(Answer::Yes);
        EXPECT_EQ(module().LoadAllBufferReports(), LoadResult::Some);
        ASSERT_FALSE(dialogs->messages().isEmpty());
        EXPECT_EQ(dialogs->messages().last().id, QStringLiteral("import.load.notLoaded"));
        const QString summary = dialogs->messages().last().text;
        EXPECT_TRUE(summary.startsWith(c.loaded)) << summary.toStdString();
        // The part before the not-loaded heading must not list the skipped report among those
        // loaded.
        EXPECT_FALSE(summary.section(QStringLiteral("\r\nNie wczytano"), 0, 0)
                         .contains(QStringLiteral("\"%1\" jednostki %2 (").arg(QLatin1String(c.kind)).arg(c.unit)))
            << summary.toStdString();
        EXPECT_TRUE(summary.endsWith(QStringLiteral("\r\nNie wczytano z pliku:\r\n") + c.said)) << summary.toStdString();
        EXPECT_EQ(storedState(), before);
        EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD" + stored + " and ZDARZIMP=2"), 0);
    }
}

// The list rows of a main row of another period travel with it: they are counted with it among
// the rows the name contradicts, not said again as rows without their main row.
TEST_P(WholeReports, ListRowsOfAMainRowOfAnotherPeriodAreCountedWithIt)
{
    if (!m_ready)
        return;
    // Liabilities of quarter "C", a period not opened: the main row and its three list rows make
    // four mismatched rows, counted together.
    addLiabilities(QStringLiteral("C"));
    ScopedScriptedDialogs dialogs;
    const QString name = exportArchive(ArchiveKind::Basic);
    const QString before = mainState();
    dialogs->clear();
    // Staging refuses the archive and the main database stays as it was.
    EXPECT_FALSE(stageArchive(name));
    ASSERT_FALSE(dialogs->messages().isEmpty());
    EXPECT_EQ(dialogs->messages().last().id, QStringLiteral("import.stage.mismatch"));
    EXPECT_EQ(dialogs->texts().last(), QStringLiteral("W zaczytywanym pliku wystąpiły rekordy niezgodne z nazwą "
                                                      "zbioru.\r\nNiezgodnych rekordów: 4. Plik nie został "
                                                      "wczytany do bufora."))
        << dialogs->texts().join('|').toStdString();
    EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD"), 0);
    EXPECT_EQ(mainState(), before);
}

PELLAR_ON_BOTH_BACKENDS(WholeReports);

// The Rb-NDS rows travel in the basic archive and come back whole; an archive that lists those
// reports but sends their table empty (as earlier versions did) leaves the stored rows as they are.
TEST_P(Loading, RbNdsRowsTravelBothWaysAndAnEmptyTableKeepsTheStoredOnes)
{
    if (!m_ready)
        return;
    struct Case
    {
        const char *what;
        bool emptied;
        QStringList said;
    };
    const QList<Case> cases = {
        {"rows sent", false, {}},
        {"table sent empty", true,
         {QStringLiteral("Pominięto sprawozdania \"F\": w archiwum brak ich wierszy (plik F4A00102ZQ.DBF).")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_TRUE(m_ready);
        const QString wom = QString::number(kWom);
        exec("insert into ZqSPRAWOZD (IDSPRAW, ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, PODTYP, WERSJA, DATAROZP, "
             "DATAZAK, DAT_SKW, STAMP) values (111, 1, " + wom + ", '04', 'A', 0, 'F', 0, 0, '2004-02-01', "
             "'2004-02-10', '2004-02-05 00:00:00', 'A1234E9x01')");
        exec("insert into ZqSPRAWAKT (ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, PODTYP, WERSJA, IDSPRAW, PRZEKAZ) "
             "values (1, " + wom + ", '04', 'A', 0, 'F', 0, 0, 111, '1')");
        exec("insert into ZqF2 (IDSPRAW, ID_Zq, ID_Wom, REGON, REGON_2, ROK, KWARTAL, R1, R2, R3, R4) values (111, 1, " +
             wom + ", '123456789', '00012', '04', 'A', 75086.42, -0.01, 0, 12000000.00)");
        // Amounts are scaled by 100 and printed without decimals: 75086.42 gives 7508642, -0.01
        // gives -1, 12000000.00 gives 1200000000.
        const QString rows = QStringLiteral("select R1 * 100, R2 * 100, R3 * 100, R4 * 100 from ZqF2 where IDSPRAW = "
                                            "(select IDSPRAW from ZqSPRAWAKT where ID_Zq = 1 and TYPSPR = 'F')");
        auto stored = [&] {
            SqlQuery q(db(), rows);
            q.exec();
            QStringList all;
            while (q.next())
                for (int i = 0; i < 4; ++i)
                    all << QString::number(q.value(i).toDouble(), 'f', 0);
            return all.join('|');
        };
        const QString before = stored();
        ASSERT_EQ(before, QStringLiteral("7508642|-1|0|1200000000"));
        ScopedScriptedDialogs dialogs;
        const QString name = exportArchive(ArchiveKind::Basic);
        if (c.emptied) {
            ASSERT_TRUE(changeArchive(name, [&](const QString &folder) {
                changeBytes(FindFileNoCase(folder, MemberFileName(name, QStringLiteral("F"))), [](QByteArray &b) {
                    // The F member is cut to its header length, stored little-endian at header
                    // byte 8, then the 0x1A end mark appended and the count set to zero: a
                    // well-formed empty table.
                    b.truncate(qFromLittleEndian<quint16>(b.constData() + 8));
                    b.append(char(0x1A));
                    setRecordCount(b, 0);
                });
            }));
        }
        ASSERT_TRUE(stageArchive(name)) << dialogs->texts().join('|').toStdString();
        QStringList events;
        for (const ImportEvent &e : module().events)
            events << e.opis;
        EXPECT_EQ(events, c.said);
        // With the table empty, the F report is left out of the buffer.
        EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD where TYPSPR = 'F'"), c.emptied ? 0 : 1);
        module().BuildUnitMatchTable();
        ASSERT_TRUE(module().MatchBudgetUnits());
        dialogs->clear();
        for (int i = 0; i < 8; ++i)
            dialogs->enqueue(Answer::Yes); // load, and load again what is stored
        // All when the rows came; Some when the F report was left out.
        EXPECT_EQ(module().LoadAllBufferReports(), c.emptied ? LoadResult::Some : LoadResult::All)
            << dialogs->texts().join('|').toStdString();
        // Stored amounts stay the same either way: sent rows bring back the same values, and an
        // empty table leaves the stored rows.
        EXPECT_EQ(stored(), before);
        // The F report is marked imported only when its rows came.
        EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where ID_Zq = 1 and TYPSPR = 'F' and ZDARZIMP = 2"),
                  c.emptied ? 0 : 1);
    }
}

TEST_P(Loading, UnitDataTakeDescriptiveFieldsButNoIdentifiers)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(prepare(*dialogs));
    // The buffer's unit details get new descriptive values and also other identifiers (REGON,
    // office name, status).
    execSql(m_buffer, "update ZqDOP set ULICA='Nowa 1', TELEFON='42 000', REGON='000000000', URZAD='Obca', STATUS='X', "
                      "UWAGI='Nowa uwaga: źrebię'");
    // With the stored income report removed the load asks only for confirmation, one Yes.
    exec("delete from ZqSPRAWOZD where IDSPRAW=101");
    exec("delete from ZqSPRAWAKT where IDSPRAW=101");
    dialogs->enqueue(Answer::Yes);
    ASSERT_TRUE(module().LoadReportFromBuffer(bufferIncome()));
    // The current entry (HISTORIA 1) takes street, phone and remarks; REGON, office name and
    // status keep the main database's values, and the historical entry (HISTORIA 0) gets no
    // street.
    EXPECT_EQ(sqlText("select ULICA from ZqDOP where ID_Zq=1 and HISTORIA=1"), QStringLiteral("Nowa 1"));
    EXPECT_EQ(sqlText("select TELEFON from ZqDOP where ID_Zq=1 and HISTORIA=1"), QStringLiteral("42 000"));
    EXPECT_EQ(sqlText("select REGON from ZqDOP where ID_Zq=1 and HISTORIA=1"), QStringLiteral("123456789"));
    EXPECT_EQ(sqlText("select URZAD from ZqDOP where ID_Zq=1 and HISTORIA=1"), QStringLiteral("Szkoła Podstawowa nr 1 w Łodzi"));
    EXPECT_EQ(sqlText("select UWAGI from ZqDOP where ID_Zq=1 and HISTORIA=1"), QStringLiteral("Nowa uwaga: źrebię"));
    EXPECT_EQ(sqlText("select STATUS from ZqDOP where ID_Zq=1 and HISTORIA=1"), QStringLiteral(""));
    EXPECT_EQ(sqlText("select ULICA from ZqDOP where ID_Zq=1 and HISTORIA=0"), QStringLiteral(""));
}

// A balance archive whose positions file is missing: its balance sheets come without rows, and
// the staging says that the positions file was missing and the amounts were left out.
TEST_P(Loading, ABalanceArchiveWithoutItsPositionsFileSaysTheAmountsAreLeftOut)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString name = exportArchive(ArchiveKind::Balance);
    // Staged step by step instead of through stageArchive, so a member can be deleted between
    // unpacking and staging.
    module().Recognize(name);
    ASSERT_TRUE(module().UnpackArchive(inbox(), name));
    const QString positions = MemberFileName(name, QStringLiteral("M"));
    ASSERT_TRUE(QFile::remove(FindFileNoCase(module().dbfFolder(), positions))) << positions.toStdString();
    ASSERT_TRUE(module().StageArchive(module().UnpackedListFile())) << dialogs->texts().join('|').toStdString();
    // Both balance headers reach the buffer, but none of their rows.
    EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD where TYPSPR in ('BILJ', 'BILL')"), 2);
    EXPECT_EQ(bufferInt("select count(*) from ZqBILJ"), 0);
    QStringList said;
    for (const ImportEvent &e : module().events)
        said << e.opis;
    // The expected sentence names the missing member and the row count reports 107 and 108 hold.
    const int rows = sqlInt("select count(*) from ZqBILJ where IDSPRAW in (107, 108)");
    EXPECT_TRUE(said.contains(kBalanceWithoutPositions.arg(positions).arg(rows))) << said.join('|').toStdString();
}

TEST_P(Loading, WithoutTheRightNothingIsLoaded)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(prepare(*dialogs));
    // Without this right each load is refused at once.
    exec("delete from RIGHTS where OPCJA = 'Wczytywanie danych'");
    EXPECT_FALSE(module().LoadReportFromBuffer(bufferIncome()));
    EXPECT_EQ(module().LoadAllBufferReports(), LoadResult::None);
    // Each call raises one noRight box and asks nothing.
    EXPECT_EQ(ids(*dialogs), QStringList({"import.load.noRight", "import.load.noRight"}));
    EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where ZDARZIMP=2"), 0);
}

TEST_P(Loading, ThePlanFollowsTheArchiveButKeepsEntriesWhoseReportsHoldData)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(stageArchive(exportArchive(ArchiveKind::Rb50)));
    module().BuildUnitMatchTable();
    ASSERT_TRUE(module().MatchBudgetUnits());
    const QString wom = QString::number(kWom);
    // Two plan entries the archive lacks, VAL1 98 and 99; the next lines give the second a report
    // with data (NODATA "N") under its PODTYP.
    for (const char *val : {"98", "99"})
        exec("insert into ZqSPRAWPLAN (ID_Zq, ID_Wom, ROK, KWARTAL, OKRES2, TYPSPR, VAL1) values (1, " + wom +
             ", '04', 'A', 0, 'RB50', '" + QLatin1String(val) + "')");
    const int withData = sqlInt("select PODTYP from ZqSPRAWPLAN where VAL1='99'");
    exec("insert into ZqSPRAWOZD (ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, PODTYP, WERSJA, NODATA) values (1, " + wom +
         ", '04', 'A', 0, 'RB50', " + QString::number(withData) + ", 0, 'N')");
    dialogs->clear();
    dialogs->enqueue(Answer::Yes); // load them all
    dialogs->enqueue(Answer::Yes); // the same stamp: again
    EXPECT_EQ(module().LoadAllBufferReports(), LoadResult::All);
    // Entry 98 goes, 99 stays because its report holds data, and 85 from the archive is present.
    EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWPLAN where VAL1='98'"), 0);
    EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWPLAN where VAL1='99'"), 1);
    EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWPLAN where VAL1='85'"), 1);
    EXPECT_EQ(sqlInt("select ZDARZIMP from ZqSPRAWOZD where IDSPRAW=104"), 2) << dialogs->texts().join('|').toStdString();
}

// A unit balance sheet whose positions "Środki trwałe" and its child "Grunty" the database lacks.
class BalanceImport : public Loading
{
protected:
    // Position 1 is a root; 2 belongs to unit 1 under it, and 4, "Grunty", under 2. After the
    // export 2 and 4 are deleted, so the staged balance refers to positions the main database
    // lacks and the load must add them, parent before child.
    bool prepareBalance(ScriptedDialogService &dialogs)
    {
        const QString wom = QString::number(kWom);
        exec("update ZqBILPOZ set STATUS='B', ID_S_BILPOZ=501, KOLEJ=100, PARENT=0, MOZNADODAC='T', WIDOCZNE='T', "
             "TYPSPR='BILJ', ID_Zq=0 where ID_BILPOZ=1");
        exec("update ZqBILPOZ set STATUS='U', ID_S_BILPOZ=10002, KOLEJ=101, PARENT=1, MOZNADODAC='T', WIDOCZNE='T', "
             "TYPSPR='BILJ', ID_Zq=1 where ID_BILPOZ=2");
        exec("update ZqBILPOZ set STATUS='B', ID_S_BILPOZ=502, KOLEJ=200, PARENT=0, TYPSPR='BILJ', ID_Zq=0 where ID_BILPOZ=3");
        exec("insert into ZqBILPOZ (ID_BILPOZ, ID_Wom, ID_Zq, ROK, OKRES, OKRES2, TYP, NAZWA, KOLEJ, PARENT, TYPSPR, "
             "STATUS, WIDOCZNE, ID_S_BILPOZ) values (4, " + wom + ", 1, '04', 'A', 0, 'A', 'Grunty', 102, 2, 'BILJ', 'U', 'T', 10004)");
        exec("update ZqBILJ set ID_BILPOZ=2, SPOCZ=10 where IDSPRAW=107");
        exec("insert into ZqBILJ (IDSPRAW, ID_Zq, ID_Wom, REGON, REGON_2, ROK, KWARTAL, ID_BILPOZ, SKON) values (107, 1, " +
             wom + ", '123456789', '00012', '04', 'A', 4, 5.55)");
        exec("insert into ZqBILJ (IDSPRAW, ID_Zq, ID_Wom, REGON, REGON_2, ROK, KWARTAL, ID_BILPOZ, SKON) values (107, 1, " +
             wom + ", '123456789', '00012', '04', 'A', 1, 7)");
        exec("update ZqUWAGI set ROK='04', KWARTAL='A'");
        if (backend() == Backend::Firebird) // the fixture wrote its positions under numbers of its own
            exec("ALTER TABLE ZqBILPOZ ALTER COLUMN ID_BILPOZ RESTART WITH 100");
        const QString name = exportArchive(ArchiveKind::Balance);
        exec("delete from ZqBILPOZ where ID_BILPOZ in (2, 4)");
        if (!stageArchive(name))
            return false;
        module().BuildUnitMatchTable();
        if (!module().MatchBudgetUnits())
            return false;
        dialogs.clear();
        return true;
    }
    // The buffer's IDSPRAW of unit 1's balance (TYPSPR "BILJ").
    int bufferBalance() { return bufferInt("select IDSPRAW from ZqSPRAWOZD where TYPSPR='BILJ' and ID_Zq=1"); }
};

TEST_P(BalanceImport, NewPositionsAreAddedParentsFirstAndTheRowsPointAtThem)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(prepareBalance(*dialogs)) << dialogs->texts().join('|').toStdString();
    // Three staged rows for unit 1: position 1, the changed row and "Grunty".
    EXPECT_EQ(bufferInt("select count(*) from ZqBILJ where ID_Zq = 1"), 3);
    EXPECT_EQ(bufferInt("select count(*) from ZqUWAGI"), 1);
    // PrepareBalancePositions lists the positions to add, parents first.
    EXPECT_TRUE(module().PrepareBalancePositions());
    QStringList names;
    for (const QVariantMap &p : module().NewBalancePositions())
        names << p.value("NAZWA").toString();
    EXPECT_EQ(names, QStringList({"Środki trwałe", "Grunty"}));

    dialogs->enqueue(Answer::Yes); // load
    dialogs->enqueue(Answer::Yes); // the same stamp: again
    ASSERT_TRUE(module().LoadReportFromBuffer(bufferBalance())) << dialogs->messages().last().text.toStdString();
    const int fixed = sqlInt("select ID_BILPOZ from ZqBILPOZ where NAZWA='Środki trwałe'");
    const int child = sqlInt("select ID_BILPOZ from ZqBILPOZ where NAZWA='Grunty'");
    // The added parent hangs under 1 with order 101, status "U" and ID_S_BILPOZ equal to its own
    // id plus 10000; the child points at the new parent's id, not at the deleted 2.
    EXPECT_EQ(sqlInt("select PARENT from ZqBILPOZ where ID_BILPOZ=" + QString::number(fixed)), 1);
    EXPECT_EQ(sqlInt("select KOLEJ from ZqBILPOZ where ID_BILPOZ=" + QString::number(fixed)), 101);
    EXPECT_EQ(sqlText("select STATUS from ZqBILPOZ where ID_BILPOZ=" + QString::number(fixed)), QStringLiteral("U"));
    EXPECT_EQ(sqlInt("select ID_S_BILPOZ from ZqBILPOZ where ID_BILPOZ=" + QString::number(fixed)), fixed + 10000);
    EXPECT_EQ(sqlInt("select PARENT from ZqBILPOZ where ID_BILPOZ=" + QString::number(child)), fixed);
    EXPECT_EQ(sqlInt("select KOLEJ from ZqBILPOZ where ID_BILPOZ=" + QString::number(child)), 102);
    const QString current = sqlText("select IDSPRAW from ZqSPRAWAKT where TYPSPR='BILJ' and ID_Zq=1");
    EXPECT_EQ(sqlInt("select count(*) from ZqBILJ where IDSPRAW=" + current), 3);
    // 5.55 scaled by 100 compares as 555.
    EXPECT_EQ(sqlText("select SKON * 100 from ZqBILJ where IDSPRAW=" + current + " and ID_BILPOZ=" + QString::number(child))
                  .toDouble(),
              555.0);
    EXPECT_EQ(sqlInt("select count(*) from ZqBILJ where IDSPRAW=" + current + " and ID_BILPOZ=1"), 1);
    EXPECT_EQ(sqlInt("select IDU from ZqUWAGI where IDSPRAW=" + current), 0);
}

TEST_P(BalanceImport, ChildNumbersCountPerUnitAndCloseUpWhenTheyRunOut)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(prepareBalance(*dialogs)) << dialogs->texts().join('|').toStdString();
    // unit 2 has used every number under "Aktywa razem"; unit 1 has one position at its end
    const QString columns = "insert into ZqBILPOZ (ID_Wom, ID_Zq, ROK, OKRES, OKRES2, TYP, NAZWA, KOLEJ, PARENT, TYPSPR, "
                            "STATUS, WIDOCZNE, MOZNADODAC) values (" + QString::number(kWom);
    // Orders 101 to 199 (100 + i for i 1 to 99) are all taken under position 1 by unit 2.
    for (int i = 1; i <= 99; ++i)
        exec(columns + QStringLiteral(", 2, '04', 'A', 0, 'A', 'Pozycja %1', %2, 1, 'BILJ', 'U', 'T', 'T')").arg(i).arg(100 + i));
    exec(columns + ", 1, '04', 'A', 0, 'A', 'Inne', 199, 1, 'BILJ', 'U', 'T', 'T')");
    dialogs->enqueue(Answer::Yes); // load
    dialogs->enqueue(Answer::Yes); // the same stamp: again
    ASSERT_TRUE(module().LoadReportFromBuffer(bufferBalance())) << dialogs->texts().join('|').toStdString();
    // Unit 1's numbering is its own: "Inne" closes up from 199 to 101, and the two added positions
    // follow at 102 and 103.
    EXPECT_EQ(sqlInt("select KOLEJ from ZqBILPOZ where NAZWA='Inne'"), 101);
    // A renumbered position is stamped: an editor still holding its old number is refused.
    EXPECT_FALSE(sqlText("select TSTAMP from ZqBILPOZ where NAZWA='Inne'").isEmpty());
    EXPECT_TRUE(sqlText("select TSTAMP from ZqBILPOZ where NAZWA='Pozycja 1'").isEmpty());
    EXPECT_EQ(sqlInt("select KOLEJ from ZqBILPOZ where NAZWA='Środki trwałe'"), 102);
    EXPECT_EQ(sqlInt("select KOLEJ from ZqBILPOZ where NAZWA='Grunty'"), 103);
    // Unit 2's ninety-nine positions keep their numbers.
    EXPECT_EQ(sqlInt("select count(*) from ZqBILPOZ where ID_Zq=2 and PARENT=1 and KOLEJ between 101 and 199"), 99);
    const QString current = sqlText("select IDSPRAW from ZqSPRAWAKT where TYPSPR='BILJ' and ID_Zq=1");
    EXPECT_EQ(sqlInt("select count(*) from ZqBILJ where IDSPRAW=" + current), 3);
}

TEST_P(BalanceImport, APositionThatCannotBeAddedKeepsTheReportOut)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(prepareBalance(*dialogs)) << dialogs->texts().join('|').toStdString();
    // With MOZNADODAC "N" on the root no position may be added under it, so nothing is listed to
    // add.
    exec("update ZqBILPOZ set MOZNADODAC='N' where ID_BILPOZ=1");
    module().PrepareBalancePositions();
    EXPECT_TRUE(module().NewBalancePositions().isEmpty());
    dialogs->enqueue(Answer::Yes);
    dialogs->enqueue(Answer::Yes);
    EXPECT_FALSE(module().LoadReportFromBuffer(bufferBalance()));
    EXPECT_EQ(dialogs->messages().last().id, QStringLiteral("import.load.failed"));
    // The stored balance keeps its three rows, ZqBILPOZ its two positions, and the report its
    // approval date.
    EXPECT_EQ(sqlInt("select count(*) from ZqBILJ where IDSPRAW=107"), 3);
    EXPECT_EQ(sqlInt("select count(*) from ZqBILPOZ"), 2);
    EXPECT_FALSE(sqlText("select DATAZAK from ZqSPRAWOZD where IDSPRAW=107").isEmpty());
}

TEST_P(BalanceImport, PositionsFollowTheDictionaryBeforeTheMapping)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(prepareBalance(*dialogs)) << dialogs->texts().join('|').toStdString();
    // Gives ADM the "Modyfikacja" right before synchronising.
    exec("insert into RIGHTS (USERID, GRUPA, OPCJA, VAL1) values ('ADM', 'Uprawnienia', 'Modyfikacja', 'Tak')");
    const int dictionary = sqlInt("select count(*) from S_BILANSPOZ where TYPSPR='BILJ'");
    ASSERT_GT(dictionary, 0);
    const QString ours = "select count(*) from ZqBILPOZ where ROK='04' and OKRES='A' and TYPSPR='BILJ' and ID_Wom=" +
                         QString::number(kWom);
    EXPECT_TRUE(module().SynchronizeBalancePositions()) << dialogs->texts().join('|').toStdString();
    // every dictionary position of the import period is now in the main database, once
    EXPECT_EQ(sqlInt(ours + " and ID_S_BILPOZ in (select ID_S_BILPOZ from S_BILANSPOZ where TYPSPR='BILJ')"), dictionary);
    // Only BILJ positions are added; none of kind BILL.
    EXPECT_EQ(sqlInt("select count(*) from ZqBILPOZ where TYPSPR='BILL'"), 0);
    // a second run changes nothing
    const int after = sqlInt(ours);
    // A second run finds nothing to add.
    EXPECT_TRUE(module().SynchronizeBalancePositions());
    EXPECT_EQ(sqlInt(ours), after);
    // Neither run raised a box.
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->texts().join('|').toStdString();
}

PELLAR_ON_BOTH_BACKENDS(BalanceImport);

TEST_P(Loading, ControlDataReplaceTheRowsOfTheirSourceInOneTransaction)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    // Two stored rows under different sources; only the RIO one is replaced.
    exec("insert into ZqKONTR (ID_Wom, ROK, OKRES, OKRES2, ZRODLO, KWOTA1) values (" + QString::number(kWom) +
         ", '04', 'A', 0, 'RIO', 1)");
    exec("insert into ZqKONTR (ID_Wom, ROK, OKRES, OKRES2, ZRODLO, KWOTA1) values (" + QString::number(kWom) +
         ", '04', 'A', 0, 'INNE', 2)");
    const QString path = m_dir.filePath("kontr.dbf");
    // Three rows: the unknown unit's row is skipped, and the other two sum 1234.56 + 0.01 =
    // 1234.57, that is 123457 scaled by 100; the INNE row stays.
    ASSERT_TRUE(writeControlData(path, {{"02", "1234.56", "RIO"}, {"30", "9", "RIO"}, {"02", "0.01", "RIO"}}));
    ASSERT_TRUE(module().ImportControlData(path)) << dialogs->texts().join('|').toStdString();
    EXPECT_EQ(sqlInt("select count(*) from ZqKONTR where ZRODLO='RIO'"), 2); // the unknown unit's row skipped
    EXPECT_EQ(sqlInt("select count(*) from ZqKONTR where ZRODLO='INNE'"), 1);
    EXPECT_EQ(sqlText("select sum(KWOTA1) * 100 from ZqKONTR where ZRODLO='RIO'").toDouble(), 123457.0);
    // a value too wide for its column: nothing changes
    ASSERT_TRUE(writeControlData(path, {{"02", "5", "RIO"}, {"02", "5", "ŹRÓDŁO ZBYT DŁUGIE NA KOLUMNĘ"}}, 40));
    EXPECT_FALSE(module().ImportControlData(path));
    EXPECT_EQ(dialogs->messages().last().id, QStringLiteral("import.control"));
    EXPECT_EQ(sqlInt("select count(*) from ZqKONTR where ZRODLO='RIO'"), 2);
}

// Runs each Loading test once per database back end.
PELLAR_ON_BOTH_BACKENDS(Loading);

} // namespace

} // namespace pellar::test
