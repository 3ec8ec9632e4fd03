// The rasterising stage of the cut builder: every source shape of a Scan,
// Offset-fill or Image layer is replaced, at its place in its layer's list,
// by generated paths: image groups merged into one raster, flood fills
// region by region, scans with their angle passes and repeats, offset fills
// and 3-D slices. The dependency graph and the containment tree follow the
// replacements. A scan that fails (memory) stops the build with a message.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathTree.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/document/ShapeOffsetter.h"
#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/planning/CutRasterState.h"
#include "CoreGui/planning/ImageScanner.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace
{
QString Text(const char* text)
{
    return QCoreApplication::translate("CutBuilder", text);
}

bool IsMergeableImageLayer(const CutSetting& layer)
{
    const CutSubLayer& L = layer.SubLayersConst().first();
    const qint32 mode = layer.ditherMode;
    // Hack-tone targets have no mask: merged they would burn nothing. A
    // merged raster has one angle, so layers that turn from pass to pass
    // are scanned image by image.
    const bool turning = L.numPasses > 1 && L.anglePerPass != 0.0f;
    return L.type == CutType_Image && L.scanOpt != 0 && !layer.passThrough && !turning &&
           (L.angle == 0.0f || L.angle == 180.0f) && mode != DitherMode_Grayscale &&
           mode != DitherMode_3DSlice && mode != DitherMode_DotMode && mode != DitherMode_Hacktone;
}

bool IsScanPath(const Shape* shape)
{
    return shape->GetType() == ShapeType_Path &&
           (static_cast<const PathShape*>(shape)->outputFlags & PathShape::ScanPath) != 0;
}

// Slots are set to null while a list is being walked, which keeps its indices valid; this closes
// the gaps afterwards.
void RemoveEmptySlots(QList<Shape*>& entries)
{
    entries.removeAll(nullptr);
}
} // namespace

// Turns the sub-layer's settings into plain numbers, so that merged images, flood fills and single
// scans share one set of rules. Without a driver there is no overscan, no mirror turn and no
// reverse-interval compensation.
ScanParams ScanParams::Of(const CutSetting& layer, const CutSubLayer& L, Protocol* driver, bool preview)
{
    ScanParams p;
    const bool galvo = driver && driver->IsGalvo();
    if (L.overscan && driver && driver->SupportsOverscan())
    {
        // Overscan grows with speed: 2.5 percent at a speed of 200 gives 5 mm, and the join
        // distance then equals it. Without overscan the join distance at that speed is 0.4 mm on a
        // galvo and 8 mm elsewhere.
        p.overscan = L.overscanPercent / 100.0f * L.speed;
        p.linkDistance = p.overscan;
    }
    else
        p.linkDistance = galvo ? L.speed / 500.0f : L.speed * 0.04f;

    p.angle = L.angle + (L.autoRotate ? L.rotationOffset : 0.0f);
    const DeviceRecord* device = driver ? driver->device : nullptr;
    if (device && device->mirrorY)
    {
        // Half a turn for a device mirrored in Y, folded back once when it passes 180: 90 becomes
        // 270 and then -90, while 0 becomes 180 and stays.
        p.angle += 180.0f;
        if (p.angle > 180.0f)
            p.angle -= 360.0f;
    }

    if (!preview && device)
    {
        const int laser = (!L.enableLaser1 && L.enableLaser2) ? 1 : 0;
        const ScanOffset offset = DeviceRecord::LookupReverseInterval(device, L.speed, laser);
        p.lineShift = offset.lineShift;
        p.startAdjust = offset.startAdjust;
    }
    p.dotHalfWidth = L.useDotCorrection ? L.dotWidth * 0.5f : 0.0f;

    // Passes that all run at one angle need a single scan, so passes stays 1. With a turn per pass
    // each pass gets its own scan, unless the turns add up to full circles: 4 passes of 90 total
    // 360, and the count is divided by AnglePassRepeats(360).
    p.passes = 1;
    if (L.numPasses > 1 && L.anglePerPass != 0.0f)
    {
        p.passes = L.numPasses;
        const float total = float(L.numPasses) * L.anglePerPass;
        if (std::fmod(std::fabs(total), 360.0f) < 0.0001f)
            p.passes = L.numPasses / AnglePassRepeats(total);
        // The loops over passes must run at least once, or a layer would yield no record; the
        // integer division above could reach 0.
        p.passes = std::max(p.passes, 1);
    }
    (void)layer;
    return p;
}

