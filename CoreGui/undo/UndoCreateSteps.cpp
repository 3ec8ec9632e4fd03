/*
 * Creates basic shapes as undoable steps and commits the line tool's segments. For a shape, a
 * helper fills in the dimensions, and the shared base step gives it layer and transform, puts it
 * into the document and owns it while it is undone. For a line, CommitLine turns the tool's state
 * into one undo group that bakes the path, adds a point, adjusts handles and may close the path.
 * It remembers that group so that the next call can take it back and commit a fresh one in its
 * place.
 */
#include "CoreGui/undo/UndoCreateSteps.h"

#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PolygonShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/StarShape.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoPathSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTransformSteps.h"

#include <QCoreApplication>

namespace
{
template <class S> S* Sized(const Point2& size)
{
    auto* shape = new S;
    // The fields are half extents: a size of 100 by 60 gives 50 and 30.
    shape->Rx = size.x * 0.5f;
    shape->Ry = size.y * 0.5f;
    return shape;
}

RectShape* MakeRect(const Point2& size, float cornerRadius)
{
    auto* rect = new RectShape;
    rect->HalfWidth = size.x * 0.5f;
    rect->HalfHeight = size.y * 0.5f;
    rect->CornerRadius = cornerRadius;
    return rect;
}

PolygonShape* MakePolygon(const Point2& size, qint32 sides)
{
    auto* polygon = Sized<PolygonShape>(size);
    polygon->Sides = sides;
    return polygon;
}

StarShape* MakeStar(const Point2& size, qint32 points, float ratio, float bulge)
{
    auto* star = Sized<StarShape>(size);
    star->Points = points;
    star->Ratio = ratio;
    star->Bulge = bulge;
    return star;
}

DualStarShape* MakeDualStar(const Point2& size, qint32 points, float ratio, float ratio2, float bulge)
{
    auto* star = Sized<DualStarShape>(size);
    star->Points = points;
    star->Ratio = ratio;
    star->Ratio2 = ratio2;
    star->Bulge = bulge;
    return star;
}

bool LastPrimIsCubic(const PathShape* path)
{
    return path->PrimCount() > 0 && path->Prim(path->PrimCount() - 1).IsBezier();
}
} // namespace

// --- creation steps ---

UndoCreateShape::UndoCreateShape(Shape* shape, const Point2& centre, qint32 layerIndex, bool mirrored)
    : m_shape(shape)
{
    m_shape->layer = GetCutSetting(layerIndex, false);
    XForm xf;
    if (mirrored)
    {
        const DeviceRecord* device = GetCurrentDevice();
        const float sx = device && device->mirrorX ? -1.0f : 1.0f;
        // Without a device, or with neither mirror flag set, the factors are 1 and -1, a flip in y
        // alone; mirrorY cancels that flip.
        const float sy = device && device->mirrorY ? 1.0f : -1.0f;
        xf.Scale(sx, sy);
    }
    xf.SetTranslation(centre);
    m_shape->SetTransform(xf);
    m_shape->InvalidateContent();
    Redo();
}

UndoCreateShape::~UndoCreateShape()
{
    // Only an undone step owns its shape; otherwise the shape is left to the document.
    if (m_shapeOut)
        delete m_shape;
}

void UndoCreateShape::SendEvents()
{
    LaserEvent::Send(LaserEvent_ShapesChanged);
    LaserEvent::Send(LaserEvent_LayersChanged);
}

void UndoCreateShape::Redo()
{
    if (Project* doc = GetCurrentProject())
        doc->AppendShape(m_shape, true);
    m_shapeOut = false;
    SendEvents();
}

void UndoCreateShape::Undo()
{
    if (Project* doc = GetCurrentProject())
        doc->RemoveShape(m_shape, true);
    m_shapeOut = true;
    SendEvents();
}

// The shape is built complete in the argument, because the base constructor already puts it into
// the document. No mirroring is asked for: a rectangle looks the same when flipped about its
// centre, and so does an ellipse, unlike a polygon or star.
UndoCreateRect::UndoCreateRect(const Point2& centre, const Point2& size, qint32 layerIndex,
                               float cornerRadius)
    : UndoCreateShape(MakeRect(size, cornerRadius), centre, layerIndex, false)
{
}

UndoCreateEllipse::UndoCreateEllipse(const Point2& centre, const Point2& size, qint32 layerIndex)
    : UndoCreateShape(Sized<EllipseShape>(size), centre, layerIndex, false)
{
}

