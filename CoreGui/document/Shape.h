#pragma once

#include "CoreGui/document/ShapeHit.h"
#include "CoreGui/foundation/MinList.h"
#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/XForm.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <utility>

class CutSetting;
struct LayerRecord;
class PathShape;
class GroupShape;
class ArrayShape;
class Shape;

// Values are stored in project files; keep them.
enum ShapeType : qint32
{
    ShapeType_Path = 0,
    ShapeType_Ellipse = 1,
    ShapeType_Rect = 2,
    ShapeType_Text = 3,
    ShapeType_Polygon = 4,
    ShapeType_Star = 5,
    ShapeType_DualStar = 6,
    ShapeType_Bitmap = 7,
    ShapeType_BarCode = 8,
    ShapeType_Model = 9,
    ShapeType_Group = 10,
    ShapeType_VirtualArray = 11,
};

enum PropertyKind : qint32
{
    PropertyKind_Bool = 0,
    PropertyKind_Int = 1,
    PropertyKind_Float = 2,
    PropertyKind_Length = 3, // a float in millimetres, shown in display units
};

// Description of one editable shape property. Bool and Int use the int
// range fields, Float and Length the float ones. A minimum one below the
// usable range lets editors show "multi" for mixed selections.
struct PropertyInfo
{
    qint32 id = -1;
    QString name;
    QString description;
    PropertyKind kind = PropertyKind_Bool;
    qint32 intMinimum = 0;
    qint32 intMaximum = 0;
    qint32 intStep = 0;
    float floatMinimum = 0.0f;
    float floatMaximum = 0.0f;
    float floatStep = 0.0f;
};

// The field of a text or bitmap that names the shape it follows or is
// masked by. The named shape keeps a list of the links that name it, so
// that whichever of the two goes first, the other is left pointing at
// nothing: many texts may follow one path, many bitmaps share one mask.
class ShapeLink
{
public:
    explicit ShapeLink(Shape* user) : m_user(user) {}
    ~ShapeLink() { Leave(true); }
    ShapeLink(const ShapeLink&) = delete;
    // Names the same shape as `other`; the user stays this link's own.
    ShapeLink& operator=(const ShapeLink& other) { return *this = other.m_partner; }
    ShapeLink& operator=(Shape* partner);

    Shape* get() const { return m_partner; }
    // Links that name a shape, in the whole process.
    static qint64 NamingCount();
    operator Shape*() const { return m_partner; }
    Shape* operator->() const { return m_partner; }

private:
    friend class Shape;
    // Leaves the partner's list. A partner whose used-by shape was this
    // link's user names one of its remaining users instead; when none is
    // left and the user goes, it names none.
    void Leave(bool userGoes);

    Shape* m_user;
    Shape* m_partner = nullptr;
    ShapeLink* m_prev = nullptr;
    ShapeLink* m_next = nullptr;
};

// Told (copy, source) after every Shape::Clone, for callers that map sources
// to their copies.
class CloneCallback
{
public:
    virtual ~CloneCallback() = default;
    virtual void ShapeCloned(Shape* copy, const Shape* source) = 0;
};

// Abstract base of every document object. Caches (closed state, outline,
// bounds, inverse) are filled on read and driven by the `dirty` bits, so a
// shape is used by one thread at a time. All pointers are non-owning.
class Shape : public MinNode
{
public:
    // `dirty` bits
    static constexpr quint8 ClosedValue = 0x01;
    static constexpr quint8 ClosedStale = 0x02;
    static constexpr quint8 ClosedByPositionValue = 0x04;
    static constexpr quint8 ClosedByPositionStale = 0x08;
    static constexpr quint8 OutlineStale = 0x10;
    static constexpr quint8 BoundsStale = 0x20;
    static constexpr quint8 ControlBoundsStale = 0x40;
    static constexpr quint8 InverseStale = 0x80;

