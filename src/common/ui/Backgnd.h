#pragma once

#include "common/Gradient.h"
#include "common/ui/HuxClasses.h"

#include <QColor>
#include <QImage>

namespace pellar {

enum class TBackStyle { bgSingleColor, bgGradient, bgSingleBitmap, bgTileBitmap };

/// What a background shows: one colour, a gradient, or a picture (once or tiled).
class TBackgndObj
{
public:
    TBackgndObj();
    TBackgndObj(const TBackgndObj &) = delete;
    TBackgndObj &operator=(const TBackgndObj &) = delete;

    // Copies picture, gradient and style; the colour stays.
    void Assign(const TBackgndObj &source);

    TGradient &Gradient() { return m_gradient; }
    const TGradient &Gradient() const { return m_gradient; }
    const QImage &Picture() const { return m_picture; }
    void setPicture(const QImage &picture);
    TBackStyle BackStyle() const { return m_style; }
    void setBackStyle(TBackStyle style);
    QColor Color() const { return m_color; }
    void setColor(const QColor &color);

    void setOnChange(TNotifyEvent handler) { m_onChange = std::move(handler); }

    // Draws the background into the rectangle of the canvas.
    void Paint(QPainter &canvas, const QRect &rect);

private:
    void changed();

    TGradient m_gradient;
    QImage m_picture;
    TBackStyle m_style = TBackStyle::bgSingleColor;
    QColor m_color = QColor(240, 240, 240);
    TNotifyEvent m_onChange;
};

/// A control that fills itself with its background object; every change of the object
/// redraws the buffer and repaints.
class TBackground : public THuxGraphicControl
{
    Q_OBJECT

public:
    explicit TBackground(QWidget *parent = nullptr);

    TBackgndObj &BackObj() { return m_backObj; }
    // Takes over the given object's settings (as Assign does).
    void setBackObj(const TBackgndObj &source);

    void UpdateBuffer() override;
    QSize sizeHint() const override { return QSize(144, 144); }

private:
    TBackgndObj m_backObj;
};

} // namespace pellar
