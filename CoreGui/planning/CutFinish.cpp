// Finishing the ordered output paths: kerf offsets with their start points
// and orientation, lead-ins and lead-outs, overlap removal, tabs with
// perforation and dot mode, the cylinder-correction warp, layer repeats on
// galvo devices and the subdivision of long segments for fast pausing.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/ProjectOptions.h"
#include "CoreGui/document/ReadAhead.h"
#include "CoreGui/document/ShapeOffsetter.h"
#include "CoreGui/geometry/CylinderMapping.h"
#include "CoreGui/geometry/PositionMap.h"
#include "CoreGui/geometry/TabCutter.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/planning/OverlapRemover.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
PathShape* AsPath(Shape* shape)
{
    return shape && shape->GetType() == ShapeType_Path ? static_cast<PathShape*>(shape) : nullptr;
}

// The first sub-layer speaks for the whole entry. Taking it needs a list that is not empty, which
// FitLayersToDevice upholds by leaving at least one sub-layer in each copy.
const CutSubLayer* SubLayerOf(const Shape* shape)
{
    return shape && shape->layer ? &shape->layer->SubLayersConst().first() : nullptr;
}

// A vector path: not a scan result, on a layer that cuts lines.
PathShape* AsLineEntry(Shape* shape)
{
    PathShape* path = AsPath(shape);
    const CutSubLayer* sub = SubLayerOf(shape);
    if (!path || !sub || (path->outputFlags & PathShape::ScanPath))
        return nullptr;
    if (sub->type == CutType_Image || sub->type == CutType_Fill || sub->type == CutType_OffsetFill)
        return nullptr;
    return path;
}

// The outline changed: closed tests, bounds and the inverse are recomputed.
void MarkChanged(PathShape& path)
{
    // Both calls are needed after vertices or primitives are edited in place, since the path
    // caches what it derives from them and would go on answering from the old outline.
    path.InvalidateContent();
    path.InvalidateGeometry();
}

// Splits primitive `index` of the path at the world point `at`: the new
// vertex goes in front of the primitive's end vertex and a new primitive of
// the same type runs from it to the old end. Returns the new primitive's
// index.
qint32 SplitPrimitive(PathShape& path, qint32 index, const Point2& at)
{
    // Taken by value, because the insertion below renumbers the stored primitive while the old end
    // is still needed as the insertion index.
    const PathPrim old = path.Prim(index);
    // Starting from a copy of the start vertex lets the new one inherit everything but its
    // position.
    PathVertex v = path.Vertex(old.start);
    // Vertices are stored in the path's own coordinates, so the world point goes back through the
    // inverse unless the two systems coincide.
    v.SetPos(path.GetWorldTransform().IsIdentity() ? at : path.GetInverseTransform().Map(at));
    const qint32 inserted = old.end;
    path.InsertVertex(v, inserted);
    // Vertex and primitive lists can be shared between paths. They are detached before the direct
    // writes below, which would otherwise show up in other paths too.
    path.verts.DetachFromPool();
    path.prims.DetachFromPool();
    PathPrim& shortened = path.prims.list[index];
    const qint32 end = shortened.end; // shifted by the insertion
    shortened.end = inserted;
    path.prims.list.insert(index + 1, PathPrim(old.type, inserted, end));
    return index + 1;
}

QString Label(const char* text)
{
    return QCoreApplication::translate("CutBuilder", text);
}
} // namespace

