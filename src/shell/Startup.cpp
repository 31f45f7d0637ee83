/*
 * Keeps one process-wide stopping flag that FatalStop checks and sets, so only the first fatal
 * stop shows its warning and throws. Also builds the version texts, which mark the back end with
 * "/i" or "/p".
 */
#include "shell/Startup.h"

#include "platform/base/Dialogs.h"
#include "platform/base/ProgramVersion.h"

#include <QLocale>

namespace pellar {

namespace {
bool g_stopping = false;

// An invalid date gives empty text, so the version line then reads "x ()".
QString shortDate(const QDate &date)
{
    return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString();
}
} // namespace

bool ProgramStopping()
{
    return g_stopping;
}

void setProgramStopping(bool stopping)
{
    g_stopping = stopping;
}

QString FatalStopText(const QString &message)
{
    return message + kFatalStopSuffix;
}

// The flag is set after the warning and before the throw. A later call returns without throwing,
// so callers cannot rely on FatalStop never returning.
void FatalStop(const QString &message)
{
    if (g_stopping)
        return;
    showWarning(FatalStopText(message), QStringLiteral("startup.fatalStop"));
    g_stopping = true;
    throw StartupStopped();
}

QString ProgramVersionText(bool serverBackEnd)
{
    return kProgramVersion + (serverBackEnd ? QStringLiteral("/i") : QStringLiteral("/p"));
}

// Gives "Wersja: <program>/p", a CR-LF, then "Wersja bazy: <version> (<date>)".
QString VersionLabelText(bool serverBackEnd, const QString &databaseVersion, const QDate &databaseVersionDate)
{
    return QStringLiteral("Wersja: ") + ProgramVersionText(serverBackEnd) + QStringLiteral("\r\n") +
           AboutVersionText(databaseVersion, databaseVersionDate).prepend(QStringLiteral("Wersja bazy: "));
}

QString AboutVersionText(const QString &databaseVersion, const QDate &databaseVersionDate)
{
    return databaseVersion + QStringLiteral(" (") + shortDate(databaseVersionDate) + QStringLiteral(")");
}

} // namespace pellar
