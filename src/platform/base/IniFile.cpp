#include "platform/base/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace pellar {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const char *const kCp1250 = "windows-1250";

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// One line of the file as byte positions into the text (the byte-order mark excluded).
struct Line
{
    enum Kind
    {
        Other,
        Section,
        Key
    };
    Kind kind = Other;
    QString name;             // section or key name
    QString value;            // key value, blanks around it dropped, quotes kept
    qsizetype begin = 0;      // first byte of the line
    qsizetype valueBegin = 0; // first byte after "="
    qsizetype contentEnd = 0; // before the line break ("\r\n" or "\n")
    qsizetype next = 0;       // first byte of the next line
    bool blank = true;
};

// The file's text as bytes plus the way to turn its bytes into strings and back.
struct IniText
{
    QByteArray bom;
    QByteArray bytes;
    bool utf8 = true;

    // UTF-16 or binary data: a file that would read as one without keys and be written over.
    bool isText() const
    {
        if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
            return false;
        // Line breaks, tabs, a form feed and the end-of-file mark of old editors are all a text
        // file holds below a blank.
        return std::none_of(bytes.begin(), bytes.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1A;
        });
    }

    QString decode(qsizetype from, qsizetype to) const
    {
        const QByteArray slice = bytes.mid(from, to - from);
        if (utf8)
            return QString::fromUtf8(slice);
        QStringDecoder decoder(kCp1250);
        return decoder.decode(slice);
    }

    std::vector<Line> lines() const
    {
        std::vector<Line> result;
        qsizetype pos = 0;
        const qsizetype size = bytes.size();
        while (pos < size) {
            Line line;
            line.begin = pos;
            qsizetype lf = bytes.indexOf('\n', pos);
            qsizetype end = lf < 0 ? size : lf;
            line.next = lf < 0 ? size : lf + 1;
            line.contentEnd = (end > pos && bytes[end - 1] == '\r') ? end - 1 : end;

            qsizetype s = pos;
            qsizetype e = line.contentEnd;
            while (s < e && isBlank(bytes[s]))
                ++s;
            while (e > s && isBlank(bytes[e - 1]))
                --e;
            line.blank = s == e;
            if (!line.blank && bytes[s] == '[') {
                qsizetype close = bytes.lastIndexOf(']', e - 1);
                if (close <= s)
                    close = e;
                line.kind = Line::Section;
                line.name = decode(s + 1, close);
            } else if (!line.blank) {
                const qsizetype eq = bytes.indexOf('=', s);
                if (eq >= 0 && eq < e) {
                    qsizetype keyEnd = eq;
                    while (keyEnd > s && isBlank(bytes[keyEnd - 1]))
                        --keyEnd;
                    qsizetype valueBegin = eq + 1;
                    while (valueBegin < e && isBlank(bytes[valueBegin]))
                        ++valueBegin;
                    line.kind = Line::Key;
                    line.name = decode(s, keyEnd);
                    line.value = decode(valueBegin, e);
                    line.valueBegin = eq + 1;
                }
            }
            result.push_back(line);
            pos = line.next;
        }
        return result;
    }

    QByteArray lineBreak() const
    {
        const qsizetype lf = bytes.indexOf('\n');
        if (lf > 0 && bytes[lf - 1] == '\r')
            return "\r\n";
        return "\n";
    }

    // Encodes text for this file; false when Windows-1250 cannot hold it.
    bool encode(const QString &text, QByteArray *out) const
    {
        if (utf8) {
            *out = text.toUtf8();
            return true;
        }
        QStringEncoder encoder(kCp1250);
        *out = encoder.encode(text);
        QStringDecoder decoder(kCp1250);
        return !encoder.hasError() && QString(decoder.decode(*out)) == text;
    }

    void convertToUtf8()
    {
        bytes = decode(0, bytes.size()).toUtf8();
        utf8 = true;
    }
};

bool loadText(const QString &path, IniText *text, QString *error)
{
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Nie można odczytać pliku %1: %2").arg(path, file.errorString());
        return false;
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith(kUtf8Bom)) {
        text->bom = kUtf8Bom;
        bytes.remove(0, kUtf8Bom.size());
    }
    text->utf8 = isValidUtf8(bytes);
    text->bytes = bytes;
    return true;
}

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Index of the first key line of the first section of that name, or -1; *sectionAt gets the
// section's header line or -1.
qsizetype findKey(const std::vector<Line> &lines, const QString &section, const QString &key,
                  qsizetype *sectionAt = nullptr)
{
    qsizetype at = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Line::Section && sameName(lines[i].name, section)) {
            at = qsizetype(i);
            break;
        }
    }
    if (sectionAt)
        *sectionAt = at;
    if (at < 0)
        return -1;
    for (size_t i = size_t(at) + 1; i < lines.size() && lines[i].kind != Line::Section; ++i) {
        if (lines[i].kind == Line::Key && sameName(lines[i].name, key))
            return qsizetype(i);
    }
    return -1;
}

// One pair of matching quotes around a value is not part of it.
QString unquote(const QString &value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path) {}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    IniText text;
    if (!loadText(m_path, &text, nullptr))
        return defaultValue;
    const std::vector<Line> lines = text.lines();
    const qsizetype at = findKey(lines, section, key);
    return at < 0 ? defaultValue : unquote(lines[size_t(at)].value);
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    IniText text;
    if (!loadText(m_path, &text, nullptr))
        return false;
    return findKey(text.lines(), section, key) >= 0;
}

