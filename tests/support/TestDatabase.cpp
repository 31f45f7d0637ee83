/*
 * Makes throwaway test databases on SQLite or on a Firebird server, and provides the gtest fixture
 * that runs a test on both back ends. create and createFromText hash the schema and seeds into a
 * content key. createCopy builds a template file for that key once, under a lock file shared by
 * all processes, and copies it for each test; where copying is not possible, it builds the test
 * file directly. Firebird files are made by running isql with the login in the environment.
 * Connections opened through TestDatabase are recorded, so the destructor can close them before it
 * removes the file.
 */
#include "support/TestDatabase.h"

#include "platform/data/SchemaInstaller.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTcpSocket>

namespace pellar::test {

namespace {

// Bump when the way templates are built changes, so old templates are not reused.
const QByteArray kTemplateFormat = "pellar-test-template-1";

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

// Lock files always go here, including those for Firebird templates that live in the server's
// folder.
QString templateRoot()
{
    const QString dir = QDir::tempPath() + QStringLiteral("/pellar-test-templates");
    QDir().mkpath(dir);
    return dir;
}

// The process id, a counter within the process and 8 random hex digits, e.g. "4711-3-0a1b2c3d";
// the pid and counter keep names from concurrent tests and processes apart.
QString uniqueName()
{
    static int counter = 0;
    return QStringLiteral("%1-%2-%3")
        .arg(QCoreApplication::applicationPid())
        .arg(++counter)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

QString uniqueConnection()
{
    return QStringLiteral("pellar_test_") + uniqueName();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // Empty when the file is missing or unreadable, so hashing goes on without it.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool isLocalHost(const QString &host)
{
    // An empty host counts as this machine.
    return host.isEmpty() || host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost")
        || host == QLatin1String("::1");
}

QString hostOnly(const QString &host)
{
    // A Firebird host may carry a port as "host/port": "localhost/3051" gives "localhost".
    return host.section(QLatin1Char('/'), 0, 0);
}

// Anyone may read and write the copies: the server runs as its own user, the tests as theirs.
void openUp(const QString &file)
{
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                                    | QFile::ReadOther | QFile::WriteOther);
}

// Tries each program name in turn, and the first one that starts is run. Its merged stdout and
// stderr are returned, and ok is set only on a normal exit with code 0. A program that does not
// start within 5 s is passed over; when none starts, ok is false and the text names them all.
QString runTool(const QStringList &programs, const QStringList &args, const QByteArray &input,
                const FirebirdTestServer &server, bool *ok)
{
    for (const QString &program : programs) {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // The login goes through the environment, never on a command line.
        e.insert(QStringLiteral("ISC_USER"), server.user);
        e.insert(QStringLiteral("ISC_PASSWORD"), server.password);
        p.setProcessEnvironment(e);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForStarted(5000))
            continue;
        // The SQL goes in on standard input, and closing the channel ends isql's input.
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(60000);
        const QString output = QString::fromLocal8Bit(p.readAll());
        *ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        return output;
    }
    *ok = false;
    return QStringLiteral("none of %1 could be started").arg(programs.join(QLatin1String(", ")));
}

// CREATE DATABASE through isql; the client library cannot do it through QtSql.
bool createFirebirdFile(const FirebirdTestServer &server, const QString &file, QString *whyNot,
                        const QString &options = QStringLiteral("PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8"))
{
    // The server's "host:path" form, e.g. "localhost:/srv/fb/test-1.fdb".
    const QString target = server.host + QLatin1Char(':') + file;
    const QByteArray sql = QStringLiteral("CREATE DATABASE '%1' %2;\n").arg(target, options).toUtf8();
    bool ok = false;
    QString out = runTool({QStringLiteral("isql-fb"), QStringLiteral("isql")}, {QStringLiteral("-q")}, sql,
                          server, &ok);
    // With -q isql prints nothing on success, so any output counts as a failure even with exit
    // code 0.
    if (!ok || !out.trimmed().isEmpty()) {
        *whyNot = QStringLiteral("CREATE DATABASE %1 failed: %2").arg(target, out.trimmed());
        return false;
    }
    // Test databases need no sync on every commit.
    out = runTool({QStringLiteral("gfix")}, {QStringLiteral("-write"), QStringLiteral("async"), target}, {},
                  server, &ok);
    // gfix's result is not checked: the database works without asynchronous writes too.
    Q_UNUSED(out);
    return true;
}

// Templates of older schemas and files of crashed runs would pile up otherwise.
void pruneOldFiles(const QString &folder)
{
    // Only files untouched for two days go, so the files of tests still running remain.
    const QDateTime limit = QDateTime::currentDateTime().addDays(-2);
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("template-*"), QStringLiteral("test-*"), QStringLiteral("building-*")}, QDir::Files);
    for (const QFileInfo &file : files) {
        if (file.lastModified() < limit)
            QFile::remove(file.absoluteFilePath());
    }
}

} // namespace