UndoCreatePolygon::UndoCreatePolygon(const Point2& centre, const Point2& size, qint32 layerIndex,
                                     qint32 sides)
    : UndoCreateShape(MakePolygon(size, sides), centre, layerIndex, true)
{
}

UndoCreateStar::UndoCreateStar(const Point2& centre, const Point2& size, qint32 layerIndex, qint32 points,
                               float ratio, float bulge)
    : UndoCreateShape(MakeStar(size, points, ratio, bulge), centre, layerIndex, true)
{
}

UndoCreateDualStar::UndoCreateDualStar(const Point2& centre, const Point2& size, qint32 layerIndex,
                                       qint32 points, float ratio, float ratio2, float bulge)
    : UndoCreateShape(MakeDualStar(size, points, ratio, ratio2, bulge), centre, layerIndex, true)
{
}

// --- line tool ---

PathVertex SmoothStartVertex(const PathShape* path)
{
    if (!path || path->VertexCount() == 0)
        return PathVertex();
    if (path->PrimCount() == 0)
        return path->Vertex(0);
    const PathPrim& first = path->Prim(0);
    const PathPrim& last = path->Prim(path->PrimCount() - 1);
    const PathVertex& f = path->Vertex(first.start);
    // A closed path's last primitive ends on the first vertex itself; the
    // vertex before it is where that primitive starts.
    const qint32 before = last.end == first.start ? last.start : last.end;
    PathVertex smooth = f;
    smooth.smooth = true; // the rule is asked for a smooth first vertex
    smooth = SmoothLineVertex(smooth, path->Vertex(before).Pos(), path->Vertex(first.end).Pos());
    // The caller gets smooth handles together with the vertex's own flag, so a corner vertex is
    // still marked as a corner.
    smooth.smooth = f.smooth;
    return smooth;
}

PathVertex SmoothLineVertex(const PathVertex& vertex, const Point2& previous, const Point2& next)
{
    const Point2 p = vertex.Pos();
    if (!vertex.smooth)
        return PathVertex(p, p, p, false);
    // The tangent follows the sum of both neighbouring segments, and each handle is 35 percent as
    // long as its own segment. For a vertex at (10, 0) between (0, 0) and (30, 0), the out-handle
    // lies at (17, 0) and the in-handle at (6.5, 0). Segments shorter than about 0.001 have no say
    // in the direction.
    const Point2 a = p - previous;
    const Point2 b = next - p;
    Point2 d;
    if (a.LengthSquared() > 1e-6f)
        d = d + a;
    if (b.LengthSquared() > 1e-6f)
        d = d + b;
    d.Normalize();
    return PathVertex(p, p + d * (b.Length() * 0.35f), p - d * (a.Length() * 0.35f), true);
}

bool ArriveAtSmoothStart(PathShape* path, const Point2& at, bool keepFirstHandles, PathVertex& v,
                         QList<PathVertexEdit>& edits)
{
    if (path->PrimCount() == 0)
        return false;
    const qint32 firstIndex = path->Prim(0).start;
    const PathVertex first = path->Vertex(firstIndex);
    if (!first.smooth || !Point2::IsNear(at, first.Pos()))
        return false;
    if (keepFirstHandles)
    {
        // The arriving point takes over the start's position and handles but keeps its own smooth
        // flag.
        v = PathVertex(first.Pos(), first.OutHandle(), first.InHandle(), v.smooth);
    }
    else
    {
        // The new point is not in the path yet, so the last vertex still counts as the neighbour
        // before the start. The start and the arriving point get the same handles, which lets the
        // curve pass through the join without a kink.
        const PathVertex smooth = SmoothStartVertex(path);
        edits.append({smooth, firstIndex, path});
        v.SetOutHandle(smooth.OutHandle());
        v.SetInHandle(smooth.InHandle());
    }
    return true;
}

bool CloseWhenEndsMeet(PathShape* path, UndoStack* stack)
{
    if (path->PrimCount() == 0)
        return false;
    const Point2 end = path->Vertex(path->Prim(path->PrimCount() - 1).end).Pos();
    const Point2 start = path->Vertex(path->Prim(0).start).Pos();
    if (!Point2::IsNear(end, start))
        return false;
    stack->Push(new UndoClosePath(path, 0.0001f));
    return true;
}

