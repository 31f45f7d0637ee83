#include "core/RecountRules.h"

#include "core/DataModule1Zq.h"

namespace pellar {

QString RuleScriptPath(const QString &programFolder)
{
    const QString found = findInstallationFile(programFolder, kRuleScriptFile);
    return found.isEmpty() ? programFolder + QLatin1Char('/') + kRuleScriptFile : found;
}

bool ChecksStoredRows(const QString &kind)
{
    return IsCheckedRowByRow(kind);
}

ValidationOutcome RecountReport(TDataModule1Zq &module, int idSpraw, const QString &kind, int idWom,
                                const QString &unitType, const QString &programFolder)
{
    if (ChecksStoredRows(kind))
        module.BindStoredRows(kind, idSpraw);
    return module.ValidateReport(idSpraw, kind, 0, idWom, RuleScriptPath(programFolder), QStringLiteral("Zq"),
                                 unitType);
}

} // namespace pellar
