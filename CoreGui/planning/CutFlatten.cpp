// Flattening design shapes into the builder's output entries, the split into
// one entry per sub-layer, the pass adjustments around rasterising, and the
// band-limited path copies of the slicing runners.

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/OutputPath.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathTree.h"
#include "CoreGui/document/ReadAhead.h"
#include "CoreGui/foundation/HeapReserve.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
// Gaps a flattened contour closes between its ends.
constexpr float kCloseTolerance = 0.0001f;

bool IsFillType(qint32 type)
{
    return type == CutType_Fill || type == CutType_OffsetFill;
}

PathVertex BandVertex(const Point2& p)
{
    // Handles carry the full power factor, as on every output path.
    return PathVertex(p, Point2(1.0f, 0.0f), Point2(1.0f, 0.0f), false);
}

// From this many design paths the flattening is spread over threads.
constexpr size_t kSpreadFlatten = 4096;

// About what an output path of a simple shape takes: the object and a
// dozen vertices. The heap is reserved this much per path a stretch ahead.
constexpr size_t kPathBytes = 720;
constexpr size_t kReserveStretch = 32768;

// The design paths the flattening walk meets, in its order: groups are
// entered; arrays are not, their copies are made during the walk.
void CollectDesignPaths(Shape* shape, QList<Shape*>& out)
{
    switch (shape->GetType())
    {
    case ShapeType_Path:
        out.push_back(shape);
        return;
    case ShapeType_Group:
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            CollectDesignPaths(child, out);
        return;
    default:
        return;
    }
}
} // namespace

size_t CutBuilder::PartsFor(size_t count, size_t spreadFrom) const
{
    return spreadParts > 0 ? spreadParts : ThreadFanOut::PartsFor(count, spreadFrom);
}

bool CutBuilder::FlattenAhead(const QList<Shape*>& shapes, const XForm& jobTransform)
{
    DropAhead();
    QList<Shape*> designs;
    designs.reserve(shapes.size());
    for (qsizetype i = 0; i < shapes.size(); ++i)
    {
        ReadShapeAhead(shapes, i);
        if (Shape* shape = shapes.at(i))
            CollectDesignPaths(shape, designs);
    }
    const size_t parts = PartsFor(size_t(designs.size()), kSpreadFlatten);
    if (parts <= 1)
        return false; // made during the walk
    // A worker reads its design paths and makes paths of its own; the
    // walk on this thread files them. The walk's tab refresh comes before
    // each shape is taken: a path whose tabs it moved is made again there.
    const float tolerance = OutputTolerance();
    AppPrefs* prefs = GetAppPrefs();
    m_ahead.resize(size_t(designs.size()));
    // Flattening computes more than it waits on memory: every thread of the
    // shared pool takes blocks in turn, unless the parts are set.
    const size_t count = size_t(designs.size());
    const size_t blocks = spreadParts > 0 ? parts : ThreadFanOut::SharedThreads() * 4;
    ThreadFanOut::RunParts(blocks,
                           [&](size_t block)
                           {
                               const size_t begin = count * block / blocks;
                               const size_t end = count * (block + 1) / blocks;
                               const ScopedThreadPrefs scope(prefs);
                               // The paths of a block share their primitive lists
                               // already, where each was made: the walk's table then
                               // swaps one list of a form for another, and the lists
                               // it drops go where they were made.
                               SharedChains chains;
                               for (size_t i = begin; i < end; ++i)
                               {
                                   if ((i - begin) % kReserveStretch == 0)
                                       ReserveThreadHeap(std::min(end - i, kReserveStretch) * kPathBytes);
                                   // Listed in another order than made in, the
                                   // designs lie far apart in memory.
                                   ReadAhead(designs, qsizetype(i));
                                   Shape* design = designs.at(qsizetype(i));
                                   MadeAhead& made = m_ahead[i];
                                   made.design = design;
                                   made.tabs = design->tabsA;
                                   made.path = MakeOutputPath(design, tolerance, &jobTransform);
                                   if (made.path && !made.path->HasContourBreaks())
                                   {
                                       made.path->CloseOpenEnds(kCloseTolerance, false);
                                       made.whole = true;
                                       made.form = SharedChains::FormOf(made.path->prims.list);
                                       chains.Share(*made.path, made.form);
                                       // The duplicate check asks every entry.
                                       made.path->GetBounds();
                                   }
                               }
                           });
    return true;
}

