/*
 * Turns exceptions and reported errors into text blocks appended to the error log, and shows them
 * to the operator. Describe reads an exception into ExceptionDetails, using the database error
 * reader when one is set. ExceptionReportText or LogErrorReportText then lay out the report from
 * the window names, the registered data modules and the active control line that the installed
 * WindowProbe supplies. WriteLog wraps that report in a LogBlock of machine figures and writes it
 * in one write. HandleException, LogError, LogFailureDetail and the terminate handler all follow
 * this path, sharing the reader, probe, module list and terminate owner held in function-local
 * statics.
 */
#include "shell/AppException.h"

#include "platform/base/Dialogs.h"
#include "platform/base/SharedFolder.h"
#include "platform/data/Database.h"
#include "shell/AppConfig.h"
#include "shell/FolderHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QStorageInfo>
#include <QSysInfo>

#include <cstdlib>

namespace pellar {

namespace {

const QString kErrorTitle = QStringLiteral("BŁĄD");
const QString kSeparator = QStringLiteral("--------------------");

// Function-local statics are built on first use and shared by every TAppException, so a setter
// called before any handler exists still takes effect.
TAppException::DatabaseErrorReader &databaseErrorReader()
{
    static TAppException::DatabaseErrorReader reader;
    return reader;
}

QList<QPointer<QObject>> &dataModules()
{
    static QList<QPointer<QObject>> modules;
    return modules;
}

// Holds the instance that last called InstallTerminateHandler; its destructor clears it, so
// onTerminate and LogFailureDetail do not reach a destroyed handler.
TAppException *&terminateHandlerOwner()
{
    static TAppException *owner = nullptr;
    return owner;
}

// The terminate handler in place before InstallTerminateHandler, called by onTerminate after
// logging.
std::terminate_handler &previousTerminate()
{
    static std::terminate_handler previous = nullptr;
    return previous;
}

WindowProbe &windowProbe()
{
    static WindowProbe probe;
    return probe;
}

} // namespace

QString LogNameOf(const QObject *object)
{
    if (!object)
        return {};
    const QString name = object->objectName();
    // An object without a name is logged by its class, e.g. an unnamed QDialog as "QDialog".
    return name.isEmpty() ? QString::fromLatin1(object->metaObject()->className()) : name;
}

namespace {

QString listLine(const QString &head, const QStringList &names)
{
    // Example: head "Created forms:" with names A and B gives "Created forms: A, B"; with no names
    // the head stands alone, without a trailing space.
    return names.isEmpty() ? head : head + QLatin1Char(' ') + names.join(QStringLiteral(", "));
}

// /proc/meminfo values in bytes; 0 when missing.
qint64 memInfo(const QByteArray &meminfo, const char *key)
{
    // The colon keeps a key from matching a longer key with the same prefix; "MemTotal:  16384000
    // kB" gives 16384000 * 1024 bytes.
    const QByteArray wanted = QByteArray(key) + ':';
    for (const QByteArray &line : meminfo.split('\n')) {
        if (line.startsWith(wanted)) {
            const QList<QByteArray> parts = line.mid(wanted.size()).simplified().split(' ');
            // simplified() collapses the padding so the first part is the number; text that is not
            // a number gives 0.
            return parts.isEmpty() ? 0 : parts.first().toLongLong() * 1024;
        }
    }
    return 0;
}

double megabytes(qint64 bytes)
{
    // 1048576 is 1024 * 1024, so 1572864 bytes give 1.5.
    return double(bytes) / 1048576.0;
}

QString programFolder()
{
    const QString configured = appConfig().ProgramFolder;
    // An empty configured program folder falls back to the executable's own folder.
    return configured.isEmpty() ? QCoreApplication::applicationDirPath() : configured;
}

// Rethrows to read what() from a standard exception; any other exception gets a fixed Polish text,
// and a null pointer gives an empty string.
QString exceptionMessage(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Nieznany wyjątek");
    }
}

} // namespace

