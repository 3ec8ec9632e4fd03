// DXF entities that become outlines: LINE with dashed line types, CIRCLE,
// ARC, ELLIPSE, LWPOLYLINE, POLYLINE (polyface meshes included) and the
// DIMENSION that is read and dropped.

#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/XForm.h"
#include "formats/dxf/DXFTranslator.h"
#include "formats/dxf/DxfValues.h"

#include <cmath>

using namespace DxfValues;

namespace
{
constexpr float DegToRad = 0.017453292f;
constexpr double TwoPi = 6.283185307179586;

// The tolerance is inclusive and applies to scaled points, so the 0.0001 used by the callers does
// not depend on the file's unit.
bool PointsWithin(const Point2& a, const Point2& b, float tolerance)
{
    return (a - b).Length() <= tolerance;
}

void AppendVertex(PathShape* path, const Point2& p)
{
    path->verts.Append(LineVertex(p));
}

// Joins the new point to the vertex appended just before it, so the path must already hold one. On
// a path with one vertex, n becomes 2 and the line runs from index 0 to index 1.
void AppendLineTo(PathShape* path, const Point2& p)
{
    AppendVertex(path, p);
    const qint32 n = qint32(path->VertexCount());
    path->prims.Append(PathPrim(PrimType_Line, n - 2, n - 1));
}
} // namespace

// Peeks before reading, so the code 0 that opens the next record stays unread for the loop that
// called the record reader. False means either a normal end or broken input; m_recordFailed tells
// them apart, and callers clear it before their loop.
bool DXFTranslator::NextRecordPair(qint32& code, QByteArrayView& value)
{
    if (!PeekCode(code))
    {
        // The unreadable line is not consumed here. The outer loop's ReadPair then fails on the
        // same line and ends the section.
        m_recordFailed = true;
        return false;
    }
    if (code == 0)
        return false;
    if (!ReadPair(code, value))
    {
        m_recordFailed = true;
        return false;
    }
    return true;
}

// Pairs ahead of the first code 10 go straight to ReadCommonCode, so a 40 or 50 met there cannot
// be taken for a radius or an angle. From code 10 on the caller gets the pairs itself and has to
// pass on the ones it does not use. The caller owns started and must set it to false first.
bool DXFTranslator::NextGeometryPair(qint32& code, QByteArrayView& value, bool& started)
{
    while (NextRecordPair(code, value))
    {
        if (code == 10)
            started = true;
        if (started)
            return true;
        ReadCommonCode(code, value);
    }
    return false;
}

// Takes the points in groups of four: start, two control points, end. The start of a group is used
// only when the path is empty; otherwise the curve continues from the path's last vertex, whatever
// the group says. Eight points on an empty path give three vertices and two Bezier pieces.
void DXFTranslator::AppendArcPieces(PathShape* path, const QList<Point2>& pieces)
{
    if (pieces.size() < 4)
        return;
    if (path->VertexCount() == 0)
        AppendVertex(path, pieces.first());
    const Point2 unit(1.0f, 0.0f);
    for (qsizetype i = 0; i + 3 < pieces.size(); i += 4)
    {
        const qint32 last = qint32(path->VertexCount()) - 1;
        // The outgoing handle belongs to the vertex that is already there, so it can be set only
        // now, when the following piece is known.
        path->verts[last].SetOutHandle(pieces.at(i + 1));
        path->verts.Append(PathVertex(pieces.at(i + 3), unit, pieces.at(i + 2)));
        path->prims.Append(PathPrim(PrimType_Bezier, last, last + 1));
    }
}

// Merges the last vertex into the first when both lie on one spot, which turns a path that merely
// returns to its start into a closed one. A square given as five points has the pieces 0-1, 1-2,
// 2-3 and 3-4; the last becomes 3-0 and four vertices remain.
void DXFTranslator::CloseByPosition(PathShape* path)
{
    const qint32 n = qint32(path->VertexCount());
    if (n < 2 || path->PrimCount() == 0)
        return;
    if (!PointsWithin(path->Vertex(n - 1).Pos(), path->Vertex(0).Pos(), 0.0001f))
        return;
    PathPrim& last = path->prims[path->PrimCount() - 1];
    // A path closed by a piece that already ends at vertex 0 stops here, because its last vertex
    // is still in use as a corner.
    if (last.end != n - 1)
        return;
    // The closing piece keeps its curve only if the incoming handle moves to the vertex that takes
    // over as its end. It has to be copied before the last vertex is removed.
    path->verts[0].SetInHandle(path->Vertex(n - 1).InHandle());
    last.end = 0;
    path->verts.list.removeLast();
}

