#pragma once

#include <QFile>
#include <QString>

#include <sys/types.h>

namespace pellar {

// An installation shared by the users of a group lives in folders that group may write,
// set-group-ID so that what is made there belongs to the folder's group. Whatever the programs
// make inside such a folder is shared the same way, whoever made it, so the next user of the
// group can write it too; in a folder its group may not write nothing is changed.
//
// Another user of the group may put a link at any name there. So nothing here follows a link at
// the last name: a file is made exclusively or written beside its name and renamed over it,
// modes and group are set on the open descriptor, and a removal works from an open folder.

/// Makes the folder and the missing folders above it (as QDir::mkpath); each folder made gets
/// the group rights of the folder it is made in (shareAsParent). False when it is not there.
bool makeSharedPath(const QString &folder);

/// Gives a folder or file this user has just made the group and the group rights of the folder
/// it lies in, when that folder's group may write there: a folder gets the group rights of its
/// parent (and its set-group-ID bit), a file the parent's group read and write as far as its
/// owner has them. Nothing else changes; a parent the group may not write changes nothing, and
/// a link at the name is left as it is.
void shareAsParent(const QString &path);

/// shareAsParent for what the descriptor holds, the folder it lies in given by its own descriptor.
void shareOpenFile(int fd, int folderFd);

/// Makes a new empty file exclusively (a link or anything else at the name fails it), its mode
/// the given one less the umask, then shared as its folder on the open descriptor.
bool createSharedFile(const QString &path, mode_t mode = 0666, QString *error = nullptr);

/// A copy written beside the target and renamed over it (SharedSaveFile), shared as the folder
/// it lands in; its mode comes from the umask, not from the source.
bool copySharedFile(const QString &from, const QString &to, QString *error = nullptr);

/// Opens a log for appending without following a link at its name; a new log is made
/// exclusively and shared as its folder. A name that is no plain file of its own is refused.
bool openSharedLog(QFile &file, const QString &path, QString *error = nullptr);

/// Removes a folder this user made and all in it, from open folder descriptors: a link is
/// removed, never followed, and what another user owns is left (the folder then stays).
/// True when the folder is gone.
bool removeOwnFolder(const QString &folder);

/// A new folder of this user alone (0700, as QTemporaryDir makes it, the pattern's XXXXXX made
/// unique), removed with removeOwnFolder at its end: by then its name may be a link another
/// user of the folder above has put there.
class PrivateFolder
{
public:
    explicit PrivateFolder(const QString &pattern);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder &) = delete;
    PrivateFolder &operator=(const PrivateFolder &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QString filePath(const QString &name) const;

private:
    QString m_path;
};

/// A file written under a new name beside its own and renamed over it by commit(), as QSaveFile
/// does, fit for a folder others may write: the new name is made exclusively, a link at the name
/// is replaced and never followed, and the file's mode comes from the umask (and setFileMode),
/// then the folder's group rule, never from the file it replaces.
class SharedSaveFile : public QFile
{
public:
    explicit SharedSaveFile(const QString &name = QString());
    ~SharedSaveFile() override;
    SharedSaveFile(const SharedSaveFile &) = delete;
    SharedSaveFile &operator=(const SharedSaveFile &) = delete;

    void setFileName(const QString &name);
    QString fileName() const override;
    /// Mode bits asked for before the umask takes its part (0666 unless set).
    void setFileMode(mode_t mode) { m_mode = mode; }
    /// Owner and group set on the new file before it takes the name, as far as this user may.
    void setOwner(uid_t owner, gid_t group);
    /// A folder this user may not write: the file is written in place instead, when it is a
    /// plain file of its own.
    void setDirectWriteFallback(bool on) { m_directFallback = on; }

    bool open(OpenMode mode) override;
    bool commit();
    void cancelWriting();

private:
    void discard();
    bool failOpen(int error);

    QString m_target;
    QByteArray m_tempName; // beside the target, inside m_folderFd
    int m_folderFd = -1;
    mode_t m_mode = 0666;
    uid_t m_owner = uid_t(-1);
    gid_t m_group = gid_t(-1);
    bool m_directFallback = false;
    bool m_direct = false;
    bool m_cancelled = false;
};

} // namespace pellar
