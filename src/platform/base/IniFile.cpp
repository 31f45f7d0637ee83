#include "platform/base/IniFile.h"

#include "platform/base/SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace pellar {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const char *const kCp1250 = "windows-1250";

bool isValidUtf8(const QByteArray &bytes)
{
    return QByteArrayView(bytes).isValidUtf8();
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// One line of the file as byte positions into the text (the byte-order mark excluded). Names and
// values are decoded only when asked for, so a large file costs one pass to split.
struct Line
{
    enum Kind : unsigned char
    {
        Other,
        Section,
        Key
    };
    Kind kind = Other;
    bool blank = true;
    qsizetype begin = 0;      // first byte of the line
    qsizetype nameBegin = 0;  // section or key name
    qsizetype nameEnd = 0;
    qsizetype valueBegin = 0; // first byte after "="
    qsizetype trimmedBegin = 0; // the value without the blanks around it
    qsizetype trimmedEnd = 0;
    qsizetype contentEnd = 0; // before the line break ("\r\n", "\n" or "\r")
    qsizetype next = 0;       // first byte of the next line
};

} // namespace

// The file's text as bytes, split into lines once, plus the way to turn its bytes into strings
// and back.
struct IniFile::Parsed
{
    bool exists = false;
    QString loadError;
    QByteArray bom;
    QByteArray bytes;
    bool utf8 = true;
    std::vector<Line> lines;
    std::vector<size_t> sections; // indices of the section lines, in file order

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
        const QByteArrayView slice(bytes.constData() + from, to - from);
        if (utf8)
            return QString::fromUtf8(slice);
        QStringDecoder decoder(kCp1250);
        return decoder.decode(slice);
    }

    QString name(const Line &line) const { return decode(line.nameBegin, line.nameEnd); }
    QString value(const Line &line) const { return decode(line.trimmedBegin, line.trimmedEnd); }

    void split()
    {
        lines.clear();
        sections.clear();
        const char *const data = bytes.constData();
        const qsizetype size = bytes.size();
        lines.reserve(size_t(std::count_if(data, data + size, [](char c) { return c == '\n' || c == '\r'; })) + 1);
        qsizetype pos = 0;
        while (pos < size) {
            Line line;
            line.begin = pos;
            qsizetype end = pos;
            while (end < size && data[end] != '\n' && data[end] != '\r')
                ++end;
            line.contentEnd = end;
            line.next = end;
            if (end < size)
                line.next = (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n') ? end + 2 : end + 1;

            qsizetype s = pos;
            qsizetype e = end;
            while (s < e && isBlank(data[s]))
                ++s;
            while (e > s && isBlank(data[e - 1]))
                --e;
            line.blank = s == e;
            if (!line.blank && data[s] == '[') {
                qsizetype close = e - 1;
                while (close > s && data[close] != ']')
                    --close;
                if (close <= s)
                    close = e;
                line.kind = Line::Section;
                line.nameBegin = s + 1;
                line.nameEnd = close;
                sections.push_back(lines.size());
            } else if (!line.blank) {
                const char *eq = static_cast<const char *>(std::memchr(data + s, '=', size_t(e - s)));
                if (eq) {
                    qsizetype keyEnd = eq - data;
                    while (keyEnd > s && isBlank(data[keyEnd - 1]))
                        --keyEnd;
                    qsizetype valueBegin = eq - data + 1;
                    line.valueBegin = valueBegin;
                    while (valueBegin < e && isBlank(data[valueBegin]))
                        ++valueBegin;
                    line.kind = Line::Key;
                    line.nameBegin = s;
                    line.nameEnd = keyEnd;
                    line.trimmedBegin = valueBegin;
                    line.trimmedEnd = e;
                }
            }
            lines.push_back(line);
            pos = line.next;
        }
    }

    // The line break the file uses first; a file without one gets the system's.
    QByteArray lineBreak() const
    {
        const qsizetype size = bytes.size();
        for (qsizetype i = 0; i < size; ++i) {
            if (bytes[i] == '\n')
                return "\n";
            if (bytes[i] == '\r')
                return (i + 1 < size && bytes[i + 1] == '\n') ? "\r\n" : "\r";
        }
        return "\n";
    }

    bool endsWithLineBreak() const { return bytes.endsWith('\n') || bytes.endsWith('\r'); }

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
        split();
    }

    // Index of the first key line of the first section of that name, or -1; *sectionAt gets the
    // section's header line or -1.
    qsizetype findKey(const QString &section, const QString &key, qsizetype *sectionAt = nullptr) const
    {
        qsizetype at = -1;
        for (const size_t i : sections) {
            if (sameName(name(lines[i]), section)) {
                at = qsizetype(i);
                break;
            }
        }
        if (sectionAt)
            *sectionAt = at;
        if (at < 0)
            return -1;
        for (size_t i = size_t(at) + 1; i < lines.size() && lines[i].kind != Line::Section; ++i) {
            if (lines[i].kind == Line::Key && sameName(name(lines[i]), key))
                return qsizetype(i);
        }
        return -1;
    }

    static bool sameName(const QString &a, const QString &b)
    {
        return QString::compare(a, b, Qt::CaseInsensitive) == 0;
    }
};

