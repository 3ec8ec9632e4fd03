/*
 * Undoable changes to where shapes lie and how large they are: moves, rotations, shears, scales,
 * mirrored copies, whole transforms, baked paths and 3D models. A step built from a full list of
 * shapes makes its change in its constructor, mostly through its own Redo; the two collector steps
 * start empty and change a shape as it is added. Steps that skip shapes keep records just for
 * those they changed, and Undo pairs records with shapes by counting, so the skip test must answer
 * alike in both directions. Listeners hear of a change through LaserEvent, sent after the shapes
 * are written.
 */
#include "CoreGui/undo/UndoTransformSteps.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/ModelShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTextSteps.h"

#include <QCoreApplication>
#include <QSet>
#include <QTime>

#include <cmath>

namespace
{
// Returned by reference so that SetClock can replace it. While it is empty, Now reads the time of
// day.
UndoMoveShapes::Clock& MoveClock()
{
    static UndoMoveShapes::Clock clock;
    return clock;
}

bool IsBoundText(const Shape* shape)
{
    return shape->GetType() == ShapeType_Text && shape->TestFlag(Shape::UsesLink);
}

// Locked shapes and texts bound to a path keep their transforms.
bool LockRuleSkips(const Shape* shape)
{
    return shape->IsLocked() || IsBoundText(shape);
}

// The order of the two events is the caller's choice: the move steps send the tool refresh first,
// the steps that change a transform about a centre send it last.
void Send(int first, int second)
{
    LaserEvent::Send(first);
    LaserEvent::Send(second);
}

// The ellipse, rectangle, polygon, star and dual star keep their half sizes
// as the doubled "Width" and "Height" properties.
bool IsSizedShape(const Shape* shape)
{
    const ShapeType type = shape->GetType();
    return type == ShapeType_Ellipse || type == ShapeType_Rect || type == ShapeType_Polygon ||
           type == ShapeType_Star || type == ShapeType_DualStar;
}

// The zeros stand if the shape does not fill in a value. A "Width" of 10 gives a half width of 5;
// SetHalfSizes doubles it again.
QPair<float, float> HalfSizes(Shape* shape)
{
    float width = 0.0f;
    float height = 0.0f;
    shape->GetFloatProperty(Shape::FirstClassProperty, width);
    shape->GetFloatProperty(Shape::FirstClassProperty + 1, height);
    return {width * 0.5f, height * 0.5f};
}

void SetHalfSizes(Shape* shape, float halfWidth, float halfHeight)
{
    shape->SetFloatProperty(Shape::FirstClassProperty, halfWidth * 2.0f);
    shape->SetFloatProperty(Shape::FirstClassProperty + 1, halfHeight * 2.0f);
}

// The shape's own sizes changed: its outline and what depends on it.
void InvalidateOutline(Shape* shape)
{
    // A text caches its geometry and its outline separately, so it needs its own invalidation
    // instead of the general one.
    if (auto* text = dynamic_cast<TextShape*>(shape))
        InvalidateTextShape(text);
    else
        shape->InvalidateContent();
}

// Within 0.1 rad of 0 or of a half turn the shape's axes stay its own.
bool StandsUpright(float rotation)
{
    // Tells which scale factor belongs to which side of a shape: 0 and 3.1416 are upright, while
    // at 1.5708, a quarter turn, width and height change places.
    return std::fabs(rotation) < 0.1f || std::fabs(rotation) > 3.14f;
}

// m, then `change` about `centre`: T(-centre), change, T(centre).
XForm ChangedAbout(XForm m, const XForm& change, const Point2& centre)
{
    // The product applies m first and the change after it. With the centre at x = 10 and a
    // doubling in x, a shape at x = 12 goes to 2, then 4, then 14.
    m.Translate(-centre);
    m = m * change;
    m.Translate(centre);
    return m;
}

XForm RotationBy(float radians)
{
    XForm r;
    r.Rotate(radians);
    return r;
}

// The index counts changed shapes, not places in the step's list. The tabs were collected at the
// changed transform, so this has to run before the old transform is put back. A shape whose tabs
// are no longer manual, or that has none now, is left alone.
void RestoreManualTabs(Shape* shape, const QList<QList<Point2>>& tabsAfter, qsizetype i)
{
    if (i < tabsAfter.size() && shape->ActiveTabsManual() && !shape->CollectTabs(false, false).isEmpty())
        shape->SetTabs(tabsAfter.at(i), true);
}
} // namespace

