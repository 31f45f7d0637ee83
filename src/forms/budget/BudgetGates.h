#pragma once

// Which amount columns of the income and expenditure grids stay closed: the month lock of the
// shared configuration ([Par D] / [Par W] BlokMies), the period and the type of the
// local-government unit.

#include <QString>
#include <QStringList>

namespace pellar {

/// The month lock of a kind ("D" or "W") in the configuration file: on unless the value is
/// exactly "nie"; a missing or empty value is written as "tak" (lock on).
bool ReadMonthLock(const QString &configFile, const QString &kind);

/// The amount columns closed for entry (and painted blank) in a report of the kind.
/// Income: R10, R5, R6, R2, R3 outside quarterly periods while the month lock is on; R7, R8 unless
/// the unit type is "G" or "M". Expenditure: R9 outside period "4" while the month lock is on.
QStringList GatedColumns(const QString &kind, const QString &okres, bool monthLock, const QString &unitType);

} // namespace pellar
