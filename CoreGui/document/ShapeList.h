#pragma once

#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/XForm.h"

#include <QList>
#include <QObject>
#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class Shape;

// An ordered list of shape pointers. A non-owning list (kind 0, the
// selection) mirrors membership in each shape's `selected` bit and must be
// cleared while its shapes live; an owning list (kind 1) deletes the shapes
// that leave it through Remove or Clear.
class ShapeList
{
public:
    static constexpr qint32 NonOwning = 0;
    static constexpr qint32 Owning = 1;

    explicit ShapeList(qint32 listKind = NonOwning);
    ~ShapeList();
    ShapeList(const ShapeList&) = delete;
    ShapeList& operator=(const ShapeList&) = delete;

    // False for null or a shape already listed.
    bool Add(Shape* shape);
    // False unless 0 <= index <= size; sets `selected` whatever the kind.
    bool InsertAt(qint32 index, Shape* shape);
    // False when absent; an owning list deletes the shape.
    bool Remove(Shape* shape);
    // Never deletes; clears `selected` whatever the kind.
    bool RemoveAt(qint32 index);
    // Puts `newShape` in `oldShape`'s place, moving the `selected` bit over.
    void Replace(Shape* oldShape, Shape* newShape);
    void Clear();
    // Clear, then every non-null shape of `other`, in order.
    void Assign(const QList<Shape*>& other);
    void Assign(const ShapeList& other) { Assign(other.shapes); }
    // Assign, told the union of the shapes' bounds (what GetShapeListBounds
    // gives for them now) by a caller that knows it: Bounds has it at once.
    void Assign(const QList<Shape*>& other, const Rect2& knownBounds);
    // Unites every member's contribution (include-non-frame false).
    void AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput) const;

    // The union of the members' world bounds, as GetShapeListBounds gives
    // it, kept while neither the list nor any shape's bounds changed: the
    // handlers of one selection change all ask for it.
    Rect2 Bounds() const;
    // The same when it is kept already (nothing to work out): true with the
    // union in `bounds`, false otherwise.
    bool BoundsIfKnown(Rect2& bounds) const;

    qint32 Kind() const { return kind; }
    qint32 Count() const { return qint32(shapes.size()); }
    bool IsEmpty() const { return shapes.isEmpty(); }
    bool Contains(const Shape* shape) const;
    Shape* At(qint32 index) const { return shapes.at(index); }
    const QList<Shape*>& Shapes() const { return shapes; }
    QList<Shape*>::const_iterator begin() const { return shapes.cbegin(); }
    QList<Shape*>::const_iterator end() const { return shapes.cend(); }

private:
    void Release(Shape* shape);

    QList<Shape*> shapes;
    qint32 kind = NonOwning;
    // Grows with every change of the list.
    quint64 revision = 0;
    struct KnownBounds
    {
        quint64 revision = ~quint64(0);
        quint32 layout = 0;
        Rect2 box;
    };
    mutable KnownBounds known;
};

// One value of an editable shape property, as the properties panel holds it.
struct PropertyValue
{
    PropertyKind kind = PropertyKind_Int;
    qint32 intValue = 0;     // Bool and Int
    float floatValue = 0.0f; // Float and Length
};

// Whether every listed shape (and everything inside listed groups) holds
// `value` for property `id`; the panel shows "multi" otherwise. Floats
// compare exactly and a NaN never matches; groups have only the base ids.
bool PropertyValueIsCommon(qint32 id, const PropertyValue& value, const ShapeList& shapes);

// The 64-byte lines of a shape, by what they hold (Shape keeps its fields
// in this order): the list links, kind, layer, parent, owning array, serial,
// flags and what is stale; the bounds, control bounds and used-by link; the
// transform and its inverse.
constexpr unsigned ShapeLinks = 1u;
constexpr unsigned ShapeBoxes = 2u;
constexpr unsigned ShapePlace = 4u;

