/*
 * Paints TGradient's multi-colour gradients. Blend keeps a running RGB value in doubles, adds a
 * per-band step and switches to the next colour pair when a band start reaches a segment boundary.
 * paintLines renders one 8-pixel strip of bands along the gradient's length and tiles it over the
 * rectangle. paintBands draws concentric insets toward the centre as ellipses, rectangles or
 * custom shapes. Every setter fires the change handler only when its value actually changes.
 */
#include "common/Gradient.h"

#include "common/Painting.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace pellar {

namespace {

// The running colour of the bands: it advances by a fixed step per band and takes the next
// colour pair each time a band start reaches the end of a segment.
class Blend
{
public:
    // Segment is raised to at least 1 so takePair never divides by zero when the length is shorter
    // than the colour count; the first pair switch happens one segment in.
    Blend(const std::array<QColor, 5> &colors, int count, int segment, int lineSize)
        : m_colors(colors), m_count(count), m_segment(std::max(segment, 1)), m_lineSize(lineSize),
          m_boundary(m_segment)
    {
        const RgbValues first = SplitColor(m_colors[0]);
        m_value = {double(first.red), double(first.green), double(first.blue)};
        takePair();
    }

    QColor color() const { return ColorFromChannels(m_value[0], m_value[1], m_value[2]); }

    // After a band; nextStart is where the next band begins.
    void advance(int nextStart)
    {
        for (int i = 0; i < 3; ++i)
            m_value[i] += m_step[i];
        if (nextStart >= m_boundary) {
            m_boundary += m_segment;
            // The index stops at count - 1, so takePair reads at most m_colors[count], within the
            // five colours for any count up to 4.
            m_index = std::min(m_index + 1, m_count - 1);
            takePair();
        }
    }

private:
    void takePair()
    {
        const RgbValues from = SplitColor(m_colors[m_index]);
        const RgbValues to = SplitColor(m_colors[m_index + 1]);
        // Each band adds the pair's difference times lineSize / segment, so the pair is crossed in
        // about segment / lineSize bands: from 128 to 255 with segment 100 and lineSize 3 the step
        // is 3.81 per band.
        const double factor = double(m_lineSize) / m_segment;
        m_step = {(to.red - from.red) * factor, (to.green - from.green) * factor,
                  (to.blue - from.blue) * factor};
    }

    // Held by reference, so a Blend must not outlive the colour array; both uses are local to a
    // paint call.
    const std::array<QColor, 5> &m_colors;
    int m_count;
    int m_segment;
    int m_lineSize;
    int m_boundary;
    int m_index = 0;
    std::array<double, 3> m_value{};
    std::array<double, 3> m_step{};
};

} // namespace

TGradient::TGradient()
    : m_colors{QColor(128, 128, 128), QColor(255, 255, 255), QColor(192, 192, 192), QColor(255, 255, 255),
               QColor(0, 0, 0)}
{
}

void TGradient::Assign(const TGradient &source)
{
    m_style = source.m_style;
    m_lineSize = source.m_lineSize;
    m_colors = source.m_colors;
    m_colorCount = source.m_colorCount;
    m_direction = source.m_direction;
    changed();
}

void TGradient::setGradientStyle(TGradientStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    changed();
}

void TGradient::setLineSize(int size)
{
    if (size == m_lineSize)
        return;
    m_lineSize = size;
    changed();
}

QColor TGradient::Color(int number) const
{
    // Numbers are 1-based; any other number yields an invalid QColor.
    return number >= 1 && number <= 5 ? m_colors[number - 1] : QColor();
}

void TGradient::setColor(int number, const QColor &color)
{
    if (number < 1 || number > 5 || m_colors[number - 1] == color)
        return;
    m_colors[number - 1] = color;
    changed();
}

void TGradient::setColorCount(int count)
{
    // At most 4 because segment k blends colour k into colour k + 1 and there are five colours.
    count = std::clamp(count, 1, 4);
    if (count == m_colorCount)
        return;
    m_colorCount = count;
    changed();
}

void TGradient::setLineDirection(TDirection direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    changed();
}

void TGradient::changed()
{
    if (m_onChange)
        m_onChange();
}

void TGradient::Paint(QPainter &canvas, const QRect &rect)
{
    // Rectangles lying wholly left of or above the origin are skipped, as are empty ones.
    if (rect.x() + rect.width() <= 0 || rect.y() + rect.height() <= 0 || rect.isEmpty())
        return;
    if (m_style == TGradientStyle::gsLine)
        paintLines(canvas, rect);
    else
        paintBands(canvas, rect);
}

void TGradient::paintLines(QPainter &canvas, const QRect &rect)
{
    // One strip of lines, then tiled over the rectangle.
    const bool horizontal = m_direction == TDirection::diHorizonal;
    // Horizontal lines stack down the height, so the strip is 8 pixels wide and as tall as the
    // rectangle and is tiled across; vertical lines swap the two.
    QImage strip(horizontal ? 8 : rect.width(), horizontal ? rect.height() : 8, QImage::Format_RGB32);
    const int length = horizontal ? strip.height() : strip.width();
    const int lineSize = std::max(m_lineSize, 1);
    // A count below 1 falls back to 3, the default.
    const int count = m_colorCount < 1 ? 3 : m_colorCount;

    if (count == 1) {
        strip.fill(m_colors[0]);
    } else {
        QPainter painter(&strip);
        // With length 100 and count 3 the segment is 33; with lineSize 3 the bands start at 0, 3,
        // 6 and so on, and the pair changes when the next start reaches 33, 66 and 99.
        Blend blend(m_colors, count, length / count, lineSize);
        for (int start = 0; start < length; start += lineSize) {
            const QRect band = horizontal ? QRect(0, start, strip.width(), lineSize)
                                          : QRect(start, 0, lineSize, strip.height());
            painter.fillRect(band, blend.color());
            blend.advance(start + lineSize);
        }
    }
    TileBitmap(canvas, rect, strip);
}

void TGradient::paintBands(QPainter &canvas, const QRect &rect)
{
    const int lineSize = std::max(m_lineSize, 1);
    const int count = m_colorCount < 1 ? 3 : m_colorCount;
    // Insets run to half the longer side; bands that have shrunk to nothing are skipped, but the
    // blend still advances so colours stay tied to their inset.
    const int half = std::max(rect.width(), rect.height()) / 2;
    Blend blend(m_colors, count, half / count, lineSize);

    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(Qt::NoPen);
    for (int inset = 0; inset < half; inset += lineSize) {
        const QRect band = rect.adjusted(inset, inset, -inset, -inset);
        if (band.width() > 0 && band.height() > 0) {
            const QColor color = blend.color();
            canvas.setBrush(color);
            if (m_style == TGradientStyle::gsEllipse)
                canvas.drawEllipse(band);
            else if (m_style == TGradientStyle::gsCustomRect && m_onDrawRect)
                m_onDrawRect(this, canvas, band);
            else
                canvas.fillRect(band, color);
        }
        blend.advance(inset + lineSize);
    }
    // Restores the pen, brush and render hint changed above.
    canvas.restore();
}

} // namespace pellar
