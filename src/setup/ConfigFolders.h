#pragma once

// The folders the configuration wizard proposes, derives and writes: the wizard's data without
// its window.

#include <QList>
#include <QString>

#include <array>

namespace pellar {

/// The ten folder keys of the shared configuration, in the order they are written.
enum class FolderKey
{
    Main,
    Data,
    Frm,
    Temp,
    Bufor,
    ArchZIP,
    Arch,
    Tools,
    Backup,
    Poczta
};
inline constexpr int kFolderKeyCount = 10;

/// The notice written beside the folders; the main program does not read it.
inline const QString kConfigNotice =
    QStringLiteral("DANE MODYFIKOWAĆ TYLKO Z UŻYCIEM PROGRAMU KONFIGURACYJNEGO Pellar");

/// The key name ("PathMain"...), the caption on its page and the caption on the summary.
QString folderKeyName(FolderKey key);
QString folderCaption(FolderKey key);
QString folderSummaryCaption(FolderKey key);
QList<FolderKey> allFolderKeys();

/// The folders of the wizard. Setting one folder derives the others as the wizard's edits do:
/// the main folder M gives every folder ("M/dane", "M/arch"...), the data folder D the three
/// below it ("D/frm"...), the configuration folder W the whole set ("W/Dane", "W/Dane/Frm"...).
/// An emptied folder returns to its default under the root R.
class TConfigFolders
{
public:
    explicit TConfigFolders(const QString &root);

    const QString &root() const { return m_root; }

    /// The folder of the configuration file as typed on the first page, and the file.
    const QString &configFolder() const { return m_configFolder; }
    const QString &ConfigFilePath() const { return m_configFilePath; }
    QString folder(FolderKey key) const { return m_folders.at(static_cast<int>(key)); }

    /// Every folder to its default under R, the configuration file R + "/WomZq.ini".
    void SetDefaultFolders();
    /// The configuration folder: enclosing quotes dropped, empty returns to R.
    void setConfigFolder(const QString &text);
    /// One folder, with the derivations its edit triggers.
    void setFolder(FolderKey key, const QString &text);
    /// Every folder from the configuration folder W.
    void DeriveFromConfigFolder();

    /// While set, a new data folder does not re-derive the others (the first page is being left).
    void setDerivingFromConfigFolder(bool deriving) { m_derivingFromConfigFolder = deriving; }

    /// Next on the first page: the page to go to (3 the summary in the default mode or when the
    /// folder is refused, 1 in manual mode), creating the configuration folder (asking first in
    /// manual mode) and an empty configuration file in it. A folder or file that cannot be
    /// created, or a path the main program could not use, is reported and gives 0: the wizard
    /// stays on its first page.
    int LeaveStartPage(bool manual);

    /// Empty when every folder of the list (and the configuration file, when asked) is a full
    /// path that the main program reads whole; else the message naming the first that is not.
    QString checkFolders(const QList<FolderKey> &keys, bool withConfigFile) const;

    /// Writes WIN.INI [Halbrin] (keys WomZq and Pellar), then the computer's section (skipped
    /// without an adapter address) and [configZq] of the configuration file, each with the
    /// notice and the ten folders. Stops at the first value that cannot be written: false and
    /// the message naming it.
    bool SaveConfiguration(const QString &adapterAddress, QString *error) const;

    static QString StripEnclosingQuotes(const QString &text);
    /// base + "/" + suffix, without doubling a separator that base ends with.
    static QString joinPath(const QString &base, const QString &suffix);

private:
    QString defaultFolder(FolderKey key) const;
    void set(FolderKey key, const QString &value) { m_folders[static_cast<int>(key)] = value; }
    void DeriveFromMainFolder();

    QString m_root;
    QString m_configFolder;
    QString m_configFilePath;
    std::array<QString, kFolderKeyCount> m_folders;
    bool m_derivingFromConfigFolder = false;
    bool m_dataPathChanging = false;
};

} // namespace pellar
