/*
 * Shows a prepared report modally, one page at a time, with page navigation, zoom steps,
 * fit-to-width and fit-to-page, printing and PDF export. showReport is the entry point: depending
 * on the program's first argument it either opens the template editor or loads the template,
 * prepares the report and opens this preview. The dialog keeps its own copy of the prepared
 * report, so it does not depend on the engine after construction. printReport sends pages to a
 * printer that the print dialog has set up, giving each page its own page layout.
 */
#include "platform/report/ui/ReportPreviewDialog.h"

#include "platform/base/Dialogs.h"
#include "platform/base/FileNames.h"
#include "platform/base/Translations.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ui/ReportEditorWindow.h"
#include "platform/report/ui/ReportPageView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QPrintDialog>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace pellar {

namespace {

// The printer is set up by the print dialog; pages go out at their own size.
bool printReport(const PreparedReport &report, QPrinter &printer, QString *error)
{
    // An empty report reports an error before any print job starts.
    if (report.pages.isEmpty()) {
        if (error)
            *error = QStringLiteral("Wydruk nie zawiera stron.");
        return false;
    }
    // Full-page mode puts the painter origin at the paper corner instead of inside the printer
    // margins, so page coordinates match the preview.
    printer.setFullPage(true);
    // The first page's layout has to be set before painter.begin() starts the job; later pages set
    // theirs before newPage().
    printer.setPageLayout(ReportRenderer::pageLayout(report.pages.first()));
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("Nie można rozpocząć drukowania na drukarce %1.").arg(printer.printerName());
        return false;
    }
    // For example, a 1200 dpi printer gives about 47.2 dots per millimetre.
    const double dotsPerMm = printer.resolution() / 25.4;
    int first = 0, last = int(report.pages.size()) - 1;
    // The dialog's pages are numbered from 1; fromPage 0 means no range was chosen. For a range 2
    // to 9 in a 5-page report, first becomes 1 and last becomes 4.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = qBound(0, printer.fromPage() - 1, last);
        last = qBound(first, printer.toPage() - 1, last);
    }
    for (int i = first; i <= last; ++i) {
        if (i > first) {
            // The layout is changed before newPage() so that the new sheet takes this page's size
            // and orientation.
            printer.setPageLayout(ReportRenderer::pageLayout(report.pages[i]));
            printer.newPage();
        }
        ReportRenderer::paintPage(painter, report.pages[i], dotsPerMm);
    }
    painter.end();
    return true;
}

} // namespace

ReportPreviewDialog::ReportPreviewDialog(const PreparedReport &report, const QString &title, QWidget *parent)
    : QDialog(parent), m_report(report), m_title(title)
{
    setWindowTitle(title.isEmpty() ? QStringLiteral("Podgląd wydruku")
                                   : QStringLiteral("Podgląd wydruku - ") + title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    layout->addWidget(bar);

    bar->addAction(QStringLiteral("Drukuj..."), this, &ReportPreviewDialog::print)
        ->setShortcut(QKeySequence::Print);
    bar->addAction(QStringLiteral("Zapisz PDF..."), this, &ReportPreviewDialog::saveAsPdf)
        ->setShortcut(QKeySequence::Save);
    bar->addSeparator();
    bar->addAction(QStringLiteral("|<"), this, [this] { showPage(0); })
        ->setToolTip(QStringLiteral("Pierwsza strona"));
    bar->addAction(QStringLiteral("<"), this, &ReportPreviewDialog::previousPage)
        ->setShortcut(QKeySequence::MoveToPreviousPage);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setMinimumWidth(110);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_pageLabel);
    bar->addAction(QStringLiteral(">"), this, &ReportPreviewDialog::nextPage)
        ->setShortcut(QKeySequence::MoveToNextPage);
    // With no pages this asks for index -1, and showPage handles the empty report.
    bar->addAction(QStringLiteral(">|"), this, [this] { showPage(int(m_report.pages.size()) - 1); })
        ->setToolTip(QStringLiteral("Ostatnia strona"));
    bar->addSeparator();
    bar->addAction(QStringLiteral("Pomniejsz"), this, &ReportPreviewDialog::zoomOut)
        ->setShortcut(QKeySequence::ZoomOut);
    bar->addAction(QStringLiteral("Powiększ"), this, &ReportPreviewDialog::zoomIn)
        ->setShortcut(QKeySequence::ZoomIn);
    bar->addAction(QStringLiteral("Szerokość strony"), this, &ReportPreviewDialog::fitWidth);
    bar->addAction(QStringLiteral("Cała strona"), this, &ReportPreviewDialog::fitPage);
    bar->addSeparator();
    // Closing accepts the dialog; nothing depends on the result.
    bar->addAction(QStringLiteral("Zamknij"), this, &QDialog::accept);

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new ReportPageView;
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll, 1);

    resize(1000, 800);
    // Shows the first page, or "Strona 0 z 0" when there is none.
    showPage(0);
}