// The scanner lives in RasterState and is shared by the layers, so these three must be set again
// before scanning with another layer's settings, or the last layer's values carry over. Angle,
// overscan and join distance go to Run as arguments instead.
void ScanParams::ApplyTo(RasterScanner& scanner) const
{
    scanner.lineShift = lineShift;
    scanner.startAdjust = startAdjust;
    scanner.dotHalfWidth = dotHalfWidth;
}

int CutBuilder::RasterState::Value() const
{
    if (weightTotal <= 0)
        return base + 1000;
    // This stage spans 2000 steps above base + 1000: with 1 of 4 done the value is base + 1500.
    return base + 1000 + int(std::trunc(2000.0f * (float(done) / float(weightTotal))));
}

// Repeats are kept out of the layer's list and hang on the record of repeat 0, which is the key.
// That record must exist before the first call.
void CutBuilder::AddRepeat(Shape* firstRecord, CutSetting* layer, Shape* repeatRecord)
{
    RepeatRecord*& record = repeatRecords[firstRecord];
    if (!record)
    {
        record = new RepeatRecord;
        record->first = firstRecord;
        record->layer = layer;
    }
    record->shapes.append(repeatRecord);
}

// Carries the order keys from a source to the record that replaces it. withLink also hands on the
// link to the design shape; callers pass false when the record is only to be appended to another,
// or when the link is set afterwards.
void CutBuilder::TakeSourceAttributes(Shape* record, const Shape* source, bool withLink)
{
    record->cutOrder = source->cutOrder;
    record->sequenceIndex = source->sequenceIndex;
    record->sortKey = source->sortKey;
    record->fillOwner = source->fillOwner;
    if (withLink)
    {
        // sourceOf is keyed by address. A source without a design must clear the record's entry,
        // or one left under a reused address would name a wrong shape.
        if (Shape* design = sourceOf.value(source, nullptr))
            sourceOf.insert(record, design);
        else
            sourceOf.remove(record);
    }
}

// Takes the shape out of the tree, the graph and the pointer-keyed lookups before freeing it; a
// later lookup could otherwise reach freed memory. The layer lists and st.merged are not touched,
// so the caller has to clear the slot itself.
void CutBuilder::DestroySource(RasterState& st, Shape* source)
{
    st.tree->RemoveShape(source);
    graph.Erase(source);
    sourceOf.remove(source);
    st.handled.remove(source);
    delete source;
}

// Either argument may be null. A bitmap with a file name is named in the message, other sources
// are reported by layer alone. Besides showing the message it sets cancelled, while the callers
// pass the failure up as false.
void CutBuilder::ReportRasterMemory(const Shape* source, const CutSetting* layer)
{
    const QString layerName = layer ? layer->name : QString();
    QString text;
    const auto* bitmap =
        source && source->GetType() == ShapeType_Bitmap ? static_cast<const BitmapShape*>(source) : nullptr;
    if (bitmap && !bitmap->FileName.isEmpty())
        text = Text("Out of memory attempting to rasterize image '%1' on layer '%2'")
                   .arg(QFileInfo(bitmap->FileName).fileName(), layerName);
    else
        text = Text("Out of memory attempting to rasterize output for layer '%1'").arg(layerName);
    Prompter().ShowCritical(Text("Out of memory error"), text);
    cancelled = true;
}

