#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/geometry/DuplicateSearch.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <memory>
#include <vector>

namespace
{
// Owns the shapes of one test and lists them in the order made.
struct Shapes
{
    template <typename T> T* Add(T* shape)
    {
        owned.emplace_back(shape);
        list.append(shape);
        return shape;
    }
    std::vector<std::unique_ptr<Shape>> owned;
    QList<Shape*> list;
};

PathShape* Line(const Point2& a, const Point2& b)
{
    return MakePolyline({a, b}, false);
}

QList<qint32> OverlapsOf(const QList<OverlapRecord>& records, const Shape* shape)
{
    for (const OverlapRecord& r : records)
        if (r.shape == shape)
            return r.prims;
    return {};
}
} // namespace

class TestDuplicateSearch : public QObject
{
    Q_OBJECT

private slots:
    void stackedCopiesKeepTheFirstSorted();
    void duplicateByTolerance_data();
    void duplicateByTolerance();
    void outlinelessShapesAreNotCompared();
    void rectangleAsPathAndAsLines_data();
    void rectangleAsPathAndAsLines();
    void shortLineOnLongLine_data();
    void shortLineOnLongLine();
    void partialOverlapsAndOwnPrimitivesAreNotReported();
    void curvesMustMatchTheirHandles();
    void emptyListsReportNothing();
};

void TestDuplicateSearch::stackedCopiesKeepTheFirstSorted()
{
    Shapes s;
    // Within the tolerance of each other; the largest x sorts first.
    PathShape* a = s.Add(MakeSquare(0.0f, 0, 10));
    PathShape* b = s.Add(MakeSquare(0.02f, 0, 10));
    PathShape* c = s.Add(MakeSquare(0.01f, 0, 10));
    s.Add(MakeSquare(30, 0, 10));
    QList<Shape*> duplicates{s.list.last()};
    QList<Shape*> sources{s.list.last()};
    FindDuplicateShapes(s.list, duplicates, 0.025f, &sources);
    QCOMPARE(QSet<Shape*>(duplicates.cbegin(), duplicates.cend()), (QSet<Shape*>{a, c}));
    // The sources list is appended to, index by index.
    QCOMPARE(sources.size(), 3);
    QCOMPARE(sources.mid(1), (QList<Shape*>{b, b}));
}

void TestDuplicateSearch::duplicateByTolerance_data()
{
    QTest::addColumn<float>("dx");
    QTest::addColumn<bool>("clockwise");
    QTest::addColumn<bool>("duplicate");
    QTest::newRow("same place") << 0.0f << false << true;
    QTest::newRow("moved 0.02") << 0.02f << false << true;
    QTest::newRow("moved 0.04") << 0.04f << false << false;
    QTest::newRow("other direction") << 0.0f << true << true;
    QTest::newRow("other direction, moved 0.04") << 0.04f << true << false;
}

void TestDuplicateSearch::duplicateByTolerance()
{
    QFETCH(float, dx);
    QFETCH(bool, clockwise);
    QFETCH(bool, duplicate);
    Shapes s;
    s.Add(MakeSquare(0, 0, 10));
    s.Add(MakeSquare(dx, 0, 10, nullptr, clockwise));
    QList<Shape*> duplicates;
    FindDuplicateShapes(s.list, duplicates, 0.025f);
    QCOMPARE(duplicates.size(), duplicate ? 1 : 0);
}

void TestDuplicateSearch::outlinelessShapesAreNotCompared()
{
    Shapes s;
    s.Add(new ArrayShape);
    s.Add(new ArrayShape);
    auto* rect = s.Add(new RectShape);
    rect->HalfWidth = 5;
    rect->HalfHeight = 5;
    s.Add(MakeSquare(-5, -5, 10));
    QList<Shape*> duplicates;
    FindDuplicateShapes(s.list, duplicates, 0.025f);
    // The rectangle's outline is the square; the arrays have none.
    QCOMPARE(duplicates.size(), 1);
    QVERIFY(duplicates.first()->GetType() != ShapeType_VirtualArray);
}

void TestDuplicateSearch::rectangleAsPathAndAsLines_data()
{
    QTest::addColumn<bool>("linesFirst");
    QTest::newRow("closed path first") << false;
    QTest::newRow("lines first") << true;
}