bool CutBuilder::TakeAhead(Shape* shape, Shape*& collected, bool& whole, quint64& form)
{
    if (m_aheadTaken >= m_ahead.size() || m_ahead[m_aheadTaken].design != shape)
        return false;
    // What filing a path reads, fetched some paths ahead: the paths were
    // made in another pass.
    if (m_aheadTaken + 6 < m_ahead.size())
        if (const PathShape* ahead = m_ahead[m_aheadTaken + 6].path)
        {
            __builtin_prefetch(ahead);
            __builtin_prefetch(&ahead->prims);
        }
    MadeAhead& made = m_ahead[m_aheadTaken++];
    PathShape* path = std::exchange(made.path, nullptr);
    if (made.tabs != shape->tabsA)
    {
        delete path;
        return false;
    }
    if (path)
        path->SetFlag(Shape::TabsAFlag, shape->TestFlag(Shape::TabsAFlag));
    collected = path;
    whole = made.whole;
    form = made.form;
    return true;
}

void CutBuilder::DropAhead()
{
    for (MadeAhead& made : m_ahead)
        delete made.path;
    std::vector<MadeAhead>().swap(m_ahead);
    m_aheadTaken = 0;
}

int AnglePassRepeats(float totalAngle)
{
    // std::round takes halves away from zero.
    long long w = std::llround(std::fabs(double(totalAngle)) / 360.0);
    if (w <= 0)
        return 1;
    int g = 1;
    while (w % 2 == 0)
    {
        w /= 2;
        g *= 2;
    }
    for (;;)
    {
        if (w % 3 == 0)
        {
            w /= 3;
            g *= 3;
        }
        else if (w % 5 == 0)
        {
            w /= 5;
            g *= 5;
        }
        else if (w % 7 == 0)
        {
            w /= 7;
            g *= 7;
        }
        else
            break;
    }
    return g;
}

void CutBuilder::FlattenShapes(Shape* shape, const XForm& jobTransform, Shape* owner)
{
    switch (shape->GetType())
    {
    case ShapeType_Bitmap:
    {
        Shape* copy = shape->Clone();
        copy->parent = nullptr;
        copy->fillOwner = shape->parent;
        copy->SetTransform(shape->GetWorldTransform() * jobTransform);
        AddFlattened(copy, shape);
        return;
    }
    case ShapeType_Group:
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            FlattenShapes(child, jobTransform, shape);
        return;
    case ShapeType_VirtualArray:
        for (Shape* copy : static_cast<ArrayShape*>(shape)->BuildCopies())
        {
            // A generated copy measures itself afresh before it is flattened.
            copy->SetDirty(Shape::ClosedStale | Shape::OutlineStale | Shape::BoundsStale |
                           Shape::ControlBoundsStale | Shape::InverseStale);
            copy->PropagateChange();
            copy->SetDirty(Shape::ClosedStale | Shape::ClosedByPositionStale | Shape::OutlineStale);
            copy->PropagateChange();
            FlattenShapes(copy, jobTransform, owner);
            temporaries.append(copy);
        }
        return;
    default:
        break;
    }

    Shape* collected = nullptr;
    bool whole = false;
    quint64 form = 0;
    if (!TakeAhead(shape, collected, whole, form))
        collected = shape->CollectPaths(OutputTolerance(), jobTransform);
    if (!collected)
        return;
    if (collected->GetType() != ShapeType_Path)
    {
        delete collected;
        return;
    }
    auto* path = static_cast<PathShape*>(collected);
    if (whole)
    {
        path->fillOwner = owner;
        File(path, shape, &form);
        return;
    }
    if (!path->HasContourBreaks())
    {
        path->CloseOpenEnds(kCloseTolerance, false);
        path->fillOwner = owner;
        AddFlattened(path, shape);
        return;
    }

    path->CollectTabs(true, false);
    path->SetAlternateTabs(false, false);
    QList<Shape*> contours;
    path->SplitSubpaths(contours);
    Shape* contourOwner = owner;
    if (shape->GetType() == ShapeType_Text && shape->layer)
    {
        // A text filled "by group" fills its letters together.
        const CutSubLayer& sub = shape->layer->SubLayersConst().first();
        if (sub.type != CutType_Line && sub.scanOpt == 1)
            contourOwner = shape;
    }
    for (Shape* contour : std::as_const(contours))
    {
        auto* piece = static_cast<PathShape*>(contour);
        piece->CloseOpenEnds(kCloseTolerance, false);
        piece->fillOwner = contourOwner;
        AddFlattened(piece, shape);
    }
    delete path;
}

void CutBuilder::AddFlattened(Shape* entry, Shape* source)
{
    File(entry, source, nullptr);
}

