#pragma once

#include <QColor>
#include <QRect>

#include <array>
#include <functional>

class QPainter;

namespace pellar {

class TGradient;

enum class TGradientStyle { gsLine, gsEllipse, gsRect, gsCustomRect };
enum class TDirection { diHorizonal, diVertical };

// Draws one band of a gsCustomRect gradient; the band's colour is the canvas's brush.
using TDrawRectEvent = std::function<void(TGradient *sender, QPainter &canvas, const QRect &rect)>;
using TNotifyEvent = std::function<void()>;

/// A multi-colour gradient: ColorCount blend segments, segment k running from colour k to
/// colour k + 1, painted in bands of LineSize pixels as lines, ellipses or rectangles.
class TGradient
{
public:
    TGradient();
    TGradient(const TGradient &) = delete;
    TGradient &operator=(const TGradient &) = delete;

    // Copies style, line size, colours, colour count and direction (not the handlers).
    void Assign(const TGradient &source);

    TGradientStyle GradientStyle() const { return m_style; }
    void setGradientStyle(TGradientStyle style);
    int LineSize() const { return m_lineSize; }
    void setLineSize(int size);
    // Colours 1 to 5.
    QColor Color(int number) const;
    void setColor(int number, const QColor &color);
    int ColorCount() const { return m_colorCount; }
    void setColorCount(int count); // 1 to 4
    TDirection LineDirection() const { return m_direction; }
    void setLineDirection(TDirection direction);

    void setOnDrawRect(TDrawRectEvent handler) { m_onDrawRect = std::move(handler); }
    void setOnChange(TNotifyEvent handler) { m_onChange = std::move(handler); }

    // Paints the gradient into the rectangle of the canvas.
    void Paint(QPainter &canvas, const QRect &rect);

private:
    void changed();
    void paintLines(QPainter &canvas, const QRect &rect);
    void paintBands(QPainter &canvas, const QRect &rect);

    TGradientStyle m_style = TGradientStyle::gsLine;
    int m_lineSize = 3;
    std::array<QColor, 5> m_colors;
    int m_colorCount = 3;
    TDirection m_direction = TDirection::diHorizonal;
    TDrawRectEvent m_onDrawRect;
    TNotifyEvent m_onChange;
};

} // namespace pellar
