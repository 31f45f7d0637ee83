/*
 * Packs files into a ZIP archive and reads one back with libzip. ZipWriter::pack builds the
 * archive in a memory buffer and writes it to disk through SharedSaveFile only once it is
 * complete. ZipReader::open checks every entry, parsing the central directory itself so names can
 * be compared byte for byte, and refuses paths, NUL bytes, links, other non-regular entries and
 * names that differ only in case. It then keeps the decoded names and an encrypted flag per entry,
 * at the same index as libzip's entries. extractAll needs a successful open first; it writes each
 * entry into a new private folder, and the ExtractedFolder it hands out removes that folder when
 * destroyed.
 */
#include "platform/exchange/ZipArchive.h"

#include "platform/base/DiskFull.h"
#include "platform/base/SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QStorageInfo>

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace pellar {

namespace {

// Turns the untyped handle ZipReader keeps back into libzip's archive type.
zip_t *zipOf(void *handle)
{
    return static_cast<zip_t *>(handle);
}

// For a message: control characters of a hostile name shown as "?".
QString printable(const QString &name)
{
    // Only the C0 range and DEL are replaced, so "a\nb" is shown as "a?b" while letters outside
    // ASCII are kept.
    QString shown = name;
    for (QChar &c : shown) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'?';
    }
    return shown;
}

bool isBareName(const QByteArray &raw)
{
    // ".." is refused anywhere in the name, so "x..dbf" fails as well as "../x". Either slash
    // makes it a path, and a path is never a bare name.
    if (raw.isEmpty() || raw == "." || raw.contains("..") || raw.contains('/') || raw.contains('\\'))
        return false;
    for (char c : raw) {
        if (uchar(c) < 0x20 || uchar(c) == 0x7F)
            return false;
    }
    return true;
}

quint32 le16(const char *p)
{
    // Little-endian field readers: the bytes 0x34 0x12 give 0x1234. le32 and le64 stack two halves
    // the same way.
    return quint32(uchar(p[0])) | quint32(uchar(p[1])) << 8;
}

quint32 le32(const char *p)
{
    return le16(p) | le16(p + 2) << 16;
}

quint64 le64(const char *p)
{
    return quint64(le32(p)) | quint64(le32(p + 4)) << 32;
}

// The entry names as the central directory stores them, with their full lengths (libzip hands
// a name out as a C string, which ends at a NUL byte the stored name may hold). False when the
// directory cannot be read.
bool storedNames(const QString &archivePath, QList<QByteArray> &names)
{
    names.clear();
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // The tail covers the 22-byte end record, its longest possible comment and the 20-byte ZIP64
    // locator that may sit before it. A smaller file is read whole.
    const qint64 tailSize = std::min<qint64>(size, 22 + 0xFFFF + 20);
    if (tailSize < 22 || !file.seek(size - tailSize))
        return false;
    const QByteArray tail = file.read(tailSize);
    if (tail.size() != tailSize)
        return false;
    qint64 eocd = -1;
    // Scans backward from the last place a 22-byte record fits. It takes the first match whose
    // declared comment length still ends inside the tail.
    for (qint64 i = tail.size() - 22; i >= 0; --i) {
        if (le32(tail.constData() + i) == 0x06054b50 && i + 22 + le16(tail.constData() + i + 20) <= tail.size()) {
            eocd = i;
            break;
        }
    }
    if (eocd < 0)
        return false;
    const char *e = tail.constData() + eocd;
    // The end record's absolute position in the file, used below when the stated directory offset
    // is wrong.
    const qint64 eocdOffset = size - tailSize + eocd;
    quint64 count = le16(e + 10);
    quint64 cdSize = le32(e + 12);
    quint64 cdOffset = le32(e + 16);
    // A saturated count, size or offset means the real values are in the ZIP64 record instead.
    if (count == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) {
        // ZIP64: the locator just before the end record points at the larger record
        if (eocd < 20 || le32(e - 20) != 0x07064b50)
            return false;
        QByteArray record;
        // The locator holds the ZIP64 record's position at +8. In that record the count is at +32,
        // the directory size at +40 and its offset at +48.
        if (!file.seek(qint64(le64(e - 20 + 8))) || (record = file.read(56)).size() != 56 ||
            le32(record.constData()) != 0x06064b50)
            return false;
        count = le64(record.constData() + 32);
        cdSize = le64(record.constData() + 40);
        cdOffset = le64(record.constData() + 48);
    }
    // Limits how much is read into memory: a directory over 64 MiB, or more than 65535 entries, is
    // refused.
    if (cdSize > quint64(64) * 1024 * 1024 || count > 0xFFFF)
        return false;
    // Data prepended to the archive shifts every offset; the directory then ends at the end record.
    auto readDirectory = [&](quint64 offset, QByteArray &cd) {
        if (offset + cdSize > quint64(size) || !file.seek(qint64(offset)))
            return false;
        cd = file.read(qint64(cdSize));
        // An empty directory needs no signature; otherwise the first four bytes must start a
        // central header.
        return cd.size() == qint64(cdSize) && (count == 0 || (cd.size() >= 4 && le32(cd.constData()) == 0x02014b50));
    };
    QByteArray cd;
    // The stated offset is tried first. Otherwise the directory is taken to end where the end
    // record begins: with the end record at 1100 and a 100-byte directory, it is read from 1000.
    if (!readDirectory(cdOffset, cd) && !(quint64(eocdOffset) >= cdSize && readDirectory(quint64(eocdOffset) - cdSize, cd)))
        return false;
    qint64 at = 0;
    for (quint64 n = 0; n < count; ++n) {
        // Each central header has 46 fixed bytes, with the name, extra and comment lengths at 28,
        // 30 and 32. The name follows the fixed part, and the bounds are checked before it is
        // copied.
        if (at + 46 > cd.size() || le32(cd.constData() + at) != 0x02014b50)
            return false;
        const qint64 nameLength = le16(cd.constData() + at + 28);
        const qint64 extraLength = le16(cd.constData() + at + 30);
        const qint64 commentLength = le16(cd.constData() + at + 32);
        if (at + 46 + nameLength > cd.size())
            return false;
        names.append(cd.mid(at + 46, nameLength));
        // With a 9-byte name and no extra field or comment, the next header starts 55 bytes on.
        at += 46 + nameLength + extraLength + commentLength;
    }
    return true;
}

// Unix file-type bits of a mode, taken from the upper 16 bits of an entry's external attributes.
constexpr quint32 UnixTypeMask = 0170000;
constexpr quint32 UnixRegular = 0100000;

} // namespace

