#pragma once

// The cells of the exchange windows' lists of reports, units and dispatches.

#include <QString>
#include <QVariant>

namespace pellar {

/// What a list shows for a value of the column: a date as a date (with the time when it has one,
/// whether the back end gave a date or its text), the two-digit year of ROK with its century, and
/// any other value as it is.
QString ListCellText(const QString &column, const QVariant &value);

} // namespace pellar