// limit works both ways: on entry it is the greatest distance accepted, on success the distance
// found. Each primitive is measured as the straight chord between its end vertices, in world
// coordinates. When nothing lies strictly nearer than limit, the result is false and all the
// outputs keep the caller's values.
bool FindNearestOnPath(const Point2& point, PathShape* path, qint32& primitive, float& t, float& limit,
                       Point2& found)
{
    if (!path || path->PrimCount() == 0)
        return false;
    const XForm w = path->GetWorldTransform();
    bool any = false;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const PathPrim& p = path->Prim(i);
        const Point2 a = w.Map(path->Vertex(p.start).Pos());
        const Point2 b = w.Map(path->Vertex(p.end).Pos());
        const Point2 ab = b - a;
        const float len2 = ab.LengthSquared();
        // Written as a negated comparison so that a NaN length is skipped along with a zero one;
        // the division below needs a positive value.
        if (!(len2 > 0.0f))
            continue;
        // The fraction along the chord where the perpendicular from the point lands. For a chord
        // from (0,0) to (10,0) and the point (4,3) it is 0.4, giving the foot (4,0) at distance 3.
        // A foot beyond either end does not count for that chord.
        const float s = ((point.x - a.x) * ab.x + (point.y - a.y) * ab.y) / len2;
        if (s < 0.0f || s > 1.0f)
            continue;
        const Point2 on = a + ab * s;
        const float d = (point - on).Length();
        if (d < limit)
        {
            limit = d;
            primitive = qint32(i);
            t = s;
            found = on;
            any = true;
        }
    }
    return any;
}

// The driver's own device wins over the current one. Callers still test the result for null.
DeviceRecord* CutBuilder::DeviceOf(Protocol* driver)
{
    return driver && driver->device ? driver->device : GetCurrentDevice();
}

// The order matters: overlaps are sought among the offset outlines, tabs are cut into what
// remains, and the warp bends the finished pieces. A cancel during the tabs sets cancelled and
// leaves the remaining steps undone, with the output already partly changed.
void CutBuilder::FinishOutputPaths(Protocol* driver)
{
    const bool galvo = driver && driver->IsGalvo();
    // Cleared for each run. The steps raise it when they may have altered the output, so true does
    // not prove that a path really differs.
    m_finishChangedPaths = false;
    FinishKerfAndLeads();
    if (TestOption(RemoveOverlaps))
    {
        RemoveOverlapsPerLayer();
        m_finishChangedPaths = true;
    }
    if (!ApplyTabsAndDashes(driver, galvo))
    {
        cancelled = true;
        return;
    }
    WarpForCylinder(driver, galvo);
    if (galvo && Settings().Optimize_ByLayer != -1)
    {
        RepeatGalvoLayers();
        m_finishChangedPaths = true;
    }
    if (fastPauseSeconds > 0.0f)
    {
        m_finishChangedPaths = true;
        for (Shape* entry : std::as_const(output))
        {
            PathShape* path = AsPath(entry);
            // The length covered in one pause interval at the layer's speed: speed 100 and 0.1
            // seconds give 10. It runs last, so warped paths and layer repeats are subdivided as
            // well.
            if (path && path->layer)
                path->SubdivideLines(path->layer->SubLayersConst().first().speed * fastPauseSeconds);
        }
    }
}

