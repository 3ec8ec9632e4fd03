#include "CoreGui/document/PathShape.h"
#include "formats/dxf/DXFTranslator.h"
#include "formats/dxf/NurbsCurve.h"
#include "support/DxfFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cmath>

namespace
{
struct SplineSpec
{
    int degree = 3;
    int flags = 8;
    QList<double> knots;
    QList<QPointF> points;
    QList<double> weights;
};

QByteArray SplineEntity(const SplineSpec& s)
{
    QByteArray out = "0\nSPLINE\n8\n0\n70\n" + QByteArray::number(s.flags) + "\n71\n" +
                     QByteArray::number(s.degree) + "\n72\n" + QByteArray::number(s.knots.size()) + "\n73\n" +
                     QByteArray::number(s.points.size()) + "\n";
    for (double k : s.knots)
        out += "40\n" + QByteArray::number(k, 'g', 17) + "\n";
    for (double w : s.weights)
        out += "41\n" + QByteArray::number(w, 'g', 17) + "\n";
    for (const QPointF& p : s.points)
        out += "10\n" + QByteArray::number(p.x(), 'g', 17) + "\n20\n" + QByteArray::number(p.y(), 'g', 17) +
               "\n30\n0\n";
    return out;
}

NurbsCurve Curve(const SplineSpec& s)
{
    NurbsCurve c;
    c.degree = s.degree;
    c.knots = s.knots;
    c.points = s.points;
    c.weights = s.weights;
    return c;
}

QList<QPointF> Points(std::initializer_list<QPointF> list)
{
    return QList<QPointF>(list);
}

float DistanceToPath(const PathShape* path, const Point2& p)
{
    return DistanceToOutline(path, p);
}
} // namespace

