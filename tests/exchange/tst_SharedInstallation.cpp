// An installation shared by the users of a group: every file and folder the program makes in it
// (the databases and their journals, the error log, archives, exchange tables, workbooks, copies)
// is the group's to write, so the next user of the group can go on where the first left off.

#include "common/FileCopy.h"
#include "exchange/dmKontrZip.h"
#include "platform/base/Dialogs.h"
#include "platform/base/IniFile.h"
#include "platform/base/SharedFolder.h"
#include "platform/data/Database.h"
#include "platform/exchange/DbfWriter.h"
#include "platform/exchange/ZipArchive.h"
#include "platform/report/ReportCsvExport.h"
#include "platform/report/ReportRenderer.h"
#include "platform/workbook/Workbook.h"
#include "setup/installers/Installers.h"
#include "shell/AppException.h"
#include "support/ScopedUmask.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace pellar;
using pellar::test::ScopedUmask;

namespace {

// Checks that every file and folder the program makes inside an installation folder is readable
// and writable by that folder's group, and that no writer follows a link left at a name it writes.
// The fixture makes a setgid, group-writable root under a temporary directory and records which
// group the made files must carry. expectShared is the single check that every test applies to
// each path it produces. The tests call the program's file makers through tables of lambdas and
// then check each path. The last test first plants a link or another user's file at each name, and
// only then runs the writer.
struct stat statOf(const QString &path)
{
    // Zero-initialised because the result of ::stat is not checked: a failed call yields mode 0
    // and group 0, so the callers' expectations fail instead of reading indeterminate fields.
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Root in the tests gives the installation a group of its own; another user keeps his own.
class SharedInstallationTest : public ::testing::Test
{
protected:
    // Builds the installation root for each test, with its group and setgid mode, before any
    // program code runs.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.filePath(QStringLiteral("instalacja"));
        ASSERT_TRUE(QDir().mkdir(m_root));
        // Default expected group is the effective group. When running as root, the root is moved
        // to a fixed group id of its own, so a file matching it proves its group came from the
        // folder and not from the process.
        m_group = ::getegid();
        // The owner argument uid_t(-1) leaves the owner unchanged. If chown fails, m_group stays
        // the effective group and the later checks compare against that.
        if (::geteuid() == 0 && ::chown(QFile::encodeName(m_root).constData(), uid_t(-1), 4245) == 0)
            m_group = 4245;
        // 02770 sets the setgid bit, so new entries inherit the folder's group, and gives read,
        // write and search to owner and group only.
        ASSERT_EQ(::chmod(QFile::encodeName(m_root).constData(), 02770), 0);
    }

    // ASSERT_TRUE inside this void helper returns only from the helper. The caller goes on to its
    // next path, and the failure is still recorded.
    void expectShared(const QString &path) const
    {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QFileInfo::exists(path));
        const struct stat st = statOf(path);
        // The mask 07777 strips the file-type bits, so the failure message shows only the
        // permission bits, in octal.
        EXPECT_TRUE(st.st_mode & S_IWGRP) << std::oct << (st.st_mode & 07777);
        EXPECT_TRUE(st.st_mode & S_IRGRP) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(st.st_gid, m_group);
        // Directories must carry setgid as well, or files made in them later would take the
        // maker's group instead of the installation's.
        if (S_ISDIR(st.st_mode)) {
            EXPECT_TRUE(st.st_mode & S_ISGID) << std::oct << (st.st_mode & 07777);
        }
    }

    // Joins with a plain '/' and does no normalisation, so a relative path with subfolders such as
    // "dane/Bufor" works as given.
    QString path(const QString &relative) const { return m_root + u'/' + relative; }

    QTemporaryDir m_dir;
    QString m_root;
    gid_t m_group = 0;
    // With a 022 umask, a plainly created file would not be group-writable, so the S_IWGRP check
    // passes only if the program grants group write itself.
    ScopedUmask m_mask{022};
};

