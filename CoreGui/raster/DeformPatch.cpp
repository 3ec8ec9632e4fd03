/*
 * Bends shapes through a bicubic Bezier patch of 16 control points laid over a box. Build sends
 * the input shapes through DeformShape, which cuts paths into short cubics in world coordinates
 * and then moves their vertices and handles. Bitmaps treated as images take another road: a grid
 * of points over the picture is mapped through the patch, and worker threads look up for each
 * output sample where it came from in the source. Both roads use the same pair of steps,
 * PatchCoordinates to reach the box's 0 to 1 range and MapPoint to leave it.
 */
#include "CoreGui/raster/DeformPatch.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/geometry/ShapeMapping.h"
#include "CoreGui/raster/BitmapResample.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

// Build sets both to zero and logs them as microseconds. RefinePath adds to the first on each
// call, DeformShape to the second around MovePath.
qint64 DeformPatch::buildNanos = 0;
qint64 DeformPatch::deformNanos = 0;

namespace
{
// Straight and curved pieces beyond this count per primitive are not made:
// the rest of the primitive stays one piece.
constexpr qint32 MaxPieces = PathShape::MaxSubdivisionPieces;

// The four weights sum to 1 for a given t; at 0.5 they are 0.125, 0.375, 0.375 and 0.125.
float Bernstein(int i, float t)
{
    const float s = 1.0f - t;
    switch (i)
    {
    case 0:
        return s * s * s;
    case 1:
        return 3.0f * t * s * s;
    case 2:
        return 3.0f * t * t * s;
    default:
        return t * t * t;
    }
}

// Number of equal pieces for a length: none below a quarter of the longest
// piece (the primitive stays straight), one up to it, then enough for it.
qint32 PieceCount(double length, double maxLength)
{
    // With a longest piece of 10, a length of 2 gives 0, 2.5 gives 1, 10 gives 1 and 25 gives 3. A
    // length that is not finite counts as too short.
    if (!std::isfinite(length) || length < maxLength / 4.0)
        return 0;
    if (length <= maxLength)
        return 1;
    const double n = std::ceil(length / maxLength);
    // Compared as double first, since converting a too large value to qint32 would be undefined.
    return n < double(MaxPieces) ? qint32(n) : MaxPieces;
}

float Angle(const Point2& v)
{
    return std::atan2(v.y, v.x);
}
} // namespace

// Control points at even thirds make the patch the identity: MapPoint then returns the point that
// PatchCoordinates was given, up to rounding. Index 4 * i + j runs along x with i and along y with
// j; for a width of 90 the columns lie 0, 30, 60 and 90 from the origin.
void DeformPatch::SetRestPosition()
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            controlPoints[4 * i + j] =
                Point2(originX + width * float(i) / 3.0f, originY + height * float(j) / 3.0f);
}

// Results are not clamped: a point outside the box gets values below 0 or above 1, and the patch
// is extrapolated there.
Point2 DeformPatch::PatchCoordinates(const Point2& p) const
{
    // A box without extent on an axis puts everything at its start.
    const float u = width != 0.0f ? (p.x - originX) / width : 0.0f;
    const float v = height != 0.0f ? (p.y - originY) / height : 0.0f;
    return Point2(u, v);
}

// Evaluates the patch one axis at a time: for each j the four points along x are blended at u, and
// the four results form a cubic that is evaluated at v.
Point2 DeformPatch::MapPoint(float u, float v) const
{
    Point2 q[4];
    for (int j = 0; j < 4; ++j)
    {
        Point2 sum;
        for (int i = 0; i < 4; ++i)
            sum += controlPoints[4 * i + j] * Bernstein(i, u);
        q[j] = sum;
    }
    return BezierPoint(q[0], q[1], q[2], q[3], v);
}

void DeformPatch::Build(bool bitmapsAsImages)
{
    // Stored before the loop because DeformShape reads it for each shape.
    deformBitmapsAsImages = bitmapsAsImages;
    buildNanos = 0;
    deformNanos = 0;
    outputShapes.clear();
    // A shape that yields null is left out, so the output can be shorter than the input and
    // indices need not match.
    for (Shape* shape : std::as_const(inputShapes))
        if (Shape* copy = DeformShape(shape))
            outputShapes.append(copy);
    if (DebugLogEnabled)
        qDebug() << "build:" << buildNanos / 1000 << "deform:" << deformNanos / 1000;
}

