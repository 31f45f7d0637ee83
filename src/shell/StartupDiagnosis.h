#pragma once

// What stands in the way of the database when start-up cannot open it, said so that the operator
// can act: which file or folder, and whether it is missing, not writable or not a database.

#include "shell/AppConfig.h"

#include <QString>

namespace pellar {

/// The way out that follows every such reason.
inline const QString kConfigurationHint =
    QStringLiteral("Konfigurację (plik win.ini i plik konfiguracji z katalogami programu) zapisuje program "
                   "pellar-setup (w menu: „Instalator programu Pellar”): uruchom go ponownie i wskaż katalogi "
                   "albo popraw plik konfiguracji.");

/// The way out after a database file that is damaged: the configuration cannot mend it.
inline const QString kDamagedDatabaseHint =
    QStringLiteral("Odtwórz bazę danych z kopii zapasowej albo zwróć się do administratora.");

/// The way out after a database that another program kept busy past the program's wait.
inline const QString kBusyDatabaseHint = QStringLiteral(
    "Baza danych jest używana przez inny program. Spróbuj ponownie za chwilę; jeśli to się "
    "powtarza, zamknij inne programy korzystające z bazy danych albo zwróć się do administratora.");

/// Why the database cannot be opened and what the operator can do about it.
struct DatabaseProblem
{
    QString reason;
    QString hint = kConfigurationHint;
    bool isEmpty() const { return reason.isEmpty(); }
};

/// The first problem found with the configuration files and, on local tables, with the data and
/// buffer folders and their database files (missing, not writable, not ours, damaged, kept busy
/// by another program). Empty when none is found (a server that does not answer is the
/// connection's own error).
DatabaseProblem DatabaseOpenProblem(const AppConfig &config);

/// The way out after a server database that cannot be used: the keys that name it, which
/// pellar-setup does not write, and the server itself.
QString ServerDatabaseHint(const AppConfig &config);

/// The way out after a login the server refused: the keys that hold it, what they default to,
/// and the program's own server user.
QString ServerLoginHint(const AppConfig &config);

/// A warning when the configuration file holds a password and every user of the computer may
/// read it; empty otherwise.
QString ExposedPasswordText(const AppConfig &config);

/// A start-up stop's message with its reason and the hint on separate lines; the message alone
/// when there is no reason.
QString StopWithReason(const QString &stop, const DatabaseProblem &problem);
/// The same with a reason of the configuration.
QString StopWithReason(const QString &stop, const QString &reason);

} // namespace pellar