// Each entry is rewritten in place rather than replaced, so the pointers held in output and the
// keys of sourceOf stay valid. Kerf applies to closed line paths; leads go on afterwards, so they
// join the offset outline and are not offset themselves.
void CutBuilder::FinishKerfAndLeads()
{
    ShapeOffsetter offsetter;
    offsetter.skipNesting = true;
    const qsizetype count = output.size();
    for (qsizetype i = 0; i < count; ++i)
    {
        ReadAhead(output, i);
        Shape* entry = output.at(i);
        PathShape* path = AsPath(entry);
        if (!path)
            continue;
        // The transform and the chosen start are recorded in world terms now, because the offset
        // below replaces the vertices and resets the transform.
        const XForm world = path->GetWorldTransform();
        const bool haveStart = path->startVertex >= 0 && path->startVertex < path->VertexCount();
        const Point2 chosenStart = haveStart ? world.Map(path->Vertex(path->startVertex).Pos()) : Point2();
        PathShape* line = AsLineEntry(path);
        const CutSubLayer* sub = SubLayerOf(path);
        const bool inner = (path->outputFlags & PathShape::Hole) != 0;

        const float kerf = sub ? sub->kerf : 0.0f;
        if (line && std::fabs(kerf) > 0.0f && path->IsClosed() && path->PrimCount() > 0)
        {
            m_finishChangedPaths = true;
            const float areaBefore = path->ComputeArea();
            const Shape* source = sourceOf.value(path, nullptr);
            const float power = source ? source->powerScale : 1.0f;
            const Point2 firstStart = world.Map(path->Vertex(path->Prim(0).start).Pos());

            offsetter.ClearFlattened();
            offsetter.inputs = {path};
            // Holes take the opposite sign, so with a kerf of 0.1 an outer contour is offset by
            // 0.1 and a hole by -0.1.
            offsetter.distance = inner ? -kerf : kerf;
            offsetter.Compute(false, false);
            // Ownership moves here and the offsetter's pointer is cleared, as the same offsetter
            // serves the next path.
            std::unique_ptr<Shape> result(offsetter.result);
            offsetter.result = nullptr;
            offsetter.inputs.clear();
            if (result)
            {
                // These pointers are borrowed from result and must not outlive it.
                QList<Shape*> parts;
                if (result->GetType() == ShapeType_Group)
                    for (Shape* child : static_cast<GroupShape*>(result.get())->Children())
                        parts.append(child);
                else
                    parts.append(result.get());
                bool first = true;
                for (Shape* part : std::as_const(parts))
                {
                    part->powerScale = power;
                    std::unique_ptr<Shape> collected(part->CollectPaths(OutputTolerance() * 0.5f));
                    PathShape* piece = AsPath(collected.get());
                    if (!piece)
                        continue;
                    // An offset may break one outline into several pieces. The first replaces the
                    // path's content and the others are appended, so the job still has one entry
                    // for the shape.
                    if (first)
                    {
                        // The pieces are world outlines.
                        if (!path->transform.IsIdentity())
                            path->SetTransform(XForm::Identity);
                        path->verts.Assign(piece->verts.list);
                        path->prims.Assign(piece->prims.list);
                        path->verts.DetachFromPool();
                        path->prims.DetachFromPool();
                        first = false;
                    }
                    else
                    {
                        path->Append(*piece);
                    }
                    // The offset may begin its outline anywhere; this brings the start back to the
                    // place nearest the old one.
                    path->RotatePrims(path->NearestPrimStart(firstStart));
                    MarkChanged(*path);
                }
            }

            if (haveStart)
            {
                // A straight edge moves by exactly the kerf, and the extra tenth absorbs rounding
                // and flattening: a kerf of 0.1 gives a reach of 0.11.
                const float reach = std::fabs(kerf) * 1.1f;
                // The index may still be in range yet name an unrelated vertex of the new outline,
                // so its position is compared as well.
                const bool kept =
                    path->startVertex < path->VertexCount() &&
                    (path->GetWorldTransform().Map(path->Vertex(path->startVertex).Pos()) - chosenStart)
                            .Length() <= reach;
                if (!kept)
                {
                    qint32 prim = 0;
                    float t = 0.0f;
                    float limit = reach;
                    Point2 at;
                    if (FindNearestOnPath(chosenStart, path, prim, t, limit, at))
                    {
                        // The primitive returned by the split begins at the new vertex, so
                        // rotating to it makes the path start there.
                        path->RotatePrims(SplitPrimitive(*path, prim, at));
                        path->Compact();
                        MarkChanged(*path);
                    }
                    // From here the order of the primitives carries the start. The old index would
                    // point at an arbitrary vertex; -1 reads as no chosen start.
                    path->startVertex = -1;
                }
            }

            // The sign of the area tells the direction of travel. If it went from 400 to -380, the
            // path is reversed to keep its cutting direction; a zero area on either side leaves it
            // alone.
            const float areaAfter = path->ComputeArea();
            if ((areaBefore < 0.0f && areaAfter > 0.0f) || (areaBefore > 0.0f && areaAfter < 0.0f))
                path->Reverse();
        }

        if (line && (sub->leadIn || sub->leadOut) && sub->leadLength > 0.0f)
        {
            m_finishChangedPaths = true;
            // The angle is mirrored for holes, as the kerf is.
            path->AddLeads(sub->leadIn, sub->leadOut, sub->leadLength,
                           inner ? -sub->leadAngle : sub->leadAngle, sub->leadStyle);
        }
    }
}