    // `flags` bits
    static constexpr quint8 Selected = 0x01;
    static constexpr quint8 Locked = 0x02;
    static constexpr quint8 UsedByLink = 0x04;
    static constexpr quint8 UsesLink = 0x08;
    static constexpr quint8 TabsAFlag = 0x10;
    static constexpr quint8 TabsDirty = 0x20;
    static constexpr quint8 TabModeB = 0x40;
    static constexpr quint8 TabsBFlag = 0x80;

    // Base property ids; every class numbers its own from FirstClassProperty.
    static constexpr qint32 PropCutOrder = 0;
    static constexpr qint32 PropPowerScale = 1;
    static constexpr qint32 PropLocked = 2;
    static constexpr qint32 FirstClassProperty = 3;

    Shape();
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    // --- virtual operations ---
    ~Shape() override;
    virtual ShapeType GetType() const = 0;
    // The outline, owned by the shape; a path gives itself, containers null.
    virtual PathShape* GetPath() = 0;
    virtual bool IsClosed() = 0;
    // A new shape of the same class; the caller owns it.
    virtual Shape* Clone(CloneCallback* callback = nullptr) const = 0;
    // Recomputes the boxes whose stale bit is set; the caller clears the bits.
    virtual void UpdateBounds() = 0;
    // Unites the shape's bounds, mapped through `extra`, into `box`; when
    // `started` is false the box is replaced and `started` set.
    virtual void AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                                  bool includeNonFrame) = 0;
    virtual bool IntersectsRect(const Rect2& rect, bool force);
    virtual bool HitTest(const Point2& pt, float tolerance, HitDetails* details, bool force);
    virtual void CollectSnapPoints(const Point2& pt, float range, SnapList& out, qint32 mask) = 0;
    virtual bool IsHidden() const;
    virtual bool IsOutput() const;
    virtual qint32 PropertyCount() const;
    virtual bool GetPropertyInfo(qint32 id, PropertyInfo& info) const;
    virtual bool GetFloatProperty(qint32 id, float& value);
    virtual bool GetIntProperty(qint32 id, qint32& value);
    virtual bool SetFloatProperty(qint32 id, float value);
    virtual bool SetIntProperty(qint32 id, qint32 value);
    // True when every listed shape has the same value of property `id`
    // (numbers compared to four decimals); an empty list agrees.
    static bool AllHaveSameProperty(const QList<Shape*>& shapes, qint32 id, PropertyKind kind);
    // AllHaveSameProperty of each (id, kind), from one walk over the shapes.
    static QList<bool> AllHaveSameProperties(const QList<Shape*>& shapes,
                                             const QList<std::pair<qint32, PropertyKind>>& properties);
    virtual void InvalidateChildren();
    virtual void SetTransform(const XForm& xf);
    virtual void Translate(const Point2& offset);
    virtual void MarkTabsDirty();
    virtual void ClearTabsDirty();
    virtual bool CanHaveTabs() const;
    virtual bool IsFillable();
    virtual void PropagateChange();
    // The variable-text mode ("Eval") of a text or bar code; 0, no variable
    // text, for every other shape.
    virtual qint32 VariableTextMode() const;

    // --- non-virtual ---
    // Local transform, then each ancestor group's, up to the top.
    XForm GetWorldTransform() const;
    const Rect2& GetBounds();
    const Rect2& GetControlBounds();
    const XForm& GetInverseTransform();
    void UpdateInverseTransform();
    // Marks closed state, bounds and inverse stale (not the outline) and
    // passes the change on.
    void InvalidateGeometry();
    // Marks closed state and outline stale and passes the change on.
    void InvalidateContent();
    // What both of these mark on a shape nothing knows of yet (no document,
    // group, array, link or layer list holds it), so that a worker may make
    // it: its layer and the layout hear of it as it joins the document.
    void MarkNewShapeChanged();
    void CopyBaseFrom(const Shape& source);
    // Use counts of the layer and its record; groups pass it to children.
    void UpdateLayerRefs(qint32 delta);
    // The same for `delta` shapes that are not groups on `layer` at once.
    static void AddLayerRefs(CutSetting* layer, qint32 delta);
    LayerRecord* GetCutSettingRecord() const;
    // Only for shapes with a layer.
    qint32 GetLayerPriority() const;
    QString GetTypeName() const;
    static QString TypeName(qint32 type);
    // The same as Latin-1 text; empty for an unknown type.
    static const char* TypeNameText(qint32 type);
    qint32 CountPrimitives();
    // The flattened world outline whose edges docking examines; a bar code
    // stands as its bounding rectangle. The caller owns it (OutputPath.cpp).
    static PathShape* GetEdgeOutline(Shape* shape, float tolerance);

    // --- output collection (ShapeList.cpp) ---
    // A new shape tree owned by the caller, in world coordinates followed by
    // `extra`: groups become new groups of their collected children,
    // virtual arrays a group of their collected copies, any other shape its
    // output path (OutputPath.h). Null for a shape without an outline.
    Shape* CollectPaths(float tolerance, const XForm& extra = XForm::Identity);
    // Appends the shape's output paths to `out`, one per contour; groups are
    // entered and bitmaps give nothing. The caller owns the paths.
    void CollectClosedSubpaths(QList<Shape*>& out, float tolerance, const XForm& extra = XForm::Identity);

    // --- tabs (ShapeTabs.cpp) ---
    // The list and manual flag in force: B while tabModeB is set, else A.
    QList<Point2>& ActiveTabs() { return TestFlag(TabModeB) ? tabsB : tabsA; }
    quint8 ActiveTabsFlagBit() const { return TestFlag(TabModeB) ? TabsBFlag : TabsAFlag; }
    bool ActiveTabsManual() const { return TestFlag(ActiveTabsFlagBit()); }
    // Always adds to tabsA; setManual sets the active manual flag.
    void AppendTab(const Point2& point, bool setManual);
    // Removes every point of the active list exactly equal to `point`.
    void RemoveTab(const Point2& point, bool setManual);
    void ClearTabs();
    void SetTabs(QList<Point2> tabs, bool manual);
    void SetTabMode(bool automatic);
    // Refits the tabs when they or the layer's tab settings changed and
    // returns a copy of list A (documentList) or of the list in force.
    QList<Point2> CollectTabs(bool documentList, bool force);
    // Automatic placement for every shape on this shape's layer.
    void AutoPlaceTabs();
    void SetAlternateTabs(bool on, bool copy);

    // Outline operations of the tab code. SnapToOutline moves the local
    // point p onto the nearest primitive of the shape's outline closer than
    // `tolerance` (world mm); a line also takes 7.5 % beyond each end.
    static bool SnapToOutline(Shape* shape, Point2& p, float tolerance);
    // Keeps the tabs of list A that still lie on the outline, snapped onto
    // it, when they are marked as changed.
    static void PruneTabs(Shape* shape, bool exact, float tolerance);

    bool TestDirty(quint8 bits) const { return (dirty & bits) != 0; }
    void SetDirty(quint8 bits, bool on = true)
    {
        if (on && (bits & GeometryBits))
        {
            ++changeCount;
            if ((bits & ~dirty & (BoundsStale | ControlBoundsStale)) != 0)
                NoteLayoutChange();
        }
        dirty = on ? quint8(dirty | bits) : quint8(dirty & ~bits);
    }
    // Views keep what they drew of a shape while its serial and change
    // count stay: the count grows with every change of its geometry, and
    // the serial tells a shape from an earlier one at the same address.
    quint64 Serial() const { return serial; }
    // No shape of the process has a higher serial (each thread takes its
    // serials in blocks, so this is the end of the last block given).
    static quint64 LastSerial();
    quint32 ChangeCount() const { return changeCount; }
    // Grows whenever the bounds of a shape whose bounds were up to date go
    // stale and whenever shapes join or leave a document or a group: a view
    // that indexed shapes by their bounds rebuilds its index when it moved.
    static quint32 LayoutRevision();
    static void NoteLayoutChange();
    // While one lives, this thread's layout changes count once, when the
    // last ends: an edit of many shapes moves the revision once, and its
    // walk does not wait on every single count. Nothing that reads the
    // revision may run inside.
    class LayoutChangeBatch
    {
    public:
        LayoutChangeBatch();
        ~LayoutChangeBatch();
        LayoutChangeBatch(const LayoutChangeBatch&) = delete;
        LayoutChangeBatch& operator=(const LayoutChangeBatch&) = delete;
    };
    bool TestFlag(quint8 bits) const { return (flags & bits) != 0; }
    void SetFlag(quint8 bits, bool on = true) { flags = on ? quint8(flags | bits) : quint8(flags & ~bits); }
    bool IsLocked() const { return TestFlag(Locked); }
    bool IsSelected() const { return TestFlag(Selected); }

    // Shapes alive in the process; zero once every document is closed.
    static qint32 LiveShapeCount();
    // Tells the shapes made so far from those made later: returns the mark
    // that ShapesLeftFrom takes.
    static quint32 MarkShapes();
    // The shapes alive that were made before `mark` was taken (made before
    // one of the last 63 marks; an older mark counts every shape alive).
    static qint32 ShapesLeftFrom(quint32 mark);
    // For the thread that frees shapes nothing can reach any more (see
    // ShapeDisposal): their destructors leave the arrays' index alone.
    static void SetFreeingUnreachable(bool on);
    // Geometry invalidations of all shapes so far: what a deep document costs
    // the reader and the editing operations, counted instead of timed.
    static qint64 GeometryInvalidationCount();

