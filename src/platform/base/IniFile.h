#pragma once

#include <QByteArray>
#include <QString>

namespace pellar {

/// An ini file as the shared configuration files are written by every installation: section and key
/// names compare without regard to case, the first match wins, values are taken as they stand
/// (surrounding blanks dropped, one pair of matching quotes removed, no escapes). Writing one
/// key changes only its own line and leaves every other byte of the file as it was.
/// Text is UTF-8; a file that is not valid UTF-8 is read (and written back) as Windows-1250.
class IniFile
{
public:
    explicit IniFile(const QString &path);

    const QString &path() const { return m_path; }

    /// The value of the key, or defaultValue when the file, section or key is missing.
    /// Re-reads the file on every call.
    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    /// True when the section holds the key (with "=" on its line).
    bool contains(const QString &section, const QString &key) const;

    /// Why the file cannot be read as an ini file (not text: UTF-16, binary data; unreadable),
    /// in Polish and naming the file; empty when it can, or when it is missing.
    QString textProblem() const;
    /// True when some section gives a password key (GDBPassword, TablePassword) a value.
    bool holdsPassword() const;

    /// Writes the key, creating the file, section or key when missing (new ones go at the end
    /// of the file or of the section). Line breaks in the value become blanks, so the value
    /// cannot break the file. A file that is not text is never written (textProblem). A rewrite
    /// keeps the file's mode, and its owner and group as far as this user may set them; a new
    /// file gets the mode of the umask less every right of other users (0640 under umask 022,
    /// 0660 under 002). Returns false when the file could not be written.
    bool writeString(const QString &section, const QString &key, const QString &value);

    /// Why the last write failed, in Polish.
    const QString &errorString() const { return m_error; }

private:
    QString m_path;
    QString m_error;
};

/// The user's own ini file (WIN.INI): $XDG_CONFIG_HOME/win.ini, by default ~/.config/win.ini.
QString winIniPath();

/// The folder of winIniPath(); a profile file named without a folder lives there.
QString profileFolder();

/// Decodes ini bytes: UTF-8 when they are valid UTF-8 (a leading byte-order mark dropped),
/// Windows-1250 otherwise.
QString decodeIniText(const QByteArray &bytes);

} // namespace pellar