namespace {

// Reads the file as it is now, not yet split into lines. False when it is missing or cannot be
// read (then *error says why).
bool loadBytes(const QString &path, IniFile::Parsed *text, QString *error)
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
    text->exists = true;
    if (bytes.startsWith(kUtf8Bom)) {
        text->bom = kUtf8Bom;
        bytes.remove(0, kUtf8Bom.size());
    }
    text->utf8 = isValidUtf8(bytes);
    text->bytes = bytes;
    return true;
}

// One pair of matching quotes around a value is not part of it.
QString unquote(const QString &value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

QString notTextMessage(const QString &path)
{
    return QStringLiteral("Plik %1 nie jest tekstowym plikiem konfiguracji (zapisanym jako UTF-8 lub "
                          "Windows-1250): program nie może go odczytać i niczego w nim nie zmienia.")
        .arg(path);
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path) {}

IniFile::~IniFile() = default;

const IniFile::Parsed &IniFile::parsed() const
{
    if (!m_parsed) {
        m_parsed = std::make_unique<Parsed>();
        if (!m_path.isEmpty() && loadBytes(m_path, m_parsed.get(), &m_parsed->loadError))
            m_parsed->split();
    }
    return *m_parsed;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Parsed &text = parsed();
    const qsizetype at = text.findKey(section, key);
    return at < 0 ? defaultValue : unquote(text.value(text.lines[size_t(at)]));
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    return parsed().findKey(section, key) >= 0;
}

QString IniFile::textProblem() const
{
    const Parsed &text = parsed();
    if (!text.loadError.isEmpty())
        return text.loadError;
    return !text.exists || text.isText() ? QString() : notTextMessage(m_path);
}

bool IniFile::holdsPassword() const
{
    const Parsed &text = parsed();
    for (const Line &line : text.lines) {
        if (line.kind != Line::Key || line.trimmedBegin == line.trimmedEnd)
            continue;
        const QString name = text.name(line);
        for (const char *key : {"GDBPassword", "TablePassword"})
            if (name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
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

    // A link at the name is not rewritten: what it points to would be copied into a file of
    // the folder, and the folder may be one another user writes.
    if (QFileInfo(m_path).isSymLink()) {
        m_error = QStringLiteral("Nie można zapisać pliku %1: jest dowiązaniem do innego pliku.").arg(m_path);
        return false;
    }
    // The write goes into the file as it is now; it is split again only when it is not what
    // this object read.
    auto now = std::make_unique<Parsed>();
    if (!loadBytes(m_path, now.get(), &m_error) && !m_error.isEmpty())
        return false;
    if (m_parsed && m_parsed->loadError.isEmpty() && m_parsed->exists == now->exists &&
        m_parsed->bom == now->bom && m_parsed->bytes == now->bytes) {
        now = std::move(m_parsed);
    } else {
        now->split();
        m_parsed.reset();
    }
    Parsed &text = *now;
    if (!text.isText()) {
        m_error = notTextMessage(m_path);
        m_parsed = std::move(now);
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

    const std::vector<Line> &lines = text.lines;
    const QByteArray eol = text.lineBreak();
    qsizetype sectionAt = -1;
    const qsizetype keyAt = text.findKey(section, key, &sectionAt);
    QByteArray bytes = text.bytes;
    if (keyAt >= 0) {
        const Line &line = lines[size_t(keyAt)];
        if (text.value(line) == clean) { // already so: the file's text stays untouched
            m_parsed = std::move(now);
            return true;
        }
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
        if (!bytes.isEmpty() && !text.endsWithLineBreak())
            append += eol;
        if (!lines.empty() && !lines.back().blank)
            append += eol;
        append += '[' + encodedSection + ']' + eol + encodedKey + '=' + encodedValue + eol;
        bytes += append;
    }

    const QFileInfo info(m_path);
    makeSharedPath(info.absolutePath());
    // The file may hold passwords: other users get no right, and a rewrite gives no right its old
    // file did not give. Owner and group go on as far as this user may set them.
    struct stat before
    {
    };
    const bool existed =
        ::lstat(QFile::encodeName(m_path).constData(), &before) == 0 && S_ISREG(before.st_mode);
    SharedSaveFile file(m_path);
    file.setDirectWriteFallback(true);
    file.setFileMode(existed ? 0660 & before.st_mode : 0660);
    if (existed)
        file.setOwner(before.st_uid, before.st_gid);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.bom + bytes) < 0 || !file.commit()) {
        m_error = QStringLiteral("Nie można zapisać pliku %1: %2").arg(m_path, file.errorString());
        m_parsed = std::move(now);
        return false;
    }
    // What this object knows of the file is what it wrote.
    auto written = std::make_unique<Parsed>();
    written->exists = true;
    written->bom = text.bom;
    written->bytes = bytes;
    written->utf8 = text.utf8;
    written->split();
    m_parsed = std::move(written);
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
