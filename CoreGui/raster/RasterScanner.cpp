// The scan-line engine: edges, crossings, the plain line output and ramp
// mode. The orders by region and snake, the image lines and 3-D slices live
// in their own files.

#include "CoreGui/raster/RasterScanner.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathTree.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/geometry/SpatialQuery.h"
#include "CoreGui/raster/ScanPathWriter.h"
#include "CoreGui/settings/CutSetting.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace
{
// More scan lines than this would be a setting gone wrong (an interval of
// nearly nothing), not a job.
constexpr double kMaxLines = 64.0 * 1024.0 * 1024.0;

// Answers the first layer met, depth first. A group's own layer goes before those of its children,
// and the answer is null when none is found.
const CutSetting* LayerOf(Shape* shape)
{
    if (!shape)
        return nullptr;
    if (shape->layer || shape->GetType() != ShapeType_Group)
        return shape->layer;
    for (Shape* child : static_cast<GroupShape*>(shape)->Children())
        if (const CutSetting* layer = LayerOf(child))
            return layer;
    return nullptr;
}

// Flattens nested groups into a list of borrowed paths; other shape types are dropped.
void CollectPaths(Shape* shape, QList<Shape*>& out)
{
    if (!shape)
        return;
    if (shape->GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            CollectPaths(child, out);
    }
    else if (shape->GetType() == ShapeType_Path)
        out.append(shape);
}
} // namespace

// Builds the index that EmitRampSegment asks for nearby outlines. With outer set, the shapes go in
// as given; otherwise they are split into contours and those at depth 0 are left out. The split
// contours belong to pieces, which has to outlive the index because its entries point at them.
std::unique_ptr<SpatialQuery> RasterScanner::BuildRampIndex(const QList<Shape*>& list, bool outer,
                                                            std::vector<std::unique_ptr<Shape>>& pieces)
{
    if (progress)
        progress->SetLabel(QCoreApplication::translate("RasterScanner", "Rasterizing 'ramp mode' output..."));
    QList<Shape*> indexed;
    if (outer)
        indexed = list;
    else
    {
        QList<Shape*> paths;
        for (Shape* shape : list)
            CollectPaths(shape, paths);
        QList<Shape*> contours;
        for (Shape* shape : std::as_const(paths))
        {
            auto* path = static_cast<PathShape*>(shape);
            if (!path->HasContourBreaks() || path->PrimCount() == 0)
            {
                contours.append(path);
                continue;
            }
            QList<Shape*> split;
            path->SplitSubpaths(split);
            for (Shape* piece : std::as_const(split))
            {
                pieces.emplace_back(piece);
                contours.append(piece);
            }
        }
        // Without the outer outlines only holes ramp the power.
        PathTree tree;
        tree.logTiming = false;
        tree.markInnerFlags = false;
        tree.Build(contours, false, false, true);
        for (const PathTreeNode* node : std::as_const(tree.nodes))
            if (node->shape && node->depth > 0)
                indexed.append(node->shape);
    }
    auto index = std::make_unique<SpatialQuery>(64);
    BuildSpatialQuery(*index, indexed, SpatialQuery::KindPrimitives);
    return index;
}

// Hands out one image shared by the whole program, created on the first call; a change made
// through the reference is seen by every later caller.
QImage& ProcessedImageCapture()
{
    static QImage image;
    return image;
}

RasterScanner::RasterScanner() = default;

RasterScanner::~RasterScanner()
{
    delete result;
}

// The sink is borrowed and may be null. Progress runs from base to base + step, so a caller can
// give each scan its own part of a longer bar.
void RasterScanner::SetProgress(ProgressSink* sink, int base, int step)
{
    progress = sink;
    progressBase = base;
    progressStep = step;
}

// Passes ownership to the caller; without this call the destructor deletes the path. A null answer
// is how a failed Run shows, since Run lets no exception out.
PathShape* RasterScanner::TakeResult()
{
    PathShape* taken = result;
    result = nullptr;
    return taken;
}

void RasterScanner::ClearLines()
{
    // Swapping with an empty vector frees the memory at once, where clear() would keep the
    // capacity.
    std::vector<QList<ScanCrossing>>().swap(crossings);
    lineY = QList<float>();
}

