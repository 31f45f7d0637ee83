// The program as the menu starts it, on the offscreen platform with its scripted run: a start
// that cannot go on says why and ends with a non-zero status; a second start leaves the first
// one running; a signal ends a running program on either back end as "Koniec" does.

#include "platform/base/SharedFolder.h"
#include "platform/base/SingleInstance.h"
#include "platform/data/SqlQuery.h"
#include "shell/UserRights.h"
#include "support/SqliteFile.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellar;

namespace {

// The environment of a scripted run of the program, its settings and temporary files under root.
QProcessEnvironment scriptedRun(const QString &root, const QString &log, bool acceptWindows = true)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    e.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    e.insert(QStringLiteral("PELLAR_SCRIPTED_RUN"), log);
    // The identifier prompt is accepted empty: an unknown operator, and the program runs.
    if (acceptWindows)
        e.insert(QStringLiteral("PELLAR_SCRIPTED_WINDOWS"), QStringLiteral("accept"));
    return e;
}

void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What the first-start and new-period wizards leave: the unit, its administrator, a period.
void fillFirstStart(const QSqlDatabase &db)
{
    execSql(db, QStringLiteral("insert into PARAMS (TYPUZYTK, IDWOM, TYPWOM, REGON, WK, PK, GK, GT, PT, NAZWA, "
                               "WOJEWODZTWO, POWIAT, GMINA) values ('G', 5, 'G', '000000000', '02', '01', '01', "
                               "'1', '1', 'Gmina Bolesławiec', 'DOLNOŚLĄSKIE', 'bolesławiecki', 'Bolesławiec')"));
    TdtmUser::createAdministrator(db, QStringLiteral("ADM"), QStringLiteral("tajne"));
    SqlQuery period(db, QStringLiteral("insert into OKRESD (ROK, OKRES, OKRES2, OPZAM, OPOTW, DPOCZ, DKON) "
                                       "values ('04', '1', 0, '1000', 'B', :P, :K)"));
    period.setParam(QStringLiteral("P"), QDate(2004, 1, 1));
    period.setParam(QStringLiteral("K"), QDate(2004, 3, 31));
    period.exec();
    execSql(db, QStringLiteral("insert into WomOBS (ROK, OKRES, OKRES2, ID_Wom, NAZWA, WK, PK, GK, GT, PT, TYPWom, "
                               "GMINA, POWIAT, WOJEWODZTWO) values ('04', '1', 0, 5, 'Gmina Bolesławiec', '02', "
                               "'01', '01', '1', '1', 'G', 'Bolesławiec', 'bolesławiecki', 'DOLNOŚLĄSKIE')"));
}

class ProgramTest : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString data = m_dir.filePath(QStringLiteral("dane"));
        QDir().mkpath(data);
        QDir().mkpath(m_dir.filePath(QStringLiteral("tmp")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("config")));
        m_database = test::createOrSkip(GetParam(), QStringLiteral(PELLAR_DATA_DIR));
        if (!m_database)
            return;
        fillFirstStart(m_database->open(QStringLiteral("fill")));
        m_database->closeAll();
        QString server;
        if (GetParam() == Backend::Sqlite) {
            ASSERT_TRUE(QFile::copy(m_database->settings().sqlitePath, data + QStringLiteral("/Pellar.sqlite")));
        } else {
            const ConnectionSettings &s = m_database->settings();
            server = QStringLiteral("GDBPath=%1\nGDBBuforPath=%1\nGDBUser=%2\nGDBPassword=%3\n")
                         .arg(s.gdbPath, s.user, s.password);
        }
        m_configFile = m_dir.filePath(QStringLiteral("WomZq.ini"));
        writeFile(m_dir.filePath(QStringLiteral("config/win.ini")),
                  QStringLiteral("[Halbrin]\nPellar=%1\n").arg(m_configFile));
        writeFile(m_configFile, QStringLiteral("[configZq]\nPathData=%1\nPathMain=%2\n%3")
                                    .arg(data, QStringLiteral(PELLAR_SOURCE_DIR), server));
        // Shared by the group of the program's users, as the installation leaves it.
        QFile::setPermissions(m_configFile,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    }

    // Starts the program; the log of its scripted run is log.
    void start(QProcess &program, const QString &log)
    {
        program.setProcessEnvironment(scriptedRun(m_dir.path(), log));
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(PELLAR_PROGRAM), QStringList());
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    // Waits until the start-up is over and the program waits for the operator.
    bool waitUntilRunning(QProcess &program, const QString &log)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 120000 && program.state() == QProcess::Running) {
            if (readFile(log).contains(QStringLiteral("\nrunning\n")))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    QString socketFile() const
    {
        return m_dir.filePath(QStringLiteral("tmp/")) + SingleInstance::defaultServerName();
    }

    QTemporaryDir m_dir;
    QString m_configFile;
    std::unique_ptr<test::TestDatabase> m_database;
};

} // namespace

