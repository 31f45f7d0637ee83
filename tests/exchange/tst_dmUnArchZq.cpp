/*
 * Tests the import module: archives from the real export are unpacked into a temporary folder
 * after a numbered backup copy has been made, then staged into a separate buffer database, where
 * the tests check amounts, import errors and the import events that mark reports to be loaded
 * open. Hostile writes single-table archives with the export's own dBASE writer and spoils them,
 * expecting an empty buffer and a box saying why. The direct calls follow one order: Recognize the
 * file name, UnpackArchive (dialog "copy made", and possibly a question about missing password),
 * then StageArchive on UnpackedListFile().
 */
#include "exchange/ImportFixture.h"
#include "platform/base/DiskFull.h"
#include "support/SmallDisk.h"

#include "exchange/ExchangeIo.h"
#include "exchange/ExchangeLayouts.h"
#include "shell/FolderHelpers.h"

namespace pellar::test {

namespace {

// Staging adds no members; it only gives these ImportTest cases their own suite name.
class Staging : public ImportTest
{
};

// The basic export's archive name is fixed by the test data, so the backup copy names below can be
// spelled out.
TEST_P(Staging, BasicArchiveIsStagedWithExactAmountsErrorsAndSplitParagraphs)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString name = exportArchive(ArchiveKind::Basic);
    ASSERT_EQ(name, QStringLiteral("R4A00102ZQ.ZIP"));
    ASSERT_TRUE(stageArchive(name)) << dialogs->texts().join('|').toStdString();
    // Archive mode is on after unpacking an archive; the basic kind is class 1, Rb50 is 2 and the
    // debt archive is 3.
    EXPECT_TRUE(module().ArchiveMode);
    EXPECT_EQ(module().ArchiveClass, 1);
    // the copy of the archive is made before anything is unpacked
    EXPECT_TRUE(QFile::exists(QDir(copies()).filePath(QStringLiteral("R4A00102ZQ.Z01"))));
    // Two income headers (TYPSPR 'D'), one for each of units 1 and 2.
    EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD"), 2);
    EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD where TYPSPR='D' and ID_Zq in (1, 2)"), 2);
    EXPECT_EQ(bufferInt("select count(*) from ZqBLEDY"), 3);
    EXPECT_EQ(bufferInt("select count(*) from ZqOBS"), 2);
    EXPECT_EQ(bufferInt("select count(*) from ZqDOP"), 2);
    EXPECT_EQ(bufferInt("select count(*) from ZqD2"), 3);
    SqlQuery q(m_buffer, QStringLiteral("select * from ZqD2 order by IDD"));
    q.exec();
    ASSERT_TRUE(q.next());
    // The paragraph "0690" is split into PAR "069" and its fourth digit in PAR4, here "0".
    EXPECT_EQ(q.string("PAR"), QStringLiteral("069"));
    EXPECT_EQ(q.string("PAR4"), QStringLiteral("0"));
    // Amounts are read in grosze: 123456 is 1234.56.
    EXPECT_EQ(q.grosze("R1"), 123456);
    EXPECT_EQ(q.grosze("R2") + q.grosze("R4"), 30);
    EXPECT_EQ(q.string("UWAGI"), QStringLiteral("Pozycja: łąka"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.grosze("R1"), -1);
    ASSERT_TRUE(q.next());
    // 9999999999999 grosze needs more than 32 bits, so amounts must stay exact in 64 bits.
    EXPECT_EQ(q.grosze("R1"), 9999999999999);
    EXPECT_TRUE(module().events.isEmpty());
    // the chapter sums the load will write wait in the buffer, for the preview's computed row:
    // chapter 801/80101 of unit 1 is 801 + 80101 + 690 + 970, R1 1234.56 - 0.01
    const QString unit1 = QStringLiteral(" from ZqD2SUM s join ZqSPRAWOZD h on h.IDSPRAW = s.IDSPRAW where h.ID_Zq = 1");
    EXPECT_EQ(bufferInt("select count(*)" + unit1), 1);
    EXPECT_EQ(bufferText("select s.APAR" + unit1), QStringLiteral("82562"));
    // 123456 - 1 = 123455 grosze; the sum is read scaled by 100 as a double.
    EXPECT_EQ(bufferText("select s.AR1 * 100" + unit1).toDouble(), 123455.0);
    // a second unpacking of the same archive makes the next copy
    ASSERT_TRUE(module().UnpackArchive(inbox(), name));
    EXPECT_TRUE(QFile::exists(QDir(copies()).filePath(QStringLiteral("R4A00102ZQ.Z02"))));
}

TEST_P(Staging, Rb50AndPublicDebtArchivesFindTheirPlanEntries)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString m = exportArchive(ArchiveKind::Rb50);
    ASSERT_TRUE(stageArchive(m)) << dialogs->texts().join('|').toStdString();
    // Rb50 archives are class 2.
    EXPECT_EQ(module().ArchiveClass, 2);
    // The Rb50 header finds its plan entry through PODTYP, which gives VAL1 "85".
    EXPECT_EQ(bufferInt("select count(*) from ZqRB50"), 1);
    EXPECT_EQ(bufferText("select p.VAL1 from ZqSPRAWOZD h join ZqSPRAWPLAN p on p.PODTYP = h.PODTYP where "
                         "h.TYPSPR='RB50'"),
              QStringLiteral("85"));
    // without STATUS "0" the paragraph keeps its fourth digit as received
    EXPECT_EQ(bufferText("select PAR from ZqRB50"), QStringLiteral("2010"));