// --- UndoMoveShapes ---

void UndoMoveShapes::SetClock(Clock clock)
{
    // Affects steps made from now on; a step reads the clock once, when it is built.
    MoveClock() = std::move(clock);
}

qint32 UndoMoveShapes::Now()
{
    // Without a clock, this gives milliseconds since midnight, which start again at 0 each day;
    // MergeWith has to cope with that. An invalid time counts as 0.
    if (MoveClock())
        return MoveClock()();
    const QTime now = QTime::currentTime();
    return now.isValid() ? now.msecsSinceStartOfDay() : 0;
}

UndoMoveShapes::UndoMoveShapes(const QList<Shape*>& shapes, const Point2& delta)
    : m_shapes(shapes), m_delta(delta), m_time(Now())
{
    UndoMoveShapesBy(m_shapes, m_delta);
}

UndoMoveShapes::UndoMoveShapes(Shape* shape, const Point2& delta)
    : UndoMoveShapes(QList<Shape*>{shape}, delta)
{
}

// Records a move that has already happened. Moving here too would shift the shape twice: a move of
// 5 would end at 10.
UndoMoveShapes::UndoMoveShapes(Shape* shape, const Point2& delta, AlreadyMade)
    : m_shapes{shape}, m_delta(delta), m_time(Now())
{
}

// The caller owns the step returned.
UndoMoveShapes* UndoMoveShapes::Made(Shape* shape, const Point2& delta)
{
    return new UndoMoveShapes(shape, delta, AlreadyMade());
}

UndoMoveShapes::~UndoMoveShapes() = default;

void UndoMoveShapes::Undo()
{
    // No old positions are kept; the opposite delta takes the shapes back, which is why merging
    // two moves needs no more than the sum of their deltas.
    UndoMoveShapesBy(m_shapes, -m_delta);
}

void UndoMoveShapes::Redo()
{
    UndoMoveShapesBy(m_shapes, m_delta);
}

// On true, this step stands for both moves, and undoing it takes the shapes back to where they
// were before the previous one. It keeps its own time, so a long run of moves goes on merging as
// long as no gap between two neighbours exceeds 300.
bool UndoMoveShapes::MergeWith(UndoNode* previous)
{
    if (!previous || previous->GetTypeId() != UndoType_MoveShapes)
        return false;
    // The type id checked above is what permits this cast.
    auto* before = static_cast<UndoMoveShapes*>(previous);
    // A signed difference: across midnight it is negative and still passes.
    const qint32 elapsed = qint32(quint32(m_time) - quint32(before->m_time));
    // A gap of exactly 300 still merges, 301 does not.
    if (elapsed > 300 || m_shapes.size() != before->m_shapes.size())
        return false;
    // Moves of the same selection list its shapes in the same order; any
    // other order is looked up in a set, not list by list.
    if (m_shapes != before->m_shapes)
    {
        // The sizes are equal by now, so with no shape listed twice, finding these shapes among
        // the earlier ones proves both selections the same.
        const QSet<Shape*> earlier(before->m_shapes.cbegin(), before->m_shapes.cend());
        for (Shape* shape : std::as_const(m_shapes))
            if (!earlier.contains(shape))
                return false;
    }
    // An earlier move of (2, 0) and this one of (3, 1) leave (5, 1).
    m_delta += before->m_delta;
    return true;
}

// --- UndoMoveShapesEach ---

UndoMoveShapesEach::UndoMoveShapesEach(const QString& name, qsizetype expected) : m_name(name)
{
    // The expected count just reserves room; more shapes may follow.
    m_shapes.reserve(expected);
    m_deltas.reserve(expected);
}

UndoMoveShapesEach::~UndoMoveShapesEach() = default;

// Moves the shape at once and sends no event itself, so that a long run of calls can be followed
// by a single SendEvents. A shape added twice takes both deltas, and Undo takes both back.
void UndoMoveShapesEach::Add(Shape* shape, const Point2& delta)
{
    m_shapes.append(shape);
    m_deltas.append(delta);
    const Shape::LayoutChangeBatch batch;
    UndoMoveShapeBy(shape, delta);
}

// Turns a collection of exactly one shape into a plain move step, which can merge with its
// neighbours. The shape is not moved again, and the lists are emptied so that this step no longer
// undoes the same move. Returns null for no shapes or several; otherwise the caller owns the
// result.
UndoMoveShapes* UndoMoveShapesEach::TakeOnly()
{
    if (m_shapes.size() != 1)
        return nullptr;
    UndoMoveShapes* step = UndoMoveShapes::Made(m_shapes.first(), m_deltas.first());
    m_shapes.clear();
    m_deltas.clear();
    return step;
}

