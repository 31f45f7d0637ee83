/*
 * Chooses the print template of a debt or tax report kind and makes the report engine ready for
 * the report open in the report store. PrepareDebtPrint runs its steps in a fixed order: it checks
 * the header row, loads the template, filters the print tables to the report, prepares the remarks
 * query, binds the group-name query for PRBN and PRBZ, and registers the data sets and the
 * variable handler. Any failing step returns false at once.
 */
#include "forms/plans/DebtPrint.h"

#include "core/InpZq.h"
#include "core/ReportServices.h"
#include "core/dmDrukZq.h"
#include "core/dmDrukZqQuery.h"
#include "core/dmSprawZq.h"
#include "platform/report/ReportEngine.h"

namespace pellar {

QString DebtTemplateFile(const QString &kind, const QString &year2)
{
    // The lost-income application changed its layout in 2003.
    if (kind == u"U" && !year2.isEmpty() && year2 < QLatin1String("03"))
        return QStringLiteral("zq_frSprU_1.frf");
    return QStringLiteral("zq_frSpr") + kind + QStringLiteral(".frf");
}

bool PrepareDebtPrint(ReportEngine &engine, const QString &kind, const QString &templateFolder)
{
    TdtmDrukZq *print = dtmDrukZq();
    TdtmSprawZq *store = CurrentReportStore();
    // Nothing can be printed without the print module, the store and a header row.
    if (!print || !store || store->MemSprawozd().isEmpty())
        return false;
    MemTable &header = store->MemSprawozd();
    // Keeps the last two characters of ROK, so "2002" becomes "02" for the template choice.
    const QString year = header.fieldByName(QStringLiteral("ROK")).asString().right(2);
    if (!LoadReportTemplate(engine, DebtTemplateFile(kind, year), templateFolder))
        return false;
    if (!print->FilterTablesToReport(kind))
        return false;
    print->PrepareRemarksQuery();
    if (kind == u"PRBN" || kind == u"PRBZ") {
        // The group of units printed above the table: the name of the report's budget part.
        TdrukQuery &names = *print->query(QStringLiteral("qryS_DDP"));
        names.setSql({QStringLiteral("select  Nazwa from S_DDP where PT=:PT")});
        // The rows are saved with the plan entry's group as their PT.
        QString pt;
        // The open plan entry's VAL1 comes first. The PT of the current row of the kind's source
        // table is used only when VAL1 is missing, and an empty PT is bound if neither exists.
        if (store->isPlanEntryOpen() && !store->rxqrZqSprawPlan().isEmpty())
            pt = store->rxqrZqSprawPlan().fieldByName(QStringLiteral("VAL1")).asString();
        MemTable *rows = store->SourceOfKind(kind);
        if (pt.isEmpty() && rows && rows->isActive() && !rows->isEmpty())
            pt = rows->fieldByName(QStringLiteral("PT")).asString();
        names.setParam(QStringLiteral("PT"), pt);
    }
    print->registerDataSets(engine);
    // The lambda captures kind by value, so the handler still has it after this function returns.
    engine.setVariableHandler(
        [kind](const QString &name, QVariant &value) { GetReportVariable(name, value, kind); });
    return true;
}

} // namespace pellar