// The constant is 1/254, so level 0 gives the full powerScale, 127 half of it and 254 nothing.
// Level 255 would come out negative; AppendGreyRuns drops those pixels beforehand.
float RasterScanner::GreyPower(int level, float powerScale)
{
    return float(254 - level) * 0.003937008f * powerScale;
}

// Turns each run of equal grey into a pair of crossings. With left = 5, w = 0.1 and levels 255, 0,
// 0, 127, the pairs are 5.1 to 5.3 at full power and 5.3 to 5.4 at half. Neighbouring runs share
// an x, so they are appended in order: AddCrossing would put the second start before the first end
// and mix up the pairs.
void RasterScanner::AppendGreyRuns(QList<ScanCrossing>& line, const uchar* g, int width, float w, float left,
                                   float powerScale)
{
    line.reserve(line.size() + 2 * qsizetype(width));
    for (int x = 0; x < width;)
    {
        const uchar level = g[x];
        if (level == 255)
        {
            ++x;
            continue;
        }
        int x1 = x + 1;
        while (x1 < width && g[x1] == level)
            ++x1;
        const float factor = GreyPower(level, powerScale);
        line.append({left + float(x) * w, 1, factor});
        line.append({left + float(x1) * w, 1, factor});
        x = x1;
    }
    line.squeeze();
}

// Maps a scan position back to the world. On horizontal and vertical scans the fixed coordinate
// comes from axis, the mapped point at x = 0 of the same line, so rounding in the rotation cannot
// make y or x drift along the line.
Point2 RasterScanner::LinePoint(float x, float y, const Point2& axis) const
{
    Point2 p = inverseTransform.Map(Point2(x, y));
    if (horizontal)
        p.y = axis.y;
    else if (vertical)
        p.x = axis.x;
    return p;
}

