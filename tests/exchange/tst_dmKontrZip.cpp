// The archive check: archives made by the export open as their names say, the log lines come in
// order, stamps are compared letter for letter, and hostile archives end in the error box.

#include "ExchangeFixture.h"

#include "core/StampCod.h"
#include "exchange/dmArchZq.h"
#include "exchange/dmKontrZip.h"
#include "shell/FolderHelpers.h"

#include <QFile>

using namespace pellar;
using namespace pellar::test;

namespace {

// Fixture for the archive checker: each test exports real archives with the export modules and
// then runs a TdtmKontrZip over them, reading its log lines, its dialog texts and the reports it
// found.
class ArchiveCheckTest : public ExchangeTest
{
protected:
    // The base setup runs first, then the two delivery folders are made under m_dir, so no export
    // call stops on the dialog that asks to create a folder.
    void SetUp() override
    {
        ExchangeTest::SetUp();
        // The export asks before it makes a missing folder; these are there.
        for (const char *folder : {"wysylka", "pusty"})
            QDir().mkpath(m_dir.filePath(QLatin1String(folder)));
    }

    // An archive made by the export, delivered into the folder "wysylka".
    QString exported(ArchiveKind kind)
    {
        // Scoped to this call, so the boxes the export raises stay out of the texts that each test
        // later reads from its own ScopedScriptedDialogs.
        ScopedScriptedDialogs dialogs;
        const QString folder = m_dir.filePath(QStringLiteral("wysylka"));
        std::unique_ptr<TdtmArchZq> module;
        // Debt kinds need the TdtmArch_ZNZq module with its identifier string; every other kind
        // goes through the plain TdtmArchZq with an empty one.
        if (isDebtKind(kind))
            module = std::make_unique<TdtmArch_ZNZq>(db(), testPlace(), QStringLiteral("351556080"));
        else
            module = std::make_unique<TdtmArchZq>(db(), testPlace(), QString());
        // Mode All with both numeric arguments zero; the callback copies the packed archive into
        // the delivery folder and its result decides the dispatch result.
        const DispatchResult r =
            module->Dispatch(DispatchMode::All, kind, 0, 0, [&](const DispatchFiles &files) {
                return TdtmArchZq::CopyExportFile(files.archivePath, folder);
            });
        // EXPECT rather than ASSERT, because a gtest ASSERT may only be used in a function
        // returning void and this helper returns the path.
        EXPECT_TRUE(r.ok);
        // The path is built from the name the dispatch reports even when it failed, so a failed
        // export shows up later as a CheckFile failure on a missing file.
        return QDir(folder).filePath(r.archiveName);
    }

