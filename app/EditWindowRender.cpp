// The document's shapes on the canvas: outlines in layer colours as screen
// polylines with level of detail, selection and copy dashes, layer
// flashing, bitmaps from their reduced pixmaps, and the fill preview.

#include "app/EditWindow.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/ModelShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "app/tools/UITool.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>

// Two routes lead from the shape tree to the painter. PaintShapeList draws each shape as it meets
// it, while PaintByLayer first sorts the shapes into lists per layer, which DrawLayer then fills
// and outlines. On both routes SetPaintTransform must come before a shape is drawn, because the
// outline, fill and bitmap code all read m_paintTransform. Outline points gather in the shared
// m_points, already in screen pixels, until FlushPoints draws and empties it. s_penCache names the
// layer whose plain pen the painter holds now; code that leaves another pen behind sets it to
// null, so that the next plain outline puts its own pen in.
const CutSetting* EditWindow::s_penCache = nullptr;

namespace
{
// The dash patterns at a device pixel ratio of 1, in pen widths.
const QVector<qreal> kToolDash{3.0, 1.0};
const QVector<qreal> kToolDashDot{3.0, 1.0, 1.0, 1.0, 1.0, 1.0};
const QVector<qreal> kSelectionDash{7.5, 2.5};
const QVector<qreal> kSelectionDashDot{7.5, 2.5, 2.5, 2.5, 2.5, 2.5};
const QVector<qreal> kCopyDash{20.0, 20.0};

// Working copies of the constants above, which themselves stay unscaled so that each new ratio
// starts from them.
struct DashPatterns
{
    QVector<qreal> toolDash = kToolDash;
    QVector<qreal> toolDashDot = kToolDashDot;
    QVector<qreal> selectionDash = kSelectionDash;
    QVector<qreal> selectionDashDot = kSelectionDashDot;
    QVector<qreal> copyDash = kCopyDash;
};

// One set for the whole process: every canvas draws with the patterns of the last
// ScaleDashPatterns call.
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

// Without a layer the defaults of LayerLook stand. A layer with no sublayers keeps CutType_Line as
// its first type, so it counts neither as a tool nor as an image layer.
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

// Mixes one part of the colour with two parts of grey: black on a grey of 255 gives (0 + 510) / 3
// = 170 in each channel.
QColor Faded(const QColor& c, int grey)
{
    return QColor((c.red() + 2 * grey) / 3, (c.green() + 2 * grey) / 3, (c.blue() + 2 * grey) / 3);
}

bool Antialiasing()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->Antialiasing;
}

// Given the four control points of a cubic, this box holds the whole curve, since a Bezier curve
// stays within the hull of its control points. A box that misses the screen therefore means that
// nothing of the curve shows.
QRectF BoxOf(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d)
{
    const double x0 = std::min({a.x(), b.x(), c.x(), d.x()});
    const double x1 = std::max({a.x(), b.x(), c.x(), d.x()});
    const double y0 = std::min({a.y(), b.y(), c.y(), d.y()});
    const double y1 = std::max({a.y(), b.y(), c.y(), d.y()});
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// Overlap or touch, with zero-width boxes allowed (a straight cubic).
bool Meets(const QRectF& box, const Rect2& screen)
{
    // The two types name their edges differently: QRectF's top() is the smaller y, while Rect2's
    // Top() is used here as the larger one and its y as the smaller.
    return box.left() <= double(screen.Right()) && box.right() >= double(screen.x) &&
           box.top() <= double(screen.Top()) && box.bottom() >= double(screen.y);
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
    // Set once a plain outline of this layer has built its pen; until then the entry holds the
    // look alone.
    bool hasPlain = false;
};

// Looks among eight slots and, on a miss, overwrites them in turn. The frame number is part of the
// key, so a layer edited between two frames is read afresh without any reset. A null layer is a
// valid key. The reference returned stays good until its slot is reused, at the eighth miss after
// it was filled.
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

// QTransform::map's own arithmetic for the affine transforms the canvas
// uses, without the call.
inline QPointF MapAffine(const QTransform& t, const QPointF& p)
{
    return QPointF(t.m11() * p.x() + t.m21() * p.y() + t.dx(), t.m12() * p.x() + t.m22() * p.y() + t.dy());
}

// Keeps the vertex lookups in range: callers skip a primitive that fails here and go on with the
// next one.
bool ValidPrim(const PathShape* path, const PathPrim& prim)
{
    return prim.start >= 0 && prim.end >= 0 && prim.start < path->VertexCount() && prim.end < path->VertexCount();
}
} // namespace