std::optional<FirebirdTestServer> FirebirdTestServer::fromEnvironment(QString *whyNot)
{
    FirebirdTestServer s{env("PELLAR_TEST_FB_HOST"), env("PELLAR_TEST_FB_DIR"), env("PELLAR_TEST_FB_USER"),
                         env("PELLAR_TEST_FB_PASSWORD")};
    if (s.host.isEmpty() || s.dir.isEmpty() || s.user.isEmpty()) {
        *whyNot = QStringLiteral("no Firebird test server: PELLAR_TEST_FB_HOST/DIR/USER/PASSWORD not set "
                                 "(eval \"$(bash scripts/start-firebird.sh)\")");
        return std::nullopt;
    }
    // Cached for the process, so an absent server costs the 3 s timeout once; later calls reuse
    // the first answer.
    static int reachable = -1; // asked once per process
    if (reachable < 0) {
        QTcpSocket socket;
        const QString host = hostOnly(s.host);
        const QString portText = s.host.section(QLatin1Char('/'), 1, 1);
        // 3050 when the host names no port; "localhost/3051" gives 3051.
        const quint16 port = portText.isEmpty() ? 3050 : portText.toUShort();
        socket.connectToHost(host, port);
        reachable = socket.waitForConnected(3000) ? 1 : 0;
    }
    if (!reachable) {
        *whyNot = QStringLiteral("no Firebird server answers on %1").arg(s.host);
        return std::nullopt;
    }
    return s;
}

bool FirebirdTestServer::required()
{
    return env("PELLAR_REQUIRE_FIREBIRD") == QLatin1String("1");
}

TestDatabase::~TestDatabase()
{
    // Connections are closed first, so the file is removed only once nothing has it open.
    closeAll();
    if (!m_file.isEmpty())
        QFile::remove(m_file);
}

namespace {

// A test database may be lost in a crash: no sync to the disk on every commit.
void relaxDurability(const QSqlDatabase &db)
{
    // Only SQLite gets this; Firebird files are switched to asynchronous writes by gfix when they
    // are made.
    if (backend(db) == Backend::Sqlite)
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = OFF"));
}

} // namespace

QSqlDatabase TestDatabase::open(const QString &connectionName)
{
    QSqlDatabase db = openConnection(connectionName, m_settings);
    relaxDurability(db);
    // Each name is recorded once, so closeAll closes it once even after repeated opens.
    if (!m_connections.contains(connectionName))
        m_connections << connectionName;
    return db;
}

void TestDatabase::openAsMain()
{
    openMainConnections(m_settings);
    // Set only after openMainConnections returns, so closeAll closes the main connections only if
    // they were opened.
    m_main = true;
    relaxDurability(mainDatabase());
    relaxDurability(importDatabase());
}

void TestDatabase::closeAll()
{
    for (const QString &name : std::as_const(m_connections))
        closeConnection(name);
    m_connections.clear();
    if (m_main)
        closeMainConnections();
    m_main = false;
}

