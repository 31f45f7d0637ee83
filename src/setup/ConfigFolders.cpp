/*
 * Holds the ten configured folders in an array indexed by FolderKey, with their key names,
 * captions and suffixes in one table, and keeps them consistent as the wizard edits them.
 * setFolder and DeriveFromConfigFolder rewrite dependent folders from the main, data or
 * configuration folder, and two flags decide which derivations run. LeaveStartPage checks the
 * configuration file path, creates the folder and file as needed and picks the next page.
 * SaveConfiguration then writes the file path to win.ini and the folders to the configuration
 * file's sections.
 */
#include "setup/ConfigFolders.h"

#include "common/Profile.h"
#include "platform/base/Dialogs.h"
#include "platform/base/SharedFolder.h"
#include "setup/SetupRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pellar {

namespace {

struct FolderKeyInfo
{
    const char16_t *name;
    const char16_t *caption;
    const char16_t *summaryCaption;
    const char16_t *defaultSuffix; // under R, and under W ("" for the folder itself)
    const char16_t *derivedSuffix; // under M or D
};

// Rows must follow FolderKey's order, since info indexes this array by the enum's value. Example:
// FolderKey::Frm is 2 and gets the third row, with default R/Dane/Frm and derived D/frm.
const FolderKeyInfo kInfo[kFolderKeyCount] = {
    {u"PathMain", u"Ścieżka główna programu", u"Ścieżka główna programu", u"", u""},
    {u"PathData", u"Ścieżka do zbiorów z danymi", u"Ścieżka dostępu do danych", u"Dane", u"dane"},
    {u"PathFrm", u"Ścieżka do katalogu z formatkami wydruku",
     u"Ścieżka dostępu do katalogu z formatkami wydruku", u"Dane/Frm", u"frm"},
    {u"PathTemp", u"Ścieżka do zbiorów danych tymczasowych", u"Ścieżka do zbiorów danych tymczasowych",
     u"Dane/Temp", u"temp"},
    {u"PathBufor", u"Ścieżka do katalogu ze zbiorami bufora danch",
     u"Ścieżka do katalogu ze zbiorami bufora danch", u"Dane/Bufor", u"bufor"},
    {u"PathArchZIP", u"Ścieżka do katalogu z kopią importowanych danych",
     u"Ścieżka do katalogu z kopią importowanych danych", u"ArchZIP", u"archzip"},
    {u"PathArch", u"Ścieżka do archiwum eksportowanych danych", u"Ścieżka do archiwum eksportowanych danych",
     u"Arch", u"arch"},
    {u"PathTools", u"Ścieżka do programów narzędziowych", u"Ścieżka do programów narzędziowych", u"Tools",
     u"tools"},
    {u"PathBackup", u"Katalog wykorzystywany przy tworzeniu kopii zapasowych",
     u"Katalog wykorzystywany przy tworzeniu kopii zapasowych", u"Backup", u"backup"},
    {u"PathPoczta", u"Ścieżka do katalogu z odebraną pocztą", u"Ścieżka do katalogu z odebraną pocztą",
     u"Poczta", u"poczta"},
};

const FolderKeyInfo &info(FolderKey key)
{
    return kInfo[static_cast<int>(key)];
}

QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

} // namespace

QString folderKeyName(FolderKey key)
{
    return text(info(key).name);
}

QString folderCaption(FolderKey key)
{
    return text(info(key).caption);
}

QString folderSummaryCaption(FolderKey key)
{
    return text(info(key).summaryCaption);
}

QList<FolderKey> allFolderKeys()
{
    QList<FolderKey> keys;
    for (int i = 0; i < kFolderKeyCount; ++i)
        keys << static_cast<FolderKey>(i);
    return keys;
}

TConfigFolders::TConfigFolders(const QString &root) : m_root(root)
{
    SetDefaultFolders();
}

// An empty suffix gives base unchanged, so PathMain's default is the root itself. Example: "/srv/"
// with "dane" gives "/srv/dane", and "/srv" gives the same.
QString TConfigFolders::joinPath(const QString &base, const QString &suffix)
{
    if (suffix.isEmpty())
        return base;
    if (base.endsWith(u'/'))
        return base + suffix;
    return base + u'/' + suffix;
}

QString TConfigFolders::StripEnclosingQuotes(const QString &text)
{
    // A name typed or pasted in quotes, as a shell would want it.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        return text.mid(1, text.size() - 2);
    // A lone opening quote is dropped too. A text of a single quote becomes empty, which the
    // setters then replace by the root or the default.
    if (text.startsWith(u'"'))
        return text.mid(1);
    return text;
}

