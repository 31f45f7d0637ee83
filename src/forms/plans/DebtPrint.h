#pragma once

// The printouts of the debt and tax forms: the kind's print tables filtered to the report in
// work, its remarks, the group name of the public-debt reports, the template loaded.

#include <QString>

namespace pellar {

class ReportEngine;

/// The template file of a kind ("zq_frSprZ.frf" ...); U before 2003 has its own layout.
QString DebtTemplateFile(const QString &kind, const QString &year2 = {});

/// Prepares the engine for the report in work of the kind: the print module's tables and the
/// remarks query registered and filtered, the variables, the template of templateFolder (empty:
/// the configured one) loaded. False after the message when something is missing.
bool PrepareDebtPrint(ReportEngine &engine, const QString &kind, const QString &templateFolder = {});

} // namespace pellar