    // Gives the public debt report (header 105) its own plan entry and marks its row, so the debt
    // archive carries a PRBN report with a plan entry.
    exec("insert into ZqSPRAWPLAN (ID_Zq, ID_Wom, ROK, KWARTAL, OKRES2, TYPSPR, VAL1) values (1, " +
         QString::number(kWom) + ", '04', 'A', 0, 'PRBN', '1')");
    exec("update ZqSPRAWOZD set PODTYP = (select max(PODTYP) from ZqSPRAWPLAN where TYPSPR='PRBN') where IDSPRAW=105");
    exec("update ZqPRBN set PT='1' where IDSPRAW=105");
    const QString prb = exportArchive(ArchiveKind::DebtZip);
    dialogs->clear();
    ASSERT_TRUE(stageArchive(prb)) << dialogs->texts().join('|').toStdString();
    // The debt archive is class 3.
    EXPECT_EQ(module().ArchiveClass, 3);
    EXPECT_EQ(bufferInt("select count(*) from ZqPRBN"), 1);
    // The debt table keeps the year in four digits, while the unit register keeps the two-digit
    // form.
    EXPECT_EQ(bufferText("select ROK from ZqPRBN"), QStringLiteral("2004"));
    EXPECT_EQ(bufferText("select ROK from ZqOBS where ID_Zq = 1"), QStringLiteral("04"));
    EXPECT_EQ(bufferInt("select N from ZqPRBN"), 500);
    // the liabilities report has no plan entry in the archive: left out whole, its header too (it
    // would replace the stored report by none), and said so
    EXPECT_EQ(bufferInt("select count(*) from ZqPRBZE"), 0);
    EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD where TYPSPR='PRBZ'"), 0);
    // The only event is the note about the skipped PRBZ rows.
    ASSERT_EQ(module().events.size(), 1);
    EXPECT_EQ(module().events[0].opis,
              QStringLiteral("Pominięto 1 wierszy sprawozdań PRBZ: w archiwum brak ich pozycji planu sprawozdań. "
                             "Pominięto też sprawozdania, które zostałyby bez wierszy: \"PRBZ\" jednostki 2 za okres "
                             "04/A."));
}

// A units' or register table with its first record twice is refused naming the file and the key
// given twice, not with the database's own words.
TEST_P(Staging, ARecordGivenTwiceIsNamedWithItsFileAndKey)
{
    if (!m_ready)
        return;
    const QList<std::pair<const char *, QString>> cases = {
        {"J", QStringLiteral("Plik J4A00102ZQ.DBF: wiersz o kluczu ROK=04, OKRES=A, OKRES2=0, ID_Zq=1 występuje w nim "
                             "więcej niż raz.")},
        {"I", QStringLiteral("Plik I4A00102ZQ.DBF: wiersz o kluczu ID_Zq=1, HISTORIA=1 występuje w nim więcej niż "
                             "raz.")},
    };
    for (const auto &[letter, said] : cases) {
        SCOPED_TRACE(letter);
        ScopedScriptedDialogs dialogs;
        // Each round exports anew, so only the table of this round's letter is spoilt.
        const QString name = exportArchive(ArchiveKind::Basic);
        ASSERT_TRUE(changeArchive(name, [&](const QString &folder) {
            // The member is found by name without regard to case. In a dBASE header, bytes 4–7
            // hold the record count and bytes 8–9 and 10–11 the header and record lengths, all
            // little-endian; the first record is copied right after itself and the count is raised
            // by one, so the file stays well formed.
            changeBytes(FindFileNoCase(folder, MemberFileName(name, QLatin1String(letter))), [](QByteArray &b) {
                const int headerLength = qFromLittleEndian<quint16>(b.constData() + 8);
                const int recordLength = qFromLittleEndian<quint16>(b.constData() + 10);
                b.insert(headerLength + recordLength, b.mid(headerLength, recordLength));
                setRecordCount(b, qFromLittleEndian<quint32>(b.constData() + 4) + 1);
            });
        }));
        dialogs->clear();
        EXPECT_FALSE(stageArchive(name));
        ASSERT_FALSE(dialogs->messages().isEmpty());
        // The failure is reported under its message id; the text is the fixed prefix followed by
        // the file, the key and "occurs more than once".
        EXPECT_EQ(dialogs->messages().last().id, QStringLiteral("import.stage.failed"));
        EXPECT_EQ(dialogs->messages().last().text, QStringLiteral("Nie można wczytać pliku do bufora.\r\n") + said);
        // Nothing of the archive stays in the buffer, neither headers nor units.
        EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD"), 0);
        EXPECT_EQ(bufferInt("select count(*) from ZqOBS"), 0);
    }
}

TEST_P(Staging, TheMainDatabaseIsNeverTakenForTheBuffer)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString name = exportArchive(ArchiveKind::Basic);
    const int headers = sqlInt("select count(*) from ZqSPRAWOZD");
    ASSERT_GT(headers, 0);
    // The main database is given as both the main and the buffer database, which
    // BufferIsMainDatabase detects.
    TdtmUnArchZq same(db(), db(), testPlace());
    same.setFolders(appConfig().PathTemp, copies());
    EXPECT_TRUE(same.BufferIsMainDatabase());
    EXPECT_FALSE(module().BufferIsMainDatabase());
    same.Recognize(name);
    // UnpackArchive shows one box once it has made the backup copy; it is answered here.
    dialogs->enqueue(Answer::Ok); // the copy made
    ASSERT_TRUE(same.UnpackArchive(inbox(), name));
    dialogs->clear();
    EXPECT_FALSE(same.StageArchive(same.UnpackedListFile()));
    // EmptyBufferTables is called too; together with staging it shows just the one refusal box,
    // and the main tables keep their rows.
    same.EmptyBufferTables();
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages()[0].id, QStringLiteral("import.buffer.main"));
    EXPECT_TRUE(dialogs->messages()[0].text.startsWith(QStringLiteral("Bufor importu wskazuje na główną bazę danych")));
    EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD"), headers);
    EXPECT_GT(sqlInt("select count(*) from ZqD2"), 0);
}