std::unique_ptr<TestDatabase> TestDatabase::create(Backend backend, const QString &dataDir, QString *whyNot)
{
    // The key covers the schema file's contents and each seed CSV's name and contents, in name
    // order, so any change gives a new template. With an empty dataDir nothing is hashed, so all
    // empty databases share one key.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!dataDir.isEmpty()) {
        hash.addData(readFile(SchemaInstaller::schemaFile(dataDir)));
        const QDir seeds(SchemaInstaller::seedDir(dataDir));
        for (const QString &file : seeds.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
            hash.addData(file.toUtf8());
            hash.addData(readFile(seeds.filePath(file)));
        }
    }
    return createCopy(backend, QString::fromLatin1(hash.result().toHex()),
                      [dataDir](const QSqlDatabase &db) {
                          // With an empty dataDir the fill does nothing, which leaves the database
                          // empty.
                          if (!dataDir.isEmpty())
                              SchemaInstaller(db).install(dataDir);
                      },
                      whyNot);
}

std::unique_ptr<TestDatabase> TestDatabase::createPlainServerDatabase(QString *whyNot)
{
    const auto server = FirebirdTestServer::fromEnvironment(whyNot);
    if (!server)
        return nullptr;
    std::unique_ptr<TestDatabase> result(new TestDatabase);
    // No template is used: each plain database is made afresh, and the empty options leave out the
    // page size and character set.
    const QString file = QDir(server->dir).filePath(QStringLiteral("test-%1.fdb").arg(uniqueName()));
    if (!createFirebirdFile(*server, file, whyNot, QString()))
        return nullptr;
    result->m_file = file;
    result->m_settings =
        ConnectionSettings::firebird(server->host + QLatin1Char(':') + file, server->user, server->password);
    return result;
}

std::unique_ptr<TestDatabase> TestDatabase::createFromText(Backend backend, const QString &schemaText,
                                                           const QList<std::pair<QString, QString>> &seeds,
                                                           QString *whyNot)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(schemaText.toUtf8());
    for (const auto &[table, text] : seeds) {
        // Table names are hashed along with the texts, so moving a text to another table changes
        // the key.
        hash.addData(table.toUtf8());
        hash.addData(text.toUtf8());
    }
    return createCopy(backend, QString::fromLatin1(hash.result().toHex()),
                      [schemaText, seeds](const QSqlDatabase &db) {
                          SchemaInstaller installer(db);
                          installer.runSchema(schemaText);
                          for (const auto &[table, text] : seeds)
                              installer.loadSeedText(table, text);
                      },
                      whyNot);
}

