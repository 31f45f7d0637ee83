#pragma once

#include "shell/AppConfig.h"

#include <QString>

namespace pellar {

/// The start-up stop when the configuration cannot be read.
inline const QString kConfigurationReadError = QStringLiteral("Błąd w odczycie konfiguracji systemu.");

/// Sections of the shared configuration file.
inline const QString kCommonSection = QStringLiteral("configZq");
inline const QString kJointCommonSection = QStringLiteral("ConfigOstrev");
inline const QString kIncomeParamsSection = QStringLiteral("Par D");
inline const QString kExpenditureParamsSection = QStringLiteral("Par W");

/// What reading the configuration takes from the running program; tests give their own.
struct ConfigurationEnvironment
{
    QString executableFileName; // file name of the running program, folder excluded
    QString programFolder;      // its folder
    QString adapterAddress;     // names this computer's section
};

/// The running program's environment.
ConfigurationEnvironment systemConfigurationEnvironment();

/// The WIN.INI key (section "Halbrin") that names the configuration file of a program of that
/// file name: the name less its extension ("WomZq.exe" and "WomZq" both give "WomZq").
QString configurationKey(const QString &executableFileName);

/// Reads this computer's folders and server databases from the shared configuration file named
/// in WIN.INI, writes the defaults of missing folder keys back into the section read, and gives
/// a new computer a section of its own. A missing WIN.INI key or configuration file leaves every
/// folder empty. False (with the reason) when the file is there but cannot be read or is not a
/// text file, which is then left untouched; start-up then stops with kConfigurationReadError.
bool readConfiguration(AppConfig &config, const ConfigurationEnvironment &environment,
                       QString *reason = nullptr);

/// Writes the folder keys, and the server keys when GDBPath is not blank, from config into the
/// given section of config.ConfigFileName. The folders are written as configured: without the
/// "/JO" that a joint installation adds in memory.
void writeComputerSection(const AppConfig &config, const QString &section);

/// Key BlokMies of "Par D" or "Par W": true (the months are locked) unless it is exactly "nie".
/// A missing value is written as "tak".
bool readBlokMies(const QString &configFileName, const QString &section);
/// Sets BlokMies to "tak" (locked) or "nie".
void writeBlokMies(const QString &configFileName, const QString &section, bool locked);

} // namespace pellar