TEST_P(Staging, SingleIncomeFileIsCopiedAwayAndGetsItsUnitsAndHeaders)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString archive = exportArchive(ArchiveKind::Basic);
    // The archive's tables are unpacked into a folder that stands for a removable medium.
    ASSERT_EQ(runTool(QStringLiteral("unzip"),
                      {"-q", "-o", "-P", ArchivePassword(archive), QDir(inbox()).filePath(archive), "-d",
                       m_dir.filePath("diskette")}),
              0);
    const QStringList before = QDir(m_dir.filePath("diskette")).entryList(QDir::Files);
    // Recognize takes the lower-case name, while the file is then taken under its upper-case name.
    module().Recognize(QStringLiteral("d4a00102zq.dbf"));
    ASSERT_TRUE(module().TakeSingleFile(m_dir.filePath("diskette"), QStringLiteral("D4A00102ZQ.DBF")));
    EXPECT_NE(module().dbfFolder(), m_dir.filePath("diskette"));
    ASSERT_TRUE(module().StageArchive(QStringLiteral("D4A00102ZQ.DBF"))) << dialogs->texts().join('|').toStdString();
    EXPECT_EQ(QDir(m_dir.filePath("diskette")).entryList(QDir::Files), before);
    // A single table is not an archive, so archive mode is off.
    EXPECT_FALSE(module().ArchiveMode);
    // Units and headers are made from the income rows alone: two of each, and unit 1 has two rows.
    EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD"), 2);
    EXPECT_EQ(bufferInt("select count(*) from ZqOBS"), 2);
    EXPECT_EQ(bufferInt("select count(*) from ZqD2 where ID_Zq = 1"), 2);
}

