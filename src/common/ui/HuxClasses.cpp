#include "common/ui/HuxClasses.h"

#include <QPaintEvent>
#include <QPainter>

namespace pellar {

THuxGraphicControl::THuxGraphicControl(QWidget *parent) : QWidget(parent)
{
    // Every pixel comes from the buffer, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void THuxGraphicControl::UpdateBuffer()
{
    if (m_buffer.size() != size())
        m_buffer = QImage(size(), QImage::Format_RGB32);
}

void THuxGraphicControl::RefreshAndDraw()
{
    UpdateBuffer();
    update();
}

void THuxGraphicControl::paintEvent(QPaintEvent *event)
{
    if (m_buffer.size() != size())
        UpdateBuffer();
    QPainter painter(this);
    painter.drawImage(event->rect(), m_buffer, event->rect());
}

} // namespace pellar
