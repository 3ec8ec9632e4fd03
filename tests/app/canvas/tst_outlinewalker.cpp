// The one walk of a path into painter points against the three walks it
// replaced, kept here as they were written (the canvas's outlines with
// level of detail, its fill-preview contours, and printing): the same
// points, bit for bit, over random paths of lines and curves, broken and
// closing primitives, transforms and screens.

#include "CoreGui/document/PathShape.h"
#include "app/canvas/OutlineWalker.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using Polylines = std::vector<std::vector<QPointF>>;

// --- the earlier walks ---

QRectF OldBoxOf(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d)
{
    const double x0 = std::min({a.x(), b.x(), c.x(), d.x()});
    const double x1 = std::max({a.x(), b.x(), c.x(), d.x()});
    const double y0 = std::min({a.y(), b.y(), c.y(), d.y()});
    const double y1 = std::max({a.y(), b.y(), c.y(), d.y()});
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

bool OldMeets(const QRectF& box, const Rect2& screen)
{
    return box.left() <= double(screen.Right()) && box.right() >= double(screen.x) &&
           box.top() <= double(screen.Top()) && box.bottom() >= double(screen.y);
}

QPointF OldMapAffine(const QTransform& t, const QPointF& p)
{
    return QPointF(t.m11() * p.x() + t.m21() * p.y() + t.dx(), t.m12() * p.x() + t.m22() * p.y() + t.dy());
}

bool OldValid(const PathShape* path, const PathPrim& prim)
{
    return prim.start >= 0 && prim.end >= 0 && prim.start < path->VertexCount() && prim.end < path->VertexCount();
}

struct OldBuffer
{
    Polylines out;
    std::vector<QPointF> points;
    QPointF last;
    void Append(const QPointF& p)
    {
        points.push_back(p);
        last = p;
    }
    void Flush()
    {
        if (points.size() >= 2)
            out.push_back(points);
        points.clear();
    }
    void Flatten(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, int depth, double T)
    {
        const QPointF p01 = (p0 + p1) * 0.5;
        const QPointF p12 = (p1 + p2) * 0.5;
        const QPointF p23 = (p2 + p3) * 0.5;
        const QPointF p012 = (p01 + p12) * 0.5;
        const QPointF p123 = (p12 + p23) * 0.5;
        const QPointF m = (p012 + p123) * 0.5;
        const QPointF off = m - (p0 + p3) * 0.5;
        const bool flat = off.x() * off.x() + off.y() * off.y() <= T;
        const QPointF chord = p0 - p3;
        const bool forced = depth == 0 && chord.x() * chord.x() + chord.y() * chord.y() > 2.0 * T;
        if (flat && !forced)
        {
            Append(m);
            return;
        }
        if (depth >= 10)
            return;
        Flatten(p0, p01, p012, m, depth + 1, T);
        Append(m);
        Flatten(m, p123, p23, p3, depth + 1, T);
    }
};

// The canvas's outline.
Polylines OldScreen(const PathShape* path, const QTransform& t, const Rect2& screen, bool curves, double T)
{
    OldBuffer b;
    const bool affine = t.isAffine();
    auto map = [&](const QPointF& p) { return affine ? OldMapAffine(t, p) : t.map(p); };
    qint32 previousEnd = -1;
    QPointF previousEndPoint;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const PathPrim& prim = path->Prim(i);
        if (!OldValid(path, prim))
            continue;
        const PathVertex& a = path->Vertex(prim.start);
        const PathVertex& v = path->Vertex(prim.end);
        const bool joined = prim.start == previousEnd;
        const QPointF start = joined ? previousEndPoint : map(a.Pos().ToQPointF());
        const QPointF end = map(v.Pos().ToQPointF());
        previousEndPoint = end;
        if (!joined)
        {
            b.Flush();
            b.Append(start);
        }
        if (prim.IsBezier() && curves)
        {
            const QPointF q1 = map(a.OutHandle().ToQPointF());
            const QPointF q2 = map(v.InHandle().ToQPointF());
            if (OldMeets(OldBoxOf(start, q1, q2, end), screen))
            {
                b.Flatten(start, q1, q2, end, 0, T);
                b.Append(end);
            }
            else
            {
                b.Flush();
                b.Append(end);
            }
        }
        else if (prim.IsBezier())
        {
            b.Append(end);
        }
        else if (std::fabs(end.x() - b.last.x()) + std::fabs(end.y() - b.last.y()) >= 0.5)
        {
            b.Append(end);
        }
        previousEnd = prim.end;
    }
    b.Flush();
    return b.out;
}