// Tables of the basic archive written by the export's own writer, one of them spoilt.
class Hostile : public ImportTest
{
protected:
    // Writes an archive of one income table whose row has the given value in the given column.
    QString archiveWith(const QString &column, const QVariant &value, int width = 0, int decimals = -1)
    {
        // The layout is a copy, so widening a column here affects only this table.
        ExchangeLayout layout = exchangeLayout(QStringLiteral("D"));
        QVariantList row;
        for (ExchangeColumn &c : layout.columns) {
            // The width and decimals of the chosen column are changed only in the written file;
            // the import checks against its own layout.
            if (c.name == column && width > 0)
                c.length = width;
            if (c.name == column && decimals >= 0)
                c.decimals = decimals;
            // Every column starts as null, so only the fields set below have values.
            row << QVariant();
        }
        // Sets the value of the column with this name; the chosen column is set last and so
        // overrides a default such as REGON.
        auto set = [&](const QString &name, const QVariant &v) {
            for (int i = 0; i < layout.columns.size(); ++i)
                if (layout.columns[i].name == name)
                    row[i] = v;
        };
        set("ROK", "04");
        set("KWARTAL", "A");
        set("REGON", "123456789");
        set("DZIAL", "801");
        set("ROZDZIAL", "80101");
        set("STATUS", "0");
        set("PAR", "0690");
        set(column, value);
        const QString folder = m_dir.filePath("hostile");
        QDir().mkpath(folder);
        ExchangeTable table{&layout, {row}};
        QString error;
        EXPECT_TRUE(WriteExchangeTable(QDir(folder).filePath("D4A00102ZQ.DBF"), table, &error)) << error.toStdString();
        const QString zip = QDir(inbox()).filePath("R4A00102ZQ.ZIP");
        // The old archive is removed so the pack never starts from the previous case's file.
        QFile::remove(zip);
        QStringList files;
        // Every file in the hostile folder is packed, including a table changed in place after
        // writing.
        for (const QString &f : QDir(folder).entryList(QDir::Files))
            files << QDir(folder).filePath(f);
        // The password is derived from the archive's path, just as the real export does it.
        EXPECT_TRUE(PackFiles(files, zip, ArchivePassword(zip), &error)) << error.toStdString();
        return QStringLiteral("R4A00102ZQ.ZIP");
    }
};

