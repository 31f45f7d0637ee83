#pragma once

#include <QString>

namespace pellar {

/// Whether a driver's, a library's or the system's text says the disk had no room left
/// (SQLite's "database or disk is full", ENOSPC in English or Polish, Firebird's write error).
bool isDiskFullText(const QString &text);

/// Whether the folder's disk has fewer than `needed` bytes free: what a failed copy is judged by
/// where the copying routine does not pass on the system's reason.
bool lacksRoom(const QString &folder, qint64 needed);

/// The operator's sentence for a write that found no room: which folder, and that nothing of
/// the operation was written.
QString diskFullMessage(const QString &folder);

} // namespace pellar
