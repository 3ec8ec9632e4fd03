/*
 * Tests two searches: one for shapes that repeat another shape's outline, and one for single lines
 * or curves that lie on those of another shape. Each test builds its shapes in a Shapes list, runs
 * a search with a tolerance of 0.025 and checks what is reported. For duplicates, large random
 * layouts are also run through a simple reference search, and both results have to agree in
 * content and order. For overlaps, the tests settle which of two matching shapes is reported and
 * by which primitive indices.
 */
#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/geometry/BoundsOrder.h"
#include "CoreGui/geometry/DuplicateSearch.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Owns the shapes of one test and lists them in the order made.
struct Shapes
{
    // Takes ownership and returns the concrete type, so a test can go on to set fields that Shape
    // does not have.
    template <typename T> T* Add(T* shape)
    {
        owned.emplace_back(shape);
        list.append(shape);
        return shape;
    }
    std::vector<std::unique_ptr<Shape>> owned;
    // Separate from owned, so a test can shuffle the search order without touching ownership.
    QList<Shape*> list;
};

PathShape* Line(const Point2& a, const Point2& b)
{
    return MakePolyline({a, b}, false);
}

// The search as first written: sorted entries, each duplicate removed from
// the list as it is found.
void DuplicatesOneByOne(const QList<Shape*>& shapes, QList<Shape*>& duplicates, QList<Shape*>& sources,
                        float tolerance)
{
    QList<ShapeBounds> entries;
    for (Shape* shape : shapes)
        if (shape)
            entries.append(ShapeBounds{shape->GetBounds(), shape});
    std::sort(entries.begin(), entries.end(),
              [](const ShapeBounds& a, const ShapeBounds& b) { return CompareBoundsDescending(a, b) < 0; });
    // The bounds are compared with twice the tolerance as a cheap first test; IsDuplicateOf then
    // decides with the tolerance itself.
    const float reach = 2.0f * tolerance;
    for (qsizetype i = 0; i + 1 < entries.size(); ++i)
    {
        const ShapeBounds& kept = entries.at(i);
        PathShape* keptPath = kept.shape->GetPath();
        // A shape without a path skips the inner loop and is never the kept one.
        for (qsizetype j = i + 1; keptPath && j < entries.size();)
        {
            const ShapeBounds& other = entries.at(j);
            // The entries are sorted with the largest x first, so once one is out of reach the
            // later ones are too. The negated form also stops on a NaN difference.
            if (!(std::fabs(kept.bounds.x - other.bounds.x) < reach))
                break;
            PathShape* otherPath = other.shape->GetPath();
            if (std::fabs(kept.bounds.y - other.bounds.y) < reach &&
                Point2(kept.bounds.width - other.bounds.width, kept.bounds.height - other.bounds.height)
                        .Length() < reach &&
                otherPath && keptPath->IsDuplicateOf(otherPath, tolerance))
            {
                duplicates.append(other.shape);
                sources.append(kept.shape);
                // Removal brings the next entry to index j, so j is not advanced. A removed shape
                // also never becomes the kept one later, which decides how chains of near copies
                // are thinned out.
                entries.removeAt(j);
                continue;
            }
            ++j;
        }
    }
}

// Gives an empty list for a shape without a record, so a test can check that a shape was not
// reported.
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
    void sameResultAsRemovingOneByOne_data();
    void sameResultAsRemovingOneByOne();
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
    // Both outputs start with a leftover entry. The duplicates list is cleared by the search,
    // while sources keeps its entry and grows to 1 + 2 = 3.
    QList<Shape*> duplicates{s.list.last()};
    QList<Shape*> sources{s.list.last()};
    FindDuplicateShapes(s.list, duplicates, 0.025f, &sources);
    QCOMPARE(QSet<Shape*>(duplicates.cbegin(), duplicates.cend()), (QSet<Shape*>{a, c}));
    // The sources list is appended to, index by index.
    QCOMPARE(sources.size(), 3);
    // Sorted by x the order is b, c, a. Both others lie within 0.025 of b, so b is the source for
    // each.
    QCOMPARE(sources.mid(1), (QList<Shape*>{b, b}));
}

void TestDuplicateSearch::sameResultAsRemovingOneByOne_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("stacked copies and reversed ones") << "stacked";
    QTest::newRow("chains of copies 0.02 apart") << "chains";
    QTest::newRow("columns whose x differ by rounding") << "columns";
}