TEST_P(Hostile, SpoiltTablesAndArchivesLeaveAnEmptyBufferAndSayWhy)
{
    if (!m_ready)
        return;
    struct Case
    {
        const char *what;
        std::function<QString()> make;
        const char *message;
    };
    // Text too long for its column, an amount with three decimals, a table cut short, an archive
    // packed with another password, and an entry named as a path above its folder; each needs the
    // message part given.
    const QList<Case> cases = {
        {"text wider than its column", [&] { return archiveWith("REGON", "1234567890123", 13); }, "dłuższa niż 9 znaków"},
        {"amount with a third decimal", [&] { return archiveWith("R1", QStringLiteral("12.345"), 20, 3); },
         "więcej niż dwa miejsca"},
        {"truncated table",
         [&] {
             const QString name = archiveWith("R1", QStringLiteral("0.01"));
             QFile f(m_dir.filePath("hostile/D4A00102ZQ.DBF"));
             f.open(QIODevice::ReadWrite);
             // Cuts 40 bytes off the end of the written table, then packs the folder again.
             f.resize(f.size() - 40);
             f.close();
             QString error;
             const QString zip = QDir(inbox()).filePath(name);
             QFile::remove(zip);
             QStringList files;
             for (const QString &x : QDir(m_dir.filePath("hostile")).entryList(QDir::Files))
                 files << m_dir.filePath("hostile/" + x);
             PackFiles(files, zip, ArchivePassword(zip), &error);
             return name;
         },
         ""},
        {"wrong password",
         [&] {
             archiveWith("R1", QStringLiteral("0.01"));
             const QString zip = QDir(inbox()).filePath("R4A00102ZQ.ZIP");
             QFile::remove(zip);
             QString error;
             PackFiles({m_dir.filePath("hostile/D4A00102ZQ.DBF")}, zip, QStringLiteral("nieTOhaslo"), &error);
             return QStringLiteral("R4A00102ZQ.ZIP");
         },
         "Prawdopodobnie uszkodzony plik"},
        {"entry leaving the folder",
         [&] {
             const QString zip = QDir(inbox()).filePath("R4A00102ZQ.ZIP");
             QFile::remove(zip);
             QDir().mkpath(m_dir.filePath("slip/a"));
             QFile f(m_dir.filePath("slip/evil.dbf"));
             f.open(QIODevice::WriteOnly);
             f.write("x");
             f.close();
             // zip runs inside slip/a and is given ../evil.dbf, so the entry is named by a path
             // that leads above its folder.
             runTool("sh", {"-c", "cd '" + m_dir.filePath("slip/a") + "' && zip -q '" + zip + "' ../evil.dbf"});
             return QStringLiteral("R4A00102ZQ.ZIP");
         },
         "Prawdopodobnie uszkodzony plik"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // something left from an earlier import must go as well
        execSql(m_buffer, "insert into ZqSPRAWOZD (ID_Zq, TYPSPR) values (5, 'D')");
        ScopedScriptedDialogs dialogs;
        dialogs->enqueue(Answer::Ok); // the copy made
        // Both answers are queued for every case, whether or not the case reaches those dialogs.
        dialogs->enqueue(Answer::Yes); // an archive without password: go on
        const QString name = c.make();
        // Staging runs only when unpacking succeeded; with no list file it falls back to the X
        // header table's name.
        const bool unpacked = module().UnpackArchive(inbox(), name);
        bool staged = false;
        if (unpacked)
            staged = module().StageArchive(module().UnpackedListFile().isEmpty() ? QStringLiteral("X4A00102ZQ.DBF")
                                                                                 : module().UnpackedListFile());
        // A staging that reports success but leaves no income row still counts as a failure.
        if (unpacked && staged)
            staged = bufferInt("select count(*) from ZqD2") > 0;
        EXPECT_FALSE(staged);
        EXPECT_TRUE(dialogs->texts().join('|').contains(QString::fromUtf8(c.message)))
            << dialogs->texts().join('|').toStdString();
        // After an unpack, staging must have emptied the buffer; otherwise the test deletes the
        // leftover row itself so the next case starts alike.
        if (unpacked)
            EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD"), 0);
        else
            execSql(m_buffer, "delete from ZqSPRAWOZD");
        // The entry with a path above its folder is never written outside the temporary folder.
        EXPECT_FALSE(QFile::exists(m_dir.filePath("evil.dbf")));
        EXPECT_FALSE(QFile::exists(QDir(appConfig().PathTemp).filePath("../evil.dbf")));
    }
}

TEST_P(Hostile, AnRArchiveWithoutPasswordAsksAndNoStopsIt)
{
    if (!m_ready)
        return;
    archiveWith("R1", QStringLiteral("0.01"));
    const QString zip = QDir(inbox()).filePath("R4A00102ZQ.ZIP");
    QFile::remove(zip);
    QString error;
    // An empty password packs the table without encryption.
    ASSERT_TRUE(PackFiles({m_dir.filePath("hostile/D4A00102ZQ.DBF")}, zip, QString(), &error));
    ScopedScriptedDialogs dialogs;
    dialogs->enqueue(Answer::Ok);
    // The first answer confirms the copy, the second refuses to go on with an unprotected archive.
    dialogs->enqueue(Answer::No);
    EXPECT_FALSE(module().UnpackArchive(inbox(), "R4A00102ZQ.ZIP"));
    ASSERT_EQ(dialogs->messages().size(), 2);
    EXPECT_TRUE(dialogs->messages()[1].text.startsWith(QStringLiteral("Rozpakowany plik nie jest chroniony hasłem")));
    // After refusing, no unpacked folder is left for staging.
    EXPECT_TRUE(module().dbfFolder().isEmpty());
}

TEST_P(Hostile, AnRArchiveWithOneOpenEntryAmongEncryptedOnesAsksToo)
{
    if (!m_ready)
        return;
    const QString name = exportArchive(ArchiveKind::Basic);
    const QString zip = QDir(inbox()).filePath(name);
    const QString files = m_dir.filePath("pliki");
    ASSERT_EQ(runTool("unzip", {"-q", "-P", ArchivePassword(zip), zip, "-d", files}), 0);
    QFile::remove(zip);
    // The password is still derived from the path after the file is removed, since it comes from
    // the name.
    QStringList encrypted{"-q", "-j", "-P", ArchivePassword(zip), zip};
    QString open;
    for (const QString &f : QDir(files).entryList(QDir::Files)) {
        if (f.startsWith('D'))
            open = QDir(files).filePath(f);
        else
            encrypted << QDir(files).filePath(f);
    }
    ASSERT_FALSE(open.isEmpty());
    ASSERT_EQ(runTool("zip", encrypted), 0);
    // The D table is appended without -P, so it is the one open entry among encrypted ones.
    ASSERT_EQ(runTool("zip", {"-q", "-j", zip, open}), 0);
    ScopedScriptedDialogs dialogs;
    dialogs->enqueue(Answer::Ok);
    dialogs->enqueue(Answer::No);
    EXPECT_FALSE(module().UnpackArchive(inbox(), name));
    ASSERT_EQ(dialogs->messages().size(), 2);
    EXPECT_TRUE(dialogs->messages()[1].text.startsWith(QStringLiteral("Rozpakowany plik nie jest chroniony hasłem")));
    EXPECT_TRUE(module().dbfFolder().isEmpty());
}

TEST_P(Hostile, BackupCopiesRunOnToZ100AndAFailedCopyStopsTheUnpacking)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString name = exportArchive(ArchiveKind::Basic);
    const QString source = QDir(inbox()).filePath(name);
    QDir().mkpath(copies());
    // Fills copies Z01 to Z07 (the number two digits wide, padded with zeros).
    for (int n = 1; n <= 7; ++n)
        QFile::copy(source, QDir(copies()).filePath(QStringLiteral("R4A00102ZQ.Z%1").arg(n, 2, 10, QLatin1Char('0'))));
    QString copy;
    ASSERT_TRUE(module().BackupArchiveCopy(name, source, &copy));
    // The next copy is Z08.
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("R4A00102ZQ.Z08"));
    // With Z99 present, the next copy goes past the highest number to Z100, even though Z09 is
    // free.
    QFile::copy(source, QDir(copies()).filePath(QStringLiteral("R4A00102ZQ.Z99")));
    ASSERT_TRUE(module().BackupArchiveCopy(name, source, &copy));
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("R4A00102ZQ.Z100"));
    // Once at Z100 the copy keeps that name.
    ASSERT_TRUE(module().BackupArchiveCopy(name, source, &copy));
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("R4A00102ZQ.Z100"));
    // a copy chosen again is not copied again
    copy.clear();
    EXPECT_TRUE(module().BackupArchiveCopy(QStringLiteral("R4A00102ZQ.Z05"), source, &copy));
    EXPECT_TRUE(copy.isEmpty());
    // the copy folder is a file: no copy, and no unpacking
    module().setFolders(appConfig().PathTemp, source);
    dialogs->clear();
    EXPECT_FALSE(module().UnpackArchive(inbox(), name));
    EXPECT_TRUE(dialogs->texts().join('|').startsWith(QStringLiteral("Nie udało się założyć katalogu na pliki archiwalne")))
        << dialogs->texts().join('|').toStdString();
}

