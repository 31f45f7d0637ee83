#pragma once

// Where an error of the income or expenditure report sits among the report's position rows.

#include "platform/data/MemTable.h"

#include <QString>

namespace pellar {

/// Moves the position table to the first row (in its current order) of the error's division;
/// of its chapter when the error has one; of its paragraph's first three characters when it has
/// one; and, for the expenditure report (kind "W"), of the paragraph's fourth character as PAR4.
/// False, with the table on its first row, when no row matches.
bool LocateErrorPosition(MemTable &rows, const QString &kind, const QString &dzial, const QString &rozdzial,
                         const QString &par);

} // namespace pellar