// Scans the shapes in a frame turned by a degrees, collects crossings for each line, then writes
// them out in the chosen order. Lines lie d apart, except that a pass-through bitmap sets its own
// angle and interval. The path is left in result for TakeResult.
void RasterScanner::Run(const QList<Shape*>& list, float a, float d, float overscanArg, bool bidirectional,
                        bool fillByRegion, float linkDistanceArg)
{
    if (list.isEmpty())
        return;
    // Contours split off for ramp mode; the scan owns them.
    std::vector<std::unique_ptr<Shape>> rampPieces;
    std::unique_ptr<SpatialQuery> rampIndex;
    try
    {
        // 1. A pass-through bitmap scans one line per pixel row, at a
        // multiple of 90 degrees.
        if (list.size() == 1 && list.first()->GetType() == ShapeType_Bitmap && list.first()->layer &&
            list.first()->layer->passThrough)
        {
            auto* bitmap = static_cast<BitmapShape*>(list.first());
            // Snaps to the nearest quarter turn: 100 degrees becomes 90.
            a = std::trunc(std::round(a / 90.0f) * 90.0f);
            XForm M = bitmap->GetWorldTransform();
            M.Rotate(a * 0.017453292f);
            PathShape* outline = bitmap->GetPath();
            const QImage* image = bitmap->GetSourceImage();
            if (outline && outline->VertexCount() > 0 && image && !image->isNull())
            {
                Rect2 box(M.Map(outline->Vertex(0).Pos()));
                for (qsizetype i = 1; i < outline->VertexCount(); ++i)
                    box.Include(M.Map(outline->Vertex(i).Pos()));
                float rotation = 0.0f;
                float shear = 0.0f;
                Point2 translation;
                Point2 scale;
                M.Decompose(rotation, translation, scale, shear);
                // On a quarter turn the image's columns lie along the scan lines, so the width
                // gives the number of lines. A box 50 high over 500 pixels makes the interval 0.1.
                const bool quarter = std::fabs(std::fabs(rotation * 57.29578f) - 90.0f) <= 0.0001f;
                const int pixels = quarter ? image->width() : image->height();
                if (pixels > 0 && box.height > 0.0f)
                    d = box.height / float(pixels);
            }
        }

        // 2.
        horizontal = a == 0.0f || std::fabs(a) == 180.0f;
        vertical = std::fabs(a) == 90.0f || std::fabs(a) == 270.0f;
        angle = a * 0.017453292f;
        interval = d;
        overscan = overscanArg;
        linkDistance = linkDistanceArg;
        shapes = list;
        minY = 1.0e23f;
        maxY = -1.0e23f;
        imageLineOffset = 0.0f;

        // 3. - 4.
        Rect2 bounds = list.first()->GetBounds();
        for (Shape* shape : list)
            bounds.Unite(shape->GetBounds());
        centre = bounds.Center();
        // The centre moves to the origin before the turn, so the shapes rotate about their own
        // middle and scan lines are simply lines of constant y.
        scanTransform = XForm::Identity;
        scanTransform.Translate(Point2(-centre.x, -centre.y));
        scanTransform.Rotate(angle);
        const auto corners = bounds.GetCorners();
        scanBounds = Rect2(scanTransform.Map(corners[0]));
        for (int i = 1; i < 4; ++i)
            scanBounds.Include(scanTransform.Map(corners[i]));

        // 5. Lines.
        minY = scanBounds.y;
        // Worked example: y from -5 to 5 with d = 0.5 makes maxY 5.5, first -10 and last 11, so
        // there are 22 lines, the first at -4.75. Each line runs through the middle of a strip
        // whose borders are multiples of d.
        maxY = scanBounds.y + scanBounds.height + d;
        const double first = std::floor(double(minY / d));
        const double last = std::ceil(double(maxY / d));
        // This must come before the casts, since converting an infinite or oversized double to
        // qint32 is undefined. Written as !(d > 0), the test also catches NaN. The throw ends in
        // the handler below, which leaves no result.
        if (!(d > 0.0f) || !std::isfinite(first) || !std::isfinite(last) || last - first + 1.0 > kMaxLines)
        {
            qDebug() << "RasterScanner: no usable scan lines for interval" << d;
            throw std::bad_alloc();
        }
        firstLine = qint32(first);
        lastLine = qint32(last);
        lineCount = lastLine - firstLine + 1;
        crossings.assign(size_t(lineCount), QList<ScanCrossing>());
        lineY.resize(lineCount);
        // Each y is computed from the base rather than from the line before, so rounding errors do
        // not add up over many lines.
        const float base = std::floor(minY / d) * d + d * 0.5f;
        for (qint32 i = 0; i < lineCount; ++i)
            lineY[i] = base + float(i) * d;

        // 6.
        QElapsedTimer timer;
        timer.start();
        // The shapes share the same lists, so pairing by x gives an even-odd fill across them: an
        // outline from 0 to 10 around one from 3 to 7 burns 0 to 3 and 7 to 10.
        for (Shape* shape : list)
            AddShapeCrossings(shape);

        // 7.
        if (captureOnly)
        {
            ClearLines();
            return;
        }

        // 8.
        const qint64 crossingTime = timer.restart();
        const CutSetting* layer = LayerOf(list.first());
        const bool imageLayer = layer && layer->SubLayersConst().first().type == CutType_Image;
        inverseTransform = scanTransform.Inverted();
        if (imageLayer)
        {
            // For images the way back is built directly: first the opposite turn, then the shift
            // to the centre.
            inverseTransform = XForm::Identity;
            inverseTransform.SetRotation(-angle);
            inverseTransform.Translate(centre);
        }

        // 9.
        delete result;
        // Cleared before the allocation, because if that throws, the handler deletes result again.
        result = nullptr;
        result = new PathShape;
        result->layer = const_cast<CutSetting*>(layer);
        result->outputFlags = PathShape::ScanPath;
        result->scanAngle = a;
        result->powerScale = 1.0f;
        // The 2 extra per line leave room for the overscan points at its ends.
        qsizetype reserve = 0;
        for (const QList<ScanCrossing>& line : crossings)
            reserve += line.size() + 2;
        result->verts.list.reserve(reserve);
        result->prims.list.reserve(reserve / 2);

        // 10. Image layers move their lines by the image's offset and have
        // no ramp; a single dot-mode image is written as dots.
        const CutSubLayer* sub = layer ? &layer->SubLayersConst().first() : nullptr;
        const float lineOffset = imageLayer ? -imageLineOffset : 0.0f;
        const bool ramp = !imageLayer && sub && sub->rampLength > 0.0f;
        const bool dots = imageLayer && list.size() == 1 && list.first()->GetType() == ShapeType_Bitmap &&
                          layer->ditherMode == DitherMode_DotMode;
        if (ramp)
            rampIndex = BuildRampIndex(list, sub->rampOuter, rampPieces);
        // Dots skip the sliver step, which works on pairs and would throw out dots lying close
        // together. For the other outputs, pairs narrower than 0.01 are removed from the back, so
        // earlier indices stay valid.
        if (dots)
            EmitDots(*result, lineOffset, bidirectional);
        else
        {
            // 11. Slivers go.
            for (QList<ScanCrossing>& line : crossings)
                for (qsizetype k = line.size() / 2 - 1; k >= 0; --k)
                    if (std::fabs(line.at(2 * k + 1).x - line.at(2 * k).x) < 0.01f)
                        line.remove(2 * k, 2);
            // 12.
            const float rampLength = ramp ? sub->rampLength : 0.0f;
            // The snake order chooses its own directions and takes neither the bidirectional flag
            // nor the ramp.
            if (!fillByRegion)
                EmitLines(*result, lineOffset, bidirectional, ramp, rampLength, rampIndex.get());
            else if (galvo)
                SnakeFillOrder(lineOffset, true);
            else
                EmitRegions(lineOffset, bidirectional, ramp, rampLength, rampIndex.get());
        }
        ScanPathWriter::Finish(*result);

        // 13.
        rampIndex.reset();
        const qint64 outputTime = timer.elapsed();
        ClearLines();
        if (crossingTime > 0 || outputTime > 0)
            qDebug() << "Crossing time:" << crossingTime << "Output time:" << outputTime;
    }
    catch (const std::bad_alloc&)
    {
        qDebug() << "Bad alloc in RasterScanner";
        // The half-written path is thrown away, so the caller gets a complete result or none.
        delete result;
        result = nullptr;
        ClearLines();
    }
    catch (...)
    {
        qDebug() << "Unhandled exception in RasterScanner";
        delete result;
        result = nullptr;
        ClearLines();
    }
}