// Runs three passes whose order matters: merged images and flood groups are replaced first and
// their records marked in st.handled, so that RasterizePerLayer does not scan finished output
// again. The first pass to return false skips the rest, while the cleanup below runs in either
// case.
void CutBuilder::Rasterize(Protocol* driver, QList<GroupShape*>& fillGroups, PathTree& tree, int progressBase)
{
    RasterState st;
    st.driver = driver;
    st.tree = &tree;
    st.base = progressBase;
    st.galvoDriver = driver && driver->IsGalvo();
    st.scanner.xToolDialect = driver && driver->UsesXToolDialect();
    for (GroupShape* group : std::as_const(fillGroups))
        st.floodGroups.insert(group);

    // 1. Weights of the progress display.
    for (const LayerGroup* group : std::as_const(layerGroupOrder))
    {
        for (Shape* shape : group->entries)
        {
            if (!shape || !shape->layer)
                continue;
            const CutSubLayer& L = shape->layer->SubLayersConst().first();
            const ShapeType type = shape->GetType();
            const bool counts =
                (type == ShapeType_Group && st.floodGroups.contains(static_cast<GroupShape*>(shape))) ||
                (type == ShapeType_Path &&
                 (L.type == CutType_Fill || L.type == CutType_OffsetFill || L.type == CutType_Image)) ||
                (type == ShapeType_Path && L.type == CutType_ScanCut && IsScanPath(shape)) ||
                type == ShapeType_Bitmap;
            if (counts)
                st.weightTotal += std::max(shape->layer->globalRepeat, 1);
        }
    }
    st.step = st.weightTotal > 0 ? 2000 / st.weightTotal : 2000;

    if (RasterizeMergedImages(st) && RasterizeFloodFills(st))
        RasterizePerLayer(st);

    // 8. The merged images go, once each.
    for (Shape* image : std::as_const(st.merged))
        DestroySource(st, image);
    for (LayerGroup* group : std::as_const(layerGroupOrder))
        RemoveEmptySlots(group->entries);
}

// The merged record goes to the end of the layer's list, not to the place of its images.
bool CutBuilder::RasterizeMergedImages(RasterState& st)
{
    ProgressSink& sink = Progress();
    for (LayerGroup* group : std::as_const(layerGroupOrder))
    {
        CutSetting* layer = group->layer;
        if (!layer || !IsMergeableImageLayer(*layer))
            continue;
        if (sink.WasCancelled())
            return false;
        const CutSubLayer& L = layer->SubLayersConst().first();
        const ScanParams params = ScanParams::Of(*layer, L, st.driver, TestOption(Preview));

        // Moves accepted images out of the list: the slot becomes null, st.merged takes over the
        // pointer and Rasterize frees it at the end, also after a failure. accept sees the images
        // taken so far, which lets the test depend on the first one.
        auto collect = [&](auto&& accept)
        {
            QList<BitmapShape*> images;
            for (Shape*& slot : group->entries)
            {
                if (!slot || slot->GetType() != ShapeType_Bitmap || slot->layer != layer ||
                    st.handled.contains(slot) || !accept(slot, images))
                    continue;
                images.append(static_cast<BitmapShape*>(slot));
                st.handled.insert(slot);
                st.merged.append(slot);
                slot = nullptr;
            }
            return images;
        };
        auto handle = [&](const QList<BitmapShape*>& images)
        {
            bool ok = true;
            Shape* record = RasterizeImageGroup(st, images, layer, params, ok);
            if (record)
                group->entries.append(record);
            RemoveEmptySlots(group->entries);
            return ok;
        };

        if (L.scanOpt == 2)
        {
            if (!handle(collect([](Shape*, const QList<BitmapShape*>&) { return true; })))
                return false;
            continue;
        }
        // By group: the images under one top-level group of the design.
        for (;;)
        {
            // Each round takes one top-level group. With A and B in one group and C outside, the
            // rounds give {A, B}, {C} and an empty list, which ends the loop. It must end, since
            // every other round empties at least one slot.
            Shape* root = nullptr;
            const QList<BitmapShape*> images = collect(
                [&](Shape* slot, const QList<BitmapShape*>& so_far)
                {
                    Shape* design = sourceOf.value(slot, nullptr);
                    // An image without a design shape cannot be placed in a group and is left for
                    // RasterizePerLayer.
                    if (!design)
                        return false;
                    Shape* top = RootGroupOf(design);
                    if (so_far.isEmpty())
                        root = top;
                    return top == root;
                });
            if (images.isEmpty())
                break;
            if (!handle(images))
                return false;
        }
    }
    return true;
}

// Climbs the parent links to the outermost ancestor. A shape without a parent is its own root,
// which makes an ungrouped image a raster of its own; null gives null.
Shape* CutBuilder::RootGroupOf(Shape* design)
{
    Shape* top = design;
    while (top && top->parent)
        top = top->parent;
    return top;
}

