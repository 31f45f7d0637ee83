/*
 * Draws one prepared page as white paper with a drop shadow, on the dark palette colour, at the
 * current zoom. Page millimetres become pixels through the zoom and the screen's logical DPI. Both
 * setters resize the widget to its size hint, so an enclosing scroll area follows page and zoom
 * changes.
 */
#include "platform/report/ui/ReportPageView.h"

#include "platform/report/ReportRenderer.h"

#include <QPainter>

namespace pellar {

namespace {
constexpr int PaperMargin = 12; // pixels of grey around the paper
}

ReportPageView::ReportPageView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ReportPageView::setPage(const ReportPreparedPage &page)
{
    m_page = page;
    resize(sizeHint());
    updateGeometry();
    update();
}

void ReportPageView::setZoom(double zoom)
{
    // Zoom is clamped, so repeated zooming in stops at 8x and zooming out stops at 0.1x.
    m_zoom = qBound(0.1, zoom, 8.0);
    resize(sizeHint());
    updateGeometry();
    update();
}

double ReportPageView::dotsPerMm() const
{
    // For example, at zoom 1.0 and 96 dpi this gives 96 / 25.4 ≈ 3.78 pixels per millimetre.
    return m_zoom * logicalDpiX() / 25.4;
}

QSize ReportPageView::sizeHint() const
{
    const QSizeF mm = m_page.size.isValid() ? m_page.size : QSizeF(210, 297);
    // For example, a 210×297 mm page at zoom 1.0 and 96 dpi gives ceil(793.7) + 24 = 818 by
    // ceil(1122.5) + 24 = 1147 pixels.
    return QSize(qCeil(mm.width() * dotsPerMm()) + 2 * PaperMargin, qCeil(mm.height() * dotsPerMm()) + 2 * PaperMargin);
}

void ReportPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    const QSizeF mm = m_page.size.isValid() ? m_page.size : QSizeF(210, 297);
    const QRectF paper(PaperMargin, PaperMargin, mm.width() * dotsPerMm(), mm.height() * dotsPerMm());
    // The shadow is the paper rectangle moved 3 px right and down, drawn first so the paper covers
    // all of it except that offset.
    painter.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 80));
    painter.fillRect(paper, Qt::white);
    // The renderer draws relative to the paper's top-left corner.
    painter.translate(paper.topLeft());
    ReportRenderer::paintPage(painter, m_page, dotsPerMm());
}

} // namespace pellar