// A walk over a big list of shapes (select all, an import) on this thread:
// each shape is asked for from memory a few places ahead, so that the walk
// waits on memory bandwidth rather than on each shape in turn, and on no
// other thread. `lines` names the lines of a shape the visit reads.
// How far ahead such a walk asks, and the asking itself for one shape (null
// is passed over), for walks over lists of other kinds.
constexpr qsizetype ShapesAhead = 40;
inline void AskForShape(const Shape* shape, unsigned lines)
{
    if (const char* at = reinterpret_cast<const char*>(shape))
        for (unsigned line = 0; line < 8; ++line)
            if (lines & (1u << line))
                __builtin_prefetch(at + 64 * line);
}

template <typename Visit> void VisitShapesAhead(const QList<Shape*>& shapes, unsigned lines, Visit&& visit)
{
    const qsizetype n = shapes.size();
    Shape* const* at = shapes.constData();
    for (qsizetype i = 0; i < n; ++i)
    {
        if (i + ShapesAhead < n)
            AskForShape(at[i + ShapesAhead], lines);
        visit(at[i]);
    }
}

// The shapes a walk has met, by serial: finding those it meets twice costs
// a bit per shape made so far, not a hashed entry per shape met.
class SeenShapes
{
public:
    // True when the shape was not met before (and is now).
    bool Insert(const Shape* shape)
    {
        const quint64 serial = shape->Serial();
        const size_t word = size_t(serial / 64);
        if (word >= bits.size())
            bits.resize(std::max(word + 1, size_t(Shape::LastSerial() / 64 + 1)), 0);
        const quint64 bit = quint64(1) << (serial % 64);
        if (bits[word] & bit)
            return false;
        bits[word] |= bit;
        return true;
    }

private:
    std::vector<quint64> bits;
};

// Union of the world bounds of the non-null shapes; (0, 0, 0, 0) when none.
Rect2 GetShapeListBounds(const QList<Shape*>& shapes);
Rect2 GetShapeListBounds(const ShapeList& shapes);
// Brings the bounds of every listed shape up to date, as GetBounds would.
// Many stale paths (a big selection just reshaped) are worked out on the
// fan-out's threads, each reading its own paths and keeping the boxes apart,
// and the boxes go into the paths on this thread.
void UpdateShapeBounds(const QList<Shape*>& shapes);

// Brings the bounds of a big list of shapes up to date as UpdateShapeBounds
// does, a slice at a time between the window's events, then calls `done`:
// the window is held a slice long, not for the whole list. A short list is
// done at once, `done` called before the constructor returns. Whoever makes
// one keeps the listed shapes alive while it lives; its end drops what is
// left (those shapes work their bounds out when asked). Window thread only.
class ShapeBoundsCatchUp
{
public:
    ShapeBoundsCatchUp(const QList<Shape*>& shapes, std::function<void()> done);
    ~ShapeBoundsCatchUp();
    ShapeBoundsCatchUp(const ShapeBoundsCatchUp&) = delete;
    ShapeBoundsCatchUp& operator=(const ShapeBoundsCatchUp&) = delete;

    bool Pending() const { return m_next < m_shapes.size(); }
    // What is left, now.
    void Finish();
    // Whether any is still working; every one's rest, now (before a walk
    // that reads many bounds).
    static bool AnyPending();
    static void FinishAll();

private:
    void Slice();
    void Schedule();
    void Done();

    QList<Shape*> m_shapes;
    qsizetype m_next = 0;
    std::function<void()> m_done;
    std::unique_ptr<QObject> m_context;
};
// The union of the shapes' bounds into `bounds`; false (bounds untouched)
// when the list holds no shape.
bool ShapeListBounds(Rect2& bounds, const QList<Shape*>& shapes);

// Depth-first walk over a chain of sibling shapes, groups before their
// children when asked to step into them.
class ShapeIterator
{
public:
    explicit ShapeIterator(Shape* first) : current(first) {}

    Shape* Current() const { return current; }
    // True while there is a current shape.
    bool Next(bool intoGroups);

private:
    Shape* current = nullptr;
    QList<Shape*> pending; // siblings to resume after a group's children
};

// Appends each shape, replacing groups by their contents, recursively.
void AppendShapesUngrouped(QList<Shape*>& out, const QList<Shape*>& shapes);