void EditWindow::ScaleDashPatterns(double ratio)
{
    // Written as a negation so that NaN, which fails every comparison, falls back to 1 along with
    // zero and negative ratios.
    if (!(ratio > 0.0) || !std::isfinite(ratio))
        ratio = 1.0;
    DashPatterns& d = Dashes();
    // Each pattern is scaled from its constant, not from its present value, so repeated calls do
    // not add up: a ratio of 2 makes the tool dash 6, 2 however often it is set.
    d.toolDash = Scaled(kToolDash, ratio);
    d.toolDashDot = Scaled(kToolDashDot, ratio);
    d.selectionDash = Scaled(kSelectionDash, ratio);
    d.selectionDashDot = Scaled(kSelectionDashDot, ratio);
    d.copyDash = Scaled(kCopyDash, ratio);
    // The dash offset is multiplied by the same ratio, which keeps the speed of the running dashes
    // in step with their length. The selection dash repeats every 10 at ratio 1 and every 20 at
    // ratio 2, and a phase of 10 is one full repeat in both.
    m_dashScale = ratio;
}

// The left factor applies first: shape to world, then world to screen. The result takes a shape's
// own coordinates straight to pixels.
void EditWindow::SetPaintTransform(const XForm& shapeToWorld)
{
    m_paintTransform = shapeToWorld * m_view;
}

void EditWindow::AppendPoint(const QPointF& p)
{
    m_points.append(p);
    // Outlives FlushPoints on purpose: the half-pixel test for short lines compares with the last
    // point added even after the list was emptied.
    m_lastPoint = p;
}

void EditWindow::FlushPoints(QPainter& painter)
{
    // A single point makes no line, so it is dropped without being drawn or counted.
    if (m_points.size() >= 2)
    {
        painter.drawPolyline(m_points.constData(), int(m_points.size()));
        FrameCounters.points += m_points.size();
    }
    m_points.clear();
}

// Halves the curve at its middle (de Casteljau) until each piece is flat, adding points in order
// along the curve. It adds only points between the ends: the caller must have added p0 already and
// must add p3 afterwards.
void EditWindow::FlattenCubic(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, int depth)
{
    const QPointF p01 = (p0 + p1) * 0.5;
    const QPointF p12 = (p1 + p2) * 0.5;
    const QPointF p23 = (p2 + p3) * 0.5;
    const QPointF p012 = (p01 + p12) * 0.5;
    const QPointF p123 = (p12 + p23) * 0.5;
    const QPointF m = (p012 + p123) * 0.5;
    // How far the curve's middle lies from the chord's middle. For (0,0), (0,4), (8,4), (8,0) the
    // curve's middle is (4,3) and the chord's (4,0), so the squared distance is 9. A symmetric S
    // such as (0,0), (4,8), (8,-8), (12,0) gives 0 although it bends; the forced first split lets
    // its halves be measured apart.
    const QPointF off = m - (p0 + p3) * 0.5;
    const double T = double(m_toleranceSq);
    const bool flat = off.x() * off.x() + off.y() * off.y() <= T;
    const QPointF chord = p0 - p3;
    // A long chord is split once even when the curve hugs it.
    const bool forced = depth == 0 && chord.x() * chord.x() + chord.y() * chord.y() > 2.0 * T;
    if (flat && !forced)
    {
        AppendPoint(m);
        return;
    }
    // Bounds the recursion. A piece still not flat at this depth adds nothing, as its two ends
    // come from the levels above.
    if (depth >= 10)
        return;
    FlattenCubic(p0, p01, p012, m, depth + 1);
    AppendPoint(m);
    FlattenCubic(m, p123, p23, p3, depth + 1);
}

