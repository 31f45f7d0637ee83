/*
 * Opens the PRBN form, handing its subtype on to ShowFixedForm unchanged.
 */
#include "forms/plans/ui/InpPRBNZq.h"

#include "core/ReportOpen.h"

namespace pellar {

void OpenInpPRBN(bool preview, int subtype)
{
    ShowFixedForm<TfrmInpPRBNZq>(QStringLiteral("PRBN"), preview, subtype);
}

} // namespace pellar
