// The line tool's document edits: the preview in each stage, adding a
// point with its automatic handles, joining another path's end and
// finishing the line. Every change is an undo step.

#include "app/canvas/tools/draw/LineTool.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/geometry/JoinShapes.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoPathSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"

#include <QCoreApplication>

namespace
{
QString AddLineName()
{
    return QCoreApplication::translate("UndoAddLinePoint", "Add line", "undo name for 'Add line'");
}

// Compares the handles alone, within a tolerance, so AddPoint records no edit when the automatic
// handles come out where they already are. Position and the smooth flag are not looked at.
bool HandlesDiffer(const PathVertex& a, const PathVertex& b)
{
    return !Point2::IsNear(a.OutHandle(), b.OutHandle()) || !Point2::IsNear(a.InHandle(), b.InHandle());
}
} // namespace

// The head of the undo list is the step pushed last; callers compare it by address to see whether
// their own step is still on top.
UndoNode* LineTool::NewestStep() const
{
    return static_cast<UndoNode*>(GetUndoStack()->UndoList().head);
}

// Undoes the preview step only while nothing lies above it. If another step has come on top,
// undoing would take back that one instead, so the preview stays as an ordinary step. Either way
// it is no longer pending afterwards.
void LineTool::UndoPendingIfNewest()
{
    LineToolState& s = m_stroke;
    if (s.committedStep && NewestStep() == s.committedStep)
    {
        // Raised so that Cancel, should it be called while the undo runs, leaves the stroke alone.
        s.guard = true;
        GetUndoStack()->Undo();
        s.guard = false;
    }
    s.committedStep = nullptr;
}

void LineTool::UpdatePreview()
{
    LineToolState& s = m_stroke;
    switch (s.stage)
    {
    case LineToolState::FirstPoint:
        PreviewNewLine();
        break;
    case LineToolState::Drawing:
        // The old preview has to go before AddPoint lays a new one, or each mouse move would add
        // another vertex.
        UndoPendingIfNewest();
        AddPoint();
        break;
    case LineToolState::Continuing:
        CommitLine(s);
        break;
    case LineToolState::Curving:
        if (!s.closed)
            CommitLine(s);
        break;
    case LineToolState::Joining:
        JoinTargetPath();
        break;
    default:
        // With no stroke under way there is nothing to preview, and no repaint is asked for.
        return;
    }
    repaintRequest = true;
}

// Pushes a single undo step, on the first call for a line, and after that rewrites the two
// vertices in place. So the first segment follows the pointer without an undo and a new step for
// each move.
void LineTool::PreviewNewLine()
{
    LineToolState& s = m_stroke;
    const bool placed = s.segmentStartVertexCount > 0;
    const bool dragging = s.buttonHeld && s.curveDrag;

    // Once the first point is placed, the vertex comes from what MouseRelease saved, since the
    // live drag values by then belong to the second point.
    PathVertex a = s.keepFirstHandles && placed ? m_savedFirst : PathVertex(s.pressPoint);
    a.smooth = placed ? m_firstPointSmooth : s.smoothPoint;
    PathVertex b(s.newPoint);
    b.smooth = s.smoothPoint;
    // While the first point is being dragged there is no second one yet, so the segment ends at
    // the handle under the pointer.
    if (dragging && !placed)
    {
        a.SetOutHandle(s.dragHandle);
        a.SetInHandle(s.dragHandleMirror);
        b = PathVertex(s.dragHandle, s.dragHandle, s.dragHandle, s.smoothPoint);
    }
    else if (dragging)
    {
        b = PathVertex(s.pressPoint, s.dragHandle, s.dragHandleMirror, s.smoothPoint);
    }

    if (!placed && !s.committedStep)
    {
        auto* path = new PathShape;
        path->layer = GetCutSetting(GetCurrentLayerIndex());
        path->verts.Append(a);
        path->verts.Append(b);
        path->prims.Append(PathPrim(a.smooth || b.smooth ? PrimType_Bezier : PrimType_Line, 0, 1));
        path->UpdateBounds();
        GetUndoStack()->Push(
            new UndoImportShape(path, QCoreApplication::translate("QObject", "New Line"), nullptr));
        s.path = path;
        // Has to be read after the push, when the new step is on top. It also marks the line as
        // created, so later calls take the in-place branch.
        s.committedStep = NewestStep();
        return;
    }
    PathShape* path = s.path;
    if (!path || path->VertexCount() < 2 || path->PrimCount() < 1)
        return;
    // After the first release the stored first vertex is left alone and only the second one
    // follows the pointer.
    if (!placed)
        path->verts[0] = a;
    path->verts[1] = b;
    const bool cubic = path->Vertex(0).smooth || b.smooth;
    path->prims[0].type = cubic ? PrimType_Bezier : PrimType_Line;
    path->InvalidateGeometry();
    path->InvalidateContent();
}

