/*
 * Keeps one mailbox password per database in a text file of the user's configuration folder. Each
 * line holds the hex SHA-256 of a database identity, a blank, and the base64 of the password's
 * UTF-8. readEntries loads the whole file into a map and writeEntries rewrites it whole through
 * QSaveFile, so every change reads, modifies and writes all entries. The path is the g_file
 * override or the default under the generic config location. MailboxPassword prefers the
 * remembered password and falls back to PARAMS.POSTPASS.
 */
#include "shell/MailPasswordStore.h"

#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QStandardPaths>

namespace pellar {

namespace {

// Empty means the default path; set through setMailPasswordFile.
QString g_file;

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
// Any group or other bit counts as loosened rights.
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                             | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                             | QFileDevice::WriteOther | QFileDevice::ExeOther;

// The file names no database in clear: each entry is keyed by a hash of the identity.
QByteArray entryKey(const QString &databaseId)
{
    // Hex contains no blanks, so the first blank of a line always separates key from value.
    return QCryptographicHash::hash(databaseId.toUtf8(), QCryptographicHash::Sha256).toHex();
}

using Entries = QMap<QByteArray, QByteArray>;

// False when the file is there but cannot be read: writing it then would drop the other entries.
bool readEntries(const QString &path, Entries *entries)
{
    entries->clear();
    QFile file(path);
    if (!file.exists())
        return true;
    // Someone may have loosened the rights by hand; the file is only ever the owner's.
    if (file.permissions() & kOthers)
        file.setPermissions(kOwnerOnly);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // A read error in mid-file returns false; the entries read up to that point stay in the
        // map.
        if (file.error() != QFileDevice::NoError)
            return false;
        const qsizetype blank = line.indexOf(' ');
        // Empty lines, lines without a blank and lines starting with a blank are skipped.
        if (blank <= 0)
            continue;
        entries->insert(line.left(blank), line.mid(blank + 1));
    }
    return true;
}

bool writeEntries(const QString &path, const Entries &entries)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QFile::setPermissions(info.absolutePath(), kOwnerFolder);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Rights first, content after: the password is never in a file others could read.
    if (!file.setPermissions(kOwnerOnly)) {
        file.cancelWriting();
        return false;
    }
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        file.write(it.key() + ' ' + it.value() + '\n');
    return file.commit();
}

} // namespace

QString mailPasswordFile()
{
    if (!g_file.isEmpty())
        return g_file;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(QStringLiteral("Pellar/mailbox-passwords"));
}

void setMailPasswordFile(const QString &path)
{
    g_file = path;
}

QString databaseIdentity(const QSqlDatabase &db)
{
    // The canonical path makes different spellings of one SQLite file give one identity; a file
    // that does not exist gives an empty path.
    if (backend(db) == Backend::Sqlite)
        return QFileInfo(db.databaseName()).canonicalFilePath();
    // For example host "srv", port 5432 and database "main" give "srv:5432:main".
    return QStringLiteral("%1:%2:%3").arg(db.hostName()).arg(db.port()).arg(db.databaseName());
}

QString RememberedMailPassword(const QString &databaseId)
{
    Entries entries;
    // The read's result is not checked: a missing file gives an empty map, and a lookup runs over
    // whatever was read.
    readEntries(mailPasswordFile(), &entries);
    const auto it = entries.constFind(entryKey(databaseId));
    if (it == entries.cend())
        return QString();
    return QString::fromUtf8(QByteArray::fromBase64(it.value()));
}

bool RememberMailPassword(const QString &databaseId, const QString &password)
{
    if (password.isEmpty())
        return ForgetMailPassword(databaseId);
    Entries entries;
    // Stopping here keeps an unreadable file from being replaced by one that holds only this
    // entry.
    if (!readEntries(mailPasswordFile(), &entries))
        return false;
    entries.insert(entryKey(databaseId), password.toUtf8().toBase64());
    return writeEntries(mailPasswordFile(), entries);
}

bool ForgetMailPassword(const QString &databaseId)
{
    const QString path = mailPasswordFile();
    Entries entries;
    if (!readEntries(path, &entries))
        return false;
    // When there was no entry, nothing is written and the call succeeds.
    if (entries.remove(entryKey(databaseId)) == 0)
        return true;
    // When the last entry goes, the file is deleted rather than left empty.
    if (entries.isEmpty())
        return QFile::remove(path);
    return writeEntries(path, entries);
}

QString MailboxPassword(const QSqlDatabase &db)
{
    const QString remembered = RememberedMailPassword(databaseIdentity(db));
    if (!remembered.isEmpty())
        return remembered;
    try {
        SqlQuery q(db, QStringLiteral("SELECT POSTPASS FROM PARAMS"));
        q.exec();
        return q.next() ? q.string(QStringLiteral("POSTPASS")) : QString();
    } catch (const DatabaseError &) {
        return QString();
    }
}

} // namespace pellar