void EditWindow::PaintShapeList(QPainter& painter, Shape* first, const XForm& parent, int depth, bool selected,
                                bool insideArray)
{
    for (Shape* shape = first; shape; shape = static_cast<Shape*>(shape->next))
    {
        // Not tested inside an array: the bounds are those of the source in its own place, and a
        // copy can be on screen while its source is not.
        if (!insideArray && !shape->GetBounds().Intersects(m_visibleWorld))
            continue;
        const XForm transform = shape->transform * parent;
        // Selection passes down, so the members of a selected group draw as selected.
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
            // Hands on the parent's transform, not the array's own: the copies are placed by each
            // source's transform, the parent and the cell.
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
            // The copy dashes go over the outline just drawn, as a second pass over the same path.
            if (insideArray)
            {
                PaintShapeOutline(painter, shape, depth, false, true);
                ++FrameCounters.shapes;
            }
            break;
        }
        if (CanvasDebug.drawing && CanvasDebug.boundingBox)
            PaintBoundsDebug(painter, shape);
    }
}

void EditWindow::PaintArrayCopies(QPainter& painter, Shape* shape, const XForm& parent, int depth)
{
    auto* array = static_cast<ArrayShape*>(shape);
    const QList<QList<XForm>>& rows = array->GetCopyTransforms();
    const QList<Shape*> sources = array->GetSources();
    // Saved and put back instead of simply cleared, because a group among the sources can hold
    // another array; the outer copies that follow it must still count as copies.
    const bool wasCopy = m_drawingCopy;
    m_drawingCopy = true;
    // Kept outside both loops, so only the first cell of the first row is skipped: two rows of
    // three cells give five copies of each source.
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
                // The cell comes last, so it moves the source after the source has been placed
                // through its parent.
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
    // The corners are mapped through m_view already; a transform left on the painter would move
    // them a second time.
    painter.resetTransform();
    painter.setPen(QPen(QColor(192, 0, 192, 128), 0));
    painter.drawPolygon(corners);
    // The cut order is written in hexadecimal and left out when 0: load index 7 with cut order 26
    // reads "7 (1a)".
    const QString label = shape->cutOrder != 0
                              ? QStringLiteral("%1 (%2)").arg(shape->loadIndex).arg(shape->cutOrder, 0, 16)
                              : QString::number(shape->loadIndex);
    painter.drawText(m_view.map(bounds.Center().ToQPointF()), label);
    painter.setPen(previous);
    painter.setTransform(previousTransform);
    s_penCache = nullptr;
}

