/*
 * Gets a target workbook path for the income or expenditure report, exports the report into it and
 * opens the result. ProposedWorkbookName builds the suggested file name from the report symbol and
 * the header's period. ExportExcelClick puts that name in the documents folder, then asks for a
 * path through the test hook when one is installed, or else through a save dialog. It runs
 * ExportReportToWorkbook under a busy cursor and a progress window, and opens the file only when
 * the export succeeded.
 */
#include "forms/budget/ui/ExcelExportDialog.h"

#include "common/ui/ProgressWindow.h"
#include "core/ReportServices.h"
#include "core/dmSprawZq_DW.h"
#include "forms/budget/ExcelExportDW.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/ui/DocumentOpener.h"
#include "shell/AppConfig.h"

#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace pellar {

namespace {

// A function-local static, so the hook exists on first use. While it is empty, ExportExcelClick
// shows the real save dialog.
std::function<QString(QWidget *, const QString &, const QString &)> &chooser()
{
    static std::function<QString(QWidget *, const QString &, const QString &)> hook;
    return hook;
}

const QString kFilter = QStringLiteral("Skoroszyt Excela (*.xlsx)");

} // namespace

void SetExcelExportFileChooser(std::function<QString(QWidget *, const QString &, const QString &)> hook)
{
    chooser() = std::move(hook);
}

QString ProposedWorkbookName(TdtmSprawZq_DW &store, const QString &kind)
{
    MemTable &header = store.MemSprawozd();
    QString name = ReportSymbol(kind).trimmed();
    // With no header row the name is the report symbol alone, and no period is added.
    if (!header.isEmpty()) {
        const QString period = PeriodText(header.fieldByName(QStringLiteral("OKRES")).asString(),
                                          header.fieldByName(QStringLiteral("ROK")).asString());
        if (!period.isEmpty())
            name += QLatin1Char(' ') + period;
    }
    // nothing a file system would refuse
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    // The fallback name applies only when both the symbol and the period are empty. A lone period
    // keeps its leading space.
    return (name.isEmpty() ? QStringLiteral("Sprawozdanie") : name) + QStringLiteral(".xlsx");
}

bool ExportExcelClick(QWidget *parent, TdtmSprawZq_DW &store, const QString &kind)
{
    const QString proposed = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                 .filePath(ProposedWorkbookName(store, kind));
    QString path;
    // An installed hook replaces the dialog completely. An empty answer from it counts as a
    // cancel.
    if (chooser()) {
        path = chooser()(parent, proposed, kFilter);
    } else {
        QFileDialog dialog(parent, QString(), proposed, kFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("xlsx"));
        dialog.setFileMode(QFileDialog::AnyFile);
        // Accepted with no selected file leaves the path empty, so this is also treated as a
        // cancel.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
    }
    if (path.isEmpty())
        return false;
    bool ok = false;
    {
        CursorGuard hourglass;
        TfrmProgress progress(parent);
        ok = ExportReportToWorkbook(store, kind, appConfig().PathFrm, path, progress);
    }
    if (!ok)
        return false;
    // OpenDocument's result is not checked, so true means only that the workbook was written.
    OpenDocument(path);
    return true;
}

} // namespace pellar
