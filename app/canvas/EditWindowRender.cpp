// The document's shapes on the canvas: outlines in layer colours as screen
// polylines with level of detail, selection and copy dashes, layer
// flashing, bitmaps from their reduced pixmaps, and the fill preview.

#include "app/canvas/EditWindow.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/ModelShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "app/canvas/CanvasShapeIndex.h"
#include "app/canvas/OutlineCache.h"
#include "app/canvas/OutlineWalker.h"
#include "app/canvas/PaintRecording.h"
#include "app/canvas/tools/UITool.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <type_traits>

// The layer whose plain outline pen the painter holds at the moment, or null when that is not
// known. PaintShapeOutline skips the pen set-up for another plain outline of this layer, so code
// that sets a different pen in between has to reset it to null. It is static, so all canvases
// share it.
const CutSetting* EditWindow::s_penCache = nullptr;

namespace
{
// The dash patterns at a device pixel ratio of 1, in pen widths.
const QVector<qreal> kToolDash{3.0, 1.0};
const QVector<qreal> kToolDashDot{3.0, 1.0, 1.0, 1.0, 1.0, 1.0};
const QVector<qreal> kSelectionDash{7.5, 2.5};
const QVector<qreal> kSelectionDashDot{7.5, 2.5, 2.5, 2.5, 2.5, 2.5};
const QVector<qreal> kCopyDash{20.0, 20.0};

struct DashPatterns
{
    QVector<qreal> toolDash = kToolDash;
    QVector<qreal> toolDashDot = kToolDashDot;
    QVector<qreal> selectionDash = kSelectionDash;
    QVector<qreal> selectionDashDot = kSelectionDashDot;
    QVector<qreal> copyDash = kCopyDash;
};

DashPatterns& Dashes()
{
    static DashPatterns patterns;
    return patterns;
}

QVector<qreal> Scaled(const QVector<qreal>& base, double ratio)
{
    QVector<qreal> out = base;
    for (qreal& v : out)
        v *= ratio;
    return out;
}

// What the drawing needs of a shape's layer; a shape without one draws
// as a black line.
struct LayerLook
{
    QColor colour = Qt::black;
    bool doOutput = true;
    bool hide = false;
    qint32 firstType = CutType_Line;
    bool hasFill = false;
    bool hasLine = true;
    bool tabs = false;

    bool IsTool() const { return firstType == CutType_Tool; }
    bool IsImage() const { return firstType == CutType_Image; }
};

// Without a layer the defaults stand: a black line that is shown and output, unfilled. A layer
// without sub-layers keeps the line type, so it counts neither as tool nor as image.
LayerLook LookOf(const CutSetting* layer)
{
    LayerLook look;
    if (!layer)
        return look;
    if (layer->layer && layer->layer->color.isValid())
        look.colour = layer->layer->color;
    look.doOutput = layer->doOutput;
    look.hide = layer->hide;
    if (!layer->SubLayersConst().isEmpty())
        look.firstType = layer->SubLayersConst().first().type;
    look.hasFill = layer->HasFill();
    look.hasLine = layer->HasLine();
    look.tabs = layer->tabsEnabled;
    return look;
}

// One part colour to two parts grey: red (255, 0, 0) on a grey of 240 gives (735/3, 480/3, 480/3)
// = (245, 160, 160).
QColor Faded(const QColor& c, int grey)
{
    return QColor((c.red() + 2 * grey) / 3, (c.green() + 2 * grey) / 3, (c.blue() + 2 * grey) / 3);
}

bool Antialiasing()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->Antialiasing;
}

// The looks and plain outline pens of the layers met in one frame: built
// once per layer instead of once per shape.
struct FrameLook
{
    const void* canvas = nullptr;
    quint64 frame = 0;
    const CutSetting* layer = nullptr;
    LayerLook look;
    QPen plain;
    bool hasPlain = false;
};

// Finds a layer's look among the eight built last, or builds it over the oldest slot. The frame
// number is part of the key, so a layer edited between frames is read anew. The reference holds
// good only until eight more misses have come round to its slot; with nine layers taken in turn,
// every call would miss.
FrameLook& CachedLook(const void* canvas, quint64 frame, const CutSetting* layer)
{
    static FrameLook entries[8];
    static int next = 0;
    for (FrameLook& entry : entries)
    {
        if (entry.layer == layer && entry.frame == frame && entry.canvas == canvas)
            return entry;
    }
    FrameLook& entry = entries[next];
    next = (next + 1) % 8;
    entry = FrameLook{canvas, frame, layer, LookOf(layer), QPen(), false};
    return entry;
}

using OutlineWalker::ValidPrim;

// The slot of a shape the full outline cache did not take.
OutlineCache::Entry* NotKept()
{
    static OutlineCache::Entry none;
    return &none;
}
} // namespace

// Points for the painter's polylines: a new polyline flushes the last.
struct EditWindow::PointSink
{
    EditWindow& canvas;
    QPainter& painter;

