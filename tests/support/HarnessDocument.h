#pragma once

// The document of a program started through the test harness, as its
// "shapes" answer tells it, drawings of one rectangle to open there, and the
// pixels of the lines the canvas draws.

#include "support/HarnessSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QHostAddress>
#include <QUdpSocket>

#include <cmath>

// The harness's "shapes" answer: count and box (mm).
struct HarnessShapes
{
    int count = -1;
    QRectF box;
};

inline HarnessShapes DocumentShapes(HarnessSession& program)
{
    const QStringList parts = program.Ask("shapes", QStringLiteral("shapes ")).split(QLatin1Char(' '));
    HarnessShapes shapes;
    if (parts.size() >= 2)
        shapes.count = parts[1].toInt();
    if (parts.size() == 6)
        shapes.box = QRectF(parts[2].toDouble(), parts[3].toDouble(), parts[4].toDouble(), parts[5].toDouble());
    return shapes;
}

// One shape of that size, within 1.5 mm.
inline bool OneShapeOfSize(const HarnessShapes& shapes, double width, double height)
{
    return shapes.count == 1 && std::abs(shapes.box.width() - width) < 1.5 &&
           std::abs(shapes.box.height() - height) < 1.5;
}

inline QString Describe(const HarnessShapes& shapes)
{
    return QStringLiteral("%1 shapes, %2 x %3").arg(shapes.count).arg(shapes.box.width()).arg(shapes.box.height());
}

// A drawing of one rectangle of `size` mm, drawn in black, at (150, 110) mm
// of a 300 x 200 mm page; its folder is made.
inline bool WriteRectangleDrawing(const QString& path, const QSizeF& size)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) &&
           file.write(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300mm\" height=\"200mm\" "
                                     "viewBox=\"0 0 300 200\"><rect x=\"150\" y=\"110\" width=\"%1\" "
                                     "height=\"%2\" fill=\"none\" stroke=\"#000\" stroke-width=\"1\"/></svg>\n")
                          .arg(size.width())
                          .arg(size.height())
                          .toUtf8()) > 0;
}

// Dark pixels within 4 pixels of a screen point: the shapes' lines, which
// antialiasing leaves at about 100 where they fall between two pixels, on
// a grid of 224 and more.
inline int DarkAround(const QImage& shot, const QPoint& at)
{
    int dark = 0;
    for (int y = at.y() - 4; y <= at.y() + 4; ++y)
        for (int x = at.x() - 4; x <= at.x() + 4; ++x)
            if (shot.rect().contains(x, y) && qGray(shot.pixel(x, y)) < 160)
                ++dark;
    return dark;
}

// The screen points of the middles of the left and right sides of a box on
// the bed (mm), as the harness maps them.
inline std::optional<QList<QPoint>> SideMiddles(HarnessSession& program, const QRectF& box)
{
    QList<QPoint> points;
    for (double x : {box.left(), box.right()})
    {
        const std::optional<QPoint> at = program.Point(
            QStringLiteral("bed %1 %2").arg(x).arg(box.center().y()).toUtf8(), QStringLiteral("bed"));
        if (!at)
            return std::nullopt;
        points.append(*at);
    }
    return points;
}

// A port for the command port of this run, of the system's choosing.
inline quint16 FreeLoopbackPort()
{
    QUdpSocket probe;
    return probe.bind(QHostAddress::LocalHost, 0) ? probe.localPort() : quint16(0);
}

// Screenshots (saved at `path`) until every point has a dark line near it,
// at most `timeoutMs`; the last one in `shot`. True when all were drawn.
inline bool WaitDrawnAt(const QList<QPoint>& points, const QString& path, QImage& shot, int timeoutMs)
{
    const auto drawn = [&]
    {
        for (const QPoint& p : points)
            if (DarkAround(shot, p) == 0)
                return false;
        return true;
    };
    PollUntil(
        [&]
        {
            shot = Screenshot(path);
            return !shot.isNull() && drawn();
        },
        timeoutMs);
    return !shot.isNull() && drawn();
}

// Asks for the document until it holds one shape of that size (mm) or the
// program ended, at most `timeoutMs`; the last answer in `shapes`.
inline bool WaitForOneShape(HarnessSession& program, double width, double height, HarnessShapes& shapes,
                            int timeoutMs)
{
    PollUntil(
        [&]
        {
            shapes = DocumentShapes(program);
            return OneShapeOfSize(shapes, width, height) || program.process.state() != QProcess::Running;
        },
        timeoutMs);
    return OneShapeOfSize(shapes, width, height);
}
