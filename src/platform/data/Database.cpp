/*
 * Opens named Qt SQL connections to an SQLite file or a Firebird server and keeps, per connection
 * name, where it leads and whether it is known to be lost. openConnection first closes any
 * connection of that name, then checks the driver, the server's answer, the new file, the login
 * and the character set, and records the state only once all of these pass. Driver texts are
 * sorted by regular expressions into loss, refused login and update conflict. A loss is marked and
 * logged once; usableConnection reopens a lost connection, but only outside a transaction.
 */
#include "platform/data/Database.h"

#include "platform/base/SharedFolder.h"
#include "platform/data/ServerAnswer.h"
#include "platform/data/SqliteWait.h"
#include "platform/data/Transaction.h"

#include "platform/base/DiskFull.h"
#include "platform/base/WaitMessageHook.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

namespace pellar {

namespace {

// backend() compares a connection's driver with the Firebird name only, so any other driver counts
// as SQLite.
const QString kSqliteDriver = QStringLiteral("QSQLITE");
const QString kFirebirdDriver = QStringLiteral("QIBASE");

// Several workstations may share the file over the LAN: wait for a lock rather than fail at once.
// The rollback journal stays (no WAL): WAL needs shared memory, which a network share does not give.
const QString kSqliteOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyTimeoutMs);


// A database made without a character set stores text as bytes: a column of 40 letters takes
// 40 bytes and cuts Polish text short without a word. Such a database is not used at all.
void requireUtf8(const QSqlDatabase &db, const ConnectionSettings &settings)
{
    // A single row is read, so forward-only is enough.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A failed query and an empty result both end the opening with the same error.
    if (!q.exec(QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")) || !q.next()) {
        throw DatabaseError(QStringLiteral("Nie można odczytać zestawu znaków bazy danych %1.")
                                .arg(settings.displayName()),
                            q.lastError().text());
    }
    // Trimmed and upper-cased before comparing, so padding or letter case does not make a UTF8
    // database look different.
    QString characterSet = q.value(0).toString().trimmed().toUpper();
    if (characterSet == QLatin1String("UTF8"))
        return;
    // An empty name is shown as NONE in the message.
    if (characterSet.isEmpty())
        characterSet = QStringLiteral("NONE");
    // A new file beside it: the old one may hold data that is still needed.
    QString fresh = settings.gdbPath.trimmed();
    // "-utf8" goes before the extension only when the last dot lies in the file name itself.
    // "srv:/data/kadry.fdb" gives "srv:/data/kadry-utf8.fdb"; "srv:/data.d/kadry" has its last dot
    // before the last '/', so it gives "srv:/data.d/kadry-utf8".
    const qsizetype dot = fresh.lastIndexOf(QLatin1Char('.'));
    if (dot > fresh.lastIndexOf(QLatin1Char('/')) && dot > fresh.lastIndexOf(QLatin1Char(':')))
        fresh.insert(dot, QStringLiteral("-utf8"));
    else
        fresh += QStringLiteral("-utf8");
    throw DatabaseError(
        QStringLiteral("Baza danych %1 nie ma zestawu znaków UTF8 (ma %2), więc polskie litery byłyby w niej "
                       "obcinane. Utwórz nową bazę z tym zestawem znaków poleceniem:\n"
                       "echo \"CREATE DATABASE '%3' DEFAULT CHARACTER SET UTF8;\" | isql-fb -q -user SYSDBA "
                       "-password <hasło>\n"
                       "i wpisz %3 w pliku konfiguracji w miejsce %1.")
            .arg(settings.displayName(), characterSet, fresh),
        QStringLiteral("database default character set is %1, not UTF8").arg(characterSet));
}

// %1 is the database as shown, %2 the seconds waited, %3 the configuration key that holds the
// address.
const QString kServerSilent = QStringLiteral(
    "Serwer bazy danych %1 nie odpowiedział w ciągu %2 s. Sprawdź, czy serwer działa i czy adres serwera "
    "w konfiguracji (%3) jest właściwy.");
const QString kLoginRefused = QStringLiteral(
    "Serwer bazy danych odmówił dostępu do bazy %1: nie przyjął użytkownika %2 lub jego hasła.");
const QString kServerWait = QStringLiteral("Łączenie z serwerem bazy danych %1...");

// One hook for the process, replaced as a whole by setServerWaitHandlers.
WaitMessageHook &serverWaitHandlers()
{
    static WaitMessageHook handlers;
    return handlers;
}

// A server that takes the connection and never answers would hold the opening for minutes.
void requireServerAnswer(const ConnectionSettings &settings)
{
    // A timeout of zero or less turns the check off, and a path without a host (a local file) is
    // never asked.
    const ServerAddress address = parseGdbPath(settings.gdbPath);
    if (settings.answerTimeoutSeconds <= 0 || address.host.isEmpty())
        return;
    const quint16 port = address.port > 0 ? quint16(address.port) : kFirebirdDefaultPort;
    // Only silence throws; any other answer lets the driver try and report its own error.
    if (askServer(address.host, port, address.path, settings.answerTimeoutSeconds * 1000) != ServerAnswer::Silent)
        return;
    throw DatabaseError(
        kServerSilent.arg(settings.displayName()).arg(settings.answerTimeoutSeconds).arg(settings.configKey),
                        QStringLiteral("no answer from %1:%2 within %3 s")
                            .arg(address.host)
                            .arg(port)
                            .arg(settings.answerTimeoutSeconds));
}

const QString kConnectionLost = QStringLiteral(
    "Utracono połączenie z serwerem bazy danych %1. Sprawdź, czy serwer działa i czy sieć jest dostępna; "
    "połączenie zostanie nawiązane ponownie przy następnej czynności.");

// Connections by name: where each leads (for the message) and whether it is known to be gone.
struct ConnectionState
{
    // Kept only for the message of a loss: serverAddressOf derives the host and port from it.
    QString gdbPath;
    // Set on the first loss and cleared only by a successful reopen in usableConnection.
    bool lost = false;
};

// Filled by openConnection and emptied by closeConnection. connectionLost's operator[] can also
// add an entry with an empty path for a name never opened here.
QHash<QString, ConnectionState> &connectionStates()
{
    static QHash<QString, ConnectionState> states;
    return states;
}

// An empty log is allowed; every caller checks it before calling.
ConnectionLossLog &lossLog()
{
    static ConnectionLossLog log;
    return log;
}

// With a recorded path, "db.local/3051:/data/x.fdb" gives "db.local/3051", and a path without a
// host gives the path itself. With no record, the driver's host is used ("localhost" when empty)
// with "/port" appended when one is set.
QString serverAddressOf(const QSqlDatabase &db)
{
    const auto it = connectionStates().constFind(db.connectionName());
    if (it != connectionStates().cend() && !it->gdbPath.isEmpty()) {
        const ServerAddress a = parseGdbPath(it->gdbPath);
        if (!a.host.isEmpty())
            return a.port > 0 ? QStringLiteral("%1/%2").arg(a.host).arg(a.port) : a.host;
        return it->gdbPath;
    }
    QString host = db.hostName().isEmpty() ? QStringLiteral("localhost") : db.hostName();
    if (db.port() > 0)
        host += QStringLiteral("/%1").arg(db.port());
    return host;
}

} // namespace

ConnectionLostError::ConnectionLostError(const QString &serverAddress, const QString &driverText)
    : DatabaseError(kConnectionLost.arg(serverAddress), driverText)
{
}

LoginRefusedError::LoginRefusedError(const ConnectionSettings &settings, const QString &driverText)
    : DatabaseError(kLoginRefused.arg(settings.displayName(), settings.user), driverText)
{
}

// Matched anywhere in the driver text, ignoring case.
bool isLoginRefusedText(const QString &driverText)
{
    // Firebird says the same for a user it does not know and for a wrong password.
    static const QRegularExpression refused(QStringLiteral("user name and password are not defined"),
                                            QRegularExpression::CaseInsensitiveOption);
    return refused.match(driverText).hasMatch();
}

// Any one of the alternatives anywhere in the text counts as a loss; they are ignored as to case.
bool isConnectionLostText(const QString &driverText)
{
    // The client library's texts of a broken or shut-down attachment.
    static const QRegularExpression lost(
        QStringLiteral("Error (reading|writing) data (from|to) the connection|connection shutdown|"
                       "connection lost to database|Unable to complete network request|"
                       "invalid database handle|connection rejected by remote interface|"
                       "Connection reset by peer|Broken pipe|attachment .*shut ?down"),
        QRegularExpression::CaseInsensitiveOption);
    return lost.match(driverText).hasMatch();
}

bool isUpdateConflictText(const QString &driverText)
{
    // Lost updates, lock conflicts and deadlocks; \b keeps "deadlock" from matching inside a
    // longer word.
    static const QRegularExpression conflict(
        QStringLiteral("update conflicts with concurrent update|\\bdeadlock\\b|lock conflict on no wait transaction|"
                       "concurrent transaction number is"),
        QRegularExpression::CaseInsensitiveOption);
    return conflict.match(driverText).hasMatch();
}

// Only the first loss of a connection is logged; later ones before a reopen just build the error.
// The caller throws what is returned.
ConnectionLostError connectionLost(const QSqlDatabase &db, const QString &driverText)
{
    ConnectionLostError error(serverAddressOf(db), driverText);
    ConnectionState &state = connectionStates()[db.connectionName()];
    if (!state.lost) {
        state.lost = true;
        if (lossLog())
            lossLog()(error.logText());
    }
    return error;
}

bool isConnectionMarkedLost(const QSqlDatabase &db)
{
    // value() gives a default state for unknown names, so a name never opened reads as not lost.
    return connectionStates().value(db.connectionName()).lost;
}

bool anyConnectionMarkedLost()
{
    // A connection closed since its loss counts no more.
    for (auto it = connectionStates().cbegin(); it != connectionStates().cend(); ++it)
        if (it->lost && QSqlDatabase::contains(it.key()))
            return true;
    return false;
}

QSqlDatabase usableConnection(const QSqlDatabase &db)
{
    // The common path: a connection not marked lost is returned as it is.
    if (!isConnectionMarkedLost(db))
        return db;
    // The work of a transaction begun on the lost connection is gone: it fails as a whole.
    if (Transaction::isActive(db))
        throw ConnectionLostError(serverAddressOf(db), QStringLiteral("transaction begun before the loss"));
    // The copy refers to the same named connection, so close and open reuse the settings it was
    // opened with.
    QSqlDatabase handle = db;
    handle.close();
    // On failure the mark stays set, so the next call tries again.
    if (!handle.open()) {
        const QString driverText = handle.lastError().text();
        throw ConnectionLostError(serverAddressOf(db), driverText);
    }
    connectionStates()[db.connectionName()].lost = false;
    return handle;
}

// Marks the loss, then either fails the running transaction or returns the reopened connection. If
// the reopen fails, usableConnection's ConnectionLostError propagates from here.
QSqlDatabase reconnectAfterLoss(const QSqlDatabase &db, const QString &driverText)
{
    ConnectionLostError error = connectionLost(db, driverText);
    if (Transaction::isActive(db))
        throw error;
    return usableConnection(db);
}

// Unlike reconnectAfterLoss, this always hands back the loss for the caller to throw, but first
// tries to reopen, so the statement after it can find the connection open.
ConnectionLostError lostAndReopened(const QSqlDatabase &db, const QString &driverText)
{
    ConnectionLostError error = connectionLost(db, driverText);
    if (!Transaction::isActive(db)) {
        try {
            usableConnection(db);
        } catch (const ConnectionLostError &) {
            // the server is still away: the next statement tries again
        }
    }
    return error;
}

void logDatabaseFailure(const DatabaseError &error)
{
    // Losses are already logged once by connectionLost, so they are skipped here and not logged
    // twice.
    if (dynamic_cast<const ConnectionLostError *>(&error))
        return;
    if (lossLog())
        lossLog()(error.logText());
}

// Returns the previous log so a caller can put it back.
ConnectionLossLog setConnectionLossLog(ConnectionLossLog log)
{
    ConnectionLossLog previous = std::move(lossLog());
    lossLog() = std::move(log);
    return previous;
}

ConnectionSettings ConnectionSettings::sqlite(const QString &filePath)
{
    ConnectionSettings s;
    s.backend = Backend::Sqlite;
    s.sqlitePath = filePath;
    return s;
}

// The path is trimmed here, and parseGdbPath trims it again; the SQLite path is stored as given.
ConnectionSettings ConnectionSettings::firebird(const QString &gdbPath, const QString &user,
                                                const QString &password)
{
    ConnectionSettings s;
    s.backend = Backend::Firebird;
    s.gdbPath = gdbPath.trimmed();
    s.user = user;
    s.password = password;
    return s;
}

QString ConnectionSettings::displayName() const
{
    return backend == Backend::Sqlite ? QDir::toNativeSeparators(sqlitePath) : gdbPath;
}

// The first colon splits the host from the path. "C:\db\x.fdb" (colon at index 1) and a path with
// no colon or a leading one stay paths. "srv/3051:C:\db\x.fdb" gives host "srv", port 3051 and
// path "C:\db\x.fdb". A port that is not a positive number is dropped, but the host is still cut
// at the slash.
ServerAddress parseGdbPath(const QString &gdbPath)
{
    ServerAddress address;
    const QString text = gdbPath.trimmed();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // "C:\..." alone is a drive letter, not a host.
    if (colon <= 1) {
        address.path = text;
        return address;
    }
    QString host = text.left(colon);
    address.path = text.mid(colon + 1);
    const qsizetype slash = host.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        bool ok = false;
        const int port = host.mid(slash + 1).toInt(&ok);
        if (ok && port > 0)
            address.port = port;
        host = host.left(slash);
    }
    address.host = host;
    return address;
}