// Settles the pen first, then draws the path as polylines broken wherever primitives do not
// connect. Shapes of at most one pixel become a dot, and narrow ones lose their curves. With
// copyOverlay only the pen differs: contrasting dashes for a second pass over a copy.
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
    // Only plain pens are shared, as dashes depend on the shape. The layer must not be null
    // either: s_penCache is null when the painter's pen is unknown, and a shape without a layer
    // would seem to match it and draw with whatever pen was left.
    const bool cacheable = !tool && !selected && !copyOverlay && layer;
    // Three cases: the layer's pen is built but not on the painter, so it is set here; it is on
    // the painter already, so nothing is done; or a pen has to be built below.
    if (cacheable && s_penCache != layer && cached.hasPlain)
    {
        painter.setPen(cached.plain);
        s_penCache = layer;
    }
    else if (!(cacheable && s_penCache == layer))
    {
        QColor colour;
        const QVector<qreal>* dashes = nullptr;
        double dashOffset = 0.0;
        if (copyOverlay)
        {
            // Picks the colour that stands out from the outline beneath, by HSV value: black (0)
            // gets white dashes, pure red (255) gets black ones. The gaps let the outline show
            // through.
            colour = look.colour.value() <= 80 ? Qt::white : Qt::black;
            dashes = &Dashes().copyDash;
        }
        else
        {
            if (tool && antialiasing)
            {
                painter.setRenderHint(QPainter::Antialiasing, false);
                // Remembered so that both ways out further down, after the dot and at the end,
                // turn smoothing on again for the shapes that follow.
                antialiasingOff = true;
            }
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
                // The sign turns with the path's direction, since the offset counts along the
                // order in which the points are drawn.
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
        painter.setPen(pen);
        // A dashed or otherwise special pen leaves null here, which makes the next plain outline
        // set its own pen.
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
    // Both sides must be this small; a long line of no height still draws as a line.
    if (wide <= 1.0 && high <= 1.0)
    {
        QPointF at = m_view.map(bounds.Center().ToQPointF());
        if (m_drawingCopy)
        {
            const XForm world = shape->GetWorldTransform();
            const float det = world.m11 * world.m22 - world.m12 * world.m21;
            // The bounds are in the source's place. Undoing the source's world transform gives the
            // centre in the shape's own coordinates, from where m_paintTransform takes it to the
            // copy. A transform that flattens the shape has no inverse, so the dot then keeps the
            // source's place.
            if (std::fabs(det) > 1e-10f)
                at = m_paintTransform.map(world.Inverted().Map(bounds.Center()).ToQPointF());
        }
        painter.drawPoint(at);
        if (antialiasingOff)
            painter.setRenderHint(QPainter::Antialiasing, true);
        return;
    }
    // A shape of 50 by 1.5 pixels draws its curves as straight lines to their ends, as the bend
    // could hardly be seen.
    const bool curves = wide > 2.0 && high > 2.0;

    const bool debugBezier = CanvasDebug.drawing && CanvasDebug.bezierPoints;
    const bool debugClosing = CanvasDebug.drawing && CanvasDebug.closingPrimitives;
    const QTransform& t = m_paintTransform;
    // Only affine transforms reach here; a projective one takes Qt's map.
    const bool affine = t.isAffine();
    auto map = [&](const QPointF& p) { return affine ? MapAffine(t, p) : t.map(p); };
    m_points.clear();
    // No valid start is -1, so the first primitive drawn begins a new polyline.
    qint32 previousEnd = -1;
    // The mapped end of the last primitive: the next one's start.
    QPointF previousEndPoint;
    const qsizetype count = path->PrimCount();
    for (qsizetype i = 0; i < count; ++i)
    {
        const PathPrim& prim = path->Prim(i);
        if (!ValidPrim(path, prim))
            continue;
        const PathVertex& a = path->Vertex(prim.start);
        const PathVertex& b = path->Vertex(prim.end);
        // A primitive that starts at the vertex where the last one ended continues the polyline
        // and reuses the mapped point. Any other flushes what was gathered and starts anew.
        const bool joined = prim.start == previousEnd;
        const QPointF start = joined ? previousEndPoint : map(a.Pos().ToQPointF());
        const QPointF end = map(b.Pos().ToQPointF());
        previousEndPoint = end;
        if (!joined)
        {
            FlushPoints(painter);
            AppendPoint(start);
        }
        if (prim.IsBezier() && curves)
        {
            const QPointF& q0 = start;
            const QPointF q1 = map(a.OutHandle().ToQPointF());
            const QPointF q2 = map(b.InHandle().ToQPointF());
            const QPointF& q3 = end;
            if (Meets(BoxOf(q0, q1, q2, q3), m_screenRect))
            {
                FlattenCubic(q0, q1, q2, q3, 0);
                AppendPoint(q3);
                if (debugBezier)
                {
                    const QPen previous = painter.pen();
                    painter.setPen(QPen(QColor(255, 0, 255, 128), 3));
                    painter.drawPoint(q0);
                    painter.drawPoint(q3);
                    painter.setPen(previous);
                }
            }
            else
            {
                // A cubic off screen breaks the line instead of being flattened. Its end is added
                // as the new start, because a joined primitive after it does not add its own start
                // point.
                FlushPoints(painter);
                AppendPoint(q3);
            }
        }
        else if (prim.IsBezier())
        {
            AppendPoint(end);
        }
        else
        {
            // Measured from the last point kept, not from the primitive's start, so tiny steps add
            // up: with ends at 0.2, 0.4 and 0.6 pixels the first two are dropped and the third is
            // kept.
            if (std::fabs(end.x() - m_lastPoint.x()) + std::fabs(end.y() - m_lastPoint.y()) >= 0.5)
                AppendPoint(end);
        }
        // Marks primitives that do not run to the next vertex, such as the one closing a contour.
        // The line is drawn at once, ahead of the gathered points, so the pen has to be put back
        // for their flush.
        if (debugClosing && prim.end != prim.start + 1)
        {
            const QPen previous = painter.pen();
            painter.setPen(QPen(QBrush(QColor(255, 0, 255, 128)), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter.drawLine(t.map(a.Pos().ToQPointF()), t.map(b.Pos().ToQPointF()));
            painter.setPen(previous);
        }
        previousEnd = prim.end;
    }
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
    // Must come before a preview is chosen below.
    if (bitmap->previewsStale)
        bitmap->RebuildPreviews();

    const QImage* image = bitmap->finalImage.isNull() ? bitmap->GetSourceImage() : &bitmap->finalImage;
    const QTransform& t = m_paintTransform;
    // Lengths of the mapped unit vectors, that is, pixels per millimetre along the image's own
    // axes. They hold under rotation: a quarter turn with m11 = 0 and m12 = 5 still gives 5.
    const double row1 = std::hypot(t.m11(), t.m12());
    const double row2 = std::hypot(t.m21(), t.m22());
    // Millimetres per image pixel: from the resolution, or from the size
    // when the image carries none.
    double mmX = 0.0;
    double mmY = 0.0;
    if (image && !image->isNull())
    {
        // The file's resolution comes first: 10000 dots per metre make 1000 / 10000 = 0.1 mm per
        // image pixel.
        mmX = image->dotsPerMeterX() > 0 ? 1000.0 / image->dotsPerMeterX() : double(bitmap->Width) / image->width();
        mmY = image->dotsPerMeterY() > 0 ? 1000.0 / image->dotsPerMeterY()
                                         : double(bitmap->Height) / image->height();
    }
    // Screen pixels per image pixel. Without an image both are 0, which selects the smallest
    // preview.
    const double px = row1 * mmX;
    const double py = row2 * mmY;

    // The axis that shrinks more decides: 0.3 on both axes takes the full preview, 0.2 on either
    // the quarter one and 0.1 the eighth.
    const bool small = px <= 0.25 || py < 0.25;
    const bool tiny = small && (px < 0.125 || py < 0.125);
    const QPixmap& pixmap = tiny ? bitmap->eighthPreview : small ? bitmap->quarterPreview : bitmap->fullPreview;
    // Smooths only the full preview, and only while it is being reduced; at one screen pixel per
    // image pixel or more the pixels keep hard edges.
    const bool smooth = (px < 1.0 || py < 1.0) && px > 0.25 && py >= 0.25;
    double opacity = 1.0;
    // No output outranks being a copy: such a copy is drawn at 0.2, not 0.5.
    if (!look.doOutput)
        opacity = 0.2;
    else if (arrayCopy)
        opacity = 0.5;
    const bool flashing = layer && layer == m_flashLayer;

    // A flashing layer leaves its image out on even counts, so the image blinks where outlines
    // change colour.
    if (!pixmap.isNull() && !(flashing && m_flashCount % 2 == 0))
    {
        const QTransform previous = painter.transform();
        const bool wasSmooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
        // The shift applies before t, in the shape's own units, so the rectangle drawn from (0, 0)
        // ends up placed about the shape's origin.
        painter.setTransform(QTransform::fromTranslate(-bitmap->HalfWidth, -bitmap->HalfHeight) * t);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        painter.setOpacity(opacity);
        // Whichever preview was chosen is stretched over the same Width by Height, so changing the
        // level of detail does not move or resize the image.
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
            if (!ValidPrim(outline, prim))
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

// Adds the outline in screen coordinates to a path that will be filled, flattened as for drawing,
// and returns the number of line points added; the starting points of contours are not counted.
// Hidden shapes and those of at most two pixels both ways add nothing.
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

    qint64 flushed = 0;
    auto flush = [&]()
    {
        for (const QPointF& p : std::as_const(m_points))
            out.lineTo(p);
        flushed += m_points.size();
        m_points.clear();
    };
    const QTransform& t = m_paintTransform;
    m_points.clear();
    qint32 previousEnd = -1;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const PathPrim& prim = path->Prim(i);
        if (!ValidPrim(path, prim))
            continue;
        const PathVertex& a = path->Vertex(prim.start);
        const PathVertex& b = path->Vertex(prim.end);
        if (prim.start != previousEnd)
        {
            flush();
            // Set by hand because this point goes straight into the path and not through
            // AppendPoint; the half-pixel test below would otherwise compare with a point of
            // another contour.
            m_lastPoint = t.map(a.Pos().ToQPointF());
            out.moveTo(m_lastPoint);
        }
        if (prim.IsBezier() && curves)
        {
            const QPointF q0 = t.map(a.Pos().ToQPointF());
            const QPointF q1 = t.map(a.OutHandle().ToQPointF());
            const QPointF q2 = t.map(b.InHandle().ToQPointF());
            const QPointF q3 = t.map(b.Pos().ToQPointF());
            // Unlike in the outline drawing, a cubic off screen is replaced by its chord and not
            // left out: a break here would split the contour and change the area filled.
            if (Meets(BoxOf(q0, q1, q2, q3), m_screenRect))
                FlattenCubic(q0, q1, q2, q3, 0);
            AppendPoint(q3);
        }
        else if (prim.IsBezier())
        {
            AppendPoint(t.map(b.Pos().ToQPointF()));
        }
        else
        {
            const QPointF e = t.map(b.Pos().ToQPointF());
            if (std::fabs(e.x() - m_lastPoint.x()) + std::fabs(e.y() - m_lastPoint.y()) >= 0.5)
                AppendPoint(e);
        }
        previousEnd = prim.end;
    }
    flush();
    FrameCounters.points += flushed;
    return flushed;
}

// --- fill preview ---

void EditWindow::AppendEntry(Shape* shape, int flags, const XForm& transform)
{
    CutSetting* layer = shape->layer;
    QList<LayerEntry>& entries = m_layerEntries[layer];
    // An empty list means the first shape met of this setting, the moment to enter it in the
    // drawing order. Shapes without a layer go under index -1.
    if (entries.isEmpty())
    {
        // Layers in ascending index; every setting keeps its own list.
        const int index = layer && layer->layer ? layer->layer->index : -1;
        QList<CutSetting*>& settings = m_layerOrder[index];
        if (!settings.contains(layer))
            settings.append(layer);
    }
    // The transform is kept with the shape, as m_paintTransform is overwritten by each shape and
    // the drawing comes only after all have been collected.
    entries.append(LayerEntry{shape, flags, transform});
}

// The same walk as PaintShapeList, but it notes shapes instead of drawing them. Groups dissolve
// into their members, which may be on different layers; of the depth only the nested flag remains,
// which picks the dash pattern.
void EditWindow::CollectLayerEntries(Shape* first, const XForm& parent, int depth, bool selected, bool insideArray)
{
    for (Shape* shape = first; shape; shape = static_cast<Shape*>(shape->next))
    {
        if (!insideArray && !shape->GetBounds().Intersects(m_visibleWorld))
            continue;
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
}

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
            // As in PaintArrayCopies, the first cell is left to the sources themselves, which the
            // ordinary walk collects.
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

// Collects everything before drawing, so the order of layers decides what lies on top; within a
// layer shapes keep the order of the walk. The lists are emptied afterwards too, so no shape
// pointers stay behind between frames.
void EditWindow::PaintByLayer(QPainter& painter, Shape* first, const XForm& parent)
{
    m_layerOrder.clear();
    m_layerEntries.clear();
    CollectLayerEntries(first, parent, 0, false, false);
    for (auto it = m_layerOrder.cbegin(); it != m_layerOrder.cend(); ++it)
    {
        for (CutSetting* layer : it.value())
            DrawLayer(painter, layer);
    }
    m_layerOrder.clear();
    m_layerEntries.clear();
}

void EditWindow::DrawLayer(QPainter& painter, CutSetting* layer)
{
    const QList<LayerEntry> entries = m_layerEntries.value(layer);
    const LayerLook look = LookOf(layer);
    const bool antialiasing = Antialiasing();
    const bool flashing = layer && layer == m_flashLayer;
    // m_drawingCopy is set for this one call: PaintShapeOutline needs it to place the dot of a
    // tiny copy and to leave out tabs.
    auto outline = [&](const LayerEntry& e, bool overlay)
    {
        SetPaintTransform(e.transform);
        m_drawingCopy = (e.flags & EntryArrayCopy) != 0;
        PaintShapeOutline(painter, e.shape, (e.flags & EntryNested) ? 1 : 0, (e.flags & EntrySelected) != 0, overlay);
        m_drawingCopy = false;
    };

    if (look.hasFill && !look.IsImage())
    {
        // All shapes of the layer share one path, filled by QPainterPath's default odd-even rule:
        // a circle inside a square leaves a hole. Copies have a path of their own because they are
        // filled in the faded colour.
        QPainterPath ordinary;
        QPainterPath copies;
        for (const LayerEntry& e : entries)
        {
            PathShape* path = e.shape->GetPath();
            // Open shapes are not filled, unless the path's ends meet by position; their outlines
            // are still drawn below.
            if (!e.shape->IsClosed() && !(path && path->IsClosedByPosition()))
                continue;
            SetPaintTransform(e.transform);
            AddOutlineToPath((e.flags & EntryArrayCopy) ? copies : ordinary, e.shape);
        }
        // The fill and the outlines right after it are drawn without smoothing; it comes back on
        // before the later passes.
        if (antialiasing)
            painter.setRenderHint(QPainter::Antialiasing, false);
        QColor fill;
        if (flashing)
            fill = (m_flashCount % 2) ? Qt::black : Qt::white;
        else
            fill = look.doOutput ? look.colour : Faded(look.colour, m_backgroundGrey);
        painter.fillPath(ordinary, fill);
        painter.fillPath(copies, Faded(look.colour, m_backgroundGrey));
        for (const LayerEntry& e : entries)
            outline(e, false);
    }
    if (antialiasing)
        painter.setRenderHint(QPainter::Antialiasing, true);

    // A layer with fill but no line gets here only when smoothing is on, to lay smooth outlines
    // over the hard ones drawn with the fill.
    if (!look.IsImage() && (look.hasLine || look.IsTool() || (antialiasing && look.hasFill)))
    {
        for (const LayerEntry& e : entries)
            outline(e, false);
    }
    // On image layers only the bitmaps show.
    if (!look.IsImage())
    {
        // Runs after all outlines of the layer, so that none of them covers the dashes of a copy.
        for (const LayerEntry& e : entries)
        {
            if (e.flags & EntryArrayCopy)
                outline(e, true);
        }
    }
    else
    {
        for (const LayerEntry& e : entries)
        {
            // Other shapes on an image layer are not drawn at all, while a bitmap on any other
            // layer goes through the passes above and shows only its outline.
            if (e.shape->GetType() != ShapeType_Bitmap)
                continue;
            SetPaintTransform(e.transform);
            PaintBitmapShape(painter, e.shape, 0, (e.flags & EntrySelected) != 0, (e.flags & EntryArrayCopy) != 0);
            ++FrameCounters.shapes;
        }
    }
}