// Scans several images into one record and lets it take over their place in the graph. ok turns
// false only when the scan yields no record, so a null return with ok true means there was nothing
// to do.
Shape* CutBuilder::RasterizeImageGroup(RasterState& st, const QList<BitmapShape*>& images, CutSetting* layer,
                                       const ScanParams& params, bool& ok)
{
    ok = true;
    if (images.isEmpty())
        return nullptr;
    const CutSubLayer& L = layer->SubLayersConst().first();
    // From dpi to line distance in mm: 254 dpi is 10 lines per mm, so 0.1.
    const float interval = 1.0f / (layer->dpi / 25.4f);
    Shape* design = sourceOf.value(images.first(), nullptr);
    Shape* root = design ? RootGroupOf(design) : nullptr;

    ImageScanner scanner;
    scanner.lineShift = params.lineShift;
    scanner.startShift = params.startAdjust;
    scanner.xToolDialect = st.driver && st.driver->UsesXToolDialect();
    ProgressSink& sink = Progress();
    sink.SetLabel(Text("Rasterizing vectors / images..."));
    sink.SetValue(st.Value());
    scanner.SetProgress(&sink, st.Value(), st.step * int(images.size()));
    scanner.dotShrink = params.dotHalfWidth;
    const AppPrefs* prefs = GetAppPrefs();
    // The layer's own angle goes in together with the mirror as a flag. params.angle would already
    // contain the half turn for a mirrored device.
    scanner.Scan(images, L.angle, prefs && prefs->DeviceMirrorY, interval, params.overscan, L.bidir);
    st.done += int(images.size());

    PathShape* record = scanner.TakeOutput();
    if (!record)
    {
        ReportRasterMemory(scanner.failedImage ? scanner.failedImage : images.first(), layer);
        ok = false;
        return nullptr;
    }
    // The link is set by hand below: the record stands for several images, so it points at the
    // outermost ancestor of the first image's design and not at that design itself.
    TakeSourceAttributes(record, images.first(), false);
    if (root)
        sourceOf.insert(record, root);
    else
        sourceOf.remove(record);
    graph.AddNode(record, DependencyNode::Kind_Shape);
    st.handled.insert(record);
    // The other nodes are folded into the first image's node while that image is still the key;
    // Rekey then hands the combined node to the record.
    for (qsizetype i = 1; i < images.size(); ++i)
        graph.MergeInto(images.at(i), images.first());
    graph.Rekey(images.first(), record);
    return record;
}