    void Start(const QPointF& p)
    {
        canvas.FlushPoints(painter);
        canvas.AppendPoint(p);
    }
    void Add(const QPointF& p) { canvas.AppendPoint(p); }
    const QPointF& Last() const { return canvas.m_lastPoint; }
    // The old pen is put back because the polyline being gathered is not drawn yet: FlushPoints
    // draws it later with whatever pen the painter has then.
    void MarkCurve(const QPointF& a, const QPointF& b)
    {
        const QPen previous = painter.pen();
        painter.setPen(QPen(QColor(255, 0, 255, 128), 3));
        painter.drawPoint(a);
        painter.drawPoint(b);
        painter.setPen(previous);
    }
    void MarkClosing(const QPointF& a, const QPointF& b)
    {
        const QPen previous = painter.pen();
        painter.setPen(QPen(QBrush(QColor(255, 0, 255, 128)), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawLine(a, b);
        painter.setPen(previous);
    }
};

namespace
{
// Contours of a fill path: each starts with moveTo, its points follow as
// lineTo when the contour ends.
struct PathSink
{
    QPainterPath& out;
    QVector<QPointF>& buffer;
    QPointF last;
    qint64 flushed = 0;

    void Flush()
    {
        for (const QPointF& p : std::as_const(buffer))
            out.lineTo(p);
        flushed += buffer.size();
        buffer.clear();
    }
    void Start(const QPointF& p)
    {
        Flush();
        last = p;
        out.moveTo(p);
    }
    void Add(const QPointF& p)
    {
        buffer.append(p);
        last = p;
    }
    const QPointF& Last() const { return last; }
    void MarkCurve(const QPointF&, const QPointF&) {}
    void MarkClosing(const QPointF&, const QPointF&) {}
};
} // namespace

namespace
{
// Polylines of an outline as PointSink and FlushPoints give them to the
// painter: a polyline of fewer than two points draws nothing.
struct PolylineSink
{
    PaintRecording::Polylines& out;
    size_t begin = 0;
    QPointF last;

    // Closes the polyline that began at begin, or takes its points out again when it has fewer
    // than two. Polylines of 3, 1 and 2 points leave five points and the ends 3 and 5.
    void End()
    {
        if (out.points.size() - begin >= 2)
        {
            out.ends.push_back(qint32(out.points.size()));
            begin = out.points.size();
        }
        else
        {
            out.points.resize(begin);
        }
    }
    void Start(const QPointF& p)
    {
        End();
        Add(p);
    }
    void Add(const QPointF& p)
    {
        out.points.push_back(p);
        last = p;
    }
    const QPointF& Last() const { return last; }
    void MarkCurve(const QPointF&, const QPointF&) {}
    void MarkClosing(const QPointF&, const QPointF&) {}
};

// An outline the band threads walk as WalkOutlineFresh does, each for the
// parts it draws, from what the recording keeps of it.
struct MadeOutline
{
    // Only the pointer is recorded, so the path has to stay alive and unchanged until the threads
    // have walked it.
    const PathShape* path;
    // The affine paint transform.
    double m11, m12, m21, m22, dx, dy;
    // The curves' tolerance in path coordinates for the transform's step.
    double toleranceSq;
    Rect2 screen;
    bool curves;
};
// AddPolylines gets the struct as an untyped address and a size, so it must bear being copied as
// plain bytes.
static_assert(std::is_trivially_copyable_v<MadeOutline>);

// Runs on the band threads, possibly several at once for the same outline, so it reads the
// recorded values and writes to out alone: no EditWindow member and no FrameCounters. Curves
// flattened are counted in out.tally.
void MakeOutline(const void* data, PaintRecording::Polylines& out)
{
    const MadeOutline& made = *static_cast<const MadeOutline*>(data);
    const PathShape& path = *made.path;
    const QTransform t(made.m11, made.m12, made.m21, made.m22, made.dx, made.dy);
    OutlineWalkOptions options;
    options.screen = made.screen;
    options.curves = made.curves;
    PolylineSink sink{out, 0, QPointF()};
    OutlineWalker::Walk(path, t, options, sink,
                        [&](qsizetype i, const QPointF&, const QPointF&, const QPointF&, const QPointF&)
                        {
                            ++out.tally;
                            OutlineWalker::FlattenInPath(path, path.Prim(i), made.toleranceSq, [&](const QPointF& p)
                                                         { sink.Add(OutlineWalker::MapAffine(t, p)); });
                        });
    sink.End();
}
} // namespace

// Hands the outline to the recording instead of walking it now. False means nothing was recorded
// and the caller has to draw the outline itself.
bool EditWindow::RecordOutline(QPainter& painter, Shape* shape, PathShape* path, const OutlineWalkOptions& options)
{
    int step = 0;
    // Marks rule it out because PolylineSink ignores them, and a transform with perspective
    // because MadeOutline carries just the six affine values.
    if (!m_recordingPens || m_copyOutlines || !m_recordingNow || m_drawingCopy || options.markCurves ||
        options.markClosing || painter.device() != m_recordingNow->Device() || !m_paintTransform.isAffine() ||
        !m_recordedSteps.Step(m_paintTransform, step))
        return false;
    const QTransform& t = m_paintTransform;
    // Every point of the walk lies in the box of the vertices and the
    // handles of the curves: kept by the shape, in the document's
    // coordinates, for the kinds whose outline it is.
    QRectF box;
    const int type = shape->GetType();
    if (type == ShapeType_Path || type == ShapeType_Rect || type == ShapeType_Ellipse)
    {
        // These bounds are in document coordinates, so they go through m_view; the box built in
        // the other branch is in the shape's own coordinates and goes through the whole paint
        // transform.
        const Rect2& b = shape->GetControlBounds();
        box = m_view.mapRect(QRectF(double(b.x), double(b.y), double(b.width), double(b.height)));
    }
    else
    {
        // x1 below x0 marks a box that has no point yet. The first point sets both corners, so a
        // box of one point has size zero and is told from an empty one.
        double x0 = 0.0, y0 = 0.0, x1 = -1.0, y1 = -1.0;
        auto grow = [&](const Point2& p)
        {
            const double x = double(p.x), y = double(p.y);
            if (x1 < x0)
            {
                x0 = x1 = x;
                y0 = y1 = y;
                return;
            }
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        };
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
        {
            const PathPrim& prim = path->Prim(i);
            if (!ValidPrim(*path, prim))
                continue;
            const PathVertex& a = path->Vertex(prim.start);
            const PathVertex& b = path->Vertex(prim.end);
            grow(a.Pos());
            grow(b.Pos());
            // A cubic curve stays inside the hull of its ends and handles, so the box needs no
            // flattening.
            if (prim.IsBezier())
            {
                grow(a.OutHandle());
                grow(b.InHandle());
            }
        }
        if (x1 < x0)
            return false;
        box = t.mapRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
    }
    // The shape's box went through single precision.
    const double slack =
        1.0 + 1e-5 * std::max({std::fabs(box.left()), std::fabs(box.right()), std::fabs(box.top()),
                               std::fabs(box.bottom())});
    // One pixel plus a hundred-thousandth of the largest coordinate: an edge at 50000 pixels
    // widens the box by 1.5 on each side.
    box.adjust(-slack, -slack, slack, slack);
    if (!std::isfinite(box.left()) || !std::isfinite(box.right()) || !std::isfinite(box.top()) ||
        !std::isfinite(box.bottom()))
        return false;
    const MadeOutline made{path,
                           t.m11(),
                           t.m12(),
                           t.m21(),
                           t.m22(),
                           t.dx(),
                           t.dy(),
                           OutlineWalker::StepToleranceSq(double(m_toleranceSq), step),
                           options.screen,
                           options.curves};
    // About the points it draws: a few a curve.
    const double work = 8.0 + 3.0 * double(path->PrimCount());
    if (!m_recordingNow->AddPolylines(painter, box, &MakeOutline, &made, sizeof made, work))
        return false;
    ++FrameCounters.walkedInParts;
    return true;
}

// Flattens each curve from its mapped control points, with the tolerance measured in screen or
// page pixels, so no scale step is needed. The last polyline stays in m_points until the caller
// flushes it.
void EditWindow::WalkOutlineDirect(QPainter& painter, PathShape* path, const OutlineWalkOptions& options)
{
    PointSink sink{*this, painter};
    const double T = double(m_toleranceSq);
    OutlineWalker::Walk(*path, m_paintTransform, options, sink,
                        [&](qsizetype, const QPointF& q0, const QPointF& q1, const QPointF& q2, const QPointF& q3)
                        { OutlineWalker::FlattenCubic(q0, q1, q2, q3, T, 0, [&](const QPointF& p) { AppendPoint(p); }); });
}

// Flattens in the path's own coordinates and maps the points afterwards. The tolerance depends on
// the scale step and not on the exact zoom, so a curve keeps the same points while the view moves
// or zooms within one step. A transform that has no step goes through WalkOutlineDirect.
void EditWindow::WalkOutlineFresh(QPainter& painter, PathShape* path, const OutlineWalkOptions& options)
{
    int step = 0;
    if (!m_paintTransform.isAffine() || !OutlineWalker::ScaleStep(m_paintTransform, step))
    {
        WalkOutlineDirect(painter, path, options);
        return;
    }
    PointSink sink{*this, painter};
    const QTransform& t = m_paintTransform;
    const double T = OutlineWalker::StepToleranceSq(double(m_toleranceSq), step);
    OutlineWalker::Walk(*path, t, options, sink,
                        [&](qsizetype i, const QPointF&, const QPointF&, const QPointF&, const QPointF&)
                        {
                            ++FrameCounters.flattened;
                            OutlineWalker::FlattenInPath(*path, path->Prim(i), T, [&](const QPointF& p)
                                                         { AppendPoint(OutlineWalker::MapAffine(t, p)); });
                        });
}

bool EditWindow::ReachWithinScreen(const QRectF& reach) const
{
    // The box of the mapped corners, half a pixel inside the screen so that
    // rounding never lets a curve through that the walk would leave out.
    const QTransform& t = m_paintTransform;
    // The half sizes of the mapped box come from the absolute matrix entries. A reach of 10 x 4 at
    // scale 2 gives rx = 10 + 0.5 and ry = 4 + 0.5; turned by 90 degrees, the height counts for
    // rx, which becomes 4.5. This holds for affine transforms only, which the caller has checked.
    const QPointF c = OutlineWalker::MapAffine(t, reach.center());
    const double hw = 0.5 * reach.width();
    const double hh = 0.5 * reach.height();
    const double rx = std::fabs(t.m11()) * hw + std::fabs(t.m21()) * hh + 0.5;
    const double ry = std::fabs(t.m12()) * hw + std::fabs(t.m22()) * hh + 0.5;
    return c.x() - rx >= double(m_screenRect.x) && c.x() + rx <= double(m_screenRect.Right()) &&
           c.y() - ry >= double(m_screenRect.y) && c.y() + ry <= double(m_screenRect.Top());
}

// Maps the kept points and draws them without a walk, so nothing is clipped here: the entry must
// be whole and its reach within the screen. m_mapped only grows, which saves an allocation for
// each outline.
void EditWindow::DrawWholeOutline(QPainter& painter, const OutlineCache::Entry& entry)
{
    const QTransform& t = m_paintTransform;
    const QPointF* p = m_outlines->WholePoints(entry);
    const OutlineCache::Kind* kind = m_outlines->WholeKinds(entry);
    const size_t n = size_t(entry.size);
    if (m_mapped.size() < n)
        m_mapped.resize(n);
    QPointF* out = m_mapped.data();
    // out holds the points used so far, and the current polyline runs from run to used. Dropped
    // points leave no gap because used advances only for kept ones.
    size_t used = 0;
    size_t run = 0;
    auto draw = [&]
    {
        const size_t length = used - run;
        if (length >= 2)
        {
            painter.drawPolyline(out + run, int(length));
            FrameCounters.points += qint64(length);
        }
    };
    QPointF last;
    for (size_t i = 0; i < n; ++i)
    {
        const QPointF q = OutlineWalker::MapAffine(t, p[i]);
        const OutlineCache::Kind k = kind[i];
        if (k == OutlineCache::Start)
        {
            draw();
            run = used;
        }
        // The walk's half-pixel rule for line ends, on this frame's pixels.
        else if (k == OutlineCache::LineEnd && std::fabs(q.x() - last.x()) + std::fabs(q.y() - last.y()) < 0.5)
        {
            // last stays where it was, so short steps add up: after (10, 10), the end (10.2, 10.1)
            // is dropped at a distance of 0.3, but (10.4, 10.2) is kept at 0.6.
            continue;
        }
        out[used++] = q;
        last = q;
    }
    draw();
}

void EditWindow::ScaleDashPatterns(double ratio)
{
    // Zero, negative, NaN and infinite ratios count as 1.
    if (!(ratio > 0.0) || !std::isfinite(ratio))
        ratio = 1.0;
    DashPatterns& d = Dashes();
    // Scaled from the constants and not from the current patterns, so repeated calls do not
    // multiply: 7.5 becomes 15 at a ratio of 2 and is 7.5 again at 1.
    d.toolDash = Scaled(kToolDash, ratio);
    d.toolDashDot = Scaled(kToolDashDot, ratio);
    d.selectionDash = Scaled(kSelectionDash, ratio);
    d.selectionDashDot = Scaled(kSelectionDashDot, ratio);
    d.copyDash = Scaled(kCopyDash, ratio);
    m_dashScale = ratio;
}

void EditWindow::SetPaintTransform(const XForm& shapeToWorld)
{
    // The left factor applies first: shape to document, then document to screen. The outline, fill
    // and bitmap code reads m_paintTransform, so it must be set for each shape before they are
    // called.
    m_paintTransform = shapeToWorld * m_view;
}

void EditWindow::SetShapePen(QPainter& painter, const QPen& pen)
{
    if (m_recordingPens && m_recordingNow && painter.device() == m_recordingNow->Device())
        m_recordingNow->SetPen(painter, pen);
    else
        painter.setPen(pen);
}

void EditWindow::FlushPoints(QPainter& painter)
{
    // One point makes no line, so it is dropped; the buffer is emptied either way and the next
    // polyline starts from nothing.
    if (m_points.size() >= 2)
    {
        painter.drawPolyline(m_points.constData(), int(m_points.size()));
        FrameCounters.points += m_points.size();
    }
    m_points.clear();
}

// The index is used for the project's own top-level list alone. Group children and array sources
// are walked through their links, since index positions refer to that list.
bool EditWindow::UsesIndex(Shape* first, int depth, bool insideArray) const
{
    if (!m_retained || depth != 0 || insideArray || !first)
        return false;
    Project* project = GetCurrentProject();
    return project && first == project->FirstShape();
}

// Draws a list of shapes and descends into groups, multiplying transforms and passing selection
// down: a child of a selected group draws as selected even if it is not marked itself. A walk in
// slices may return early at the top level and go on later from m_slice->next.
void EditWindow::PaintShapeList(QPainter& painter, Shape* first, const XForm& parent, int depth, bool selected,
                                bool insideArray)
{
    auto paint = [&](Shape* shape)
    {
        const XForm transform = shape->transform * parent;
        const bool isSelected = selected || shape->IsSelected();
        switch (shape->GetType())
        {
        case ShapeType_Group:
            PaintShapeList(painter, static_cast<GroupShape*>(shape)->FirstChild(), transform, depth + 1, isSelected,
                           insideArray);
            break;
        case ShapeType_Bitmap:
            SetPaintTransform(transform);
            PaintBitmapShape(painter, shape, depth, isSelected, false);
            ++FrameCounters.shapes;
            break;
        case ShapeType_VirtualArray:
            // The array's own transform is left out: each copy is placed from its source's
            // transform, this parent and the cell.
            PaintArrayCopies(painter, shape, parent, depth);
            break;
        case ShapeType_Model:
            ++FrameCounters.shapes;
            if (static_cast<ModelShape*>(shape)->AsWireframe)
            {
                SetPaintTransform(transform);
                PaintShapeOutline(painter, shape, depth, isSelected, false);
            }
            break;
        default:
            SetPaintTransform(transform);
            PaintShapeOutline(painter, shape, depth, isSelected, false);
            ++FrameCounters.shapes;
            if (insideArray)
            {
                PaintShapeOutline(painter, shape, depth, false, true);
                ++FrameCounters.shapes;
            }
            break;
        }
        if (CanvasDebug.drawing && CanvasDebug.boundingBox)
            PaintBoundsDebug(painter, shape);
    };
    if (UsesIndex(first, depth, insideArray))
    {
        // Nothing below the top level asks the index, so its answer stays.
        // A walk in slices keeps the answer of its first.
        const std::vector<qint32>& positions =
            m_slice ? *m_slice->positions : m_index->PositionsMeeting(first, m_visibleWorld);
        KeepSlotsFresh();
        const size_t n = positions.size();
        for (size_t k = m_slice ? m_slice->next : 0; k < n; ++k)
        {
            // Time is asked for at every eighth shape. The pause comes before shape k is drawn and
            // k is remembered, so no shape is skipped or drawn twice.
            if (m_slice && (k & 7) == 0 && m_slice->Due())
            {
                m_slice->next = k;
                m_slice->paused = true;
                return;
            }
            // The shapes lie all over memory: ask for the next ones early,
            // the shape and its kept entry first, then what the entry
            // points to.
            if (k + 16 < n)
            {
                const char* ahead = reinterpret_cast<const char*>(m_index->At(positions[k + 16]));
                for (int line = 0; line < 6; ++line)
                    __builtin_prefetch(ahead + 64 * line);
            }
            if (k + 8 < n)
            {
                // A rectangle's or an ellipse's outline is an object of its
                // own: asked for here, on this thread, as its drawing asks.
                Shape* ahead = m_index->At(positions[k + 8]);
                const int aheadType = ahead->GetType();
                if (aheadType == ShapeType_Rect || aheadType == ShapeType_Ellipse)
                {
                    const char* path = reinterpret_cast<const char*>(ahead->GetPath());
                    for (int line = 0; line < 6; ++line)
                        __builtin_prefetch(path + 64 * line);
                }
                const char* entry = reinterpret_cast<const char*>(m_keptSlots[size_t(positions[k + 8])]);
                // A null slot does no harm here, as a prefetch is a hint that does not fault on a
                // bad address. Below, e->path is really read, which is why e is tested first.
                __builtin_prefetch(entry);
                __builtin_prefetch(entry + 64);
            }
            if (k + 4 < n)
            {
                const OutlineCache::Entry* e = m_keptSlots[size_t(positions[k + 4])];
                if (e && e != NotKept())
                {
                    const char* path = reinterpret_cast<const char*>(e->path);
                    __builtin_prefetch(path);
                    __builtin_prefetch(path + 256);
                    if (e->whole)
                    {
                        const char* points = reinterpret_cast<const char*>(m_outlines->WholePoints(*e));
                        __builtin_prefetch(points);
                        __builtin_prefetch(points + 64);
                        __builtin_prefetch(m_outlines->WholeKinds(*e));
                    }
                }
            }
            Shape* shape = m_index->At(positions[k]);
            const int type = shape->GetType();
            // A group or array draws other shapes than itself, and they would take over its slot;
            // only a shape drawn directly gets one.
            if (type != ShapeType_Group && type != ShapeType_VirtualArray)
                m_keptSlot = &m_keptSlots[size_t(positions[k])];
            paint(shape);
            // PaintShapeOutline may return before it takes the slot, and a bitmap never takes it,
            // so it is withdrawn before the next shape.
            m_keptSlot = nullptr;
        }
        if (m_slice)
        {
            m_slice->next = n;
            m_slice->paused = false;
        }
        return;
    }
    for (Shape* shape = first; shape; shape = static_cast<Shape*>(shape->next))
    {
        // Bounds are those of the source's own place, so they say nothing about whether a copy
        // elsewhere is in view.
        if (!insideArray && !shape->GetBounds().Intersects(m_visibleWorld))
            continue;
        paint(shape);
    }
}

// A slot is found by its shape's position in the index and points into the outline cache. A
// rebuilt index changes the positions and a trim can remove entries, so either clears every slot.
// Shapes marked NotKept get another try this way.
void EditWindow::KeepSlotsFresh()
{
    if (m_index->Builds() != m_keptBuild || m_outlines->Trims() != m_keptTrims)
    {
        m_keptSlots.assign(size_t(m_index->Count()), nullptr);
        m_keptBuild = m_index->Builds();
        m_keptTrims = m_outlines->Trims();
    }
}

// Fills the outline cache with several threads before the walk begins, so the walk finds its
// curves ready. Entries are chosen and fetched on the calling thread; PrepareAll alone gets the
// thread count. What is left out here, PaintShapeOutline flattens as it draws.
void EditWindow::FlattenAhead(Shape* first, int threads)
{
    int viewStep = 0;
    if (!UsesIndex(first, 0, false) || threads < 2 || !m_view.isAffine() ||
        !OutlineWalker::ScaleStep(m_view, viewStep))
        return;
    // Most outlines start over when the view's scale step or the tolerance
    // changes: only then, or on a first look at the document, does asking
    // every shape here pay.
    if (viewStep == m_aheadStep && m_toleranceSq == m_aheadTolerance && m_outlines->Entries() > 0)
        return;
    m_aheadStep = viewStep;
    m_aheadTolerance = m_toleranceSq;
    if (CanvasDebug.drawing && (CanvasDebug.bezierPoints || CanvasDebug.closingPrimitives))
        return;
    const std::vector<qint32>& positions = m_index->PositionsMeeting(first, m_visibleWorld);
    KeepSlotsFresh();
    // The entries the walk would take, as it takes them (see
    // PaintShapeOutline); those started over are flattened here.
    std::vector<OutlineCache::Entry*> fresh;
    std::vector<char> whole;
    // Bytes the outlines taken here will hold once flattened.
    size_t planned = 0;
    const double toleranceSq = double(m_toleranceSq);
    for (const qint32 position : positions)
    {
        Shape* shape = m_index->At(position);
        const int type = shape->GetType();
        if (type == ShapeType_Group || type == ShapeType_VirtualArray || type == ShapeType_Bitmap ||
            type == ShapeType_Model || !shape->layer)
            continue;
        if (CachedLook(this, m_frameSerial, shape->layer).look.hide)
            continue;
        PathShape* path = shape->GetPath();
        if (!path || path->PrimCount() == 0)
            continue;
        const Rect2 bounds = shape->GetBounds();
        // The same limit as in PaintShapeOutline: at two pixels or less in either direction the
        // curves are left out, so no points are needed.
        if (!(double(bounds.width) * double(PixelsPerMm) > 2.0 &&
              double(bounds.height) * double(PixelsPerMm) > 2.0))
            continue;
        const QTransform t = (shape->transform * XForm()) * m_view;
        int step = 0;
        if (!t.isAffine() || !OutlineWalker::ScaleStep(t, step))
            continue;
        OutlineCache::Entry*& slot = m_keptSlots[size_t(position)];
        if (slot == NotKept())
            continue;
        // What the outline will take, roughly: a few points a curve.
        const size_t expected = OutlineCache::EntryBytes + OutlineCache::PointBytes * 4 * size_t(path->PrimCount());
        // Takes new outlines only up to three quarters of the budget, counting what this loop has
        // planned: with 100 MB, it stops where the sum would reach 75 MB. NotKept also keeps the
        // walk from asking the cache for the shape.
        if (!slot && 4 * (m_outlines->Bytes() + planned + expected) >= 3 * m_outlines->ByteBudget())
        {
            slot = NotKept();
            continue;
        }
        if (!slot)
            slot = m_outlines->Fetch(shape, path, step, toleranceSq, m_frameSerial);
        else if (!slot->Holds(path, step, toleranceSq))
            m_outlines->Restart(*slot, path, step, toleranceSq);
        if (!slot)
        {
            slot = NotKept();
            continue;
        }
        slot->frame = m_frameSerial;
        if (slot->whole || !slot->first.empty())
            continue;
        planned += expected;
        fresh.push_back(slot);
        const QRectF box = m_view.mapRect(QRectF(bounds.x, bounds.y, bounds.width, bounds.height));
        // Runs parallel to fresh, one flag for each entry: whether the shape lies wholly in view
        // and is to be laid out whole.
        whole.push_back(box.left() >= double(m_viewScreen.x) && box.right() <= double(m_viewScreen.Right()) &&
                        box.top() >= double(m_viewScreen.y) && box.bottom() <= double(m_viewScreen.Top()));
    }
    // Few: the walk flattens them as quickly.
    if (fresh.size() < 256)
        return;
    const qint64 before = m_outlines->Flattened();
    m_outlines->PrepareAll(fresh, whole, threads);
    FrameCounters.flattenedAhead = m_outlines->Flattened() - before;
    FrameCounters.flattened += FrameCounters.flattenedAhead;
}

// Draws every source once for each cell but the first, so a grid of 3 x 2 cells draws five copies.
// firstCell spans the rows: only the first cell of the whole grid is left out, not the first of
// every row.
void EditWindow::PaintArrayCopies(QPainter& painter, Shape* shape, const XForm& parent, int depth)
{
    auto* array = static_cast<ArrayShape*>(shape);
    const QList<QList<XForm>>& rows = array->GetCopyTransforms();
    const QList<Shape*> sources = array->GetSources();
    // Saved and put back because a group among the sources may hold another array, whose end must
    // not switch the mark off for the copies that follow.
    const bool wasCopy = m_drawingCopy;
    m_drawingCopy = true;
    bool firstCell = true;
    for (const QList<XForm>& row : rows)
    {
        for (const XForm& cell : row)
        {
            // The first cell is the sources' own place: they draw there
            // as ordinary shapes.
            if (firstCell)
            {
                firstCell = false;
                continue;
            }
            for (Shape* source : sources)
            {
                if (!source)
                    continue;
                const XForm transform = source->transform * parent * cell;
                switch (source->GetType())
                {
                case ShapeType_Group:
                    PaintShapeList(painter, static_cast<GroupShape*>(source)->FirstChild(), transform, depth + 1,
                                   false, true);
                    break;
                case ShapeType_Bitmap:
                    SetPaintTransform(transform);
                    PaintBitmapShape(painter, source, depth, false, true);
                    ++FrameCounters.shapes;
                    break;
                default:
                    SetPaintTransform(transform);
                    PaintShapeOutline(painter, source, depth, false, false);
                    PaintShapeOutline(painter, source, depth, false, true);
                    FrameCounters.shapes += 2;
                    break;
                }
            }
        }
    }
    m_drawingCopy = wasCopy;
}

void EditWindow::PaintBoundsDebug(QPainter& painter, Shape* shape)
{
    const Rect2 bounds = shape->GetBounds();
    QPolygonF corners;
    for (const QPointF& corner : bounds.GetCornersF())
        corners.append(m_view.map(corner));
    const QPen previous = painter.pen();
    const QTransform previousTransform = painter.transform();
    painter.resetTransform();
    painter.setPen(QPen(QColor(192, 0, 192, 128), 0));
    painter.drawPolygon(corners);
    // The cut order is written in base 16: load index 7 with cut order 26 reads 7 (1a).
    const QString label = shape->cutOrder != 0
                              ? QStringLiteral("%1 (%2)").arg(shape->loadIndex).arg(shape->cutOrder, 0, 16)
                              : QString::number(shape->loadIndex);
    painter.drawText(m_view.map(bounds.Center().ToQPointF()), label);
    painter.setPen(previous);
    painter.setTransform(previousTransform);
    s_penCache = nullptr;
}

// Draws one outline under m_paintTransform in three steps: choose the pen, replace a shape of a
// pixel or less by a point, then draw the line from the cheapest source at hand. That is the kept
// whole points, the kept curves, the recording, or a fresh walk. With copyOverlay it draws only
// the dashes that mark an array copy.
void EditWindow::PaintShapeOutline(QPainter& painter, Shape* shape, int depth, bool selected, bool copyOverlay)
{
    PathShape* path = shape->GetPath();
    if (!path || path->PrimCount() == 0)
        return;
    const CutSetting* layer = shape->layer;
    FrameLook& cached = CachedLook(this, m_frameSerial, layer);
    const LayerLook& look = cached.look;
    if (look.hide)
        return;

    const bool antialiasing = Antialiasing();
    const bool nested = depth > 0;
    const bool tool = look.IsTool();
    bool antialiasingOff = false;
    // Such an outline's pen depends on its layer alone within a frame. Pens with dashes and those
    // of shapes without a layer are made anew each time.
    const bool cacheable = !tool && !selected && !copyOverlay && layer;
    if (cacheable && s_penCache != layer && cached.hasPlain)
    {
        SetShapePen(painter, cached.plain);
        s_penCache = layer;
    }
    else if (!(cacheable && s_penCache == layer))
    {
        QColor colour;
        const QVector<qreal>* dashes = nullptr;
        double dashOffset = 0.0;
        if (copyOverlay)
        {
            // The dashes contrast with the line below: a dark blue (0, 0, 80) has value 80 and
            // gets white ones, (0, 0, 128) gets black.
            colour = look.colour.value() <= 80 ? Qt::white : Qt::black;
            dashes = &Dashes().copyDash;
        }
        else
        {
            // Tool lines draw without smoothing. The hint is switched on again before each return
            // below, so the next shape finds it as it was.
            if (tool && antialiasing)
            {
                painter.setRenderHint(QPainter::Antialiasing, false);
                antialiasingOff = true;
            }
            // The flash outranks the colour, also on a layer that is not output; odd counts draw
            // black and even ones white.
            if (layer && layer == m_flashLayer)
                colour = (m_flashCount % 2) ? Qt::black : Qt::white;
            else if (tool || look.doOutput)
                colour = look.colour;
            else
                colour = Faded(look.colour, m_backgroundGrey);
            if (tool)
                dashes = &Dashes().toolDash;
            if (selected)
            {
                if (tool)
                    dashes = nested ? &Dashes().toolDashDot : &Dashes().toolDash;
                else
                    dashes = nested ? &Dashes().selectionDashDot : &Dashes().selectionDash;
                // The dashes run along the outline as the timer steps.
                dashOffset = double(m_dashPhase) * m_dashScale;
                if (path->direction != 1)
                    dashOffset = -dashOffset;
            }
        }
        QPen pen(colour, 0);
        if (dashes)
        {
            m_layerDashed = true;
            pen.setStyle(Qt::CustomDashLine);
            pen.setDashPattern(*dashes);
            pen.setDashOffset(dashOffset);
        }
        SetShapePen(painter, pen);
        // A pen that is not plain leaves null, so the next plain outline does not take it for its
        // layer's pen.
        s_penCache = cacheable ? layer : nullptr;
        if (cacheable)
        {
            cached.plain = pen;
            cached.hasPlain = true;
        }
    }
    else if (tool && antialiasing)
    {
        painter.setRenderHint(QPainter::Antialiasing, false);
        antialiasingOff = true;
    }

    const Rect2 bounds = shape->GetBounds();
    const double wide = double(bounds.width) * double(PixelsPerMm);
    const double high = double(bounds.height) * double(PixelsPerMm);
    if (wide <= 1.0 && high <= 1.0)
    {
        QPointF at = m_view.map(bounds.Center().ToQPointF());
        // The bounds belong to the source's place. The centre goes back through the shape's world
        // transform into its own coordinates, then through the copy's paint transform. A transform
        // that nearly flattens the plane has no usable inverse, so the position stays as it was.
        if (m_drawingCopy)
        {
            const XForm world = shape->GetWorldTransform();
            const float det = world.m11 * world.m22 - world.m12 * world.m21;
            if (std::fabs(det) > 1e-10f)
                at = m_paintTransform.map(world.Inverted().Map(bounds.Center()).ToQPointF());
        }
        painter.drawPoint(at);
        if (antialiasingOff)
            painter.setRenderHint(QPainter::Antialiasing, true);
        return;
    }
    // Both sides have to exceed two pixels: a strip of 200 x 1 mm at 2 pixels per mm measures 400
    // x 2 and is drawn without its curves.
    const bool curves = wide > 2.0 && high > 2.0;

    OutlineWalkOptions options;
    options.screen = m_screenRect;
    options.curves = curves;
    options.markCurves = CanvasDebug.drawing && CanvasDebug.bezierPoints;
    options.markClosing = CanvasDebug.drawing && CanvasDebug.closingPrimitives;
    m_points.clear();
    // Copies of an array share their source's outline at many places; the
    // debug marks are drawn by walking.
    const bool debugMarks = options.markCurves || options.markClosing;
    // Taken and cleared at once, so that no other outline can write to this shape's slot.
    OutlineCache::Entry** slot = m_keptSlot;
    m_keptSlot = nullptr;
    OutlineCache::Entry* kept = nullptr;
    int step = 0;
    if (m_retained && options.curves && !m_drawingCopy && !debugMarks && !(slot && *slot == NotKept()) &&
        m_paintTransform.isAffine() && OutlineWalker::ScaleStep(m_paintTransform, step))
    {
        kept = slot ? *slot : nullptr;
        if (!kept || !kept->Holds(path, step, double(m_toleranceSq)))
            kept = m_outlines->Fetch(shape, path, step, double(m_toleranceSq), m_frameSerial);
        if (kept)
            kept->frame = m_frameSerial;
        // A shape the full cache did not take is drawn without keeping
        // until a trim makes room.
        if (slot)
            *slot = kept ? kept : NotKept();
    }
    const qint64 flattenedBefore = m_outlines->Flattened();
    if (kept && !kept->whole)
    {
        // Laid out whole once the shape lies in view whole: all its curves
        // are shown then, wherever the screen's edge or a strip's is.
        const QRectF box = m_view.mapRect(QRectF(bounds.x, bounds.y, bounds.width, bounds.height));
        if (box.left() >= double(m_viewScreen.x) && box.right() <= double(m_viewScreen.Right()) &&
            box.top() >= double(m_viewScreen.y) && box.bottom() <= double(m_viewScreen.Top()) &&
            !m_outlines->MakeWhole(*kept))
        {
            // No room to keep it.
            kept = nullptr;
        }
    }
    // Nothing is cut by the edge, so the points can be drawn without testing a single line or
    // curve against it.
    if (kept && kept->whole && ReachWithinScreen(kept->reach))
    {
        ++FrameCounters.kept;
        DrawWholeOutline(painter, *kept);
    }
    else if (kept && kept->whole)
    {
        // Cut by the screen's edge: the kept curves that show.
        PointSink sink{*this, painter};
        const QTransform& t = m_paintTransform;
        OutlineCache::WholeCurves curves(*m_outlines, *kept);
        OutlineWalker::Walk(*path, t, options, sink,
                            [&](qsizetype i, const QPointF&, const QPointF&, const QPointF&, const QPointF&)
                            {
                                qint32 count = 0;
                                const QPointF* inner = curves.Inner(i, count);
                                for (qint32 k = 0; k < count; ++k)
                                    AppendPoint(OutlineWalker::MapAffine(t, inner[k]));
                            });
    }
    else if (kept)
    {
        PointSink sink{*this, painter};
        const QTransform& t = m_paintTransform;
        OutlineWalker::Walk(*path, t, options, sink,
                            [&](qsizetype i, const QPointF&, const QPointF&, const QPointF&, const QPointF&)
                            {
                                m_outlines->Curve(*kept, i, [&](const QPointF& p)
                                                  { AppendPoint(OutlineWalker::MapAffine(t, p)); });
                            });
    }
    else if (!RecordOutline(painter, shape, path, options))
    {
        WalkOutlineFresh(painter, path, options);
    }
    // Covers what MakeWhole and Curve flattened for this shape; WalkOutlineFresh adds its own
    // curves to the frame counter itself.
    FrameCounters.flattened += m_outlines->Flattened() - flattenedBefore;
    FlushPoints(painter);

    if (look.tabs && (wide > 3.0 || high > 3.0) && !m_drawingCopy)
    {
        DrawShapeTabs(painter, m_view, m_visibleWorld, shape);
        // The tabs set their own pen.
        s_penCache = nullptr;
    }
    if (antialiasingOff)
        painter.setRenderHint(QPainter::Antialiasing, true);
}

// Draws a bitmap from the preview nearest its size on the screen and, when selected, a dashed
// outline over it. The pixmap is drawn with a transform on the painter, the outline with points
// mapped beforehand.
void EditWindow::PaintBitmapShape(QPainter& painter, Shape* shape, int depth, bool selected, bool arrayCopy)
{
    if (shape->GetType() != ShapeType_Bitmap)
        return;
    auto* bitmap = static_cast<BitmapShape*>(shape);
    PathShape* outline = bitmap->GetPath();
    const CutSetting* layer = bitmap->layer;
    const LayerLook look = LookOf(layer);
    if (!outline || look.hide)
        return;
    if (bitmap->previewsStale)
        bitmap->RebuildPreviews();

    const QImage* image = bitmap->finalImage.isNull() ? bitmap->GetSourceImage() : &bitmap->finalImage;
    const QTransform& t = m_paintTransform;
    const double row1 = std::hypot(t.m11(), t.m12());
    const double row2 = std::hypot(t.m21(), t.m22());
    // Millimetres per image pixel: from the resolution, or from the size
    // when the image carries none.
    double mmX = 0.0;
    double mmY = 0.0;
    if (image && !image->isNull())
    {
        mmX = image->dotsPerMeterX() > 0 ? 1000.0 / image->dotsPerMeterX() : double(bitmap->Width) / image->width();
        mmY = image->dotsPerMeterY() > 0 ? 1000.0 / image->dotsPerMeterY()
                                         : double(bitmap->Height) / image->height();
    }
    // Screen pixels per image pixel. At 0.1 mm per image pixel and 4 pixels per mm this is 0.4:
    // the full preview, smoothed. At 2 pixels per mm it is 0.2 and the quarter preview is taken;
    // at 1 it is 0.1 and the eighth.
    const double px = row1 * mmX;
    const double py = row2 * mmY;

    const bool small = px <= 0.25 || py < 0.25;
    const bool tiny = small && (px < 0.125 || py < 0.125);
    const QPixmap& pixmap = tiny ? bitmap->eighthPreview : small ? bitmap->quarterPreview : bitmap->fullPreview;
    const bool smooth = (px < 1.0 || py < 1.0) && px > 0.25 && py >= 0.25;
    // An image that is not output stays at 0.2 even as an array copy.
    double opacity = 1.0;
    if (!look.doOutput)
        opacity = 0.2;
    else if (arrayCopy)
        opacity = 0.5;
    const bool flashing = layer && layer == m_flashLayer;

    // While its layer flashes, the image is left out on even counts.
    if (!pixmap.isNull() && !(flashing && m_flashCount % 2 == 0))
    {
        const QTransform previous = painter.transform();
        const bool wasSmooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
        // The image is centred on the shape's origin, while it is drawn from (0, 0) to its full
        // size; the shift by half the size comes first.
        painter.setTransform(QTransform::fromTranslate(-bitmap->HalfWidth, -bitmap->HalfHeight) * t);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        painter.setOpacity(opacity);
        painter.drawPixmap(QRectF(0.0, 0.0, bitmap->Width, bitmap->Height), pixmap, QRectF(pixmap.rect()));
        painter.setOpacity(1.0);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, wasSmooth);
        painter.setTransform(previous);
    }

    if (selected)
    {
        QColor colour = look.colour;
        if (flashing)
            colour = (m_flashCount % 2) ? Qt::black : Qt::white;
        m_layerDashed = true;
        QPen pen(colour, 1, depth > 0 ? Qt::DashDotLine : Qt::DashLine);
        pen.setDashOffset(double(m_dashPhase) * m_dashScale);
        painter.setPen(pen);
        s_penCache = nullptr;
        m_points.clear();
        qint32 previousEnd = -1;
        for (qsizetype i = 0; i < outline->PrimCount(); ++i)
        {
            const PathPrim& prim = outline->Prim(i);
            if (!ValidPrim(*outline, prim))
                continue;
            if (prim.start != previousEnd)
                AppendPoint(t.map(outline->Vertex(prim.start).Pos().ToQPointF()));
            if (!prim.IsBezier())
                AppendPoint(t.map(outline->Vertex(prim.end).Pos().ToQPointF()));
            previousEnd = prim.end;
        }
        FlushPoints(painter);
    }
}

// Adds a shape's outline to a fill path under m_paintTransform and returns the number of points
// added by lineTo, 0 for a hidden, missing or too small outline. m_points serves as the sink's
// buffer, so no polyline may be pending in it.
qint64 EditWindow::AddOutlineToPath(QPainterPath& out, Shape* shape)
{
    PathShape* path = shape->GetPath();
    if (!path || LookOf(shape->layer).hide)
        return 0;
    const Rect2 bounds = shape->GetBounds();
    const double wide = double(bounds.width) * double(PixelsPerMm);
    const double high = double(bounds.height) * double(PixelsPerMm);
    if (wide <= 2.0 && high <= 2.0)
        return 0;
    const bool curves = wide > 2.0 && high > 2.0;

    OutlineWalkOptions options;
    options.screen = m_screenRect;
    options.curves = curves;
    // A break would open a new contour and split the area to be filled.
    options.breakAtHiddenCurves = false;
    m_points.clear();
    PathSink sink{out, m_points, QPointF(), 0};
    const QTransform& t = m_paintTransform;
    int step = 0;
    if (t.isAffine() && OutlineWalker::ScaleStep(t, step))
    {
        // The curves of the outline drawn over the fill, so that both meet.
        const double T = OutlineWalker::StepToleranceSq(double(m_toleranceSq), step);
        OutlineWalker::Walk(*path, t, options, sink,
                            [&](qsizetype i, const QPointF&, const QPointF&, const QPointF&, const QPointF&)
                            {
                                OutlineWalker::FlattenInPath(*path, path->Prim(i), T, [&](const QPointF& p)
                                                             { sink.Add(OutlineWalker::MapAffine(t, p)); });
                            });
    }
    else
    {
        const double T = double(m_toleranceSq);
        OutlineWalker::Walk(*path, t, options, sink,
                            [&](qsizetype, const QPointF& q0, const QPointF& q1, const QPointF& q2, const QPointF& q3)
                            { OutlineWalker::FlattenCubic(q0, q1, q2, q3, T, 0, [&](const QPointF& p) { sink.Add(p); }); });
    }
    // The last contour's points are still in the buffer; no further Start will pass them on.
    sink.Flush();
    FrameCounters.points += sink.flushed;
    return sink.flushed;
}

// --- fill preview ---

void EditWindow::AppendEntry(Shape* shape, int flags, const XForm& transform)
{
    CutSetting* layer = shape->layer;
    QList<LayerEntry>& entries = m_layerEntries[layer];
    // The first entry of a setting also puts it into the drawing order. Two settings with the same
    // index stay apart and draw in the order they were met; a shape without a layer is filed under
    // -1.
    if (entries.isEmpty())
    {
        // Layers in ascending index; every setting keeps its own list.
        const int index = layer && layer->layer ? layer->layer->index : -1;
        QList<CutSetting*>& settings = m_layerOrder[index];
        if (!settings.contains(layer))
            settings.append(layer);
    }
    entries.append(LayerEntry{shape, flags, transform});
}

// Gathers what PaintShapeList would draw, with the same visibility rules, but files it by layer
// for PaintByLayer and PrintDesign. Groups and arrays are resolved on the way, so the lists hold
// single shapes with their full transform.
void EditWindow::CollectLayerEntries(Shape* first, const XForm& parent, int depth, bool selected, bool insideArray)
{
    if (UsesIndex(first, depth, insideArray))
    {
        for (Shape* shape : m_index->ShapesMeeting(first, m_visibleWorld))
            CollectShapeEntries(shape, parent, depth, selected, insideArray);
        return;
    }
    for (Shape* shape = first; shape; shape = static_cast<Shape*>(shape->next))
    {
        if (!insideArray && !shape->GetBounds().Intersects(m_visibleWorld))
            continue;
        CollectShapeEntries(shape, parent, depth, selected, insideArray);
    }
}

void EditWindow::CollectShapeEntries(Shape* shape, const XForm& parent, int depth, bool selected, bool insideArray)
{
    const XForm transform = shape->transform * parent;
    const bool isSelected = selected || shape->IsSelected();
    // Copies of an array are never marked selected.
    const int flags = (isSelected && !insideArray ? EntrySelected : 0) | (depth > 0 ? EntryNested : 0) |
                      (insideArray ? EntryArrayCopy : 0);
    switch (shape->GetType())
    {
    case ShapeType_Group:
        CollectLayerEntries(static_cast<GroupShape*>(shape)->FirstChild(), transform, depth + 1, isSelected,
                            insideArray);
        break;
    case ShapeType_VirtualArray:
        CollectArrayCopies(shape, parent, depth);
        break;
    case ShapeType_Model:
        // A model shows only as a wireframe, as in direct drawing.
        if (static_cast<ModelShape*>(shape)->AsWireframe)
            AppendEntry(shape, flags, transform);
        break;
    default:
        AppendEntry(shape, flags, transform);
        break;
    }
}

// The counterpart of PaintArrayCopies: every cell but the first files each source again, with the
// cell applied last. The copy flag is what later gives these entries their faded fill, dashes and
// opacity.
void EditWindow::CollectArrayCopies(Shape* shape, const XForm& parent, int depth)
{
    auto* array = static_cast<ArrayShape*>(shape);
    const QList<QList<XForm>>& rows = array->GetCopyTransforms();
    const QList<Shape*> sources = array->GetSources();
    bool firstCell = true;
    for (const QList<XForm>& row : rows)
    {
        for (const XForm& cell : row)
        {
            if (firstCell)
            {
                firstCell = false;
                continue;
            }
            for (Shape* source : sources)
            {
                if (!source)
                    continue;
                const XForm transform = source->transform * parent * cell;
                if (source->GetType() == ShapeType_Group)
                    CollectLayerEntries(static_cast<GroupShape*>(source)->FirstChild(), transform, depth + 1, false,
                                        true);
                else
                    AppendEntry(source, EntryArrayCopy | (depth > 0 ? EntryNested : 0), transform);
            }
        }
    }
}

// Draws the list layer by layer instead of shape by shape. With m_slice set, its state outlives
// the call, and a later call goes on at the remembered layer, pass and entry; otherwise a local
// walk is used and dropped.
void EditWindow::PaintByLayer(QPainter& painter, Shape* first, const XForm& parent)
{
    WalkSlice whole;
    WalkSlice& walk = m_slice ? *m_slice : whole;
    // The entries are gathered once for a whole walk. m_layerEntries has to stay untouched between
    // slices, because DrawLayer reads it again in each; it is cleared only when the last layer is
    // done.
    if (!walk.collected)
    {
        m_layerOrder.clear();
        m_layerEntries.clear();
        CollectLayerEntries(first, parent, 0, false, false);
        walk.layers.clear();
        for (auto it = m_layerOrder.cbegin(); it != m_layerOrder.cend(); ++it)
            walk.layers.insert(walk.layers.end(), it.value().cbegin(), it.value().cend());
        walk.collected = true;
        walk.layer = 0;
        walk.pass = 0;
        walk.entry = 0;
    }
    for (; walk.layer < walk.layers.size(); ++walk.layer)
    {
        if (!DrawLayer(painter, walk.layers[walk.layer], walk))
        {
            walk.paused = true;
            return;
        }
        // Reset only after a finished layer; at a pause they mark the place to go on from.
        walk.pass = 0;
        walk.entry = 0;
    }
    walk.paused = false;
    m_layerOrder.clear();
    m_layerEntries.clear();
}

// Runs numbered passes: 0 gathers the fill, 1 paints it, 2 draws outlines over it, 3 switches
// smoothing on, 4 draws the outlines, 5 the dashes of array copies, 6 the bitmaps of an image
// layer. Returns false when time ran out, with walk at the next entry to draw.
bool EditWindow::DrawLayer(QPainter& painter, CutSetting* layer, WalkSlice& walk)
{
    const QList<LayerEntry> entries = m_layerEntries.value(layer);
    const LayerLook look = LookOf(layer);
    const bool antialiasing = Antialiasing();
    const bool flashing = layer && layer == m_flashLayer;
    auto outline = [&](const LayerEntry& e, bool overlay)
    {
        SetPaintTransform(e.transform);
        m_drawingCopy = (e.flags & EntryArrayCopy) != 0;
        PaintShapeOutline(painter, e.shape, (e.flags & EntryNested) ? 1 : 0, (e.flags & EntrySelected) != 0, overlay);
        m_drawingCopy = false;
    };
    // The passes over the layer's entries, in order; a walk in slices goes
    // on where the last slice left off.
    auto begin = [&](int pass)
    {
        // Passes may only move forward. A walk paused in pass 4 at entry 120 gets false for passes
        // 0 to 3 and goes on at 120 in pass 4, as walk.entry is reset only when a new pass begins.
        if (walk.pass < pass)
        {
            walk.pass = pass;
            walk.entry = 0;
        }
        return walk.pass == pass;
    };
    auto each = [&](int pass, const auto& draw)
    {
        if (!begin(pass))
            return true;
        for (; walk.entry < entries.size(); ++walk.entry)
        {
            // Tested before the entry is drawn, so that the entry is still due in the next slice.
            if (walk.Due())
                return false;
            draw(entries[walk.entry]);
        }
        walk.pass = pass + 1;
        walk.entry = 0;
        return true;
    };
    auto once = [&](int pass, const auto& step)
    {
        if (!begin(pass))
            return;
        step();
        walk.pass = pass + 1;
        walk.entry = 0;
    };

    if (look.hasFill && !look.IsImage())
    {
        const bool built = each(0,
                                [&](const LayerEntry& e)
                                {
                                    PathShape* path = e.shape->GetPath();
                                    if (!e.shape->IsClosed() && !(path && path->IsClosedByPosition()))
                                        return;
                                    SetPaintTransform(e.transform);
                                    // The paths live in walk because gathering may spread over
                                    // several slices. Copies are kept apart for their faded
                                    // colour.
                                    AddOutlineToPath((e.flags & EntryArrayCopy) ? walk.copies : walk.ordinary,
                                                     e.shape);
                                });
        if (!built)
            return false;
        once(1,
             [&]
             {
                 if (antialiasing)
                     painter.setRenderHint(QPainter::Antialiasing, false);
                 QColor fill;
                 if (flashing)
                     fill = (m_flashCount % 2) ? Qt::black : Qt::white;
                 else
                     fill = look.doOutput ? look.colour : Faded(look.colour, m_backgroundGrey);
                 painter.fillPath(walk.ordinary, fill);
                 painter.fillPath(walk.copies, Faded(look.colour, m_backgroundGrey));
                 walk.ordinary = QPainterPath();
                 walk.copies = QPainterPath();
             });
        if (!each(2, [&](const LayerEntry& e) { outline(e, false); }))
            return false;
    }
    once(3,
         [&]
         {
             if (antialiasing)
                 painter.setRenderHint(QPainter::Antialiasing, true);
         });

    // With smoothing on, a layer that is only filled gets this pass as well, which draws smoothed
    // outlines over the unsmoothed edge of the fill.
    if (!look.IsImage() && (look.hasLine || look.IsTool() || (antialiasing && look.hasFill)))
    {
        if (!each(4, [&](const LayerEntry& e) { outline(e, false); }))
            return false;
    }
    // On image layers only the bitmaps show.
    if (!look.IsImage())
    {
        return each(5,
                    [&](const LayerEntry& e)
                    {
                        // The solid outlines are all down by now, so no later one of this layer
                        // covers the dashes.
                        if (e.flags & EntryArrayCopy)
                            outline(e, true);
                    });
    }
    return each(6,
                [&](const LayerEntry& e)
                {
                    if (e.shape->GetType() != ShapeType_Bitmap)
                        return;
                    SetPaintTransform(e.transform);
                    PaintBitmapShape(painter, e.shape, 0, (e.flags & EntrySelected) != 0,
                                     (e.flags & EntryArrayCopy) != 0);
                    ++FrameCounters.shapes;
                });
}