void UndoMoveShapesEach::SendEvents()
{
    Send(LaserEvent_ToolRefresh, LaserEvent_DocumentModified);
}

void UndoMoveShapesEach::Undo()
{
    {
        // The inner block ends the batch before the events go out, so listeners do not run inside
        // it.
        const Shape::LayoutChangeBatch batch;
        const qsizetype n = m_shapes.size();
        for (qsizetype i = n - 1; i >= 0; --i)
        {
            // The walk runs downwards, so the shape coming up has the lower index. The last
            // ShapesAhead turns have nothing left to ask for.
            if (i >= ShapesAhead)
                AskForShape(m_shapes.at(i - ShapesAhead), ShapeLinks | ShapeBoxes | ShapePlace);
            UndoMoveShapeBy(m_shapes.at(i), -m_deltas.at(i));
        }
    }
    SendEvents();
}

void UndoMoveShapesEach::Redo()
{
    {
        const Shape::LayoutChangeBatch batch;
        const qsizetype n = m_shapes.size();
        for (qsizetype i = 0; i < n; ++i)
        {
            if (i + ShapesAhead < n)
                AskForShape(m_shapes.at(i + ShapesAhead), ShapeLinks | ShapeBoxes | ShapePlace);
            UndoMoveShapeBy(m_shapes.at(i), m_deltas.at(i));
        }
    }
    SendEvents();
}

// --- UndoRotateShapes, UndoShearShapes ---

UndoChangeAboutCentre::UndoChangeAboutCentre(const QList<Shape*>& shapes, const XForm& change,
                                             const Point2& centre, bool keepTabs, int firstEvent)
    : m_change(change), m_centre(centre), m_shapes(shapes), m_keepTabs(keepTabs), m_firstEvent(firstEvent)
{
}

UndoChangeAboutCentre::~UndoChangeAboutCentre() = default;

// Starts the records afresh, because a redo saves the transforms the shapes have now.
void UndoChangeAboutCentre::Redo()
{
    m_saved.clear();
    m_tabsAfter.clear();
    for (Shape* shape : std::as_const(m_shapes))
    {
        // A skipped shape gets no record. With A, a locked B and C, the saved transforms are A's
        // at 0 and C's at 1.
        if (LockRuleSkips(shape))
            continue;
        m_saved.append(shape->transform);
        // Tabs are collected after this call, as they lie on the changed shape.
        shape->SetTransform(ChangedAbout(shape->transform, m_change, m_centre));
        if (m_keepTabs)
            m_tabsAfter.append(shape->CollectTabs(false, false));
    }
    Send(m_firstEvent, LaserEvent_ToolRefresh);
}

void UndoChangeAboutCentre::Undo()
{
    // Counts records, not shapes, and so moves on just for shapes that pass the skip test Redo
    // used.
    qsizetype i = 0;
    for (Shape* shape : std::as_const(m_shapes))
    {
        if (LockRuleSkips(shape) || i >= m_saved.size())
            continue;
        // Tabs first, transform second: the tabs belong to the changed transform. Both use the
        // same index, which goes up with the second.
        if (m_keepTabs)
            RestoreManualTabs(shape, m_tabsAfter, i);
        shape->SetTransform(m_saved.at(i++));
    }
    // With the records gone, a further Undo would change no shape; Redo fills them again.
    m_saved.clear();
    m_tabsAfter.clear();
    Send(m_firstEvent, LaserEvent_ToolRefresh);
}

UndoRotateShapes::UndoRotateShapes(const QList<Shape*>& shapes, float angle, const Point2& centre)
    : UndoChangeAboutCentre(shapes, RotationBy(angle), centre, false, LaserEvent_DocumentModified)
{
    // The base constructor just stores its arguments, so the change is made here.
    Redo();
}

// The diagonal stays 1 and the two shear factors fill the cross terms. Unlike a rotation, a shear
// keeps the tabs it collects, so that Undo can restore manual ones.
UndoShearShapes::UndoShearShapes(const QList<Shape*>& shapes, const Point2& shear, const Point2& centre)
    : UndoChangeAboutCentre(shapes, XForm(1.0f, shear.y, shear.x, 1.0f, 0.0f, 0.0f), centre, true,
                            LaserEvent_SelectionEdited)
{
    Redo();
}

