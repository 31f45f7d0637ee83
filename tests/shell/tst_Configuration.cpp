/*
 * Checks how the start finds and completes its configuration. WIN.INI under XDG_CONFIG_HOME maps
 * the executable's key to an INI file. readConfiguration fills AppConfig from the computer's own
 * section, named by its adapter address, or from the common section on a computer that has none
 * yet. In that case it appends the missing derived paths and writes the computer's section. The
 * fixture redirects XDG_CONFIG_HOME to a temporary folder and restores it afterwards. The later
 * tests pin down byte-identical files, line breaks, code pages, file modes, and a single opening
 * of the file.
 */
#include "shell/Configuration.h"

#include "platform/base/IniFile.h"
#include "shell/StartupDiagnosis.h"
#include "support/ScopedUmask.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

using namespace pellar;

namespace {

// Used as the computer's section name. OwnSectionGetsOnlyItsMissingKey writes it in lower case and
// the section is still found, so section names match regardless of case.
const QString kAddress = QStringLiteral("0A1B2C3D4E5F");

// A temporary XDG_CONFIG_HOME with WIN.INI in it, and a shared configuration file beside it.
class ConfigurationTest : public ::testing::Test
{
protected:
    // XDG_CONFIG_HOME is redirected before any read, so WIN.INI is looked up inside the temporary
    // folder. The program folder has a trailing slash, which ProgramFolder no longer has after
    // reading (/opt/pellar).
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // qgetenv gives a null array for an unset variable, which TearDown uses to choose between
        // unsetting and restoring.
        m_oldXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
        m_config = m_dir.filePath(QStringLiteral("WomZq.ini"));
        m_environment.executableFileName = QStringLiteral("WomZq");
        m_environment.programFolder = QStringLiteral("/opt/pellar/");
        m_environment.adapterAddress = kAddress;
    }
    void TearDown() override
    {
        if (m_oldXdg.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldXdg);
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Returns an empty array for a file that cannot be opened, so a missing file compares as
    // empty.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Writes WIN.INI with an empty Windows section and the given lines under Halbrin, where each
    // executable's key names its configuration file.
    void writeWinIni(const QByteArray &halbrinKeys) const
    {
        writeFile(winIniPath(), "[Windows]\nload=\n\n[Halbrin]\n" + halbrinKeys);
    }
    // Reads into a fresh AppConfig and checks the result against expectOk, printing the reason on
    // a mismatch. The config is returned even when reading failed.
    AppConfig read(bool expectOk = true) const
    {
        AppConfig config;
        QString reason;
        EXPECT_EQ(readConfiguration(config, m_environment, &reason), expectOk) << qPrintable(reason);
        return config;
    }

    QTemporaryDir m_dir;
    QByteArray m_oldXdg;
    QString m_config;
    ConfigurationEnvironment m_environment;
};

} // namespace

