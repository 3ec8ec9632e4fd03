/*
 * Works out facts about the selected shapes and moves either the shapes or the laser head to
 * corners and edges. ComputeSelectionState tallies the shapes, in blocks when the selection is
 * big, and UpdateSelectionState stores the result in the one shared SelectionState. MoveToCorner
 * and MoveToEdge get their points from FindAnchors, then either push an undoable move of the
 * unlocked shapes or send a position to the machine control. The other functions sort or test
 * shapes by lock, owning array, bitmap link and closed outline.
 */
#include "CoreGui/services/SelectionPlacement.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/SelectionBlocks.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTransformSteps.h"

#include <QDebug>
#include <QSet>

#include <vector>

namespace
{
constexpr float kNearlyStraight = 0.25f; // mm

bool IsType(const Shape* shape, ShapeType type)
{
    return shape->GetType() == type;
}

// The primitive count matters as well as the vertex count: two vertices joined by more than one
// primitive are not a plain line.
bool IsStraightLine(Shape* shape)
{
    if (!IsType(shape, ShapeType_Path))
        return false;
    const auto* path = static_cast<const PathShape*>(shape);
    return path->VertexCount() == 2 && path->PrimCount() == 1 && path->Prim(0).type == PrimType_Line;
}

float DistanceFromChord(const Point2& p, const Point2& a, const Point2& b)
{
    // A chord of no length leaves the distance to its point.
    if ((b - a).LengthSquared() <= GeomEpsilon * GeomEpsilon)
        return (p - a).Length();
    return DistanceToLine(p, a, b);
}

// Measured from the line through the end points, as mirroring across the
// curve's line takes it; the start handle may lie on the start point.
bool IsNearlyStraightCurve(Shape* shape)
{
    if (!IsType(shape, ShapeType_Path))
        return false;
    const auto* path = static_cast<const PathShape*>(shape);
    if (path->VertexCount() != 2 || path->PrimCount() != 1 || path->Prim(0).type != PrimType_Bezier)
        return false;
    Point2 pts[4];
    if (!path->GetPrimBezier(0, pts))
        return false;
    const XForm world = shape->GetWorldTransform();
    // Mapped to world coordinates first, so the limit applies to the curve as placed: a bulge of
    // 0.1 in a shape scaled by 10 counts as 1 mm.
    for (Point2& p : pts)
        p = world.Map(p);
    // Samples three points instead of finding the true maximum. On a chord from (0, 0) to (10, 0),
    // handles at (3, 0.3) and (7, 0.3) give 0.225 at t = 0.5 and pass; handles at height 0.4 give
    // 0.3 and fail.
    for (const float t : {0.25f, 0.5f, 0.75f})
    {
        const Point2 on = BezierPoint(pts[0], pts[1], pts[2], pts[3], t);
        if (DistanceFromChord(on, pts[0], pts[3]) > kNearlyStraight)
            return false;
    }
    return true;
}

// Groups, bitmaps and other texts are turned down even if they have a path, and so is a shape
// flagged UsedByLink.
bool CanCarryText(Shape* shape)
{
    return shape->GetPath() && !IsType(shape, ShapeType_Group) && !IsType(shape, ShapeType_Bitmap) &&
           !IsType(shape, ShapeType_Text) && !shape->TestFlag(Shape::UsedByLink);
}

Rect2 WorkArea()
{
    const Point2 size = GetAppGlobals().workspace.workAreaSize;
    return Rect2(0.0f, 0.0f, size.x, size.y);
}

struct Anchors
{
    Point2 selection; // S
    Point2 workArea;  // T
};

// ax and ay count half widths and half heights from the centre: 0 is the middle, 1 and -1 are the
// two sides. Without mirroring, a selection 20 wide centred at x = 50 in an area 300 wide gives
// S.x = 60 and T.x = 300 for ax = 1. Only the offsets are mirrored, not the centres, and both in
// the same way, so S and T name the same side.
Anchors FindAnchors(const QList<Shape*>& selection, int ax, int ay)
{
    const Rect2 b = GetShapeListBounds(selection);
    const Rect2 w = WorkArea();
    const Point2 selectionOffset =
        AppPrefs::ApplyAxisMirror(Point2(b.width * 0.5f * float(ax), b.height * 0.5f * float(ay)));
    const Point2 workOffset =
        AppPrefs::ApplyAxisMirror(Point2(w.width * 0.5f * float(ax), w.height * 0.5f * float(ay)));
    return {b.Center() + selectionOffset, w.Center() + workOffset};
}

void MoveSelection(const QList<Shape*>& selection, const Point2& delta)
{
    // The anchors were measured over the whole selection, locked shapes included, but only the
    // unlocked ones move. With none left, no undo step is pushed.
    const QList<Shape*> unlocked = CollectUnlockedShapes(selection);
    if (unlocked.isEmpty())
        return;
    GetUndoStack()->Push(new UndoMoveShapes(unlocked, delta));
}

void MoveLaser(const Point2& target)
{
    if (Core_MachineControl* control = GetMachineControl())
        control->SetLaserPosition(target);
    else
        qDebug("Cannot move the laser: no machine control");
}

// What the selection's locks, kinds and outlines come to; tallies of parts
// merge in any order.
struct SelectionTally
{
    qint32 movableCount = 0;
    qint32 openPaths = 0;
    bool anyLocked = false;
    bool anyUnlocked = false;
    bool anyBitmap = false;
    bool anyNonBitmap = false;
    // The "all" flags start true and the "any" flags false, so merging an unused tally changes
    // nothing. An empty selection therefore ends with them true.
    bool allBitmaps = true;
    bool anyGroup = false;
    bool unlockedGroup = false;
    bool unlockedPrimitive = false;
    bool allFillable = true;

