#pragma once

// Field layouts of the main data module's in-memory tables and the copying of query rows into
// them. A layout is a text "NAME:TYPE" separated by ";", TYPE being C<size> (text), I (integer),
// D (date), T (date and time), F (double), M (memo); a "*" after the type marks a calculated field.

#include "platform/data/MemTable.h"
#include "platform/data/SqlQuery.h"

#include <QString>

namespace pellar {

/// Adds the fields of the layout to a table that is not open.
void defineFields(MemTable &table, const QString &layout);

/// Empties the (open) table and appends one record per result row of the executed query; fields
/// take the columns of the same names, fields without a column stay null, protected key columns
/// are filled and stay protected. The cursor ends on the first record. Returns the number of
/// records.
int fillFromQuery(MemTable &table, SqlQuery &query);

namespace layouts {
/// The current period and unit: these names are read by the other modules' parameter binding.
extern const QString MemMain;
extern const QString MemTemp;
extern const QString Params;
extern const QString WomDop;
extern const QString Rok;
extern const QString Okres;
extern const QString WomObs;
extern const QString ZqObs;
extern const QString S_WomWyk;
extern const QString ZqDop;
extern const QString ZqDopAkt;
extern const QString ReportList;
} // namespace layouts

} // namespace pellar