// --- UndoScaleShapes ---

UndoScaleShapes::UndoScaleShapes(const QList<Shape*>& shapes, const Point2& scale, const Point2& origin)
    : m_scale(scale), m_origin(origin), m_shapes(shapes),
      m_mirrorX(scale.x == -1.0f && std::fabs(scale.y) == 1.0f),
      m_mirrorY(std::fabs(scale.x) == 1.0f && scale.y == -1.0f), m_mirror(m_mirrorX || m_mirrorY)
{
    // The flags are set before this runs: (-1, 1) is a mirror in x, (1, -1) one in y, while (-1,
    // 2) is an ordinary scale.
    Redo();
}

UndoScaleShapes::UndoScaleShapes(Shape* shape, const Point2& scale, const Point2& origin)
    : UndoScaleShapes(QList<Shape*>{shape}, scale, origin)
{
}

UndoScaleShapes::~UndoScaleShapes() = default;

bool UndoScaleShapes::Uniform() const
{
    // A scale of (2, 2) is uniform. (-1, -1) has equal factors too but counts as a mirror, so it
    // is not.
    return !m_mirror && std::fabs(m_scale.x - m_scale.y) < 1e-6f;
}

// Unlike a rotation or shear, a uniform scale is allowed for a text bound to a path, since it can
// go into the text's height.
bool UndoScaleShapes::Skips(const Shape* shape, bool uniform) const
{
    return shape->IsLocked() || (IsBoundText(shape) && !uniform);
}

void UndoScaleShapes::Redo()
{
    // Cleared here and not in Undo, which still needs the sources to flip the arrays back.
    m_mirroredSources.clear();
    m_records.clear();
    const bool uniform = Uniform();
    for (Shape* shape : std::as_const(m_shapes))
    {
        if (Skips(shape, uniform))
            continue;
        // Gathers the flipped sources of each array, so that FlipArrays can tell whether the whole
        // array was mirrored. Being a set, it counts a shape listed twice once.
        if (m_mirror && shape->ownerArray)
            m_mirroredSources[shape->ownerArray].insert(shape);
        m_records.append(ScaleShape(shape, m_scale, m_origin, uniform));
    }
    if (m_mirror)
        FlipArrays();
    Send(LaserEvent_SelectionEdited, LaserEvent_ToolRefresh);
}

// Puts the scale into the shape's own sizes where they can express it, else into its transform.
// Sized shapes qualify when the scale is uniform or they stand at quarter turns; texts when it is
// uniform and they have no backup path. The record says which way was taken, and UnscaleShape
// relies on it. Locks are tested by the callers.
UndoScaleRecord UndoScaleShapes::ScaleShape(Shape* shape, const Point2& scale, const Point2& origin, bool uniform)
{
    const float sx = scale.x;
    const float sy = scale.y;
    UndoScaleRecord record;
    const XForm m = shape->transform;
    record.saved = m;
    const ShapeType type = shape->GetType();
    if (IsSizedShape(shape) || type == ShapeType_Text)
    {
        float rotation = 0.0f;
        float shear = 0.0f;
        Point2 translation;
        Point2 factors;
        m.Decompose(rotation, translation, factors, shear);
        // Upright means a whole number of quarter turns, from either side.
        const double degrees = double(rotation) * 57.29578;
        // At any other angle, uneven factors would skew the shape, which a width and a height
        // cannot express. The tolerance absorbs float rounding: a quarter turn comes out near
        // 90.000003 degrees and passes.
        const bool axisAligned =
            std::fabs(shear) < 1e-5f && std::fabs(degrees - 90.0 * std::round(degrees / 90.0)) < 1e-5;
        const bool upright = StandsUpright(rotation);
        if (IsSizedShape(shape) && (uniform || axisAligned))
        {
            record.size = HalfSizes(shape);
            // At a quarter turn the shape's width lies along y, so the factors swap. Half sizes
            // (5, 2) scaled by (2, 1) become (10, 2) upright but (5, 4) at a quarter turn. Signs
            // are dropped, as a size cannot be negative; the transform takes them below.
            const float fw = upright ? std::fabs(sx) : std::fabs(sy);
            const float fh = upright ? std::fabs(sy) : std::fabs(sx);
            SetHalfSizes(shape, record.size.first * fw, record.size.second * fh);
            record.resized = true;
        }
        else if (auto* text = dynamic_cast<TextShape*>(shape); text && uniform && !text->HasBackupPath)
        {
            const float f = upright ? sy : sx;
            // For a text, the pair holds the factor and the old height, not two half sizes;
            // UnscaleShape reads it that way.
            record.size = {f, text->H};
            text->H *= std::fabs(f);
            // The handle point is in the text's own measure, so it has to grow with the height or
            // the curve would change shape.
            if (text->Bend)
            {
                text->BendPX *= f;
                text->BendPY *= f;
            }
            record.resized = true;
        }
        if (record.resized)
            InvalidateOutline(shape);
    }

    XForm next = m;
    if (!record.resized)
    {
        next = ChangedAbout(m, XForm(sx, 0.0f, 0.0f, sy, 0.0f, 0.0f), origin);
    }
    else
    {
        // The sizes already took the factor, so the matrix must not take it again; just the
        // position is scaled about the origin. At x = 30 with the origin at 10, a factor of 2
        // gives 50 and a factor of -1 gives -10.
        next.dx = (m.dx - origin.x) * sx + origin.x;
        next.dy = (m.dy - origin.y) * sy + origin.y;
        // The sizes lost their sign, so a negative factor mirrors the shape by negating the terms
        // that make up its x.
        if (sx < 0.0f)
        {
            next.m11 = -next.m11;
            next.m21 = -next.m21;
        }
        if (sy < 0.0f)
        {
            next.m12 = -next.m12;
            next.m22 = -next.m22;
        }
    }
    shape->SetTransform(next);
    // Collected once the new transform is in place, for UnscaleShape to put back.
    record.tabsAfter = shape->CollectTabs(false, false);
    return record;
}