    void Add(Shape* shape, ShapeType type)
    {
        const bool locked = shape->IsLocked();
        const bool bitmap = type == ShapeType_Bitmap;
        const bool group = type == ShapeType_Group;
        // Movable: unlocked, and no text that follows another shape.
        if (!locked && !(type == ShapeType_Text && shape->TestFlag(Shape::UsesLink)))
            ++movableCount;
        anyLocked |= locked;
        anyUnlocked |= !locked;
        anyBitmap |= bitmap;
        anyNonBitmap |= !bitmap;
        allBitmaps &= bitmap;
        anyGroup |= group;
        if (!locked)
        {
            unlockedGroup |= group;
            // Whatever is not a path, group or bitmap counts here, text included.
            unlockedPrimitive |= type != ShapeType_Path && !group && !bitmap;
            // Open paths are counted only when unlocked, so twoOpenPaths and openPath ignore
            // locked ones.
            if (type == ShapeType_Path && !shape->IsClosed())
                ++openPaths;
        }
        allFillable &= shape->IsFillable();
    }

    void Merge(const SelectionTally& o)
    {
        movableCount += o.movableCount;
        openPaths += o.openPaths;
        anyLocked |= o.anyLocked;
        anyUnlocked |= o.anyUnlocked;
        anyBitmap |= o.anyBitmap;
        anyNonBitmap |= o.anyNonBitmap;
        allBitmaps &= o.allBitmaps;
        anyGroup |= o.anyGroup;
        unlockedGroup |= o.unlockedGroup;
        unlockedPrimitive |= o.unlockedPrimitive;
        allFillable &= o.allFillable;
    }
};

// True when SelectionTally::Add reads only what the shape keeps: a group
// may work its members' fill out, a path its closed state.
bool AnswersKept(const Shape* shape)
{
    switch (shape->GetType())
    {
    case ShapeType_Path: return !shape->TestDirty(Shape::ClosedStale);
    case ShapeType_Group: return false;
    default: return true;
    }
}

bool CtrlHeld()
{
    return QueryKeyboardModifiers().testFlag(Qt::ControlModifier);
}
} // namespace

// One object for the whole process. It shows the selection as it was at the last
// UpdateSelectionState and does not follow later changes to the shapes.
SelectionState& GetSelectionState()
{
    static SelectionState state;
    return state;
}

void UpdateSelectionState(const QList<Shape*>& selection)
{
    ComputeSelectionState(selection, GetSelectionState());
}