namespace {

// Keys whose values are passwords.
bool holdsPasswordKey(const std::vector<Line> &lines)
{
    for (const Line &line : lines) {
        if (line.kind != Line::Key || line.value.isEmpty())
            continue;
        for (const char *key : {"GDBPassword", "TablePassword"})
            if (line.name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

// The file is shared by the users of a group: a rewrite, which is a new file renamed over the
// old one, takes the old one's group and owner as far as this user may set them (QSaveFile has
// given it the old mode already). A new file gets the mode the umask gives, less every right of
// other users.
void keepFileMode(int fd, const struct stat *before)
{
    if (before) {
        if (::fchown(fd, before->st_uid, before->st_gid) != 0) {
            const int ignored = ::fchown(fd, uid_t(-1), before->st_gid);
            Q_UNUSED(ignored);
        }
        return;
    }
    struct stat now
    {
    };
    if (::fstat(fd, &now) == 0)
        ::fchmod(fd, now.st_mode & 0770);
}

} // namespace

namespace {

QString notTextMessage(const QString &path)
{
    return QStringLiteral("Plik %1 nie jest tekstowym plikiem konfiguracji (zapisanym jako UTF-8 lub "
                          "Windows-1250): program nie może go odczytać i niczego w nim nie zmienia.")
        .arg(path);
}

} // namespace

QString IniFile::textProblem() const
{
    IniText text;
    QString error;
    if (!loadText(m_path, &text, &error))
        return error;
    return text.isText() ? QString() : notTextMessage(m_path);
}

bool IniFile::holdsPassword() const
{
    IniText text;
    return loadText(m_path, &text, nullptr) && holdsPasswordKey(text.lines());
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    m_error.clear();
    if (m_path.isEmpty() || key.isEmpty()) {
        m_error = QStringLiteral("Brak nazwy pliku lub klucza.");
        return false;
    }
    QString clean = value;
    clean.replace(QLatin1String("\r\n"), QLatin1String(" "));
    clean.replace(u'\r', u' ');
    clean.replace(u'\n', u' ');

    IniText text;
    if (!loadText(m_path, &text, &m_error) && !m_error.isEmpty())
        return false;
    if (!text.isText()) {
        m_error = notTextMessage(m_path);
        return false;
    }

    QByteArray encodedValue, encodedKey, encodedSection;
    if (!text.encode(clean, &encodedValue) || !text.encode(key, &encodedKey) ||
        !text.encode(section, &encodedSection)) {
        // Windows-1250 cannot hold the new text: the file goes over to UTF-8 rather than lose it.
        text.convertToUtf8();
        text.encode(clean, &encodedValue);
        text.encode(key, &encodedKey);
        text.encode(section, &encodedSection);
    }

    const std::vector<Line> lines = text.lines();
    const QByteArray eol = text.lineBreak();
    qsizetype sectionAt = -1;
    const qsizetype keyAt = findKey(lines, section, key, &sectionAt);
    QByteArray &bytes = text.bytes;
    if (keyAt >= 0) {
        const Line &line = lines[size_t(keyAt)];
        if (line.value == clean) // already so: the file's text stays untouched
            return true;
        bytes.replace(line.valueBegin, line.contentEnd - line.valueBegin, encodedValue);
    } else if (sectionAt >= 0) {
        // After the last line of the section that is not blank.
        size_t last = size_t(sectionAt);
        for (size_t i = last + 1; i < lines.size() && lines[i].kind != Line::Section; ++i) {
            if (!lines[i].blank)
                last = i;
        }
        const Line &after = lines[last];
        QByteArray insert;
        if (after.next == after.contentEnd) // the last line of the file has no line break
            insert += eol;
        insert += encodedKey + '=' + encodedValue + eol;
        bytes.insert(after.next, insert);
    } else {
        QByteArray append;
        if (!bytes.isEmpty() && !bytes.endsWith('\n'))
            append += eol;
        if (!lines.empty() && !lines.back().blank)
            append += eol;
        append += '[' + encodedSection + ']' + eol + encodedKey + '=' + encodedValue + eol;
        bytes += append;
    }

    const QFileInfo info(m_path);
    QDir().mkpath(info.absolutePath());
    struct stat before
    {
    };
    const bool existed = ::stat(QFile::encodeName(m_path).constData(), &before) == 0;
    QSaveFile file(m_path);
    file.setDirectWriteFallback(true);
    const bool opened = file.open(QIODevice::WriteOnly);
    if (opened)
        keepFileMode(file.handle(), existed ? &before : nullptr);
    if (!opened || file.write(text.bom + bytes) < 0 || !file.commit()) {
        m_error = QStringLiteral("Nie można zapisać pliku %1: %2").arg(m_path, file.errorString());
        return false;
    }
    return true;
}

QString profileFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base);
}

QString winIniPath()
{
    return profileFolder() + QStringLiteral("/win.ini");
}

QString decodeIniText(const QByteArray &bytes)
{
    QByteArray body = bytes;
    if (body.startsWith(kUtf8Bom))
        body.remove(0, kUtf8Bom.size());
    if (isValidUtf8(body))
        return QString::fromUtf8(body);
    QStringDecoder decoder(kCp1250);
    return decoder.decode(body);
}

} // namespace pellar