// Sweeps the lines downwards in y over edges sorted by their upper end. Bitmaps put their
// crossings straight into the lists from CollectEdges, so they leave no edges to sweep.
void RasterScanner::AddShapeCrossings(Shape* shape)
{
    QList<ScanEdge> edges;
    CollectEdges(shape, edges);
    if (edges.isEmpty())
        return;
    std::sort(edges.begin(), edges.end(),
              [](const ScanEdge& a, const ScanEdge& b)
              { return a.y0 < b.y0 || (a.y0 == b.y0 && a.x0 < b.x0); });
    qsizetype start = 0;
    const qsizetype n = edges.size();
    for (qint32 i = 0; i < lineCount; ++i)
    {
        const float y = lineY.at(i);
        // This passes only the finished edges at the front. One long edge can hold start back, so
        // finished edges behind it are still met below and rejected by their y1.
        while (start < n && edges.at(start).y1 < y)
            ++start;
        for (qsizetype k = start; k < n; ++k)
        {
            const ScanEdge& e = edges.at(k);
            // Edges are sorted by y0, so none after this one can have begun yet.
            if (e.y0 > y)
                break;
            // The start of an edge is excluded and its end included, so a corner between two edges
            // counts once: at y = 5 the edge from 0 to 5 counts and the one from 5 to 10 does not.
            // Counting both would shift the pairing for the rest of the line.
            if (y <= e.y1 && y - e.y0 >= 1e-10f)
            {
                // An edge from (0, 0) to (10, 4) met at y = 1 gives t = 0.25 and x = 2.5.
                const float t = (y - e.y0) / (e.y1 - e.y0);
                if (t >= 0.0f && t <= 1.0f)
                    AddCrossing(e.x0 + t * (e.x1 - e.x0), e.direction, e.power, i);
            }
        }
    }
}

