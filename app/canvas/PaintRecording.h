#pragma once

#include <QBrush>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <memory>
#include <vector>

class QPaintDevice;

// The drawing calls one painter was given, with the painter state of each,
// kept so that other painters can draw them again, each clipped to a part
// of the same frame. A painter clipped to part of a device draws in that
// part exactly what an unclipped one draws there (Qt clips cosmetic lines
// against the whole device first), so parts drawn by several painters, on
// several threads, make the picture one painter makes.
//
// Recording runs on one thread. Once Prepare() has run, Replay only reads
// the recording and may run on several threads at once, each with its own
// painter and device.
class PaintRecording
{
public:
    PaintRecording();
    ~PaintRecording();
    PaintRecording(const PaintRecording&) = delete;
    PaintRecording& operator=(const PaintRecording&) = delete;

    // Starts over: a device of `size` logical pixels whose painter starts
    // with the state of `from` (pen, brush, transform, hints, opacity,
    // composition). Paint on Device() with a painter of your own and call
    // CopyState(from, painter) right after it begins.
    void Begin(QSize size, const QPainter& from);
    QPaintDevice* Device();
    static void CopyState(const QPainter& from, QPainter& to);
    // Readies the recording for readers on other threads: fills what Qt
    // computes on first use in the pens kept.
    void Prepare();

    // False once anything was drawn that Replay cannot draw again (text,
    // paths, tiled pixmaps, clipping, an opaque background): draw such a
    // picture with one painter.
    bool Replayable() const { return m_replayable; }
    size_t Commands() const { return m_commands.size(); }
    size_t Points() const { return m_points.size(); }

    // The recorded calls whose reach meets `logicalRect`, drawn with
    // `painter` (which should clip to the rectangle; the state it starts
    // with does not matter).
    void Replay(QPainter& painter, const QRect& logicalRect) const;
    // How many points the commands meeting each of `rows` equal rows of
    // `height` logical pixels draw, for splitting the frame into parts of
    // equal work.
    std::vector<double> WorkByRow(int rows, double height) const;

    class Engine;

private:
    friend class Engine;

    enum class Kind : quint8
    {
        Polyline,
        OddEvenPolygon,
        WindingPolygon,
        ConvexPolygon,
        Points,
        Lines,
        Rects,
        Ellipse,
        Image,
    };
    struct State
    {
        QPen pen;
        QBrush brush;
        QPointF brushOrigin;
        QTransform transform;
        QPainter::RenderHints hints;
        qreal opacity = 1.0;
        QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
    };
    struct Command
    {
        Kind kind = Kind::Polyline;
        qint32 state = 0;
        // Points, in m_points: polylines, polygons and points; lines as
        // pairs; rectangles and ellipses as opposite corners; images as
        // the target's corners then the source's.
        qint32 first = 0;
        qint32 count = 0;
        qint32 image = -1;
        // Where it can leave pixels, in logical pixels.
        QRectF reach;
    };

    void Add(Kind kind, const QPointF* points, int count, qint32 image = -1);
    void Apply(QPainter& painter, const State* from, const State& to) const;

    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<QPaintDevice> m_device;
    std::vector<State> m_states;
    std::vector<Command> m_commands;
    std::vector<QPointF> m_points;
    std::vector<QImage> m_images;
    bool m_replayable = true;
};