TEST_P(ProgramTest, ASignalEndsTheRunningProgramLikeKoniec)
{
    if (!m_database)
        return;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const QString log = m_dir.filePath(QStringLiteral("pellar-%1.log").arg(signal));
        QProcess program;
        start(program, log);
        ASSERT_TRUE(waitUntilRunning(program, log)) << readFile(log).toStdString();
        EXPECT_TRUE(QFileInfo::exists(socketFile()));

        if (signal == SIGTERM) {
            // A second start leaves the running one as it is and ends at once.
            QProcess second;
            start(second, m_dir.filePath(QStringLiteral("second.log")));
            ASSERT_TRUE(second.waitForFinished(30000));
            EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(second.exitCode(), 0);
            EXPECT_EQ(program.state(), QProcess::Running);
        }

        ::kill(static_cast<pid_t>(program.processId()), signal);
        // Ended well before a supervisor's patience (systemd waits 90 s before it kills).
        ASSERT_TRUE(program.waitForFinished(30000)) << readFile(log).toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 128 + signal);
        EXPECT_TRUE(readFile(log).contains(QStringLiteral("\nsignal %1\n").arg(signal)));
        EXPECT_FALSE(QFileInfo::exists(socketFile())) << "the next start would meet the socket";
    }
}

// A workstation killed in the middle of a save leaves the journal of its unfinished write beside
// the database. The next start rolls it back and runs on the rows as they were before that write;
// it does not call the database damaged.
TEST_P(ProgramTest, AStartAfterAWriterKilledInsideAWriteRollsItBack)
{
    if (!m_database || GetParam() != Backend::Sqlite)
        return; // the server rolls back its own transactions
    const QString file = m_dir.filePath(QStringLiteral("dane/Pellar.sqlite"));
    const QString journal = file + QStringLiteral("-journal");
    const auto bytes = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    // A small page cache makes the writer put changed pages into the file before its commit.
    QProcess writer;
    writer.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral(R"py(
import sqlite3, sys
c = sqlite3.connect(sys.argv[1], isolation_level=None)
c.execute("PRAGMA cache_size=5")
c.execute("BEGIN")
c.execute("UPDATE PARAMS SET NAZWA = 'zapis przerwany'")
c.execute("DELETE FROM WomOBS")
c.execute("CREATE TABLE PRZERWANY (X BLOB)")
for i in range(3000):
    c.execute("INSERT INTO PRZERWANY VALUES (randomblob(1000))")
print("in the write", flush=True)
sys.stdin.read()
)py"),
                  file});
    ASSERT_TRUE(writer.waitForStarted(10000));
    ASSERT_TRUE(writer.waitForReadyRead(60000)) << writer.readAllStandardError().toStdString();
    ASSERT_EQ(writer.readAllStandardOutput().trimmed(), QByteArray("in the write"));
    ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
    ASSERT_TRUE(writer.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo(journal).size() > 0);
    ASSERT_NE(bytes(), before) << "the write should have reached the file";

    const QString log = m_dir.filePath(QStringLiteral("pellar.log"));
    QProcess program;
    start(program, log);
    ASSERT_TRUE(waitUntilRunning(program, log)) << readFile(log).toStdString();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_FALSE(readFile(log).contains(QStringLiteral("uszkodzony"))) << readFile(log).toStdString();

    test::SqliteFile after(QStringLiteral("after-kill"), file);
    SqlQuery check(after.db, QStringLiteral("PRAGMA integrity_check"));
    check.exec();
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
    SqlQuery rows(after.db,
                  QStringLiteral("SELECT (SELECT NAZWA FROM PARAMS), (SELECT COUNT(*) FROM WomOBS), "
                                 "(SELECT COUNT(*) FROM sqlite_master WHERE name = 'PRZERWANY')"));
    rows.exec();
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toString(), QStringLiteral("Gmina Bolesławiec"));
    EXPECT_EQ(rows.value(1).toInt(), 1);
    EXPECT_EQ(rows.value(2).toInt(), 0);
}

