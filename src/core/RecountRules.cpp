#include "core/RecountRules.h"

#include "core/DataModule1Zq.h"
#include "core/dmSprawZq.h"

#include <utility>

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
    // What the recount changes of a version is a write of it: stamped, so that a window holding
    // the version elsewhere does not write its old counters over the new ones.
    struct Gate
    {
        TDataModule1Zq &m;
        std::function<void(int)> kept;
        ~Gate() { m.BeforeCounters = std::move(kept); }
    } gate{module, std::exchange(module.BeforeCounters, {})};
    module.BeforeCounters = [&module](int id) { TdtmSprawZq::ClaimUnloadedVersion(module.reportWriteDatabase(), id); };
    return module.ValidateReport(idSpraw, kind, 0, idWom, RuleScriptPath(programFolder), QStringLiteral("Zq"),
                                 unitType);
}

} // namespace pellar