SystemInfo CurrentSystemInfo()
{
    SystemInfo info;
    info.platformName = QSysInfo::kernelType();
    // Capitalises the kernel type, e.g. "linux" becomes "Linux".
    if (!info.platformName.isEmpty())
        info.platformName[0] = info.platformName[0].toUpper();
    const QStringList version = QSysInfo::kernelVersion().split(QLatin1Char('.'));
    info.majorVersion = version.value(0).toInt();
    info.minorVersion = version.value(1).toInt();
    info.build = version.mid(2).join(QLatin1Char('.'));
    info.servicePack = QSysInfo::prettyProductName();

    QFile meminfo(QStringLiteral("/proc/meminfo"));
    // When /proc/meminfo cannot be opened, the memory figures stay 0.
    if (meminfo.open(QIODevice::ReadOnly)) {
        const QByteArray text = meminfo.readAll();
        info.ramAvailableMb = megabytes(memInfo(text, "MemAvailable"));
        info.ramTotalMb = megabytes(memInfo(text, "MemTotal"));
        info.swapAvailableMb = megabytes(memInfo(text, "SwapFree"));
    }
    // Free space is measured on the volume of the current directory, not the log's folder; an
    // invalid volume gives 0.
    const QStorageInfo disk(QDir::currentPath());
    info.diskFreeMb = disk.isValid() ? megabytes(disk.bytesAvailable()) : 0;
    return info;
}

QString BuildLogBlock(const LogBlock &block)
{
    const SystemInfo &s = block.system;
    QStringList lines;
    // The leading empty line, once joined with CR LF, sets each block off from the previous one by
    // a blank line.
    lines << QString();
    lines << block.when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    lines << QStringLiteral("O/S: %1 ver. %2.%3 build %4 %5")
                 .arg(s.platformName.isEmpty() ? QStringLiteral("???") : s.platformName)
                 .arg(s.majorVersion)
                 .arg(s.minorVersion)
                 .arg(s.build, s.servicePack);
    lines << QString::asprintf("RAM: %.1f MB/%.1f MB", s.ramAvailableMb, s.ramTotalMb);
    lines << QString::asprintf("SWAP: %.1f MB", s.swapAvailableMb);
    lines << QString::asprintf("HDD: %.1f MB", s.diskFreeMb);
    lines << QString();
    lines << QStringLiteral("Program: ") + block.program;
    if (!block.comment.isEmpty())
        lines << QStringLiteral("Info: ") + block.comment;
    if (!block.user.isEmpty())
        lines << QStringLiteral("User: ") + block.user;
    // CR LF is replaced before lone CR so it does not become two breaks; after the split, join
    // gives every report line CR LF.
    QString report = block.reportText;
    report.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines << report.split(QLatin1Char('\n'));
    lines << kSeparator;
    // The trailing CR LF ends the separator line, so the next block starts on a fresh line.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString ExceptionReportText(const QStringList &forms, const QStringList &modules, const QString &activeLine,
                            const ExceptionDetails &error)
{
    QStringList lines;
    lines << listLine(QStringLiteral("Created forms:"), forms);
    lines << listLine(QStringLiteral("Created modules:"), modules);
    // Without an active control line two empty lines are written instead of one, so the Error line
    // keeps its place either way.
    if (!activeLine.isEmpty())
        lines << activeLine << QString();
    else
        lines << QString() << QString();
    lines << QStringLiteral("Error: ") + error.logMessage;
    // Only errors recognised by the database reader get the code line, since only the reader fills
    // errorCode.
    if (error.databaseError)
        lines << QStringLiteral("Error code: ") + error.errorCode;
    return lines.join(QLatin1Char('\n'));
}

QString LogErrorReportText(const QStringList &forms, const QStringList &modules, const QString &activeLine,
                           const QString &info, const QString &message, const QString &procedure,
                           const ExceptionDetails *handled)
{
    QStringList lines;
    lines << listLine(QStringLiteral("Created forms:"), forms);
    lines << listLine(QStringLiteral("Created modules:"), modules);
    if (!activeLine.isEmpty())
        lines << activeLine;
    if (!procedure.isEmpty())
        lines << QStringLiteral("Procedure/function: ") + procedure;
    if (!info.isEmpty())
        lines << info;
    if (!message.isEmpty())
        lines << QString() << QStringLiteral("Message: ") + message;
    // The handled exception's Error line is always set off by one empty line: the message brings
    // its own, otherwise one is added here.
    if (handled) {
        if (message.isEmpty())
            lines << QString();
        lines << QStringLiteral("Error: ") + handled->logMessage;
        if (handled->databaseError)
            lines << QStringLiteral("Error code: ") + handled->errorCode;
    }
    return lines.join(QLatin1Char('\n'));
}