// Replaces a flood group by a record built from its regions. Regions are scanned one at a time and
// their results joined, and passes, then repeats, go on turning the angle.
bool CutBuilder::RasterizeFloodFills(RasterState& st)
{
    ProgressSink& sink = Progress();
    for (LayerGroup* group : std::as_const(layerGroupOrder))
    {
        CutSetting* layer = group->layer;
        if (!layer)
            continue;
        const CutSubLayer& L = layer->SubLayersConst().first();
        if (L.type != CutType_Fill || !L.floodFill)
            continue;
        QList<Shape*>& entries = group->entries;
        for (qsizetype i = 0; i < entries.size(); ++i)
        {
            Shape* slot = entries.at(i);
            if (!slot || slot->GetType() != ShapeType_Group ||
                !st.floodGroups.contains(static_cast<GroupShape*>(slot)))
                continue;
            auto* flood = static_cast<GroupShape*>(slot);
            CutSetting* G = flood->layer ? flood->layer : layer;
            const CutSubLayer& Gs = G->SubLayersConst().first();
            if (!Gs.floodFill)
                continue;

            // 1.
            if (sink.WasCancelled())
                return false;
            sink.SetValue(st.Value());
            const ScanParams params = ScanParams::Of(*G, Gs, st.driver, TestOption(Preview));
            params.ApplyTo(st.scanner);
            if (st.galvoDriver)
                st.scanner.galvo = true;
            sink.SetLabel(Text("Rasterizing flood fills..."));
            st.scanner.SetProgress(&sink, st.Value(), st.step);

            // 2.
            entries[i] = nullptr;
            QList<Shape*> regions;
            for (Shape* child : flood->Children())
                regions.append(child);
            if (regions.isEmpty())
            {
                DestroySource(st, flood);
                continue;
            }
            Shape* R1 = regions.first();
            bool failed = false;
            // The first record of a repeat: in repeat 0 it takes the group's
            // slot and the first region's node and tree place, later ones
            // are repeats of it.
            Shape* first = nullptr;
            auto becomeFirst = [&](PathShape* record, qint32 r) -> PathShape*
            {
                TakeSourceAttributes(record, R1, true);
                if (r == 0)
                {
                    entries[i] = record;
                    first = record;
                    graph.Rekey(R1, record);
                    st.tree->ReplaceShape(R1, record);
                }
                else
                    AddRepeat(first, G, record);
                return record;
            };

            // 3.
            for (qint32 r = 0; r < std::max(G->globalRepeat, 1) && !failed; ++r)
            {
                PathShape* F = nullptr;
                for (qint32 p = 0; p < params.passes && !failed; ++p)
                {
                    // The turn runs on across repeats: with 2 passes and 45 degrees per pass,
                    // repeat 1 scans at 90 and 135 degrees beyond the start angle.
                    const float angle = params.angle + float(r * params.passes + p) * Gs.anglePerPass;
                    for (Shape* c : std::as_const(regions))
                    {
                        st.scanner.Run({c}, angle, Gs.interval, params.overscan, Gs.bidir, true,
                                       params.linkDistance);
                        PathShape* R = st.scanner.TakeResult();
                        if (!R)
                        {
                            failed = true;
                            break;
                        }
                        TakeSourceAttributes(R, R1, false);
                        if (!F)
                            F = becomeFirst(R, r);
                        else
                        {
                            // F takes in the region's geometry and R is freed. The region's graph
                            // node is folded into F only in the very first pass, as later passes
                            // scan the same regions again.
                            F->Append(*R);
                            delete R;
                            if (p == 0 && r == 0)
                                graph.MergeInto(c, F);
                        }
                    }
                    if (failed || !Gs.crossHatch)
                        continue;
                    for (Shape* c : std::as_const(regions))
                    {
                        st.scanner.Run({c}, angle + 90.0f, Gs.interval, params.overscan, Gs.bidir, true,
                                       params.linkDistance);
                        PathShape* X = st.scanner.TakeResult();
                        if (!X)
                        {
                            failed = true;
                            break;
                        }
                        if (X->PrimCount() == 0)
                        {
                            delete X;
                            continue;
                        }
                        TakeSourceAttributes(X, R1, true);
                        if (!F)
                            F = becomeFirst(X, r);
                        else if (!st.driver || (!st.driver->CanSendGCode() && !st.galvoDriver))
                        {
                            // The second direction becomes an entry of its own. i moves along so
                            // that the next insert follows it and the outer loop resumes behind
                            // these records; the mark in handled keeps RasterizePerLayer from
                            // scanning it. The edge to F ties it to the first direction.
                            entries.insert(i + 1, X);
                            ++i;
                            st.handled.insert(X);
                            graph.AddEdge(X, DependencyNode::Kind_Shape, F, DependencyNode::Kind_Shape);
                            graph.AddEdge(layer, DependencyNode::Kind_PassThrough, X,
                                          DependencyNode::Kind_Shape);
                        }
                        else
                        {
                            F->Append(*X);
                            delete X;
                        }
                    }
                }
                if (r == 0 && F)
                    st.handled.insert(F);
            }

            // 4. The group and its regions go; nothing may point at them
            // (the first region's node and tree place are the record's now).
            for (Shape* c : std::as_const(regions))
            {
                st.tree->RemoveShape(c);
                graph.Erase(c);
                sourceOf.remove(c);
            }
            DestroySource(st, flood);
            ++st.done;
            // Tested after the cleanup, so the group is destroyed on failure too.
            if (failed)
            {
                ReportRasterMemory(nullptr, G);
                return false;
            }
        }
    }
    return true;
}