// Lines are compared within one layer at a time, so the same line on two layers stays on both. The
// remover empties paths in place, and the sweep at the end deletes those left with fewer than two
// vertices.
void CutBuilder::RemoveOverlapsPerLayer()
{
    ProgressSink& sink = Progress();
    auto removable = [](Shape* entry)
    {
        const PathShape* path = AsPath(entry);
        return path && (path->outputFlags & (PathShape::ScanPath | PathShape::OffsetFillPath)) == 0;
    };
    const int n = int(std::count_if(output.cbegin(), output.cend(), removable));
    sink.SetLabel(Label("Removing overlapping lines..."));
    sink.SetRange(0, n);
    sink.SetValue(0);
    QElapsedTimer timer;
    timer.start();

    const float distance = Settings().Optimize_OverlapDist;
    QSet<const CutSetting*> handled;
    int done = 0;
    for (qsizetype i = 0; i < output.size(); ++i)
    {
        Shape* entry = output.at(i);
        if (!entry || !entry->layer || handled.contains(entry->layer))
            continue;
        QList<Shape*> same;
        // Searching from i is enough: an earlier entry on this layer would already have put it in
        // handled.
        for (qsizetype j = i; j < output.size(); ++j)
            if (removable(output.at(j)) && output.at(j)->layer == entry->layer)
                same.append(output.at(j));
        handled.insert(entry->layer);
        if (same.isEmpty())
            continue;
        OverlapContext context;
        context.SetShapes(same);
        // Each layer fills its own stretch of the bar: layers of 30 and 20 paths report 0 to 30,
        // then 30 to 50.
        RemoveOverlappingLines(context, distance, &sink, done, done + int(same.size()));
        done += int(same.size());
    }
    qDebug().noquote() << "Overlap removal:" << timer.elapsed();

    qint32 removed = 0;
    // Walking backwards keeps the indices still to be visited valid after a removal.
    for (qsizetype i = output.size() - 1; i >= 0; --i)
    {
        PathShape* path = AsPath(output.at(i));
        if (path && path->VertexCount() < 2)
        {
            // The map is keyed by address, so the key goes before the path does; a later
            // allocation could reuse the address and pick up the wrong source.
            sourceOf.remove(path);
            delete path;
            output.removeAt(i);
            ++removed;
        }
    }
    qDebug().noquote() << "Removed" << removed << "whole shapes";
    // Puts back the scale of the whole job, which later steps such as the cylinder warp count in.
    sink.SetRange(0, m_runs * 5000);
}

// Returns false solely on a cancel, which is looked for after each path that was changed.
bool CutBuilder::ApplyTabsAndDashes(Protocol* driver, bool galvo)
{
    const AppPrefs* prefs = GetAppPrefs();
    // Simple mode switches tabs off except on galvo devices; absent preferences count as not
    // simple. Paths still go through the call below either way, with this passed as a flag.
    const bool tabsApply = !(prefs && prefs->SimpleMode) || galvo;
    float pulseWidth = 0.05f;
    if (const DeviceRecord* device = DeviceOf(driver))
        device->GetSettingFloat(QLatin1StringView("TabPulseWidth"), pulseWidth);
    ProgressSink& sink = Progress();
    for (qsizetype i = 0; i < output.size(); ++i)
    {
        ReadAhead(output, i);
        PathShape* line = AsLineEntry(output.at(i));
        if (!line)
            continue;
        if (!CutOutputPathAtTabs(line, pulseWidth, tabsApply))
            continue;
        m_finishChangedPaths = true;
        if (sink.WasCancelled())
            return false;
    }
    return true;
}

