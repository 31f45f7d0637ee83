// An installation shared by the users of a group: every file and folder the program makes in it
// (the databases and their journals, the error log, archives, exchange tables, workbooks, copies)
// is the group's to write, so the next user of the group can go on where the first left off.

#include "common/FileCopy.h"
#include "platform/base/Dialogs.h"
#include "platform/base/SharedFolder.h"
#include "platform/data/Database.h"
#include "platform/exchange/DbfWriter.h"
#include "platform/exchange/ZipArchive.h"
#include "platform/workbook/Workbook.h"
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

struct stat statOf(const QString &path)
{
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
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.filePath(QStringLiteral("instalacja"));
        ASSERT_TRUE(QDir().mkdir(m_root));
        m_group = ::getegid();
        if (::geteuid() == 0 && ::chown(QFile::encodeName(m_root).constData(), uid_t(-1), 4245) == 0)
            m_group = 4245;
        ASSERT_EQ(::chmod(QFile::encodeName(m_root).constData(), 02770), 0);
    }

    void expectShared(const QString &path) const
    {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QFileInfo::exists(path));
        const struct stat st = statOf(path);
        EXPECT_TRUE(st.st_mode & S_IWGRP) << std::oct << (st.st_mode & 07777);
        EXPECT_TRUE(st.st_mode & S_IRGRP) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(st.st_gid, m_group);
        if (S_ISDIR(st.st_mode)) {
            EXPECT_TRUE(st.st_mode & S_ISGID) << std::oct << (st.st_mode & 07777);
        }
    }

    QString path(const QString &relative) const { return m_root + u'/' + relative; }

    QTemporaryDir m_dir;
    QString m_root;
    gid_t m_group = 0;
    ScopedUmask m_mask{022};
};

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
    ASSERT_TRUE(makeSharedPath(path(QStringLiteral("dane/Bufor"))));
    for (const QString &journalMode : {QStringLiteral("DELETE"), QStringLiteral("WAL")}) {
        SCOPED_TRACE(journalMode.toStdString());
        const QString file = path(QStringLiteral("dane/Bufor/%1.sqlite").arg(journalMode));
        ConnectionSettings settings;
        settings.sqlitePath = file;
        {
            QSqlDatabase db = openConnection(QStringLiteral("shared-test"), settings);
            expectShared(file);
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode=%1").arg(journalMode)));
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE T (A INTEGER)")));
            ASSERT_TRUE(db.transaction());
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

// Every other maker of files the program has, each into a folder of the installation.
TEST_F(SharedInstallationTest, EveryFileTheProgramMakesIsTheGroups)
{
    const QString source = writeSmallFile(m_dir.filePath(QStringLiteral("zrodlo.txt")),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const struct
    {
        const char *name;
        std::function<QStringList()> make;
    } makers[] = {
        {"error log",
         [&] {
             TAppException log;
             makeSharedPath(path(QStringLiteral("dane")));
             log.setErrorLog(path(QStringLiteral("dane/except.log")));
             EXPECT_TRUE(log.WriteLog(QStringLiteral("próba")));
             return QStringList{path(QStringLiteral("dane/except.log"))};
         }},
        {"copy into a folder made on the way",
         [&] {
             ScopedScriptedDialogs dialogs;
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
             EXPECT_TRUE(zip.pack(m_dir.filePath(QStringLiteral("a.zip")), {source}));
             ZipReader reader;
             ExtractedFolder into;
             EXPECT_TRUE(reader.open(m_dir.filePath(QStringLiteral("a.zip"))));
             EXPECT_TRUE(reader.extractAll(path(QStringLiteral("dane/Temp")), QString(), into));
             return QStringList{path(QStringLiteral("dane/Temp"))};
         }},
        {"exchange table with its memo file",
         [&] {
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
        for (const QString &made : maker.make())
            expectShared(made);
    }
}
