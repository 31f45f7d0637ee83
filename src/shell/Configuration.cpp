#include "shell/Configuration.h"

#include "common/AdapterAddress.h"
#include "common/Profile.h"
#include "platform/base/IniFile.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace pellar {

namespace {

const QString kJointSuffix = QStringLiteral("/JO");

QString withoutTrailingSeparator(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// Reads and writes one key after another in one section of a file read once, with the length
// limits of a profile value.
class SectionAccess
{
public:
    SectionAccess(IniFile &file, const QString &section) : m_file(file), m_section(section.left(TProfile::MaxLength)) {}
    // A section without a name (no adapter address) is never read or written, as in a profile.
    QString read(const QString &key) const
    {
        if (m_section.isEmpty())
            return {};
        return m_file.readString(m_section, key.left(TProfile::MaxLength)).left(TProfile::MaxLength);
    }
    void write(const QString &key, const QString &value)
    {
        if (!m_section.isEmpty())
            m_file.writeString(m_section, key.left(TProfile::MaxLength), value.left(TProfile::MaxLength));
    }

private:
    IniFile &m_file;
    QString m_section;
};

QString configFilePath(const QString &fileName)
{
    TProfile profile;
    profile.setFileName(fileName);
    return profile.resolvedFileName();
}

void writeComputerSection(const AppConfig &config, IniFile &file, const QString &section);

} // namespace

ConfigurationEnvironment systemConfigurationEnvironment()
{
    ConfigurationEnvironment environment;
    const QFileInfo program(QCoreApplication::applicationFilePath());
    environment.executableFileName = program.fileName();
    environment.programFolder = program.absolutePath();
    environment.adapterAddress = adapterAddress();
    return environment;
}

QString configurationKey(const QString &executableFileName)
{
    QString key = executableFileName;
    const qsizetype point = key.indexOf(u'.');
    if (point >= 0)
        key.remove(point, 10);
    return key;
}

bool readConfiguration(AppConfig &config, const ConfigurationEnvironment &environment, QString *reason)
{
    config = AppConfig{};
    config.AdapterAddress = environment.adapterAddress;
    config.ProgramFolder = withoutTrailingSeparator(environment.programFolder);

    // WIN.INI names the configuration file; the main program of a joint installation takes
    // the sibling's file.
    TProfile winIni;
    winIni.setSection(QStringLiteral("Halbrin"));
    const QString key = configurationKey(environment.executableFileName);
    if (key == QLatin1String("Pellar")) {
        winIni.setEntry(QStringLiteral("Ostrev"));
        config.ConfigFileName = winIni.text();
        config.JointInstallation = !config.ConfigFileName.isEmpty();
    }
    if (!config.JointInstallation) {
        winIni.setEntry(key);
        config.ConfigFileName = winIni.text();
    }
    if (config.ConfigFileName.isEmpty())
        return true;

    TProfile probe;
    probe.setFileName(config.ConfigFileName);
    const QFileInfo file(probe.resolvedFileName());
    if (!file.exists())
        return true; // nothing is created: the empty data folder stops the database opening
    if (!file.isFile() || !file.isReadable()) {
        if (reason)
            *reason = QStringLiteral("Nie można odczytać pliku konfiguracji %1: %2.")
                          .arg(file.filePath(), file.isDir()     ? QStringLiteral("w jego miejscu jest katalog")
                                                : !file.isFile() ? QStringLiteral("nie jest zwykłym plikiem")
                                                                 : QStringLiteral("brak uprawnień do odczytu"));
        return false;
    }
    // Text in some other form (UTF-16, a binary file) would read as a file without a data
    // folder and get the defaults appended to it; it is said and left as it is. The file is read
    // once for all the keys below.
    IniFile configFile(file.filePath());
    if (const QString problem = configFile.textProblem(); !problem.isEmpty()) {
        if (reason)
            *reason = problem;
        return false;
    }

    const bool ownSection =
        !SectionAccess(configFile, config.AdapterAddress).read(QStringLiteral("PathData")).isEmpty();
    const QString section = ownSection ? config.AdapterAddress
                                       : (config.JointInstallation ? kJointCommonSection : kCommonSection);
    SectionAccess ini(configFile, section);

    config.PathData = ini.read(QStringLiteral("PathData"));
    // A missing key gets its default written into the section read. Defaults built on an empty
    // data folder would point at the root of the file system and outlive a later fix of
    // PathData, so they are not written.
    auto folder = [&](const QString &name, const QString &base, const QString &suffix) {
        QString value = ini.read(name);
        if (value.isEmpty() && !base.isEmpty()) {
            ini.write(name, base + suffix);
            value = ini.read(name);
        }
        return value;
    };
    config.PathMain = folder(QStringLiteral("PathMain"), config.ProgramFolder, QString());
    config.PathFrm = folder(QStringLiteral("PathFrm"), config.PathData, QStringLiteral("/FRM"));
    config.PathTemp = folder(QStringLiteral("PathTemp"), config.PathData, QStringLiteral("/Temp"));
    config.PathBufor = folder(QStringLiteral("PathBufor"), config.PathData, QStringLiteral("/Bufor"));
    config.PathArch = folder(QStringLiteral("PathArch"), config.PathMain, QStringLiteral("/Arch"));
    config.PathArchZIP = folder(QStringLiteral("PathArchZIP"), config.PathMain, QStringLiteral("/ArchZIP"));
    config.PathTools = folder(QStringLiteral("PathTools"), config.PathMain, QStringLiteral("/Tools"));
    config.PathBackup = folder(QStringLiteral("PathBackup"), config.PathMain, QStringLiteral("/Backup"));
    config.PathPoczta = folder(QStringLiteral("PathPoczta"), config.PathMain, QStringLiteral("/Poczta"));
    if (config.JointInstallation) {
        config.PathTemp += kJointSuffix;
        config.PathBufor += kJointSuffix;
    }

    config.GDBPath = ini.read(QStringLiteral("GDBPath"));
    config.GDBBuforPath = ini.read(QStringLiteral("GDBBuforPath"));
    if (!isBlank(config.GDBPath)) {
        config.MainAlias = QStringLiteral("GDB_INTERBASE");
        config.BufferAlias = QStringLiteral("GDB_INTERBASE_b");
    }

    // A new computer gets its own section, filled from the common one. Without a data folder
    // there is nothing worth keeping: the computer falls back to the common section next time.
    if (!ownSection && !config.PathData.isEmpty())
        writeComputerSection(config, configFile, config.AdapterAddress);
    return true;
}

void writeComputerSection(const AppConfig &config, const QString &section)
{
    IniFile file(configFilePath(config.ConfigFileName));
    writeComputerSection(config, file, section);
}

namespace {

void writeComputerSection(const AppConfig &config, IniFile &file, const QString &section)
{
    // The section keeps the folders as configured; every start adds the joint suffix once.
    auto configured = [&config](const QString &folder) {
        if (config.JointInstallation && folder.endsWith(kJointSuffix))
            return folder.left(folder.size() - kJointSuffix.size());
        return folder;
    };
    SectionAccess ini(file, section);
    ini.write(QStringLiteral("PathData"), config.PathData);
    ini.write(QStringLiteral("PathMain"), config.PathMain);
    ini.write(QStringLiteral("PathFrm"), config.PathFrm);
    ini.write(QStringLiteral("PathTemp"), configured(config.PathTemp));
    ini.write(QStringLiteral("PathBufor"), configured(config.PathBufor));
    ini.write(QStringLiteral("PathArch"), config.PathArch);
    ini.write(QStringLiteral("PathTools"), config.PathTools);
    ini.write(QStringLiteral("PathArchZIP"), config.PathArchZIP);
    ini.write(QStringLiteral("PathBackup"), config.PathBackup);
    ini.write(QStringLiteral("PathPoczta"), config.PathPoczta);
    if (!isBlank(config.GDBPath)) {
        ini.write(QStringLiteral("GDBPath"), config.GDBPath);
        ini.write(QStringLiteral("GDBBuforPath"), config.GDBBuforPath);
    }
}

} // namespace

bool readBlokMies(const QString &configFileName, const QString &section)
{
    IniFile file(configFilePath(configFileName));
    SectionAccess ini(file, section);
    QString value = ini.read(QStringLiteral("BlokMies"));
    if (value.isEmpty()) {
        ini.write(QStringLiteral("BlokMies"), QStringLiteral("tak"));
        value = ini.read(QStringLiteral("BlokMies"));
    }
    return value != QLatin1String("nie");
}

void writeBlokMies(const QString &configFileName, const QString &section, bool locked)
{
    IniFile file(configFilePath(configFileName));
    SectionAccess(file, section).write(QStringLiteral("BlokMies"), locked ? QStringLiteral("tak") : QStringLiteral("nie"));
}

} // namespace pellar