// what() carries both texts, as "message (driver text)".
DatabaseError::DatabaseError(const QString &operatorMessage, const QString &driverText)
    : std::runtime_error((operatorMessage + QStringLiteral(" (") + driverText + QStringLiteral(")")).toStdString()),
      m_operatorMessage(operatorMessage), m_driverText(driverText)
{
}

DatabaseError databaseFailure(const QSqlDatabase &db, const QString &operatorMessage, const QString &driverText)
{
    // A full disk replaces the caller's message with one naming the database's folder.
    if (isDiskFullText(driverText))
        return DatabaseError(diskFullMessage(databaseFolder(db)), driverText);
    return DatabaseError(operatorMessage, driverText);
}

QString databaseFolder(const QSqlDatabase &db)
{
    const QString folder = QFileInfo(db.databaseName()).absolutePath();
    // For a remote Firebird database the local absolute path means nothing, so the path as written
    // is shown with the server's name.
    if (backend(db) == Backend::Firebird && !db.hostName().isEmpty())
        return QStringLiteral("%1 (serwer %2)").arg(QFileInfo(db.databaseName()).path(), db.hostName());
    return folder;
}

QString DatabaseError::logText() const
{
    if (m_driverText.isEmpty())
        return m_operatorMessage;
    return m_operatorMessage + QLatin1Char('\n') + m_driverText;
}

