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

/// The first problem found with the configuration files and, on local tables, with the data and
/// buffer folders and their database files. Empty when none is found (a server that does not
/// answer is the connection's own error).
QString DatabaseOpenProblem(const AppConfig &config);

/// A start-up stop's message with its reason and the hint on separate lines; the message alone
/// when there is no reason.
QString StopWithReason(const QString &stop, const QString &reason);

} // namespace pellar
