#include "app/canvas/PaintRecording.h"

#include <QLine>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPixmap>

#include <algorithm>
#include <cmath>

class PaintRecording::Engine : public QPaintEngine
{
public:
    explicit Engine(PaintRecording& recording)
        : QPaintEngine(QPaintEngine::AllFeatures), m_recording(recording)
    {
    }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& s) override
    {
        const DirtyFlags flags = s.state();
        if ((flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) && s.painter() &&
            s.painter()->hasClipping())
            m_recording.m_replayable = false;
        if ((flags & DirtyBackgroundMode) && s.backgroundMode() == Qt::OpaqueMode)
            m_recording.m_replayable = false;
        constexpr DirtyFlags kept = DirtyPen | DirtyBrush | DirtyBrushOrigin | DirtyTransform | DirtyHints |
                                    DirtyOpacity | DirtyCompositionMode;
        if (!(flags & kept))
            return;
        State next = m_recording.m_states.back();
        if (flags & DirtyPen)
            next.pen = s.pen();
        if (flags & DirtyBrush)
            next.brush = s.brush();
        if (flags & DirtyBrushOrigin)
            next.brushOrigin = s.brushOrigin();
        if (flags & DirtyTransform)
            next.transform = s.transform();
        if (flags & DirtyHints)
            next.hints = s.renderHints();
        if (flags & DirtyOpacity)
            next.opacity = s.opacity();
        if (flags & DirtyCompositionMode)
            next.composition = s.compositionMode();
        // A state no command used yet is replaced, not kept.
        if (m_recording.m_commands.empty() || m_recording.m_commands.back().state != Last())
            m_recording.m_states.back() = std::move(next);
        else
            m_recording.m_states.push_back(std::move(next));
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        Kind kind = Kind::Polyline;
        switch (mode)
        {
        case OddEvenMode:
            kind = Kind::OddEvenPolygon;
            break;
        case WindingMode:
            kind = Kind::WindingPolygon;
            break;
        case ConvexMode:
            kind = Kind::ConvexPolygon;
            break;
        case PolylineMode:
            break;
        }
        m_recording.Add(kind, points, count);
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        drawPolygon(Converted(points, count).data(), count, mode);
    }
    void drawPoints(const QPointF* points, int count) override
    {
        m_recording.Add(Kind::Points, points, count);
    }
    void drawPoints(const QPoint* points, int count) override
    {
        m_recording.Add(Kind::Points, Converted(points, count).data(), count);
    }
    void drawLines(const QLineF* lines, int count) override
    {
        std::vector<QPointF> ends;
        ends.reserve(size_t(count) * 2);
        for (int i = 0; i < count; ++i)
        {
            ends.push_back(lines[i].p1());
            ends.push_back(lines[i].p2());
        }
        m_recording.Add(Kind::Lines, ends.data(), int(ends.size()));
    }
    void drawLines(const QLine* lines, int count) override
    {
        std::vector<QLineF> converted(lines, lines + count);
        drawLines(converted.data(), count);
    }
    void drawRects(const QRectF* rects, int count) override
    {
        std::vector<QPointF> corners;
        corners.reserve(size_t(count) * 2);
        for (int i = 0; i < count; ++i)
        {
            corners.push_back(rects[i].topLeft());
            corners.push_back(QPointF(rects[i].width(), rects[i].height()));
        }
        m_recording.Add(Kind::Rects, corners.data(), int(corners.size()));
    }
    void drawRects(const QRect* rects, int count) override
    {
        std::vector<QRectF> converted(rects, rects + count);
        drawRects(converted.data(), count);
    }
    void drawEllipse(const QRectF& r) override
    {
        const QPointF corners[2] = {r.topLeft(), QPointF(r.width(), r.height())};
        m_recording.Add(Kind::Ellipse, corners, 2);
    }
    void drawEllipse(const QRect& r) override { drawEllipse(QRectF(r)); }
    void drawPath(const QPainterPath&) override { m_recording.m_replayable = false; }
    void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& source) override
    {
        if (pixmap.depth() == 1)
        {
            m_recording.m_replayable = false;
            return;
        }
        // What the raster engine draws of a pixmap: its image.
        drawImage(r, pixmap.toImage(), source, Qt::AutoColor);
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override
    {
        if (flags != Qt::AutoColor)
        {
            m_recording.m_replayable = false;
            return;
        }
        m_recording.m_images.push_back(image);
        const QPointF corners[4] = {r.topLeft(), QPointF(r.width(), r.height()), source.topLeft(),
                                    QPointF(source.width(), source.height())};
        m_recording.Add(Kind::Image, corners, 4, qint32(m_recording.m_images.size() - 1));
    }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override
    {
        m_recording.m_replayable = false;
    }
    void drawTextItem(const QPointF&, const QTextItem&) override { m_recording.m_replayable = false; }

private:
    qint32 Last() const { return qint32(m_recording.m_states.size() - 1); }
    static std::vector<QPointF> Converted(const QPoint* points, int count)
    {
        return std::vector<QPointF>(points, points + count);
    }

    PaintRecording& m_recording;
};