// ---- ZipWriter ----

bool ZipWriter::pack(const QString &archivePath, const QStringList &files, const QString &password)
{
    // Every file is checked before anything is created. Names are compared upper-cased, since
    // entries are named by file name alone, so "a.txt" and "A.TXT" are refused together.
    m_error.clear();
    const QString shownArchive = QDir::toNativeSeparators(archivePath);
    QSet<QString> names;
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (!info.isFile() || !info.isReadable()) {
            m_error = QStringLiteral("Nie można odczytać pliku %1.").arg(QDir::toNativeSeparators(file));
            return false;
        }
        if (names.contains(info.fileName().toUpper())) {
            m_error = QStringLiteral("Dwa pakowane pliki mają tę samą nazwę %1.").arg(info.fileName());
            return false;
        }
        names.insert(info.fileName().toUpper());
    }

    // Packed in memory, then written beside its name and renamed over it (SharedSaveFile): the
    // archive's folder may be one others write, where no name is to be followed.
    zip_error_t openError;
    zip_error_init(&openError);
    // An empty growable buffer; ZIP_TRUNCATE makes libzip start a new archive in it.
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &openError);
    zip_t *za = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &openError) : nullptr;
    zip_error_fini(&openError);
    if (buffer)
        zip_source_keep(buffer); // read back after zip_close; freed here
    const auto freeBuffer = qScopeGuard([buffer] {
        if (buffer)
            zip_source_free(buffer);
    });
    if (!za) {
        if (buffer)
            zip_source_free(buffer); // a failed open leaves its reference to the caller
        m_error = QStringLiteral("Nie można utworzyć archiwum %1.").arg(shownArchive);
        return false;
    }
    const QByteArray secret = password.toUtf8();
    for (const QString &file : files) {
        const QFileInfo info(file);
        const QByteArray entryName = info.fileName().toUtf8();
        zip_error_t error;
        zip_error_init(&error);
        // The source covers the whole file (start 0, length -1). The file is only read and
        // compressed later, inside zip_close.
        zip_source_t *source = zip_source_file_create(QFile::encodeName(info.absoluteFilePath()).constData(), 0, -1, &error);
        zip_error_fini(&error);
        // Entry names are flagged as UTF-8. When zip_file_add fails, the source still belongs to
        // this code and is freed on the next line.
        zip_int64_t index = source ? zip_file_add(za, entryName.constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 && source)
            zip_source_free(source);
        // Deflate at level 9 for each entry. Traditional PKWARE encryption is set only when the
        // password is not empty.
        bool ok = index >= 0 && zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 9) == 0;
        if (ok && !secret.isEmpty())
            ok = zip_file_set_encryption(za, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, secret.constData()) == 0;
        if (!ok) {
            // Discarding drops the unfinished archive; nothing has reached the disk, and the scope
            // guard frees the buffer.
            zip_discard(za);
            m_error = QStringLiteral("Nie można spakować pliku %1 do archiwum %2.").arg(info.fileName(), shownArchive);
            return false;
        }
    }
    // The data is read and packed here; the file takes the archive's name only when whole.
    QString reason;
    QByteArray bytes;
    // The error text is taken before zip_discard, which releases the archive it belongs to.
    if (zip_close(za) != 0) {
        reason = QString::fromLocal8Bit(zip_strerror(za));
        zip_discard(za);
    } else if (zip_source_open(buffer) != 0) {
        reason = QString::fromLocal8Bit(zip_error_strerror(zip_source_error(buffer)));
    } else {
        char chunk[65536];
        zip_int64_t read = 0;
        while ((read = zip_source_read(buffer, chunk, sizeof chunk)) > 0)
            bytes.append(chunk, qsizetype(read));
        if (read < 0)
            reason = QString::fromLocal8Bit(zip_error_strerror(zip_source_error(buffer)));
        zip_source_close(buffer);
    }
    if (reason.isEmpty()) {
        SharedSaveFile file(archivePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            reason = file.errorString();
    }
    if (reason.isEmpty())
        return true;
    const QString folder = QFileInfo(archivePath).absolutePath();
    // A full disk gets its own message when the reason reads as one or lacksRoom reports the
    // folder short. Otherwise the reason is appended to a generic save failure.
    m_error = isDiskFullText(reason) || lacksRoom(folder, 1)
                  ? diskFullMessage(folder)
                  : QStringLiteral("Nie można zapisać archiwum %1: %2.").arg(shownArchive, reason);
    return false;
}

