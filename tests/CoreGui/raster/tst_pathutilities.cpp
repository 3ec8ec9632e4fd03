#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/ShapeOffsetter.h"
#include "CoreGui/geometry/AxisSortNode.h"
#include "CoreGui/geometry/HullCollector.h"
#include "CoreGui/geometry/PositionMap.h"
#include "CoreGui/raster/PathPoint.h"
#include "CoreGui/settings/AppPrefs.h"
#include "support/PathFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

class TestPathUtilities : public QObject
{
    Q_OBJECT

private slots:
    void evaluateOnLinesAndCurves()
    {
        // A line and a curve whose end handle lies on its end point, moved by
        // the path's own transform.
        auto path = MakePath("0,0 10,0/12,4/10,0 20,10/20,10/20,10", "L0-1 C1-2");
        path->SetTransform(XForm::FromTranslation(Point2(100, 0)));
        Point2 point, direction;
        PathPoint at{path.get(), 0.25f, 0};
        at.Evaluate(point, direction);
        QCOMPARE(point, Point2(102.5f, 0));
        QCOMPARE(direction, Point2(10, 0));

        // At t = 1 the tangent of such a curve is zero; it is taken at 0.98.
        PathPoint end{path.get(), 1.0f, 1};
        end.Evaluate(point, direction);
        QCOMPARE(point, Point2(120, 10));
        QVERIFY(direction.Length() > 0.1f);
        // Independent derivative at 0.98: 3(1-t)^2 (c1-p0) + 6(1-t)t (c2-c1) + 3t^2 (p3-c2).
        const double t = 0.98;
        const double dx = 3 * (1 - t) * (1 - t) * 2 + 6 * (1 - t) * t * 8 + 0;
        const double dy = 3 * (1 - t) * (1 - t) * 4 + 6 * (1 - t) * t * 6 + 0;
        QVERIFY(std::fabs(direction.x - dx) < 1e-3 && std::fabs(direction.y - dy) < 1e-3);

        // Away from the end the tangent is the curve's own.
        PathPoint middle{path.get(), 0.5f, 1};
        middle.Evaluate(point, direction);
        QVERIFY(std::fabs(direction.x - (3 * 0.25 * 2 + 6 * 0.25 * 8)) < 1e-3);
    }

    void squareAndItsReverseCancel()
    {
        GroupShape group;
        group.AddChild(MakeSquare(0, 0, 10), true);
        group.AddChild(MakeSquare(0, 0, 10, nullptr, true), true);
        QCOMPARE(ShapeOffsetter::TotalSignedArea(&group), 0.0f);
        auto* nested = new GroupShape;
        nested->AddChild(MakeSquare(50, 50, 3), true);
        group.AddChild(nested, true);
        QCOMPARE(ShapeOffsetter::TotalSignedArea(&group), 9.0f);
    }

    void leftHeightMeasuresTheLeftSubtree()
    {
        AxisSortNode n[6];
        QCOMPARE(AxisSortNode::LeftHeight(&n[0]), 0);
        // n0 <- left n1; n1 has right n2, which has left n3 and n3 left n4.
        n[0].left = &n[1];
        n[1].right = &n[2];
        n[2].left = &n[3];
        n[3].left = &n[4];
        QCOMPARE(AxisSortNode::Height(&n[1]), 4);
        QCOMPARE(AxisSortNode::LeftHeight(&n[0]), 4);
        // A deeper chain on the left side of the left child.
        n[1].left = &n[5];
        QCOMPARE(AxisSortNode::LeftHeight(&n[0]), 4);
        QCOMPARE(AxisSortNode::LeftHeight(&n[1]), 1);
    }

    void stepFollowsTheCosine_data()
    {
        QTest::addColumn<float>("at");
        QTest::addColumn<float>("step");
        QTest::newRow("centre") << 50.0f << 1.0f;
        QTest::newRow("quarter period") << 60.0f << 0.01f;
        QTest::newRow("eighth period") << 45.0f << float(std::sqrt(0.5));
        QTest::newRow("half period") << 30.0f << 1.0f;
    }

