#pragma once

// The remembered mailbox password. It never goes into the shared database: it is kept for the
// person logged in on this computer in a file of his own configuration folder that only he can
// read (mode 0600 in a 0700 folder), like ~/.netrc. One entry per database, because PARAMS holds
// one mailbox per database.

#include <QSqlDatabase>
#include <QString>

namespace pellar {

/// The file: "$XDG_CONFIG_HOME/Pellar/mailbox-passwords" (default ~/.config/...), unless set.
QString mailPasswordFile();
/// Sets another file (tests); empty puts the default back.
void setMailPasswordFile(const QString &path);

/// Names a database the same way on every start: the SQLite file, or the server and its path.
QString databaseIdentity(const QSqlDatabase &db);

/// The remembered password of the database's mailbox; empty when none.
QString RememberedMailPassword(const QString &databaseId);
/// Remembers it (an empty password forgets it). False when the file cannot be written safely,
/// or cannot be read: rewriting it then would lose the passwords of the other databases.
bool RememberMailPassword(const QString &databaseId, const QString &password);
bool ForgetMailPassword(const QString &databaseId);

/// What the mail dispatch logs in with: the remembered password of the main database; a
/// password that an older version left in PARAMS.POSTPASS counts until the parameters dialog
/// moves it out of the database.
QString MailboxPassword(const QSqlDatabase &db);

} // namespace pellar