QString TConfigFolders::defaultFolder(FolderKey key) const
{
    return joinPath(m_root, text(info(key).defaultSuffix));
}

// No derivation runs here: each folder takes its own default. Example: root "/home/u/WomZq" gives
// Data "/home/u/WomZq/Dane" and Frm "/home/u/WomZq/Dane/Frm".
void TConfigFolders::SetDefaultFolders()
{
    m_configFilePath = joinPath(m_root, kConfigFileName);
    for (FolderKey key : allFolderKeys())
        set(key, defaultFolder(key));
    m_configFolder = m_root;
}

void TConfigFolders::setConfigFolder(const QString &typed)
{
    QString folder = StripEnclosingQuotes(typed);
    if (folder.isEmpty())
        folder = m_root;
    m_configFolder = folder;
    m_configFilePath = joinPath(folder, kConfigFileName);
}

void TConfigFolders::setFolder(FolderKey key, const QString &typed)
{
    QString value = StripEnclosingQuotes(typed);
    if (value.isEmpty())
        value = defaultFolder(key);
    set(key, value);
    // Main re-derives the other folders. Data re-derives all of them except itself, with
    // m_dataPathChanging keeping DeriveFromMainFolder from overwriting the value just set. While
    // the first page is being left, a Data edit sets only Data.
    if (key == FolderKey::Main) {
        DeriveFromMainFolder();
    } else if (key == FolderKey::Data && !m_derivingFromConfigFolder) {
        m_dataPathChanging = true;
        DeriveFromMainFolder();
        m_dataPathChanging = false;
    }
}

// Main gives Tools, Data, ArchZIP, Backup and Poczta first. Data is read only after that, so Frm,
// Bufor and Temp follow the derived Data, or the typed one while m_dataPathChanging is set.
// Example: Main "/opt/p" gives Data "/opt/p/dane" and Frm "/opt/p/dane/frm". An empty Main leaves
// its folders unchanged, and an empty Data leaves its three.
void TConfigFolders::DeriveFromMainFolder()
{
    const QString main = folder(FolderKey::Main);
    auto fromMain = [&](FolderKey key) { set(key, joinPath(main, text(info(key).derivedSuffix))); };
    if (!main.isEmpty()) {
        fromMain(FolderKey::Tools);
        if (!m_dataPathChanging)
            fromMain(FolderKey::Data);
        fromMain(FolderKey::ArchZIP);
        fromMain(FolderKey::Backup);
        fromMain(FolderKey::Poczta);
    }
    const QString data = folder(FolderKey::Data);
    if (!data.isEmpty()) {
        for (FolderKey key : {FolderKey::Frm, FolderKey::Bufor, FolderKey::Temp})
            set(key, joinPath(data, text(info(key).derivedSuffix)));
    }
    if (!main.isEmpty())
        fromMain(FolderKey::Arch);
}

// setFolder on Main runs the main-folder derivation, and the loop then overwrites every other
// folder with W plus its default suffix. Example: W "/srv/wz" gives Data "/srv/wz/Dane" and Frm
// "/srv/wz/Dane/Frm".
void TConfigFolders::DeriveFromConfigFolder()
{
    const QString w = m_configFolder;
    setFolder(FolderKey::Main, w);
    for (FolderKey key : allFolderKeys()) {
        if (key != FolderKey::Main)
            set(key, joinPath(w, text(info(key).defaultSuffix)));
    }
}

namespace {

bool createFolder(const QString &folder)
{
    if (makeSharedPath(folder))
        return true;
    showError(QStringLiteral("Nie można utworzyć katalogu %1.").arg(folder),
              QStringLiteral("setup.folderNotCreated"));
    return false;
}

// The configuration file exists, empty when new, once the first page is left.
bool createConfigFile(const QString &path)
{
    // A link at the name is no configuration file: it is refused below, where it is met.
    if (QFileInfo(path).isFile() && !QFileInfo(path).isSymLink())
        return true;
    // It will hold the server password: no rights for other users, the group's of its folder.
    if (createSharedFile(path, 0660))
        return true;
    showError(QStringLiteral("Nie można utworzyć pliku konfiguracyjnego %1.").arg(path),
              QStringLiteral("setup.configFileNotCreated"));
    return false;
}

} // namespace

