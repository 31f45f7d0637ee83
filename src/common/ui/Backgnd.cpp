/*
 * Holds a background's settings and paints them into a rectangle. Every change, including one to
 * the gradient, runs one handler. TBackground sets that handler to redraw its buffer and repaint.
 */
#include "common/ui/Backgnd.h"

#include "common/Painting.h"

#include <QPainter>

namespace pellar {

TBackgndObj::TBackgndObj()
{
    // Changes made through Gradient() reach the owner only by this forwarding.
    m_gradient.setOnChange([this] { changed(); });
}

void TBackgndObj::Assign(const TBackgndObj &source)
{
    m_picture = source.m_picture;
    m_gradient.Assign(source.m_gradient);
    m_style = source.m_style;
    // Notifies once, after all three parts are copied, even when nothing differed.
    changed();
}

void TBackgndObj::setPicture(const QImage &picture)
{
    m_picture = picture;
    // Unlike style and colour, there is no equality test here, so every call notifies.
    changed();
}

void TBackgndObj::setBackStyle(TBackStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    changed();
}

void TBackgndObj::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    changed();
}

void TBackgndObj::changed()
{
    if (m_onChange)
        m_onChange();
}

void TBackgndObj::Paint(QPainter &canvas, const QRect &rect)
{
    switch (m_style) {
    case TBackStyle::bgSingleColor:
        canvas.fillRect(rect, m_color);
        break;
    case TBackStyle::bgGradient: {
        // The image starts as the colour, so what the gradient does not cover shows it.
        QImage image(rect.size(), QImage::Format_RGB32);
        image.fill(m_color);
        QPainter painter(&image);
        m_gradient.Paint(painter, image.rect());
        painter.end();
        canvas.drawImage(rect.topLeft(), image);
        break;
    }
    case TBackStyle::bgSingleBitmap:
        // The picture unscaled at the origin; the colour where it does not reach.
        canvas.fillRect(rect, m_color);
        canvas.drawImage(rect.topLeft(), m_picture, rect);
        break;
    case TBackStyle::bgTileBitmap:
        if (m_picture.isNull())
            canvas.fillRect(rect, m_color);
        TileBitmapAnchored(canvas, rect, m_picture);
        break;
    }
}

TBackground::TBackground(QWidget *parent) : THuxGraphicControl(parent)
{
    resize(144, 144);
    m_backObj.setOnChange([this] { RefreshAndDraw(); });
}

void TBackground::setBackObj(const TBackgndObj &source)
{
    m_backObj.Assign(source);
}

void TBackground::UpdateBuffer()
{
    THuxGraphicControl::UpdateBuffer();
    // A control with no size has a null buffer, and painting into it is skipped.
    if (m_buffer.isNull())
        return;
    QPainter painter(&m_buffer);
    m_backObj.Paint(painter, m_buffer.rect());
}

} // namespace pellar