// Reverses ScaleShape from its record, for a shape still in the state that call left. Sends no
// events.
void UndoScaleShapes::UnscaleShape(Shape* shape, const UndoScaleRecord& record)
{
    if (record.resized)
    {
        const QPair<float, float>& size = record.size;
        if (auto* text = dynamic_cast<TextShape*>(shape))
        {
            // The height comes back from the stored value, not by division, so it returns exactly.
            text->H = size.second;
            // The handle point is divided by the factor, which a factor of 0 does not allow.
            if (text->Bend && size.first != 0.0f)
            {
                text->BendPX /= size.first;
                text->BendPY /= size.first;
            }
        }
        else
        {
            SetHalfSizes(shape, size.first, size.second);
        }
        InvalidateOutline(shape);
    }
    // As for rotations and shears, the tabs go back before the transform does.
    if (shape->ActiveTabsManual() && !shape->CollectTabs(false, false).isEmpty())
        shape->SetTabs(record.tabsAfter, true);
    shape->SetTransform(record.saved);
}

void UndoScaleShapes::Undo()
{
    // Worked out from the stored scale, so Skips gets the same argument as in Redo and the records
    // stay paired with their shapes.
    const bool uniform = Uniform();
    qsizetype i = 0;
    for (Shape* shape : std::as_const(m_shapes))
    {
        if (Skips(shape, uniform) || i >= m_records.size())
            continue;
        UnscaleShape(shape, m_records.at(i));
        ++i;
    }
    // The sources gathered by Redo are still there, and a second flip cancels the first.
    if (m_mirror)
        FlipArrays();
    m_records.clear();
    Send(LaserEvent_SelectionEdited, LaserEvent_ToolRefresh);
}

// For a shape already scaled by ScaleShape: the private constructor takes over the record instead
// of scaling again. If the rules skip the shape, no record is kept and Undo leaves it alone. The
// caller owns the step.
UndoScaleShapes* UndoScaleShapes::Made(Shape* shape, const Point2& scale, const Point2& origin,
                                       const UndoScaleRecord& record)
{
    auto* step = new UndoScaleShapes(shape, scale, origin, record);
    return step;
}

UndoScaleShapes::UndoScaleShapes(Shape* shape, const Point2& scale, const Point2& origin,
                                 const UndoScaleRecord& record)
    : m_scale(scale), m_origin(origin), m_shapes{shape},
      m_mirrorX(scale.x == -1.0f && std::fabs(scale.y) == 1.0f),
      m_mirrorY(std::fabs(scale.x) == 1.0f && scale.y == -1.0f), m_mirror(m_mirrorX || m_mirrorY)
{
    // What the scale made, recorded as Redo would have recorded it.
    if (!Skips(shape, Uniform()))
        m_records.append(record);
}