// On a new computer the common section supplies PathData, and PathMain defaults to the program
// folder. FRM, Temp and Bufor are built on the data folder, and Arch, ArchZIP, Tools, Backup and
// Poczta on PathMain. All of them are appended to the common section and copied into a new section
// named by the adapter address.
TEST_F(ConfigurationTest, NewComputerIsConfiguredFromCommonSection)
{
    writeWinIni("WomZq=" + m_config.toUtf8() + "\n");
    writeFile(m_config, "[configZq]\nUWAGA=DANE MODYFIKOWAĆ\nPathData=/srv/dane\n");

    const AppConfig config = read();
    EXPECT_EQ(config.ConfigFileName, m_config);
    EXPECT_FALSE(config.JointInstallation);
    EXPECT_EQ(config.ProgramFolder, QStringLiteral("/opt/pellar"));
    EXPECT_EQ(config.AdapterAddress, kAddress);
    EXPECT_EQ(config.PathData, QStringLiteral("/srv/dane"));
    EXPECT_EQ(config.PathMain, QStringLiteral("/opt/pellar"));
    EXPECT_EQ(config.PathFrm, QStringLiteral("/srv/dane/FRM"));
    EXPECT_EQ(config.PathTemp, QStringLiteral("/srv/dane/Temp"));
    EXPECT_EQ(config.PathBufor, QStringLiteral("/srv/dane/Bufor"));
    EXPECT_EQ(config.PathArch, QStringLiteral("/opt/pellar/Arch"));
    EXPECT_EQ(config.PathArchZIP, QStringLiteral("/opt/pellar/ArchZIP"));
    EXPECT_EQ(config.PathTools, QStringLiteral("/opt/pellar/Tools"));
    EXPECT_EQ(config.PathBackup, QStringLiteral("/opt/pellar/Backup"));
    EXPECT_EQ(config.PathPoczta, QStringLiteral("/opt/pellar/Poczta"));
    EXPECT_TRUE(config.GDBPath.isEmpty());
    EXPECT_TRUE(config.MainAlias.isEmpty());

    // The common section keeps its UWAGA line and gains the missing keys. The computer's section
    // follows after one blank line and holds paths only.
    const QByteArray expected = "[configZq]\nUWAGA=DANE MODYFIKOWAĆ\nPathData=/srv/dane\n"
                                "PathMain=/opt/pellar\nPathFrm=/srv/dane/FRM\nPathTemp=/srv/dane/Temp\n"
                                "PathBufor=/srv/dane/Bufor\nPathArch=/opt/pellar/Arch\n"
                                "PathArchZIP=/opt/pellar/ArchZIP\nPathTools=/opt/pellar/Tools\n"
                                "PathBackup=/opt/pellar/Backup\nPathPoczta=/opt/pellar/Poczta\n"
                                "\n[0A1B2C3D4E5F]\nPathData=/srv/dane\nPathMain=/opt/pellar\n"
                                "PathFrm=/srv/dane/FRM\nPathTemp=/srv/dane/Temp\nPathBufor=/srv/dane/Bufor\n"
                                "PathArch=/opt/pellar/Arch\nPathTools=/opt/pellar/Tools\n"
                                "PathArchZIP=/opt/pellar/ArchZIP\nPathBackup=/opt/pellar/Backup\n"
                                "PathPoczta=/opt/pellar/Poczta\n";
    EXPECT_EQ(readFile(m_config), expected);

    // The next start reads the computer's own section and writes nothing.
    const AppConfig again = read();
    EXPECT_EQ(readFile(m_config), expected);
    EXPECT_EQ(again.PathFrm, config.PathFrm);
    EXPECT_EQ(again.PathPoczta, config.PathPoczta);

    // From now on the computer's section is independent of the common one.
    IniFile(m_config).writeString(kCommonSection, QStringLiteral("PathData"), QStringLiteral("/elsewhere"));
    EXPECT_EQ(read().PathData, QStringLiteral("/srv/dane"));
}

// An own section that lacks only PathFrm gets just that key. It is derived from its own PathData
// (/own/FRM, not /common/FRM) and appended with the file's CR LF break, and the common section is
// left as it was.
TEST_F(ConfigurationTest, OwnSectionGetsOnlyItsMissingKey)
{
    writeWinIni("WomZq=" + m_config.toUtf8() + "\n");
    const QByteArray common = "[configZq]\r\nPathData=/common\r\n\r\n";
    const QByteArray own =
        "[0a1b2c3d4e5f]\r\nPathData=/own\r\nPathMain=/m\r\nPathTemp=/t\r\nPathBufor=/b\r\n"
        "PathArch=/a\r\nPathArchZIP=/z\r\nPathTools=/x\r\nPathBackup=/k\r\nPathPoczta=/p\r\n";
    writeFile(m_config, common + own);

    const AppConfig config = read();
    EXPECT_EQ(config.PathData, QStringLiteral("/own"));
    EXPECT_EQ(config.PathFrm, QStringLiteral("/own/FRM"));
    EXPECT_EQ(config.PathTemp, QStringLiteral("/t"));
    EXPECT_EQ(readFile(m_config), common + own + "PathFrm=/own/FRM\r\n");
}

