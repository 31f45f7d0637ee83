/*
 * Builds the printout of the current reports list for one year and period. The constructor reads
 * the period's rows into the report list and hands that table to the report engine as the data set
 * "tblZqSprawAkt". It then loads the template. While printing, the engine calls variable() for
 * each template variable; the values come from the stored year and period and from the table's
 * current row. The variable handler captures this, so the engine, being a member, never calls it
 * after the object is gone.
 */
#include "exchange/dmDrukWysylka.h"

#include "platform/base/Dialogs.h"
#include "platform/data/SqlQuery.h"
#include "platform/report/MemTableDataSet.h"
#include "shell/PeriodHelpers.h"

#include <QDir>

namespace pellar {

QString CurrentReportsPeriodName(const QString &okres)
{
    // Only the first character picks the name. When PeriodNameCapital gives nothing for it, the
    // whole code is returned as it came.
    const QString name = PeriodNameCapital(okres.left(1));
    return name.isEmpty() ? okres : name;
}

TdmDrukWysylka::TdmDrukWysylka(const QSqlDatabase &db, const QString &rok, const QString &okres,
                               const QString &templatesFolder)
    : m_db(db), m_rok(rok), m_okres(okres)
{
    // The rows must be loaded before the table is wrapped as the engine's data set below, so the
    // data set starts with this period's rows.
    m_list.reloadPeriod(db, rok, okres);
    m_path = QDir(templatesFolder).filePath(kCurrentReportsTemplate);
    m_engine.registerDataSet(QStringLiteral("tblZqSprawAkt"),
                             std::make_unique<MemTableDataSet>(m_list.table()));
    m_engine.setVariableHandler([this](const QString &name, QVariant &value) { variable(name, value); });
    // A failed load only shows a message; the object is still built, and hasTemplate() reports
    // false.
    m_hasTemplate = m_engine.loadTemplate(templatesFolder, kCurrentReportsTemplate);
    if (!m_hasTemplate)
        showError(kCurrentReportsTemplateMissing, QStringLiteral("currentReports.template"));
}

void TdmDrukWysylka::variable(const QString &name, QVariant &value)
{
    if (name.compare(QLatin1String("KWARTAL"), Qt::CaseInsensitive) == 0) {
        value = CurrentReportsPeriodName(m_okres);
    } else if (name.compare(QLatin1String("rok1"), Qt::CaseInsensitive) == 0) {
        // A two-digit year is assumed: m_rok "24" gives "2024".
        value = QStringLiteral("20") + m_rok;
    } else if (name.compare(QLatin1String("NazwaZq"), Qt::CaseInsensitive) == 0) {
        MemTable &t = m_list.table();
        // With no rows there is no current ID_Zq, so value is left as the engine passed it.
        if (t.isEmpty())
            return;
        // The unit's name valid at the period's end (its latest one when none is).
        SqlQuery q(m_db, QStringLiteral("SELECT URZAD, DPOCZ, DKON FROM ZqDOP WHERE ID_Zq = :IDZQ "
                                        "ORDER BY DPOCZ DESC, HISTORIA DESC"));
        // ID_Zq comes from whichever row of the table is current while the engine prints.
        q.setParam(QStringLiteral("IDZQ"), t.fieldByName(QStringLiteral("ID_Zq")).value());
        q.exec();
        const QDate end = PeriodLastDay(m_rok, m_okres);
        QString latest;
        bool first = true;
        value = QString();
        while (q.next()) {
            // Rows arrive newest DPOCZ first, so the first row's URZAD is the fallback when no row
            // covers the period's end.
            if (first)
                latest = q.string(QStringLiteral("URZAD"));
            first = false;
            const QDate from = q.date(QStringLiteral("DPOCZ"));
            const QDate to = q.date(QStringLiteral("DKON"));
            // A null date is open on its side. Example: end 2024-03-31 and a row from 2023-01-01
            // with no DKON matches, so its URZAD is taken at once.
            if ((!from.isValid() || from <= end) && (!to.isValid() || to >= end)) {
                value = q.string(QStringLiteral("URZAD"));
                return;
            }
        }
        // No row covered the end, so the newest name is used; with no rows at all, latest is empty
        // and so is value.
        value = latest;
    }
}

} // namespace pellar