PELLAR_ON_BOTH_BACKENDS(ProgramTest);

// A start that stops says which file is missing and what writes it, and ends with a non-zero
// status, so a script or a desktop launcher sees the failure.
TEST(ProgramStart, AMissingConfigurationFileIsNamedAndTheStatusIsNotZero)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath(QStringLiteral("config")));
    QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
    const QString missing = dir.filePath(QStringLiteral("WomZq/WomZq.ini"));
    writeFile(dir.filePath(QStringLiteral("config/win.ini")), QStringLiteral("[Halbrin]\nPellar=%1\n").arg(missing));
    const QString log = dir.filePath(QStringLiteral("pellar.log"));
    QProcess program;
    program.setProcessEnvironment(scriptedRun(dir.path(), log, false));
    program.start(QStringLiteral(PELLAR_PROGRAM), QStringList());
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const QString text = readFile(log);
    EXPECT_TRUE(text.contains(QStringLiteral("Plik konfiguracji %1, wskazany w pliku %2, nie istnieje.")
                                  .arg(missing, dir.filePath(QStringLiteral("config/win.ini")))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("pellar-setup"))) << text.toStdString();
}

// A data folder that is not there (a share not mounted, a folder moved) stops the start with the
// folder named; nothing is created in its place, so no empty database grows beside the real one.
TEST(ProgramStart, AMissingDataFolderStopsTheStartAndNothingIsCreated)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath(QStringLiteral("config")));
    QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
    const QString share = dir.filePath(QStringLiteral("udzial"));
    const QString data = share + QStringLiteral("/Pellar/dane");
    const QString configFile = dir.filePath(QStringLiteral("WomZq.ini"));
    writeFile(dir.filePath(QStringLiteral("config/win.ini")), QStringLiteral("[Halbrin]\nPellar=%1\n").arg(configFile));
    writeFile(configFile, QStringLiteral("[configZq]\nPathData=%1\nPathMain=%2\n").arg(data, QStringLiteral(PELLAR_SOURCE_DIR)));
    const QString log = dir.filePath(QStringLiteral("pellar.log"));
    QProcess program;
    program.setProcessEnvironment(scriptedRun(dir.path(), log));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(PELLAR_PROGRAM), QStringList());
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 1);
    const QString text = readFile(log);
    EXPECT_TRUE(text.contains(QStringLiteral("Katalog danych %1 nie istnieje.").arg(data))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("dysku sieciowym"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Pierwsze uruchomienie"))) << text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(share));
}

namespace {

// Runs a command of the system, as root; its exit code.
int runAsRoot(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

struct UserOfGroup
{
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
};

// A user of the group, made when missing (no home folder, no login shell).
bool makeUser(const QString &name, const QString &group, UserOfGroup *user)
{
    if (!::getpwnam(name.toLocal8Bit().constData()))
        runAsRoot(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-N"), QStringLiteral("-g"), group,
                                              QStringLiteral("-s"), QStringLiteral("/usr/sbin/nologin"), name});
    const passwd *entry = ::getpwnam(name.toLocal8Bit().constData());
    if (!entry)
        return false;
    user->name = name;
    user->uid = entry->pw_uid;
    user->gid = entry->pw_gid;
    return true;
}

bool giveTo(const QString &path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), uid, gid) == 0 && ::chmod(name.constData(), mode) == 0;
}

} // namespace