namespace
{
class RecordingDevice : public QPaintDevice
{
public:
    explicit RecordingDevice(QPaintEngine* engine) : m_engine(engine) {}
    QPaintEngine* paintEngine() const override { return m_engine; }
    void SetSize(QSize size) { m_size = size; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric)
        {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    QPaintEngine* m_engine;
    QSize m_size;
};

// How far a pen's stroke reaches beyond the line through `t`, in logical
// pixels, with a pixel for antialiasing and rounding.
double PenReach(const QPen& pen, const QTransform& t)
{
    if (pen.style() == Qt::NoPen)
        return 2.0;
    const double width = pen.widthF();
    if (width == 0.0 || pen.isCosmetic())
        return std::max(1.0, width) + 2.0;
    const double scale = std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
    return width * scale * std::max(2.0, pen.miterLimit()) + 2.0;
}
} // namespace

PaintRecording::PaintRecording()
    : m_engine(std::make_unique<Engine>(*this)), m_device(std::make_unique<RecordingDevice>(m_engine.get()))
{
}

PaintRecording::~PaintRecording() = default;

void PaintRecording::Begin(QSize size, const QPainter& from)
{
    static_cast<RecordingDevice*>(m_device.get())->SetSize(size);
    m_states.clear();
    m_commands.clear();
    m_points.clear();
    m_images.clear();
    m_replayable = true;
    State start;
    start.pen = from.pen();
    start.brush = from.brush();
    start.brushOrigin = QPointF(from.brushOrigin());
    start.transform = from.transform();
    start.hints = from.renderHints();
    start.opacity = from.opacity();
    start.composition = from.compositionMode();
    m_states.push_back(std::move(start));
}

QPaintDevice* PaintRecording::Device()
{
    return m_device.get();
}

void PaintRecording::CopyState(const QPainter& from, QPainter& to)
{
    to.setPen(from.pen());
    to.setBrush(from.brush());
    to.setBrushOrigin(QPointF(from.brushOrigin()));
    to.setTransform(from.transform());
    to.setRenderHints(to.renderHints(), false);
    to.setRenderHints(from.renderHints(), true);
    to.setOpacity(from.opacity());
    to.setCompositionMode(from.compositionMode());
    to.setFont(from.font());
}

void PaintRecording::Add(Kind kind, const QPointF* points, int count, qint32 image)
{
    if (count <= 0)
        return;
    const State& state = m_states.back();
    Command c;
    c.kind = kind;
    c.state = qint32(m_states.size() - 1);
    c.first = qint32(m_points.size());
    c.count = count;
    c.image = image;
    m_points.insert(m_points.end(), points, points + count);

    const QTransform& t = state.transform;
    QRectF box;
    switch (kind)
    {
    case Kind::Rects:
    case Kind::Ellipse:
    case Kind::Image:
    {
        // Rectangles as corner and size; an image's target only.
        const int step = kind == Kind::Image ? 4 : 2;
        for (int i = 0; i + 1 < count; i += step)
            box |= QRectF(points[i], QSizeF(points[i + 1].x(), points[i + 1].y())).normalized();
        break;
    }
    default:
    {
        double x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
        for (int i = 1; i < count; ++i)
        {
            x0 = std::min(x0, points[i].x());
            x1 = std::max(x1, points[i].x());
            y0 = std::min(y0, points[i].y());
            y1 = std::max(y1, points[i].y());
        }
        box = QRectF(QPointF(x0, y0), QPointF(x1, y1));
        break;
    }
    }
    if (!t.isAffine())
    {
        // A projective drawing may land anywhere: every part draws it.
        c.reach = QRectF(-1e9, -1e9, 2e9, 2e9);
    }
    else
    {
        const double margin = kind == Kind::Image ? 2.0 : PenReach(state.pen, t);
        c.reach = t.mapRect(box).adjusted(-margin, -margin, margin, margin);
        if (!std::isfinite(c.reach.left()) || !std::isfinite(c.reach.right()) ||
            !std::isfinite(c.reach.top()) || !std::isfinite(c.reach.bottom()))
            c.reach = QRectF(-1e9, -1e9, 2e9, 2e9);
    }
    m_commands.push_back(c);
}

void PaintRecording::Prepare()
{
    for (State& s : m_states)
    {
        // Qt fills a standard style's dash pattern in the pen's shared data
        // when first asked; asked here, the painters only read it.
        (void)s.pen.dashPattern();
        (void)s.transform.type();
    }
}

void PaintRecording::Apply(QPainter& painter, const State* from, const State& to) const
{
    if (!from || !(from->pen == to.pen))
        painter.setPen(to.pen);
    if (!from || !(from->brush == to.brush))
        painter.setBrush(to.brush);
    if (!from || from->brushOrigin != to.brushOrigin)
        painter.setBrushOrigin(to.brushOrigin);
    if (!from || from->transform != to.transform)
        painter.setTransform(to.transform);
    if (!from || from->hints != to.hints)
    {
        painter.setRenderHints(painter.renderHints() & ~to.hints, false);
        painter.setRenderHints(to.hints, true);
    }
    if (!from || from->opacity != to.opacity)
        painter.setOpacity(to.opacity);
    if (!from || from->composition != to.composition)
        painter.setCompositionMode(to.composition);
}

void PaintRecording::Replay(QPainter& painter, const QRect& logicalRect) const
{
    const QRectF area(logicalRect);
    const State* applied = nullptr;
    qint32 appliedIndex = -1;
    std::vector<QRectF> rects;
    for (const Command& c : m_commands)
    {
        if (!c.reach.intersects(area))
            continue;
        if (c.state != appliedIndex)
        {
            const State& next = m_states[size_t(c.state)];
            Apply(painter, applied, next);
            applied = &next;
            appliedIndex = c.state;
        }
        const QPointF* p = m_points.data() + c.first;
        switch (c.kind)
        {
        case Kind::Polyline:
            painter.drawPolyline(p, c.count);
            break;
        case Kind::OddEvenPolygon:
            painter.drawPolygon(p, c.count, Qt::OddEvenFill);
            break;
        case Kind::WindingPolygon:
            painter.drawPolygon(p, c.count, Qt::WindingFill);
            break;
        case Kind::ConvexPolygon:
            painter.drawConvexPolygon(p, c.count);
            break;
        case Kind::Points:
            painter.drawPoints(p, c.count);
            break;
        case Kind::Lines:
            painter.drawLines(p, c.count / 2);
            break;
        case Kind::Rects:
            rects.clear();
            for (int i = 0; i + 1 < c.count; i += 2)
                rects.emplace_back(p[i], QSizeF(p[i + 1].x(), p[i + 1].y()));
            painter.drawRects(rects.data(), int(rects.size()));
            break;
        case Kind::Ellipse:
            painter.drawEllipse(QRectF(p[0], QSizeF(p[1].x(), p[1].y())));
            break;
        case Kind::Image:
            painter.drawImage(QRectF(p[0], QSizeF(p[1].x(), p[1].y())), m_images[size_t(c.image)],
                              QRectF(p[2], QSizeF(p[3].x(), p[3].y())));
            break;
        }
    }
}

std::vector<double> PaintRecording::WorkByRow(int rows, double height) const
{
    std::vector<double> work(size_t(std::max(rows, 0)), 0.0);
    if (rows <= 0 || !(height > 0.0))
        return work;
    for (const Command& c : m_commands)
    {
        const int top = std::clamp(int(std::floor(c.reach.top() / height)), 0, rows - 1);
        const int bottom = std::clamp(int(std::floor(c.reach.bottom() / height)), 0, rows - 1);
        // A polyline costs its points and a call; spread over its rows.
        const double cost = (double(c.count) + 8.0) / double(bottom - top + 1);
        for (int r = top; r <= bottom; ++r)
            work[size_t(r)] += cost;
    }
    return work;
}
