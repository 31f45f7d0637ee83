/*
 * Colour helpers convert between QColor and channel values with round-half-even and clamping, and
 * compute a weighted grey for disabled looks. Two tiling routines cover a rectangle with an image,
 * one starting at the rectangle's corner and one aligned to the canvas origin, each clipping the
 * last tiles so nothing is drawn outside the rectangle.
 */
#include "common/Painting.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace pellar {

namespace {

// For example 126.5 gives 126, 127.5 gives 128 and 300.2 is clamped to 255.
int channel(double value)
{
    // nearbyint rounds halves to even in the default rounding mode
    return std::clamp(static_cast<int>(std::nearbyint(value)), 0, 255);
}

int grayChannel(const QColor &color)
{
    // The weights sum to 100, so the result never exceeds 255; green 3 alone gives sum 150, grey 1
    // with rest 50 and odd, so 2.
    const int sum = color.red() * 20 + color.green() * 50 + color.blue() * 30;
    int grey = sum / 100;
    const int rest = sum % 100;
    if (rest > 50 || (rest == 50 && grey % 2 == 1))
        ++grey;
    return grey;
}

} // namespace

RgbValues SplitColor(const QColor &color)
{
    // toRgb makes colours given in HSV or another spec yield RGB channels.
    const QColor rgb = color.toRgb();
    return {rgb.red(), rgb.green(), rgb.blue()};
}

QColor ColorFromChannels(double red, double green, double blue)
{
    return QColor(channel(red), channel(green), channel(blue));
}

QColor GrayColor(const QColor &color)
{
    const int grey = grayChannel(color.toRgb());
    return QColor(grey, grey, grey);
}

void TileBitmap(QPainter &canvas, const QRect &rect, const QImage &bitmap)
{
    if (bitmap.isNull() || rect.isEmpty())
        return;
    for (int y = rect.top(); y <= rect.bottom(); y += bitmap.height()) {
        // The last row and column are cut by the source rectangle, so tiles stop at the
        // rectangle's edge.
        const int h = std::min(bitmap.height(), rect.bottom() + 1 - y);
        for (int x = rect.left(); x <= rect.right(); x += bitmap.width()) {
            const int w = std::min(bitmap.width(), rect.right() + 1 - x);
            canvas.drawImage(QPoint(x, y), bitmap, QRect(0, 0, w, h));
        }
    }
}

void TileBitmapAnchored(QPainter &canvas, const QRect &rect, const QImage &bitmap)
{
    if (bitmap.isNull() || rect.isEmpty())
        return;
    const int bw = bitmap.width();
    const int bh = bitmap.height();
    // Keeps the result non-negative for negative coordinates: -3 modulo 8 gives 5.
    auto modulo = [](int value, int size) { return ((value % size) + size) % size; };
    for (int y = rect.top(); y <= rect.bottom();) {
        const int sy = modulo(y, bh);
        const int h = std::min(bh - sy, rect.bottom() + 1 - y);
        for (int x = rect.left(); x <= rect.right();) {
            // The first tile of a row may be partial: starting at x 5 with width 8 gives sx 5 and
            // w 3, after which x is 8 and the tiles are aligned.
            const int sx = modulo(x, bw);
            const int w = std::min(bw - sx, rect.right() + 1 - x);
            canvas.drawImage(QPoint(x, y), bitmap, QRect(sx, sy, w, h));
            x += w;
        }
        y += h;
    }
}

} // namespace pellar
