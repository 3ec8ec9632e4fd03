// The SPLINE entity: exact Bezier pieces where the spline allows them,
// otherwise a sampled polyline smoothed back into curves.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/Workspace.h"
#include "CoreGui/settings/AppPrefs.h"
#include "formats/dxf/DXFTranslator.h"
#include "formats/dxf/DxfValues.h"
#include "formats/dxf/NurbsCurve.h"

#include <cmath>

using namespace DxfValues;


// Reads the pairs of one record into a NurbsCurve, scales its points and hands the finished path
// to Append. No shape is made until the whole record has been read, so a hidden, failed,
// out-of-range or invalid spline returns early. The curve is asked for Bezier pieces first; when
// it has none to give, its samples are joined by lines that FitArcs smooths at the end. Either way
// the last vertex is merged into the first when both lie on the same spot, and `closed` is then
// cleared so that no extra closing line follows.
void DXFTranslator::ReadSpline()
{
    NurbsCurve curve;
    qint32 flags = 0;
    double x = 0.0;
    bool haveX = false, haveY = false;
    double y = 0.0;
    Rect2 box;
    bool boxStarted = false;
    qint32 code = 0;
    QByteArrayView value;
    m_recordFailed = false;
    bool beyondRange = false;
    auto addPoint = [&]()
    {
        // Far points are no drawing: their samples never settle and their
        // floats lose every digit that a job could use.
        if (!(std::fabs(ScaleX(x)) <= WorkRange && std::fabs(ScaleY(y)) <= WorkRange))
            beyondRange = true;
        const Point2 p = ScaledPoint(x, y);
        curve.points.append(QPointF(ScaleX(x), ScaleY(y)));
        if (!boxStarted)
            box = Rect2(p);
        else
            box.Include(p);
        boxStarted = true;
        // A point needs a fresh x and a fresh y, in either order: 10=1, 20=2, 10=3, 20=4 gives
        // (1,2) and (3,4).
        haveX = haveY = false;
    };
    while (NextRecordPair(code, value))
    {
        switch (code)
        {
        case 10:
            x = ToDouble(value);
            haveX = true;
            if (haveY)
                addPoint();
            break;
        case 20:
            y = ToDouble(value);
            haveY = true;
            if (haveX)
                addPoint();
            break;
        case 40: curve.knots.append(ToDouble(value)); break;
        case 41: curve.weights.append(ToDouble(value)); break;
        case 70: flags = ToInt(value); break;
        case 71: curve.degree = ToInt(value); break;
        case 72:
        case 73:
        case 74: break;
        default: ReadCommonCode(code, value); break;
        }
    }
    if (m_recordFailed || (m_skipInvisible && !m_entityVisible))
        return;
    // Tested after visibility, so a hidden spline leaves no note about its range.
    if (beyondRange)
    {
        NoteBeyondWorkRange(QStringLiteral("SPLINE"));
        return;
    }
    QString reason;
    if (!curve.IsValid(reason))
    {
        Log(reason);
        return;
    }
    const bool periodic = (flags & 2) != 0;
    bool closed = (flags & 1) != 0;
    auto* path = new PathShape;
    if (!TakeShape(path))
        return;
    QStringList reasons;
    curve.log = &reasons;
    curve.Prepare(periodic, closed);

    const AppPrefs* prefs = GetAppPrefs();
    const float size = std::sqrt(box.width * box.width + box.height * box.height);
    // With a preference of 0.05, a spline of size 10 gets 0.0125, one of size 3 gets 0.003125, and
    // one of size 0.5 gets about 0.00078 because both reductions below apply to it.
    float tolerance = (prefs ? prefs->OutputTolerance : 0.05f) * 0.25f;
    if (size < 5.0f)
        tolerance *= 0.25f;
    if (size < 1.0f)
        tolerance *= 0.25f;

    const bool direct = curve.ToBeziers();
    if (direct)
    {
        // Fills the handle that a vertex has no value for yet; the next piece or the closing step
        // overwrites it where a curve uses it.
        const Point2 unit(1.0f, 0.0f);
        const QList<Point2>& b = curve.beziers;
        // Four points make one piece. Each piece starts at the vertex that ended the one before,
        // so p0 is stored for the first piece only.
        for (qsizetype i = 0; i + 3 < b.size(); i += 4)
        {
            const Point2 p0 = b.at(i), p1 = b.at(i + 1), p2 = b.at(i + 2), p3 = b.at(i + 3);
            if (i == 0)
                path->verts.Append(PathVertex(p0, p1, unit));
            else
                path->verts[path->VertexCount() - 1].SetOutHandle(p1);
            path->verts.Append(PathVertex(p3, unit, p2));
            const qint32 n = qint32(path->VertexCount());
            // Handles that lie on their own end points make a straight piece, which is stored as a
            // line.
            if (p0 == p1 && p2 == p3)
            {
                // A line too short to matter loses its end vertex and gets no primitive, so the
                // next piece continues from the vertex before it.
                if ((p3 - p0).Length() < tolerance)
                    path->verts.list.removeLast();
                else
                    path->prims.Append(PathPrim(PrimType_Line, n - 2, n - 1));
            }
            else
            {
                path->prims.Append(PathPrim(PrimType_Bezier, n - 2, n - 1));
            }
        }
        const qint32 n = qint32(path->VertexCount());
        if (path->PrimCount() > 0 && n >= 2 && path->Vertex(0).Pos() == path->Vertex(n - 1).Pos())
        {
            // The incoming handle lives on the vertex about to be removed, so it has to be copied
            // first.
            path->verts[0].SetInHandle(path->Vertex(n - 1).InHandle());
            path->prims[path->PrimCount() - 1].end = 0;
            path->verts.list.removeLast();
            closed = false;
        }
    }
    else
    {
        reasons.append(QStringLiteral("Didn't direct convert"));
        curve.Sample(tolerance, periodic);
        for (const Point2& p : std::as_const(curve.sampled))
        {
            path->verts.Append(LineVertex(p));
            const qint32 n = qint32(path->VertexCount());
            if (n > 1)
                path->prims.Append(PathPrim(PrimType_Line, n - 2, n - 1));
        }
        const qint32 n = qint32(path->VertexCount());
        if (path->PrimCount() > 0 && n >= 2 && path->Vertex(0).Pos() == path->Vertex(n - 1).Pos())
        {
            path->prims[path->PrimCount() - 1].end = 0;
            path->verts.list.removeLast();
            closed = false;
        }
    }
    for (const QString& line : std::as_const(reasons))
        Log(line);
    if (path->VertexCount() < 2)
    {
        Withdraw(path);
        return;
    }
    if (closed)
        path->prims.Append(PathPrim(PrimType_Line, qint32(path->VertexCount()) - 1, 0));
    // Vertices and primitives were written directly, so the cached bounds and closed state must be
    // marked stale by hand before the fitting steps.
    path->SetDirty(Shape::BoundsStale | Shape::ControlBoundsStale | Shape::ClosedStale |
                   Shape::ClosedByPositionStale);
    if (box.width > 1.0f || box.height > 1.0f)
        path->FitLines(0.0001f);
    if (!direct)
        path->FitArcs(size < 1.0f ? 0.003125f : (size < 5.0f ? 0.00625f : 0.0125f));
    Append(path);
}
