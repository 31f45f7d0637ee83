#include "forms/budget/ui/ExcelExportDialog.h"

#include "common/ui/ProgressWindow.h"
#include "core/dmSprawZq_DW.h"
#include "forms/budget/ExcelExportDW.h"
#include "platform/base/CursorGuard.h"
#include "shell/AppConfig.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QStandardPaths>
#include <QUrl>

namespace pellar {

namespace {

std::function<QString(QWidget *, const QString &, const QString &)> &chooser()
{
    static std::function<QString(QWidget *, const QString &, const QString &)> hook;
    return hook;
}

std::function<void(const QString &)> &opener()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

const QString kFilter = QStringLiteral("Skoroszyt Excela (*.xlsx)");

} // namespace

void SetExcelExportFileChooser(std::function<QString(QWidget *, const QString &, const QString &)> hook)
{
    chooser() = std::move(hook);
}

void SetDocumentOpener(std::function<void(const QString &)> hook)
{
    opener() = std::move(hook);
}

bool ExportExcelClick(QWidget *parent, TdtmSprawZq_DW &store, const QString &kind)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path;
    if (chooser()) {
        path = chooser()(parent, documents, kFilter);
    } else {
        QFileDialog dialog(parent, QString(), documents, kFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("xlsx"));
        dialog.setFileMode(QFileDialog::AnyFile);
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
    if (opener())
        opener()(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return true;
}

} // namespace pellar