void ComputeSelectionState(const QList<Shape*>& selection, SelectionState& state)
{
    // Clears what the previous selection left. Fields not assigned below keep their defaults, and
    // walkArrays relies on that: the first array it meets leaves oneArray untouched.
    state = SelectionState();
    const qsizetype n = selection.size();
    state.any = n > 0;
    state.several = n > 1;
    state.two = n == 2;
    state.moreThanTwo = n > 2;

    // The shape picked last stands for the selection in several flags; it is null only for an
    // empty selection, so the uses below are guarded by n.
    Shape* last = n > 0 ? selection.last() : nullptr;
    if (last)
    {
        state.straightLine = IsStraightLine(last);
        state.nearlyStraightCurve = IsNearlyStraightCurve(last);
    }

    // Arrays, in selection order: a free shape clears the flag, a shape of
    // an array already met sets it again while only one array was met, a
    // second array clears it. So the shape selected last decides whether a
    // few free shapes picked before the array's members count.
    auto walkArrays = [&]
    {
        // With a free shape F and members A1 and A2 of one array, the order F, A1, A2 ends true: F
        // clears the flag, A1 only records the array, A2 sets it again. A1, A2, F ends false, and
        // so does F, A1.
        QSet<const ArrayShape*> arrays;
        for (const Shape* shape : selection)
        {
            if (!shape->ownerArray)
                state.oneArray = false;
            else if (arrays.contains(shape->ownerArray))
                state.oneArray = arrays.size() == 1;
            else
            {
                if (!arrays.isEmpty())
                    state.oneArray = false;
                arrays.insert(shape->ownerArray);
            }
        }
        state.arrayCount = qint32(arrays.size());
    };

    // Locks, kinds and outlines, in one walk on this thread with the shapes
    // asked for ahead: a big selection (select all, an import) waits on no
    // other thread.
    SelectionTally tally;
    bool anyArray = false;
    Shape* const* at = selection.constData();
    qsizetype from = 0;
    if (SelectionBlockCount(n) > 1)
    {
        // A big selection's blocks side by side, each its own tally; a
        // block stops at a shape whose answer is not kept yet, and the walk
        // goes on from there on this thread.
        const qsizetype blocks = SelectionBlockCount(n);
        std::vector<SelectionTally> tallies(static_cast<size_t>(blocks));
        // Chars and not bools, because vector<bool> packs its elements into shared words and
        // blocks writing side by side would disturb each other.
        std::vector<char> arrays(size_t(blocks), 0);
        from = RunSelectionBlocks(n,
                                  [&](qsizetype block, qsizetype begin, qsizetype end)
                                  {
                                      SelectionTally& own = tallies[size_t(block)];
                                      bool ownArray = false;
                                      for (qsizetype i = begin; i < end; ++i)
                                      {
                                          if (i + ShapesAhead < end)
                                              AskForShape(at[i + ShapesAhead], ShapeLinks);
                                          Shape* shape = at[i];
                                          // Stops before Add could make the shape work out its
                                          // answer while other blocks run.
                                          if (!AnswersKept(shape))
                                              return false;
                                          ownArray |= shape->ownerArray != nullptr;
                                          own.Add(shape, shape->GetType());
                                      }
                                      arrays[size_t(block)] = ownArray ? 1 : 0;
                                      return true;
                                  });
        const qsizetype block = SelectionBlockShapes();
        // Takes in the blocks that start before `from`; the shapes from there on are added by the
        // loop below. With blocks of 100 and `from` at 200, blocks 0 and 1 are merged and the loop
        // begins at shape 200.
        for (qsizetype b = 0; b * block < from; ++b)
        {
            tally.Merge(tallies[size_t(b)]);
            anyArray |= arrays[size_t(b)] != 0;
        }
    }
    // For a small selection `from` is still 0 and this loop does all the work.
    for (qsizetype i = from; i < n; ++i)
    {
        if (i + ShapesAhead < n)
            AskForShape(at[i + ShapesAhead], ShapeLinks);
        Shape* shape = at[i];
        anyArray |= shape->ownerArray != nullptr;
        tally.Add(shape, shape->GetType());
    }
    // The array answer depends on the picking order, so it cannot be merged from blocks. It gets
    // its own walk in order, and only when some shape belongs to an array.
    if (anyArray)
        walkArrays();
    else if (n > 0)
        state.oneArray = false;
    const qint32 openPaths = tally.openPaths;
    const bool anyGroup = tally.anyGroup;
    state.movableCount = tally.movableCount;
    // Also true for an empty selection.
    state.allImmovable = tally.movableCount == 0;
    state.anyLocked = tally.anyLocked;
    state.anyUnlocked = tally.anyUnlocked;
    state.anyBitmap = tally.anyBitmap;
    state.anyNonBitmap = tally.anyNonBitmap;
    state.allBitmaps = tally.allBitmaps;
    state.unlockedGroup = tally.unlockedGroup;
    state.unlockedPrimitive = tally.unlockedPrimitive;
    state.allFillable = tally.allFillable;
    state.noGroupOrBitmap = n > 0 && !anyGroup && !state.anyBitmap;
    // allBitmaps is true when nothing is selected, hence the test of n.
    state.allBitmapsNotEmpty = state.allBitmaps && n > 0;
    state.allBitmapsNotEmpty2 = state.allBitmapsNotEmpty;
    state.allBitmapsNotEmpty3 = state.allBitmapsNotEmpty;
    state.twoOpenPaths = openPaths >= 2;
    state.openPath = openPaths >= 1;

    if (n == 2)
    {
        Shape* a = selection.at(0);
        Shape* b = selection.at(1);
        state.textAndCarrier =
            (IsType(a, ShapeType_Text) && CanCarryText(b)) || (IsType(b, ShapeType_Text) && CanCarryText(a));
        state.twoLastOutlined = last->GetPath() != nullptr;
        // Bitmaps are ruled out at the top level only; a group passes if the outlines of its
        // members are all closed.
        state.twoClosed = !IsType(a, ShapeType_Bitmap) && !IsType(b, ShapeType_Bitmap) &&
                          AllOutlinesClosed(a) && AllOutlinesClosed(b);
    }
    if (n > 1)
        state.lastClosed = last->GetPath() != nullptr && last->IsClosed();
    // Unlike twoClosed, a group does not count here, whatever its members are.
    if (n == 1)
        state.singleClosed =
            !IsType(last, ShapeType_Group) && !IsType(last, ShapeType_Bitmap) && last->IsClosed();
}