// Appends the arc from p1 to p2, where p1 must be the path's last vertex. The height of the arc
// over the chord is |bulge| times half the chord, and the radius follows from the two. With p1
// (0,0), p2 (10,0) and bulge 0.5, h is 5, s is 2.5, the radius 6.25 and the centre (5, 3.75).
void DXFTranslator::AddBulgeArc(const Point2& p1, const Point2& p2, double bulge, PathShape* path, bool mirrored)
{
    // In double: the squares of far points would leave a float's range and
    // turn the arc into a line.
    const double midX = (double(p1.x) + double(p2.x)) * 0.5;
    const double midY = (double(p1.y) + double(p2.y)) * 0.5;
    const double h = std::hypot(double(p1.x) - midX, double(p1.y) - midY);
    // Coinciding points span no arc.
    if (!(h > 0.0))
        return;
    const double s = std::fabs(bulge) * h;
    const double radius = (s * s + h * h) / (2.0 * s);
    const double ux = (double(p1.x) - midX) / h;
    const double uy = (double(p1.y) - midY) / h;
    // A positive bulge turns counter-clockwise, and mirroring reverses the turn. The normal below
    // points from the chord towards the top of the arc for the chosen turn.
    const bool ccw = (bulge < 0.0) == mirrored;
    const double nx = ccw ? -uy : uy;
    const double ny = ccw ? ux : -ux;
    // Beyond bulge 1 the height exceeds the radius, radius - s turns negative and the centre
    // crosses to the arc's side of the chord. That yields the larger part of the circle without a
    // case of its own.
    const Point2 c(float(midX - nx * (radius - s)), float(midY - ny * (radius - s)));
    const double a0 = std::atan2(double(p1.y - c.y), double(p1.x - c.x));
    double sweep = std::atan2(double(p2.y - c.y), double(p2.x - c.x)) - a0;
    // The difference of two atan2 results can have the wrong sign for the turn. From 170 to -170
    // degrees it is -340, and a counter-clockwise arc needs the 20 degrees that adding a full turn
    // gives.
    if (ccw && sweep <= 0.0)
        sweep += TwoPi;
    else if (!ccw && sweep >= 0.0)
        sweep -= TwoPi;
    CurvePointList pieces;
    // A bulge of 0 makes the radius infinite. That case, and an arc that yields no pieces, falls
    // back to a straight line, so the outline stays connected to p2.
    if (std::isfinite(radius) && AppendArcAsBeziers(c, float(radius), float(a0), float(a0 + sweep), pieces) > 0)
    {
        // The computed ends carry rounding errors. Putting the given points in their place makes
        // neighbouring segments meet exactly and lets CloseByPosition recognise a return to the
        // start.
        pieces.first() = p1;
        pieces.last() = p2;
        AppendArcPieces(path, pieces);
    }
    else
    {
        AppendLineTo(path, p2);
    }
}

// --- LINE ---

