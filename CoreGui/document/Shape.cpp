#include "CoreGui/document/Shape.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/settings/CutSetting.h"

#include <QCoreApplication>
#include <QDebug>

#include <array>
#include <atomic>
#include <cstring>
#include <iterator>
#include <utility>

namespace
{
// The shapes alive by the number of marks taken before they were made, in
// a ring: a close counts what it left once the shapes it handed over to be
// freed in the background are gone, without the ones made since.
constexpr quint32 kMarkRing = 64;
std::atomic<quint32> g_marks{0};

// Threads that make or free shapes side by side count them in slots of
// their own, each apart from the others, so that they do not take turns at
// one counter; a count is the slots' sum.
struct alignas(64) LiveSlot
{
    std::array<std::atomic<qint32>, kMarkRing> byMarks{};
};
constexpr unsigned kLiveSlots = 32;
LiveSlot g_liveShapes[kLiveSlots];
std::atomic<unsigned> g_liveSlotsTaken{0};

std::atomic<qint32>& LiveCounter(quint32 madeAfterMarks)
{
    thread_local LiveSlot& slot =
        g_liveShapes[g_liveSlotsTaken.fetch_add(1, std::memory_order_relaxed) % kLiveSlots];
    return slot.byMarks[madeAfterMarks % kMarkRing];
}

qint32 LiveByMarks(quint32 ringIndex)
{
    qint32 live = 0;
    for (const LiveSlot& slot : g_liveShapes)
        live += slot.byMarks[ringIndex].load(std::memory_order_relaxed);
    return live;
}

alignas(64) std::atomic<quint64> g_shapeSerials{0};
std::atomic<quint32> g_layoutRevision{0};
std::atomic<qint64> g_geometryInvalidations{0};
// Links that name a shape, in the whole process.
std::atomic<qint64> g_namingLinks{0};
// This thread frees shapes nothing can reach: no array lists them, no link
// names them or is named by them.
thread_local bool t_freeingUnreachable = false;
// Serials go to each thread in blocks, so that threads making many shapes
// side by side do not take turns at the counter.
constexpr quint64 kSerialBlock = 256;

quint64 NextSerial()
{
    thread_local quint64 next = 0;
    thread_local quint64 end = 0;
    if (next == end)
    {
        next = g_shapeSerials.fetch_add(kSerialBlock, std::memory_order_relaxed) + 1;
        end = next + kSerialBlock;
    }
    return next++;
}

const char* const TypeNames[] = {"Path",     "Ellipse", "Rect",    "Text",  "Polygon", "Star",
                                 "DualStar", "Bitmap",  "BarCode", "Model", "Group",   "VirtualArray"};
} // namespace

Shape::Shape() : serial(NextSerial()), madeAfterMarks(g_marks.load(std::memory_order_relaxed))
{
    LiveCounter(madeAfterMarks).fetch_add(1, std::memory_order_relaxed);
}

Shape::~Shape()
{
    // An array that outlives one of its sources must not keep it listed.
    // (The thread that frees unreachable shapes leaves the arrays' index,
    // which lists none of them, to the window.)
    if (!t_freeingUnreachable)
        ArrayShape::ForgetShape(this);
    // Nor may a text or bitmap keep naming this shape.
    while (ShapeLink* link = linkUsers)
    {
        linkUsers = link->m_next;
        link->m_partner = nullptr;
        link->m_prev = link->m_next = nullptr;
        g_namingLinks.fetch_sub(1, std::memory_order_relaxed);
    }
    LiveCounter(madeAfterMarks).fetch_sub(1, std::memory_order_relaxed);
}

qint64 ShapeLink::NamingCount()
{
    return g_namingLinks.load(std::memory_order_relaxed);
}

void Shape::SetFreeingUnreachable(bool on)
{
    t_freeingUnreachable = on;
}