void TestDuplicateSearch::sameResultAsRemovingOneByOne()
{
    QFETCH(QString, layout);
    Shapes s;
    std::mt19937 rng(5);
    for (int k = 0; k < 600; ++k)
    {
        // Cells are 12 apart and the squares 8 wide, so in the first two layouts shapes from
        // different cells cannot match.
        const float x = float(k % 20) * 12, y = float(k / 20) * 12;
        if (layout == "stacked")
        {
            // Where the cell holds a circle, the squares added next duplicate one another but not
            // the circle.
            s.Add(k % 3 ? MakeSquare(x, y, 8) : MakeCircle(Point2(x, y), 4));
            for (unsigned c = rng() % 4; c > 0; --c)
                s.Add(MakeSquare(x, y, 8, nullptr, c % 2 == 0));
        }
        else if (layout == "chains")
        {
            // Each link is a duplicate of its neighbours, not of the link
            // two away: which stay depends on the order of the search.
            const int links = 1 + int(rng() % 5);
            // Neighbours are about 0.022 apart, links two away 0.04. With three links the search
            // starts at the largest x and removes the middle one, and the last then stays;
            // starting from the middle would remove both ends.
            for (int c = 0; c < links; ++c)
                s.Add(MakeSquare(x + 0.02f * float(c), y + (c % 2 ? 0.01f : 0.0f), 8));
        }
        else
        {
            // The x values in a column differ by at most 0.000078, so x hardly separates the
            // entries and y has to. Every third square gets a copy 0.01 higher, within the
            // tolerance.
            const float jitter = float(rng() % 40) * 2e-6f;
            s.Add(MakeSquare(float(k % 4) * 12 + jitter, float(k) * 0.5f, 0.4f));
            if (k % 3 == 0)
                s.Add(MakeSquare(float(k % 4) * 12 + jitter, float(k) * 0.5f + 0.01f, 0.4f));
        }
    }
    // The lists are compared in order below, so the search has to arrive at its own order whatever
    // order the shapes come in.
    std::shuffle(s.list.begin(), s.list.end(), rng);
    QList<Shape*> expected, expectedSources;
    DuplicatesOneByOne(s.list, expected, expectedSources, 0.025f);
    // Guards against a layout with so few duplicates that two nearly empty results would agree.
    QVERIFY(expected.size() > 100);
    QList<Shape*> duplicates, sources;
    FindDuplicateShapes(s.list, duplicates, 0.025f, &sources);
    QCOMPARE(duplicates, expected);
    QCOMPARE(sources, expectedSources);
}

void TestDuplicateSearch::duplicateByTolerance_data()
{
    QTest::addColumn<float>("dx");
    QTest::addColumn<bool>("clockwise");
    QTest::addColumn<bool>("duplicate");
    QTest::newRow("same place") << 0.0f << false << true;
    QTest::newRow("moved 0.02") << 0.02f << false << true;
    // 0.04 lies between the tolerance and twice the tolerance. Bounds that close pass the first
    // test of the one-by-one search, so the outlines themselves have to rule the pair out.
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
    // Half sizes of 5 around the origin give the same outline as the square added next, from -5 to
    // 5.
    rect->HalfWidth = 5;
    rect->HalfHeight = 5;
    s.Add(MakeSquare(-5, -5, 10));
    QList<Shape*> duplicates;
    FindDuplicateShapes(s.list, duplicates, 0.025f);
    // The rectangle's outline is the square; the arrays have none.
    QCOMPARE(duplicates.size(), 1);
    // Either the rectangle or the square may be the one reported, so the check only rules out the
    // arrays.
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
    // The modulo takes the fourth line back to the first corner, closing the rectangle.
    for (int i = 0; i < 4; ++i)
        lines.append(s.Add(Line(corners[i], corners[(i + 1) % 4])));
    if (linesFirst)
        rect = s.Add(MakePolyline(corners, true));

    QList<Shape*> duplicates;
    FindDuplicateShapes(s.list, duplicates, 0.025f);
    // No single line has the outline of the whole rectangle, so only the overlap search can find
    // this case.
    QVERIFY(duplicates.isEmpty());

    QList<OverlapRecord> overlaps;
    FindOverlappingLines(s.list, overlaps, 0.025f);
    // Of two lines of equal extent, the one whose shape is listed first is reported. Lines listed
    // first give four records with primitive 0; the rectangle listed first gives one record with
    // its four sides.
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
    // With different lengths the list order no longer matters: the line contained in the other is
    // reported, in either direction. Its end at y 0.01 is within the tolerance.
    QCOMPARE(overlaps.first().shape, static_cast<Shape*>(shortLine));
    QCOMPARE(overlaps.first().prims, QList<qint32>{0});
}

void TestDuplicateSearch::partialOverlapsAndOwnPrimitivesAreNotReported()
{
    Shapes s;
    s.Add(Line(Point2(0, 0), Point2(10, 0)));
    // The two lines share x 5 to 10, but neither lies wholly on the other.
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
    // These two handles shape only the curve from vertex 0 to vertex 1, which is primitive 0;
    // primitives 1 to 3 stay equal to those of the other circles.
    flat->verts[0].SetOutHandle(Point2(10, 2));
    flat->verts[1].SetInHandle(Point2(2, 10));
    s.Add(flat);
    QList<OverlapRecord> overlaps;
    FindOverlappingLines(s.list, overlaps, 0.025f);
    QCOMPARE(OverlapsOf(overlaps, a), (QList<qint32>{0, 1, 2, 3}));
    // The first circle matches the second in all four curves. The second has only the flattened
    // one after it, which still matches in 1 to 3, and the last has nothing after it to match.
    QCOMPARE(OverlapsOf(overlaps, b), (QList<qint32>{1, 2, 3}));
    QVERIFY(OverlapsOf(overlaps, flat).isEmpty());
}

void TestDuplicateSearch::emptyListsReportNothing()
{
    // The outputs start with a leftover entry, so finding them empty shows that they are cleared
    // even when there is nothing to search.
    QList<Shape*> duplicates{nullptr};
    FindDuplicateShapes({}, duplicates, 0.025f);
    QVERIFY(duplicates.isEmpty());
    QList<OverlapRecord> overlaps{OverlapRecord{}};
    FindOverlappingLines({}, overlaps, 0.025f);
    QVERIFY(overlaps.isEmpty());
}

QTEST_MAIN(TestDuplicateSearch)
#include "tst_duplicatesearch.moc"