// Only the configuration file path is checked, before anything is created. In default mode only
// the folder is made, and only when it is not already a directory.
int TConfigFolders::LeaveStartPage(bool manual)
{
    const QString refused = checkFolders({}, true);
    if (!refused.isEmpty()) {
        showError(refused, QStringLiteral("setup.badPath"));
        return 0;
    }
    const QString folder = m_configFolder;
    if (!manual) {
        if (!QFileInfo(folder).isDir() && !createFolder(folder))
            return 0;
        return 3;
    }
    // The guard clears m_derivingFromConfigFolder on each return below, so Data edits re-derive
    // again once this call ends.
    struct Deriving
    {
        TConfigFolders *owner;
        ~Deriving() { owner->m_derivingFromConfigFolder = false; }
    } deriving{this};
    m_derivingFromConfigFolder = true;
    if (folder.isEmpty())
        return 3;
    if (QFileInfo(folder).isDir()) {
        if (!createConfigFile(m_configFilePath))
            return 0;
        DeriveFromConfigFolder();
        return 1;
    }
    const QString question = QStringLiteral("Katalog ") + folder + QStringLiteral(" nie istnieje.") +
                             QStringLiteral("\r") + QStringLiteral("Czy chcesz go utworzyć?");
    if (askWarningYesNo(question, QStringLiteral("setup.createFolder"))) {
        if (!createFolder(folder) || !createConfigFile(m_configFilePath))
            return 0;
        DeriveFromConfigFolder();
        return 1;
    }
    // When the user declines creating the folder, everything returns to the defaults: the folder
    // and file are made under the root instead, and the summary follows.
    SetDefaultFolders();
    if (!createFolder(m_root) || !createConfigFile(m_configFilePath))
        return 0;
    DeriveFromConfigFolder();
    return 3;
}

QString TConfigFolders::checkFolders(const QList<FolderKey> &keys, bool withConfigFile) const
{
    // A path must start with "/" and be at most TProfile::MaxLength characters long. The first
    // failing path's message is returned, with the configuration file checked before the listed
    // keys, which are taken in their order.
    auto check = [](const QString &caption, const QString &path) -> QString {
        if (!path.startsWith(u'/')) {
            return QStringLiteral("%1:\r\"%2\"\rŚcieżka musi być pełna, to jest zaczynać się od znaku \"/\".")
                .arg(caption, path);
        }
        if (path.size() > TProfile::MaxLength) {
            return QStringLiteral(
                       "%1:\r\"%2\"\rŚcieżka jest dłuższa niż %3 znaków i program nie odczytałby jej "
                       "w całości.")
                .arg(caption, path)
                .arg(TProfile::MaxLength);
        }
        return {};
    };
    if (withConfigFile) {
        const QString message = check(
            QStringLiteral("Ścieżka dostępu do głównego pliku konfiguracyjnego womZq.ini"), m_configFilePath);
        if (!message.isEmpty())
            return message;
    }
    for (FolderKey key : keys) {
        const QString message = check(folderCaption(key), folder(key));
        if (!message.isEmpty())
            return message;
    }
    return {};
}

bool TConfigFolders::SaveConfiguration(const QString &adapterAddress, QString *error) const
{
    // One TProfile serves every write, so writeSection sets the file name again after win.ini has
    // been used.
    TProfile ini;
    // On failure this fills error with the entry, section, resolved file and the profile's reason.
    // The first failing write ends the save, and values already written stay as they are.
    auto write = [&](const QString &entry, const QString &value) {
        ini.setEntry(entry);
        QString reason;
        if (ini.writeText(value, &reason))
            return true;
        if (error) {
            *error = QStringLiteral("Nie można zapisać klucza %1 w sekcji [%2] pliku %3.\r%4")
                         .arg(entry, ini.section(), ini.resolvedFileName(), reason);
        }
        return false;
    };
    auto writeSection = [&](const QString &section) {
        ini.setFileName(m_configFilePath);
        ini.setSection(section);
        if (!write(QStringLiteral("UWAGA"), kConfigNotice))
            return false;
        for (FolderKey key : allFolderKeys()) {
            if (!write(folderKeyName(key), folder(key)))
                return false;
        }
        return true;
    };

    ini.setFileName(QStringLiteral("win.ini"));
    ini.setSection(kWinIniSection);
    // Both win.ini keys get the configuration file path, so storedConfigFilePath finds it under
    // either key.
    if (!write(kSetupKey, m_configFilePath) || !write(kMainProgramKey, m_configFilePath))
        return false;
    // Without an adapter address the main program fills the computer's section from the
    // common one at its first start.
    if (!adapterAddress.isEmpty() && !writeSection(adapterAddress))
        return false;
    return writeSection(QStringLiteral("configZq"));
}

} // namespace pellar
