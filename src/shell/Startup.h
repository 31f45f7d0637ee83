#pragma once

// The start-up's fatal stop, the program's version texts and the shut-down question. Every
// start-up step that cannot go on ends here, so the operator sees one message and the program
// ends without entering its event loop.

#include <QDate>
#include <QString>

#include <exception>

namespace pellar {

/// Appended to every fatal stop's message (with its leading blank).
inline const QString kFatalStopSuffix = QStringLiteral(" Program zakończy teraz pracę!");
inline const QString kNoFirstPeriodStop = QStringLiteral("Nie zainicjalizowano pierwszego okresu sprawozdawczego!");
inline const QString kLoginCancelledStop = QStringLiteral("Rezygnacja z użytkowania programu.");
/// Our own text when the data or buffer folder cannot serve the database (left open by the design).
inline const QString kFoldersUnusableStop =
    QStringLiteral("Nie można korzystać z katalogu danych lub katalogu bufora wskazanego w konfiguracji.");
inline const QString kExitQuestion = QStringLiteral("Koniec programu ?");

/// The application's title and the main window's caption.
inline const QString kApplicationTitle = QStringLiteral("Pellar");
/// The class name that finds a running instance.
inline const QString kMainWindowClassName = QStringLiteral("Halbrin Pellar");

/// Thrown by FatalStop to abandon the start-up; whoever runs the start-up catches it.
class StartupStopped : public std::exception
{
public:
    const char *what() const noexcept override { return "Start-up stopped"; }
};

/// Set false when the main window's creation begins, true by FatalStop.
bool ProgramStopping();
void setProgramStopping(bool stopping);

/// The text a fatal stop shows: the message followed by kFatalStopSuffix.
QString FatalStopText(const QString &message);

/// Shows the message once as a warning, sets ProgramStopping and throws StartupStopped. After a
/// first stop it does nothing and returns (a later stop's message is never shown).
void FatalStop(const QString &message);

/// "3.0.1/i" on the server back end, "3.0.1/p" on local tables.
QString ProgramVersionText(bool serverBackEnd);

/// The version label of the main window: program version, database version and its date.
QString VersionLabelText(bool serverBackEnd, const QString &databaseVersion, const QDate &databaseVersionDate);

/// The about box's version line: database version and date.
QString AboutVersionText(const QString &databaseVersion, const QDate &databaseVersionDate);

} // namespace pellar
