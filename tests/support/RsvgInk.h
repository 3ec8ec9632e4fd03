#pragma once

// rsvg-convert (librsvg2-bin) as the independent reader of SVG files: where
// the ink of its rendering lies, next to where the import puts the shapes.
// The rendering is made comparable with outlines: every stroke is a
// hairline (0.1 device pixels) and filter effects are off, and a margin of
// one canvas on each side shows what lies outside the canvas.

#include "CoreGui/document/Shape.h"
#include "support/SvgFixtures.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

// Width of the strokes in the reference rendering, device pixels.
constexpr double RsvgHairline = 0.1;

struct RsvgInk
{
    bool rendered = false; // rsvg-convert read the file
    bool ink = false;      // and its rendering has ink
    QSize canvas;          // at 96 pixels per inch
    double zoom = 1.0;
    QRectF box; // device pixels from the canvas's top-left corner
    QString error;
};

// The zoom that makes the canvas's longer side at least `minimum` device
// pixels (at most 16 times).
inline double RsvgZoomFor(const QSize& canvas, int minimum)
{
    const int side = std::max(canvas.width(), canvas.height());
    if (side <= 0)
        return 1.0;
    return std::clamp(std::ceil(double(minimum) / side), 1.0, 16.0);
}

// Renders `file`; zoom 0 picks RsvgZoomFor(canvas, 128). Without
// `hairline` the strokes keep their widths (a width of 0 then shows). A
// non-empty `environment` is rsvg-convert's (a font configuration of its own).
// `css` is added to the style sheet the rendering takes (to show one element
// alone, say).
inline RsvgInk RenderRsvgInk(const QString& file, double zoom = 0.0, bool hairline = true,
                             const QProcessEnvironment& environment = QProcessEnvironment(),
                             const QByteArray& css = QByteArray())
{
    RsvgInk result;
    QTemporaryDir dir;
    if (!dir.isValid())
    {
        result.error = QStringLiteral("no temporary folder");
        return result;
    }
    auto run = [&result, &environment](const QStringList& arguments)
    {
        QProcess rsvg;
        if (!environment.isEmpty())
            rsvg.setProcessEnvironment(environment);
        rsvg.start(QStringLiteral("rsvg-convert"), arguments);
        if (!rsvg.waitForStarted(30000))
        {
            result.error = QStringLiteral("rsvg-convert is missing: run tools/install-deps.sh");
            return false;
        }
        if (!rsvg.waitForFinished(120000) || rsvg.exitStatus() != QProcess::NormalExit ||
            rsvg.exitCode() != 0)
        {
            result.error =
                QStringLiteral("rsvg-convert failed: ") + QString::fromUtf8(rsvg.readAllStandardError());
            return false;
        }
        return true;
    };
    // First its size, as rsvg-convert sees it.
    const QString plain = dir.filePath(QStringLiteral("plain.png"));
    if (!run({QStringLiteral("-o"), plain, file}))
        return result;
    QImage image;
    if (!image.load(plain))
    {
        result.error = QStringLiteral("rsvg-convert wrote no image");
        return result;
    }
    result.canvas = image.size();
    result.zoom = zoom > 0.0 ? zoom : RsvgZoomFor(result.canvas, 128);

    const QString cssPath = dir.filePath(QStringLiteral("hairline.css"));
    QFile sheet(cssPath);
    if (!sheet.open(QIODevice::WriteOnly))
    {
        result.error = QStringLiteral("cannot write the style sheet");
        return result;
    }
    if (hairline)
        sheet.write("* { stroke-width: " + QByteArray::number(RsvgHairline / result.zoom, 'f', 6) +
                    "px !important; filter: none !important; }\n");
    else
        sheet.write("* { filter: none !important; }\n");
    sheet.write(css);
    sheet.close();
    const int margin =
        std::min(1024, int(std::ceil(std::max(result.canvas.width(), result.canvas.height()) * result.zoom)));
    const int pageWidth = int(std::ceil(result.canvas.width() * result.zoom)) + 2 * margin;
    const int pageHeight = int(std::ceil(result.canvas.height() * result.zoom)) + 2 * margin;
    const QString out = dir.filePath(QStringLiteral("ink.png"));
    if (!run({QStringLiteral("-s"), cssPath, QStringLiteral("-z"), QString::number(result.zoom),
              QStringLiteral("--page-width"), QString::number(pageWidth), QStringLiteral("--page-height"),
              QString::number(pageHeight), QStringLiteral("--left"), QString::number(margin),
              QStringLiteral("--top"), QString::number(margin), QStringLiteral("-o"), out, file}))
        return result;
    if (!image.load(out))
    {
        result.error = QStringLiteral("rsvg-convert wrote no image");
        return result;
    }
    result.rendered = true;
    QRectF ink;
    if (InkBox(image, ink))
    {
        result.ink = true;
        result.box = ink.translated(-margin, -margin);
    }
    return result;
}

// A box of the import (millimetres, y up) in device pixels of a rendering
// at `zoom` (y down from the canvas's top).
inline QRectF ImportBoxInPixels(const Rect2& b, double zoom)
{
    const double px = 25.4 / 96.0;
    return QRectF(QPointF(b.x / px * zoom, -b.Top() / px * zoom),
                  QPointF(b.Right() / px * zoom, -b.y / px * zoom));
}

// How far the import's box may lie from the ink box: the ink covers every
// pixel it touches (up to one pixel more than the outline), and a hairline
// reaches half its width beyond it.
constexpr double RsvgPixelTolerance = 1.0 + RsvgHairline / 2.0 + 0.01;

// The largest distance between the edges of two boxes.
inline double LargestEdgeDifference(const QRectF& a, const QRectF& b)
{
    return std::max({std::fabs(a.left() - b.left()), std::fabs(a.top() - b.top()),
                     std::fabs(a.right() - b.right()), std::fabs(a.bottom() - b.bottom())});
}

inline QString BoxText(const QRectF& b)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(b.left(), 0, 'f', 2)
        .arg(b.top(), 0, 'f', 2)
        .arg(b.right(), 0, 'f', 2)
        .arg(b.bottom(), 0, 'f', 2);
}