// ---- ExtractedFolder ----

ExtractedFolder::ExtractedFolder() = default;
// Moves are defaulted, so a moved-from folder has no directory and reports invalid.
ExtractedFolder::ExtractedFolder(ExtractedFolder &&) noexcept = default;
ExtractedFolder &ExtractedFolder::operator=(ExtractedFolder &&) noexcept = default;
ExtractedFolder::~ExtractedFolder() = default; // PrivateFolder removes the folder with its files

bool ExtractedFolder::isValid() const
{
    // A default-constructed folder, or one whose PrivateFolder failed to create, is invalid.
    return m_dir && m_dir->isValid();
}

QString ExtractedFolder::path() const
{
    return isValid() ? m_dir->path() : QString();
}

QString ExtractedFolder::filePath(const QString &name) const
{
    // The lookup ignores case but returns the path under the spelling that was extracted. A name
    // that was not extracted gives an empty string.
    for (const QString &candidate : m_names) {
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return m_dir->filePath(candidate);
    }
    return {};
}

// ---- ZipReader ----

ZipReader::ZipReader(ZipLimits limits) : m_limits(limits) {}

ZipReader::~ZipReader()
{
    close();
}

void ZipReader::close()
{
    // The archive is discarded rather than closed, so nothing is written back to a file opened
    // read-only. The lists are cleared so they never outlive the archive they index.
    if (m_zip)
        zip_discard(zipOf(m_zip));
    m_zip = nullptr;
    m_names.clear();
    m_encrypted.clear();
}

// Always returns false, so callers can write "return fail(...)".
bool ZipReader::fail(const QString &message)
{
    m_error = message;
    return false;
}