    // The checker works in the configured temporary folder; most tests keep the default "02",
    // while the foreign-unit test passes "24" so that the archive's units do not match the
    // database.
    std::unique_ptr<TdtmKontrZip> checker(const QString &wk = QStringLiteral("02"))
    {
        return std::make_unique<TdtmKontrZip>(db(), appConfig().PathTemp, wk, QStringLiteral("01"),
                                              QStringLiteral("02"));
    }
};

// The stamp is read before the export, so it is the one the exported archive carries for the first
// report; the checker is compared against that value.
TEST_P(ArchiveCheckTest, EncryptedArchiveOpensWithItsPasswordAndListsUnitsAndReports)
{
    if (!m_ready)
        return;
    const QString stamp = stampIncomeReport();
    const QString zip = exported(ArchiveKind::Basic);
    ScopedScriptedDialogs dialogs;
    auto check = checker();
    // On failure the whole log is printed, which is the only account of which step of the check
    // stopped.
    ASSERT_TRUE(check->CheckFile(zip)) << check->log().join(QLatin1Char('\n')).toStdString();
    // A successful check of a protected archive raises no box at all.
    EXPECT_TRUE(dialogs->texts().isEmpty());
    // The order is fixed: the temporary folder is cleared, the archive is first tried without a
    // password and must fail, then opens with its password; after that comes one block per unit,
    // and only then one block per report.
    const QStringList expected = {
        "  Czyszczenie katalogu tymczasowego ",
        "  Proba otwarcia pliku zip bez podania hasła",
        "    Plik nie został rozpakowany",
        "  Proba otwarcia pliku zip z podaniem hasła.",
        "    Plik został rozpakowany po podaniu prawidłowego hasła",
        " ",
        "  Rok i kwartał: 04-A",
        " ",
        "  Nazwa Zq: Szkoła Podstawowa nr 1 w Łodzi",
        "    Powiat: łódzki",
        "    Województwo: łódzkie",
        " ",
        "  Rok i kwartał: 04-A",
        " ",
        "  Nazwa Zq: Żłobek Miejski",
        "    Powiat: łódzki",
        "    Województwo: łódzkie",
        " ",
        "  Sprawozdanie: o dochodach Zq Szkoła Podstawowa nr 1 w Łodzi",
        "    Data sprawozdania: 2004-02-05",
        " ",
        "  Sprawozdanie: o dochodach Zq Żłobek Miejski",
        "    Data sprawozdania: 2004-02-05",
    };
    EXPECT_EQ(check->log(), expected);
    // Saving the log is allowed only after a check that succeeded; the renamed-archive test
    // expects it to be off after a failure.
    EXPECT_TRUE(check->saveEnabled());
    ASSERT_EQ(check->reports().size(), 2);
    // Report index 1 carries the second unit's ID_Zq, and unitName maps that id back to the unit's
    // name.
    EXPECT_EQ(check->unitName(check->reports().at(1).value(QStringLiteral("ID_Zq"))),
              QStringLiteral("Żłobek Miejski"));

    // The stamp typed in another letter case is refused; typed exactly it is confirmed.
    QString wrongCase = stamp;
    // Swaps the case of every letter; digits and other signs stay as they are.
    for (QChar &c : wrongCase)
        c = c.isUpper() ? c.toLower() : c.toUpper();
    // Guards the comparison below: a stamp without any letters would come out unchanged and would
    // prove nothing about case.
    ASSERT_NE(wrongCase, stamp);
    EXPECT_FALSE(check->CheckStamp(0, wrongCase));
    EXPECT_TRUE(check->CheckStamp(0, stamp));
    // Exactly two boxes in call order: the refusal for the wrong case, then the confirmation.
    EXPECT_EQ(dialogs->texts(), (QStringList{kStampWrongBox, QStringLiteral("Znacznik poprawny")}));
    // A confirmed stamp is appended to the log with the stamp text after the prefix.
    EXPECT_EQ(check->log().last(), QStringLiteral("      Znacznik zweryfikowany: ") + stamp);
    // The second report carries a stamp of another report: every part differs.
    dialogs->clear();
    EXPECT_FALSE(check->CheckStamp(1, QStringLiteral("A1234E9x01")));
    // value(size - 1) yields an empty string on an empty list, so a missing box fails the
    // startsWith check instead of crashing.
    EXPECT_TRUE(dialogs->texts()
                    .value(dialogs->texts().size() - 1)
                    .startsWith(QStringLiteral("Błąd - nieprawidłowy znacznik (")));
    // The proposed name is "Info-" followed by the archive's base name; for the basic export
    // "R4A00102ZQ.ZIP" this gives "Info-R4A00102ZQ".
    EXPECT_EQ(TdtmKontrZip::ProposedLogName(zip), QStringLiteral("Info-R4A00102ZQ"));
    const QString logFile = m_dir.filePath(QStringLiteral("log.txt"));
    EXPECT_TRUE(check->SaveLog(logFile));
    // With more than twenty log lines the saved file is well over 100 bytes, so an empty or
    // header-only file fails here.
    EXPECT_TRUE(QFileInfo(logFile).size() > 100);
}

TEST_P(ArchiveCheckTest, UnencryptedArchivesSayNotProtectedAndForeignUnitsAreFlagged)
{
    if (!m_ready)
        return;
    // Both kinds are packed without a password, so both must show the same warning lines.
    for (ArchiveKind kind : {ArchiveKind::Rb50, ArchiveKind::DebtZip}) {
        const QString zip = exported(kind);
        ScopedScriptedDialogs dialogs;
        // "24" differs from the test database's setting, which produces the warning at index 4.
        auto check = checker(QStringLiteral("24"));
        ASSERT_TRUE(check->CheckFile(zip)) << check->log().join(QLatin1Char('\n')).toStdString();
        // Index 2 is where the protected archive logs its failed attempt without a password; here
        // the opening succeeds at once and the warning takes that place.
        EXPECT_EQ(check->log().at(2), QStringLiteral("  UWAGA! Plik nie jest chroniony hasłem"));
        EXPECT_EQ(check->log().at(4),
                  QStringLiteral(" !!!UWAGA Plik nie jest zgodny z aktualną bazą programu!"));
    }
}

// Builds an export event that holds two versions of one income report, so that the checker sees
// the same report twice in one archive.
TEST_P(ArchiveCheckTest, RepeatedReportsAreFlagged)
{
    if (!m_ready)
        return;
    // A correction version of the same income report travels beside the original.
    exec(QStringLiteral(
             "insert into ZqSPRAWOZD (IDSPRAW, ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, PODTYP, WERSJA, "
             "DATAZAK, DAT_SKW) values (110, 1, %1, '04', 'A', 0, 'D', 0, 1, '2004-02-11', '2004-02-11 "
             "00:00:00')")
             .arg(kWom));
    // Version 1 (header 110) becomes the active version that is marked as sent, in place of header
    // 101.
    exec(
        QStringLiteral("update ZqSPRAWAKT set PRZEKAZ = '1', WERSJA = 1, IDSPRAW = 110 where IDSPRAW = 101"));
    // Event 77 of type 'Eksp' for the same period lists both headers, 101 and 110, through
    // ZDARZSPR.
    exec(QStringLiteral(
        "insert into ZDARZEN (ID_ZD, TYP, ROK, OKRES, OKRES2) values (77, 'Eksp', '04', 'A', 0)"));
    exec(QStringLiteral("insert into ZDARZSPR (ID_ZD, IDSPRAW) values (77, 101)"));
    exec(QStringLiteral("insert into ZDARZSPR (ID_ZD, IDSPRAW) values (77, 110)"));
    ScopedScriptedDialogs dialogs;
    TdtmArchZq module(db(), testPlace(), QString());
    const QString folder = m_dir.filePath(QStringLiteral("wysylka"));
    // Repeat mode with event id 77 packs again the reports linked to that event, which puts both
    // versions into one archive.
    const DispatchResult r =
        module.Dispatch(DispatchMode::Repeat, ArchiveKind::Basic, 0, 77, [&](const DispatchFiles &f) {
            return TdtmArchZq::CopyExportFile(f.archivePath, folder);
        });
    ASSERT_TRUE(r.ok);
    auto check = checker();
    ASSERT_TRUE(check->CheckFile(QDir(folder).filePath(r.archiveName)));
    EXPECT_TRUE(check->log().contains(QStringLiteral(
        "!!!    UWAGA!! Powtórzone sprawozdanie. Dane nie będą poprawnie importowane w RIO.")));
    // The repeated report is both a log line and the only box shown; the check itself still
    // succeeds.
    EXPECT_EQ(dialogs->texts(), QStringList{kCheckRepeatedBox});
}

// A hostile or broken archive, made by a short Python script: argv[1] the archive to write,
// argv[2] a valid archive to start from.
struct HostileCase
{
    // Shown by SCOPED_TRACE, and compared below to single out the "no reports" case.
    const char *name;
    // Python source run with -c; it writes the archive named by argv[1] and may read the valid
    // archive named by argv[2].
    const char *script;
    bool noReports;
};

TEST_P(ArchiveCheckTest, HostileArchivesEndInTheErrorBoxAndTheFailureBlock)
{
    if (!m_ready)
        return;
    // A valid Rb50 archive is the starting point for the scripts that copy or cut real entries.
    const QString valid = exported(ArchiveKind::Rb50);
    // zip-slip stores an entry whose name climbs out of the folder; symlink marks an entry as a
    // Unix symbolic link (create_system 3, mode 0o120777 in the high 16 bits); bomb holds 150
    // empty deflated entries; truncated keeps the first half of the valid bytes; broken dBASE
    // replaces every entry whose name starts with X by junk bytes; no reports drops the X entries.
    const HostileCase cases[] = {
        {"zip-slip",
         "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\nz.writestr('../J4A00102ZQ.DBF', b'x')\n",
         false},
        {"symlink",
         "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\ni=zipfile.ZipInfo('J4A00102ZQ.DBF')\n"
         "i.create_system=3\ni.external_attr=(0o120777<<16)\nz.writestr(i,'/etc/passwd')\n",
         false},
        {"bomb",
         "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
         "[z.writestr('F%d.DBF'%n, b'') for n in range(150)]\n",
         false},
        {"truncated",
         "import sys\nd=open(sys.argv[2],'rb').read()\nopen(sys.argv[1],'wb').write(d[:len(d)//2])\n", false},
        {"broken dBASE",
         "import zipfile,sys\nsrc=zipfile.ZipFile(sys.argv[2])\nz=zipfile.ZipFile(sys.argv[1],'w')\n"
         "[z.writestr(n, b'\\x83garbage' if n.startswith('X') else src.read(n)) for n in src.namelist()]\n",
         false},
        {"no reports",
         "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\nsrc=zipfile.ZipFile(sys.argv[2])\n"
         "[z.writestr(n, src.read(n)) for n in src.namelist() if not n.startswith('X')]\n",
         false},
    };
    for (const HostileCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes to the same name; removing it first means a case never checks the file
        // left behind by the previous one.
        const QString path = m_dir.filePath(QStringLiteral("M4A00102ZQ.ZIP"));
        QFile::remove(path);
        // With -c, sys.argv[1] is the archive path and sys.argv[2] the valid archive.
        ASSERT_EQ(runTool(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), QLatin1String(c.script), path, valid}),
                  0);
        // The scripted archive is thrown away for this case and replaced by a real Rb50 export
        // made while no report is marked for sending.
        if (QLatin1String(c.name) == QLatin1String("no reports")) {
            // The header file is there but empty of rows.
            QFile::remove(path);
            ScopedScriptedDialogs d;
            // PRZEKAZ '0' on every active row leaves nothing to send, so the header table is
            // exported with no rows.
            exec("update ZqSPRAWAKT set PRZEKAZ = '0'");
            TdtmArchZq module(db(), testPlace(), QString());
            const QString folder = m_dir.filePath(QStringLiteral("pusty"));
            const DispatchResult r =
                module.Dispatch(DispatchMode::All, ArchiveKind::Rb50, 0, 0, [&](const DispatchFiles &f) {
                    return TdtmArchZq::CopyExportFile(f.archivePath, folder);
                });
            ASSERT_TRUE(r.ok);
            // QFile::copy never overwrites an existing file, which is why the scripted archive was
            // removed just before.
            QFile::copy(QDir(folder).filePath(r.archiveName), path);
        }
        ScopedScriptedDialogs dialogs;
        auto check = checker();
        // Every case fails, and the log always closes with the end-of-analysis line, whichever
        // step stopped it.
        EXPECT_FALSE(check->CheckFile(path));
        EXPECT_EQ(check->log().last(), QStringLiteral("------ Koniec analizy ------ "));
        if (QLatin1String(c.name) == QLatin1String("no reports")) {
            // An archive that opens cleanly but holds no reports gets its own box instead of the
            // general failure box.
            EXPECT_EQ(dialogs->texts(), QStringList{kCheckNoReportsBox});
        } else {
            EXPECT_EQ(dialogs->texts(), QStringList{kCheckFailedBox});
            EXPECT_TRUE(check->log().contains(
                QStringLiteral(" Nieudana próba analizy zbioru . Możliwa przyczyna: niepoprawna lub ")));
        }
        // Nothing stays behind in the temporary folder.
        EXPECT_TRUE(QDir(appConfig().PathTemp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
}

// The archive password follows from the archive's name, so a copy under another name cannot be
// opened with the password derived from its new name.
TEST_P(ArchiveCheckTest, AnArchiveUnderAnotherNameDoesNotOpenWithItsPassword)
{
    if (!m_ready)
        return;
    const QString zip = exported(ArchiveKind::Basic);
    const QString renamed = m_dir.filePath(QStringLiteral("R4A00302ZQ.ZIP"));
    ASSERT_TRUE(QFile::copy(zip, renamed));
    ScopedScriptedDialogs dialogs;
    auto check = checker();
    EXPECT_FALSE(check->CheckFile(renamed));
    EXPECT_EQ(dialogs->texts(), QStringList{kCheckFailedBox});
    // Index 4 is where a good archive logs that it opened with the password; here that attempt is
    // logged as not unpacked.
    EXPECT_EQ(check->log().at(4), QStringLiteral("    Plik nie został rozpakowany"));
    EXPECT_FALSE(check->saveEnabled());
}

} // namespace

// Both anonymous namespaces hold tests of this fixture, so the tests below share the suite name
// used here.
PELLAR_ON_BOTH_BACKENDS(ArchiveCheckTest);

namespace {

// Shows that the checker is not tied to the export's own packer: the tables are unpacked and
// packed again with the Info-ZIP tools.
TEST_P(ArchiveCheckTest, ArchivesPackedByInfoZipAreReadToo)
{
    if (!m_ready)
        return;
    const QString zip = exported(ArchiveKind::Basic);
    const QString files = m_dir.filePath(QStringLiteral("pliki"));
    // The password is derived from the exported archive's path; -d sends the tables into the
    // "pliki" folder.
    ASSERT_EQ(runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-P"),
                                                ArchivePassword(zip), zip, QStringLiteral("-d"), files}),
              0);
    const QString repacked = m_dir.filePath(QStringLiteral("infozip/R4A00102ZQ.zip"));
    QDir().mkpath(QFileInfo(repacked).path());
    // -j stores the bare file names and -9 sets the strongest compression; the new archive has the
    // same base name with a lower-case extension.
    QStringList args{QStringLiteral("-q"), QStringLiteral("-j"), QStringLiteral("-9"),
                     QStringLiteral("-P"), ArchivePassword(zip), repacked};
    for (const QString &f : QDir(files).entryList(QDir::Files))
        args << QDir(files).filePath(f);
    ASSERT_EQ(runTool(QStringLiteral("zip"), args), 0);
    ScopedScriptedDialogs dialogs;
    auto check = checker();
    EXPECT_TRUE(check->CheckFile(repacked)) << check->log().join(QLatin1Char('\n')).toStdString();
    // The repacked archive still opens only with its password, at the same log position as an
    // exported one.
    EXPECT_EQ(check->log().at(4),
              QStringLiteral("    Plik został rozpakowany po podaniu prawidłowego hasła"));
    EXPECT_EQ(check->reports().size(), 2);
}