std::unique_ptr<TestDatabase> TestDatabase::createCopy(Backend backend, const QString &contentKey,
                                                       const std::function<void(const QSqlDatabase &)> &fill,
                                                       QString *whyNot)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(kTemplateFormat);
    hash.addData(contentKey.toUtf8());
    // The template format is mixed into the content key; the first 16 hex digits of the SHA-1 name
    // the template and lock files.
    const QString key = QString::fromLatin1(hash.result().toHex().left(16));

    std::unique_ptr<TestDatabase> result(new TestDatabase);
    std::optional<FirebirdTestServer> server;
    QString folder;
    QString suffix;
    if (backend == Backend::Firebird) {
        server = FirebirdTestServer::fromEnvironment(whyNot);
        if (!server)
            return nullptr;
        folder = server->dir;
        suffix = QStringLiteral(".fdb");
    } else {
        folder = templateRoot();
        suffix = QStringLiteral(".sqlite");
    }
    auto settingsFor = [&](const QString &file) {
        return backend == Backend::Firebird
            ? ConnectionSettings::firebird(server->host + QLatin1Char(':') + file, server->user, server->password)
            : ConnectionSettings::sqlite(file);
    };
    // Builds a database at the given file; the file must not exist yet.
    auto build = [&](const QString &file) -> bool {
        // Firebird needs its file made by CREATE DATABASE first; for SQLite, opening the
        // connection makes the file.
        if (backend == Backend::Firebird && !createFirebirdFile(*server, file, whyNot))
            return false;
        const QString connection = uniqueConnection();
        try {
            const QSqlDatabase db = openConnection(connection, settingsFor(file));
            relaxDurability(db);
            fill(db);
        } catch (const DatabaseError &e) {
            // On failure the connection is closed and the partly built file removed, and the
            // error's log text becomes the reason.
            closeConnection(connection);
            QFile::remove(file);
            *whyNot = e.logText();
            return false;
        }
        closeConnection(connection);
        return true;
    };

    // One template per key and back end; each test gets a file of its own.
    const QString templateFile = QDir(folder).filePath(QStringLiteral("template-%1%2").arg(key, suffix));
    const QString testFile = QDir(folder).filePath(QStringLiteral("test-%1%2").arg(uniqueName(), suffix));
    // Copying the file is possible only when the server's folder is on this machine.
    const bool canCopy = backend == Backend::Sqlite || isLocalHost(hostOnly(server->host));
    bool copied = false;
    if (canCopy) {
        // The lock is keyed by the content key and the back end's extension, so processes that
        // need the same template wait for each other; a stale lock time of 0 removes the age
        // limit.
        QLockFile lock(templateRoot() + QStringLiteral("/%1-%2.lock").arg(key, suffix.mid(1)));
        lock.setStaleLockTime(0);
        lock.lock();
        // Checked under the lock, so a process that waited finds the template that the first
        // process built.
        if (!QFileInfo::exists(templateFile)) {
            pruneOldFiles(folder);
            // The template is built under a unique name and then renamed, so its final name never
            // points at a half-built file.
            const QString building =
                QDir(folder).filePath(QStringLiteral("building-%1-%2%3").arg(key, uniqueName(), suffix));
            if (!build(building)) {
                QFile::remove(building);
                return nullptr;
            }
            // Permissions are opened before the rename, so every later copy can be read by the
            // server's user as well.
            openUp(building);
            QFile::rename(building, templateFile);
        }
        lock.unlock();
        // The copy is made outside the lock; once renamed, the template is not written again.
        copied = QFile::copy(templateFile, testFile);
        if (copied)
            openUp(testFile);
    }
    // When copying is not possible (a remote server) or the copy fails, the test file is built
    // directly.
    if (!copied && !build(testFile))
        return nullptr;
    result->m_file = testFile;
    result->m_settings = settingsFor(testFile);
    return result;
}

namespace {

void skipOrFail(Backend backend, const QString &whyNot)
{
    // Skips only when the Firebird server is missing (the reasons from fromEnvironment start with
    // "no Firebird") and not required; every other reason fails the test.
    if (backend == Backend::Firebird && !FirebirdTestServer::required()
        && whyNot.startsWith(QLatin1String("no Firebird"))) {
        // GTEST_SKIP and FAIL return from this helper only, so the caller still gets nullptr and
        // must return.
        GTEST_SKIP() << whyNot.toStdString();
    }
    FAIL() << "cannot create the test database: " << whyNot.toStdString();
}

} // namespace

std::unique_ptr<TestDatabase> createOrSkip(Backend backend, const QString &dataDir)
{
    QString whyNot;
    auto database = TestDatabase::create(backend, dataDir, &whyNot);
    if (!database)
        skipOrFail(backend, whyNot);
    return database;
}

void BothBackendsTest::SetUp()
{
    m_database = createOrSkip(GetParam(), dataDir());
    // Null after a skip or failure in createOrSkip: nothing is opened.
    if (!m_database)
        return;
    try {
        m_database->openAsMain();
    } catch (const DatabaseError &e) {
        // A DatabaseError while opening fails the test with the error's log text.
        FAIL() << e.logText().toStdString();
    }
}

void BothBackendsTest::TearDown()
{
    // Closes this test's connections and removes its file before the next test.
    m_database.reset();
}

QSqlDatabase BothBackendsTest::db() const
{
    // The main connection that openAsMain opened in SetUp.
    return mainDatabase();
}

std::string backendName(const ::testing::TestParamInfo<Backend> &info)
{
    return info.param == Backend::Sqlite ? "Sqlite" : "Firebird";
}

} // namespace pellar::test