ShapeLink& ShapeLink::operator=(Shape* partner)
{
    if (partner == m_partner)
        return *this;
    Leave(false);
    if (partner)
    {
        g_namingLinks.fetch_add(1, std::memory_order_relaxed);
        m_partner = partner;
        m_next = partner->linkUsers;
        if (m_next)
            m_next->m_prev = this;
        partner->linkUsers = this;
    }
    return *this;
}

void ShapeLink::Leave(bool userGoes)
{
    Shape* partner = std::exchange(m_partner, nullptr);
    if (!partner)
        return;
    g_namingLinks.fetch_sub(1, std::memory_order_relaxed);
    if (m_prev)
        m_prev->m_next = m_next;
    else
        partner->linkUsers = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
    m_prev = m_next = nullptr;
    if (partner->usedBy != m_user)
        return;
    // Another text on the same path still needs to hear of its changes.
    if (partner->linkUsers)
        partner->usedBy = partner->linkUsers->m_user;
    else if (userGoes)
    {
        partner->usedBy = nullptr;
        partner->SetFlag(Shape::UsedByLink, false);
    }
}

quint64 Shape::LastSerial()
{
    return g_shapeSerials.load(std::memory_order_relaxed);
}

qint32 Shape::LiveShapeCount()
{
    qint32 live = 0;
    for (quint32 k = 0; k < kMarkRing; ++k)
        live += LiveByMarks(k);
    return live;
}

quint32 Shape::MarkShapes()
{
    return g_marks.fetch_add(1);
}

qint32 Shape::ShapesLeftFrom(quint32 mark)
{
    const quint32 marks = g_marks.load();
    qint32 count = LiveShapeCount();
    if (marks - mark >= kMarkRing)
        return count;
    for (quint32 later = mark + 1; later != marks + 1; ++later)
        count -= LiveByMarks(later % kMarkRing);
    return count;
}

quint32 Shape::LayoutRevision()
{
    return g_layoutRevision.load(std::memory_order_relaxed);
}

namespace
{
// Of this thread: the batches open, and whether a change came in one.
thread_local int t_layoutBatches = 0;
thread_local bool t_layoutChanged = false;
} // namespace

void Shape::NoteLayoutChange()
{
    if (t_layoutBatches > 0)
    {
        t_layoutChanged = true;
        return;
    }
    g_layoutRevision.fetch_add(1, std::memory_order_relaxed);
}

Shape::LayoutChangeBatch::LayoutChangeBatch()
{
    ++t_layoutBatches;
}

Shape::LayoutChangeBatch::~LayoutChangeBatch()
{
    if (--t_layoutBatches == 0 && std::exchange(t_layoutChanged, false))
        g_layoutRevision.fetch_add(1, std::memory_order_relaxed);
}

qint64 Shape::GeometryInvalidationCount()
{
    return g_geometryInvalidations.load(std::memory_order_relaxed);
}

PathShape* Shape::PrepareOutlineForTest()
{
    PathShape* outline = GetPath();
    if (!outline || outline == this)
        return outline;
    // Hit tests run on every pointer move: an outline already in place keeps
    // its boxes, and the unchanged shape does not mark its tabs as changed.
    const XForm world = GetWorldTransform();
    if (outline->transform != world)
        outline->SetTransform(world);
    return outline;
}

bool Shape::IntersectsRect(const Rect2& rect, bool force)
{
    PathShape* outline = PrepareOutlineForTest();
    return outline ? outline->IntersectsRect(rect, force) : false;
}

bool Shape::HitTest(const Point2& pt, float tolerance, HitDetails* details, bool force)
{
    PathShape* outline = PrepareOutlineForTest();
    return outline ? outline->HitTest(pt, tolerance, details, force) : false;
}

bool Shape::IsHidden() const
{
    return layer ? layer->hide : false;
}

bool Shape::IsOutput() const
{
    return layer ? layer->doOutput : false;
}

