#pragma once

#include <QString>

namespace pellar {

// An installation shared by the users of a group lives in folders that group may write,
// set-group-ID so that what is made there belongs to the folder's group. Whatever the programs
// make inside such a folder is shared the same way, whoever made it, so the next user of the
// group can write it too; in a folder its group may not write nothing is changed.

/// Makes the folder and the missing folders above it (as QDir::mkpath); each folder made gets
/// the group rights of the folder it is made in (shareAsParent). False when it is not there.
bool makeSharedPath(const QString &folder);

/// Gives a folder or file this user has just made the group and the group rights of the folder
/// it lies in, when that folder's group may write there: a folder gets the group rights of its
/// parent (and its set-group-ID bit), a file the parent's group read and write as far as its
/// owner has them. Nothing else changes; a parent the group may not write changes nothing.
void shareAsParent(const QString &path);

/// QFile::copy, the copy shared as the folder it lands in (shareAsParent).
bool copySharedFile(const QString &from, const QString &to);

} // namespace pellar
