/*
 * Keeps one replaceable rights check in a function-local static. hasReportRight asks it when set
 * and otherwise falls back to HasRight in the report rights group.
 */
#include "core/ReportRights.h"

#include "shell/UserRights.h"

namespace pellar {

namespace {
RightsCheck &check()
{
    static RightsCheck c;
    return c;
}
} // namespace

RightsCheck setReportRightsCheck(RightsCheck newCheck)
{
    RightsCheck previous = std::move(check());
    check() = std::move(newCheck);
    return previous;
}

bool hasReportRight(const QString &option)
{
    if (check())
        return check()(option);
    return HasRight(kRightsGroup, option);
}

} // namespace pellar