bool ZipReader::open(const QString &archivePath)
{
    // Reopening drops any archive opened earlier, along with its names and flags.
    close();
    m_error.clear();
    m_archiveName = QFileInfo(archivePath).fileName();
    const QString damaged =
        QStringLiteral("Plik %1 nie jest poprawnym archiwum ZIP (plik uszkodzony lub niekompletny).").arg(m_archiveName);
    if (!QFileInfo(archivePath).isFile())
        return fail(QStringLiteral("Nie znaleziono pliku %1.").arg(QDir::toNativeSeparators(archivePath)));
    const auto twoOfOneName = [this](const QString &name) {
        return fail(QStringLiteral("Archiwum %1 zawiera dwa pliki o tej samej nazwie %2.").arg(m_archiveName, printable(name)));
    };
    int code = 0;
    // ZIP_CHECKCONS asks libzip for its consistency checks while opening.
    zip_t *za = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) {
        // libzip refuses two entries of exactly one name before listing them: the directory names it.
        QList<QByteArray> stored;
        // The comparison here is exact bytes; case-insensitive duplicates are caught later, once
        // the archive is open.
        if (code == ZIP_ER_EXISTS && storedNames(archivePath, stored)) {
            QSet<QByteArray> names;
            for (const QByteArray &name : std::as_const(stored)) {
                if (names.contains(name))
                    return twoOfOneName(QString::fromUtf8(name));
                names.insert(name);
            }
        }
        return fail(damaged);
    }
    m_zip = za;

    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0) {
        close();
        return fail(damaged);
    }
    if (count > m_limits.maxEntries) {
        close();
        return fail(QStringLiteral("Archiwum %1 zawiera więcej niż %2 plików.").arg(m_archiveName).arg(m_limits.maxEntries));
    }
    QList<QByteArray> stored;
    // The counts must agree, so that entry i matches stored.at(i) in the name check below.
    if (!storedNames(archivePath, stored) || stored.size() != count) {
        close();
        return fail(damaged);
    }
    QSet<QString> seen;
    for (zip_int64_t i = 0; i < count; ++i) {
        // The raw bytes go through the name check. The guessed UTF-8 form is what is shown,
        // deduplicated and used as the file name on disk.
        const char *raw = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        const char *guessed = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        zip_stat_t st;
        zip_stat_init(&st);
        if (!raw || !guessed || zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0) {
            close();
            return fail(damaged);
        }
        const QString name = QString::fromUtf8(guessed);
        // The stored name whole: "X.DBF\0.TXT" must not pass as "X.DBF".
        if (!isBareName(QByteArray(raw)) || stored.at(int(i)) != QByteArray(raw) || stored.at(int(i)).contains('\0')) {
            close();
            // Shown as stored: the name libzip hands out ends at a NUL the stored one holds.
            return fail(QStringLiteral("Archiwum %1 zawiera plik o niedozwolonej nazwie %2.")
                            .arg(m_archiveName, printable(QString::fromUtf8(stored.at(int(i))))));
        }
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // Only entries marked as made on Unix are checked. Type 0 (no mode recorded) and regular
        // files pass; directories, links and other types are refused.
        if (zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
            const quint32 type = (attributes >> 16) & UnixTypeMask;
            if (type != 0 && type != UnixRegular) {
                close();
                return fail(QStringLiteral("Archiwum %1 zawiera dowiązanie lub inny element, który nie jest zwykłym plikiem (%2).")
                                .arg(m_archiveName, printable(name)));
            }
        }
        // Upper-cased, "X.DBF" and "x.dbf" count as one name; filePath looks names up ignoring
        // case.
        if (seen.contains(name.toUpper())) {
            close();
            return twoOfOneName(name);
        }
        seen.insert(name.toUpper());
        m_names.append(name);
        // An entry counts as encrypted only when libzip reports an encryption method other than
        // none.
        m_encrypted.append((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE);
    }
    return true;
}

bool ZipReader::isEntryEncrypted(int index) const
{
    // An index outside the list reads as not encrypted.
    return m_encrypted.value(index, false);
}

bool ZipReader::isAnyEntryEncrypted() const
{
    return m_encrypted.contains(true);
}

bool ZipReader::areAllEntriesEncrypted() const
{
    // An archive with no entries is never "all encrypted".
    return !m_encrypted.isEmpty() && !m_encrypted.contains(false);
}