bool IsSkippedSender(const QObject *sender)
{
    // With no probe installed, no sender is skipped.
    return windowProbe().isSkippedSender && windowProbe().isSkippedSender(sender);
}

void RegisterDataModule(QObject *module)
{
    if (!module)
        return;
    QList<QPointer<QObject>> &modules = dataModules();
    // Drops pointers cleared by destroyed modules before the duplicate check; a module registered
    // twice is listed once.
    modules.removeAll(nullptr);
    if (!modules.contains(module))
        modules.append(module);
}

QStringList DataModuleNames()
{
    QStringList names;
    // Modules destroyed since registration have null pointers here and are left out.
    for (const QPointer<QObject> &module : std::as_const(dataModules())) {
        if (module)
            names.append(LogNameOf(module));
    }
    return names;
}

QStringList WindowNames()
{
    return windowProbe().windowNames ? windowProbe().windowNames() : QStringList();
}

QString ActiveControlNow()
{
    return windowProbe().activeControlLine ? windowProbe().activeControlLine() : QString();
}

void setWindowProbe(WindowProbe probe)
{
    windowProbe() = std::move(probe);
}

TAppException::TAppException() = default;

TAppException::~TAppException()
{
    // Clears the owner only when it is this instance, so destroying another one, such as the local
    // in LogFailureDetail, keeps the installed handler.
    if (terminateHandlerOwner() == this)
        terminateHandlerOwner() = nullptr;
}

void TAppException::PointAtDataFolder()
{
    const QString data = appConfig().PathData;
    // With an empty PathData the bare file name is kept; having no '/', WriteLog moves it to the
    // program folder.
    setErrorLog(data.isEmpty() ? defaultLogName() : AddBackslash(data) + defaultLogName());
}

ExceptionDetails TAppException::Describe(std::exception_ptr error)
{
    ExceptionDetails details;
    details.message = exceptionMessage(error);
    details.logMessage = details.message;
    if (!error)
        return details;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        // The reader works on a copy, so a reader that fills fields and then returns false leaves
        // details as they were.
        ExceptionDetails read = details;
        if (databaseErrorReader() && databaseErrorReader()(e, read)) {
            read.databaseError = true;
            return read;
        }
        // The operator sees the Polish sentence; the log keeps the driver's text too. The
        // "Error code: " line needs the engine's code, which only a reader can supply.
        if (const auto *database = dynamic_cast<const DatabaseError *>(&e)) {
            details.message = database->operatorMessage();
            details.logMessage = database->logText();
        }
    } catch (...) {
    }
    return details;
}

void TAppException::setDatabaseErrorReader(DatabaseErrorReader reader)
{
    databaseErrorReader() = std::move(reader);
}

bool TAppException::WriteLog(const QString &reportText, QString *failure)
{
    const QFileInfo log(m_errorLog);
    // A name without '/' counts as having no folder. Such a name, or one whose folder is not a
    // directory, is moved to the program folder, and m_errorLog keeps the new path for later
    // writes.
    const bool hasFolder = m_errorLog.contains(QLatin1Char('/'));
    if (!hasFolder || !QFileInfo(log.path()).isDir())
        m_errorLog = AddBackslash(programFolder()) + log.fileName();

    LogBlock block;
    block.when = QDateTime::currentDateTime();
    block.system = CurrentSystemInfo();
    block.program = QCoreApplication::applicationFilePath();
    block.comment = m_comment;
    block.user = m_userName;
    block.reportText = reportText;
    const QByteArray bytes = BuildLogBlock(block).toUtf8();

    // One open, one write, one close per block: the file is shared by every computer.
    QFile file;
    QString reason;
    // A write shorter than the block counts as failed, with the file's error text; success is
    // judged only by reason staying empty.
    if (openSharedLog(file, m_errorLog, &reason)) {
        if (file.write(bytes) != bytes.size())
            reason = file.errorString();
        file.close();
    }
    if (reason.isEmpty())
        return true;
    if (failure)
        *failure = reason;
    return false;
}

