#pragma once

#include <QString>

namespace pellar {

/// One value of an ini file. Holds only the names: every read of Text, State or Value goes to
/// the file and every write goes to the file. Nothing is read or written unless Section, Entry
/// and FileName are all set.
class TProfile
{
public:
    /// Names, default text, file name and values are cut to this many characters.
    static constexpr int MaxLength = 255;

    TProfile();

    /// "WIN.INI" by default. A name without a folder is a file of the profile folder (that of
    /// winIniPath()), so "WIN.INI" is the user's own winIniPath().
    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &fileName);
    const QString &section() const { return m_section; }
    void setSection(const QString &section);
    const QString &entry() const { return m_entry; }
    void setEntry(const QString &entry);
    /// Returned by text() when the entry is missing.
    const QString &defaultText() const { return m_defaultText; }
    void setDefaultText(const QString &defaultText);

    /// The file that fileName() designates.
    QString resolvedFileName() const;

    QString text() const;
    /// A failed write is silent and changes nothing.
    void setText(const QString &text);
    /// The same write, telling whether it reached the file: false (with the reason, in Polish)
    /// when a name is missing or the file could not be written.
    bool writeText(const QString &text, QString *error = nullptr);
    /// True for "TRUE" and "YES" in any case and for exactly "1".
    bool state() const;
    /// Writes "True" or "False".
    void setState(bool state);
    /// The text as a whole number; a text that is no number gives 1 when state() is true, else 0.
    int value() const;
    void setValue(int value);

private:
    bool named() const;

    QString m_defaultText;
    QString m_entry;
    QString m_fileName;
    QString m_section;
};

/// The flag reading of a profile text, as TProfile::state() does it.
bool profileTextIsTrue(const QString &text);
/// The number reading of a profile text, as TProfile::value() does it.
int profileTextToInt(const QString &text);

} // namespace pellar
