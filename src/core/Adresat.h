#pragma once

// The addressees of printed reports (table ADRESAT of DB_Zq) and the one chosen for the
// printouts, kept until the program ends.

#include "platform/data/MemTable.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

namespace pellar {

/// The chosen addressee (Idtf, 0 at start) and its full address (the print variable "adresatZq").
int ChosenAddresseeId();
QString ChosenAddressee();
void setChosenAddressee(int id, const QString &address);

/// The default addressee of a period: in a quarter "REGIONALNA IZBA\rOBRACHUNKOWA\r\rw " + RIOw;
/// empty for a month period and where the seat is not filled in (the officer chooses one then).
QString DefaultAddressee(const QString &okres, const QString &rioW);

/// The addressee table in memory: Idtf (read-only key), Adresat, Adres; ordered by name.
/// Every change is written at once (insert on append, update on post, delete on delete).
class TAddresseeTable : public QObject
{
    Q_OBJECT
public:
    explicit TAddresseeTable(QObject *parent = nullptr);

    /// Reads the table of db; false (with lastErrorText) on a failure.
    bool open(const QSqlDatabase &db);
    void close() { m_table.close(); }
    MemTable &table() { return m_table; }
    /// Locates the addressee with that key (ordering by Idtf for the search, then by name).
    bool locateId(int id);
    /// A new empty row, written at once so that it has its key.
    bool appendRow();
    /// The current row written.
    bool postRow();
    bool deleteRow();
    QString lastErrorText() const { return m_lastError; }

private:
    bool reload(int keepId);
    QSqlDatabase m_db;
    MemTable m_table{QStringLiteral("tblAdresat")};
    QString m_lastError;
};

} // namespace pellar
