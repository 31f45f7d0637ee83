#include "exchange/ui/ExchangeActions.h"

#include "core/ui/ReportFormRegistry.h"
#include "exchange/ExportDispatch.h"
#include "exchange/ImportPreview.h"
#include "exchange/dmDrukWysylka.h"
#include "exchange/ui/KontrZip.h"
#include "exchange/ui/WizEksportZq.h"
#include "platform/base/CursorGuard.h"
#include "platform/data/Database.h"
#include "platform/report/ui/ReportPreviewDialog.h"
#include "shell/AppConfig.h"
#include "shell/ui/MainWindowActions.h"

#include <QApplication>

#include <memory>

namespace pellar {

void PrintCurrentReportsList()
{
    std::unique_ptr<TdmDrukWysylka> module;
    {
        CursorGuard hourglass;
        const ArchivePlace place = CurrentArchivePlace();
        module =
            std::make_unique<TdmDrukWysylka>(mainDatabase(), place.rok, place.okres, appConfig().PathFrm);
    }
    // A missing template has been said once by the module: the preview then opens empty, with
    // nothing more to load.
    ReportPreviewDialog::showReport(module->frReport(), module->hasTemplate() ? module->templatePath() : QString(),
                                    QStringLiteral("Wykaz aktualnych sprawozdań"),
                                    QApplication::activeWindow());
}

void InstallImportPreviews()
{
    // The form opened in preview reads its report through DBi_Zq, which shows the buffer while
    // the wizard is open; a preview writes nothing.
    for (const char *kind : {"D", "W", "RB50", "RBZZ", "RB30", "RB31", "RB32", "RB33", "Z", "N", "PRBN", "PRBZ",
                             "P", "U", "BILJ", "BILL"})
        registerImportPreview(QString::fromLatin1(kind),
                              [](const QString &k, int podtyp) { openReportForm(k, true, podtyp); });
}

void installExchangeActions(MainWindowActions &actions)
{
    InstallImportPreviews();
    actions.openExportWizard = [] { return OpenExportWizard(QApplication::activeWindow()); };
    actions.openArchiveCheck = [] { return OpenArchiveCheck(QApplication::activeWindow()); };
    actions.printCurrentReportsList = [] { PrintCurrentReportsList(); };
}

} // namespace pellar