bool Shape::AllHaveSameProperty(const QList<Shape*>& shapes, qint32 id, PropertyKind kind)
{
    const bool isFloat = kind == PropertyKind_Float || kind == PropertyKind_Length;
    QString firstText;
    float lastFloat = 0.0f;
    qint32 firstInt = 0;
    bool started = false;
    for (Shape* shape : shapes)
    {
        if (!shape)
            continue;
        if (isFloat)
        {
            float value = 0.0f;
            shape->GetFloatProperty(id, value);
            // The same number gives the same text: only another one is written out.
            if (started && std::memcmp(&value, &lastFloat, sizeof value) == 0)
                continue;
            const QString text = QString::number(value, 'f', 4);
            if (started && text != firstText)
                return false;
            firstText = text;
            lastFloat = value;
        }
        else
        {
            qint32 value = 0;
            shape->GetIntProperty(id, value);
            if (started && value != firstInt)
                return false;
            firstInt = value;
        }
        started = true;
    }
    return true;
}

QList<bool> Shape::AllHaveSameProperties(const QList<Shape*>& shapes,
                                         const QList<std::pair<qint32, PropertyKind>>& properties)
{
    // Per property as AllHaveSameProperty compares: floats by their text to
    // four decimals (written out only when the number changes), others by value.
    struct Seen
    {
        bool same = true;
        bool started = false;
        QString text;
        float lastFloat = 0.0f;
        qint32 firstInt = 0;
    };
    QList<Seen> seen(properties.size());
    qsizetype open = properties.size();
    for (Shape* shape : shapes)
    {
        if (!shape)
            continue;
        if (open == 0)
            break;
        for (qsizetype k = 0; k < properties.size(); ++k)
        {
            Seen& s = seen[k];
            if (!s.same)
                continue;
            const auto& [id, kind] = properties.at(k);
            if (kind == PropertyKind_Float || kind == PropertyKind_Length)
            {
                float value = 0.0f;
                shape->GetFloatProperty(id, value);
                if (s.started && std::memcmp(&value, &s.lastFloat, sizeof value) == 0)
                    continue;
                const QString text = QString::number(value, 'f', 4);
                if (s.started && text != s.text)
                    s.same = false;
                s.text = text;
                s.lastFloat = value;
            }
            else
            {
                qint32 value = 0;
                shape->GetIntProperty(id, value);
                if (s.started && value != s.firstInt)
                    s.same = false;
                s.firstInt = value;
            }
            s.started = true;
            if (!s.same)
                --open;
        }
    }
    QList<bool> out;
    out.reserve(seen.size());
    for (const Seen& s : std::as_const(seen))
        out.append(s.same);
    return out;
}

qint32 Shape::PropertyCount() const
{
    return 3;
}

bool Shape::GetPropertyInfo(qint32 id, PropertyInfo& info) const
{
    if (id < PropCutOrder || id > PropLocked)
        return false;
    info.id = id;
    if (id != PropLocked && layer && layer->IsTool())
        return false;
    switch (id)
    {
    case PropCutOrder:
        info.name = QCoreApplication::translate("Shape", "Cut Order Priority");
        info.description = QCoreApplication::translate(
            "Shape", "Sets the priority of this shape when used with 'Order by Priority'\nin the Cut "
                     "Optimization settings. Lower values are cut first.");
        info.kind = PropertyKind_Int;
        info.intMinimum = -2000000001;
        info.intMaximum = 2000000000;
        info.intStep = 1;
        break;
    case PropPowerScale:
        info.name = QCoreApplication::translate("Shape", "Power Scale");
        info.description = QCoreApplication::translate(
            "Shape",
            "Scales the power used to cut this shape by this\npercentage between Min Power and Max Power");
        info.kind = PropertyKind_Float;
        info.floatMinimum = -1.0f;
        info.floatMaximum = 100.0f;
        info.floatStep = 1.0f;
        break;
    default:
        info.name = QCoreApplication::translate("Shape", "Locked");
        info.description =
            QCoreApplication::translate("Shape", "Prevents movement or other changes to this shape.");
        info.kind = PropertyKind_Bool;
        info.intMinimum = 0;
        info.intMaximum = 1;
        info.intStep = 1;
        break;
    }
    return true;
}

