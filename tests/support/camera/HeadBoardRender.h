#pragma once

// Pictures of the head-camera alignment patterns as a camera looking
// straight down on the bed sees them: the shapes the wizard builds, drawn
// through their own outlines, x to the right and the bed's y up the
// picture. The picture centre (OpenCV pixel convention) looks at `look`.

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/XForm.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

inline QTransform ToQTransform(const XForm& x)
{
    return QTransform(x.m11, x.m12, x.m21, x.m22, x.dx, x.dy);
}

// Bed millimetres to picture pixels at `pxPerMm`; the extra half pixel puts
// OpenCV's pixel centres (integer coordinates) where QPainter has them.
inline QTransform BedToPicture(QSize size, QPointF look, double pxPerMm)
{
    QTransform t;
    t.translate(size.width() / 2.0 + 0.5, size.height() / 2.0 + 0.5);
    t.scale(pxPerMm, -pxPerMm);
    t.translate(-look.x(), -look.y());
    return t;
}

// The bar codes of `shapes`, filled black on white.
inline QImage RenderBarCodes(const QList<Shape*>& shapes, QSize size, QPointF look, double pxPerMm)
{
    QImage picture(size, QImage::Format_Grayscale8);
    picture.fill(255);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QTransform bed = BedToPicture(size, look, pxPerMm);
    for (Shape* shape : shapes)
    {
        if (shape->GetType() != ShapeType_BarCode)
            continue;
        PathShape* outline = shape->GetPath();
        if (outline == nullptr)
            continue;
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        AppendOutlineToPainterPath(path, *outline, ToQTransform(outline->transform) * bed,
                                   Rect2(0, 0, float(size.width()), float(size.height())), 0.01f);
        painter.fillPath(path, Qt::black);
    }
    return picture;
}
