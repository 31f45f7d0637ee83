#pragma once

#include "platform/report/PreparedReport.h"

#include <QWidget>

namespace pellar {

// One prepared page drawn as paper at a zoom factor (1.0 = real size on the screen).
class ReportPageView : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPageView(QWidget *parent = nullptr);

    void setPage(const ReportPreparedPage &page);
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double dotsPerMm() const;

    ReportPreparedPage m_page;
    double m_zoom = 1.0;
};

} // namespace pellar
