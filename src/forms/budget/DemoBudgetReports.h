#pragma once

// For the demo installation: a filled income report (Rb-27S) approved with its stamp and a
// filled expenditure report (Rb-28S) left open with the errors its check found, for one unit,
// made through the same store, sums and checks an operator's form uses.

#include "core/ReportContext.h"

#include <QString>

namespace pellar {

/// context: the unit and period of the two reports. rulesScript: the checking rules. False with
/// *message when a report could not be made.
bool MakeDemoBudgetReports(const ReportContext &context, const QString &rulesScript, QString *message);

} // namespace pellar
