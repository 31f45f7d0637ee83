/*
 * Loads a dBASE table, and its memo file when one is needed, wholly into memory and checks it
 * before any row is read. open() validates the header, the column descriptors and that the file
 * length matches the declared record count, and it records each column's byte offset. readRecord()
 * then slices one fixed-width record by those offsets and turns each field into a QVariant. Every
 * failure stores a Polish message in m_error and returns false, so open() must succeed before rows
 * are read. close() drops all loaded state.
 */
#include "platform/exchange/DbfReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>

namespace pellar {

namespace {

// Memo pointers count blocks of this size: pointer "3" starts at byte 1536 of the memo file.
constexpr int MemoBlock = 512;
constexpr qint64 MaxFileSize = qint64(1) << 30; // larger is no exchange table

QString decode1250(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1250");
    return decoder.decode(bytes);
}

bool readWhole(const QString &path, QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return false;
    data = file.readAll();
    // A short read also fails, so every offset checked later lies within m_data.
    return data.size() == file.size();
}

// The memo file beside the table: same stem, ".dbt" in any case.
QString findMemoFile(const QString &dbfPath)
{
    const QFileInfo info(dbfPath);
    const QString stem = info.completeBaseName();
    const QDir dir = info.absoluteDir();
    // Compared case-insensitively, so "TABLE.DBT" is found beside "table.dbf" even on a
    // case-sensitive file system.
    const QStringList candidates = dir.entryList(QDir::Files);
    for (const QString &name : candidates) {
        if (name.compare(stem + QStringLiteral(".dbt"), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return {};
}

} // namespace

// Returns false so that callers can write `return fail(...)`.
bool DbfReader::fail(const QString &message)
{
    m_error = message;
    return false;
}

// m_error and m_fileName are kept, so a failed open() still reports which file failed.
void DbfReader::close()
{
    m_data.clear();
    m_memo.clear();
    m_hasMemoFile = false;
    m_layout.clear();
    m_offsets.clear();
    m_headerLength = m_recordLength = m_recordCount = 0;
    m_version = m_languageDriver = 0;
    m_lastUpdate = {};
}

bool DbfReader::open(const QString &dbfPath)
{
    close();
    m_error.clear();
    m_fileName = QFileInfo(dbfPath).fileName();
    const QString broken = QStringLiteral("Plik %1 nie jest poprawną tabelą dBASE (uszkodzony nagłówek).").arg(m_fileName);
    if (!readWhole(dbfPath, m_data))
        return fail(QStringLiteral("Nie można odczytać pliku %1.").arg(QDir::toNativeSeparators(dbfPath)));
    // The 32-byte header block plus at least the terminator byte the descriptor loop looks for.
    if (m_data.size() < 33)
        return fail(broken);
    const auto *d = reinterpret_cast<const uchar *>(m_data.constData());
    m_version = d[0];
    if (m_version != 0x03 && m_version != 0x83)
        return fail(QStringLiteral("Plik %1 nie jest tabelą dBASE III.").arg(m_fileName));
    // The year byte counts from 1900; impossible day or month bytes give an invalid QDate rather
    // than a failure.
    m_lastUpdate = QDate(1900 + d[1], d[2], d[3]);
    const quint32 count = qFromLittleEndian<quint32>(d + 4);
    m_headerLength = qFromLittleEndian<quint16>(d + 8);
    m_recordLength = qFromLittleEndian<quint16>(d + 10);
    m_languageDriver = d[29];
    // A header length beyond the data would let the descriptor loop read outside the buffer.
    if (m_headerLength < 33 || m_headerLength > m_data.size() || m_recordLength < 2)
        return fail(broken);

    // Column descriptors up to the 0x0D terminator, all inside the declared header.
    int offset = 1;
    bool terminated = false;
    bool hasMemo = false;
    for (int pos = 32; pos < m_headerLength; pos += 32) {
        if (d[pos] == 0x0D) {
            terminated = true;
            break;
        }
        // A descriptor cut short by the declared header length is rejected.
        if (pos + 32 > m_headerLength)
            return fail(broken);
        const QByteArray rawName(reinterpret_cast<const char *>(d + pos), 11);
        const qsizetype nul = rawName.indexOf('\0');
        const QString name = QString::fromLatin1(nul < 0 ? rawName : rawName.left(nul)).trimmed();
        DbfField field;
        field.name = name.toUpper();
        field.type = DbfFieldType(d[pos + 11]);
        // Lengths are a single byte, so a column is at most 255 bytes.
        field.length = d[pos + 16];
        field.decimals = d[pos + 17];
        bool good = !name.isEmpty() && field.length > 0;
        switch (field.type) {
        case DbfFieldType::Character:
            field.decimals = 0; // some writers keep the high byte of a long length here
            break;
        case DbfFieldType::Numeric:
            good = good && field.decimals <= field.length;
            break;
        case DbfFieldType::Date:
            good = good && field.length == 8;
            break;
        case DbfFieldType::Logical:
            good = good && field.length == 1;
            break;
        case DbfFieldType::Memo:
            good = good && field.length == 10;
            hasMemo = true;
            break;
        default:
            return fail(QStringLiteral("Plik %1 zawiera kolumnę %2 nieobsługiwanego typu.").arg(m_fileName, name));
        }
        // A second column whose name matches an earlier one (as fieldIndex compares them) is
        // refused as a broken header.
        if (!good || fieldIndex(field.name) >= 0)
            return fail(broken);
        m_layout.append(field);
        m_offsets.append(offset);
        offset += field.length;
    }
    // The descriptors must fill the record exactly: fields of 10 and 8 bytes need a record length
    // of 1 + 10 + 8 = 19.
    if (!terminated || m_layout.isEmpty() || offset != m_recordLength)
        return fail(broken);
    // The records end where the header says, followed by at most the one end-of-file mark: a
    // count lowered or zeroed would otherwise hide records, and surplus bytes mean the file was
    // spoilt or written by something we cannot trust.
    const qint64 end = qint64(m_headerLength) + qint64(count) * m_recordLength;
    if (end > m_data.size())
        return fail(QStringLiteral("Plik %1 jest niekompletny (obcięty).").arg(m_fileName));
    if (m_data.size() > end + 1 || (m_data.size() == end + 1 && m_data.at(end) != '\x1A'))
        return fail(QStringLiteral("Plik %1 jest uszkodzony: liczba wierszy podana w nagłówku (%2) nie zgadza się "
                                   "z długością pliku.")
                        .arg(m_fileName)
                        .arg(count));
    // The count fits an int, because end is at most 1 GiB plus one byte and each record takes at
    // least 2 bytes.
    m_recordCount = int(count);

    // The memo file is required only when some column is of memo type.
    if (hasMemo) {
        const QString memoPath = findMemoFile(dbfPath);
        if (memoPath.isEmpty())
            return fail(QStringLiteral("Brak pliku memo (.DBT) tabeli %1.").arg(m_fileName));
        if (!readWhole(memoPath, m_memo))
            return fail(QStringLiteral("Nie można odczytać pliku %1.").arg(QDir::toNativeSeparators(memoPath)));
        m_hasMemoFile = true;
    }
    return true;
}

int DbfReader::fieldIndex(const QString &name) const
{
    const QString wanted = dbfFieldName(name);
    for (int i = 0; i < m_layout.size(); ++i) {
        if (m_layout.at(i).name == wanted)
            return i;
    }
    return -1;
}

bool DbfReader::readMemo(const QByteArray &pointer, int field, QString &text)
{
    text.clear();
    const QByteArray trimmed = pointer.trimmed();
    // A blank pointer, or block 0, means an empty memo.
    if (trimmed.isEmpty())
        return true;
    const QString bad = QStringLiteral("Pole %1 pliku %2 wskazuje poza plik memo (.DBT).").arg(m_layout.at(field).name, m_fileName);
    // Only digits are accepted, so signs and spaces inside the pointer fail. The ten-character
    // field keeps block * 512 well within qint64.
    for (char c : trimmed) {
        if (c < '0' || c > '9')
            return fail(bad);
    }
    const qint64 block = trimmed.toLongLong();
    if (block == 0)
        return true;
    const qint64 start = block * MemoBlock;
    if (!m_hasMemoFile || start >= m_memo.size())
        return fail(bad);
    // The text runs from the block's start to the first two-byte end mark after it, and may span
    // several blocks.
    const qsizetype end = m_memo.indexOf("\x1A\x1A", start);
    if (end < 0)
        return fail(QStringLiteral("Plik memo (.DBT) tabeli %1 jest niekompletny (obcięty).").arg(m_fileName));
    text = decode1250(m_memo.mid(start, end - start));
    return true;
}

bool DbfReader::readRecord(int index, DbfRecord &record)
{
    // The record is cleared first, so on failure it holds whatever values were decoded before the
    // bad field.
    record = {};
    if (index < 0 || index >= m_recordCount)
        return fail(QStringLiteral("Plik %1 nie zawiera wiersza %2.").arg(m_fileName).arg(index + 1));
    const char *row = m_data.constData() + m_headerLength + qint64(index) * m_recordLength;
    // The flag byte must be a space (live) or '*' (deleted); anything else means the offsets do
    // not match the data.
    if (row[0] != ' ' && row[0] != '*')
        return fail(QStringLiteral("Plik %1 jest uszkodzony (wiersz %2).").arg(m_fileName).arg(index + 1));
    record.deleted = row[0] == '*';
    record.values.reserve(m_layout.size());
    for (int i = 0; i < m_layout.size(); ++i) {
        const DbfField &f = m_layout.at(i);
        const QByteArray raw(row + m_offsets.at(i), f.length);
        const auto badValue = [&](const QString &what) {
            return fail(QStringLiteral("Pole %1 pliku %2 w wierszu %3 nie zawiera poprawnej %4.")
                            .arg(f.name, m_fileName)
                            .arg(index + 1)
                            .arg(what));
        };
        QVariant value;
        switch (f.type) {
        case DbfFieldType::Character: {
            qsizetype end = raw.size();
            // Only trailing spaces and NUL bytes are dropped; leading spaces stay part of the
            // value.
            while (end > 0 && (raw.at(end - 1) == ' ' || raw.at(end - 1) == '\0'))
                --end;
            value = decode1250(raw.left(end));
            break;
        }
        case DbfFieldType::Numeric: {
            const QByteArray text = raw.trimmed();
            // A blank number reads as a null QVariant, not zero.
            if (text.isEmpty())
                break;
            const auto number = DbfDecimal::parse(QString::fromLatin1(text));
            if (!number)
                return badValue(QStringLiteral("liczby"));
            value = QVariant::fromValue(*number);
            break;
        }
        case DbfFieldType::Date: {
            const QByteArray text = raw.trimmed();
            if (text.isEmpty() || text == "00000000")
                break;
            const QDate date = QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyyMMdd"));
            // Trimming can shorten the text, so the length is checked as well as the date itself.
            if (text.size() != 8 || !date.isValid())
                return badValue(QStringLiteral("daty"));
            value = date;
            break;
        }
        case DbfFieldType::Logical:
            switch (raw.at(0)) {
            case 'T': case 't': case 'Y': case 'y':
                value = true;
                break;
            case 'F': case 'f': case 'N': case 'n':
                value = false;
                break;
            // '?' and a blank read as null (unknown) rather than false.
            case '?': case ' ':
                break;
            default:
                return badValue(QStringLiteral("wartości logicznej"));
            }
            break;
        case DbfFieldType::Memo: {
            QString text;
            if (!readMemo(raw, i, text))
                return false;
            value = text;
            break;
        }
        }
        record.values.append(value);
    }
    return true;
}

bool DbfReader::readAll(QList<DbfRecord> &records, bool includeDeleted)
{
    records.clear();
    records.reserve(m_recordCount);
    for (int i = 0; i < m_recordCount; ++i) {
        DbfRecord record;
        if (!readRecord(i, record)) {
            // One bad record empties the whole result; m_error holds the reason readRecord gave.
            records.clear();
            return false;
        }
        if (includeDeleted || !record.deleted)
            records.append(std::move(record));
    }
    return true;
}

} // namespace pellar