// Appends one vertex and segment for the pointer, gives the last placed point its automatic
// handles and closes the line if its ends meet. All of it goes into one group, so a single undo in
// UndoPendingIfNewest takes the whole preview back.
void LineTool::AddPoint()
{
    LineToolState& s = m_stroke;
    PathShape* path = s.path;
    if (!path || path->VertexCount() == 0)
        return;
    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(AddLineName());

    PathVertex v(s.newPoint);
    v.smooth = s.smoothPoint;
    if (s.buttonHeld && s.curveDrag)
        v = PathVertex(s.pressPoint, s.dragHandle, s.dragHandleMirror, s.smoothPoint);
    bool currentSmooth = s.smoothPoint;
    QList<PathVertexEdit> edits;

    if (ArriveAtSmoothStart(path, s.newPoint, s.keepFirstHandles, v, edits))
        currentSmooth = true;

    // Index and vertex are taken before the push, which appends the new vertex. The vertex is
    // copied, because a reference into the list might not survive its growth.
    const qint32 lastIndex = qint32(path->VertexCount()) - 1;
    const PathVertex last = path->Vertex(lastIndex);
    // A segment is straight only between two corner points. With the button up, a last point that
    // was dragged also makes it a curve.
    const bool line = !currentSmooth && !last.smooth && (s.buttonHeld || !s.lastPointCurved);
    stack->Push(new UndoAddLinePoint(path, v, line ? PrimType_Line : PrimType_Bezier));

    // Handles the user pulled out are kept; only a point placed by a click gets handles worked out
    // from its neighbours.
    if (!s.lastPointCurved)
    {
        // The segment before the last point, if any, gives its previous neighbour.
        Point2 previous = last.Pos();
        const qsizetype n = path->PrimCount();
        // The new segment is already the last one, so the one before it is at n - 2. With vertices
        // 0, 1, 2 and a new one, lastIndex is 2, segment 1 ends there, and vertex 1 is the
        // neighbour. Where there is none, the point's own position stands in.
        if (n >= 2 && path->Prim(n - 2).end == lastIndex)
            previous = path->Vertex(path->Prim(n - 2).start).Pos();
        const PathVertex smooth = SmoothLineVertex(last, previous, v.Pos());
        if (HandlesDiffer(smooth, last))
            edits.append({smooth, lastIndex, path});
    }
    if (!edits.isEmpty())
        stack->Push(new UndoEditVerts(edits));

    // MouseRelease reads this flag to finish the line. It is worked out again for each preview, so
    // moving off the start clears it.
    s.closed = CloseWhenEndsMeet(path, stack);
    stack->EndGroup();
    // Only after EndGroup is the finished group on top of the stack, and that group is what the
    // next move has to undo.
    s.committedStep = NewestStep();
}

void LineTool::JoinTargetPath()
{
    LineToolState& s = m_stroke;
    // While the button is held without a drag the join waits, as the press may still become a
    // drag.
    if (s.buttonHeld && !s.curveDrag)
        return;
    PathShape* path = s.path;
    PathShape* target = m_joinTarget;
    if (!path || !target)
        return;
    UndoStack* stack = GetUndoStack();
    UndoNode* before = NewestStep();
    stack->BeginGroup();
    stack->SetGroupName(AddLineName());
    FinishPrimitiveTypes();
    const auto* group = static_cast<const UndoGroup*>(stack->OpenGroups().head);
    // Counted after the type edits, so that only steps pushed by the join itself make the number
    // grow.
    const int stepsBefore = group->ChildCount();
    JoinShapes join;
    join.showProgress = false;
    join.input = {target, path};
    join.Run();
    const bool joined = group->ChildCount() > stepsBefore;
    // The join names the outermost open group after itself.
    stack->SetGroupName(AddLineName());
    stack->EndGroup();
    // Only a step this join pushed may become the pending one: an empty
    // group leaves the last point's step on top, which must stay.
    UndoNode* newest = NewestStep();
    s.committedStep = newest != before ? newest : nullptr;
    if (joined)
    {
        s.closed = true;
        // Merges the join with the step below it, so that one undo takes back both.
        stack->MergeLastTwo();
        ResetStroke();
        return;
    }
    // Nothing was joined, so the other path is forgotten and the stroke goes on as a plain one
    // from the next move.
    m_joinTarget = nullptr;
    s.stage = LineToolState::Drawing;
}

