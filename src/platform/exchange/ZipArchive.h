#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace pellar {

class PrivateFolder;

/// Packs files into a ZIP archive the way the exchange expects: deflate at level 9, each entry
/// under its bare file name, traditional PKWARE encryption (what Info-ZIP `unzip -P` opens) when
/// the password is not empty. The archive is written to a temporary name and renamed at the end,
/// so a failure never leaves a half-written archive behind.
class ZipWriter
{
public:
    /// Replaces archivePath. Two files of the same bare name are refused.
    bool pack(const QString &archivePath, const QStringList &files, const QString &password = {});
    /// One Polish sentence for the operator about the last failure.
    QString errorString() const { return m_error; }

private:
    QString m_error;
};

/// What an archive received from outside may hold.
struct ZipLimits
{
    int maxEntries = 100;
    qint64 maxUnpackedBytes = qint64(256) * 1024 * 1024; ///< counted while writing, never read from headers
};

/// A fresh folder (mode 0700) holding the files of one extraction; removed with everything in it
/// when this object goes. Movable, not copyable.
class ExtractedFolder
{
public:
    ExtractedFolder();
    ExtractedFolder(ExtractedFolder &&) noexcept;
    ExtractedFolder &operator=(ExtractedFolder &&) noexcept;
    ~ExtractedFolder();

    bool isValid() const;
    QString path() const;
    /// Bare names of the extracted files, in archive order.
    QStringList fileNames() const { return m_names; }
    /// Full path of the extracted file of that name, matched without regard to case; empty when absent.
    QString filePath(const QString &name) const;

private:
    friend class ZipReader;
    std::unique_ptr<PrivateFolder> m_dir;
    QStringList m_names;
};

/// Reads an archive from outside safely. open() lists the entries and refuses, before anything is
/// written, more than maxEntries entries, a name that is not bare (empty, "/", "\", "..", a control
/// character), a symbolic link or other non-file entry, and two entries of the same name (case
/// ignored). extractAll() writes every entry into a fresh folder, checking each CRC and the size cap.
/// Encryption is read from each entry's flags; a wrong password is an error.
class ZipReader
{
public:
    explicit ZipReader(ZipLimits limits = {});
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    bool open(const QString &archivePath);
    void close();
    bool isOpen() const { return m_zip != nullptr; }

    int entryCount() const { return m_names.size(); }
    QString entryName(int index) const { return m_names.value(index); }
    /// Whether entry `index` is stored encrypted (read from its flags; no password is tried).
    bool isEntryEncrypted(int index) const;
    bool isAnyEntryEncrypted() const;
    /// True for an archive with at least one entry, every one of them encrypted.
    bool areAllEntriesEncrypted() const;

    /// Extracts every entry into a new folder under parentFolder. An encrypted entry needs the
    /// password; an empty archive, a wrong password, a damaged entry or the size cap fails and
    /// leaves nothing behind. Unencrypted entries ignore the password.
    bool extractAll(const QString &parentFolder, const QString &password, ExtractedFolder &into);

    /// The last extraction stopped because the disk had no room (errorString() says so).
    bool failedForRoom() const { return m_diskFull; }
    QString errorString() const { return m_error; }

private:
    bool fail(const QString &message);

    ZipLimits m_limits;
    void *m_zip = nullptr; // zip_t
    QString m_archiveName;
    QStringList m_names;
    QList<bool> m_encrypted;
    bool m_diskFull = false;
    QString m_error;
};

} // namespace pellar
