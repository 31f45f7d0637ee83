#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class QObject;

namespace pellar {

// Operating system and machine figures written at the head of each log block.
struct SystemInfo
{
    QString platformName; // "Linux"
    int majorVersion = 0;
    int minorVersion = 0;
    QString build;
    QString servicePack; // the distribution's name
    double ramAvailableMb = 0;
    double ramTotalMb = 0;
    double swapAvailableMb = 0;
    double diskFreeMb = 0;
};
SystemInfo CurrentSystemInfo();

// One block of except.log.
struct LogBlock
{
    QDateTime when;
    SystemInfo system;
    QString program;    // full path of the running executable
    QString comment;    // "Info: " line, left out when empty
    QString user;       // "User: " line, left out when empty
    QString reportText; // may hold line breaks
};
// The block as written: every line ending in CR LF, the last one 20 hyphens.
QString BuildLogBlock(const LogBlock &block);

// What the log and the error box say of an exception.
struct ExceptionDetails
{
    QString message;    // shown to the operator
    QString logMessage; // written after "Error: "
    bool databaseError = false;
    QString errorCode; // the database engine's code, for a database error
};

// The report text of an exception that reached the event loop.
QString ExceptionReportText(const QStringList &forms, const QStringList &modules, const QString &activeLine,
                            const ExceptionDetails &error);
// The report text of LogError; handled is the exception being handled, if any.
QString LogErrorReportText(const QStringList &forms, const QStringList &modules, const QString &activeLine,
                           const QString &info, const QString &message, const QString &procedure,
                           const ExceptionDetails *handled);

// What the log says of the windows. The windows' library installs it
// (shell/ui/AppExceptionWindows.h); without one the log names no window.
struct WindowProbe
{
    std::function<QStringList()> windowNames;
    std::function<QString()> activeControlLine;
    std::function<bool(const QObject *sender)> isSkippedSender;
};
void setWindowProbe(WindowProbe probe);
// The name a log gives an object: its object name, else its class.
QString LogNameOf(const QObject *object);

// Senders that report their own errors (grids, in-place and data-aware editors): not logged.
bool IsSkippedSender(const QObject *sender);

// Data modules name themselves in the log while they exist.
void RegisterDataModule(QObject *module);
QStringList DataModuleNames();
// Names of the existing windows, for the log.
QStringList WindowNames();
// The active control line of the window in focus (ActiveControlLine), or empty.
QString ActiveControlNow();

// For code that shows its own Polish message: writes the technical detail (a driver's or a
// library's text, maybe English) into except.log through the program's handler, or the data
// folder's log when none runs. The operator sees the message only.
void LogFailureDetail(const QString &procedure, const QString &message, const QString &detail);

// The program-wide handler of exceptions that reach the event loop, and the error log
// "except.log". Each report is one block appended to the log in a single write, so that the
// computers sharing the data folder do not interleave their reports.
class TAppException
{
public:
    TAppException();
    ~TAppException();
    TAppException(const TAppException &) = delete;
    TAppException &operator=(const TAppException &) = delete;

    const QString &ErrorLog() const { return m_errorLog; }
    void setErrorLog(const QString &path) { m_errorLog = path.isEmpty() ? defaultLogName() : path; }
    // The log in the data folder of the configuration.
    void PointAtDataFolder();
    const QString &UserName() const { return m_userName; }
    void setUserName(const QString &name) { m_userName = name; }
    const QString &Comment() const { return m_comment; }
    void setComment(const QString &comment) { m_comment = comment; }
    // Reports are written only while true; exceptions are shown either way.
    bool Active() const { return m_active; }
    void setActive(bool active) { m_active = active; }

    // Logs (unless the sender is skipped) and shows the exception.
    void HandleException(QObject *sender, std::exception_ptr error);
    // Runs one delivery of an event: an exception of the standard kind is handled here and
    // false returned; any other passes on unchanged.
    bool Guard(QObject *receiver, const std::function<bool()> &deliver);
    // For code that catches an error itself: logs what is given (and the exception being
    // handled, when called inside a catch block), then shows the message titled "BŁĄD".
    void LogError(const QString &info, const QString &message, const QString &procedure);
    // Appends one block with the report text. When the log's folder does not exist the log
    // moves to the program folder for good. False with the reason when the write failed.
    bool WriteLog(const QString &reportText, QString *failure = nullptr);

    // Reads an exception; database errors are recognised through the reader, when set.
    static ExceptionDetails Describe(std::exception_ptr error);
    using DatabaseErrorReader = std::function<bool(const std::exception &, ExceptionDetails &)>;
    static void setDatabaseErrorReader(DatabaseErrorReader reader);

    // Logs an exception that ends the program (std::terminate) through this handler.
    void InstallTerminateHandler();

    static QString defaultLogName() { return QStringLiteral("except.log"); }

private:
    static void onTerminate();

    QString m_errorLog = defaultLogName();
    QString m_userName;
    QString m_comment;
    bool m_active = true;
};

} // namespace pellar
