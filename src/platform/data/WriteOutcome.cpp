/*
 * Turns a commit's result into one of three outcomes. A commit whose answer was lost is settled by
 * the caller's read-back check, and a DatabaseError thrown by that check means the outcome stays
 * Unknown.
 */
#include "platform/data/WriteOutcome.h"

namespace pellar {

WriteOutcome readBackWrite(const KeptCheck &kept)
{
    try {
        return kept() ? WriteOutcome::Done : WriteOutcome::NotDone;
    } catch (const DatabaseError &) {
        return WriteOutcome::Unknown; // the server is still away
    }
}

WriteOutcome commitAndReadBack(Transaction &tx, const KeptCheck &kept, QString *reason)
{
    try {
        tx.commit();
        return WriteOutcome::Done;
    } catch (const CommitOutcomeUnknown &e) {
        if (reason)
            *reason = e.operatorMessage();
        // Only a lost answer is read back; a refused commit has been rolled back by
        // Transaction::commit, hence NotDone below.
        return readBackWrite(kept);
    } catch (const DatabaseError &e) {
        if (reason)
            *reason = e.operatorMessage();
        return WriteOutcome::NotDone;
    }
}

void commitOrSettle(Transaction &tx, const KeptCheck &kept)
{
    try {
        tx.commit();
    } catch (const CommitOutcomeUnknown &e) {
        switch (readBackWrite(kept)) {
        case WriteOutcome::Done:
            return;
        case WriteOutcome::NotDone:
            // Found not stored: reported as a plain failure with the same texts, since nothing
            // changed.
            throw DatabaseError(e.operatorMessage(), e.driverText());
        case WriteOutcome::Unknown:
            // Rethrows the original CommitOutcomeUnknown unchanged.
            throw;
        }
    }
}

QString unknownWriteText(const QString &what)
{
    return QStringLiteral("Połączenie z serwerem bazy danych zostało przerwane w trakcie zapisu: nie wiadomo, czy ")
        + what + QStringLiteral(".");
}

} // namespace pellar
