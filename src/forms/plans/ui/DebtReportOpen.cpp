/*
 * Maps a report kind code to the opener of its form, passing on preview and, for PRBN and PRBZ
 * only, the subtype.
 */
#include "forms/plans/ui/DebtReportOpen.h"

#include "forms/plans/ui/InpN2Zq.h"
#include "forms/plans/ui/InpPRBNZq.h"
#include "forms/plans/ui/InpPRBZZq.h"
#include "forms/plans/ui/InpPZq.h"
#include "forms/plans/ui/InpUZq.h"
#include "forms/plans/ui/InpZ2Zq.h"

namespace pellar {

// The match is exact and case-sensitive; an unknown kind opens nothing and returns false.
bool OpenDebtReportForm(const QString &kind, bool preview, int subtype)
{
    if (kind == u"Z")
        OpenInpZ2(preview);
    else if (kind == u"N")
        OpenInpN2(preview);
    else if (kind == u"PRBN")
        OpenInpPRBN(preview, subtype);
    else if (kind == u"PRBZ")
        OpenInpPRBZ(preview, subtype);
    else if (kind == u"P")
        OpenInpP2(preview);
    else if (kind == u"U")
        OpenInpU2(preview);
    else
        return false;
    return true;
}

} // namespace pellar