// Unpacking onto a full disk names the disk and the folder, not a damaged archive; a backup
// copy that finds no room says the same.
TEST_P(Hostile, AFullDiskIsNamedNotTakenForADamagedArchive)
{
    if (!m_ready)
        return;
    // If no small file system can be mounted, the test is skipped rather than failed.
    test::SmallDisk disk(256);
    if (!disk.ready())
        GTEST_SKIP() << "no small file system can be mounted here";
    ScopedScriptedDialogs dialogs;
    const QString name = exportArchive(ArchiveKind::Basic);
    QDir().mkpath(disk.filePath(QStringLiteral("kopie")));
    QDir().mkpath(disk.filePath(QStringLiteral("tmp")));
    disk.fill();
    // Both the temporary folder and the copy folder are on the full disk, so the backup copy,
    // which comes first, fails and names the copy folder.
    module().setFolders(disk.filePath(QStringLiteral("tmp")), disk.filePath(QStringLiteral("kopie")));
    EXPECT_FALSE(module().UnpackArchive(inbox(), name));
    // One box only: the disk-full message for the copy folder, not a damaged-archive message.
    EXPECT_EQ(dialogs->texts(), QStringList{diskFullMessage(disk.filePath(QStringLiteral("kopie")))});

    disk.empty();
    // Room for the backup copy, not for the unpacked tables.
    disk.fill((QFileInfo(QDir(inbox()).filePath(name)).size() / 4096 + 2) * 4096);
    // The copies go back to the ordinary folder, so only the unpacking into tmp runs out of room.
    module().setFolders(disk.filePath(QStringLiteral("tmp")), copies());
    dialogs->clear();
    dialogs->enqueue(Answer::Ok);
    EXPECT_FALSE(module().UnpackArchive(inbox(), name));
    // Box 0 is the "copy made" dialog and box 1 the disk-full message naming tmp.
    EXPECT_EQ(dialogs->texts().value(1), diskFullMessage(disk.filePath(QStringLiteral("tmp"))))
        << dialogs->texts().join('|').toStdString();
    EXPECT_TRUE(module().dbfFolder().isEmpty());
}

