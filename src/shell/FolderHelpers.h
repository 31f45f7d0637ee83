#pragma once

// Folder helpers, the exchange archives' province character and password, and the running of
// one data-changing statement in its own short transaction.

#include <QSqlDatabase>
#include <QString>

#include <functional>

class QSqlQuery;

namespace pellar {

// The path ending in a folder separator ("/"); an empty path stays empty.
QString AddBackslash(const QString &folder);

// Deletes the files directly in the folder; sub-folders and files that cannot be deleted are
// skipped without a message. Refuses (false, nothing deleted) an empty path, the root, the home
// folder, and the program and data folders. False as well when the folder does not exist.
bool ClearFolder(const QString &folder);

// The province character of the archive names: (code - 2) div 2 as "0".."9", then "A".."Z";
// empty when the code is not a number or out of that range.
QString ProvinceChar(const QString &provinceCode);

// The password of an exchange archive, derived from its file name (a path may be given);
// empty for names that carry none (six characters or fewer, or beginning "M" or "PRB_").
QString ArchivePassword(const QString &archivePath);

// Runs the prepared query (with its bound values) in a short transaction of the connection:
// committed on success, rolled back on failure. Inside a transaction the caller began, the
// statement joins it and the caller keeps the commit or rollback. A failure is always returned
// (false) with the database's text in errorText, never hidden.
bool ExecInTransaction(QSqlDatabase db, QSqlQuery &query, QString *errorText = nullptr);
// The same for work that runs several statements: the callable returns false and fills its
// error text on failure.
bool ExecInTransaction(QSqlDatabase db, const std::function<bool(QString &errorText)> &work,
                       QString *errorText = nullptr);

} // namespace pellar
