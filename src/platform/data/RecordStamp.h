#pragma once

// The check at the write that keeps two workstations from overwriting each other's changes.
// Nothing is locked while a window edits a record; every write of a stamped record checks,
// inside its transaction, that the stored stamp is still the one the window loaded, and then
// stamps the record anew (the time and the operator). A changed stamp writes nothing and
// throws ConcurrentChangeError, which names who changed the record and when.

#include "platform/data/Database.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <utility>

namespace pellar {

/// When and by whom a record was last written (both empty for a record never stamped).
struct RecordStamp
{
    QDateTime when;
    QString who;
};

/// The stamps are compared to the millisecond: what both back ends keep.
bool sameStamp(const QDateTime &a, const QDateTime &b);

/// A stamp later than the clock and than the loaded one, so two saves within the same
/// millisecond (or a clock set back) still give two different stamps.
QDateTime nextStamp(const QDateTime &loaded);

/// The record was written (or deleted) elsewhere after the window loaded it; nothing was written.
/// A stored stamp with neither time nor operator: the server refused a write that met another
/// workstation's (an update conflict), before anything said who that was.
class ConcurrentChangeError : public DatabaseError
{
public:
    ConcurrentChangeError(const RecordStamp &stored, bool deleted,
                          const QString &driverText = QStringLiteral("stamp changed since the record was loaded"));
    const RecordStamp &stored() const { return m_stored; }
    bool deleted() const { return m_deleted; }

private:
    RecordStamp m_stored;
    bool m_deleted = false;
};

/// Who and when, as the sentences below name them: "przez użytkownika ADM (2024-05-01 10:12:31)",
/// or "na innym stanowisku (...)" when the operator is not known.
QString stampAuthorText(const RecordStamp &stored);
/// The operator's sentence of a concurrent change, e.g. "Dane zostały w międzyczasie zmienione
/// przez użytkownika ADM (2024-05-01 10:12:31). Zmiany nie zostały zapisane."
QString concurrentChangeText(const RecordStamp &stored, bool deleted);
/// The same for a window with nothing of its own to save: who changed the record and when, e.g.
/// "Dane zostały w międzyczasie zmienione przez użytkownika ADM (2024-05-01 10:12:31)."
QString concurrentChangeNotice(const RecordStamp &stored, bool deleted);
/// The question after it where nothing typed is lost: read the data anew or keep the window.
inline const QString kReadAnewQuestion = QStringLiteral("Czy wczytać dane ponownie?");
/// The question after it: reload (losing the edits) or keep the window open.
inline const QString kReloadAfterConcurrentChange = QStringLiteral(
    "Czy wczytać dane ponownie? Wprowadzone zmiany zostaną utracone.\r\n"
    "Wybierz \"Nie\", aby pozostawić okno otwarte i przepisać zmiany.");

/// One stamped row: the table, its stamp columns and the condition (with its parameters) that
/// selects the row.
struct StampedRow
{
    QString table;
    QString where; // e.g. "IDSPRAW=:IDSPRAW"
    QList<std::pair<QString, QVariant>> keys;
    QString whenColumn = QStringLiteral("TSTAMP");
    QString whoColumn = QStringLiteral("OPERATOR");
};

/// The stored stamp of the row; found false when there is no such row.
RecordStamp readStamp(const QSqlDatabase &db, const StampedRow &row, bool *found = nullptr);

/// Call inside the write's transaction: throws ConcurrentChangeError when the row is gone or its
/// stored stamp is not `loaded` (nothing written); returns the stored stamp.
RecordStamp checkStamp(const QSqlDatabase &db, const StampedRow &row, const RecordStamp &loaded);

/// Call inside the write's transaction, before writing the row: throws ConcurrentChangeError
/// when the stored stamp is not `loaded`, else stamps the row with nextStamp(loaded) and the
/// operator and returns the new stamp.
RecordStamp claimStampedRow(const QSqlDatabase &db, const StampedRow &row, const RecordStamp &loaded,
                            const QString &operatorId);

/// Stamps the row without a check (a row just inserted, or a write no window loaded).
RecordStamp stampRow(const QSqlDatabase &db, const StampedRow &row, const QDateTime &after,
                     const QString &operatorId);

} // namespace pellar
