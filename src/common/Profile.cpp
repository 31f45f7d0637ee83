/*
 * Reads and writes one key of an ini file through IniFile on every access, holding only names cut
 * to MaxLength. resolvedFileName maps a bare name into the profile folder, matching existing files
 * without regard to case. text, state and value give string, flag and number readings of the same
 * value, and the setters write back through writeText.
 */
#include "common/Profile.h"

#include "platform/base/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace pellar {

namespace {

QString limited(const QString &text)
{
    return text.left(TProfile::MaxLength);
}

void assign(QString &member, const QString &text)
{
    const QString cut = limited(text);
    if (member != cut)
        member = cut;
}

} // namespace

TProfile::TProfile() : m_fileName(QStringLiteral("WIN.INI")) {}

void TProfile::setFileName(const QString &fileName)
{
    assign(m_fileName, fileName);
}
void TProfile::setSection(const QString &section)
{
    assign(m_section, section);
}
void TProfile::setEntry(const QString &entry)
{
    assign(m_entry, entry);
}
void TProfile::setDefaultText(const QString &defaultText)
{
    assign(m_defaultText, defaultText);
}

QString TProfile::resolvedFileName() const
{
    // A name with a slash is used as given; an empty name stays empty, and named() refuses it
    // anyway.
    if (m_fileName.isEmpty() || m_fileName.contains(u'/'))
        return m_fileName;
    // A bare name lives in the profile folder; the file system there tells case apart, the
    // names written by other installations do not: an existing file is matched without regard
    // to case, a new one is lower case.
    const QDir folder(profileFolder());
    // The exact name is tried first; otherwise the first case-insensitive match in the folder
    // listing wins when several names differ only by case.
    if (folder.exists(m_fileName))
        return folder.filePath(m_fileName);
    const QStringList names = folder.entryList(QDir::Files);
    for (const QString &name : names) {
        if (QString::compare(name, m_fileName, Qt::CaseInsensitive) == 0)
            return folder.filePath(name);
    }
    // With no match a new file is named in lower case: a missing "WIN.INI" becomes "win.ini" in
    // the profile folder.
    return folder.filePath(m_fileName.toLower());
}

bool TProfile::named() const
{
    return !m_section.isEmpty() && !m_entry.isEmpty() && !m_fileName.isEmpty();
}

QString TProfile::text() const
{
    if (!named())
        return {};
    // The value read has room for 255 characters, as the stored files expect.
    return limited(IniFile(resolvedFileName()).readString(m_section, m_entry, m_defaultText));
}

void TProfile::setText(const QString &text)
{
    // The result and the reason are discarded.
    writeText(text);
}

bool TProfile::writeText(const QString &text, QString *error)
{
    if (!named()) {
        if (error)
            *error = QStringLiteral("Nie podano pliku, sekcji lub klucza.");
        return false;
    }
    IniFile file(resolvedFileName());
    if (file.writeString(m_section, m_entry, limited(text)))
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

bool TProfile::state() const
{
    return profileTextIsTrue(text());
}

void TProfile::setState(bool state)
{
    setText(state ? QStringLiteral("True") : QStringLiteral("False"));
}

int TProfile::value() const
{
    return profileTextToInt(text());
}

void TProfile::setValue(int value)
{
    setText(QString::number(value));
}

bool profileTextIsTrue(const QString &text)
{
    const QString upper = text.toUpper();
    // Only "1" is compared exactly, so "01" is not true here, although value() reads it as 1.
    return upper == QLatin1String("TRUE") || upper == QLatin1String("YES") || text == QLatin1String("1");
}

int profileTextToInt(const QString &text)
{
    // Only an optional sign and digits count as a number, so " 5" or "5.0" do not; an overflowing
    // "99999999999" passes the pattern but fails toInt and falls to the flag reading, giving 0.
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    int result = 0;
    if (number.match(text).hasMatch())
        result = text.toInt(&ok, 10);
    if (ok)
        return result;
    return profileTextIsTrue(text) ? 1 : 0;
}

} // namespace pellar