void RasterScanner::CollectEdges(Shape* shape, QList<ScanEdge>& edges)
{
    if (!shape)
        return;
    switch (shape->GetType())
    {
    case ShapeType_Group:
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            CollectEdges(child, edges);
        return;
    case ShapeType_Bitmap:
    {
        auto* bitmap = static_cast<BitmapShape*>(shape);
        // A bitmap without a layer is handled as a threshold image.
        const qint32 mode = bitmap->layer ? bitmap->layer->ditherMode : DitherMode_Threshold;
        if (mode == DitherMode_Grayscale || mode == DitherMode_DotMode)
            AddGrayImageCrossings(bitmap);
        else
            AddDitheredImageCrossings(bitmap);
        return;
    }
    case ShapeType_Path:
        break;
    default:
        return;
    }
    auto* path = static_cast<PathShape*>(shape);
    // A single line encloses nothing.
    if (path->PrimCount() < 2)
        return;
    // Output paths hold world positions; a transform of their own still counts.
    const XForm toScan = path->GetWorldTransform() * scanTransform;
    edges.reserve(edges.size() + path->PrimCount());
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const PathPrim& prim = path->Prim(i);
        // Curves add no edges, so paths need to be flattened to lines before they get here.
        if (prim.type != PrimType_Line)
            continue;
        const PathVertex& from = path->Vertex(prim.start);
        const Point2 p = toScan.Map(from.Pos());
        const Point2 q = toScan.Map(path->Vertex(prim.end).Pos());
        // A level edge never crosses a scan line, and it would make the division in
        // AddShapeCrossings blow up.
        if (std::fabs(p.y - q.y) < 1e-10f)
            continue;
        ScanEdge e;
        // The fill power travels in outX of the line's start vertex; the end vertex is not
        // consulted.
        e.power = from.outX;
        // Edges are stored with y0 below y1, as the sweep requires; direction remembers which way
        // the line was drawn.
        if (p.y < q.y)
        {
            e.x0 = p.x;
            e.y0 = p.y;
            e.x1 = q.x;
            e.y1 = q.y;
            e.direction = 1;
        }
        else
        {
            e.x0 = q.x;
            e.y0 = q.y;
            e.x1 = p.x;
            e.y1 = p.y;
            e.direction = -1;
        }
        edges.append(e);
    }
}

// Keeps a line's crossings sorted by x whatever order the shapes come in. The output code reads
// neighbours as the two ends of a span, so an unsorted insert would burn the gaps.
void RasterScanner::AddCrossing(float x, qint32 direction, float power, qint32 line)
{
    if (line < 0 || line >= lineCount)
    {
        qDebug() << "boom";
        return;
    }
    QList<ScanCrossing>& list = crossings[size_t(line)];
    // Before an equal x, else before the first larger one.
    auto it = std::lower_bound(list.begin(), list.end(), x,
                               [](const ScanCrossing& c, float value) { return c.x < value; });
    list.insert(it, ScanCrossing{x, direction, power});
}

