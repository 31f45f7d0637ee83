#pragma once

// Running the peer programs (Info-ZIP, Python's dBASE modules, aiosmtpd) from the exchange tests.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace pellar::test {

struct ToolResult
{
    bool started = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end with stdin closed; "setsid" in front detaches it from the terminal,
// so a program that would ask for a password fails instead of waiting.
inline ToolResult runTool(const QString &program, const QStringList &args, const QString &workDir = {},
                          int timeoutMs = 120000)
{
    ToolResult result;
    QProcess process;
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(program, args);
    result.started = process.waitForStarted(10000);
    if (!result.started)
        return result;
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Debian's interpreter, which has python3-dbf, python3-dbfread and python3-aiosmtpd.
inline QString systemPython()
{
    return QStringLiteral("/usr/bin/python3");
}

inline ToolResult runPython(const QString &code, const QStringList &args = {}, const QString &workDir = {})
{
    return runTool(systemPython(), QStringList{QStringLiteral("-c"), code} + args, workDir);
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

} // namespace pellar::test
