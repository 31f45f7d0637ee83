#pragma once

// What became of a write outside the report store, said as one of three things: it was made; it
// was not, and nothing changed; or it is not known, because the commit's answer was lost and the
// database could not be asked since. A lost answer is settled by reading back what the database
// kept (a row the write made, changed or removed), as the report store settles its saves by the
// stamp it wrote.

#include "platform/data/Transaction.h"

#include <QString>

#include <functional>

namespace pellar {

enum class WriteOutcome
{
    Done,
    NotDone, // nothing of the write is stored
    Unknown, // the answer was lost and what is stored could not be read
};

/// A read that answers whether the database holds what the write made; it throws DatabaseError
/// when it cannot be asked.
using KeptCheck = std::function<bool()>;

/// Asks the database whether it kept the write: Done or NotDone by `kept`, Unknown while the
/// database does not answer.
WriteOutcome readBackWrite(const KeptCheck &kept);

/// Commits the transaction and says what became of it. A commit the database refused is NotDone;
/// one whose answer was lost is settled by `kept`. The database's reason for anything but Done
/// goes to `reason`.
WriteOutcome commitAndReadBack(Transaction &tx, const KeptCheck &kept, QString *reason = nullptr);

/// For writers that throw: commits; a commit whose answer was lost and that `kept` finds stored
/// returns as a commit does, one found not stored throws DatabaseError (nothing changed), and one
/// that cannot be read back throws CommitOutcomeUnknown again.
void commitOrSettle(Transaction &tx, const KeptCheck &kept);

/// The sentence of a write whose outcome is not known: "Połączenie z serwerem bazy danych zostało
/// przerwane w trakcie zapisu: nie wiadomo, czy " + what + "."
QString unknownWriteText(const QString &what);

} // namespace pellar