    void stepFollowsTheCosine()
    {
        QFETCH(float, at);
        PositionMap map;
        map.period = 40.0f;
        map.centre = 50.0f;
        map.baseStep = 2.0f;
        QFETCH(float, step);
        QVERIFY2(std::fabs(map.StepAt(at) - step) < 1e-4f, qPrintable(QString::number(map.StepAt(at))));
    }

    void subdivisionCutsLinesAlongTheAxis()
    {
        PositionMap map;
        map.period = 1.0e6f; // the cosine stays at 1: steps of exactly 1 mm
        map.centre = 0.0f;
        map.baseStep = 2.0f;
        std::unique_ptr<PathShape> path(MakePolyline({Point2(0, 0), Point2(4, 2), Point2(4, 10)}, false));
        map.SubdivideLines(*path);
        // The first segment is cut every millimetre along x, y on the line;
        // the second runs along y only and stays one line. Every segment
        // starts on a copy of its start vertex.
        const QList<Point2> expected{Point2(0, 0), Point2(1, 0.5f), Point2(2, 1), Point2(3, 1.5f),
                                     Point2(4, 2), Point2(4, 2),    Point2(4, 10)};
        QList<Point2> got;
        for (qsizetype i = 0; i < path->VertexCount(); ++i)
            got.append(path->Vertex(i).Pos());
        QCOMPARE(got, expected);
        QCOMPARE(FormatPrims(path->prims.list), QString("L0-1 L1-2 L2-3 L3-4 L5-6"));

        // On the y axis the second segment is cut instead.
        std::unique_ptr<PathShape> upright(MakePolyline({Point2(4, 2), Point2(4, 10)}, false));
        map.axis = 1;
        map.centre = 2.0f;
        map.SubdivideLines(*upright);
        QCOMPARE(upright->VertexCount(), qsizetype(9));
        QCOMPARE(upright->Vertex(3).Pos(), Point2(4, 5));
        QCOMPARE(upright->GetBounds(), Rect2(4, 2, 0, 8));

        // Near a quarter period the step shrinks to 0.01 mm.
        PositionMap fine;
        fine.period = 40.0f;
        fine.centre = 0.0f;
        fine.baseStep = 2.0f;
        std::unique_ptr<PathShape> near(MakePolyline({Point2(10, 0), Point2(10.05f, 0)}, false));
        fine.SubdivideLines(*near);
        QVERIFY(near->PrimCount() >= 5);
        QVERIFY(std::fabs(near->Vertex(1).Pos().x - 10.01f) < 1e-4f);
    }

    void subdivisionStopsOnUnusableEnds()
    {
        PositionMap map;
        map.baseStep = 0.0f; // the smallest step, 0.01 mm
        const float inf = std::numeric_limits<float>::infinity();
        std::unique_ptr<PathShape> path(MakePolyline({Point2(0, 0), Point2(1e9f, 0), Point2(inf, 0)}, false));
        map.SubdivideLines(*path);
        // The huge segment is cut up to the piece limit and then ends in one
        // line; the infinite one stays whole.
        QCOMPARE(path->PrimCount(), qsizetype(1 + PositionMap::MaxPieces + 1));
    }

    void pointsSortDescending()
    {
        QList<Point2> points{Point2(0, 0), Point2(1, 5), Point2(1, 2)};
        std::sort(points.begin(), points.end(),
                  [](const Point2& a, const Point2& b) { return ComparePointsDescending(a, b) < 0; });
        QCOMPARE(points, (QList<Point2>{Point2(1, 5), Point2(1, 2), Point2(0, 0)}));
        QCOMPARE(ComparePointsDescending(Point2(3, 3), Point2(3, 3)), 0);
        QCOMPARE(ComparePointsDescending(Point2(0, 9), Point2(1, 0)), 1);
        QCOMPARE(ComparePointsDescending(Point2(1, 0), Point2(0, 9)), -1);
    }

private:
    AppPrefsScope m_prefs;
};

QTEST_GUILESS_MAIN(TestPathUtilities)
#include "tst_pathutilities.moc"