class TestDxfSpline : public QObject
{
    Q_OBJECT

private slots:
    void directConversion_data()
    {
        QTest::addColumn<int>("degree");
        QTest::addColumn<QList<double>>("knots");
        QTest::addColumn<int>("pieces"); // 0: not converted
        QTest::addColumn<QString>("reason");
        QTest::newRow("one cubic piece") << 3 << QList<double>{0, 0, 0, 0, 1, 1, 1, 1} << 1 << QString();
        QTest::newRow("four even spans") << 3 << QList<double>{0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4} << 4 << QString();
        QTest::newRow("one double span split") << 3 << QList<double>{0, 0, 0, 0, 1, 3, 4, 5, 5, 5, 5} << 5 << QString();
        QTest::newRow("uneven spans") << 3 << QList<double>{0, 0, 0, 0, 1, 2.5, 4, 4, 4, 4} << 0
                                      << QStringLiteral("uneven knot spacing, ");
        QTest::newRow("degree 1") << 1 << QList<double>{0, 0, 1, 2, 3, 4, 5, 6, 6} << 0 << QString();
        QTest::newRow("degree 4") << 4 << QList<double>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1} << 0
                                  << QStringLiteral("degree == 4");
    }
    void directConversion()
    {
        QFETCH(int, degree);
        QFETCH(QList<double>, knots);
        QFETCH(int, pieces);
        QFETCH(QString, reason);
        SplineSpec s;
        s.degree = degree;
        s.knots = knots;
        const int n = int(knots.size()) - degree - 1;
        for (int i = 0; i < n; ++i)
            s.points.append(QPointF(i * 10.0, (i % 2) ? 8.0 : -3.0));
        NurbsCurve curve = Curve(s);
        QStringList log;
        curve.log = &log;
        QString invalid;
        QVERIFY(curve.IsValid(invalid));
        curve.Prepare(false);
        const NurbsCurve original = curve;
        QCOMPARE(curve.ToBeziers(), pieces > 0);
        if (pieces == 0)
        {
            QVERIFY(curve.beziers.isEmpty());
            if (!reason.isEmpty())
                QVERIFY2(log.join(u'|').contains(reason), qPrintable(log.join(u'|')));
            return;
        }
        QCOMPARE(curve.beziers.size(), 4 * pieces);
        if (pieces == 1)
        {
            for (int i = 0; i < 4; ++i)
                QCOMPARE(curve.beziers.at(i), Point2(s.points.at(i)));
        }
        // Each piece follows the curve it came from, at its knot span: piece
        // k covers parameters k/pieces .. (k+1)/pieces of the whole range.
        for (int k = 0; k < pieces; ++k)
        {
            const Point2* b = curve.beziers.constData() + 4 * k;
            for (int j = 0; j <= 8; ++j)
            {
                const float t = float(j) / 8.0f;
                const double u = (k + double(t)) / pieces;
                const Point2 expected = original.Evaluate(std::min(u, 1.0 - 1e-9));
                const Point2 got = BezierPoint(b[0], b[1], b[2], b[3], t);
                QVERIFY2((got - expected).Length() < 1e-3f, qPrintable(PointText(got) + " vs " + PointText(expected)));
            }
        }
    }

    void quadraticOnItsChordIsALine()
    {
        AppPrefsScope prefs;
        SplineSpec s;
        s.degree = 2;
        s.knots = {0, 0, 0, 1, 1, 1};
        s.points = Points({{0, 0}, {5, 0}, {10, 0}});
        auto root = ImportDxf(DxfEntities(SplineEntity(s)));
        const QList<PathShape*> paths = LeavesOf<PathShape>(root.get(), ShapeType_Path);
        QCOMPARE(paths.size(), 1);
        QCOMPARE(paths.first()->PrimCount(), 1);
        QCOMPARE(paths.first()->Prim(0).type, qint32(PrimType_Line));
    }

    void closedSplines()
    {
        AppPrefsScope prefs;
        SplineSpec s;
        s.flags = 1;
        s.knots = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
        s.points = Points({{0, 0}, {10, 0}, {20, 10}, {10, 20}, {-5, 10}, {0, 0}});
        auto same = ImportDxf(DxfEntities(SplineEntity(s)));
        PathShape* path = LeavesOf<PathShape>(same.get(), ShapeType_Path).value(0);
        QVERIFY(path);
        QCOMPARE(path->Prim(path->PrimCount() - 1).end, 0);
        QCOMPARE(path->PrimCount(), 3);
        s.points.last() = QPointF(-2, 3);
        auto open = ImportDxf(DxfEntities(SplineEntity(s)));
        path = LeavesOf<PathShape>(open.get(), ShapeType_Path).value(0);
        QVERIFY(path);
        QCOMPARE(path->PrimCount(), 4);
        QCOMPARE(path->Prim(3).type, qint32(PrimType_Line));
        QCOMPARE(path->Prim(3).end, 0);
    }

    void badSplinesImportNothing_data()
    {
        QTest::addColumn<int>("degree");
        QTest::addColumn<QList<double>>("knots");
        QTest::addColumn<QList<double>>("weights");
        QTest::addColumn<int>("points");
        QTest::newRow("too few knots") << 3 << QList<double>{0, 0, 1, 1} << QList<double>{} << 4;
        QTest::newRow("no knots") << 3 << QList<double>{} << QList<double>{} << 4;
        QTest::newRow("degree 0") << 0 << QList<double>{0, 1, 2, 3} << QList<double>{} << 4;
        QTest::newRow("negative degree") << -2 << QList<double>{0, 1, 2} << QList<double>{} << 4;
        QTest::newRow("degree as many as points") << 4 << QList<double>{0, 0, 0, 0, 0, 1, 1, 1, 1} << QList<double>{}
                                                  << 4;
        QTest::newRow("weight 0") << 3 << QList<double>{0, 0, 0, 0, 1, 1, 1, 1} << QList<double>{1, 0, 1, 1} << 4;
        QTest::newRow("descending knots") << 3 << QList<double>{0, 0, 0, 0, 2, 1, 1, 1, 1} << QList<double>{} << 5;
        QTest::newRow("one point") << 1 << QList<double>{0, 0, 1} << QList<double>{} << 1;
    }
    void badSplinesImportNothing()
    {
        QFETCH(int, degree);
        QFETCH(QList<double>, knots);
        QFETCH(QList<double>, weights);
        QFETCH(int, points);
        AppPrefsScope prefs;
        SplineSpec s;
        s.degree = degree;
        s.knots = knots;
        s.weights = weights;
        for (int i = 0; i < points; ++i)
            s.points.append(QPointF(i, i * i));
        DXFTranslator reader;
        QVERIFY(!ImportDxf(reader, DxfEntities(SplineEntity(s))));
        QVERIFY(reader.log.join(u'|').contains(QLatin1String("spline")));
    }

    void subdivisionStopsAtItsDepth()
    {
        // A curve of huge weights and a tolerance of 0 never settles by the
        // tolerance rules; the depth bound ends it.
        NurbsCurve c;
        c.degree = 2;
        c.knots = {0, 0, 0, 1, 1, 1};
        c.points = {QPointF(0, 0), QPointF(1e6, 1e6), QPointF(2e6, 0)};
        c.weights = {1, 1e30, 1};
        c.Prepare(false);
        c.Sample(0.0f, false);
        QVERIFY(!c.sampled.isEmpty());
        QVERIFY(c.sampled.size() <= 7 * (1 << (NurbsCurve::MaxSubdivisionDepth + 1)));
    }

    void sampledSplinesFollowEzdxf_data()
    {
        QTest::addColumn<QString>("make");
        QTest::newRow("rational, uneven knots")
            << QStringLiteral("msp.add_rational_spline([(0,0),(10,20),(30,25),(40,0),(60,-10),(70,10)], "
                              "[1, 0.5, 2, 1, 0.7, 1], degree=3, knots=[0,0,0,0,1,2.5,4,4,4,4])");
        QTest::newRow("degree 1") << QStringLiteral("msp.add_open_spline([(0,0),(10,5),(20,0),(30,5)], degree=1)");
        QTest::newRow("even cubic (direct)")
            << QStringLiteral("msp.add_open_spline([(0,0),(10,20),(30,25),(40,0),(60,-10),(70,10),(90,0)], degree=3)");
        QTest::newRow("quadratic, weights")
            << QStringLiteral("msp.add_rational_spline([(0,0),(20,40),(40,0),(60,30)], [1, 3, 1, 1], degree=2)");
        QTest::newRow("small curve")
            << QStringLiteral("msp.add_rational_spline([(0,0),(0.5,1),(1.5,1),(2,0)], [1, 0.3, 0.3, 1], degree=3)");
    }
    void sampledSplinesFollowEzdxf()
    {
        QFETCH(QString, make);
        AppPrefsScope prefs;
        const QByteArray dxf = EzdxfDrawing(make);
        QByteArray out;
        QString error;
        const QString script = QStringLiteral("import sys, ezdxf, io\n"
                                              "doc = ezdxf.read(io.StringIO(sys.stdin.read()))\n"
                                              "s = doc.modelspace().query('SPLINE')[0]\n"
                                              "for p in s.construction_tool().approximate(400):\n"
                                              "    print(p.x, p.y)\n");
        QVERIFY2(RunPython(script, dxf, out, error), qPrintable(error));
        auto root = ImportDxf(dxf);
        const QList<PathShape*> paths = LeavesOf<PathShape>(root.get(), ShapeType_Path);
        QCOMPARE(paths.size(), 1);
        int checked = 0;
        float worst = 0.0f;
        for (const QByteArray& line : out.split('\n'))
        {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() != 2)
                continue;
            worst = std::max(worst, DistanceToPath(paths.first(), Point2(f.at(0).toFloat(), f.at(1).toFloat())));
            ++checked;
        }
        QVERIFY(checked > 300);
        QVERIFY2(worst <= 0.025f, qPrintable(QString::number(worst)));
    }

    // A closed periodic spline as ezdxf writes it holds its wrapped control
    // points under an unclamped, even knot vector: the curve runs over the
    // knots' inner range and is as long as ezdxf measures it.
    void closedPeriodicSplinesFollowEzdxf_data()
    {
        QTest::addColumn<QString>("make");
        QTest::addColumn<double>("boxTolerance"); // mm
        // Exact Bezier pieces: the box within 0.01 mm. A rational spline is
        // sampled to 0.0125 mm, which its box may lose on top.
        QTest::newRow("cubic through a square's corners")
            << QStringLiteral("s = msp.add_spline()\n"
                              "s.set_closed([(0,0,0),(20,0,0),(20,20,0),(0,20,0)])")
            << 0.01;
        QTest::newRow("quadratic, five points")
            << QStringLiteral("s = msp.add_spline(degree=2)\n"
                              "s.set_closed([(0,0,0),(30,-5,0),(45,20,0),(20,35,0),(-10,15,0)])")
            << 0.01;
        QTest::newRow("cubic, six points off the origin")
            << QStringLiteral(
                   "s = msp.add_spline()\n"
                   "s.set_closed([(100,50,0),(140,40,0),(170,80,0),(150,120,0),(110,110,0),(90,80,0)])")
            << 0.01;
        QTest::newRow("rational")
            << QStringLiteral("s = msp.add_spline()\n"
                              "s.set_closed_rational([(0,0,0),(40,0,0),(40,30,0),(0,30,0)], [1, 3, 1, 0.5])")
            << 0.0225;
    }
    void closedPeriodicSplinesFollowEzdxf()
    {
        QFETCH(QString, make);
        QFETCH(double, boxTolerance);
        AppPrefsScope prefs;
        const QByteArray dxf = EzdxfDrawing(make);
        QVERIFY2(dxf.contains("SPLINE"), dxf.left(200).constData());
        QByteArray out;
        QString error;
        const QString script =
            QStringLiteral("import sys, ezdxf, io, math\n"
                           "doc = ezdxf.read(io.StringIO(sys.stdin.read()))\n"
                           "s = doc.modelspace().query('SPLINE')[0]\n"
                           "assert s.dxf.flags & 3 == 3\n"
                           "p = list(s.construction_tool().approximate(20000))\n"
                           "print(sum(math.dist(p[i], p[i + 1]) for i in range(len(p) - 1)))\n"
                           "print(min(q.x for q in p), min(q.y for q in p), "
                           "max(q.x for q in p), max(q.y for q in p))\n");
        QVERIFY2(RunPython(script, dxf, out, error), qPrintable(error));
        const QList<QByteArray> lines = out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        const double length = lines.at(0).toDouble();
        const QList<QByteArray> box = lines.at(1).split(' ');
        QCOMPARE(box.size(), 4);

        auto root = ImportDxf(dxf);
        const QList<PathShape*> paths = LeavesOf<PathShape>(root.get(), ShapeType_Path);
        QCOMPARE(paths.size(), 1);
        PathShape* path = paths.first();
        double ours = 0.0;
        Rect2 bounds(WorldPrimPoint(path, 0, 0.0f));
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
        {
            const int steps = path->Prim(i).IsBezier() ? 512 : 1;
            Point2 a = WorldPrimPoint(path, i, 0.0f);
            for (int k = 1; k <= steps; ++k)
            {
                const Point2 b = WorldPrimPoint(path, i, float(k) / float(steps));
                ours += (b - a).Length();
                bounds.Include(b);
                a = b;
            }
        }
        QVERIFY(path->IsClosed());
        QVERIFY2(std::fabs(ours - length) <= 0.005 * length,
                 qPrintable(QStringLiteral("length %1, ezdxf %2").arg(ours).arg(length)));
        const QString text = QStringLiteral("box %1 %2 %3 %4, ezdxf %5")
                                 .arg(bounds.x)
                                 .arg(bounds.y)
                                 .arg(bounds.Right())
                                 .arg(bounds.Top())
                                 .arg(QString::fromLatin1(lines.at(1)));
        QVERIFY2(std::fabs(bounds.x - box.at(0).toDouble()) <= boxTolerance &&
                     std::fabs(bounds.y - box.at(1).toDouble()) <= boxTolerance &&
                     std::fabs(bounds.Right() - box.at(2).toDouble()) <= boxTolerance &&
                     std::fabs(bounds.Top() - box.at(3).toDouble()) <= boxTolerance,
                 qPrintable(text));
    }
};

QTEST_MAIN(TestDxfSpline)
#include "tst_dxfspline.moc"