// The fill preview's contours: each begins with its moveTo point.
Polylines OldFill(const PathShape* path, const QTransform& t, const Rect2& screen, bool curves, double T)
{
    OldBuffer b;
    Polylines contours;
    auto flush = [&]
    {
        if (!contours.empty())
            contours.back().insert(contours.back().end(), b.points.begin(), b.points.end());
        b.points.clear();
    };
    qint32 previousEnd = -1;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const PathPrim& prim = path->Prim(i);
        if (!OldValid(path, prim))
            continue;
        const PathVertex& a = path->Vertex(prim.start);
        const PathVertex& v = path->Vertex(prim.end);
        if (prim.start != previousEnd)
        {
            flush();
            b.last = t.map(a.Pos().ToQPointF());
            contours.push_back({b.last});
        }
        if (prim.IsBezier() && curves)
        {
            const QPointF q0 = t.map(a.Pos().ToQPointF());
            const QPointF q1 = t.map(a.OutHandle().ToQPointF());
            const QPointF q2 = t.map(v.InHandle().ToQPointF());
            const QPointF q3 = t.map(v.Pos().ToQPointF());
            if (OldMeets(OldBoxOf(q0, q1, q2, q3), screen))
                b.Flatten(q0, q1, q2, q3, 0, T);
            b.Append(q3);
        }
        else if (prim.IsBezier())
        {
            b.Append(t.map(v.Pos().ToQPointF()));
        }
        else
        {
            const QPointF e = t.map(v.Pos().ToQPointF());
            if (std::fabs(e.x() - b.last.x()) + std::fabs(e.y() - b.last.y()) >= 0.5)
                b.Append(e);
        }
        previousEnd = prim.end;
    }
    flush();
    return contours;
}

// Printing.
Polylines OldPrint(const PathShape* path, const QTransform& t, const Rect2& screen, double T)
{
    OldBuffer b;
    qint32 previousEnd = -1;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const PathPrim& prim = path->Prim(i);
        if (!OldValid(path, prim))
            continue;
        const PathVertex& a = path->Vertex(prim.start);
        const PathVertex& v = path->Vertex(prim.end);
        if (prim.start != previousEnd)
        {
            b.Flush();
            b.Append(t.map(a.Pos().ToQPointF()));
        }
        const QPointF q3 = t.map(v.Pos().ToQPointF());
        if (prim.IsBezier())
        {
            const QPointF q0 = t.map(a.Pos().ToQPointF());
            const QPointF q1 = t.map(a.OutHandle().ToQPointF());
            const QPointF q2 = t.map(v.InHandle().ToQPointF());
            if (OldMeets(OldBoxOf(q0, q1, q2, q3), screen))
                b.Flatten(q0, q1, q2, q3, 0, T);
        }
        b.Append(q3);
        previousEnd = prim.end;
    }
    b.Flush();
    return b.out;
}

// --- the one walk, into polylines or contours ---

struct PolylineSink
{
    Polylines out;
    std::vector<QPointF> points;
    QPointF last;
    void Flush()
    {
        if (points.size() >= 2)
            out.push_back(points);
        points.clear();
    }
    void Start(const QPointF& p)
    {
        Flush();
        Add(p);
    }
    void Add(const QPointF& p)
    {
        points.push_back(p);
        last = p;
    }
    const QPointF& Last() const { return last; }
    void MarkCurve(const QPointF&, const QPointF&) {}
    void MarkClosing(const QPointF&, const QPointF&) {}
};

struct ContourSink
{
    Polylines out;
    QPointF last;
    void Start(const QPointF& p)
    {
        out.push_back({p});
        last = p;
    }
    void Add(const QPointF& p)
    {
        out.back().push_back(p);
        last = p;
    }
    const QPointF& Last() const { return last; }
    void MarkCurve(const QPointF&, const QPointF&) {}
    void MarkClosing(const QPointF&, const QPointF&) {}
};

enum Walk
{
    Screen,
    Fill,
    Print,
};

Polylines NewWalk(Walk kind, const PathShape* path, const QTransform& t, const Rect2& screen, bool curves, double T)
{
    OutlineWalkOptions o;
    o.screen = screen;
    o.curves = kind == Print || curves;
    o.mergeClose = kind != Print;
    o.breakAtHiddenCurves = kind == Screen;
    auto run = [&](auto& sink)
    {
        OutlineWalker::Walk(*path, t, o, sink,
                            [&](qsizetype, const QPointF& q0, const QPointF& q1, const QPointF& q2, const QPointF& q3)
                            { OutlineWalker::FlattenCubic(q0, q1, q2, q3, T, 0, [&](const QPointF& p) { sink.Add(p); }); });
    };
    if (kind == Fill)
    {
        ContourSink sink;
        run(sink);
        return sink.out;
    }
    PolylineSink sink;
    run(sink);
    sink.Flush();
    return sink.out;
}

