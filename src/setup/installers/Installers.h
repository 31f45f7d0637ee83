#pragma once

// The work of the two installers the setup program starts: the full installation creates the
// configured folders and puts the shipped printout templates in place; the upgrade refreshes
// the templates. Neither touches a database: the main program creates or upgrades it at start.

#include <QString>
#include <QStringList>

namespace pellar {

struct AppConfig;

/// The folders of the configuration, in the order they are created.
QStringList configuredFolders(const AppConfig &config);

/// Creates every configured folder with its parents. False with the message naming the first
/// that cannot be created.
bool createConfiguredFolders(const AppConfig &config, QString *error);

/// Puts every template file of sourceFolder into targetFolder (created when missing). A target
/// file that differs from the shipped one is kept as "<name>.bak" first; an equal one is left
/// alone. False with the message naming the file that failed; what was done stays.
bool installTemplates(const QString &sourceFolder, const QString &targetFolder, QString *error);

/// Reads the configuration the main program will read. False with the message when there is
/// none to install into.
bool readInstallationConfiguration(AppConfig &config, const QString &programFolder, QString *error);

} // namespace pellar
