/*
 * Draws prepared report pages with QPainter, either onto a device the caller supplies or into a
 * PDF built in memory. paintPage turns each placed object's millimetre rectangle into device units
 * with dotsPerMm. It then draws the fill, the frame sides or the line, and finally the text, with
 * the font scaled for the device and shrunk when it overflows. writePdf gives each page its layout
 * from pageLayout before painting it. It then hands the finished bytes to a SharedSaveFile, which
 * commits them under the target name, and a full disk gets its own message.
 */
#include "platform/report/ReportRenderer.h"

#include "platform/base/DiskFull.h"
#include "platform/base/SharedFolder.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace pellar {

namespace {

// Millimetres per point (1/72 inch): about 0.3528, so a 0.5 pt frame is about 0.176 mm.
constexpr double MmPerPoint = 25.4 / 72.0;
// Horizontal padding on both sides of a text box, so the text does not touch its frame.
constexpr double TextInsetMm = 0.8;

} // namespace

QPageLayout ReportRenderer::pageLayout(const ReportPreparedPage &page)
{
    const QSizeF mm = page.size;
    // A page wider than tall is built from its transposed size and flagged Landscape: a 297×210 mm
    // page becomes a 210×297 size in landscape. A square page counts as portrait.
    const bool landscape = mm.width() > mm.height();
    const QPageSize size(landscape ? mm.transposed() : mm, QPageSize::Millimeter);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

void ReportRenderer::paintPage(QPainter &painter, const ReportPreparedPage &page, double dotsPerMm)
{
    // The save here and the restore at the end leave the caller's hints, pen and font as they were
    // after the page.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Without a device, the font scaling below assumes 72 dpi.
    const double deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 72;
    auto px = [dotsPerMm](double mm) { return mm * dotsPerMm; };
    auto rectPx = [&](const QRectF &r) { return QRectF(px(r.x()), px(r.y()), px(r.width()), px(r.height())); };

    for (const ReportPlacedObject &o : page.objects) {
        const QRectF r = rectPx(o.rect);
        QPen pen(o.color);
        // Frame width is in points. For example, 0.5 pt at 300 dpi (dotsPerMm ≈ 11.81) gives 0.5 ×
        // 0.3528 × 11.81 ≈ 2.08 device units. The floor of 0.1 keeps a zero width from producing a
        // zero-width pen.
        pen.setWidthF(qMax(0.1, o.frameWidth * MmPerPoint * dotsPerMm));
        pen.setCapStyle(Qt::SquareCap);
        if (o.type == ReportObjectType::Line) {
            painter.setPen(pen);
            // The rectangle is the segment from top left to bottom right, so a zero height gives a
            // horizontal line. A line gets no fill, frame or text.
            painter.drawLine(r.topLeft(), r.bottomRight());
            continue;
        }
        if (o.fill.isValid())
            painter.fillRect(r, o.fill);
        // A rect with no sides listed is outlined on all four; a text object draws only the sides
        // named in frame.
        const QString sides = o.type == ReportObjectType::Rect && o.frame.isEmpty() ? QStringLiteral("LTRB") : o.frame;
        if (!sides.isEmpty()) {
            painter.setPen(pen);
            if (sides.contains(u'L'))
                painter.drawLine(r.topLeft(), r.bottomLeft());
            if (sides.contains(u'T'))
                painter.drawLine(r.topLeft(), r.topRight());
            if (sides.contains(u'R'))
                painter.drawLine(r.topRight(), r.bottomRight());
            if (sides.contains(u'B'))
                painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
        // Lines were handled above; rects and empty texts end here after their frame.
        if (o.type != ReportObjectType::Text || o.text.isEmpty())
            continue;
        // Worked example of the scaling: into the PDF (deviceDpi 300, dotsPerMm 300/25.4), 10 pt
        // stays 10 × 11.81 × 25.4 / 300 = 10. On a 96 dpi screen at dotsPerMm 2, it becomes 10 × 2
        // × 25.4 / 96 ≈ 5.29.
        QFont font(o.font.family);
        // Point sizes are meant on paper: scale them for the device's own resolution.
        font.setPointSizeF(qMax(1.0, o.font.size * dotsPerMm * 25.4 / deviceDpi));
        font.setBold(o.font.bold);
        font.setItalic(o.font.italic);
        painter.setFont(font);
        painter.setPen(o.color);
        // Inset only left and right; vertical alignment uses the full height of the box.
        const QRectF textRect = r.adjusted(px(TextInsetMm), 0, -px(TextInsetMm), 0);
        // The template's alignment flags go to Qt unchanged, with TextWordWrap added when wrapping
        // is on.
        int flags = int(o.alignment);
        if (o.wordWrap)
            flags |= Qt::TextWordWrap;
        // Fitted when prepared; a device whose glyphs run wider (a screen at a small zoom) shrinks it
        // further rather than cut its end.
        for (double size = font.pointSizeF(), least = size * 0.7; size > least;) {
            // Each pass measures the text at the current size, shrinking by 5% per step but never
            // below 70% of the start. For example, 10 pt tries 9.5, then 9.025 and so on, down to
            // 7, and stops there even if the text still does not fit. The 0.5 tolerance absorbs
            // rounding in the measurement.
            const QRectF need = painter.boundingRect(textRect, flags, o.text);
            if (need.width() <= textRect.width() + 0.5 && need.height() <= textRect.height() + 0.5)
                break;
            // Once size reaches least, the loop condition fails and the loop ends.
            size = qMax(least, size * 0.95);
            font.setPointSizeF(size);
            painter.setFont(font);
        }
        painter.save();
        // Clips to the box widened by one device unit on each side, so text still too big after
        // the shrink is cut at the box. The inner restore drops the clip before the next object.
        painter.setClipRect(r.adjusted(-1, -1, 1, 1));
        painter.drawText(textRect, flags, o.text);
        painter.restore();
    }
    painter.restore();
}

bool ReportRenderer::writePdf(const PreparedReport &report, const QString &path, QString *error, const QString &title)
{
    // Sets the message only when the caller passed an error pointer, and returns false so each
    // failure can be returned directly.
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // An empty report is refused before any file is opened.
    if (report.pages.isEmpty())
        return fail(QStringLiteral("Wydruk nie zawiera stron."));
    // The document is made in memory and written in one go under a name of its own beside the
    // target, which takes the target's name only when whole: a disk that fills up leaves no empty
    // or cut file, and an older file of the name stays as it was.
    QByteArray document;
    {
        // The buffer, writer and painter live in this block, so the PDF is complete in document
        // before it is saved.
        QBuffer buffer(&document);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // Fixes the device units: dotsPerMm below becomes 300/25.4 ≈ 11.81.
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Pellar"));
        writer.setTitle(title);
        // The first layout is set before begin(); each later page sets its own before newPage(),
        // so every sheet keeps its own size and orientation.
        writer.setPageLayout(pageLayout(report.pages.first()));
        QPainter painter;
        if (!painter.begin(&writer))
            return fail(QStringLiteral("Nie można zapisać pliku %1").arg(path));
        const double dotsPerMm = writer.resolution() / 25.4;
        for (int i = 0; i < report.pages.size(); ++i) {
            if (i > 0) {
                writer.setPageLayout(pageLayout(report.pages[i]));
                writer.newPage();
            }
            paintPage(painter, report.pages[i], dotsPerMm);
        }
        // A failed end() means document is incomplete, and nothing is saved.
        if (!painter.end())
            return fail(QStringLiteral("Nie można zapisać pliku %1").arg(path));
    }
    SharedSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Nie można zapisać pliku %1: %2").arg(path, file.errorString()));
    // A short write counts as failure. The error text is taken now, because commit may replace it.
    const bool written = file.write(document) == document.size();
    const QString reason = file.errorString();
    if (written && file.commit())
        return true;
    // The reason is the write error if writing fell short; otherwise it is the commit's error.
    const QString why = written ? file.errorString() : reason;
    file.cancelWriting();
    const QString folder = QFileInfo(path).absolutePath();
    // A full disk is recognised either from the error text or by checking the folder's free room
    // against the document size, and it gets the folder's disk-full message.
    if (isDiskFullText(why) || lacksRoom(folder, document.size()))
        return fail(QStringLiteral("Nie można zapisać pliku %1.\r\n").arg(path) + diskFullMessage(folder));
    return fail(QStringLiteral("Nie można zapisać pliku %1: %2").arg(path, why));
}

} // namespace pellar
