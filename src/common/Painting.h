#pragma once

#include <QColor>

class QImage;
class QPainter;
class QRect;

namespace pellar {

// Colour and tiling helpers of the painting widgets.

struct RgbValues
{
    int red = 0;
    int green = 0;
    int blue = 0;
};

// The red, green and blue values of a colour, each 0..255.
RgbValues SplitColor(const QColor &color);

// A colour from three real channel values, each rounded (halves to even) and clamped to 0..255.
QColor ColorFromChannels(double red, double green, double blue);

/// The grey that gives a disabled look: every channel becomes (R*20 + G*50 + B*30) / 100,
/// rounded to the nearest integer with halves to the even neighbour.
QColor GrayColor(const QColor &color);

// Covers the rectangle with copies of the bitmap, row by row from its top-left corner.
void TileBitmap(QPainter &canvas, const QRect &rect, const QImage &bitmap);

// The same, with the pattern anchored at the canvas origin rather than at the rectangle.
void TileBitmapAnchored(QPainter &canvas, const QRect &rect, const QImage &bitmap);

} // namespace pellar