bool CutBuilder::RasterizePerLayer(RasterState& st)
{
    ProgressSink& sink = Progress();
    for (LayerGroup* group : std::as_const(layerGroupOrder))
    {
        CutSetting* layer = group->layer;
        if (!layer)
            continue;
        const CutSubLayer& L = layer->SubLayersConst().first();
        if (L.type == CutType_Line)
            continue;
        QList<Shape*>& entries = group->entries;
        for (qsizetype i = 0; i < entries.size(); ++i)
        {
            // 1.
            if (sink.WasCancelled())
                return false;
            sink.SetValue(st.Value());
            Shape* shape = entries.at(i);
            if (!shape || st.handled.contains(shape))
                continue;
            const bool bitmap = shape->GetType() == ShapeType_Bitmap;
            // On the old scan-and-cut layers only the scan copies are scanned.
            if (L.type == CutType_ScanCut && !bitmap && !IsScanPath(shape))
                continue;

            // 2.
            const ScanParams params = ScanParams::Of(*layer, L, st.driver, TestOption(Preview));
            params.ApplyTo(st.scanner);
            const float interval = bitmap ? 1.0f / (layer->dpi / 25.4f) : L.interval;
            const bool fillByRegion = L.floodFill && st.driver && st.driver->SupportsFloodFill();
            if (fillByRegion && st.galvoDriver)
                st.scanner.galvo = true;

            // consumed says that the source has left the list and must be destroyed.
            // OffsetFillSlot clears it on cancel, when the source is still in its slot.
            bool consumed = true;
            bool ok = true;
            if (L.type == CutType_OffsetFill)
                ok = OffsetFillSlot(st, entries, i, shape, consumed);
            else if (bitmap && L.type == CutType_Image && layer->ditherMode == DitherMode_3DSlice &&
                     L.numPasses >= 1)
            {
                sink.SetLabel(Text("Rasterizing vectors / images..."));
                st.scanner.SetProgress(&sink, st.Value(), st.step);
                st.scanner.thresholdLevel = 128;
                entries[i] = nullptr;
                ok = SliceBitmap(st, entries, i, static_cast<BitmapShape*>(shape), layer);
            }
            else
                ok = ScanSlot(st, entries, i, shape, layer, params, interval, fillByRegion);

            // 6.
            if (consumed)
            {
                if (Shape* record = entries.at(i))
                    st.tree->ReplaceShape(shape, record);
                DestroySource(st, shape);
                if (!entries.at(i))
                {
                    // Stepping back keeps the next entry from being skipped: with slot 3 removed,
                    // entry 4 moves to 3, and i goes to 2 and then 3 again.
                    entries.removeAt(i);
                    --i;
                }
                ++st.done;
            }
            if (!ok)
                return false;
        }

        // 7. Records without geometry go.
        for (qsizetype i = entries.size() - 1; i >= 0; --i)
        {
            // Walking backwards lets removeAt shift only entries already looked at.
            Shape* shape = entries.at(i);
            if (!shape || shape->GetType() != ShapeType_Path)
                continue;
            auto* path = static_cast<PathShape*>(shape);
            if (path->PrimCount() > 0 || path->VertexCount() > 0)
                continue;
            // The repeats of an empty record are not in the layer's list, so they are freed here
            // along with it. take removes the key before its shape is deleted below.
            if (RepeatRecord* repeats = repeatRecords.take(shape))
            {
                qDeleteAll(repeats->shapes);
                delete repeats;
            }
            entries.removeAt(i);
            DestroySource(st, shape);
        }
    }
    return true;
}

// Replaces one shape by its scans: passes join into one record, the record of repeat 0 fills the
// slot and later repeats hang on it. i is a reference because separate cross-hatch records are
// inserted and move it on.
bool CutBuilder::ScanSlot(RasterState& st, QList<Shape*>& entries, qsizetype& i, Shape* shape,
                          CutSetting* layer, const ScanParams& params, float interval, bool fillByRegion)
{
    const CutSubLayer& L = layer->SubLayersConst().first();
    ProgressSink& sink = Progress();
    // The source leaves the list now and the caller destroys it, after a failure as well; it must
    // stay alive here, since every Run scans it again.
    entries[i] = nullptr;
    sink.SetLabel(Text("Rasterizing vectors / images..."));
    st.scanner.SetProgress(&sink, st.Value(), st.step);
    st.scanner.thresholdLevel = 128;
    const bool joinHatch = st.driver && (st.driver->CanSendGCode() || st.galvoDriver);

    Shape* first = nullptr; // the record standing in the layer list
    for (qint32 r = 0; r < std::max(layer->globalRepeat, 1); ++r)
    {
        PathShape* F = nullptr;
        for (qint32 p = 0; p < params.passes; ++p)
        {
            const float angle = params.angle + float(r * params.passes + p) * L.anglePerPass;
            st.scanner.Run({shape}, angle, interval, params.overscan, L.bidir, fillByRegion,
                           params.linkDistance);
            PathShape* R = st.scanner.TakeResult();
            if (!R)
            {
                ReportRasterMemory(shape, layer);
                return false;
            }
            if (!F)
            {
                TakeSourceAttributes(R, shape, true);
                F = R;
                if (r == 0)
                {
                    entries[i] = F;
                    first = F;
                    graph.Rekey(shape, F);
                }
                else
                    AddRepeat(first, layer, F);
            }
            else
            {
                F->Append(*R);
                delete R;
            }

            if (!L.crossHatch)
                continue;
            st.scanner.Run({shape}, angle + 90.0f, interval, params.overscan, L.bidir, fillByRegion,
                           params.linkDistance);
            PathShape* X = st.scanner.TakeResult();
            if (!X)
            {
                ReportRasterMemory(shape, layer);
                return false;
            }
            if (X->PrimCount() == 0)
                delete X;
            else if (joinHatch)
            {
                F->Append(*X);
                delete X;
            }
            else
            {
                // Controllers that take one angle per record get the second
                // direction as a record of its own, cut after the first.
                TakeSourceAttributes(X, shape, true);
                entries.insert(i + 1, X);
                ++i;
                st.handled.insert(X);
                graph.AddEdge(X, DependencyNode::Kind_Shape, F, DependencyNode::Kind_Shape);
                graph.AddEdge(layer, DependencyNode::Kind_PassThrough, X, DependencyNode::Kind_Shape);
            }
        }
    }
    return true;
}

