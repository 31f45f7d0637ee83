/*
 * Keeps a map from report kind to opener. The map is a function-local static, made on first use,
 * so registering at start does not depend on the order in which statics are set up.
 */
#include "core/ui/ReportFormRegistry.h"

#include <QHash>

namespace pellar {

namespace {
QHash<QString, ReportFormOpener> &openers()
{
    static QHash<QString, ReportFormOpener> map;
    return map;
}
} // namespace

void registerReportForm(const QString &kind, ReportFormOpener opener)
{
    if (opener)
        openers().insert(kind, std::move(opener));
    else
        openers().remove(kind);
}

bool hasReportForm(const QString &kind)
{
    return openers().contains(kind);
}

bool openReportForm(const QString &kind, bool preview, int subtype)
{
    // value() returns an empty function for an unknown kind, which gives false.
    const ReportFormOpener opener = openers().value(kind);
    if (!opener)
        return false;
    opener(preview, subtype);
    return true;
}

} // namespace pellar