Shape* DeformPatch::DeformShape(Shape* shape)
{
    return MapShapeTree(
        shape, deformBitmapsAsImages, [this](BitmapShape* bitmap) { return DeformBitmap(bitmap); },
        [this](const PathShape& contour, const XForm& world, const Shape& source)
        {
            // A tenth of width plus height, but at least 0.5: a box of 100 by 60 allows pieces of
            // 16, one of 2 by 1 pieces of 0.5. Shorter pieces follow the patch more closely,
            // because the bend is applied at vertices and handles alone.
            const float maxLength = std::max(0.5f, (width + height) / 10.0f);
            PathShape* refined = RefinePath(&contour, world, maxLength);
            // RefinePath returns a bare path, so layer and cut order have to be carried over here.
            refined->layer = source.layer;
            refined->cutOrder = source.cutOrder;
            QElapsedTimer timer;
            timer.start();
            MovePath(refined);
            deformNanos += timer.nsecsElapsed();
            return refined;
        });
}

// Treats the stored vertices as world coordinates, which holds for what RefinePath returns because
// its transform is the identity.
void DeformPatch::MovePath(PathShape* path) const
{
    auto map = [this](const Point2& p)
    {
        const Point2 uv = PatchCoordinates(p);
        return MapPoint(uv.x, uv.y);
    };
    QList<PathVertex> verts = path->verts.list;
    for (PathVertex& vertex : verts)
    {
        const Point2 p = vertex.Pos();
        const Point2 moved = map(p);
        // The handle points from the moved vertex toward the moved probe a
        // little way along it, as long as the distance to the moved handle.
        auto moveHandle = [&](const Point2& h)
        {
            // A short step shows the patch's local direction at the vertex. Mapping the handle
            // itself would take in the bend farther away and turn the tangent, so it supplies the
            // length alone.
            const Point2 d = (h - p).WithLength(0.125f);
            const Point2 probe = map(p + d);
            const float rot = Angle(d) - Angle(probe - moved);
            const float len = (moved - map(h)).Length();
            const Point2 w = (h - p).WithLength(len);
            // Turns `w` by minus `rot`, from the old direction to the probe's. If the step pointed
            // along x and its image points along y, `rot` is -90 degrees, c is 0 and s is -1, and
            // (len, 0) becomes (0, len).
            const float c = std::cos(rot);
            const float s = std::sin(rot);
            return moved + Point2(w.x * c + w.y * s, -w.x * s + w.y * c);
        };
        vertex.SetOutHandle(moveHandle(vertex.OutHandle()));
        vertex.SetInHandle(moveHandle(vertex.InHandle()));
        vertex.SetPos(moved);
    }
    path->verts.Assign(verts);
    path->InvalidateContent();
    path->InvalidateGeometry();
}

PathShape* DeformPatch::RefinePath(PathShape* path, float maxLength)
{
    return RefinePath(path, path->GetWorldTransform(), maxLength);
}

