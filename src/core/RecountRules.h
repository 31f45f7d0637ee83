#pragma once

// What the error recount decides for each report it checks with the shared validation module.

#include <QString>

namespace pellar {

/// The installation's rule script: kRuleScriptFile in the program folder, found without regard
/// to letter case. When there is none, the path it should have, so the check names the missing file.
QString RuleScriptPath(const QString &programFolder);

/// True for the kinds checked over their stored rows (N, Z, PRBN, PRBZ): no form of theirs holds
/// the rows during a recount, so TDataModule1Zq::BindStoredRows loads them first.
bool ChecksStoredRows(const QString &kind);

} // namespace pellar