void CutBuilder::WarpForCylinder(Protocol* driver, bool galvo)
{
    if (!driver)
        return;
    bool on = false;
    qint32 axis = 0;
    float diameter = 50.0f;
    float focus = 100.0f;
    bool convex = true;
    driver->LoadCylinderCorrection(on, axis, diameter, focus, convex);
    if (!on)
        return;
    m_finishChangedPaths = true;
    ProgressSink& sink = Progress();
    sink.SetLabel(Label("Calculating cylinder correction warp..."));
    // Sits 500 steps before the end of the scale: two runs give 9500 of 10000.
    sink.SetValue(m_runs * 5000 - 500);
    float field = 0.0f;
    // The longer side of the work area, so 110 by 70 gives 110. It stays 0 for other devices.
    if (galvo)
        if (const DeviceRecord* device = DeviceOf(driver))
            field = std::max(device->width, device->height);
    CylinderMapping mapping(galvo, axis, diameter, convex, focus, field);
    float low = 0.0f;
    float high = 0.0f;
    if (!CylinderCorrection::CheckFits(mapping, output, low, high))
    {
        // Only the band the beam reaches is marked.
        QList<Shape*> kept;
        for (Shape* entry : std::as_const(output))
        {
            QList<Shape*> pieces;
            // The band includes low but not high. With a band from -20 to 20, a line from 0 to 50
            // along the axis is cut at 20. An entry wholly outside yields no pieces and so
            // disappears from the output.
            MakeOutputPaths({entry}, low, high, axis == 0, pieces);
            Shape* source = sourceOf.value(entry, nullptr);
            // The pieces are new objects, so each takes over the entry's source before the entry
            // is deleted.
            for (Shape* piece : std::as_const(pieces))
                if (source)
                    sourceOf.insert(piece, source);
            kept.append(pieces);
            sourceOf.remove(entry);
            // A raster's repeats no longer match the band's pieces.
            if (RepeatRecord* record = repeatRecords.take(entry))
            {
                qDeleteAll(record->shapes);
                delete record;
            }
            delete entry;
        }
        output = kept;
    }
    PositionMap::ApplyToPaths(mapping, output);
}

// Repeats whole runs of neighbouring entries that share a layer record, not single entries: a run
// a, b with three repeats becomes a, b, a, b, a, b.
void CutBuilder::RepeatGalvoLayers()
{
    qsizetype i = 0;
    while (i < output.size())
    {
        Shape* first = output.at(i);
        const LayerRecord* record = first ? first->GetCutSettingRecord() : nullptr;
        qsizetype end = i + 1;
        while (end < output.size() && output.at(end) && output.at(end)->GetCutSettingRecord() == record)
            ++end;
        // The first entry decides for the run. A null entry counts as one repeat, so the loops
        // below meet no null.
        const qint32 repeats = first && first->layer ? first->layer->globalRepeat : 1;
        if (repeats <= 1)
        {
            i = end;
            continue;
        }
        QList<Shape*> copies;
        copies.reserve((repeats - 1) * (end - i));
        for (qint32 r = 1; r < repeats; ++r)
        {
            for (qsizetype k = i; k < end; ++k)
            {
                Shape* entry = output.at(k);
                const CutSubLayer* sub = SubLayerOf(entry);
                // A fill repeats the pass the rasteriser made for it; without
                // one the entry itself is repeated.
                Shape* model = entry;
                if (sub && sub->type == CutType_Fill)
                    if (const RepeatRecord* rec = repeatRecords.value(entry, nullptr))
                        if (Shape* pass = rec->shapes.value(r - 1, nullptr))
                            model = pass;
                // A stored pass is cloned too, since its record keeps ownership of the shape.
                Shape* copy = model->Clone();
                if (Shape* source = sourceOf.value(entry, nullptr))
                    sourceOf.insert(copy, source);
                copies.append(copy);
            }
        }
        for (qsizetype c = 0; c < copies.size(); ++c)
            output.insert(end + c, copies.at(c));
        // Steps over the copies as well. They share the run's record, so stopping at end would
        // repeat them again without finish.
        i = end + copies.size();
    }
}