// SQLite needs only the file and the busy timeout. Firebird's combined address is split into host,
// optional port and path on the server.
void applyConnectionSettings(QSqlDatabase &db, const ConnectionSettings &settings)
{
    if (settings.backend == Backend::Sqlite) {
        db.setDatabaseName(settings.sqlitePath);
        db.setConnectOptions(kSqliteOptions);
        return;
    }
    const ServerAddress address = parseGdbPath(settings.gdbPath);
    db.setHostName(address.host);
    if (address.port > 0)
        db.setPort(address.port);
    db.setDatabaseName(address.path);
    db.setUserName(settings.user);
    db.setPassword(settings.password);
}

QSqlDatabase openConnection(const QString &connectionName, const ConnectionSettings &settings)
{
    // Closing first also drops the old state, so a reopened name starts unmarked.
    closeConnection(connectionName);
    const QString driver = settings.backend == Backend::Sqlite ? kSqliteDriver : kFirebirdDriver;
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        throw DatabaseError(QStringLiteral("Brak sterownika bazy danych %1.").arg(driver),
                            QStringLiteral("driver %1 not available").arg(driver));
    }
    // Lives until the function returns or throws, spanning the server check and the opening.
    std::optional<ScopedHookWaitMessage> wait;
    if (settings.backend == Backend::Firebird) {
        wait.emplace(serverWaitHandlers(), kServerWait.arg(settings.displayName()));
        requireServerAnswer(settings);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connectionName);
    applyConnectionSettings(db, settings);
    // A database made here is made exclusively, never where a link put at its name points, and
    // shared as its folder is; its journal takes the database's mode.
    const QString &file = settings.sqlitePath;
    // Only a real file that does not exist yet, in an existing folder, is made here; ":memory:",
    // URI names and an empty path are left to the driver.
    const bool newFile = settings.backend == Backend::Sqlite && !file.isEmpty() &&
                         file != QLatin1String(":memory:") && !file.startsWith(QLatin1String("file:")) &&
                         !QFileInfo::exists(file) && QFileInfo(QFileInfo(file).absolutePath()).isDir();
    QString refused;
    // Made meanwhile by another program is as good, a link (a dangling one too) is not.
    if (newFile && !createSharedFile(file, 0666, &refused) &&
        (QFileInfo(file).isSymLink() || !QFileInfo(file).isFile())) {
        // The handle is dropped before removeDatabase, so no copy of the connection is still held
        // when it is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw DatabaseError(
            QStringLiteral("Nie można połączyć się z bazą danych %1.").arg(settings.displayName()), refused);
    }
    if (!db.open()) {
        const QString driverText = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        // A refused login gets its own type, so callers can tell it apart from other failures.
        if (settings.backend == Backend::Firebird && isLoginRefusedText(driverText))
            throw LoginRefusedError(settings, driverText);
        throw DatabaseError(QStringLiteral("Nie można połączyć się z bazą danych %1.").arg(settings.displayName()),
                            driverText);
    }
    if (settings.backend == Backend::Firebird) {
        try {
            requireUtf8(db, settings);
        } catch (...) {
            db = QSqlDatabase();
            // closeConnection both closes the open connection and unregisters it.
            closeConnection(connectionName);
            throw;
        }
    }
    // State is recorded only after every check has passed, and starts unmarked.
    connectionStates().insert(connectionName, ConnectionState{settings.gdbPath, false});
    return db;
}