void DXFTranslator::ReadLineEntity()
{
    QString typeName;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double typeScale = 1.0;
    // One bit per coordinate: 1 and 2 for the start, 4 and 8 for the end. The sum 15 means that
    // the whole line was given, while a coordinate of 0 still counts as given.
    qint32 seen = 0;
    qint32 code = 0;
    QByteArrayView value;
    m_recordFailed = false;
    while (NextRecordPair(code, value))
    {
        switch (code)
        {
        case 6: typeName = QString::fromUtf8(value.data(), value.size()); break;
        case 10: x1 = ToDouble(value); seen |= 1; break;
        case 20: y1 = ToDouble(value); seen |= 2; break;
        case 11: x2 = ToDouble(value); seen |= 4; break;
        case 21: y2 = ToDouble(value); seen |= 8; break;
        case 30:
        case 31: break;
        case 48: typeScale = ToDouble(value); break;
        default: ReadCommonCode(code, value); break;
        }
    }
    // Visibility is tested after the record has been read to its end, since the codes that decide
    // it may come anywhere in the record.
    if (seen != 15 || (m_skipInvisible && !m_entityVisible))
        return;
    if (!PointHeld(x1, y1) || !PointHeld(x2, y2))
    {
        NoteUnheldValue(QStringLiteral("LINE"));
        return;
    }
    const Point2 s = ScaledPoint(x1, y1);
    const Point2 e = ScaledPoint(x2, y2);
    if (PointsWithin(s, e, 0.0001f))
        return;
    auto* path = new PathShape;
    // TakeShape has already deleted the path when it returns false, so there is nothing left to
    // free here.
    if (!TakeShape(path))
        return;

    const DXFLineType* type = nullptr;
    // ReadLineType stores the names in upper case, so the lookup must do the same. A name that is
    // not in the table gives a solid line.
    auto found = lineTypes.constFind(typeName.toUpper());
    if (found != lineTypes.constEnd())
    {
        // A type is used only if it has at least one dash longer than 0.01. This also guarantees
        // that the element list is not empty, which the index arithmetic of the remainder loop
        // relies on.
        for (float v : found->elements)
        {
            if (v > 0.01f)
            {
                type = &found.value();
                break;
            }
        }
    }
    bool dashed = false;
    const double k = double(unitScale) * typeScale;
    const double length = double((e - s).Length());
    const double pattern = type ? double(type->patternLength) * k : 0.0;
    // A scale of 0 or less would make the pattern endless; too many dashes
    // would flood the document: both draw the solid line.
    if (type && k > 0.0 && pattern > 0.0 && std::isfinite(pattern) && length / pattern < double(MaxDashes))
    {
        const Point2 d = (e - s).Normalized();
        // The line is covered in two parts: whole repeats first, then a remainder. With length 100
        // and the elements 20, -10 the pattern is 30 long: three repeats reach 90, and the
        // remainder is one dash from 90, cut at 100.
        const double repeats = std::trunc(length / pattern);
        qint64 dashes = 0;
        qint64 steps = 0;
        const qint64 maxSteps = MaxDashes * std::max<qint64>(1, type->elements.size());
        double at = 0.0; // covered length from s
        auto point = [&](double t) { return s + d * float(t); };
        // Adds two vertices of its own for a dash, so the gap before it stays open. A dash
        // reaching the end of the line takes the exact end point instead of a computed one.
        auto dash = [&](double from, double to)
        {
            AppendVertex(path, point(from));
            AppendLineTo(path, to >= length ? e : point(to));
            ++dashes;
        };
        for (qint64 r = 0; r < qint64(repeats) && dashes <= MaxDashes; ++r)
        {
            for (float v : type->elements)
            {
                // Negative elements are gaps. They draw nothing but advance the position by their
                // absolute length.
                const double step = std::fabs(double(v)) * k;
                if (v >= 0.0f)
                    dash(at, at + step);
                at += step;
            }
        }
        if (length / pattern > repeats)
        {
            // The elements need not add up to the pattern length stated in the file, so the repeat
            // count alone does not limit the work. The step and dash limits end the loop even if
            // the elements advance very little.
            for (qsizetype i = 0; at < length && dashes <= MaxDashes && steps < maxSteps; ++steps)
            {
                const float v = type->elements.at(i);
                const double step = std::fabs(double(v)) * k;
                if (v > 0.0f)
                    dash(at, std::min(at + step, length));
                at += step;
                i = (i + 1) % type->elements.size();
            }
        }
        dashed = dashes <= MaxDashes && steps < maxSteps && path->PrimCount() > 0;
        // A pattern that hit a limit is discarded completely, so the solid line below does not lie
        // on top of half-finished dashes.
        if (!dashed)
            path->Clear();
    }
    if (!dashed)
    {
        AppendVertex(path, s);
        AppendLineTo(path, e);
    }
    Append(path);
}

// --- CIRCLE, ARC, ELLIPSE ---