bool Shape::GetFloatProperty(qint32 id, float& value)
{
    if (id < PropCutOrder || id > PropLocked)
        return false;
    if (id == PropPowerScale)
        value = powerScale * 100.0f;
    return true;
}

bool Shape::GetIntProperty(qint32 id, qint32& value)
{
    if (id < PropCutOrder || id > PropLocked)
        return false;
    if (id == PropCutOrder)
        value = cutOrder;
    else if (id == PropLocked)
        value = IsLocked() ? 1 : 0;
    return true;
}

bool Shape::SetFloatProperty(qint32 id, float value)
{
    if (id < PropCutOrder || id > PropLocked)
        return false;
    if (id == PropPowerScale)
        powerScale = value / 100.0f;
    InvalidateContent();
    SetDirty(BoundsStale);
    return true;
}

bool Shape::SetIntProperty(qint32 id, qint32 value)
{
    if (id < PropCutOrder || id > PropLocked)
        return false;
    if (id == PropCutOrder)
        cutOrder = value;
    else if (id == PropLocked)
        SetFlag(Locked, value != 0);
    InvalidateContent();
    SetDirty(BoundsStale);
    return true;
}

void Shape::InvalidateChildren() {}

void Shape::SetTransform(const XForm& xf)
{
    transform = xf;
    InvalidateGeometry();
}

void Shape::Translate(const Point2& offset)
{
    // A path outside any group moved as a whole keeps what it knew of its
    // outline: its boxes move with it, and whether it is closed stays (that
    // is read from its own lists). Working the boxes out again would cost a
    // big selection's move more than the move itself.
    const bool keep = GetType() == ShapeType_Path && !parent && !TestDirty(BoundsStale | ControlBoundsStale);
    const quint8 closedKnown = quint8(~dirty & (ClosedStale | ClosedByPositionStale));
    transform.Translate(offset);
    InvalidateGeometry();
    if (!keep)
        return;
    bounds.x += offset.x;
    bounds.y += offset.y;
    controlBounds.x += offset.x;
    controlBounds.y += offset.y;
    SetDirty(quint8(BoundsStale | ControlBoundsStale | closedKnown), false);
}

void Shape::MarkTabsDirty()
{
    SetFlag(TabsDirty);
    // What marks the tabs may have changed the layer, which the groups
    // around the shape keep an answer about.
    if (parent)
        parent->ForgetMemberLayers();
    // A reader's worker leaves the window's layers alone: its shapes mark
    // their layers as they join the document (UpdateLayerRefs).
    if (layer && !ThreadHasOwnDocument())
        layer->tabsDirty = true;
}

void Shape::ClearTabsDirty()
{
    SetFlag(TabsDirty, false);
    if (parent)
        parent->ForgetMemberLayers();
    if (layer && !ThreadHasOwnDocument())
        layer->tabsDirty = false;
}

bool Shape::CanHaveTabs() const
{
    return true;
}

bool Shape::IsFillable()
{
    return false;
}

qint32 Shape::VariableTextMode() const
{
    return 0;
}

void Shape::PropagateChange()
{
    if (ownerArray)
        ownerArray->InvalidateGeometry();
    // A user that is already stale has been told; this also ends any
    // ping-pong between two linked shapes.
    if (TestFlag(UsedByLink) && usedBy && !usedBy->TestDirty(OutlineStale))
    {
        usedBy->InvalidateContent();
        usedBy->InvalidateGeometry();
    }
}

XForm Shape::GetWorldTransform() const
{
    if (!parent)
        return transform;
    return transform * parent->GetWorldTransform();
}

const Rect2& Shape::GetBounds()
{
    if (TestDirty(BoundsStale | ControlBoundsStale))
    {
        UpdateBounds();
        SetDirty(BoundsStale | ControlBoundsStale, false);
    }
    return bounds;
}

const Rect2& Shape::GetControlBounds()
{
    GetBounds();
    return controlBounds;
}

const XForm& Shape::GetInverseTransform()
{
    if (TestDirty(InverseStale))
        UpdateInverseTransform();
    return inverse;
}

