/*
 * Opens the PRBZ form, handing its subtype on to ShowFixedForm unchanged.
 */
#include "forms/plans/ui/InpPRBZZq.h"

#include "core/ReportOpen.h"

namespace pellar {

void OpenInpPRBZ(bool preview, int subtype)
{
    ShowFixedForm<TfrmInpPRBZZq>(QStringLiteral("PRBZ"), preview, subtype);
}

} // namespace pellar