void TAppException::HandleException(QObject *sender, std::exception_ptr error)
{
    const ExceptionDetails details = Describe(error);
    // An inactive handler or a skipped sender goes straight to the error box. A failed write shows
    // one box with the report, log path and reason, and returns without the usual box.
    if (m_active && !IsSkippedSender(sender)) {
        const QString report = ExceptionReportText(
            WindowNames(), DataModuleNames(),
            ActiveControlNow(), details);
        QString failure;
        if (!WriteLog(report, &failure)) {
            Message box;
            box.id = QStringLiteral("AppException.LogFailed");
            box.kind = MessageKind::Error;
            box.title = kErrorTitle;
            box.text =
                QStringLiteral("Wystąpił błąd: \n") + report +
                QStringLiteral("\n\nUwaga: nie powiodła się próba zapisu treści tego błędu do pliku: \n") +
                m_errorLog + QStringLiteral("\n\nz powodu błędu: \n") + failure;
            dialogs().show(box);
            return;
        }
    }
    showError(details.message, QStringLiteral("AppException.Error"));
}

bool TAppException::Guard(QObject *receiver, const std::function<bool()> &deliver)
{
    try {
        return deliver();
    } catch (const std::exception &) {
        // current_exception inside the catch captures the exception so Describe can rethrow it.
        HandleException(receiver, std::current_exception());
        return false;
    }
}

void TAppException::LogError(const QString &info, const QString &message, const QString &procedure)
{
    if (m_active) {
        // Non-null only when called while a catch block is active, so only then is the handled
        // exception added to the report.
        const std::exception_ptr current = std::current_exception();
        ExceptionDetails handled;
        if (current)
            handled = Describe(current);
        const QString report =
            LogErrorReportText(WindowNames(), DataModuleNames(),
                               ActiveControlNow(),
                               info, message, procedure, current ? &handled : nullptr);
        QString failure;
        if (!WriteLog(report, &failure)) {
            Message box;
            box.id = QStringLiteral("AppException.LogFailed");
            box.kind = MessageKind::Error;
            box.title = kErrorTitle;
            box.text = QStringLiteral("Uwaga: nie powiodła się próba zapisu treści wyjątku/błędu") +
                       (message.isEmpty() ? QStringLiteral(" ")
                                          : QStringLiteral(": \n") + message + QStringLiteral("\n\n")) +
                       QStringLiteral("do pliku: \n") + m_errorLog +
                       QStringLiteral("\n\nz powodu błędu: \n") + failure;
            dialogs().show(box);
            return;
        }
    }
    // Reached after a successful write or when inactive; an empty message shows nothing.
    if (!message.isEmpty()) {
        Message box;
        box.id = QStringLiteral("AppException.LogError");
        box.kind = MessageKind::Error;
        box.title = kErrorTitle;
        box.text = message;
        dialogs().show(box);
    }
}

void LogFailureDetail(const QString &procedure, const QString &message, const QString &detail)
{
    // When no handler is installed, a local instance pointed at the data folder is used; it is
    // active by default and its destructor leaves the owner alone.
    TAppException dataFolderLog;
    TAppException *log = terminateHandlerOwner();
    if (!log) {
        dataFolderLog.PointAtDataFolder();
        log = &dataFolderLog;
    }
    // The write's result is ignored: a failure shows nothing, since the caller shows its own
    // message.
    if (log->Active())
        log->WriteLog(LogErrorReportText(WindowNames(), DataModuleNames(), ActiveControlNow(), detail, message,
                                         procedure, nullptr));
}

void TAppException::InstallTerminateHandler()
{
    terminateHandlerOwner() = this;
    // A second install returns onTerminate itself; the earlier saved handler is then kept, so
    // onTerminate never chains to itself.
    const std::terminate_handler previous = std::set_terminate(&TAppException::onTerminate);
    if (previous != &TAppException::onTerminate)
        previousTerminate() = previous;
}

void TAppException::onTerminate()
{
    // running stops a second pass from logging again, e.g. when logging itself ends in terminate;
    // chaining and abort still run.
    static bool running = false;
    TAppException *owner = terminateHandlerOwner();
    if (owner && owner->m_active && !running) {
        running = true;
        try {
            ExceptionDetails details = Describe(std::current_exception());
            // With no active exception (terminate called directly), Describe gives empty text, so
            // the log names std::terminate instead.
            if (!std::current_exception())
                details.logMessage = QStringLiteral("std::terminate");
            owner->WriteLog(ExceptionReportText(WindowNames(), DataModuleNames(), QString(), details));
        } catch (...) {
        }
    }
    if (previousTerminate())
        previousTerminate()();
    // Reached when the previous handler returns or none was saved, so the program always ends
    // here.
    std::abort();
}

} // namespace pellar