void setServerWaitHandlers(std::function<void(const QString &text)> show, std::function<void()> hide)
{
    serverWaitHandlers() = WaitMessageHook{std::move(show), std::move(hide)};
}

void openMainConnections(const ConnectionSettings &settings)
{
    // Both connections open or neither: a failure of the import connection closes the main one
    // again.
    openConnection(kMainConnection, settings);
    try {
        openConnection(kImportConnection, settings);
    } catch (...) {
        closeConnection(kMainConnection);
        throw;
    }
}

QSqlDatabase repointImportConnection(const ConnectionSettings &settings)
{
    // Only the import connection is reopened; the main one keeps its database.
    return openConnection(kImportConnection, settings);
}

void closeConnection(const QString &connectionName)
{
    // The state is removed even when no such connection exists.
    connectionStates().remove(connectionName);
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

void closeMainConnections()
{
    closeConnection(kImportConnection);
    closeConnection(kMainConnection);
}

QSqlDatabase mainDatabase()
{
    // The false argument means the connection is only looked up, not opened.
    return QSqlDatabase::database(kMainConnection, false);
}

QSqlDatabase connectionOrMain(const QString &connectionName)
{
    // An empty name stands for the main connection.
    return QSqlDatabase::database(connectionName.isEmpty() ? kMainConnection : connectionName, false);
}

QSqlDatabase importDatabase()
{
    return QSqlDatabase::database(kImportConnection, false);
}

Backend backend(const QSqlDatabase &db)
{
    return db.driverName() == kFirebirdDriver ? Backend::Firebird : Backend::Sqlite;
}

} // namespace pellar
