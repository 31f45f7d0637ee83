#pragma once

#include "platform/report/PreparedReport.h"

#include <QPageLayout>

class QPainter;

namespace pellar {

// Draws prepared pages: on screen and into a PDF file (the preview window prints them).
class ReportRenderer
{
public:
    // Paints one page with its top left corner at the painter's origin, at the given scale.
    static void paintPage(QPainter &painter, const ReportPreparedPage &page, double dotsPerMm);
    // Text stays text in the file, so it can be searched and copied. A file not written whole
    // (a full disk, a folder that refuses it) is false with the reason, and none is left.
    static bool writePdf(const PreparedReport &report, const QString &path, QString *error,
                         const QString &title = {});
    // The page's own size and orientation, without margins.
    static QPageLayout pageLayout(const ReportPreparedPage &page);
};

} // namespace pellar