// Writes the lines in order, one segment per pair, with overscan points before and after when
// overscan is set. EmitRegions calls it once per region, and each call starts forward with the
// shift at its original sign.
void RasterScanner::EmitLines(PathShape& out, float lineOffset, bool bidirectional, bool ramp,
                              float rampLength, const SpatialQuery* rampIndex)
{
    bool reverse = false;
    float s = lineShift;
    for (qint32 i = 0; i < lineCount; ++i)
    {
        const QList<ScanCrossing>& line = crossings[size_t(i)];
        const qsizetype n = line.size() & ~qsizetype(1);
        if (n >= 2)
        {
            const float y = lineOffset + lineY.at(i);
            const Point2 axis = inverseTransform.Map(Point2(0.0f, y));
            auto world = [&](float x) { return LinePoint(x, y, axis); };
            // The same shift in world terms, so that EmitRampSegment can measure from the
            // unshifted position.
            const Point2 shiftVector = inverseTransform.MapVector(Point2(s, 0.0f));
            auto X = [&](qsizetype k) { return line.at(k).x + startAdjust + s; };
            const bool backwards = bidirectional && reverse;
            bool marked = false;
            if (overscan > 0.0f)
            {
                const float x = backwards ? X(n - 1) + overscan : X(0) - overscan;
                // For this dialect a horizontal scan first moves to the new x on the old line, so
                // the step to the next line is purely vertical.
                const Point2 p = world(x);
                if (horizontal && xToolDialect && out.VertexCount() > 0)
                    ScanPathWriter::AddPoint(out, Point2(p.x, out.Vertex(out.VertexCount() - 1).y), 1.0f,
                                             false);
                ScanPathWriter::AddPoint(out, p, 1.0f, true);
                marked = true;
            }
            for (qsizetype j = 0; j < n / 2; ++j)
            {
                const qsizetype k = backwards ? n / 2 - 1 - j : j;
                // Both ends draw in by half a dot: with 0.05, a pair from 10 to 12 burns 10.05 to
                // 11.95. A pair no wider than a full dot has nothing left and is skipped.
                const float start = X(2 * k) + dotHalfWidth;
                const float end = X(2 * k + 1) - dotHalfWidth;
                if (start >= end)
                    continue;
                // Power comes from the pair's left crossing, whichever way the line is burnt.
                const float power = line.at(2 * k).power;
                const Point2 a = world(backwards ? end : start);
                const Point2 b = world(backwards ? start : end);
                if (ramp)
                    EmitRampSegment(a, b, shiftVector, power, rampLength, rampIndex, out);
                else
                    ScanPathWriter::AddSegment(out, a, b, power, !marked);
                marked = true;
            }
            if (overscan > 0.0f)
                ScanPathWriter::AddPoint(out, world(backwards ? X(0) - overscan : X(n - 1) + overscan), 1.0f,
                                         false);
            if (bidirectional)
            {
                // Direction and shift flip together, and only after a line with pairs, so a gap in
                // the artwork does not break the alternation.
                reverse = !reverse;
                s = -s;
            }
        }
        if (progress && (i & 127) == 127)
            progress->SetValue(progressBase + int((qint64(i) * progressStep) / lineCount));
    }
}

void RasterScanner::EmitRampSegment(const Point2& start, const Point2& end, const Point2& lineShiftVector,
                                    float power, float rampLength, const SpatialQuery* rampIndex,
                                    PathShape& out)
{
    const Point2 along = end - start;
    // At least one piece, so a segment of no length does not divide by zero.
    const int n = std::max(1, int(std::ceil(along.Length() / interval)));
    SpatialQueryEntrySet near;
    auto factorAt = [&](int j)
    {
        const Point2 p = start + along * ((float(j) + 0.5f) / float(n)) - lineShiftVector;
        // Starting from rampLength caps the factor at 1: with no outline in reach, or no index,
        // the piece burns at full power.
        float best = rampLength;
        if (rampIndex)
        {
            near.clear();
            rampIndex->Query(p, rampLength, near);
            for (const SpatialQueryEntry& entry : std::as_const(near))
            {
                const PathShape* path = entry.path;
                if (!path || entry.index < 0 || entry.index >= path->PrimCount())
                    continue;
                const PathPrim& prim = path->Prim(entry.index);
                const XForm world = path->GetWorldTransform();
                // The distance is taken to the straight line between the primitive's ends.
                const float dist = DistanceToSegment(p, world.Map(path->Vertex(prim.start).Pos()),
                                                     world.Map(path->Vertex(prim.end).Pos()));
                best = std::min(best, dist);
            }
        }
        return best / rampLength;
    };
    int runStart = 0;
    float runFactor = factorAt(0);
    // Runs one step past the last piece so that the final run gets written; the factor of 0 there
    // is a filler that is never used for output.
    for (int j = 1; j <= n; ++j)
    {
        const float f = j < n ? factorAt(j) : 0.0f;
        // Compares with the first piece of the run, not the previous one, so a slow change still
        // starts a new run once it adds up to 0.0001.
        if (j < n && std::fabs(f - runFactor) < 0.0001f)
            continue;
        const Point2 a = start + along * (float(runStart) / float(n));
        // The last run ends exactly on end, free of rounding from the division.
        const Point2 b = j == n ? end : start + along * (float(j) / float(n));
        ScanPathWriter::AddSegment(out, a, b, power * runFactor, false);
        runStart = j;
        runFactor = f;
    }
}
