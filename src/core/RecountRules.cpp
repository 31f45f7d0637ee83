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
    return kind == QLatin1String("N") || kind == QLatin1String("Z") || kind == QLatin1String("PRBN") ||
           kind == QLatin1String("PRBZ");
}

} // namespace pellar
