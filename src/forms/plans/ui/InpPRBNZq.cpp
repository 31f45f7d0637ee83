#include "forms/plans/ui/InpPRBNZq.h"

#include "core/ReportOpen.h"

namespace pellar {

void OpenInpPRBN(bool preview, int subtype)
{
    OpenReportForm(QStringLiteral("PRBN"), preview, subtype, [preview](bool) {
        TfrmInpPRBNZq form;
        form.Preview = preview;
        form.exec();
    });
}

} // namespace pellar
