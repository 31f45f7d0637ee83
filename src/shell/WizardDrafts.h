#pragma once

// A wizard's draft row of the register (ZqDOP, EDYCJA empty) belongs to the run of the program
// that made it. A note in CONF names that run (on the server its attachment, on a local database
// the computer, its boot and the process), so a draft whose program ended without finishing or
// cancelling it (killed, the computer off) is removed by the next start or wizard, and a draft of
// a program still running is never touched. A draft without a note, or whose maker cannot be told
// from here (another computer, another server user), stays.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

namespace pellar {

/// The CONF code of a draft's note: the notes are this database's own and never travel.
inline const QString kDraftNoteKod = QStringLiteral("Szkic");

/// This program's run as a note names it, on `db`'s back end (the attachment of `db` on the
/// server). Throws DatabaseError.
QString currentRunMark(const QSqlDatabase &db);
/// A local process of this computer as a note names it; empty when it cannot be read.
QString processRunMark(qint64 pid);

enum class RunState
{
    Alive,
    Gone,
    Unknown
};
/// Whether the run a note names still runs.
RunState runStateOf(const QSqlDatabase &db, const QString &mark);

/// Inside the draft's insert transaction: notes `mark` (this run when empty) as the maker of the
/// draft stored with `stamp`.
void noteDraft(const QSqlDatabase &db, int idZq, int historia, const QDateTime &stamp, QString mark = {});
/// The note of a draft finished, cancelled or moved goes; joins a running transaction.
void forgetDraft(const QSqlDatabase &db, int idZq, int historia);

/// Removes each noted draft whose maker is provably gone while it is still the draft as made (its
/// stamp, EDYCJA empty), with its note; a note whose draft is gone or changed goes alone. Returns
/// how many drafts were removed. Throws DatabaseError.
int RemoveAbandonedDrafts(const QSqlDatabase &db);

} // namespace pellar
