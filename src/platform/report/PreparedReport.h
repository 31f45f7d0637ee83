#pragma once

#include "platform/report/ReportTemplate.h"

#include <QList>
#include <QSizeF>
#include <QStringList>

namespace pellar {

// An object placed on a prepared page; positions in millimetres from the page's top left corner.
struct ReportPlacedObject
{
    ReportObjectType type = ReportObjectType::Text;
    QRectF rect;
    QString text; // after expressions and formats
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    QString frame;
    double frameWidth = 0.5;
    QColor fill;
    QColor color = Qt::black;
    ReportBandType bandType = ReportBandType::MasterData;
    QString bandName;
    QString objectName;
    int bandInstance = 0; // objects of one printed band share it
};

struct ReportPreparedPage
{
    QSizeF size; // millimetres
    QList<ReportPlacedObject> objects;

    // The texts of the page's text objects in the order they were placed.
    QStringList texts() const;
    // The texts of one template object (by its name) on this page, in order.
    QStringList textsOf(const QString &objectName) const;
};

// A prepared report: what the preview shows, the printer prints and the exports write.
struct PreparedReport
{
    QList<ReportPreparedPage> pages;

    bool isEmpty() const { return pages.isEmpty(); }
    QStringList textsOf(const QString &objectName) const;
};

} // namespace pellar
