#pragma once

#include <QString>

namespace pellar {

// The folders and database locations of this computer, read from the shared configuration
// at start and read by every part of the program that needs a folder.
struct AppConfig
{
    QString PathData; // data folder: local database, except.log
    QString PathMain; // program folder as configured
    QString PathFrm;  // report templates
    QString PathTemp;
    QString PathBufor;
    QString PathArch;
    QString PathArchZIP;
    QString PathTools;
    QString PathBackup;
    QString PathPoczta;
    QString GDBPath; // non-blank: the server back end
    QString GDBBuforPath;
    QString MainAlias;
    QString BufferAlias;
    QString ProgramFolder;  // folder of the running executable
    QString ConfigFileName; // the shared configuration file
    QString AdapterAddress; // this computer's adapter address: its section and its rows in CONF
    bool JointInstallation = false;
};

// The configuration in force; filled at start-up, empty before.
AppConfig &appConfig();

} // namespace pellar
