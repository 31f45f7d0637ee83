/*
 * Collects the texts of text objects only, in the order they were placed; the report-wide textsOf
 * joins the pages' results in page order, so one object's texts run from the first page to the
 * last.
 */
#include "platform/report/PreparedReport.h"

namespace pellar {

QStringList ReportPreparedPage::texts() const
{
    QStringList out;
    for (const ReportPlacedObject &o : objects)
        if (o.type == ReportObjectType::Text)
            out.append(o.text);
    return out;
}

QStringList ReportPreparedPage::textsOf(const QString &objectName) const
{
    QStringList out;
    for (const ReportPlacedObject &o : objects)
        if (o.type == ReportObjectType::Text && o.objectName == objectName)
            out.append(o.text);
    return out;
}

QStringList PreparedReport::textsOf(const QString &objectName) const
{
    QStringList out;
    for (const ReportPreparedPage &p : pages)
        out += p.textsOf(objectName);
    return out;
}

} // namespace pellar