class BufferTests : public ImportTest
{
};

// A paragraph that the dictionary does not allow for the unit's level is recorded as an event, and
// the report is marked to be loaded open.
TEST_P(BufferTests, AWrongParagraphMarksTheReportToBeLoadedOpen)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString name = exportArchive(ArchiveKind::Basic);
    // 097 allowed only for counties from 2004 on; the older history row still allows communes
    exec("update S_PARD set GPW='P', DPOCZ='2004-01-01' where PAR='097'");
    exec("insert into S_PARD (PAR, HIST, GPW, DPOCZ, DKON) values ('097', 1, 'G', '2000-01-01', '2003-12-31')");
    ASSERT_TRUE(stageArchive(name));
    ASSERT_EQ(module().events.size(), 1);
    const ImportEvent &e = module().events[0];
    EXPECT_EQ(e.typSpr, QStringLiteral("D"));
    EXPECT_EQ(e.opis, QStringLiteral("Niezgodność ze słown. klas. budżetowej\r\nSprawozdanie o dochodach - błędne "
                                     "paragrafy.\r\nSprawozdanie zostanie zaczytane jako otwarte"));
    // The event's details hold the rejected row, with PAR 097.
    ASSERT_EQ(e.details.size(), 1);
    EXPECT_EQ(e.details[0].value("PAR").toString(), QStringLiteral("097"));
    // Only unit 1's header is marked with ZDARZIMP = 1.
    EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD where ZDARZIMP = 1"), 1);
    EXPECT_EQ(bufferInt("select ID_Zq from ZqSPRAWOZD where ZDARZIMP = 1"), 1);
}