// A file in which every key is present is not rewritten, so comments, spaces around the equals
// sign and other sections survive. The trailing space after GDBPath is trimmed on reading. A
// non-blank GDBPath sets both the main and the buffer alias.
TEST_F(ConfigurationTest, CompleteFileStaysByteIdentical)
{
    writeWinIni("WomZq=" + m_config.toUtf8() + "\n");
    const QByteArray bytes =
        "; uwagi\r\n[configZq]\r\nPathData = /x\r\n\r\n[0A1B2C3D4E5F]\r\n"
        "UWAGA=DANE MODYFIKOWAĆ TYLKO Z UŻYCIEM PROGRAMU KONFIGURACYJNEGO Pellar\r\n"
        "PathData=/srv/dane\r\nPathMain=/opt/p\r\nPathFrm=/f\r\nPathTemp=/t\r\nPathBufor=/b\r\n"
        "PathArch=/a\r\nPathArchZIP=/z\r\nPathTools=/x\r\nPathBackup=/k\r\nPathPoczta=/p\r\n"
        "GDBPath=localhost:/var/db/pellar.fdb \r\nGDBBuforPath=localhost:/var/db/bufor.fdb\r\n"
        "\r\n[Par D]\r\nBlokMies=nie\r\n";
    writeFile(m_config, bytes);

    const AppConfig config = read();
    EXPECT_EQ(readFile(m_config), bytes);
    EXPECT_EQ(config.PathFrm, QStringLiteral("/f"));
    EXPECT_EQ(config.GDBPath, QStringLiteral("localhost:/var/db/pellar.fdb"));
    EXPECT_EQ(config.MainAlias, QStringLiteral("GDB_INTERBASE"));
    EXPECT_EQ(config.BufferAlias, QStringLiteral("GDB_INTERBASE_b"));
}

// The executable Pellar, given an Ostrev key, reads the sibling file's ConfigOstrev section and
// ignores the file its own key names. Temp and Bufor get one JO folder appended in memory only.
TEST_F(ConfigurationTest, JointInstallationUsesSiblingFileAndOneJoSuffix)
{
    const QString sibling = m_dir.filePath(QStringLiteral("Ostrev.ini"));
    writeWinIni("Pellar=" + m_config.toUtf8() + "\nOstrev=" + sibling.toUtf8() + "\n");
    writeFile(m_config, "[configZq]\nPathData=/wrong\n");
    writeFile(sibling, "[ConfigOstrev]\nPathData=/ostrev\nPathTemp=/ostrev/tmp\n");
    m_environment.executableFileName = QStringLiteral("Pellar");

    // Two starts: the second reads the section written by the first, so a suffix stored in the
    // file would show up as JO/JO.
    for (int start = 0; start < 2; ++start) {
        const AppConfig config = read();
        EXPECT_TRUE(config.JointInstallation);
        EXPECT_EQ(config.ConfigFileName, sibling);
        EXPECT_EQ(config.PathData, QStringLiteral("/ostrev"));
        EXPECT_EQ(config.PathTemp, QStringLiteral("/ostrev/tmp/JO")) << start;
        EXPECT_EQ(config.PathBufor, QStringLiteral("/ostrev/Bufor/JO")) << start;
    }
    // The written default and the computer's section carry no suffix.
    IniFile ini(sibling);
    EXPECT_EQ(ini.readString(kJointCommonSection, QStringLiteral("PathBufor")),
              QStringLiteral("/ostrev/Bufor"));
    EXPECT_EQ(ini.readString(kAddress, QStringLiteral("PathTemp")), QStringLiteral("/ostrev/tmp"));
    EXPECT_EQ(ini.readString(kAddress, QStringLiteral("PathBufor")), QStringLiteral("/ostrev/Bufor"));
    EXPECT_EQ(readFile(m_config), QByteArray("[configZq]\nPathData=/wrong\n"));
}

// One WIN.INI layout and what it should choose. It holds the executable name, the Halbrin lines
// with DIR replaced by the temporary folder, and the expected joint flag and data folder.
struct KeyCase
{
    const char *name;
    QString executable;
    QByteArray halbrin;
    bool joint;
    QString pathData;
};