// Toggles directions and negates shifts, so running it twice restores the grid: a row shift of 3
// becomes -3, then 3 again. Both Redo and Undo can therefore call it.
void UndoScaleShapes::FlipArrays()
{
    for (auto it = m_mirroredSources.cbegin(); it != m_mirroredSources.cend(); ++it)
    {
        ArrayShape* array = it.key();
        // Only a flip of every source mirrors the layout.
        if (array->GetSources().size() != it.value().size())
            continue;
        GridArray& grid = array->grid;
        if (m_mirrorX)
        {
            grid.colReverseDir = !grid.colReverseDir;
            grid.rowShift = -grid.rowShift;
        }
        else
        {
            grid.rowReverseDir = !grid.rowReverseDir;
            grid.colShift = -grid.colShift;
        }
        // The grid fields are written directly, so the array has to be told that its copies are
        // out of date.
        array->needsRegeneration = true;
        array->InvalidateGeometry();
    }
}

// --- UndoScaleEachShape ---

UndoScaleEachShape::UndoScaleEachShape(const QString& name, qsizetype expected) : m_name(name)
{
    m_entries.reserve(expected);
}

UndoScaleEachShape::~UndoScaleEachShape() = default;

// Serves both Add and Redo. The skip rule is tested anew each time and its answer kept, so Undo
// touches exactly the shapes that the last run scaled.
void UndoScaleEachShape::Apply(Entry& entry)
{
    // The rules of an UndoScaleShapes of the shape alone (never a mirror).
    const bool uniform = std::fabs(entry.scale.x - entry.scale.y) < 1e-6f;
    entry.applied = !(entry.shape->IsLocked() || (IsBoundText(entry.shape) && !uniform));
    if (entry.applied)
        entry.record = UndoScaleShapes::ScaleShape(entry.shape, entry.scale, entry.origin, uniform);
}

namespace
{
// A path outside any group whose boxes are known: its boxes follow from its
// own transform and lists alone.
bool BoxesKnown(const Shape* shape)
{
    return shape->GetType() == ShapeType_Path && !shape->parent &&
           !shape->TestDirty(Shape::BoundsStale | Shape::ControlBoundsStale);
}
} // namespace

// Saves working out a path's boxes at each undo and redo by keeping those of the other side of the
// step. Undo keeps the boxes of the scaled path; the next Redo puts them back and keeps those of
// the unscaled path for the Undo after it. The state has to be read before the change runs, since
// that alters the transform and the boxes.
template <typename Change>
void UndoScaleEachShape::ChangeKeepingBoxes(Entry& entry, float tolerance, Change&& change)
{
    Shape* shape = entry.shape;
    const bool known = BoxesKnown(shape);
    const XForm was = shape->transform;
    const Rect2 bounds = shape->bounds;
    const Rect2 controlBounds = shape->controlBounds;
    change();
    // The kept boxes count just for the same tolerance and exactly the same transform; otherwise
    // the path is left to have them worked out again.
    if (entry.otherKnown && shape->GetType() == ShapeType_Path && !shape->parent &&
        entry.otherTolerance == tolerance && shape->transform == entry.otherTransform)
    {
        shape->bounds = entry.otherBounds;
        shape->controlBounds = entry.otherControlBounds;
        shape->SetDirty(Shape::BoundsStale | Shape::ControlBoundsStale, false);
    }
    // Overwritten last, after the kept boxes had their chance to be used.
    entry.otherKnown = known;
    entry.otherTolerance = tolerance;
    entry.otherTransform = was;
    entry.otherBounds = bounds;
    entry.otherControlBounds = controlBounds;
}

void UndoScaleEachShape::Add(Shape* shape, const Point2& scale, const Point2& origin)
{
    Entry entry;
    entry.shape = shape;
    entry.scale = scale;
    entry.origin = origin;
    // The boxes it had are not kept: a path moved as a whole shifted its
    // boxes, which need not be those worked out again at that transform.
    Apply(entry);
    m_entries.append(std::move(entry));
}

// As in UndoMoveShapesEach, a single entry becomes a plain step without scaling again. The entry
// is a reference into the list, so the new step must be built before the list is cleared.
UndoScaleShapes* UndoScaleEachShape::TakeOnly()
{
    if (m_entries.size() != 1)
        return nullptr;
    const Entry& entry = m_entries.first();
    UndoScaleShapes* step = UndoScaleShapes::Made(entry.shape, entry.scale, entry.origin, entry.record);
    m_entries.clear();
    return step;
}

void UndoScaleEachShape::SendEvents()
{
    Send(LaserEvent_SelectionEdited, LaserEvent_ToolRefresh);
}

