/*
 * Recognises a write that failed because the disk was full, either from the error text a driver,
 * library or the system gave or from the folder's free space, and builds the operator's Polish
 * sentence about it.
 */
#include "platform/base/DiskFull.h"

#include <QDir>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>

namespace pellar {

bool isDiskFullText(const QString &text)
{
    static const char *const patterns[] = {
        "database or disk is full", // SQLITE_FULL
        "No space left on device",  // ENOSPC (strerror, Firebird's write error, libzip)
        "Brak miejsca na urządzeniu",
        "disk is full",
    };
    for (const char *p : patterns) {
        if (text.contains(QString::fromUtf8(p), Qt::CaseInsensitive))
            return true;
    }
    // The running locale's wording of ENOSPC.
    const QString local = QString::fromLocal8Bit(std::strerror(ENOSPC));
    // An empty translation is skipped, since an empty string would be found in every text.
    return !local.isEmpty() && text.contains(local, Qt::CaseInsensitive);
}

bool lacksRoom(const QString &folder, qint64 needed)
{
    const QStorageInfo storage(folder);
    // Storage that cannot be read, or an unknown free size, never counts as full; needed of 0
    // still means full at 0 bytes free.
    return storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < qMax<qint64>(needed, 1);
}

QString diskFullMessage(const QString &folder)
{
    return QStringLiteral("Brak miejsca na dysku w folderze \"%1\". Nic nie zostało zapisane. "
                          "Zwolnij miejsce na dysku i powtórz operację.")
        .arg(QDir::toNativeSeparators(folder));
}

} // namespace pellar
