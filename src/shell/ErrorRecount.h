#pragma once

// The main window's in-place error recount: the selected unit's reports of the ticked kinds in
// the current period are checked again and the counts reported in one message.

#include "platform/base/Progress.h"
#include "shell/ReportList.h"
#include "shell/ValidationOutcome.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace pellar {

inline const QString kRecountProgressTitle = QStringLiteral("Przeliczanie błędów...");

/// The kinds the recount goes through, in its order.
const QStringList &RecountKindOrder();

struct RecountCounts
{
    int recounted = 0;
    int errors = 0;   ///< CountB
    int critical = 0; ///< CountI
    int warnings = 0; ///< CountO
    int missing = 0;  ///< planned reports (no version yet)
    /// Reports whose check could not be made ("name (version)", then ": " and the reason when the
    /// check failed); their old counters are not added.
    QStringList notChecked;
};

/// The closing information message.
QString RecountMessage(const RecountCounts &counts);

/// Checks one report (its IDSPRAW and kind) and stores its error rows and counters.
using ReportValidator = std::function<ValidationOutcome(int idSpraw, const QString &kind)>;

/// Goes through the ticked kinds in RecountKindOrder and, for each report of the kind in the
/// report list (the list's unit and period), counts a planned report as missing or validates it
/// and adds its new counters; a report that could not be checked, or whose check failed, is named
/// in notChecked (with the failure's reason) and the recount goes on. The list is re-read after
/// each check; when that fails, counts holds what was reached and the exception passes on.
void RecountErrors(const QStringList &tickedKinds, ReportList &list, const QSqlDatabase &db,
                   const ReportValidator &validate, ProgressSink &progress, RecountCounts &counts);

} // namespace pellar
