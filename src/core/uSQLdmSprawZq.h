#pragma once

// The report-row tables of the family stores: their columns in the database's order, the memory
// tables built from them, and the select, delete and insert texts of each. Rows travel between
// the two by column name; the memory tables list the columns in the table's order and end with
// the memory-only JESTU.

#include "platform/data/MemTable.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace pellar::sqlspraw {

/// One report-row table of the database as a family store holds it.
struct RowTableDef
{
    QString table;           ///< database table ("ZqZ2")
    QList<FieldDef> columns; ///< the kind's columns after UWAGI, in the table's order
    bool debt = false;       ///< public-debt table: PT of two characters, four-digit ROK
};

/// The fifteen leading columns of every report row: IDD .. UWAGI.
QList<FieldDef> leadingColumns(bool debt);

/// Fields from a compact list: "LP:I KZN:M KZW:S3 KDZ:D" (S<n> text, M amount, F floating
/// point, I integer, D date, T memo).
QList<FieldDef> fields(const QString &layout);
/// Amount blocks of the debt reports: each base followed by its suffixed columns.
QList<FieldDef> amountBlocks(const QStringList &bases, const QStringList &suffixes);

/// Defines the memory table: leading columns, the kind's columns, JESTU. IDD is read-only.
/// `swapUnitKeys` puts ID_Wom before ID_Zq (the combined balance sheet's table).
void defineRowTable(MemTable &table, const RowTableDef &def, bool swapUnitKeys = false);

/// "SELECT * FROM <table> WHERE IDSPRAW= :IDSPRAW ORDER BY IDD"
QString selectSql(const QString &table);
/// "DELETE FROM <table> WHERE IDSPRAW=:IDSPRAW"
QString deleteSql(const QString &table);
/// One row: the header parameters (IDSPRAW, ID_Wom, ID_Zq, REGON, REGON_2, WK, PK, GK, GT, PT,
/// ROK, KWARTAL, DAT_SKW; the debt tables without WK, PK, GK, GT), then UWAGI and the kind's
/// columns, each a parameter of its own name, in the table's order.
QString insertSql(const RowTableDef &def);

// The tables of the families.
const RowTableDef &ZqZ2();
const RowTableDef &ZqZ2KZ();
const RowTableDef &ZqZ2PW();
const RowTableDef &ZqN2();
const RowTableDef &ZqRB30();
const RowTableDef &ZqRB31();
const RowTableDef &ZqRB32();
const RowTableDef &ZqRB33();
const RowTableDef &ZqRB50();
const RowTableDef &ZqRBZZ();
const RowTableDef &ZqPRBN();
const RowTableDef &ZqPRBZE();
const RowTableDef &ZqPRBZF();
const RowTableDef &ZqPRBZK();
const RowTableDef &ZqPRBZP();
const RowTableDef &ZqP2();
const RowTableDef &ZqU2();
const RowTableDef &ZqBILJ();

// The income and expenditure tables (their store copies rows itself).
QString selectD2W2Rows(const QString &table); // by IDSPRAW and STATUS, ordered by DZIAL, ROZDZIAL, PAR
QString selectSumRows(const QString &table);  // by IDSPRAW

// The remarks of a balance sheet.
inline const QString kSelectUwagi =
    QStringLiteral("SELECT * FROM ZqUWAGI WHERE IDSPRAW= :IDSPRAW ORDER BY IDU");
inline const QString kDeleteUwagi = QStringLiteral("DELETE FROM ZqUwagi WHERE IDSPRAW=:IDSPRAW");
inline const QString kInsertUwagi =
    QStringLiteral("INSERT INTO ZqUwagi( IDSPRAW, ID_Zq, ID_Wom, REGON, REGON_2, WK, PK, GK, GT, PT, ROK, "
                   "KWARTAL,TYPSPR, IDU, "
                   "UWAGIA1, UwagiA2, UwagiM1) VALUES (:IDSPRAW, :ID_Zq, :ID_Wom, :REGON, :REGON_2, :WK, "
                   ":PK, :GK, :GT, :PT, "
                   ":ROK, :KWARTAL, :TYPSPR, :IDU, :UWAGIA1, :UwagiA2, :UwagiM1)");

} // namespace pellar::sqlspraw