void MoveToCorner(const QList<Shape*>& selection, int ax, int ay, bool toLaser)
{
    if (selection.isEmpty())
        return;
    const Anchors anchors = FindAnchors(selection, ax, ay);
    // Holding Ctrl acts like toLaser: the shapes stay and the head goes to the selection's corner.
    if (!toLaser && !CtrlHeld())
    {
        MoveSelection(selection, anchors.workArea - anchors.selection);
        return;
    }
    MoveLaser(anchors.selection);
}

void MoveToEdge(const QList<Shape*>& selection, int ax, int ay, bool toLaser)
{
    if (selection.isEmpty())
        return;
    const Anchors anchors = FindAnchors(selection, ax, ay);
    if (!toLaser && !CtrlHeld())
    {
        Point2 delta = anchors.workArea - anchors.selection;
        // An axis given as 0 stays put. For ax = 1, ay = 0 a difference of (240, 35) becomes (240,
        // 0), so the selection slides to the side edge and keeps its y.
        if (ax == 0)
            delta.x = 0.0f;
        if (ay == 0)
            delta.y = 0.0f;
        MoveSelection(selection, delta);
        return;
    }
    Point2 target = anchors.selection;
    Core_MachineControl* control = GetMachineControl();
    // Without a machine control or protocol the head's position cannot be asked for, and the
    // target stays the selection's own anchor.
    if (control && GetCurrentProtocol())
    {
        // Along the edge the head keeps its own coordinate.
        const bool queried = control->QueryPos_clicked();
        const AxisPosition head =
            GetAppGlobals().toolModel.GetState().GetSpaceOffset(control->CurrentOriginType());
        // Both coordinates must be valid although an edge uses just one. Otherwise the head is
        // sent to the middle of the selection's edge.
        if (queried && head.X().valid && head.Y().valid)
        {
            if (ax == 0)
                target.x = head.X().value;
            if (ay == 0)
                target.y = head.Y().value;
        }
    }
    MoveLaser(target);
}