// A single entry without encryption is enough for the whole archive to count as unprotected, even
// though the check as a whole succeeds.
TEST_P(ArchiveCheckTest, AnArchiveWithOneOpenEntryAmongEncryptedOnesIsNotProtected)
{
    if (!m_ready)
        return;
    const QString zip = exported(ArchiveKind::Basic);
    const QString files = m_dir.filePath(QStringLiteral("pliki"));
    ASSERT_EQ(runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-P"), ArchivePassword(zip), zip,
                                                QStringLiteral("-d"), files}),
              0);
    const QString repacked = m_dir.filePath(QStringLiteral("mieszany/R4A00102ZQ.ZIP"));
    QDir().mkpath(QFileInfo(repacked).path());
    QStringList encrypted{QStringLiteral("-q"), QStringLiteral("-j"), QStringLiteral("-P"), ArchivePassword(zip), repacked};
    QString open;
    for (const QString &f : QDir(files).entryList(QDir::Files)) {
        // The first table whose name starts with D is kept out of the encrypted pack.
        if (f.startsWith(QLatin1Char('D')))
            open = QDir(files).filePath(f);
        else
            encrypted << QDir(files).filePath(f);
    }
    ASSERT_FALSE(open.isEmpty());
    ASSERT_EQ(runTool(QStringLiteral("zip"), encrypted), 0);
    // The second zip call without -P appends the open entry to the archive made just before.
    ASSERT_EQ(runTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-j"), repacked, open}), 0);
    ScopedScriptedDialogs dialogs;
    auto check = checker();
    EXPECT_TRUE(check->CheckFile(repacked)) << check->log().join(QLatin1Char('\n')).toStdString();
    // The warning sits at index 4 here, because the archive did open, so the steps before the
    // warning differ from those of an archive with no password at all.
    EXPECT_EQ(check->log().at(4), QStringLiteral("  UWAGA! Plik nie jest chroniony hasłem"));
}

} // namespace
