#pragma once

#include <QImage>
#include <QWidget>

namespace pellar {

/// A control that paints from an off-screen buffer of its own size. Descendants draw their
/// picture into the buffer in UpdateBuffer; painting only copies from it.
class THuxGraphicControl : public QWidget
{
    Q_OBJECT

public:
    explicit THuxGraphicControl(QWidget *parent = nullptr);

    const QImage &Buffer() const { return m_buffer; }

    // Makes the buffer the control's size (a new one only when the size differs).
    virtual void UpdateBuffer();
    // Redraws the buffer and shows it.
    void RefreshAndDraw();

protected:
    void paintEvent(QPaintEvent *event) override;

    QImage m_buffer;
};

} // namespace pellar