void CommitLine(LineToolState& tool)
{
    PathShape* path = tool.path;
    if (!path || (tool.buttonHeld && !tool.curveDrag))
        return;
    UndoStack* stack = GetUndoStack();
    // While the last commit is still on top of the stack it is undone and replaced, so repeated
    // commits of one segment leave one entry. If another step has come on top, the earlier commit
    // stays.
    if (tool.committedStep && stack->UndoList().head == tool.committedStep)
    {
        tool.guard = true;
        stack->Undo();
        tool.guard = false;
    }
    tool.committedStep = nullptr;

    stack->BeginGroup();
    // The tool's points go into the path unconverted, so the path's own transform must be baked
    // into its vertices first. Reversing then makes the start the end, where the new segment is
    // attached.
    stack->Push(new UndoBakeTransform(path));
    if (tool.continueAtStart)
        stack->Push(new UndoReversePath(path));
    stack->SetGroupName(
        QCoreApplication::translate("UndoAddLinePoint", "Add line", "undo name for 'Add line'"));

    const qint32 n = tool.segmentStartVertexCount;
    PathVertex v(tool.newPoint);
    // A count of 0, or one beyond the path, means there is no previous vertex; the edit prepared
    // below is then dropped.
    const bool hasLast = n >= 1 && n <= path->VertexCount();
    const PathVertex last = hasLast ? path->Vertex(n - 1) : PathVertex();
    bool lastSmooth = last.smooth;
    QList<PathVertexEdit> edits;
    bool hasEdit = false;
    PathVertexEdit edit;
    auto lastKeepsCurve = [&] { return lastSmooth && LastPrimIsCubic(path); };
    auto editFromLast = [&]
    {
        hasEdit = true;
        // An out-handle on the vertex itself makes the new segment leave without a bend, while the
        // in-handle keeps the shape of the segment before.
        edit.vertex.SetOutHandle(last.Pos());
        edit.vertex.SetInHandle(last.InHandle());
    };

    if (tool.curveDrag)
    {
        if (tool.buttonHeld)
        {
            if (tool.stage == LineToolState::Continuing)
            {
                v = PathVertex(tool.dragHandle);
            }
            else if (tool.stage == LineToolState::Curving)
            {
                v = PathVertex(tool.pressPoint, tool.dragHandle, tool.dragHandleMirror, true);
            }
        }
        if (tool.stage == LineToolState::Continuing)
        {
            // Set before the segment type is chosen: a smooth previous vertex rules out a straight
            // line below.
            lastSmooth = true;
            hasEdit = true;
            edit.vertex.SetOutHandle(tool.dragHandle);
            edit.vertex.SetInHandle(tool.dragHandleMirror);
        }
        else if (tool.stage == LineToolState::Curving)
        {
            if (tool.lastPointCurved)
            {
                // The previous point was itself dragged into a curve, so its stored handles are
                // written again; the commit that held them may just have been undone.
                lastSmooth = true;
                hasEdit = true;
                edit.vertex.SetOutHandle(tool.storedHandle);
                edit.vertex.SetInHandle(tool.storedHandleMirror);
            }
            else if (!lastKeepsCurve())
            {
                editFromLast();
            }
        }
    }
    else
    {
        v.smooth = tool.smoothPoint;
        if (!lastKeepsCurve())
            editFromLast();
    }
    if (hasEdit && hasLast)
    {
        edit.vertex.SetPos(last.Pos());
        edit.vertex.smooth = lastSmooth;
        edit.index = n - 1;
        edit.path = path;
        edits.append(edit);
    }

    // Must run before the type is chosen, as arriving at a smooth start turns the closing segment
    // into a curve even if the new point was a plain one.
    if (ArriveAtSmoothStart(path, v.Pos(), tool.keepFirstHandles, v, edits))
        tool.smoothPoint = true;

    const bool line = !tool.smoothPoint && !lastSmooth && (tool.buttonHeld || !tool.lastPointCurved);
    stack->Push(new UndoAddLinePoint(path, v, line ? PrimType_Line : PrimType_Bezier));
    if (!edits.isEmpty())
        stack->Push(new UndoEditVerts(edits));

    // The ends are compared after the new point is in, and closing stays inside the group so that
    // one undo takes back both.
    tool.closed = CloseWhenEndsMeet(path, stack);
    tool.committed = true;
    stack->EndGroup();
    // With the group ended, the head of the stack is what the next call compares against to find
    // out whether it may replace this commit.
    tool.committedStep = static_cast<UndoNode*>(stack->UndoList().head);
}