ReportPreviewDialog::ShowMode ReportPreviewDialog::modeFromArguments(const QStringList &arguments)
{
    // Index 0 is the program itself; value() gives an empty string when there is no first
    // argument, which selects Preview.
    return arguments.value(1) == QLatin1String("-frf") ? ShowMode::Designer : ShowMode::Preview;
}

bool ReportPreviewDialog::showReport(ReportEngine &engine, const QString &templatePath, const QString &title,
                                     QWidget *parent)
{
    return showReport(engine, templatePath, title, parent, modeFromArguments(QCoreApplication::arguments()));
}

bool ReportPreviewDialog::showReport(ReportEngine &engine, const QString &templatePath, const QString &title,
                                     QWidget *parent, ShowMode mode)
{
    if (mode == ShowMode::Designer) {
        // In Designer mode the editor's outcome is ignored and true is returned.
        ReportEditorWindow editor(engine, templatePath, parent);
        editor.exec();
        return true;
    }
    // The preview shows the template it is given, whatever the engine held before.
    const QFileInfo file(templatePath);
    // An empty templatePath keeps whatever template the engine already holds; otherwise the path
    // is split into its folder and file name for loadTemplate.
    if (!templatePath.isEmpty() && !engine.loadTemplate(file.absolutePath(), file.fileName())) {
        showError(engine.errorString(), QStringLiteral("report.template"));
        return false;
    }
    if (!engine.prepare()) {
        showError(engine.errorString(), QStringLiteral("report.prepare"));
        return false;
    }
    // The preview is built only after a successful prepare, from the report just prepared.
    ReportPreviewDialog preview(engine.preparedReport(), title, parent);
    preview.exec();
    return true;
}

double ReportPreviewDialog::zoom() const
{
    return m_view->zoom();
}

void ReportPreviewDialog::showPage(int index)
{
    if (m_report.pages.isEmpty()) {
        m_current = 0;
        m_view->setPage(ReportPreparedPage());
        updateLabel();
        return;
    }
    m_current = qBound(0, index, int(m_report.pages.size()) - 1);
    m_view->setPage(m_report.pages[m_current]);
    // Every page change scrolls back to the top of the page.
    m_scroll->verticalScrollBar()->setValue(0);
    updateLabel();
}

void ReportPreviewDialog::updateLabel()
{
    m_pageLabel->setText(QStringLiteral("Strona %1 z %2")
                             .arg(m_report.pages.isEmpty() ? 0 : m_current + 1)
                             .arg(m_report.pages.size()));
}

void ReportPreviewDialog::zoomIn()
{
    m_view->setZoom(m_view->zoom() * 1.25);
}

void ReportPreviewDialog::zoomOut()
{
    m_view->setZoom(m_view->zoom() / 1.25);
}

void ReportPreviewDialog::fitWidth()
{
    const QSizeF mm = m_report.pages.isEmpty() ? QSizeF(210, 297) : m_report.pages[m_current].size;
    // The 30 pixels leave room for the view's 12-pixel paper margin on each side. For example, a
    // 1000 px viewport and a 210 mm page at 96 dpi give 970 / 793.7 ≈ 1.22.
    const double width = m_scroll->viewport()->width() - 30;
    m_view->setZoom(width / (mm.width() * m_view->logicalDpiX() / 25.4));
}

void ReportPreviewDialog::fitPage()
{
    const QSizeF mm = m_report.pages.isEmpty() ? QSizeF(210, 297) : m_report.pages[m_current].size;
    const double dpmm = m_view->logicalDpiX() / 25.4;
    const double zx = (m_scroll->viewport()->width() - 30) / (mm.width() * dpmm);
    const double zy = (m_scroll->viewport()->height() - 30) / (mm.height() * dpmm);
    // The smaller of the two factors makes both the width and the height fit.
    m_view->setZoom(qMin(zx, zy));
}

void ReportPreviewDialog::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_title);
    QPrintDialog dialog(&printer, this);
    // The dialog's page range is limited to the report's pages, and printReport clamps the range
    // again.
    dialog.setMinMax(1, int(m_report.pages.size()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    if (!printReport(m_report, printer, &error))
        showError(error, QStringLiteral("report.print"));
}

QString ReportPreviewDialog::proposedPdfPath(const QString &folder) const
{
    return QDir(folder).filePath(FileNameFromText(m_title, QStringLiteral(".pdf")));
}

void ReportPreviewDialog::saveAsPdf()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Zapisz wydruk jako PDF"),
                                                      proposedPdfPath(documentsFolder()),
                                                      QStringLiteral("Pliki PDF (*.pdf)"));
    // An empty path means the user cancelled the file dialog.
    if (!path.isEmpty())
        savePdfTo(path);
}

bool ReportPreviewDialog::savePdfTo(const QString &path)
{
    QString error;
    // The title is passed to writePdf along with the pages and the path; any failure is shown to
    // the user.
    if (ReportRenderer::writePdf(m_report, path, &error, m_title))
        return true;
    showError(error, QStringLiteral("report.savePdf"));
    return false;
}

} // namespace pellar