// Builds a new path, owned by the caller, whose vertices already include `world`; the source is
// left unchanged.
PathShape* DeformPatch::RefinePath(const PathShape* path, const XForm& world, float maxLength)
{
    QElapsedTimer timer;
    timer.start();
    QList<PathVertex> verts;
    QList<PathPrim> prims;
    verts.reserve(path->VertexCount());
    prims.reserve(path->PrimCount());

    auto startAt = [&](const Point2& p) -> qint32
    {
        // Primitives that join share one vertex: a start within about 0.03 of the last vertex
        // reuses it, a larger gap begins a new run. Earlier vertices are not searched.
        if (!verts.isEmpty() && (verts.last().Pos() - p).LengthSquared() < 0.001f)
            return qint32(verts.size()) - 1;
        verts.append(PathVertex(p));
        return qint32(verts.size()) - 1;
    };
    // Adds one cubic from an existing vertex and returns the index of its end, which callers pass
    // in as the next start. Indices are used because appending may move the vertices in memory.
    auto appendCubic = [&](qint32 from, const Point2& c1, const Point2& c2, const Point2& end)
    {
        verts[from].SetOutHandle(c1);
        PathVertex v(end);
        v.SetInHandle(c2);
        verts.append(v);
        prims.append(PathPrim(PrimType_Bezier, from, qint32(verts.size()) - 1));
        return qint32(verts.size()) - 1;
    };

    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const PathPrim& prim = path->Prim(i);
        const PathVertex& sv = path->Vertex(prim.start);
        const PathVertex& ev = path->Vertex(prim.end);
        const Point2 p0 = world.Map(sv.Pos());
        const Point2 p3 = world.Map(ev.Pos());
        qint32 from = startAt(p0);
        if (!prim.IsBezier())
        {
            const double length = double((p3 - p0).Length());
            const qint32 n = PieceCount(length, double(maxLength));
            // A very short line stays a line, so MovePath can shift its ends but not curve it.
            if (n == 0)
            {
                verts.append(PathVertex(p3));
                prims.append(PathPrim(PrimType_Line, from, qint32(verts.size()) - 1));
                continue;
            }
            for (qint32 k = 0; k < n; ++k)
            {
                // The pieces are cubics with handles on the line itself, straight for now but able
                // to bend in MovePath. The last one ends at `p3` itself, not at an interpolated
                // value, so rounding cannot open a gap to the next primitive.
                const Point2 a = Point2::Lerp(p0, p3, float(k) / float(n));
                const Point2 b = k + 1 == n ? p3 : Point2::Lerp(p0, p3, float(k + 1) / float(n));
                from = appendCubic(from, a + (b - a) * 0.33f, a + (b - a) * 0.66f, b);
            }
            continue;
        }

        Point2 curve[4] = {p0, world.Map(sv.OutHandle()), world.Map(ev.InHandle()), p3};
        // Step search: halve the step until a third of the way along lies on
        // the chord to two thirds, within 0.01.
        float t = 1.0f / 3.0f;
        Point2 a = BezierPoint(curve[0], curve[1], curve[2], curve[3], 1.0f / 3.0f);
        Point2 b = BezierPoint(curve[0], curve[1], curve[2], curve[3], 2.0f / 3.0f);
        // `b` always lies at twice the parameter of `a`: when t drops from 1/3 to 1/6, the old `a`
        // at 1/3 becomes the new `b`, so a halving costs one evaluation.
        for (int halvings = 0; halvings < 24 && DistanceToLine(a, curve[0], b) >= 0.01f; ++halvings)
        {
            t *= 0.5f;
            b = a;
            a = BezierPoint(curve[0], curve[1], curve[2], curve[3], t);
        }
        double length = 0.0;
        Point2 previous = curve[0];
        for (float at = t;; at += t)
        {
            // Sums chords at steps of t; the clamp makes the last chord end at the curve's end
            // point.
            const float u = std::min(at, 1.0f);
            const Point2 q = BezierPoint(curve[0], curve[1], curve[2], curve[3], u);
            length += double((q - previous).Length());
            previous = q;
            if (u >= 1.0f)
                break;
        }

        // The negated comparison also catches NaN. Such a curve, like a short one, is kept as one
        // cubic.
        if (!(length > double(maxLength)) || !std::isfinite(length))
        {
            appendCubic(from, curve[1], curve[2], curve[3]);
            continue;
        }
        const double pieces = std::ceil(length / double(maxLength));
        const qint32 n = pieces < double(MaxPieces) ? qint32(pieces) : MaxPieces;
        Point2 rest[4] = {curve[0], curve[1], curve[2], curve[3]};
        for (qint32 k = 1; k < n; ++k)
        {
            const float done = float(k - 1) / float(n);
            // The split parameter refers to what is left of the curve. For three pieces it is 1/3
            // at first, then (2/3 - 1/3) / (2/3) = 1/2, and the remainder is the last third. The
            // pieces are equal in parameter, not in length.
            const float local = (float(k) / float(n) - done) / (1.0f - done);
            Point2 split[7];
            BezierSplit(rest, local, split);
            from = appendCubic(from, split[1], split[2], split[3]);
            // The seven split points hold both halves with point 3 in common; 0 to 3 have just
            // been added and 3 to 6 carry on.
            rest[0] = split[3];
            rest[1] = split[4];
            rest[2] = split[5];
            rest[3] = split[6];
        }
        appendCubic(from, rest[1], rest[2], rest[3]);
    }

    // A path ending where it began is closed by index.
    if (!prims.isEmpty())
    {
        const qint32 first = prims.first().start;
        const qint32 last = prims.last().end;
        // The end vertex must be the last in the list, since that is the one removed. Its
        // in-handle moves to the first vertex beforehand; otherwise the shape of the closing curve
        // would be lost.
        if (last != first && last == qint32(verts.size()) - 1 &&
            (verts[first].Pos() - verts[last].Pos()).Length() <= 0.0001f)
        {
            prims.last().end = first;
            verts[first].SetInHandle(verts[last].InHandle());
            verts.removeLast();
        }
    }

    auto* refined = new PathShape;
    refined->verts.Assign(verts);
    refined->prims.Assign(prims);
    refined->SetTransform(XForm());
    refined->InvalidateContent();
    buildNanos += timer.nsecsElapsed();
    return refined;
}

