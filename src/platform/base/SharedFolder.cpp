/*
 * Creates, copies, opens, saves and removes files in folders that other users of a group may
 * write, always acting relative to an open folder descriptor so a link at the last name is never
 * followed. Each public helper splits its path with split, opens the folder with openFolder, then
 * works through the *at calls on that descriptor, handing what it made to shareOpenFile for the
 * parent's group and group rights. SharedSaveFile holds its folder descriptor and temporary name
 * from open until commit or discard, and removeEntries walks a tree by descriptor for
 * removeOwnFolder and PrivateFolder.
 */
#include "platform/base/SharedFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellar {

namespace {

// A descriptor closed at the end of its scope.
class Fd
{
public:
    // Owns at most one descriptor, -1 meaning none, so the destructor and reset close only a valid
    // one; copying is deleted so no number is closed twice.
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// O_DIRECTORY makes anything but a folder fail; links within the folder's own path are followed,
// and only the last name is opened with O_NOFOLLOW by the callers.
int openFolder(const QByteArray &name)
{
    return ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The folder and the last name of a path, the way the rest of this file opens them.
struct Split
{
    QByteArray folder;
    QByteArray name;
};

// The path is cleaned and made absolute first, e.g. "/srv/a/../b/log.txt" gives folder "/srv/b"
// and name "log.txt", both in the file-name encoding the system calls take.
Split split(const QString &path)
{
    const QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    return {QFile::encodeName(info.absolutePath()), QFile::encodeName(info.fileName())};
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

void shareOpenFile(int fd, int folderFd)
{
    struct stat parent
    {
    };
    struct stat entry
    {
    };
    if (::fstat(folderFd, &parent) != 0 || !(parent.st_mode & S_IWGRP))
        return;
    // Only what this user made.
    if (::fstat(fd, &entry) != 0 || entry.st_uid != ::geteuid())
        return;
    if (entry.st_gid != parent.st_gid) {
        // A parent without set-group-ID: the group is taken as far as this user belongs to it;
        // rights are never given to some other group of the user.
        if (::fchown(fd, uid_t(-1), parent.st_gid) != 0)
            return;
    }
    // Group bits are only added: each owner bit is shifted to the group position and kept where
    // the parent's group has it. E.g. a file 0644 in a 2775 folder gains 0060 and becomes 0664; a
    // folder 0755 there becomes 0775 plus set-group-ID.
    mode_t mode = entry.st_mode & 07777;
    const mode_t owner = mode & S_IRWXU;
    mode |= (owner >> 3) & (parent.st_mode & S_IRWXG);
    if (S_ISDIR(entry.st_mode) && (parent.st_mode & S_ISGID))
        mode |= S_ISGID;
    // A group change alone also forces the chmod, so the bits it cleared are set again even when
    // the mode itself is unchanged.
    if (mode != (entry.st_mode & 07777) || entry.st_gid != parent.st_gid) {
        const int ignored = ::fchmod(fd, mode); // a change of group drops set-group-ID
        Q_UNUSED(ignored);
    }
}

void shareAsParent(const QString &path)
{
    if (path.isEmpty())
        return;
    const Split at = split(path);
    const Fd folder(openFolder(at.folder));
    if (folder.get() < 0)
        return;
    // A link at the name fails to open: its target is not ours to share.
    const Fd entry(::openat(folder.get(), at.name.constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st
    {
    };
    // O_NONBLOCK keeps a FIFO at the name from blocking the open; only a regular file or a folder
    // is then shared.
    if (entry.get() < 0 || ::fstat(entry.get(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return;
    shareOpenFile(entry.get(), folder.get());
}

bool makeSharedPath(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList missing;
    // Collects the missing folders outermost first: for /a/b/c with only /a present, missing
    // becomes [/a/b, /a/b/c]. The walk stops at the root, whose parent path is itself.
    for (QString at = path; !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString up = QFileInfo(at).absolutePath();
        if (up == at)
            break;
        at = up;
    }
    const bool made = QDir().mkpath(path);
    // Outermost first, so each folder has its group and set-group-ID bit before the one inside it
    // reads them; a folder mkpath did not make fails to open in shareAsParent and is skipped.
    for (const QString &each : std::as_const(missing))
        shareAsParent(each);
    return made && QFileInfo(path).isDir();
}

bool createSharedFile(const QString &path, mode_t mode, QString *error)
{
    const Split at = split(path);
    const Fd folder(openFolder(at.folder));
    // O_CREAT with O_EXCL fails on any existing name, a dangling link included, so only a file
    // made by this call is shared; errno comes from whichever open failed.
    const Fd fd(folder.get() < 0
                    ? -1
                    : ::openat(folder.get(), at.name.constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode));
    if (fd.get() < 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    shareOpenFile(fd.get(), folder.get());
    return true;
}

bool copySharedFile(const QString &from, const QString &to, QString *error)
{
    // reason always holds the error text of the step last tried; a target never committed is
    // discarded by its destructor, which removes the temporary file.
    QFile source(from);
    SharedSaveFile target(to);
    bool ok = source.open(QIODevice::ReadOnly);
    QString reason = source.errorString();
    if (ok) {
        ok = target.open(QIODevice::WriteOnly);
        reason = target.errorString();
    }
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    while (ok) {
        const qint64 read = source.read(buffer.data(), buffer.size());
        if (read < 0) {
            ok = false;
            reason = source.errorString();
        } else if (read == 0) {
            break;
        } else if (target.write(buffer.constData(), read) != read) {
            ok = false;
            reason = target.errorString();
        }
    }
    if (ok) {
        ok = target.commit();
        reason = target.errorString();
    }
    if (!ok && error)
        *error = reason;
    return ok;
}

bool openSharedLog(QFile &file, const QString &path, QString *error)
{
    const Split at = split(path);
    const Fd folder(openFolder(at.folder));
    if (folder.get() < 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    // A new log is made exclusively, 0666 less the umask; only on EEXIST is the name opened
    // without O_CREAT, O_NONBLOCK keeping a FIFO there from blocking.
    Fd fd(::openat(folder.get(), at.name.constData(), flags | O_CREAT | O_EXCL, 0666));
    const bool made = fd.get() >= 0;
    if (!made && errno == EEXIST)
        fd.reset(::openat(folder.get(), at.name.constData(), flags | O_NONBLOCK));
    if (fd.get() < 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    // A second name of another file (a hard link) is no log of ours either.
    struct stat st
    {
    };
    // Anything but a regular file with a single name is refused, reported as ELOOP; an existing
    // log keeps its group and mode, as only a made one is shared.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        if (error)
            *error = systemError(ELOOP);
        return false;
    }
    if (made)
        shareOpenFile(fd.get(), folder.get());
    if (!file.open(fd.get(), QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The QFile now closes the descriptor; releasing keeps Fd from closing it again, while every
    // earlier return lets Fd close it.
    fd.release();
    return true;
}

namespace {

// Removes what lies in the open folder, as far as it is this user's; false when anything stays.
bool removeEntries(int folderFd, int depth)
{
    if (depth > 64)
        return false;
    std::vector<QByteArray> names;
    {
        // fdopendir takes over its descriptor and closedir closes it, so a duplicate is used and
        // folderFd stays open for the *at calls; all names are read before any is removed.
        const int copy = ::dup(folderFd);
        DIR *dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
        if (!dir) {
            if (copy >= 0)
                ::close(copy);
            return false;
        }
        while (const dirent *entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
    }
    const uid_t self = ::geteuid();
    bool all = true;
    for (const QByteArray &name : names) {
        struct stat st
        {
        };
        // A name gone since the read (ENOENT) counts as removed; any other failure keeps the
        // result false.
        if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            all = all && errno == ENOENT;
            continue;
        }
        if (st.st_uid != self) {
            all = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // Whatever lies at the name now: a link swapped in fails to open as a folder.
            const Fd sub(
                ::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat opened
            {
            };
            // The owner is checked again on what was opened, since the entry may have changed
            // after fstatat; the folder goes only once emptied.
            if (sub.get() < 0 || ::fstat(sub.get(), &opened) != 0 || opened.st_uid != self ||
                !removeEntries(sub.get(), depth + 1) ||
                ::unlinkat(folderFd, name.constData(), AT_REMOVEDIR) != 0) {
                all = false;
            }
        } else if (::unlinkat(folderFd, name.constData(), 0) != 0 && errno != ENOENT) {
            all = false;
        }
    }
    return all;
}

} // namespace

bool removeOwnFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const Split at = split(folder);
    const Fd parent(openFolder(at.folder));
    if (parent.get() < 0)
        return false;
    const Fd own(
        ::openat(parent.get(), at.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st
    {
    };
    if (own.get() < 0 || ::fstat(own.get(), &st) != 0 || st.st_uid != ::geteuid())
        return false;
    // The folder itself is removed only after every entry was; otherwise rmdir is not tried.
    return removeEntries(own.get(), 0) && ::unlinkat(parent.get(), at.name.constData(), AT_REMOVEDIR) == 0;
}

// ---- PrivateFolder ----

PrivateFolder::PrivateFolder(const QString &pattern)
{
    // Auto-removal is off so QTemporaryDir leaves the folder; the destructor removes it through
    // removeOwnFolder. A failed creation leaves m_path empty.
    QTemporaryDir made(pattern);
    if (made.isValid()) {
        made.setAutoRemove(false);
        m_path = made.path();
    }
}

PrivateFolder::~PrivateFolder()
{
    if (!m_path.isEmpty())
        removeOwnFolder(m_path);
}

QString PrivateFolder::filePath(const QString &name) const
{
    return m_path.isEmpty() ? QString() : QDir(m_path).filePath(name);
}

// ---- SharedSaveFile ----

SharedSaveFile::SharedSaveFile(const QString &name) : m_target(name) {}

SharedSaveFile::~SharedSaveFile()
{
    discard();
}

void SharedSaveFile::setFileName(const QString &name)
{
    m_target = name;
}

QString SharedSaveFile::fileName() const
{
    return m_target;
}

void SharedSaveFile::setOwner(uid_t owner, gid_t group)
{
    m_owner = owner;
    m_group = group;
}

bool SharedSaveFile::failOpen(int error)
{
    setErrorString(systemError(error));
    discard();
    return false;
}

bool SharedSaveFile::open(OpenMode mode)
{
    if (isOpen() || m_target.isEmpty() || !(mode & QIODevice::WriteOnly) || (mode & QIODevice::Append)) {
        setErrorString(QStringLiteral("Niewłaściwe otwarcie pliku %1").arg(m_target));
        return false;
    }
    discard();
    m_cancelled = false;
    m_direct = false;
    const Split at = split(m_target);
    m_folderFd = openFolder(at.folder);
    if (m_folderFd < 0)
        return failOpen(errno);
    int fd = -1;
    // A name near the system's longest still has a new name beside it; its own fails at the rename.
    const QByteArray stem = at.name.left(200);
    // E.g. "report.txt" gives ".report.txt." plus up to ten base-36 characters of a random 48-bit
    // number, the stem cut to 200 bytes; EEXIST retries up to 100 times, any other error stops.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        const QByteArray name =
            '.' + stem + '.' +
            QByteArray::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 36);
        fd = ::openat(m_folderFd, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      m_mode);
        if (fd >= 0)
            m_tempName = name;
        else if (errno != EEXIST)
            break;
    }
    // Tried only when enabled and creation was refused for permission or a read-only file system:
    // the existing target is opened without O_CREAT, must be a regular file of this user, and is
    // truncated.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS) && m_directFallback) {
        // The folder is not ours to write; the file itself may be, when it is a plain file of ours.
        fd = ::openat(m_folderFd, at.name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st
        {
        };
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
                        ::ftruncate(fd, 0) != 0)) {
            ::close(fd);
            return failOpen(EPERM);
        }
        if (fd >= 0) {
            m_direct = true;
            // O_NONBLOCK is cleared once the file is known to be regular, so writes block as on a
            // normal open.
            const int flags = ::fcntl(fd, F_GETFL);
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        }
    }
    if (fd < 0)
        return failOpen(errno);
    // QFile did not take the descriptor, so it is closed here; the error text is kept across
    // discard.
    if (!QFile::open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        const QString reason = errorString();
        discard();
        setErrorString(reason);
        return false;
    }
    return true;
}

bool SharedSaveFile::commit()
{
    if (!isOpen()) {
        discard();
        return false;
    }
    if (m_cancelled) {
        discard();
        setErrorString(QStringLiteral("Zapis pliku %1 przerwany").arg(m_target));
        return false;
    }
    // Flushed and synced before the name is taken, so the name never points at content not yet on
    // disk.
    bool ok = flush();
    int error = 0;
    if (ok && ::fsync(handle()) != 0) {
        error = errno;
        ok = false;
    }
    if (ok && !m_direct) {
        // Owner, group and mode are set here, on the descriptor; the name is taken only after.
        if (m_owner != uid_t(-1) || m_group != gid_t(-1)) {
            // When the owner cannot be changed, the group alone is tried; either failure is
            // ignored.
            if (::fchown(handle(), m_owner, m_group) != 0) {
                const int ignored = ::fchown(handle(), uid_t(-1), m_group);
                Q_UNUSED(ignored);
            }
        }
        // Runs after setOwner's change, so in a group-writable folder the folder's group may
        // replace the one asked for.
        shareOpenFile(handle(), m_folderFd);
    }
    const QString reason = errorString();
    QFile::close();
    if (!ok) {
        discard();
        setErrorString(error ? systemError(error) : reason);
        return false;
    }
    if (!m_direct) {
        const Split at = split(m_target);
        // A rename replaces whatever is at the name, a link too, and follows nothing.
        if (::renameat(m_folderFd, m_tempName.constData(), m_folderFd, at.name.constData()) != 0) {
            error = errno;
            discard();
            setErrorString(systemError(error));
            return false;
        }
        // After the rename the temporary name no longer names this file, so discard must not
        // unlink it.
        m_tempName.clear();
    }
    discard();
    return true;
}

// Only marks the file; writing goes on, and the next commit fails and removes the temporary file.
void SharedSaveFile::cancelWriting()
{
    if (isOpen())
        m_cancelled = true;
}

// Works in any state, each step checking what is held; the temporary file is unlinked relative to
// the folder descriptor, not by path.
void SharedSaveFile::discard()
{
    if (isOpen())
        QFile::close();
    if (m_folderFd >= 0) {
        if (!m_tempName.isEmpty())
            ::unlinkat(m_folderFd, m_tempName.constData(), 0);
        ::close(m_folderFd);
    }
    m_folderFd = -1;
    m_tempName.clear();
}

} // namespace pellar