void CutBuilder::File(Shape* entry, Shape* source, const quint64* form)
{
    const ShapeType type = entry->GetType();
    if (type != ShapeType_Path && type != ShapeType_Bitmap)
    {
        qDebug() << "Can't add this shape type to flattened paths:" << entry->GetTypeName();
        return;
    }
    CutSetting* design = entry->layer;
    if (!design || !design->doOutput || design->SubLayersConst().first().type == CutType_Tool ||
        entry->CountPrimitives() == 0)
    {
        delete entry;
        return;
    }

    if (type == ShapeType_Path)
    {
        if (form)
            m_chains.Share(*static_cast<PathShape*>(entry), *form);
        else
            m_chains.Share(*static_cast<PathShape*>(entry));
    }
    const qint32 p = design->priority;
    sourceOf.insert(entry, source);
    entry->sequenceIndex = qint32(output.size());
    output.append(entry);

    CutSetting* effective = design->Effective();
    sourceLayers.insert(effective);

    CutSetting* copy = layerCopies.value(p).value(effective->subLayerIndex, nullptr);
    if (!copy)
    {
        copy = new CutSetting(*effective);
        auto* record = new LayerRecord;
        if (const LayerRecord* from = design->layer)
        {
            record->index = from->index;
            record->color = from->color;
            record->kind = from->kind;
            record->flag2 = from->flag2;
            record->name = from->name;
        }
        record->owned = true;
        record->refCount = 1;
        record->refCount2 = 1;
        copy->SetLayer(record);
        copy->priority = p;
        copy->subLayerIndex = design->subLayerIndex;
        copy->name = design->name;
        copy->source = effective;
        layerCopies[p][effective->subLayerIndex] = copy;
        layersUsed.append(copy);
    }
    entry->layer = copy;
}

bool CutBuilder::SplitSubLayers(PathTree& tree)
{
    bool changed = false;
    // A group takes at most the entries of its layer copy's priority: room
    // for that many in its maps saves growing them entry by entry.
    QHash<qint32, qsizetype> entriesOfPriority;
    VisitReadingShapesAhead(output,
                            [&](const Shape* entry)
                            {
                                if (entry && entry->layer)
                                    ++entriesOfPriority[entry->layer->priority];
                            });
    for (qsizetype index = 0; index < output.size(); ++index)
    {
        ReadAhead(output, index);
        Shape* entry = output.at(index);
        if (!entry || !entry->layer)
            continue;
        const ShapeType type = entry->GetType();
        if (type != ShapeType_Path && type != ShapeType_Bitmap)
            continue;

        PathShape* outline = entry->GetPath();
        const bool closed = outline && outline->IsClosedByPosition();
        CutSetting* copy = entry->layer;
        const qint32 p = copy->priority;
        const QList<CutSubLayer> subs = copy->SubLayersConst();
        const qsizetype lastIndex = subs.size() - 1;
        bool used = false;

        // The copy holding only sub-layer s, made when missing.
        auto copyFor = [&](qint32 s)
        {
            CutSetting* made = layerCopies.value(p).value(s, nullptr);
            if (!made)
            {
                made = copy->CopyWithSubLayer(s);
                layerCopies[p][s] = made;
                layersUsed.append(made);
            }
            return made;
        };

        for (qint32 s = 0; s < qint32(subs.size()); ++s)
        {
            const CutSubLayer& sub = subs.at(s);
            if (!sub.suboutput || sub.isCleanup)
                continue;
            if (!closed && IsFillType(sub.type))
                continue;

            Shape* made = nullptr;
            if (!used)
            {
                made = entry;
                // The entry keeps the flattening copy only for sub-layer 0:
                // that copy is trimmed to its first sub-layer in the end, so
                // an entry for a later one needs that one's copy.
                if (s != 0)
                {
                    made->layer = copyFor(s);
                    changed = true;
                }
                used = true;
            }
            else
            {
                made = entry->Clone();
                made->layer = copyFor(s);
                changed = true;
            }
            if (made->GetType() == ShapeType_Path)
            {
                auto* path = static_cast<PathShape*>(made);
                const bool fill = IsFillType(made->layer->SubLayersConst().first().type);
                const quint8 flags = fill ? quint8(path->outputFlags | PathShape::ScanPath)
                                          : quint8(path->outputFlags & ~PathShape::ScanPath);
                changed = changed || flags != path->outputFlags;
                path->outputFlags = flags;
            }

            LayerGroup* group = layerGroups.value(made->layer, nullptr);
            if (!group)
            {
                group = new LayerGroup;
                group->layer = made->layer;
                group->isLastSubLayer = s == lastIndex;
                group->keepsSplitMaps = IsMergedFillType(made->layer->SubLayersConst().first().type);
                if (group->keepsSplitMaps)
                {
                    const qsizetype room = entriesOfPriority.value(p);
                    group->splitFrom.reserve(room);
                    group->splitInto.reserve(room);
                }
                layerGroups.insert(made->layer, group);
                layerGroupOrder.append(group);
            }
            group->entries.append(made);
            if (group->keepsSplitMaps)
            {
                group->splitFrom.insert(made, entry);
                group->splitInto.insert(entry, made);
            }
        }

        if (!used)
        {
            tree.RemoveShape(entry);
            delete entry;
            output[index] = nullptr;
            changed = true;
        }
    }
    return changed;
}