BitmapShape* DeformPatch::DeformBitmap(BitmapShape* bitmap)
{
    Point2 c[4];
    if (!BitmapWorldCorners(bitmap, c))
        return nullptr;

    QList<Point2> grid(GridPoints * GridPoints);
    for (int i = 0; i < GridPoints; ++i)
    {
        const float fi = float(i) / float(GridCells);
        // `i` runs down the image's height and `j` along its width, so `a` and `e` are the two
        // ends of grid row i. The worker relies on this order when it turns a cell position into
        // source pixels.
        const Point2 a = c[1] + (c[2] - c[1]) * fi;
        const Point2 e = c[0] + (c[3] - c[0]) * fi;
        for (int j = 0; j < GridPoints; ++j)
        {
            const Point2 s = a + (e - a) * (float(j) / float(GridCells));
            const Point2 uv = PatchCoordinates(s);
            grid[i * GridPoints + j] = MapPoint(uv.x, uv.y);
        }
    }
    double area2 = 0.0;
    // The cells are summed as doubled areas, the form ResampleIntoBox expects.
    for (int i = 0; i < GridCells; ++i)
        for (int j = 0; j < GridCells; ++j)
            area2 += QuadDoubleArea(grid[i * GridPoints + j], grid[i * GridPoints + j + 1],
                                    grid[(i + 1) * GridPoints + j + 1], grid[(i + 1) * GridPoints + j]);

    Rect2 box(grid[0]);
    for (const Point2& p : std::as_const(grid))
        box.Include(p);
    const Point2 minimum(box.x, box.y);
    return ResampleIntoBox(bitmap, area2, box,
                           [&](const QImage& source, QImage& out, float scale)
                           {
                               // Changes the grid in place from world to output pixels. Area and
                               // box were taken from it before, and the scale is known no earlier
                               // than here.
                               for (Point2& p : grid)
                                   p = (p - minimum) * scale;
                               ResampleGrid(source, out, grid, Workers);
                           });
}

void DeformPatch::ResampleGrid(const QImage& source, QImage& out, const QList<Point2>& grid, int workers)
{
    // The workers index the grid without checks, so another size must be refused here.
    if (grid.size() != GridPoints * GridPoints)
        return;
    RunResampleWorkers<DeformMap_Worker>(source, out, workers, [&](DeformMap_Worker& w) { w.grid = grid; });
}

namespace
{
float Cross(const Point2& a, const Point2& b)
{
    return a.x * b.y - a.y * b.x;
}

// Position (alpha along the cell's columns, beta along its rows) of p in the
// bilinear cell p00 p01 p10 p11; false when it has no solution.
bool InverseBilinear(const Point2& p, const Point2& p00, const Point2& p01, const Point2& p10,
                     const Point2& p11, float& alpha, float& beta)
{
    // The cell is p00 + alpha e + beta f + alpha beta g. Crossing h - beta f with e + beta g
    // removes alpha and leaves k2 beta² + k1 beta + k0 = 0.
    const Point2 e = p01 - p00;
    const Point2 f = p10 - p00;
    const Point2 g = p00 - p01 + p11 - p10;
    const Point2 h = p - p00;
    const float k2 = Cross(g, f);
    const float k1 = Cross(e, f) + Cross(h, g);
    const float k0 = Cross(h, e);
    // In a parallelogram g is zero and the equation is linear. For the square (0,0) to (10,10) and
    // p = (5,2), k1 is 100 and k0 is -20, so beta is 0.2 and alpha 5 / 10 = 0.5.
    if (std::fabs(k2) < 0.001f)
    {
        if (k1 == 0.0f)
            return false;
        beta = -k0 / k1;
    }
    else
    {
        const float disc = k1 * k1 - 4.0f * k0 * k2;
        if (disc < 0.0f)
            return false;
        const float root = std::sqrt(disc);
        beta = (-k1 - root) / (2.0f * k2);
        // The second root is tried when the first lies outside the cell; the caller still checks
        // the range of the result.
        if (!(beta >= 0.0f && beta <= 1.0f))
            beta = (-k1 + root) / (2.0f * k2);
    }
    // The axis with the larger denominator: a cell turned a quarter has none
    // along x.
    const float dx = e.x + g.x * beta;
    const float dy = e.y + g.y * beta;
    if (std::fabs(dx) >= std::fabs(dy))
    {
        // This branch also takes the case where both denominators are 0; in the other one dy
        // cannot be 0, being the larger.
        if (dx == 0.0f)
            return false;
        alpha = (h.x - f.x * beta) / dx;
    }
    else
    {
        alpha = (h.y - f.y * beta) / dy;
    }
    return std::isfinite(alpha) && std::isfinite(beta);
}
} // namespace