// Writes the six bytes "PELLAR" and applies the permissions only after closing. If opening fails,
// it still returns the path with nothing written, and the callers' content and mode checks catch
// that.
QString writeSmallFile(const QString &path, QFileDevice::Permissions permissions)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("PELLAR");
        file.close();
        file.setPermissions(permissions);
    }
    return path;
}

} // namespace

// The local database, the buffer, and the journal a write leaves beside each while it lasts.
TEST_F(SharedInstallationTest, TheLocalDatabaseAndItsJournalsAreTheGroups)
{
    // The nested folder must be made as shared first; the database files land inside it.
    ASSERT_TRUE(makeSharedPath(path(QStringLiteral("dane/Bufor"))));
    // DELETE mode leaves a "-journal" file during a write, while WAL leaves "-wal" and "-shm"
    // files, so both modes are tried.
    for (const QString &journalMode : {QStringLiteral("DELETE"), QStringLiteral("WAL")}) {
        SCOPED_TRACE(journalMode.toStdString());
        const QString file = path(QStringLiteral("dane/Bufor/%1.sqlite").arg(journalMode));
        ConnectionSettings settings;
        settings.sqlitePath = file;
        {
            // The handle lives in this block so it is released before closeConnection removes the
            // named connection.
            QSqlDatabase db = openConnection(QStringLiteral("shared-test"), settings);
            // Checked straight after opening and before any table exists: the file as created by
            // the open itself must already be shared.
            expectShared(file);
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode=%1").arg(journalMode)));
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE T (A INTEGER)")));
            ASSERT_TRUE(db.transaction());
            // The journal files are checked while the transaction is still open, because in DELETE
            // mode the journal is removed at commit.
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO T VALUES (1)")));
            if (journalMode == QLatin1String("DELETE")) {
                expectShared(file + QStringLiteral("-journal"));
            } else {
                expectShared(file + QStringLiteral("-wal"));
                expectShared(file + QStringLiteral("-shm"));
            }
            ASSERT_TRUE(db.commit());
        }
        closeConnection(QStringLiteral("shared-test"));
    }
}

// A new local database is never made where a link put at its name points.
TEST_F(SharedInstallationTest, ANewLocalDatabaseIsNotMadeThroughALink)
{
    ASSERT_TRUE(makeSharedPath(path(QStringLiteral("dane"))));
    const QString pointed = m_dir.filePath(QStringLiteral("wskazana.sqlite"));
    ConnectionSettings settings;
    settings.sqlitePath = path(QStringLiteral("dane/baza.sqlite"));
    // The link at the database's name points to a file that does not exist yet, outside the
    // installation.
    ASSERT_TRUE(QFile::link(pointed, settings.sqlitePath));
    // Opening must throw DatabaseError rather than create the database at the link's target.
    EXPECT_THROW(openConnection(QStringLiteral("link-test"), settings), DatabaseError);
    // Closed even after the throw, so the connection name is free for any later test.
    closeConnection(QStringLiteral("link-test"));
    EXPECT_FALSE(QFileInfo::exists(pointed));
}