bool ZipReader::extractAll(const QString &parentFolder, const QString &password, ExtractedFolder &into)
{
    // The caller's folder is reset first, so any failure leaves it invalid.
    into = ExtractedFolder();
    m_error.clear();
    m_diskFull = false;
    if (!m_zip)
        return fail(QStringLiteral("Archiwum ZIP nie jest otwarte."));
    if (m_names.isEmpty())
        return fail(QStringLiteral("Archiwum %1 nie zawiera żadnego pliku.").arg(m_archiveName));
    zip_t *za = zipOf(m_zip);

    ExtractedFolder folder;
    if (!makeSharedPath(parentFolder))
        return fail(QStringLiteral("Nie można utworzyć katalogu %1.").arg(QDir::toNativeSeparators(parentFolder)));
    // A new folder of mode 0700 under a name no one else holds.
    folder.m_dir = std::make_unique<PrivateFolder>(QDir(parentFolder).filePath(QStringLiteral("zip-XXXXXX")));
    if (!folder.m_dir->isValid())
        return fail(QStringLiteral("Nie można utworzyć katalogu tymczasowego w %1.").arg(QDir::toNativeSeparators(parentFolder)));

    const QByteArray secret = password.toUtf8();
    // The total runs across all entries, so maxUnpackedBytes limits the whole extraction, not each
    // file.
    qint64 total = 0;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (int i = 0; i < m_names.size(); ++i) {
        const QString &name = m_names.at(i);
        const bool encrypted = m_encrypted.at(i);
        const QString damaged = encrypted
            ? QStringLiteral("Nie można rozpakować pliku %1 z archiwum %2: nieprawidłowe hasło lub uszkodzony plik.")
                  .arg(printable(name), m_archiveName)
            : QStringLiteral("Plik %1 w archiwum %2 jest uszkodzony.").arg(printable(name), m_archiveName);
        // An encrypted entry with no password fails before libzip is asked to open it.
        if (encrypted && secret.isEmpty())
            return fail(QStringLiteral("Plik %1 w archiwum %2 jest chroniony hasłem.").arg(printable(name), m_archiveName));

        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0)
            return fail(damaged);
        zip_file_t *entry = encrypted ? zip_fopen_index_encrypted(za, zip_uint64_t(i), 0, secret.constData())
                                      : zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!entry) {
            // The code is read and then cleared, so a later call does not see this error.
            const int code = zip_error_code_zip(zip_get_error(za));
            zip_error_clear(za);
            if (code == ZIP_ER_WRONGPASSWD)
                return fail(QStringLiteral("Nieprawidłowe hasło archiwum %1.").arg(m_archiveName));
            if (code == ZIP_ER_COMPNOTSUPP || code == ZIP_ER_ENCRNOTSUPP)
                return fail(QStringLiteral("Plik %1 w archiwum %2 jest spakowany nieobsługiwaną metodą.")
                                .arg(printable(name), m_archiveName));
            return fail(damaged);
        }

        QFile out(folder.m_dir->filePath(name));
        // NewOnly never overwrites. The folder is new and the names are unique ignoring case, so a
        // clash does not come from the archive.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            zip_fclose(entry);
            m_diskFull = errno == ENOSPC;
            return fail(QStringLiteral("Nie można zapisać pliku %1 w katalogu tymczasowym.").arg(printable(name)));
        }
        uLong crc = crc32(0L, Z_NULL, 0);
        qint64 written = 0;
        bool ok = true;
        bool noRoom = false;
        QString error;
        for (;;) {
            const zip_int64_t n = zip_fread(entry, buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0) {
                ok = false;
                error = damaged;
                break;
            }
            if (n == 0)
                break;
            total += n;
            written += n;
            // The limit is checked before the chunk is written. With 99 MB already out and a 100
            // MB limit, the chunk crossing 100 MB stops extraction unwritten.
            if (total > m_limits.maxUnpackedBytes) {
                ok = false;
                error = QStringLiteral("Rozpakowane pliki archiwum %1 przekraczają dopuszczalny rozmiar %2 MB.")
                            .arg(m_archiveName)
                            .arg(m_limits.maxUnpackedBytes / (1024 * 1024));
                break;
            }
            // The CRC covers exactly the bytes written, so it can be compared with the entry's
            // stored CRC below.
            crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer.constData()), uInt(n));
            if (out.write(buffer.constData(), n) != n) {
                noRoom = errno == ENOSPC;
                ok = false;
                error = QStringLiteral("Nie można zapisać pliku %1 w katalogu tymczasowym.").arg(printable(name));
                break;
            }
        }
        zip_fclose(entry);
        // libzip checks the CRC too, but only when it was asked to read to the end; check it here as well.
        if (ok && (((st.valid & ZIP_STAT_CRC) && crc != st.crc) || ((st.valid & ZIP_STAT_SIZE) && quint64(written) != st.size))) {
            ok = false;
            error = damaged;
        }
        if (ok && !out.flush()) {
            noRoom = errno == ENOSPC;
            ok = false;
            error = QStringLiteral("Nie można zapisać pliku %1 w katalogu tymczasowym.").arg(printable(name));
        }
        // A full disk is for the caller to name, not to be taken for a damaged archive.
        if (!ok && (noRoom || lacksRoom(parentFolder, buffer.size())))
            m_diskFull = true;
        out.close();
        if (!ok)
            return fail(error); // the folder goes with `folder`
        folder.m_names.append(name);
    }
    // The folder reaches the caller only after every entry has been written and checked.
    into = std::move(folder);
    return true;
}

} // namespace pellar