QList<Shape*> CollectUnlockedShapes(const QList<Shape*>& shapes)
{
    QList<Shape*> unlocked;
    unlocked.reserve(shapes.size());
    VisitShapesAhead(shapes, ShapeLinks,
                     [&unlocked](Shape* shape)
                     {
                         if (!shape->TestFlag(Shape::Locked))
                             unlocked.append(shape);
                     });
    return unlocked;
}

// Gives the free shapes when they are mixed with shapes of one array, the owned ones when all
// belong to one array, and otherwise an empty list. The flags tell which case it was.
QList<Shape*> PartitionShapesByOwner(const QList<Shape*>& shapes, bool& hasOwner, bool& mixed, bool& allOwned,
                                     ArrayShape*& owner)
{
    hasOwner = false;
    mixed = false;
    allOwned = false;
    owner = nullptr;
    QList<Shape*> owned;
    QList<Shape*> free;
    for (Shape* shape : shapes)
    {
        if (!shape->ownerArray)
        {
            free.append(shape);
            continue;
        }
        if (owner && shape->ownerArray != owner)
        {
            // A second array ends the search. The flags are set only after the loop, so they are
            // all still false here and the result looks the same as for no owner.
            owner = nullptr;
            return {};
        }
        owner = shape->ownerArray;
        owned.append(shape);
    }
    hasOwner = owner != nullptr;
    mixed = hasOwner && !free.isEmpty();
    allOwned = free.isEmpty() && !owned.isEmpty();
    if (mixed)
        return free;
    if (allOwned)
        return owned;
    // Reached for an empty input or for free shapes only; the latter are not returned, and
    // hasOwner is false.
    return {};
}

QList<Shape*> PartitionShapesByOwner(const QList<Shape*>& shapes, bool& hasOwner, bool& mixed, bool& allOwned)
{
    ArrayShape* owner = nullptr;
    return PartitionShapesByOwner(shapes, hasOwner, mixed, allOwned, owner);
}

// The link can be seen from either end: a lone bitmap that uses a link counts, and so does a lone
// shape used by a bitmap.
bool SelectionHasBitmapMask(const QList<Shape*>& selection)
{
    if (selection.size() == 1)
    {
        const Shape* shape = selection.first();
        if (IsType(shape, ShapeType_Bitmap) && shape->TestFlag(Shape::UsesLink))
            return true;
        return shape->usedBy && IsType(shape->usedBy, ShapeType_Bitmap);
    }
    if (selection.size() == 2)
    {
        const Shape* a = selection.at(0);
        const Shape* b = selection.at(1);
        const bool aBitmap = IsType(a, ShapeType_Bitmap);
        const bool bBitmap = IsType(b, ShapeType_Bitmap);
        // A pair needs exactly one bitmap; two bitmaps or none give false.
        if (aBitmap == bBitmap)
            return false;
        const Shape* bitmap = aBitmap ? a : b;
        const Shape* other = aBitmap ? b : a;
        return bitmap->TestFlag(Shape::UsesLink) || other->usedBy == bitmap;
    }
    return false;
}

bool AllOutlinesClosed(Shape* shape)
{
    if (IsType(shape, ShapeType_Group))
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
        {
            if (!AllOutlinesClosed(child))
                return false;
        }
        // An empty group counts as closed, since no child failed.
        return true;
    }
    return shape->GetPath() != nullptr && shape->IsClosed();
}

// Searches nested groups and stops at the first closed child. An empty group gives false, where
// AllOutlinesClosed gives true.
bool AnyOutlineClosed(GroupShape* group)
{
    for (Shape* child : group->Children())
    {
        if (IsType(child, ShapeType_Group))
        {
            if (AnyOutlineClosed(static_cast<GroupShape*>(child)))
                return true;
        }
        else if (child->IsClosed())
            return true;
    }
    return false;
}
