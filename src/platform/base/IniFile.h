#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace pellar {

/// An ini file as the shared configuration files are written by every installation: section and key
/// names compare without regard to case, the first match wins, values are taken as they stand
/// (surrounding blanks dropped, one pair of matching quotes removed, no escapes); a line ends in
/// CR LF, LF or CR alike. Writing one key changes only its own line and leaves every other byte
/// of the file as it was.
/// Text is UTF-8; a file that is not valid UTF-8 is read (and written back) as Windows-1250.
class IniFile
{
public:
    explicit IniFile(const QString &path);
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    const QString &path() const { return m_path; }

    /// The value of the key, or defaultValue when the file, section or key is missing.
    /// The file is read and split into lines once, at the first call of any member; later reads
    /// take it from there, and a write keeps it up to date.
    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    /// True when the section holds the key (with "=" on its line).
    bool contains(const QString &section, const QString &key) const;

    /// Why the file cannot be read as an ini file (not text: UTF-16, binary data; unreadable),
    /// in Polish and naming the file; empty when it can, or when it is missing.
    QString textProblem() const;
    /// True when some section gives a password key (GDBPassword, TablePassword) a value.
    bool holdsPassword() const;

    /// Writes the key, creating the file, section or key when missing (new ones go at the end
    /// of the file or of the section, with the line break the file uses: CR LF, LF or CR). Line
    /// breaks in the value become blanks, so the value cannot break the file. The write goes
    /// into the file as it is at that moment and changes nothing else in it. A file that is not
    /// text (textProblem), or that would have to be written in another code page it cannot be
    /// converted to without loss, is never written. The file gets the mode of the umask less
    /// every right of other users (0640 under umask 022, 0660 under 002), a rewrite no right its
    /// old file did not give and the old owner and group as far as this user may set them; in a folder
    /// its group may write, that folder's group and group rights (platform/base/SharedFolder.h).
    /// A link at the file's name is not written through. Returns false when the file could not be
    /// written.
    bool writeString(const QString &section, const QString &key, const QString &value);

    /// Why the last write failed, in Polish.
    const QString &errorString() const { return m_error; }

    struct Parsed;

private:
    const Parsed &parsed() const;

    QString m_path;
    QString m_error;
    mutable std::unique_ptr<Parsed> m_parsed;
};

/// The user's own ini file (WIN.INI): $XDG_CONFIG_HOME/win.ini, by default ~/.config/win.ini.
QString winIniPath();

/// The folder of winIniPath(); a profile file named without a folder lives there.
QString profileFolder();

/// Decodes ini bytes: UTF-8 when they are valid UTF-8 (a leading byte-order mark dropped),
/// Windows-1250 otherwise.
QString decodeIniText(const QByteArray &bytes);

} // namespace pellar