// Paints the grid cell by cell, in the rows of this worker alone. Where cells overlap, the later
// one replaces the pixel; as a row belongs to one worker and cells come in a fixed order, the
// result does not depend on the number of workers.
void DeformMap_Worker::run()
{
    const int outW = destination->width();
    const int outH = destination->height();
    const qsizetype stride = destination->bytesPerLine();
    const int srcW = source->width();
    const int srcH = source->height();
    constexpr int n = DeformPatch::GridPoints;
    constexpr int cells = DeformPatch::GridCells;
    for (int r = 0; r < cells; ++r)
    {
        for (int c = 0; c < cells; ++c)
        {
            const Point2 p00 = grid[r * n + c];
            const Point2 p01 = grid[r * n + c + 1];
            const Point2 p10 = grid[(r + 1) * n + c];
            const Point2 p11 = grid[(r + 1) * n + c + 1];
            float minX = 16777216.0f, minY = 16777216.0f, maxX = 0.0f, maxY = 0.0f;
            for (const Point2& q : {p00, p01, p10, p11})
            {
                minX = std::min(minX, q.x);
                minY = std::min(minY, q.y);
                maxX = std::max(maxX, q.x);
                maxY = std::max(maxY, q.y);
            }
            // Half-open pixel ranges within the output.
            const int x0 = std::max(0, int(std::floor(minX)));
            const int x1 = std::min(outW, int(std::ceil(maxX)));
            int y0 = std::max(0, int(std::floor(minY)));
            const int y1 = std::min(outH, int(std::ceil(maxY)));
            // Moves on to the first row of this worker's band. The remainder of a negative number
            // is negative in C++, hence the second step: with firstRow 1, rowStep 4 and y0 6, -5 %
            // 4 is -1, then 3, so the start is row 9.
            y0 += ((firstRow - y0) % rowStep + rowStep) % rowStep;
            for (int py = y0; py < y1; py += rowStep)
            {
                auto* row = reinterpret_cast<QRgb*>(destinationBits + qsizetype(py) * stride);
                for (int px = x0; px < x1; ++px)
                {
                    SampleSum sum;
                    // Four samples per pixel, at 0.33 and 0.66 on each axis, smooth the picture
                    // where it is shrunk.
                    for (int b = 0; b < 2; ++b)
                    {
                        for (int a = 0; a < 2; ++a)
                        {
                            const Point2 sample(float(px) + 0.33f + 0.33f * float(a),
                                                float(py) + 0.33f + 0.33f * float(b));
                            float alpha = 0.0f, beta = 0.0f;
                            if (!InverseBilinear(sample, p00, p01, p10, p11, alpha, beta))
                                continue;
                            // Excluding 1 gives a sample on a shared edge to one of the
                            // neighbouring cells instead of both.
                            if (!(alpha >= 0.0f && alpha < 1.0f && beta >= 0.0f && beta < 1.0f))
                                continue;
                            // Cell index plus position within the cell, divided by the number of
                            // cells, is the fraction of the source's width or height.
                            const int sx = int((float(c) + alpha) / float(cells) * float(srcW));
                            const int sy = int((float(r) + beta) / float(cells) * float(srcH));
                            if (sx < 0 || sy < 0 || sx >= srcW || sy >= srcH)
                                continue;
                            // Reading pixels as QRgb needs a 32-bit source, which
                            // ResampleSourceImage provides; constScanLine does not detach the
                            // image the threads share.
                            sum.Add(reinterpret_cast<const QRgb*>(source->constScanLine(sy))[sx]);
                        }
                    }
                    // A pixel without a hit keeps its earlier value, and Average is spared a
                    // division by zero. The mean covers the hits alone, so one opaque hit out of
                    // four gives a fully opaque edge pixel.
                    if (sum.n > 0)
                        row[px] = sum.Average();
                }
            }
        }
    }
}