TEST_P(BufferTests, AWrongChapterIsFoundOnARowOfAnyStatus)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    // A row for unit 2 with chapter 999/99999 and STATUS '1', so the chapter check also covers
    // rows whose status is not '0'.
    exec("insert into ZqD2 (IDSPRAW, ID_Zq, ID_Wom, REGON, REGON_2, ROK, KWARTAL, DZIAL, ROZDZIAL, STATUS, PAR, PAR4, R1) "
         "values (103, 2, " + QString::number(kWom) + ", '987654321', '00001', '04', 'A', '999', '99999', '1', '083', '0', 1)");
    ASSERT_TRUE(stageArchive(exportArchive(ArchiveKind::Basic)));
    QStringList texts;
    for (const ImportEvent &e : module().events)
        texts << e.typSpr + ":" + e.opis.section("\r\n", 1, 1);
    EXPECT_EQ(texts, QStringList({"D:Sprawozdanie o dochodach - błędne rozdziały."}));
    // Unit 2's income header is marked to be loaded open.
    EXPECT_EQ(bufferInt("select ZDARZIMP from ZqSPRAWOZD where ID_Zq=2 and TYPSPR='D'"), 1);
}

TEST_P(BufferTests, DuplicatedLinesAndOneRowReportsAreFound)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    // The inserted row gets no REGON_2, and the update then gives every unit-2 row the same
    // REGON_2, so the new row doubles a row that already has the same classification.
    exec("insert into ZqD2 (IDSPRAW, ID_Zq, ID_Wom, REGON, ROK, KWARTAL, DZIAL, ROZDZIAL, STATUS, PAR, PAR4, R1) values "
         "(103, 2, " + QString::number(kWom) + ", '987654321', '04', 'A', '852', '85202', '0', '083', '0', 1)");
    exec("update ZqD2 set REGON_2 = '00001' where ID_Zq = 2");
    // Report 109 becomes active, and two identical rows are added to its table.
    exec("update ZqSPRAWAKT set PRZEKAZ='1' where IDSPRAW=109");
    for (int i = 0; i < 2; ++i)
        exec("insert into ZqN2 (IDSPRAW, ID_Zq, ID_Wom, REGON, REGON_2, ROK, KWARTAL) values (109, 2, " +
             QString::number(kWom) + ", '987654321', '00001', '04', 'A')");
    const QString name = exportArchive(ArchiveKind::Basic);
    ASSERT_TRUE(stageArchive(name));
    QStringList texts;
    for (const ImportEvent &e : module().events)
        texts << e.typSpr + ":" + e.opis.section("\r\n", 0, 0);
    EXPECT_EQ(texts, QStringList({"D:BŁĄD! Spr. o doch.  - podwójne rekordy z tej samej podziałki klas.",
                                  "N:BŁĄD! Spr. o stanie należności - podwójne rekordy dla tego samego spraw."}));
    // The report with doubled rows is left out of the buffer entirely, while the income report is
    // kept and only marked.
    EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD where TYPSPR='N'"), 0);
    EXPECT_EQ(bufferInt("select ZDARZIMP from ZqSPRAWOZD where ID_Zq=2 and TYPSPR='D'"), 1);
}

// The three fixtures are run on both backends.
PELLAR_ON_BOTH_BACKENDS(Staging);
PELLAR_ON_BOTH_BACKENDS(Hostile);
PELLAR_ON_BOTH_BACKENDS(BufferTests);

} // namespace

} // namespace pellar::test
