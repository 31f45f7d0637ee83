#pragma once

#include "platform/report/PreparedReport.h"

class QPainter;
class QPrinter;

namespace pellar {

// Draws prepared pages: on screen, into a PDF file and on a printer.
class ReportRenderer
{
public:
    // Paints one page with its top left corner at the painter's origin, at the given scale.
    static void paintPage(QPainter &painter, const ReportPreparedPage &page, double dotsPerMm);
    // Text stays text in the file, so it can be searched and copied.
    static bool writePdf(const PreparedReport &report, const QString &path, QString *error,
                         const QString &title = {});
    // The printer is set up by the caller (print dialog); pages go out at their own size.
    static bool print(const PreparedReport &report, QPrinter &printer, QString *error);
};

} // namespace pellar
