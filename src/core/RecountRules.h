#pragma once

// What the error recount decides for each report it checks with the shared validation module.

#include "shell/ValidationOutcome.h"

#include <QString>

namespace pellar {

class TDataModule1Zq;

/// Ends the reason of a report whose figures changed while the recount checked them.
inline const QString kRecountAgain = QStringLiteral(" Błędy nie zostały zapisane; przelicz je ponownie.");

/// The installation's rule script: kRuleScriptFile in the program folder, found without regard
/// to letter case. When there is none, the path it should have, so the check names the missing file.
QString RuleScriptPath(const QString &programFolder);

/// True for the kinds checked row by row (Rb-PDP among them): no form of theirs holds the rows
/// during a recount, so TDataModule1Zq::BindStoredRows loads the stored ones first.
bool ChecksStoredRows(const QString &kind);

/// Checks one stored report of the selected unit for the main window's recount: loads its stored
/// rows when its kind needs them, then runs the installation's rule script of programFolder with
/// the checker marker "Zq". The module's year, period and progress bar are the caller's. The
/// error rows and counters are written only while the version's stamp is the one read before its
/// figures, and the stamp is not moved; else nothing is written and DatabaseError says who
/// changed the report.
ValidationOutcome RecountReport(TDataModule1Zq &module, int idSpraw, const QString &kind, int idWom,
                                const QString &unitType, const QString &programFolder);

} // namespace pellar