void DXFTranslator::ReadCircle()
{
    double x = 0, y = 0, r = 0, extrusion = 1.0;
    // Bits for centre x, centre y and radius. A circle lacking one of them is skipped, as the sum
    // is then not 7.
    qint32 seen = 0;
    qint32 code = 0;
    QByteArrayView value;
    bool started = false;
    m_recordFailed = false;
    while (NextGeometryPair(code, value, started))
    {
        switch (code)
        {
        case 10: x = ToDouble(value); seen |= 1; break;
        case 20: y = ToDouble(value); seen |= 2; break;
        case 40: r = ToDouble(value); seen |= 4; break;
        case 210:
        case 220: break;
        case 230: extrusion = ToDouble(value); break;
        default: ReadCommonCode(code, value); break;
        }
    }
    if (seen != 7 || (m_skipInvisible && !m_entityVisible))
        return;
    if (!PointHeld(x, y) || !LengthHeld(r))
    {
        NoteUnheldValue(QStringLiteral("CIRCLE"));
        return;
    }
    const float radius = float(r * unitScale);
    // Written as a negated comparison so that a NaN radius is refused along with negative and tiny
    // ones.
    if (!(radius >= 1e-5f) || !std::isfinite(radius))
        return;
    // A normal pointing down means the circle is seen from behind, which flips x. Only the sign of
    // code 230 is used; the other two components are ignored.
    if (extrusion < 0.0)
        x = -x;
    auto* circle = new EllipseShape;
    if (!TakeShape(circle))
        return;
    circle->Rx = radius;
    circle->Ry = radius;
    // The radii are set around the shape's own origin, and the centre goes into the shape's
    // position.
    circle->Translate(ScaledPoint(x, y));
    Append(circle);
}

void DXFTranslator::ReadArc()
{
    double x = 0, y = 0, r = 0, extrusion = 1.0;
    double start = 0, end = 0;
    qint32 seen = 0;
    qint32 code = 0;
    QByteArrayView value;
    bool started = false;
    m_recordFailed = false;
    while (NextGeometryPair(code, value, started))
    {
        switch (code)
        {
        case 10: x = ToDouble(value); seen |= 1; break;
        case 20: y = ToDouble(value); seen |= 2; break;
        case 40: r = ToDouble(value); seen |= 4; break;
        case 50: start = ToDouble(value); seen |= 8; break;
        case 51: end = ToDouble(value); seen |= 16; break;
        case 210:
        case 220: break;
        case 230: extrusion = ToDouble(value); break;
        default: ReadCommonCode(code, value); break;
        }
    }
    // Logged before the checks, so the log also shows arcs that are dropped for a missing field,
    // which can be read from the bits in the first number.
    if (Logging())
        Log(QStringLiteral("ARC fields: %1 point: %2 %3 rad: %4 ext: %5")
                .arg(seen)
                .arg(x)
                .arg(y)
                .arg(r * unitScale)
                .arg(extrusion));
    if (seen != 31 || (m_skipInvisible && !m_entityVisible))
        return;
    bool held = PointHeld(x, y) && LengthHeld(r);
    // Called for the check alone: the results are discarded and the angles stay doubles until the
    // arc is built.
    Narrow(start, held);
    Narrow(end, held);
    if (!held)
    {
        NoteUnheldValue(QStringLiteral("ARC"));
        return;
    }
    // Mirroring x turns an angle a into 180 - a and reverses the direction, so start and end
    // change places. An arc from 0 to 90 becomes one from 90 to 180. The new start is held in s
    // because the new end still needs the old one.
    if (extrusion < 0.0)
    {
        x = -x;
        const double s = 180.0 - end;
        end = 180.0 - start;
        start = s;
    }
    const Point2 c = ScaledPoint(x, y);
    // Arcs run counter-clockwise, so an end below the start lies past the full turn: 350 to 10
    // becomes 350 to 370.
    if (start > end)
        end += 360.0;
    auto* path = new PathShape;
    if (!TakeShape(path))
        return;
    CurvePointList pieces;
    AppendArcAsBeziers(c, float(r * unitScale), float(start) * DegToRad, float(end) * DegToRad, pieces);
    AppendArcPieces(path, pieces);
    // No pieces means no vertices. Withdraw then undoes the count and the colour entry made by
    // TakeShape and deletes the path.
    if (path->VertexCount() < 2)
    {
        Withdraw(path);
        return;
    }
    Append(path);
}