// Fills a shape with inward rings, one interval apart, joined into a single path record. i goes by
// value, since the slot is refilled or emptied but no entry is inserted.
bool CutBuilder::OffsetFillSlot(RasterState& st, QList<Shape*>& entries, qsizetype i, Shape* shape,
                                bool& consumed)
{
    const CutSubLayer& L = shape->layer->SubLayersConst().first();
    ProgressSink& sink = Progress();
    ShapeOffsetter offsetter;
    offsetter.inputs = {shape};
    offsetter.distance = -L.interval;
    offsetter.cornerStyle = ShapeOffsetter::CornerMiter;
    offsetter.repeatUntilEmpty = true;
    offsetter.reverseOrder = st.galvoDriver;
    offsetter.progressDisplay = &sink;
    offsetter.progressMin = st.Value();
    sink.SetLabel(Text("Generating offset fills..."));
    offsetter.Compute(false, false);
    // Ownership moves to the smart pointer, which frees the rings on the cancel path too. Clearing
    // result leaves a single owner.
    std::unique_ptr<Shape> rings(offsetter.result);
    offsetter.result = nullptr;
    if (sink.WasCancelled())
    {
        // The slot keeps its source.
        consumed = false;
        cancelled = true;
        return false;
    }

    auto* out = new PathShape;
    // Copying the base comes before the identity transform is set, because a transform taken over
    // from the shape would move the rings a second time.
    out->CopyBaseFrom(*shape);
    // The rings are world positions.
    out->SetTransform(XForm::Identity);
    out->outputFlags = PathShape::OffsetFillPath;
    if (rings)
    {
        const QList<Shape*> paths = rings->GetType() == ShapeType_Group
                                        ? static_cast<GroupShape*>(rings.get())->CollectLeafShapes()
                                        : QList<Shape*>{rings.get()};
        for (Shape* piece : paths)
            if (piece->GetType() == ShapeType_Path)
                out->Append(*static_cast<PathShape*>(piece));
    }
    rings.reset();
    entries[i] = nullptr;
    // No ring fits, for instance in a shape narrower than two intervals. That is success, not
    // failure: the slot stays null, and the caller destroys the source and removes the slot.
    if (out->PrimCount() == 0)
    {
        delete out;
        graph.Erase(shape);
        return true;
    }
    const Shape* design = sourceOf.value(shape, nullptr);
    // The rings are new geometry, so the design's power scale is written to both values of every
    // vertex here; a scale of 1 is skipped.
    if (design && design->powerScale != 1.0f)
    {
        for (qsizetype v = 0; v < out->VertexCount(); ++v)
        {
            out->verts[v].outX = design->powerScale;
            out->verts[v].inX = design->powerScale;
        }
    }
    out->InvalidateContent();
    out->InvalidateGeometry();
    TakeSourceAttributes(out, shape, true);
    entries[i] = out;
    // Has to come before the caller's DestroySource, which erases the node under the source's key.
    graph.Rekey(shape, out);
    return true;
}