// Every other maker of files the program has, each into a folder of the installation.
TEST_F(SharedInstallationTest, EveryFileTheProgramMakesIsTheGroups)
{
    // The source file is owner-only (0600), so any group bits on its copies must come from the
    // program and not from the source's mode.
    const QString source = writeSmallFile(m_dir.filePath(QStringLiteral("zrodlo.txt")),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Each maker makes its files inside the shared root and returns every path it made, folders
    // included, for expectShared.
    const struct
    {
        const char *name;
        std::function<QStringList()> make;
    } makers[] = {
        {"error log",
         [&] {
             TAppException log;
             // The log's folder is made first, since the log is written into dane.
             makeSharedPath(path(QStringLiteral("dane")));
             log.setErrorLog(path(QStringLiteral("dane/except.log")));
             EXPECT_TRUE(log.WriteLog(QStringLiteral("próba")));
             return QStringList{path(QStringLiteral("dane/except.log"))};
         }},
        {"copy into a folder made on the way",
         [&] {
             ScopedScriptedDialogs dialogs;
             // The copy asks whether to make the missing target folder, and this answers Yes. Both
             // Arch and Arch/2004 are made on the way and are checked as directories, so both need
             // setgid.
             dialogs->enqueue(Answer::Yes); // the folder is made
             TCopyFile copy;
             copy.setCopyFrom(source);
             copy.setCopyTo(path(QStringLiteral("Arch/2004/zrodlo.txt")));
             EXPECT_TRUE(copy.Execute());
             return QStringList{path(QStringLiteral("Arch")), path(QStringLiteral("Arch/2004")),
                                path(QStringLiteral("Arch/2004/zrodlo.txt"))};
         }},
        {"archive",
         [&] {
             ZipWriter zip;
             EXPECT_TRUE(zip.pack(path(QStringLiteral("R4200101ZQ.ZIP")), {source}, QStringLiteral("haslo")));
             return QStringList{path(QStringLiteral("R4200101ZQ.ZIP"))};
         }},
        {"unpacked into the temporary folder",
         [&] {
             ZipWriter zip;
             // Only the extraction is under test: the archive itself is packed outside the
             // installation, and only the dane/Temp folder it unpacks into is returned.
             EXPECT_TRUE(zip.pack(m_dir.filePath(QStringLiteral("a.zip")), {source}));
             ZipReader reader;
             ExtractedFolder into;
             EXPECT_TRUE(reader.open(m_dir.filePath(QStringLiteral("a.zip"))));
             EXPECT_TRUE(reader.extractAll(path(QStringLiteral("dane/Temp")), QString(), into));
             return QStringList{path(QStringLiteral("dane/Temp"))};
         }},
        {"exchange table with its memo file",
         [&] {
             // The memo field makes writeDbfTable write a .DBT file beside the .DBF, so both names
             // are returned.
             const DbfLayout layout{DbfField::character(QStringLiteral("NAZWA"), 10),
                                    DbfField::memo(QStringLiteral("UWAGI"))};
             QString error;
             EXPECT_TRUE(writeDbfTable(path(QStringLiteral("D4200101.DBF")), layout,
                                       {{QStringLiteral("a"), QStringLiteral("b")}}, &error))
                 << error.toStdString();
             return QStringList{path(QStringLiteral("D4200101.DBF")), path(QStringLiteral("D4200101.DBT"))};
         }},
        {"workbook",
         [&] {
             xlsx::Workbook book = xlsx::Workbook::create();
             EXPECT_TRUE(book.save(path(QStringLiteral("zq_D2.xlsx"))));
             return QStringList{path(QStringLiteral("zq_D2.xlsx"))};
         }},
    };
    for (const auto &maker : makers) {
        SCOPED_TRACE(maker.name);
        // make() runs once per maker, and every path it returns is checked.
        for (const QString &made : maker.make())
            expectShared(made);
    }
}

namespace {

// Returns an empty array when the file cannot be opened, which never equals the expected "PELLAR".
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What another user of the group may have left at each name a writer writes.
enum class Planted
{
    LinkToFile,   // a link to this user's private file
    DanglingLink, // a link to where a new file would land
    OpenFile,     // a plain file everyone may write
};

// One row per writer. The callback receives a fresh folder and reports success.
struct Writer
{
    const char *name;
    QStringList names; // what it writes, in its folder
    std::function<bool(const QString &folder)> write;
    // refusesALink: with a link planted, this writer must fail and leave the link in place.
    bool refusesALink = false; // rather than replace it
    // appends: the writer's result at a plain file is not mode-checked.
    bool appends = false;      // to a plain file there, keeping its mode
};

} // namespace

// Every writer of the program into a folder of the installation, with a link or another user's
// file at each name it writes: the link's target stays untouched and no file lands where a
// dangling link points; a file made there gets the umask's mode and the folder's group rule,
// never the mode of the file it replaces.
TEST_F(SharedInstallationTest, APlantedLinkAtANameIsNeverFollowed)
{
    // The source is owner-only, so modes seen on the files made from it come from the writers.
    const QString source = writeSmallFile(m_dir.filePath(QStringLiteral("zrodlo.txt")),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString templates = m_dir.filePath(QStringLiteral("wzorce"));
    ASSERT_TRUE(QDir().mkdir(templates));
    {
        // The shipped template is made read-only. A copy that kept the source's mode would fail
        // the 0660 check.
        QFile shipped(templates + QStringLiteral("/a.frf")); // read-only as shipped
        ASSERT_TRUE(shipped.open(QIODevice::WriteOnly));
        shipped.write("<wzorzec/>");
        shipped.close();
        shipped.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    PreparedReport report;
    // A single-page report (210 by 297) is enough to give the CSV and PDF writers something to
    // write.
    report.pages.append(ReportPreparedPage{QSizeF(210, 297), {}});
    // The memo column makes the exchange table write both the .DBF and the .DBT, and both names
    // are planted.
    const DbfLayout layout{DbfField::character(QStringLiteral("NAZWA"), 10),
                           DbfField::memo(QStringLiteral("UWAGI"))};

    const Writer writers[] = {
        {"archive",
         {QStringLiteral("R4200101ZQ.ZIP")},
         [&](const QString &folder) {
             return ZipWriter().pack(folder + QStringLiteral("/R4200101ZQ.ZIP"), {source},
                                     QStringLiteral("haslo"));
         }},
        {"copy",
         {QStringLiteral("R4200101ZQ.ZIP")},
         [&](const QString &folder) {
             TCopyFile copy;
             copy.setProgress(false);
             copy.setCopyFrom(source);
             copy.setCopyTo(folder + QStringLiteral("/R4200101ZQ.ZIP"));
             return copy.Execute();
         }},
        {"error log",
         {QStringLiteral("except.log")},
         [&](const QString &folder) {
             TAppException log;
             log.setErrorLog(folder + QStringLiteral("/except.log"));
             return log.WriteLog(QStringLiteral("próba"));
         },
         true,
         true},
        {"CSV",
         {QStringLiteral("raport.csv")},
         [&](const QString &folder) {
             return ReportCsvExport::write(report, folder + QStringLiteral("/raport.csv"), nullptr);
         }},
        {"PDF",
         {QStringLiteral("raport.pdf")},
         [&](const QString &folder) {
             return ReportRenderer::writePdf(report, folder + QStringLiteral("/raport.pdf"), nullptr);
         }},
        {"exchange table",
         {QStringLiteral("D4200101.DBF"), QStringLiteral("D4200101.DBT")},
         [&](const QString &folder) {
             return writeDbfTable(folder + QStringLiteral("/D4200101.DBF"), layout,
                                  {{QStringLiteral("a"), QStringLiteral("b")}}, nullptr);
         }},
        {"configuration",
         {QStringLiteral("WomZq.ini")},
         [&](const QString &folder) {
             // The configuration writer refuses a planted link, as its trailing true shows; at a
             // plain file its mode and group are checked like any other.
             return IniFile(folder + QStringLiteral("/WomZq.ini"))
                 .writeString(QStringLiteral("configZq"), QStringLiteral("PathData"), folder);
         },
         true},
        {"workbook",
         {QStringLiteral("wb.xlsx")},
         [&](const QString &folder) {
             xlsx::Workbook book = xlsx::Workbook::create();
             return book.save(folder + QStringLiteral("/wb.xlsx"));
         }},
        {"templates",
         {QStringLiteral("a.frf")},
         [&](const QString &folder) { return installTemplates(templates, folder, nullptr); }},
        {"report template",
         {QStringLiteral("wzor.frf")},
         [&](const QString &folder) {
             return ReportTemplate().saveFile(folder + QStringLiteral("/wzor.frf"), nullptr);
         }},
        {"archive check log",
         {QStringLiteral("Info-R4200101ZQ.txt")},
         [&](const QString &folder) {
             // The checker is built on a default-constructed QSqlDatabase; only its log and
             // SaveLog are used.
             TdtmKontrZip check(QSqlDatabase(), m_dir.path(), QString(), QString(), QString());
             check.addLog(QStringLiteral("wiersz"));
             return check.SaveLog(folder + QStringLiteral("/Info-R4200101ZQ.txt"));
         }},
    };

    // A 077 umask would make a plainly created file 0600. Expecting 0660 proves the writers add
    // group read and write themselves. It also proves they never keep the 0666 of a planted open
    // file.
    ScopedUmask mask(077);
    const QString privateFile = m_dir.filePath(QStringLiteral("prywatny.txt"));
    // Each writer and planted case gets its own numbered folder, dane/1 to dane/33 for eleven
    // writers times three cases, so plants never meet an earlier run's files.
    int run = 0;
    for (const Writer &writer : writers) {
        for (const Planted planted : {Planted::LinkToFile, Planted::DanglingLink, Planted::OpenFile}) {
            SCOPED_TRACE(testing::Message() << writer.name << " " << int(planted));
            const QString folder = path(QStringLiteral("dane/%1").arg(++run));
            ASSERT_TRUE(makeSharedPath(folder));
            // The private file is rewritten with mode 0600 each round, so damage from an earlier
            // writer cannot hide a later one.
            writeSmallFile(privateFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            // The dangling targets are formed as dangling + name with no separator. For example,
            // run 5 with R4200101ZQ.ZIP points at "wskazany-5R4200101ZQ.ZIP" in the temporary
            // directory.
            const QString dangling = m_dir.filePath(QStringLiteral("wskazany-%1").arg(run));
            for (const QString &name : writer.names) {
                const QString at = folder + u'/' + name;
                if (planted == Planted::LinkToFile)
                    ASSERT_TRUE(QFile::link(privateFile, at));
                else if (planted == Planted::DanglingLink)
                    ASSERT_TRUE(QFile::link(dangling + name, at));
                else
                    ASSERT_EQ(::chmod(QFile::encodeName(writeSmallFile(at, {})).constData(), 0666), 0);
            }

            const bool written = writer.write(folder);
            // Whatever the writer did, the private file the link pointed to keeps its content and
            // its 0600 mode.
            EXPECT_EQ(contentOf(privateFile), QByteArray("PELLAR"));
            EXPECT_EQ(statOf(privateFile).st_mode & 07777, mode_t(0600));
            for (const QString &name : writer.names) {
                SCOPED_TRACE(name.toStdString());
                EXPECT_FALSE(QFileInfo::exists(dangling + name));
                const QString at = folder + u'/' + name;
                struct stat st
                {
                };
                // lstat, not stat, so a link left at the name is seen as a link and is not
                // followed to its target.
                if (::lstat(QFile::encodeName(at).constData(), &st) != 0) {
                    ADD_FAILURE() << "nothing at the name";
                    continue;
                }
                // For refusing writers the open-file case falls through, since refusing applies
                // only to links.
                if (writer.refusesALink && planted != Planted::OpenFile) {
                    EXPECT_FALSE(written);
                    EXPECT_TRUE(S_ISLNK(st.st_mode));
                    continue;
                }
                EXPECT_TRUE(written);
                // An appending writer keeps the existing file's mode, so there is nothing more to
                // check for it here.
                if (writer.appends)
                    continue;
                // For a non-refusing writer, any planted link must have been replaced by a regular
                // file.
                if (!S_ISREG(st.st_mode)) {
                    ADD_FAILURE() << "no plain file at the name";
                    continue;
                }
                // The umask's 0600, the group's read and write as the folder is the group's.
                EXPECT_EQ(st.st_mode & 07777, mode_t(0660)) << std::oct << (st.st_mode & 07777);
                // The new file's group comes from the setgid folder, not from the planted file or
                // the process.
                EXPECT_EQ(st.st_gid, m_group);
            }
        }
    }
}