void Shape::UpdateInverseTransform()
{
    inverse = transform.Inverted();
    SetDirty(InverseStale, false);
}

void Shape::InvalidateGeometry()
{
    g_geometryInvalidations.fetch_add(1, std::memory_order_relaxed);
    SetDirty(ClosedStale | ClosedByPositionStale | BoundsStale | ControlBoundsStale | InverseStale);
    // A group's children mark their own tabs below, each of them (a group
    // marks only those on its layer, a subset).
    if (GetType() != ShapeType_Group)
        MarkTabsDirty();
    InvalidateChildren();
    PropagateChange();
}

void Shape::InvalidateContent()
{
    SetDirty(ClosedStale | ClosedByPositionStale | OutlineStale);
    MarkTabsDirty();
    PropagateChange();
}

void Shape::MarkNewShapeChanged()
{
    // Counted as the two changes; no document's layout has changed yet.
    changeCount += 2;
    dirty = quint8(dirty | ClosedStale | ClosedByPositionStale | BoundsStale | ControlBoundsStale | InverseStale |
                   OutlineStale);
    SetFlag(TabsDirty);
}

void Shape::CopyBaseFrom(const Shape& source)
{
    transform = source.transform;
    inverse = source.inverse;
    constexpr quint8 copiedDirty = BoundsStale | ControlBoundsStale | InverseStale;
    dirty = quint8((dirty & ~copiedDirty) | (source.dirty & copiedDirty));
    bounds = source.bounds;
    controlBounds = source.controlBounds;

    constexpr quint8 copiedFlags = Locked | TabsAFlag | TabsBFlag;
    flags = quint8((flags & ~copiedFlags) | (source.flags & copiedFlags));

    layer = source.layer;
    sourceGroup = source.sourceGroup;
    fillOwner = source.fillOwner;
    sequenceIndex = source.sequenceIndex;
    sortKey = source.sortKey;
    loadIndex = source.loadIndex;
    cutOrder = source.cutOrder;
    powerScale = source.powerScale;
    colorGroup = source.colorGroup;
    tabsA = source.tabsA;
    tabsB = source.tabsB;
}

void Shape::UpdateLayerRefs(qint32 delta)
{
    if (GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(this)->Children())
            child->UpdateLayerRefs(delta);
        return;
    }
    AddLayerRefs(layer, delta);
}

void Shape::AddLayerRefs(CutSetting* layer, qint32 delta)
{
    if (!layer)
        return;
    // A shape that joins a layer changes where its neighbours' tabs go.
    if (delta > 0)
        layer->tabsDirty = true;
    const qint32 before = layer->refCount;
    layer->refCount += delta;
    if (layer->refCount < 0 && DebugLogEnabled)
        qDebug("Cut RefCount < 0");
    // The count went down to none on the way.
    if (delta < 0 && before > 0 && layer->refCount <= 0)
        layer->priority = -1;
    if (LayerRecord* record = layer->layer)
    {
        record->refCount += delta;
        if (record->refCount < 0 && DebugLogEnabled)
            qDebug("Layer RefCount < 0");
    }
}

LayerRecord* Shape::GetCutSettingRecord() const
{
    return layer ? layer->layer : nullptr;
}

qint32 Shape::GetLayerPriority() const
{
    return layer->priority;
}

QString Shape::GetTypeName() const
{
    return TypeName(GetType());
}

QString Shape::TypeName(qint32 type)
{
    return QString::fromLatin1(TypeNameText(type));
}

const char* Shape::TypeNameText(qint32 type)
{
    if (type < 0 || type >= qint32(std::size(TypeNames)))
        return "";
    return TypeNames[type];
}

qint32 Shape::CountPrimitives()
{
    if (GetType() == ShapeType_Group)
    {
        qint32 total = 0;
        for (Shape* child : static_cast<GroupShape*>(this)->Children())
            total += child->CountPrimitives();
        return total;
    }
    const PathShape* outline = GetPath();
    return outline ? qint32(outline->PrimCount()) : 0;
}