void TestDuplicateSearch::rectangleAsPathAndAsLines()
{
    QFETCH(bool, linesFirst);
    Shapes s;
    const QList<Point2> corners{Point2(0, 0), Point2(10, 0), Point2(10, 5), Point2(0, 5)};
    PathShape* rect = nullptr;
    if (!linesFirst)
        rect = s.Add(MakePolyline(corners, true));
    QList<Shape*> lines;
    for (int i = 0; i < 4; ++i)
        lines.append(s.Add(Line(corners[i], corners[(i + 1) % 4])));
    if (linesFirst)
        rect = s.Add(MakePolyline(corners, true));

    QList<Shape*> duplicates;
    FindDuplicateShapes(s.list, duplicates, 0.025f);
    QVERIFY(duplicates.isEmpty());

    QList<OverlapRecord> overlaps;
    FindOverlappingLines(s.list, overlaps, 0.025f);
    if (linesFirst)
    {
        QCOMPARE(overlaps.size(), 4);
        for (Shape* line : lines)
            QCOMPARE(OverlapsOf(overlaps, line), QList<qint32>{0});
    }
    else
    {
        QCOMPARE(overlaps.size(), 1);
        QCOMPARE(overlaps.first().shape, static_cast<Shape*>(rect));
        QCOMPARE(overlaps.first().prims, (QList<qint32>{0, 1, 2, 3}));
    }
}

void TestDuplicateSearch::shortLineOnLongLine_data()
{
    QTest::addColumn<bool>("shortFirst");
    QTest::addColumn<bool>("reversedShort");
    QTest::newRow("long first") << false << false;
    QTest::newRow("short first") << true << false;
    QTest::newRow("short reversed") << true << true;
}

void TestDuplicateSearch::shortLineOnLongLine()
{
    QFETCH(bool, shortFirst);
    QFETCH(bool, reversedShort);
    Shapes s;
    PathShape* shortLine =
        reversedShort ? Line(Point2(7, 0.01f), Point2(3, 0)) : Line(Point2(3, 0), Point2(7, 0.01f));
    PathShape* longLine = Line(Point2(0, 0), Point2(10, 0));
    if (shortFirst)
    {
        s.Add(shortLine);
        s.Add(longLine);
    }
    else
    {
        s.Add(longLine);
        s.Add(shortLine);
    }
    QList<OverlapRecord> overlaps;
    FindOverlappingLines(s.list, overlaps, 0.025f);
    QCOMPARE(overlaps.size(), 1);
    QCOMPARE(overlaps.first().shape, static_cast<Shape*>(shortLine));
    QCOMPARE(overlaps.first().prims, QList<qint32>{0});
}

void TestDuplicateSearch::partialOverlapsAndOwnPrimitivesAreNotReported()
{
    Shapes s;
    s.Add(Line(Point2(0, 0), Point2(10, 0)));
    s.Add(Line(Point2(5, 0), Point2(15, 0)));
    // Back and forth along itself: one outline is never compared with itself.
    s.Add(MakePolyline({Point2(0, 20), Point2(10, 20), Point2(0, 20)}, false));
    // Far enough off the first line.
    s.Add(Line(Point2(2, 0.03f), Point2(8, 0.03f)));
    QList<OverlapRecord> overlaps;
    FindOverlappingLines(s.list, overlaps, 0.025f);
    QVERIFY(overlaps.isEmpty());
}

void TestDuplicateSearch::curvesMustMatchTheirHandles()
{
    Shapes s;
    PathShape* a = s.Add(MakeCircle(Point2(0, 0), 10));
    PathShape* b = s.Add(MakeCircle(Point2(0, 0), 10));
    // Same ends, other handles: a flatter quarter.
    PathShape* flat = MakeCircle(Point2(0, 0), 10);
    flat->verts[0].SetOutHandle(Point2(10, 2));
    flat->verts[1].SetInHandle(Point2(2, 10));
    s.Add(flat);
    QList<OverlapRecord> overlaps;
    FindOverlappingLines(s.list, overlaps, 0.025f);
    QCOMPARE(OverlapsOf(overlaps, a), (QList<qint32>{0, 1, 2, 3}));
    QCOMPARE(OverlapsOf(overlaps, b), (QList<qint32>{1, 2, 3}));
    QVERIFY(OverlapsOf(overlaps, flat).isEmpty());
}

void TestDuplicateSearch::emptyListsReportNothing()
{
    QList<Shape*> duplicates{nullptr};
    FindDuplicateShapes({}, duplicates, 0.025f);
    QVERIFY(duplicates.isEmpty());
    QList<OverlapRecord> overlaps{OverlapRecord{}};
    FindOverlappingLines({}, overlaps, 0.025f);
    QVERIFY(overlaps.isEmpty());
}

QTEST_MAIN(TestDuplicateSearch)
#include "tst_duplicatesearch.moc"