// Prints the case name in gtest output instead of the struct's raw bytes.
void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConfigurationKeys : public ConfigurationTest, public ::testing::WithParamInterface<KeyCase>
{
};

// Each file has a common section and a joint section with distinct data folders, so PathData alone
// tells which file and which section were read. An empty PathData means no file was used.
TEST_P(ConfigurationKeys, ChoosesTheFile)
{
    const KeyCase &c = GetParam();
    writeFile(m_dir.filePath(QStringLiteral("a.ini")),
              "[configZq]\nPathData=/a\n[ConfigOstrev]\nPathData=/ja\n");
    writeFile(m_dir.filePath(QStringLiteral("b.ini")),
              "[configZq]\nPathData=/b\n[ConfigOstrev]\nPathData=/jb\n");
    writeWinIni(QByteArray(c.halbrin).replace("DIR", m_dir.path().toUtf8()));
    m_environment.executableFileName = c.executable;
    const AppConfig config = read();
    EXPECT_EQ(config.JointInstallation, c.joint);
    EXPECT_EQ(config.PathData, c.pathData);
}

// The extension is cut before the key lookup. Joint mode needs exactly the name Pellar, with
// matching case, and a non-empty Ostrev key. Ostrev is ignored for any other executable. Without a
// key, or with a key naming a missing file, PathData stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigurationKeys,
    ::testing::Values(
        KeyCase{"setup_key", "WomZq", "WomZq=DIR/a.ini\n", false, "/a"},
        KeyCase{"extension_cut", "WomZq.exe", "WomZq=DIR/a.ini\n", false, "/a"},
        KeyCase{"joint", "Pellar", "Pellar=DIR/a.ini\nOstrev=DIR/b.ini\n", true, "/jb"},
        KeyCase{"joint_with_extension", "Pellar.exe", "Pellar=DIR/a.ini\nOstrev=DIR/b.ini\n", true, "/jb"},
        KeyCase{"case_differs_not_joint", "PELLAR", "Pellar=DIR/a.ini\nOstrev=DIR/b.ini\n", false, "/a"},
        KeyCase{"empty_ostrev", "Pellar", "Pellar=DIR/a.ini\nOstrev=\n", false, "/a"},
        KeyCase{"ostrev_only_for_pellar", "WomZq", "WomZq=DIR/a.ini\nOstrev=DIR/b.ini\n", false, "/a"},
        KeyCase{"no_key", "Inny", "WomZq=DIR/a.ini\n", false, ""},
        KeyCase{"missing_file", "WomZq", "WomZq=DIR/none.ini\n", false, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Without a key no file name is set. With a key naming a missing file, the name is kept but the
// file is not created. In both cases ProgramFolder is still filled from the environment.
TEST_F(ConfigurationTest, MissingKeyOrFileCreatesNothing)
{
    const AppConfig noKey = read();
    EXPECT_TRUE(noKey.ConfigFileName.isEmpty());
    EXPECT_TRUE(noKey.PathData.isEmpty());
    EXPECT_TRUE(noKey.PathMain.isEmpty());
    EXPECT_EQ(noKey.ProgramFolder, QStringLiteral("/opt/pellar"));

    writeWinIni("WomZq=" + m_config.toUtf8() + "\n");
    const AppConfig noFile = read();
    EXPECT_EQ(noFile.ConfigFileName, m_config);
    EXPECT_TRUE(noFile.PathMain.isEmpty());
    EXPECT_FALSE(QFile::exists(m_config));
}

// A folder at the configuration path cannot be read, so reading fails and the reason names the
// path.
TEST_F(ConfigurationTest, UnreadableFileIsAFailure)
{
    writeWinIni("WomZq=" + m_config.toUtf8() + "\n");
    QDir().mkpath(m_config); // a folder where the file should be
    AppConfig config;
    QString reason;
    EXPECT_FALSE(readConfiguration(config, m_environment, &reason));
    EXPECT_TRUE(reason.contains(m_config));
    EXPECT_EQ(kConfigurationReadError, QStringLiteral("Błąd w odczycie konfiguracji systemu."));
}

// A GDBPath of only spaces, quoted so that the spaces survive reading, counts as blank. The value
// is kept as read, but no alias is set and neither server key is copied into the computer's
// section.
TEST_F(ConfigurationTest, BlankServerPathMeansLocalTables)
{
    writeWinIni("WomZq=" + m_config.toUtf8() + "\n");
    writeFile(m_config, "[configZq]\nPathData=/d\nGDBPath=\"   \"\nGDBBuforPath=srv:/b.fdb\n");
    const AppConfig config = read();
    EXPECT_EQ(config.GDBPath, QStringLiteral("   "));
    EXPECT_TRUE(config.MainAlias.isEmpty());
    EXPECT_TRUE(config.BufferAlias.isEmpty());
    EXPECT_FALSE(IniFile(m_config).contains(kAddress, QStringLiteral("GDBPath")));
    EXPECT_FALSE(IniFile(m_config).contains(kAddress, QStringLiteral("GDBBuforPath")));
}

// Non-blank server paths are copied verbatim into the new computer's section.
TEST_F(ConfigurationTest, ServerPathsAreCopiedToComputerSection)
{
    writeWinIni("WomZq=" + m_config.toUtf8() + "\n");
    writeFile(m_config, "[configZq]\nPathData=/d\nGDBPath=srv/3051:/db/p.fdb\nGDBBuforPath=srv:/db/b.fdb\n");
    const AppConfig config = read();
    EXPECT_EQ(config.MainAlias, QStringLiteral("GDB_INTERBASE"));
    IniFile ini(m_config);
    EXPECT_EQ(ini.readString(kAddress, QStringLiteral("GDBPath")), QStringLiteral("srv/3051:/db/p.fdb"));
    EXPECT_EQ(ini.readString(kAddress, QStringLiteral("GDBBuforPath")), QStringLiteral("srv:/db/b.fdb"));
}

// Without PathData, the paths built on it stay empty and are not written. Paths built on PathMain
// are still derived (/m/Arch), but PathMain is not copied into the computer's section.
TEST_F(ConfigurationTest, WithoutDataFolderNothingIsBuiltOnIt)
{
    writeWinIni("WomZq=" + m_config.toUtf8() + "\n");
    writeFile(m_config, "[configZq]\nPathMain=/m\n");
    const AppConfig config = read();
    EXPECT_TRUE(config.PathFrm.isEmpty());
    EXPECT_TRUE(config.PathTemp.isEmpty());
    EXPECT_EQ(config.PathArch, QStringLiteral("/m/Arch"));
    IniFile ini(m_config);
    EXPECT_FALSE(ini.contains(kCommonSection, QStringLiteral("PathFrm")));
    EXPECT_FALSE(ini.contains(kAddress, QStringLiteral("PathMain")));
}

// With an empty adapter address no [] section is written, so every start reads the common section.
// The second start leaves the file exactly as the first start left it.
TEST_F(ConfigurationTest, ComputerWithoutAdapterAddressAlwaysUsesCommonSection)
{
    writeWinIni("WomZq=" + m_config.toUtf8() + "\n");
    writeFile(m_config, "[configZq]\nPathData=/d\n");
    m_environment.adapterAddress.clear();
    EXPECT_EQ(read().PathData, QStringLiteral("/d"));
    const QByteArray after = readFile(m_config);
    EXPECT_FALSE(after.contains("\n[]"));
    EXPECT_EQ(read().PathData, QStringLiteral("/d"));
    EXPECT_EQ(readFile(m_config), after);
}

// A file in the windows-1250 code page is decoded for reading and written back in the same code
// page. The original bytes stay as a prefix, and the appended lines are encoded the same way.
TEST_F(ConfigurationTest, Windows1250FileIsReadAndKept)
{
    QStringEncoder cp1250("windows-1250");
    writeWinIni("WomZq=" + m_config.toUtf8() + "\n");
    const QByteArray before = cp1250.encode(QStringLiteral(
        "[configZq]\r\nUWAGA=DANE MODYFIKOWAĆ TYLKO Z UŻYCIEM PROGRAMU KONFIGURACYJNEGO Pellar\r\n"
        "PathData=/srv/Dane Łódź\r\n"));
    writeFile(m_config, before);

    const AppConfig config = read();
    EXPECT_EQ(config.PathData, QStringLiteral("/srv/Dane Łódź"));
    EXPECT_EQ(config.PathFrm, QStringLiteral("/srv/Dane Łódź/FRM"));
    const QByteArray after = readFile(m_config);
    EXPECT_TRUE(after.startsWith(before));
    EXPECT_TRUE(
        after.contains(QByteArray(cp1250.encode(QStringLiteral("PathBufor=/srv/Dane Łódź/Bufor\r\n")))));
    // The place name appears eight times. It is in the original PathData, in three appended common
    // keys (FRM, Temp, Bufor), and in four keys of the new computer's section (PathData and those
    // three).
    EXPECT_EQ(decodeIniText(after).count(QStringLiteral("Łódź")), 1 + 3 + 4);
}

// Ten characters counted from the first point are removed and the rest is kept. WomZq.exe loses
// .exe, and a.b.c loses .b.c since fewer than ten remain. Pellar.verylongextension loses
// .verylonge, leaving Pellarxtension.
TEST(ConfigurationKey, ExtensionCutAsTheSystemDoes)
{
    EXPECT_EQ(configurationKey(QStringLiteral("WomZq.exe")), QStringLiteral("WomZq"));
    EXPECT_EQ(configurationKey(QStringLiteral("WomZq")), QStringLiteral("WomZq"));
    EXPECT_EQ(configurationKey(QStringLiteral("a.b.c")), QStringLiteral("a"));
    // At most ten characters go from the first point on.
    EXPECT_EQ(configurationKey(QStringLiteral("Pellar.verylongextension")), QStringLiteral("Pellarxtension"));
}

// Only lower-case nie unlocks. Upper-case NIE in one section still reads as locked, as does a
// section with no key at all. writeBlokMies false stores nie in a new section, appended after a
// blank line, and leaves the existing section unchanged.
TEST_F(ConfigurationTest, BlokMiesOnlyExactNieUnlocks)
{
    writeFile(m_config, "[Par W]\nBlokMies=NIE\n");
    EXPECT_TRUE(readBlokMies(m_config, kExpenditureParamsSection));
    EXPECT_TRUE(readBlokMies(m_config, kIncomeParamsSection));
    EXPECT_EQ(IniFile(m_config).readString(kIncomeParamsSection, QStringLiteral("BlokMies")),
              QStringLiteral("tak"));
    writeBlokMies(m_config, kIncomeParamsSection, false);
    EXPECT_FALSE(readBlokMies(m_config, kIncomeParamsSection));
    EXPECT_EQ(readFile(m_config), QByteArray("[Par W]\nBlokMies=NIE\n\n[Par D]\nBlokMies=nie\n"));
}

// A start that writes nothing keeps the file's mode, and a file that every user of the computer
// may read while it holds a password is said, with the way to give it to the group only; the
// start that writes a new computer's section gives the umask's mode less other users' rights,
// password or not (the group's rights come from a folder its group may write).
TEST_F(ConfigurationTest, TheFileKeepsItsModeAndAPasswordOpenToEveryoneIsSaid)
{
    constexpr auto rw = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Drops Qt's current-user bits, which mirror whichever class applies to the running user, so
    // only the owner, group and other bits are compared.
    const auto modeOf = [](const QString &path) {
        return QFile::permissions(path) &
               ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    // Each case pairs an extra key line with a starting mode and says whether a warning is
    // expected. A warning is expected only for a non-empty password in a file that other users may
    // read.
    const struct
    {
        const char *extra;
        QFileDevice::Permissions mode;
        bool said;
    } cases[] = {
        {"GDBPassword=tajne\n", rw | QFileDevice::ReadGroup, false},
        {"GDBPassword=tajne\n", rw | QFileDevice::ReadGroup | QFileDevice::WriteGroup, false},
        {"GDBPassword=tajne\n", rw | QFileDevice::ReadGroup | QFileDevice::ReadOther, true},
        {"GDBPassword=\n", rw | QFileDevice::ReadGroup | QFileDevice::ReadOther, false},
        {"", rw | QFileDevice::ReadGroup | QFileDevice::ReadOther, false},
    };
    const QByteArray own = "\n[0A1B2C3D4E5F]\nPathData=/srv/dane\nPathMain=/opt/p\nPathFrm=/f\nPathTemp=/t\n"
                           "PathBufor=/b\nPathArch=/a\nPathTools=/x\nPathArchZIP=/z\nPathBackup=/k\n"
                           "PathPoczta=/p\n";
    // What a rewrite may give: the umask's (022 here) and none of other users'.
    const pellar::test::ScopedUmask mask(022);
    constexpr auto notGiven =
        QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Every case runs twice. Once the computer's section is already present and the file is only
    // read. Once it is missing and has to be written.
    for (const auto &c : cases)
        for (const bool newComputer : {false, true}) {
            SCOPED_TRACE(std::string(c.extra) + " " + std::to_string(int(c.mode)) +
                         (newComputer ? " new" : ""));
            writeWinIni("WomZq=" + m_config.toUtf8() + "\n");
            // Removed first so writeFile creates the file afresh and setPermissions alone decides
            // its mode.
            QFile::remove(m_config);
            const QByteArray bytes =
                QByteArray("[configZq]\nPathData=/srv/dane\nGDBPath=srv:/db/pellar.fdb\n") + c.extra +
                (newComputer ? "" : own);
            writeFile(m_config, bytes);
            ASSERT_TRUE(QFile::setPermissions(m_config, c.mode));
            const AppConfig config = read(); // a new computer: its section is written
            EXPECT_TRUE(readFile(m_config).contains("[0A1B2C3D4E5F]"));
            // The bytes stay unchanged exactly when no section had to be written.
            EXPECT_EQ(readFile(m_config) == bytes, !newComputer);
            // A rewrite gives the starting mode minus notGiven. Owner read-write with group and
            // other read (0644) becomes 0640, and owner and group read-write (0660) also becomes
            // 0640.
            EXPECT_EQ(modeOf(m_config), newComputer ? c.mode & ~notGiven : c.mode);
            const QString said = ExposedPasswordText(config);
            // The warning appears only for a password readable by other users on a start that did
            // not rewrite the file. When it appears, it names the file and the chmod 660 command.
            EXPECT_EQ(!said.isEmpty(), c.said && !newComputer) << qPrintable(said);
            if (c.said && !newComputer) {
                EXPECT_TRUE(said.contains(m_config)) << qPrintable(said);
                EXPECT_TRUE(said.contains(QStringLiteral("chmod 660"))) << qPrintable(said);
            }
        }
}

// A file the program cannot read as text is not taken for one without a data folder: the start
// stops naming it, and the file stays byte for byte.
TEST_F(ConfigurationTest, AFileThatIsNotTextStopsTheStartAndStaysAsItWas)
{
    // A fixed 200-byte sequence that does not form configuration text.
    QByteArray random;
    for (int i = 0; i < 200; ++i)
        random += char((i * 37 + 11) % 256);
    const QString text = QStringLiteral("[configZq]\r\nPathData=/srv/dane\r\n");
    // The same configuration encoded as UTF-16 with a byte-order mark. It is refused as well, even
    // though the text inside would be a valid configuration.
    const QByteArray utf16 =
        QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    for (const QByteArray &bytes : {random, utf16}) {
        writeWinIni("WomZq=" + m_config.toUtf8() + "\n");
        writeFile(m_config, bytes);
        AppConfig config;
        QString reason;
        // Both inputs must fail, name the file in the reason, leave the file byte for byte, and
        // leave PathData empty.
        EXPECT_FALSE(readConfiguration(config, m_environment, &reason));
        EXPECT_TRUE(reason.contains(m_config)) << qPrintable(reason);
        EXPECT_TRUE(reason.contains(QStringLiteral("nie jest tekstowym plikiem konfiguracji")))
            << qPrintable(reason);
        EXPECT_EQ(readFile(m_config), bytes);
        EXPECT_TRUE(config.PathData.isEmpty());
    }
}

// Lines that end in CR LF, LF or CR alone are read alike: the start finds the data folder of a
// file written with any of them, puts the computer's section in with the file's own line
// break, and writes nothing more into the file next time.
TEST_F(ConfigurationTest, EveryKindOfLineBreakIsReadAndTheFileKeepsItsOwn)
{
    // The common section already holds every key, so only the computer's section is added. Its
    // blank separator and every line use the break under test.
    writeWinIni("WomZq=" + m_config.toUtf8() + "\n");
    const QByteArray common = "[configZq]\nUWAGA=DANE\nPathData=/srv/dane\nPathMain=/opt/p\nPathFrm=/f\n"
                              "PathTemp=/t\nPathBufor=/b\nPathArch=/a\nPathArchZIP=/z\nPathTools=/x\n"
                              "PathBackup=/k\nPathPoczta=/p\n";
    const QByteArray own = "\n[0A1B2C3D4E5F]\nPathData=/srv/dane\nPathMain=/opt/p\nPathFrm=/f\nPathTemp=/t\n"
                           "PathBufor=/b\nPathArch=/a\nPathTools=/x\nPathArchZIP=/z\nPathBackup=/k\n"
                           "PathPoczta=/p\n";
    for (const QByteArray &eol : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\r")}) {
        SCOPED_TRACE(eol.toHex().toStdString());
        // Replaces each LF of a template with the break under test, so one expected text serves
        // all three.
        const auto withBreaks = [&eol](QByteArray text) { return text.replace("\n", eol); };
        writeFile(m_config, withBreaks(common));
        const AppConfig config = read();
        EXPECT_EQ(config.PathData, QStringLiteral("/srv/dane"));
        EXPECT_EQ(config.PathBufor, QStringLiteral("/b"));
        EXPECT_EQ(readFile(m_config), withBreaks(common + own));

        const AppConfig again = read();
        EXPECT_EQ(again.PathPoczta, QStringLiteral("/p"));
        EXPECT_EQ(readFile(m_config), withBreaks(common + own));
    }
}

// The start reads its keys from one reading of the file, however large the file is.
TEST_F(ConfigurationTest, TheStartReadsTheFileOnce)
{
    writeWinIni("WomZq=" + m_config.toUtf8() + "\n");
    // A complete computer section followed by 100000 comment lines, about 4.4 MB, so the reading
    // after it costs enough to matter.
    QByteArray bytes = "[0A1B2C3D4E5F]\r\nPathData=/srv/dane\r\nPathMain=/opt/p\r\nPathFrm=/f\r\nPathTemp=/t\r\n"
                       "PathBufor=/b\r\nPathArch=/a\r\nPathTools=/x\r\nPathArchZIP=/z\r\nPathBackup=/k\r\n"
                       "PathPoczta=/p\r\nGDBPath=\r\nGDBBuforPath=\r\n";
    for (int i = 0; i < 100000; ++i)
        bytes += "; " + QByteArray(40, 'x') + "\r\n";
    writeFile(m_config, bytes);
    // The system tells of every opening of the file as it happens.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Watches only open events on the configuration file. The nonblocking descriptor lets the loop
    // below stop once the event queue is empty.
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(m_config).constData(), IN_OPEN), 0);
    const AppConfig config = read();
    EXPECT_EQ(config.PathPoczta, QStringLiteral("/p"));
    int openings = 0;
    alignas(inotify_event) char events[4096];
    // One read may return several events of different lengths. Each record is the fixed header
    // plus len bytes of name, so the inner loop steps by both.
    for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < got;
             at += ssize_t(sizeof(inotify_event)) + reinterpret_cast<inotify_event *>(events + at)->len)
            openings += (reinterpret_cast<inotify_event *>(events + at)->mask & IN_OPEN) ? 1 : 0;
    }
    ::close(watch);
    // Exactly one opening: the keys come from a single read, and since the file is complete
    // nothing is written back.
    EXPECT_EQ(openings, 1);
    EXPECT_EQ(readFile(m_config), bytes);
}
