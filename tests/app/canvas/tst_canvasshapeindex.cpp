// The canvas's index of the document's shapes against asking every shape
// for its bounds: the same shapes for any rectangle, in list order, once
// each, with shapes far larger than the rest, shapes whose bounds are not
// finite, rectangles off the grid or without finite edges, and after the
// document changed.

#include "app/canvas/CanvasShapeIndex.h"
#include "support/DocumentFixture.h"

#include <QRandomGenerator>
#include <QtTest>

#include <limits>
#include <vector>

namespace
{
std::vector<qint32> Expected(Shape* first, const Rect2& rect)
{
    std::vector<qint32> out;
    qint32 position = 0;
    for (Shape* shape = first; shape; shape = static_cast<Shape*>(shape->next), ++position)
    {
        if (shape->GetBounds().Intersects(rect))
            out.push_back(position);
    }
    return out;
}
} // namespace

class TestCanvasShapeIndex : public QObject
{
    Q_OBJECT

private slots:
    void findsWhatAskingEveryShapeFinds_data()
    {
        QTest::addColumn<int>("shapes");
        QTest::addColumn<bool>("outliers");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("one") << 1 << false;
        QTest::newRow("a few") << 30 << false;
        QTest::newRow("many") << 5000 << false;
        QTest::newRow("many, with huge and unbounded ones") << 5000 << true;
        // More than a grid of the most cells holds a dozen to a cell.
        QTest::newRow("a grid's worth") << 40000 << true;
    }
    void findsWhatAskingEveryShapeFinds()
    {
        QFETCH(int, shapes);
        QFETCH(bool, outliers);
        DocumentFixture document;
        QRandomGenerator random(quint32(shapes) * 7 + 1);
        auto uniform = [&](float lo, float hi) { return lo + float(random.generateDouble()) * (hi - lo); };
        const float inf = std::numeric_limits<float>::infinity();
        for (int i = 0; i < shapes; ++i)
        {
            const float x = uniform(0, 400);
            const float y = uniform(0, 300);
            const float size = outliers && i % 97 == 3 ? 80000.0f : uniform(0.01f, 12.0f);
            if (outliers && i % 131 == 7)
                document.Add(MakePolyline({Point2(x, y), Point2(inf, y)}, false));
            else
                document.Add(MakePolyline({Point2(x, y), Point2(x + size, y + size * 0.5f)}, false));
        }
        Shape* first = document.project->FirstShape();
        CanvasShapeIndex index;
        for (int q = 0; q < 400; ++q)
        {
            Rect2 rect(uniform(-50, 450), uniform(-50, 350), uniform(0, 60), uniform(0, 60));
            if (q % 50 == 0)
                rect = Rect2(-1e6f, -1e6f, 2e6f, 2e6f);
            if (q % 50 == 1)
                rect = Rect2(5000, 5000, 10, 10);
            if (q % 50 == 2)
                rect = Rect2(-inf, 0, inf, 10);
            // Touching a shape's corner exactly.
            if (q % 50 == 3 && first)
            {
                const Rect2 b = first->GetBounds();
                rect = Rect2(b.Right(), b.Top(), 5, 5);
            }
            const std::vector<qint32> expected = Expected(first, rect);
            QCOMPARE(index.PositionsMeeting(first, rect), expected);
            std::vector<Shape*> shapesMeeting;
            for (qint32 p : expected)
                shapesMeeting.push_back(index.At(p));
            QCOMPARE(index.ShapesMeeting(first, rect), shapesMeeting);
        }
        QCOMPARE(index.Count(), shapes);
        // Built once for all those questions.
        QCOMPARE(index.Builds(), 1);

        // A shape added, and one moved: built again, and found.
        Shape* added = document.Add(MakeSquare(1000, 1000, 5));
        first = document.project->FirstShape();
        const Rect2 near(1001, 1001, 1, 1);
        const std::vector<qint32> withAdded = index.PositionsMeeting(first, near);
        QCOMPARE(withAdded, Expected(first, near));
        QVERIFY(!withAdded.empty() && withAdded.back() == qint32(shapes) && index.At(qint32(shapes)) == added);
        QCOMPARE(index.Builds(), 2);
        first->SetTransform(XForm::FromTranslation(Point2(-3000, -3000)));
        const Rect2 far(-3000, -3000, 1010, 1010);
        const std::vector<qint32> moved = index.PositionsMeeting(first, far);
        QCOMPARE(moved, Expected(first, far));
        QVERIFY(!moved.empty() && moved.front() == 0);
        QCOMPARE(index.Builds(), 3);
    }
};

QTEST_MAIN(TestCanvasShapeIndex)
#include "tst_canvasshapeindex.moc"