void DXFTranslator::ReadEllipse()
{
    double x = 0, y = 0, mx = 0, my = 0, ratio = 0, extrusion = 1.0;
    float start = 0.0f, end = 0.0f;
    bool held = true;
    qint32 seen = 0;
    qint32 code = 0;
    QByteArrayView value;
    bool started = false;
    m_recordFailed = false;
    while (NextGeometryPair(code, value, started))
    {
        switch (code)
        {
        case 10: x = ToDouble(value); seen |= 1; break;
        case 20: y = ToDouble(value); seen |= 2; break;
        case 11: mx = ToDouble(value); seen |= 4; break;
        case 21: my = ToDouble(value); break; // absent: an axis along x
        case 40: ratio = ToDouble(value); seen |= 8; break;
        case 41: start = Narrow(ToDouble(value), held); break;
        case 42: end = Narrow(ToDouble(value), held); break;
        case 210:
        case 220: break;
        case 230: extrusion = ToDouble(value); break;
        default: ReadCommonCode(code, value); break;
        }
    }
    if (seen != 15 || (m_skipInvisible && !m_entityVisible))
        return;
    // The file gives the short axis only as a ratio, so its length has to be worked out before it
    // can be tested.
    if (!held || !PointHeld(x, y) || !LengthHeld(mx) || !LengthHeld(my) ||
        !LengthHeld(std::hypot(mx, my) * ratio))
    {
        NoteUnheldValue(QStringLiteral("ELLIPSE"));
        return;
    }
    const bool mirrored = extrusion < 0.0;
    // Absent parameters leave both ends at 0, which counts as a full ellipse, as does 0 to two pi.
    // The tolerance is far below the spacing of floats near 6.28, so the second test is in effect
    // equality with the float nearest to two pi.
    const bool full = std::fabs(end - start) < 1e-12f ||
                      (std::fabs(start) < 1e-12f && std::fabs(end - 6.2831855f) < 1e-12f);
    Point2 m(float(mx * unitScale), float(my * unitScale));
    if (mirrored)
        m.y = -m.y;
    // In double: the squares of a long axis would leave a float's range.
    const float a = float(std::hypot(double(m.x), double(m.y)));
    const float b = a * float(ratio);
    if (!(a > 0.0f) || !std::isfinite(a) || !std::isfinite(b))
        return;

    // A full ellipse stays an ellipse shape and a partial one becomes a path. Both share the same
    // rotation and position, and the casts further down rely on full not changing in between.
    Shape* shape = full ? static_cast<Shape*>(new EllipseShape) : static_cast<Shape*>(new PathShape);
    if (!TakeShape(shape))
        return;
    XForm xf = shape->transform;
    xf.Rotate(std::atan2(-m.y, m.x));
    if (mirrored)
        xf.Scale(1.0f, -1.0f);
    shape->SetTransform(xf);
    shape->Translate(ScaledPoint(x, y));
    if (full)
    {
        auto* ellipse = static_cast<EllipseShape*>(shape);
        ellipse->Rx = a;
        ellipse->Ry = b;
        Append(ellipse);
        return;
    }
    if (start > end)
        end += 6.2831855f;
    CurvePointList pieces;
    // Start and end are ellipse parameters, not true angles. The arc is therefore built on a
    // circle of radius a and then squeezed in y, which is exact for Bezier control points: with a
    // 10 and ratio 0.5, (0, 10) becomes (0, 5).
    AppendArcAsBeziers(Point2(0.0f, 0.0f), a, start, end, pieces);
    for (Point2& p : pieces)
        p.y *= float(ratio);
    auto* path = static_cast<PathShape*>(shape);
    AppendArcPieces(path, pieces);
    if (path->VertexCount() < 2)
    {
        Withdraw(path);
        return;
    }
    Append(path);
}

// --- polylines ---

