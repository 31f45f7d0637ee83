#include "platform/base/SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace pellar {

void shareAsParent(const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.absoluteFilePath());
    const QByteArray parentName = QFile::encodeName(info.absolutePath());
    struct stat parent
    {
    };
    struct stat entry
    {
    };
    if (::stat(parentName.constData(), &parent) != 0 || !(parent.st_mode & S_IWGRP))
        return;
    // Only what this user made; a link is left as it is (its target is not ours to share).
    if (::lstat(name.constData(), &entry) != 0 || S_ISLNK(entry.st_mode) || entry.st_uid != ::geteuid())
        return;
    if (entry.st_gid != parent.st_gid) {
        // A parent without set-group-ID: the group is taken as far as this user belongs to it;
        // rights are never given to some other group of the user.
        if (::lchown(name.constData(), uid_t(-1), parent.st_gid) != 0)
            return;
    }
    mode_t mode = entry.st_mode & 07777;
    const mode_t owner = mode & S_IRWXU;
    mode |= (owner >> 3) & (parent.st_mode & S_IRWXG);
    if (S_ISDIR(entry.st_mode) && (parent.st_mode & S_ISGID))
        mode |= S_ISGID;
    if (mode != (entry.st_mode & 07777) || entry.st_gid != parent.st_gid) {
        const int ignored = ::chmod(name.constData(), mode); // a change of group drops set-group-ID
        Q_UNUSED(ignored);
    }
}

bool makeSharedPath(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList missing;
    for (QString at = path; !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString up = QFileInfo(at).absolutePath();
        if (up == at)
            break;
        at = up;
    }
    const bool made = QDir().mkpath(path);
    for (const QString &each : std::as_const(missing))
        shareAsParent(each);
    return made && QFileInfo(path).isDir();
}

bool copySharedFile(const QString &from, const QString &to)
{
    if (!QFile::copy(from, to))
        return false;
    shareAsParent(to);
    return true;
}

} // namespace pellar