void UndoScaleEachShape::Undo()
{
    // Drops a catch-up still at work from an earlier call before the shapes change under it.
    m_catchUp.reset();
    const float tolerance = OutputTolerance();
    QList<Shape*> shapes;
    shapes.reserve(m_entries.size());
    // Backwards, so that a shape added twice returns through its states in the right order.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i)
    {
        Entry& entry = m_entries[i];
        if (entry.applied)
            ChangeKeepingBoxes(entry, tolerance,
                               [&] { UndoScaleShapes::UnscaleShape(entry.shape, entry.record); });
        shapes.append(entry.shape);
    }
    // No events are sent here: the catch-up sends them when the boxes are known.
    Settle(shapes);
}

void UndoScaleEachShape::Redo()
{
    m_catchUp.reset();
    const float tolerance = OutputTolerance();
    QList<Shape*> shapes;
    shapes.reserve(m_entries.size());
    for (Entry& entry : m_entries)
    {
        ChangeKeepingBoxes(entry, tolerance, [&] { Apply(entry); });
        shapes.append(entry.shape);
    }
    // Unlike Undo, this brings the boxes up to date at once, so the events can follow directly.
    UpdateShapeBounds(shapes);
    SendEvents();
}

// For use after a run of Add calls, which send no events themselves.
void UndoScaleEachShape::Settle()
{
    QList<Shape*> shapes;
    shapes.reserve(m_entries.size());
    for (const Entry& entry : std::as_const(m_entries))
        shapes.append(entry.shape);
    Settle(shapes);
}

void UndoScaleEachShape::Settle(const QList<Shape*>& shapes)
{
    // The boxes of a big selection just reshaped are worked out a slice at
    // a time, so that the window goes on taking events; it hears of the
    // change once they are known.
    m_catchUp.reset();
    // The old catch-up is reset first because a plain assignment would build the new one while the
    // old still existed. The callback captures nothing, so it holds no pointer to this step.
    m_catchUp = std::make_unique<ShapeBoundsCatchUp>(shapes, [] { SendEvents(); });
}

// --- UndoMirrorShapes ---

UndoMirrorShapes::UndoMirrorShapes(const QList<Shape*>& shapes, const XForm& mirror)
{
    // Null entries are passed over, and the originals stay as they are; the step works on clones.
    for (Shape* shape : shapes)
    {
        if (!shape)
            continue;
        Shape* copy = shape->Clone(nullptr);
        // The mirror is applied after the copy's own transform, so it has to carry the position of
        // its axis in document coordinates.
        copy->SetTransform(copy->transform * mirror);
        m_copies.append(copy);
    }
    Redo();
}

UndoMirrorShapes::~UndoMirrorShapes()
{
    // The step owns the copies just while they are out of the project. Deleting them while they
    // are in it would leave the project with dangling pointers.
    if (m_copiesOut)
        qDeleteAll(m_copies);
}

void UndoMirrorShapes::Undo()
{
    if (Project* doc = GetCurrentProject())
        for (Shape* copy : std::as_const(m_copies))
            doc->RemoveShape(copy, true);
    // The copies are kept alive for Redo, which appends the same objects again; this flag hands
    // them to the destructor meanwhile.
    m_copiesOut = true;
    LaserEvent::Send(LaserEvent_DocumentModified);
}

void UndoMirrorShapes::Redo()
{
    if (Project* doc = GetCurrentProject())
        for (Shape* copy : std::as_const(m_copies))
            doc->AppendShape(copy, true);
    m_copiesOut = false;
    LaserEvent::Send(LaserEvent_DocumentModified);
}

// --- UndoSetShapePositions ---

UndoSetShapePositions::UndoSetShapePositions(const QList<Shape*>& shapes, const QList<Point2>& deltas)
    : m_shapes(shapes), m_deltas(deltas)
{
    Apply(1.0f);
}

UndoSetShapePositions::~UndoSetShapePositions() = default;

// A sign of 1 moves the shapes by their deltas and -1 takes them back: (4, -2) becomes (-4, 2).
void UndoSetShapePositions::Apply(float sign)
{
    {
        // Shapes in any order: each is asked for a few places ahead.
        const Shape::LayoutChangeBatch batch;
        // If one list is longer, its surplus is ignored.
        const qsizetype n = qMin(m_shapes.size(), m_deltas.size());
        for (qsizetype i = 0; i < n; ++i)
        {
            if (i + ShapesAhead < n)
                AskForShape(m_shapes.at(i + ShapesAhead), ShapeLinks | ShapeBoxes | ShapePlace);
            if (m_shapes.at(i))
                m_shapes.at(i)->Translate(m_deltas.at(i) * sign);
        }
    }
    Send(LaserEvent_ToolRefresh, LaserEvent_DocumentModified);
}