// Works on copies of the lists and compares them with the path at the end, so that only real
// changes are recorded. Segments are retyped first, since the second pass gives plain handles to
// old and new lines alike.
void LineTool::FinishPrimitiveTypes()
{
    PathShape* path = m_stroke.path;
    Project* doc = GetCurrentProject();
    // A line the user undid out of the document is not edited any more.
    if (!path || !doc || !doc->ContainsShape(path))
        return;
    QList<PathPrim> prims = path->prims.list;
    QList<PathVertex> verts = path->verts.list;
    const qsizetype vertexCount = verts.size();
    QList<PathPrimEdit> primEdits;
    for (qsizetype i = 0; i < prims.size(); ++i)
    {
        PathPrim& prim = prims[i];
        if (!prim.IsBezier() || prim.start < 0 || prim.end < 0 || prim.start >= vertexCount ||
            prim.end >= vertexCount)
            continue;
        const PathVertex& a = verts.at(prim.start);
        const PathVertex& b = verts.at(prim.end);
        // A cubic is straight when both handles sit on their vertices or both lie on the chord
        // between them: ends (0, 0) and (9, 0) with handles (3, 0) and (6, 0) make a line.
        const bool onVertices =
            Point2::IsNear(a.OutHandle(), a.Pos()) && Point2::IsNear(b.InHandle(), b.Pos());
        const bool onChord = DistanceToSegment(a.OutHandle(), a.Pos(), b.Pos()) < 0.0001f &&
                             DistanceToSegment(b.InHandle(), a.Pos(), b.Pos()) < 0.0001f;
        if (onVertices || onChord)
        {
            prim.type = PrimType_Line;
            primEdits.append({prim, qint32(i), path});
        }
    }
    for (const PathPrim& prim : std::as_const(prims))
    {
        if (prim.type != PrimType_Line || prim.start < 0 || prim.end < 0 || prim.start >= vertexCount ||
            prim.end >= vertexCount)
            continue;
        // Only the handles facing the line are reset. At a vertex between a line and a curve the
        // curve's handle keeps its place, but the vertex becomes a corner.
        verts[prim.start].SetOutHandle(Point2(1.0f, 0.0f));
        verts[prim.start].smooth = false;
        verts[prim.end].SetInHandle(Point2(1.0f, 0.0f));
        verts[prim.end].smooth = false;
    }
    QList<PathVertexEdit> vertEdits;
    for (qsizetype i = 0; i < vertexCount; ++i)
    {
        if (verts.at(i) != path->Vertex(i))
            vertEdits.append({verts.at(i), qint32(i), path});
    }
    UndoStack* stack = GetUndoStack();
    // The edits join the step already on top instead of forming one of their own, so finishing a
    // line costs the user no extra undo.
    if (!primEdits.isEmpty())
        stack->AppendToLast(new UndoEditPrims(primEdits));
    if (!vertEdits.isEmpty())
        stack->AppendToLast(new UndoEditVerts(vertEdits));
}

void LineTool::FinishLine()
{
    // One point makes no segment to tidy, and with a join target JoinTargetPath sees to the types
    // itself.
    if (!m_joinTarget && m_stroke.segmentStartVertexCount >= 2)
        FinishPrimitiveTypes();
    ResetStroke();
}

// Only lets go of the path, which stays in the document. The S mode is not part of the stroke and
// carries over to the next line.
void LineTool::ResetStroke()
{
    LineToolState& s = m_stroke;
    s.segmentStartVertexCount = 0;
    s.buttonHeld = false;
    s.smoothPoint = false;
    m_attached = false;
    s.closed = false;
    s.keepFirstHandles = false;
    s.continueAtStart = false;
    s.path = nullptr;
    s.committedStep = nullptr;
    m_joinTarget = nullptr;
    s.stage = LineToolState::Idle;
}