// Two users of one group run one installation in a folder of that group (set-group-ID, as the
// README tells to make it): what the first one's start makes (the buffer folder among it) is the
// group's, so the second one's start goes on as well, and then the first one's again.
TEST(ProgramStart, TwoUsersOfOneGroupStartOneInstallation)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a group and its users needs root";
    const QString groupName = QStringLiteral("pellar-wspolni");
    if (!::getgrnam(groupName.toLocal8Bit().constData()))
        runAsRoot(QStringLiteral("groupadd"), {groupName});
    const struct group *shared = ::getgrnam(groupName.toLocal8Bit().constData());
    UserOfGroup ala, bob;
    if (!shared || !makeUser(QStringLiteral("pellar-ala"), groupName, &ala) ||
        !makeUser(QStringLiteral("pellar-bob"), groupName, &bob))
        GTEST_SKIP() << "groupadd or useradd could not make the group and its users";
    const gid_t gid = shared->gr_gid;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(giveTo(dir.path(), 0, 0, 0755));
    const QString installation = dir.filePath(QStringLiteral("WomZq"));
    ASSERT_TRUE(QDir().mkdir(installation));
    ASSERT_TRUE(giveTo(installation, 0, gid, 02770));
    const QString data = installation + QStringLiteral("/dane");
    ASSERT_TRUE(makeSharedPath(data));

    auto database = test::createOrSkip(Backend::Sqlite, QStringLiteral(PELLAR_DATA_DIR));
    ASSERT_TRUE(database);
    fillFirstStart(database->open(QStringLiteral("fill")));
    database->closeAll();
    const QString databaseFile = data + QStringLiteral("/Pellar.sqlite");
    ASSERT_TRUE(copySharedFile(database->settings().sqlitePath, databaseFile));
    ASSERT_TRUE(giveTo(databaseFile, ala.uid, gid, 0660));

    const QString configFile = installation + QStringLiteral("/WomZq.ini");
    writeFile(configFile, QStringLiteral("[configZq]\nPathData=%1\nPathMain=%2\n").arg(data, QStringLiteral(PELLAR_SOURCE_DIR)));
    ASSERT_TRUE(giveTo(configFile, 0, gid, 0660));

    auto startAs = [&](const UserOfGroup &user, const QString &logName) {
        const QString home = dir.filePath(user.name);
        QDir().mkpath(home + QStringLiteral("/config"));
        QDir().mkpath(home + QStringLiteral("/tmp"));
        writeFile(home + QStringLiteral("/config/win.ini"), QStringLiteral("[Halbrin]\nPellar=%1\n").arg(configFile));
        for (const QString &each : {home, home + QStringLiteral("/config"), home + QStringLiteral("/tmp")})
            giveTo(each, user.uid, user.gid, 0700);
        giveTo(home + QStringLiteral("/config/win.ini"), user.uid, user.gid, 0600);
        const QString log = home + u'/' + logName;

        QProcessEnvironment e = scriptedRun(home, log);
        e.insert(QStringLiteral("HOME"), home);
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/tmp"));
        QProcess program;
        program.setProcessEnvironment(e);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The users' own umask, under which a folder made without care is shut to the group.
        const mode_t previous = ::umask(022);
        program.start(QStringLiteral("setpriv"),
                      {QStringLiteral("--reuid=%1").arg(user.uid), QStringLiteral("--regid=%1").arg(user.gid),
                       QStringLiteral("--init-groups"), QStringLiteral("--"), QStringLiteral(PELLAR_PROGRAM)});
        ::umask(previous);
        EXPECT_TRUE(program.waitForStarted(10000));
        QElapsedTimer clock;
        clock.start();
        bool running = false;
        while (!running && clock.elapsed() < 120000 && program.state() == QProcess::Running) {
            running = readFile(log).contains(QStringLiteral("\nrunning\n"));
            if (!running)
                QThread::msleep(50);
        }
        if (program.state() == QProcess::Running) {
            ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
            EXPECT_TRUE(program.waitForFinished(30000));
        }
        return std::make_pair(running, readFile(log));
    };

    int run = 0;
    for (const UserOfGroup *user : {&ala, &bob, &ala}) {
        SCOPED_TRACE(user->name.toStdString());
        const auto [running, log] = startAs(*user, QStringLiteral("pellar-%1.log").arg(++run));
        EXPECT_TRUE(running) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("nie pozwala na zapis"))) << log.toStdString();
    }
    const QString buffer = data + QStringLiteral("/Bufor");
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(buffer).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, ala.uid);
    EXPECT_EQ(st.st_gid, gid);
    EXPECT_TRUE(st.st_mode & S_IWGRP) << std::oct << (st.st_mode & 07777);
}