void DXFTranslator::ReadLwPolyline()
{
    struct Vertex
    {
        double x = 0, y = 0, bulge = 0;
    };
    QList<Vertex> vertices;
    qint32 flags = 0;
    double extrusion = 1.0;
    qint32 code = 0;
    QByteArrayView value;
    m_recordFailed = false;
    while (NextRecordPair(code, value))
    {
        // Code 10 opens a new vertex. The y and bulge that follow belong to the vertex opened
        // last, and a vertex without them keeps 0 for both.
        if (code == 10)
        {
            vertices.append(Vertex{ToDouble(value), 0.0, 0.0});
            continue;
        }
        // Colour, layer and flags are taken only ahead of the first vertex; after it, the codes
        // not listed in the second switch are ignored.
        if (vertices.isEmpty())
        {
            switch (code)
            {
            case 38:
            case 210:
            case 220: break;
            case 70: flags = ToInt(value); break;
            case 230: extrusion = ToDouble(value); break;
            default: ReadCommonCode(code, value); break;
            }
            continue;
        }
        switch (code)
        {
        case 20: vertices.last().y = ToDouble(value); break;
        case 42: vertices.last().bulge = ToDouble(value); break;
        case 230: extrusion = ToDouble(value); break;
        default: break;
        }
    }
    if (vertices.size() < 2 || (m_skipInvisible && !m_entityVisible))
        return;
    // One coordinate out of range drops the whole polyline, as leaving out a single vertex would
    // change the outline.
    for (const Vertex& v : std::as_const(vertices))
    {
        if (!PointHeld(v.x, v.y))
        {
            NoteUnheldValue(QStringLiteral("LWPOLYLINE"));
            return;
        }
    }
    const bool mirrored = extrusion < 0.0;
    auto* path = new PathShape;
    if (!TakeShape(path))
        return;
    QList<Point2> points;
    points.reserve(vertices.size());
    for (const Vertex& v : std::as_const(vertices))
        points.append(ScaledPoint(mirrored ? -v.x : v.x, v.y));
    AppendVertex(path, points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
    {
        // A bulge is stored with the vertex where its segment starts, so the segment ending at
        // point i uses the bulge of vertex i - 1.
        const double bulge = vertices.at(i - 1).bulge;
        if (std::fabs(bulge) > 1e-7)
            AddBulgeArc(points.at(i - 1), points.at(i), bulge, path, mirrored);
        else
            AppendLineTo(path, points.at(i));
    }
    // A curved closing segment adds a vertex on top of the first one, which CloseByPosition then
    // merges. A straight one runs directly to vertex 0 and adds no vertex. If the end already lies
    // on the start, no segment is needed and the merge alone closes the outline.
    if (flags & 1)
    {
        const qint32 last = qint32(path->VertexCount()) - 1;
        const Point2 end = path->Vertex(last).Pos();
        if (std::fabs(vertices.last().bulge) > 1e-7)
        {
            AddBulgeArc(end, points.first(), vertices.last().bulge, path, mirrored);
        }
        else if (!PointsWithin(end, points.first(), 0.0001f))
        {
            path->prims.Append(PathPrim(PrimType_Line, last, 0));
        }
    }
    CloseByPosition(path);
    // Two vertices on one spot merge into one, which is no outline any more.
    if (path->VertexCount() < 2)
    {
        Withdraw(path);
        return;
    }
    Append(path);
}

// Reads the header record first, then the vertex records up to SEQEND, and builds the path only
// when all of them are known. Flag 64 selects a polyface mesh, whose records are points and faces
// instead of a chain.
void DXFTranslator::ReadPolyline()
{
    qint32 flags = 0;
    double extrusion = 1.0;
    qint32 code = 0;
    QByteArrayView value;
    m_recordFailed = false;
    while (NextRecordPair(code, value))
    {
        switch (code)
        {
        case 70: flags = ToInt(value); break;
        case 210:
        case 220: break;
        case 230: extrusion = ToDouble(value); break;
        default: ReadCommonCode(code, value); break;
        }
    }
    if (m_recordFailed)
        return;
    const bool mirrored = extrusion < 0.0;

    struct Record
    {
        double x = 0, y = 0, bulge = 0;
        qint32 flags = 0;
        qint32 face[4] = {0, 0, 0, 0};
        qint32 faceSeen = 0; // bit per index given
        bool used = false;
        Point2 point;
    };
    QList<Record> records;
    Record pending;
    // Stores the record collected so far and starts an empty one. The code 0 of the first vertex
    // also comes through here, and the used flag keeps that from adding a vertex at the origin.
    auto finish = [&]()
    {
        if (pending.used)
        {
            if (mirrored)
                pending.x = -pending.x;
            pending.point = ScaledPoint(pending.x, pending.y);
            // Nearly straight bulges become exactly 0, which is why the code below may compare
            // with 0.0.
            if (std::fabs(pending.bulge) < 1e-5)
                pending.bulge = 0.0;
            records.append(pending);
        }
        pending = Record();
    };
    // ReadPair is used directly because the loop has to read across the code 0 between the
    // vertices. Pairs belonging to SEQEND itself are left for ReadEntities to pass over.
    while (ReadPair(code, value))
    {
        if (code == 0)
        {
            finish();
            if (value == "SEQEND")
                break;
            continue;
        }
        switch (code)
        {
        case 10: pending.x = ToDouble(value); pending.used = true; break;
        case 20: pending.y = ToDouble(value); pending.used = true; break;
        case 42: pending.bulge = ToDouble(value); pending.used = true; break;
        case 70: pending.flags = ToInt(value); break;
        case 71:
        case 72:
        case 73:
        case 74:
            pending.face[code - 71] = ToInt(value);
            pending.faceSeen |= 1 << (code - 71);
            pending.used = true;
            break;
        default: break;
        }
    }
    // Rescues the last vertex if the input ends without SEQEND. After SEQEND the pending record is
    // empty and this does nothing.
    finish();

    const bool mesh = (flags & 64) != 0;
    Log(mesh ? QStringLiteral("POLYFACE MESH") : QStringLiteral("POLYLINE"));
    if (m_skipInvisible && !m_entityVisible)
        return;
    for (const Record& r : std::as_const(records))
    {
        if (!PointHeld(r.x, r.y))
        {
            NoteUnheldValue(QStringLiteral("POLYLINE"));
            return;
        }
    }
    auto* path = new PathShape;
    if (!TakeShape(path))
        return;
    const Record* previous = nullptr;
    const Record* lastRecord = nullptr;
    for (const Record& r : std::as_const(records))
    {
        // Flag 16 marks control points of a spline frame, which do not lie on the outline. As
        // previous is left alone, the neighbours on both sides are joined directly.
        if (r.flags & 16)
            continue;
        AppendVertex(path, r.point);
        if (mesh)
        {
            qint32 count = 0;
            // The corners must be given without a hole from code 71 on. Other combinations leave
            // count at 0, so no edge is drawn and the remainder by count is not evaluated.
            switch (r.faceSeen)
            {
            case 0x3: count = 2; break;
            case 0x7: count = 3; break;
            case 0xF: count = 4; break;
            default: break;
            }
            const qint64 vertexCount = path->VertexCount();
            // Two corners form a single edge; treating them as a ring would draw it there and
            // back.
            const qint32 edges = count == 2 ? 1 : count;
            for (qint32 i = 0; i < edges; ++i)
            {
                // Face numbers count from 1, and a negative one hides the edge that starts there.
                // The face 1, -2, 3 draws 1-2 and 3-1 but not 2-3. Widening to 64 bits first keeps
                // the absolute value of the lowest 32-bit number from overflowing.
                const qint64 from = std::llabs(qint64(r.face[i]));
                const qint64 to = std::llabs(qint64(r.face[(i + 1) % count]));
                // An edge to a vertex that does not exist is dropped.
                if (r.face[i] > 0 && to > 0 && from <= vertexCount && to <= vertexCount)
                    path->prims.Append(PathPrim(PrimType_Line, qint32(from - 1), qint32(to - 1)));
            }
        }
        else if (previous)
        {
            if (previous->bulge != 0.0)
            {
                // AddBulgeArc continues from the path's last vertex and appends the end point
                // itself. The vertex added above has to go first, or the arc would start at its
                // own end.
                path->verts.list.removeLast();
                AddBulgeArc(previous->point, r.point, previous->bulge, path, mirrored);
            }
            else
            {
                const qint32 n = qint32(path->VertexCount());
                path->prims.Append(PathPrim(PrimType_Line, n - 2, n - 1));
            }
        }
        previous = &r;
        lastRecord = &r;
    }
    if ((flags & 1) && !mesh && path->VertexCount() >= 2 && lastRecord)
    {
        const qint32 last = qint32(path->VertexCount()) - 1;
        const Point2 end = path->Vertex(last).Pos();
        if (lastRecord->bulge == 0.0)
        {
            if (!PointsWithin(end, path->Vertex(0).Pos(), 0.0001f))
                path->prims.Append(PathPrim(PrimType_Line, last, 0));
        }
        else
        {
            AddBulgeArc(end, path->Vertex(0).Pos(), lastRecord->bulge, path, mirrored);
        }
    }
    if (path->PrimCount() > 0)
        CloseByPosition(path);
    if (path->VertexCount() < 2 || path->PrimCount() == 0)
    {
        Withdraw(path);
        return;
    }
    // Face records put vertices into the path too, although edges need not use them. Compacting
    // waits until here because the face numbers refer to positions in the uncompacted list.
    if (mesh)
        path->Compact();
    Append(path);
}

// Draws nothing, but the common codes still reach ReadCommonCode, so layer and colour are updated
// as for other entities.
void DXFTranslator::ReadDimension()
{
    qint32 code = 0;
    QByteArrayView value;
    bool started = false;
    m_recordFailed = false;
    while (NextGeometryPair(code, value, started))
    {
        switch (code)
        {
        case 1:
        case 3:
        case 42:
        case 10:
        case 11:
        case 20:
        case 21:
        case 70:
        case 71:
        case 72: break;
        default: ReadCommonCode(code, value); break;
        }
    }
}
