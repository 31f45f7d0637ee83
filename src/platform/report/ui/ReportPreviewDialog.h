#pragma once

#include "platform/report/PreparedReport.h"

#include <QDialog>

class QLabel;
class QScrollArea;

namespace pellar {

class ReportEngine;
class ReportPageView;

// The print preview: pages of a prepared report with zoom, page navigation, printing and saving as PDF.
class ReportPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ReportPreviewDialog(const PreparedReport &report, const QString &title = {},
                                 QWidget *parent = nullptr);

    enum class ShowMode
    {
        Preview,
        Designer
    };
    // Designer when the program's first parameter is exactly "-frf".
    static ShowMode modeFromArguments(const QStringList &arguments);

    // What a form does to show its printout: in Designer mode the template editor opens on
    // templatePath (the engine's data sets feed its live preview), otherwise the engine loads
    // templatePath, prepares the report and the preview shows it. A report that cannot be prepared is reported to the
    // operator; false then. Both windows are modal.
    static bool showReport(ReportEngine &engine, const QString &templatePath, const QString &title,
                           QWidget *parent = nullptr);
    static bool showReport(ReportEngine &engine, const QString &templatePath, const QString &title,
                           QWidget *parent, ShowMode mode);

    int currentPage() const { return m_current; }
    double zoom() const;

public Q_SLOTS:
    void showPage(int index);
    void nextPage() { showPage(m_current + 1); }
    void previousPage() { showPage(m_current - 1); }
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void fitPage();
    // Asks for a printer and prints; errors go to the operator.
    void print();
    // Asks for a file name and writes the PDF.
    void saveAsPdf();
    // The file the save proposes in the folder: named by the title, as long as a name may be.
    QString proposedPdfPath(const QString &folder) const;
    bool savePdfTo(const QString &path);

private:
    void updateLabel();

    PreparedReport m_report;
    QString m_title;
    int m_current = 0;
    ReportPageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_pageLabel = nullptr;
};

} // namespace pellar