private:
    static constexpr quint8 GeometryBits =
        ClosedStale | ClosedByPositionStale | OutlineStale | BoundsStale | ControlBoundsStale;

public:
    // --- fields ---
    // In the order walks over many shapes read them, 64 bytes at a time
    // (ShapeLines in ShapeList.h): with the list links, what nearly every
    // walk asks of a shape; then its boxes; then its placement; the rest.
    CutSetting* layer = nullptr;
    GroupShape* parent = nullptr;
    ArrayShape* ownerArray = nullptr;

private:
    quint64 serial = 0;

public:
    quint8 dirty =
        ClosedStale | ClosedByPositionStale | OutlineStale | BoundsStale | ControlBoundsStale | InverseStale;
    quint8 flags = TabsAFlag | TabsDirty | TabsBFlag;
    bool hiddenSource = false;

private:
    quint32 changeCount = 0;

public:
    Rect2 bounds;
    Rect2 controlBounds;
    Shape* usedBy = nullptr;
    // The links of every text and bitmap that names this shape (ShapeLink).
    ShapeLink* linkUsers = nullptr;
    qint32 loadIndex = -1;
    qint32 cutOrder = 0;
    float powerScale = 1.0f;
    // Working fields of the cut planner on its output copies: the position
    // in its output list, the ordering key of its planner passes, and the
    // shape whose members are filled together (not owned).
    qint32 sequenceIndex = 0;
    XForm transform;
    XForm inverse;
    GroupShape* sourceGroup = nullptr;
    Shape* fillOwner = nullptr;
    QList<Point2> tabsA;
    QList<Point2> tabsB;
    qint32 sortKey = 0;
    // Serial number given by the SVG export, written as the element id.
    qint32 shapeId = 0;
    // The importers' colour group plus 1 while a file is read; 0 otherwise.
    qint32 colorGroup = 0;

private:
    // The marks (MarkShapes) taken before this shape was made.
    quint32 madeAfterMarks = 0;

public:
    // The outline for geometric tests in world coordinates: a separate
    // outline is handed this shape's world transform first.
    PathShape* PrepareOutlineForTest();
};
