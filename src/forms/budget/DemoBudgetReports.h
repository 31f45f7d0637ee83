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

/// Fills and approves up to `most` planned income and expenditure reports of the context's
/// period that have no rows yet (one row each), through the store, sums, checks and approval
/// of the form. The number approved; -1 with *message on a failure.
int ApproveDemoPlannedReports(const ReportContext &context, const QString &rulesScript, int most,
                              QString *message);

} // namespace pellar
