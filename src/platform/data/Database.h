#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <stdexcept>

namespace pellar {

// The two back ends share one code path; the local one is a SQLite file in the data folder,
// the server one a Firebird 3 database reached through QIBASE.
enum class Backend
{
    Sqlite,
    Firebird
};

// Connection names the whole program uses: the main data and its second connection,
// which the import and the upgrade point at the buffer for a while.
inline const QString kMainConnection = QStringLiteral("DB_Zq");
inline const QString kImportConnection = QStringLiteral("DBi_Zq");

// Installation defaults of the server login and of the local tables' password. Callers pass
// the values of their settings; these are only what a missing setting falls back to.
struct ServerLoginDefaults
{
    static QString user() { return QStringLiteral("SYSDBA"); }
    static QString password() { return QStringLiteral("plumtorch"); }
    static QString tablePassword() { return QStringLiteral("wubo"); }
};

// What a connection needs. The password is never logged or shown.
struct ConnectionSettings
{
    Backend backend = Backend::Sqlite;
    QString sqlitePath; // local back end: the database file
    QString gdbPath;    // server back end: host[/port]:/path/file.fdb
    QString user = ServerLoginDefaults::user();
    QString password = ServerLoginDefaults::password();
    // Server back end: how long opening waits for the server to answer at all; 0 leaves it to the
    // client library, which waits minutes for a server that takes the connection and stays silent.
    int answerTimeoutSeconds = 0;
    // Server back end: the configuration key that names this database, for the messages that
    // send the operator to it ("GDBPath", the buffer's "GDBBuforPath").
    QString configKey = QStringLiteral("GDBPath");

    static ConnectionSettings sqlite(const QString &filePath);
    static ConnectionSettings firebird(const QString &gdbPath, const QString &user = ServerLoginDefaults::user(),
                                       const QString &password = ServerLoginDefaults::password());

    // Where the database lives, for messages and logs (no password).
    QString displayName() const;
};

// The parts of a GDBPath: "host[/port]:path"; no host means a path the client resolves itself.
struct ServerAddress
{
    QString host;
    int port = -1;
    QString path;
};
ServerAddress parseGdbPath(const QString &gdbPath);

// A failure of the database layer: a Polish sentence for the operator and the driver's text for the log.
class DatabaseError : public std::runtime_error
{
public:
    DatabaseError(const QString &operatorMessage, const QString &driverText);

    const QString &operatorMessage() const { return m_operatorMessage; }
    const QString &driverText() const { return m_driverText; }
    // Both, one after the other, for except.log.
    QString logText() const;

private:
    QString m_operatorMessage;
    QString m_driverText;
};

// The server (or the network to it) went away: said plainly, with the server's address. The
// connection is reopened at the next statement once the server answers again.
class ConnectionLostError : public DatabaseError
{
public:
    ConnectionLostError(const QString &serverAddress, const QString &driverText);
};

// The server answered and refused the user name or the password: no database nor server is
// missing, the login is wrong. Says the database and the user (never the password).
class LoginRefusedError : public DatabaseError
{
public:
    LoginRefusedError(const ConnectionSettings &settings, const QString &driverText);
};

// True for the driver's texts of a connection that is gone (network, shut down by the server).
bool isConnectionLostText(const QString &driverText);
// True for the server's texts of a login it refused (unknown user or wrong password).
bool isLoginRefusedText(const QString &driverText);
// True for the server's texts of a write that met another transaction's write of the same row
// (update conflict, deadlock, lock conflict): another workstation changed it at that instant.
bool isUpdateConflictText(const QString &driverText);

// Notes that the connection is gone (once per loss: the hook below logs the driver's text) and
// returns the error to throw.
ConnectionLostError connectionLost(const QSqlDatabase &db, const QString &driverText);
bool isConnectionMarkedLost(const QSqlDatabase &db);
// The error of a statement or transaction that failed on db: the operator's sentence, or, when the
// driver's text says the disk is full, that there is no room in the database's folder and that
// nothing was written (the transaction is rolled back by its scope).
DatabaseError databaseFailure(const QSqlDatabase &db, const QString &operatorMessage, const QString &driverText);

// The folder a database lives in, for messages: the SQLite file's folder, or the server's folder
// with the server named.
QString databaseFolder(const QSqlDatabase &db);

// Whether some connection is known to be gone (its loss has been met and said).
bool anyConnectionMarkedLost();

// Every statement and transaction passes its connection through here: a connection lost before
// is reopened (outside a transaction), else ConnectionLostError again while the server is away.
QSqlDatabase usableConnection(const QSqlDatabase &db);

// A statement or the start of a transaction found the connection gone (the driver's text says so):
// the loss is noted and, outside a transaction, the connection is opened again at once, so the
// statement can be repeated once (the server may have come back since the connection broke).
// Throws ConnectionLostError while the server is away, or inside a transaction.
QSqlDatabase reconnectAfterLoss(const QSqlDatabase &db, const QString &driverText);

// A statement whose answer was lost (it may have been done): the loss is noted and, outside a
// transaction, the connection is opened again at once if the server answers; returns the error
// to throw either way.
ConnectionLostError lostAndReopened(const QSqlDatabase &db, const QString &driverText);

// Where a lost connection is logged (the program's error log); the text holds the operator's
// sentence and the driver's text. Returns the previous hook.
using ConnectionLossLog = std::function<void(const QString &text)>;
ConnectionLossLog setConnectionLossLog(ConnectionLossLog log);

// Writes a database failure that its catcher shows itself to the same log (a lost connection
// was logged when it was found).
void logDatabaseFailure(const DatabaseError &error);

// What shows the operator that a connection to the server is being opened (the wait window);
// unset, nothing is shown.
void setServerWaitHandlers(std::function<void(const QString &text)> show, std::function<void()> hide);

// Opens (or re-opens) the named connection with the given settings. Throws DatabaseError, also
// when the server does not answer within the settings' answer timeout.
QSqlDatabase openConnection(const QString &connectionName, const ConnectionSettings &settings);
// Points a connection not yet open at the settings' database (for one opened without the checks
// of openConnection, such as a test's connection of another thread).
void applyConnectionSettings(QSqlDatabase &db, const ConnectionSettings &settings);

// Opens DB_Zq and DBi_Zq on the same database.
void openMainConnections(const ConnectionSettings &settings);

// Points DBi_Zq at another database (the buffer) or back at the main one.
QSqlDatabase repointImportConnection(const ConnectionSettings &settings);

// Closes and forgets the named connection; safe when it does not exist.
void closeConnection(const QString &connectionName);

// Closes both main connections.
void closeMainConnections();

QSqlDatabase mainDatabase();
// The named connection; the main one where the name is empty.
QSqlDatabase connectionOrMain(const QString &connectionName);
QSqlDatabase importDatabase();

Backend backend(const QSqlDatabase &db);

} // namespace pellar