void CutBuilder::TrimImageSubLayers(Protocol* driver)
{
    const bool galvo = driver && driver->IsGalvo();
    for (CutSetting* copy : std::as_const(layersUsed))
    {
        if (copy->SubLayersConst().first().type != CutType_Image || copy->SubLayerCount() < 2)
            continue;
        if (galvo && copy->ditherMode == DitherMode_3DSlice)
            continue;
        copy->SubLayers().resize(1);
    }
}

void CutBuilder::AdjustFillPasses()
{
    for (CutSetting* copy : std::as_const(layersUsed))
    {
        CutSubLayer& sub = copy->SubLayers().first();
        if (sub.type == CutType_Image && copy->ditherMode == DitherMode_3DSlice)
        {
            sub.numPasses = 1;
            continue;
        }
        const qint32 n = sub.numPasses;
        const float a = sub.anglePerPass;
        // Image layers scan their angle passes like fills do.
        if ((sub.type != CutType_Fill && sub.type != CutType_Image) || n <= 1 || a == 0.0f)
            continue;
        // m: the distinct angle passes the rasteriser made; the driver then
        // repeats them n / m times.
        qint32 m = n;
        const float total = float(n) * a;
        if (std::fmod(std::fabs(double(total)), 360.0) < 0.0001)
            m = n / AnglePassRepeats(total);
        // More repeats than passes (angles beyond a full turn) still make one.
        m = std::max(m, 1);
        sub.numPasses = n / m;
    }
}

void CutBuilder::MakeOutputPaths(const QList<Shape*>& shapes, float low, float high, bool alongX,
                                 QList<Shape*>& out)
{
    auto along = [alongX](const Point2& p) { return alongX ? p.x : p.y; };
    for (Shape* shape : shapes)
    {
        if (!shape || shape->GetType() != ShapeType_Path)
            continue;
        auto* path = static_cast<PathShape*>(shape);
        const Rect2& b = shape->GetBounds();
        const float lo = alongX ? b.x : b.y;
        const float hi = alongX ? b.Right() : b.Top();
        if (hi < low || lo >= high)
            continue;
        if (lo >= low && hi < high)
        {
            out.append(shape->Clone());
            continue;
        }

        const XForm world = shape->GetWorldTransform();
        auto* piece = new PathShape;
        piece->CopyBaseFrom(*shape);
        // The clipped vertices are world positions.
        piece->SetTransform(XForm::Identity);
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
        {
            const PathPrim& prim = path->Prim(i);
            Point2 a = world.Map(path->Vertex(prim.start).Pos());
            Point2 e = world.Map(path->Vertex(prim.end).Pos());
            const float ta = along(a);
            const float te = along(e);
            if ((ta < low && te < low) || (ta >= high && te >= high))
                continue;
            auto clip = [&](Point2& end, float tEnd, const Point2& other, float tOther)
            {
                if (tEnd >= low && tEnd < high)
                    return;
                const float bound = tEnd < low ? low : high;
                end = Point2::Lerp(end, other, (bound - tEnd) / (tOther - tEnd));
            };
            const Point2 a0 = a;
            clip(a, ta, e, te);
            clip(e, te, a0, ta);
            if (Point2::IsNear(a, e, 0.0001f))
                continue;
            qint32 from = qint32(piece->VertexCount()) - 1;
            if (from < 0 || !Point2::IsNear(piece->Vertex(from).Pos(), a, 0.0001f))
            {
                piece->verts.Append(BandVertex(a));
                from = qint32(piece->VertexCount()) - 1;
            }
            piece->verts.Append(BandVertex(e));
            piece->prims.Append(PathPrim(PrimType_Line, from, qint32(piece->VertexCount()) - 1));
        }
        if (piece->PrimCount() == 0)
        {
            delete piece;
            continue;
        }
        piece->InvalidateContent();
        piece->InvalidateGeometry();
        out.append(piece);
    }
}

void CutBuilder::MakeOutputPathsOfPlan(float low, float high, bool alongX, QList<Shape*>& out) const
{
    MakeOutputPaths(output, low, high, alongX, out);
}