// A path of random contours of lines and curves, some primitives pointing
// past the vertices and some closing their contour.
PathShape* RandomPath(QRandomGenerator& random, float reach)
{
    auto* path = new PathShape;
    auto coordinate = [&] { return float((random.generateDouble() - 0.5) * double(reach)); };
    const int contours = 1 + int(random.bounded(4));
    for (int c = 0; c < contours; ++c)
    {
        const qint32 first = qint32(path->VertexCount());
        const int n = 2 + int(random.bounded(12));
        for (int i = 0; i < n; ++i)
        {
            const Point2 p(coordinate(), coordinate());
            // Some vertices a hair from the last: the half-pixel rule.
            const Point2 q = i > 0 && random.bounded(5) == 0
                                 ? path->Vertex(path->VertexCount() - 1).Pos() + Point2(0.001f, 0.0f)
                                 : p;
            path->verts.Append(PathVertex(q, q + Point2(coordinate() * 0.3f, coordinate() * 0.3f),
                                          q + Point2(coordinate() * 0.3f, coordinate() * 0.3f)));
        }
        for (int i = 0; i + 1 < n; ++i)
            path->prims.Append(PathPrim(random.bounded(2) ? PrimType_Bezier : PrimType_Line, first + i, first + i + 1));
        if (random.bounded(2))
            path->prims.Append(PathPrim(PrimType_Bezier, first + n - 1, first));
        if (random.bounded(6) == 0)
            path->prims.Append(PathPrim(PrimType_Line, first, first + n + 40));
    }
    return path;
}
} // namespace

Q_DECLARE_METATYPE(Walk)

class TestOutlineWalker : public QObject
{
    Q_OBJECT

private slots:
    void sameAsTheWalksItReplaced_data()
    {
        QTest::addColumn<Walk>("kind");
        QTest::addColumn<bool>("curves");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("canvas") << Screen << true << 1u;
        QTest::newRow("canvas, curves straight") << Screen << false << 2u;
        QTest::newRow("fill preview") << Fill << true << 3u;
        QTest::newRow("fill preview, curves straight") << Fill << false << 4u;
        QTest::newRow("printing") << Print << true << 5u;
    }
    void sameAsTheWalksItReplaced()
    {
        QFETCH(Walk, kind);
        QFETCH(bool, curves);
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        const Rect2 screens[] = {Rect2(0, 0, 640, 360), Rect2(100, 40, 30, 300), Rect2(-5, -5, 3, 3)};
        int points = 0;
        for (int round = 0; round < 400; ++round)
        {
            std::unique_ptr<PathShape> path(RandomPath(random, 200.0f));
            QTransform t;
            t.translate(320.0 + random.generateDouble() * 50.0, 180.0 - random.generateDouble() * 50.0);
            t.rotate(random.bounded(3) == 0 ? random.generateDouble() * 360.0 : 0.0);
            const double s = 0.05 + random.generateDouble() * 8.0;
            t.scale(random.bounded(2) ? s : -s, -s);
            const double T = std::pow(0.1 + random.generateDouble(), 2.0);
            for (const Rect2& screen : screens)
            {
                const Polylines expected = kind == Screen ? OldScreen(path.get(), t, screen, curves, T)
                                           : kind == Fill ? OldFill(path.get(), t, screen, curves, T)
                                                          : OldPrint(path.get(), t, screen, T);
                const Polylines got = NewWalk(kind, path.get(), t, screen, curves, T);
                QCOMPARE(got.size(), expected.size());
                for (size_t i = 0; i < got.size(); ++i)
                {
                    QCOMPARE(got[i].size(), expected[i].size());
                    for (size_t k = 0; k < got[i].size(); ++k)
                    {
                        // Bit for bit, not within a tolerance.
                        QVERIFY(std::memcmp(&got[i][k], &expected[i][k], sizeof(QPointF)) == 0);
                        ++points;
                    }
                }
            }
        }
        QVERIFY(points > 10000);
    }
};

QTEST_MAIN(TestOutlineWalker)
#include "tst_outlinewalker.moc"
