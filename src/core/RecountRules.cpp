#include "core/RecountRules.h"

#include "core/DataModule1Zq.h"
#include "core/dmSprawZq.h"
#include "platform/data/RecordStamp.h"

#include <functional>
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
    const QSqlDatabase db = module.reportWriteDatabase();
    // Taken before the figures are read: the results describe these figures and are written only
    // while they are still the stored ones. The recount claims nothing of them, so a window holding
    // the version is not refused its next save.
    const QDateTime read = TdtmSprawZq::StoredVersionStamp(db, idSpraw).when;
    if (ChecksStoredRows(kind))
        module.BindStoredRows(kind, idSpraw);
    struct Gate
    {
        TDataModule1Zq &m;
        std::function<void(int)> kept;
        ~Gate() { m.BeforeCounters = std::move(kept); }
    } gate{module, std::exchange(module.BeforeCounters, {})};
    module.BeforeCounters = [db, read](int id) { TdtmSprawZq::HoldUnloadedFigures(db, id, read); };
    try {
        return module.ValidateReport(idSpraw, kind, 0, idWom, RuleScriptPath(programFolder), QStringLiteral("Zq"),
                                     unitType);
    } catch (const ConcurrentChangeError &e) {
        // Nothing of the report was written; named by what is stored now, since the server's
        // refusal says nobody, and left to the next recount.
        bool found = false;
        const RecordStamp stored = TdtmSprawZq::StoredVersionStamp(db, idSpraw, &found);
        throw DatabaseError(found ? concurrentChangeNotice(stored, false) + kRecountAgain
                                  : concurrentChangeNotice(stored, true),
                            e.driverText());
    }
}

} // namespace pellar