// --- UndoSetShapeTransforms ---

UndoSetShapeTransforms::UndoSetShapeTransforms(const QList<Shape*>& shapes, const QList<XForm>& transforms,
                                               const QString& name)
    : m_shapes(shapes), m_new(transforms),
      m_name(name.isEmpty() ? QStringLiteral("Set shape positions") : name)
{
    // A null shape gets a placeholder, so that old transforms and shapes keep the same indexes.
    // This has to come before Redo, which overwrites the transforms.
    for (Shape* shape : std::as_const(m_shapes))
        m_old.append(shape ? shape->transform : XForm());
    Redo();
}

UndoSetShapeTransforms::~UndoSetShapeTransforms() = default;

void UndoSetShapeTransforms::Undo()
{
    UndoApplyShapeTransforms(m_shapes, m_old);
    Send(LaserEvent_ToolRefresh, LaserEvent_DocumentModified);
}

void UndoSetShapeTransforms::Redo()
{
    UndoApplyShapeTransforms(m_shapes, m_new);
    Send(LaserEvent_ToolRefresh, LaserEvent_DocumentModified);
}

// --- UndoBakeTransform ---

UndoBakeTransform::UndoBakeTransform(PathShape* path)
    : m_path(path), m_transform(path ? path->transform : XForm()), m_active(path && !m_transform.IsIdentity())
{
    // A null path or an identity transform leaves nothing to bake; the step then stays inert, and
    // Undo and Redo return at once.
    if (!m_active)
        return;
    // Copied before Redo, because baking moves the transform into the vertices.
    m_savedVerts = m_path->verts;
    Redo();
}

UndoBakeTransform::~UndoBakeTransform() = default;

QString UndoBakeTransform::GetName() const
{
    return QCoreApplication::translate("UndoBakeTransform", "Bake transform",
                                       "undo name for 'Bake vertex transforms'");
}

void UndoBakeTransform::Undo()
{
    if (!m_active)
        return;
    // Vertices and transform have to go back together: either one alone would show the path with
    // the transform applied twice or not at all.
    m_path->verts = m_savedVerts;
    m_path->InvalidateContent();
    m_path->SetTransform(m_transform);
    LaserEvent::Send(LaserEvent_DocumentModified);
}

void UndoBakeTransform::Redo()
{
    if (!m_active)
        return;
    m_path->BakeTransform(0);
    LaserEvent::Send(LaserEvent_DocumentModified);
}

// --- UndoRotateModel, UndoScaleModel ---

UndoModelTransform::UndoModelTransform(ModelShape* model, float x, float y, float z)
    : m_values{x, y, z}, m_model(model)
{
}

UndoModelTransform::~UndoModelTransform() = default;

void UndoModelTransform::Redo()
{
    if (m_model)
    {
        // Saved at each Redo, so Undo returns to the transform the model had just before. A null
        // model still sends the events.
        m_saved = m_model->GetModelTransform();
        XForm3D t = m_saved;
        Change(t);
        m_model->SetModelTransform(t);
    }
    Send(LaserEvent_DocumentModified, LaserEvent_ToolRefresh);
}

void UndoModelTransform::Undo()
{
    // Restores the saved transform instead of inverting the change, so even a scale by 0 can be
    // undone.
    if (m_model)
        m_model->SetModelTransform(m_saved);
    Send(LaserEvent_DocumentModified, LaserEvent_ToolRefresh);
}

UndoRotateModel::UndoRotateModel(ModelShape* model, float ax, float ay, float az)
    : UndoModelTransform(model, ax, ay, az)
{
    // Called here and not in the base constructor, where Change would not yet reach this class's
    // version.
    Redo();
}

void UndoRotateModel::Change(XForm3D& transform) const
{
    transform.RotateEuler(m_values[0], m_values[1], m_values[2]);
}

UndoScaleModel::UndoScaleModel(ModelShape* model, float sx, float sy, float sz)
    : UndoModelTransform(model, sx, sy, sz)
{
    Redo();
}

void UndoScaleModel::Change(XForm3D& transform) const
{
    transform.Scale(m_values[0], m_values[1], m_values[2]);
}
