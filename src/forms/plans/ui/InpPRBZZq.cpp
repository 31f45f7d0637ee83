#include "forms/plans/ui/InpPRBZZq.h"

#include "core/ReportOpen.h"

namespace pellar {

void OpenInpPRBZ(bool preview, int subtype)
{
    OpenReportForm(QStringLiteral("PRBZ"), preview, subtype, [preview](bool) {
        TfrmInpPRBZZq form;
        form.Preview = preview;
        form.exec();
    });
}

} // namespace pellar
