// The slot search and resize: notches in outlines of either direction in
// the three modes, tabs, whole rectangles and four-corner paths, curved
// sides and bottoms, shapes under a transform, and degenerate input. The
// expected corners are worked out from the drawings in the comments.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/geometry/SlotResizer.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <algorithm>
#include <memory>

// QTest keeps data-table values in QVariant, so the types used as columns have to be known to Qt's
// meta-type system. XForm is a column of rectangleShapes_data, and Point2 is the element of the
// corner lists in notch_data.
Q_DECLARE_METATYPE(Point2)
Q_DECLARE_METATYPE(XForm)

namespace
{
// A 60 x 40 plate with a notch 3 wide and 5 deep in its top edge, between
// x 130 and 133, down to y 135 (counter-clockwise: the top edge runs to -x).
QList<Point2> NotchedPlate(bool clockwise)
{
    // In this order primitives 3 and 5 are the sides of the notch and 4 is its bottom.
    // curvedSegments and the vertex check in notchUnderATransform use these numbers, so a corner
    // added ahead of the notch would shift them.
    QList<Point2> points{Point2(100, 100), Point2(160, 100), Point2(160, 140), Point2(133, 140),
                         Point2(133, 135), Point2(130, 135), Point2(130, 140), Point2(100, 140)};
    // Reversing the list keeps the same corners and turns only the direction, so the bottom then
    // runs from 130 to 133 and sits at another index.
    if (clockwise)
        std::reverse(points.begin(), points.end());
    return points;
}

// The same plate with a tab 3 wide and 5 high standing on its top edge.
QList<Point2> TabbedPlate()
{
    // Only the two inner corners differ from the notched plate, at y 145 instead of 135. Lengths
    // of 3 and 5 occur in both outlines, so only the side to which the corners turn tells a tab
    // from a notch.
    return {Point2(100, 100), Point2(160, 100), Point2(160, 140), Point2(133, 140),
            Point2(133, 145), Point2(130, 145), Point2(130, 140), Point2(100, 140)};
}

QList<Point2> World(Shape* shape)
{
    // The corners come out in vertex order, which fourCornerPath relies on when it addresses sides
    // by index.
    QList<Point2> out;
    PathShape* path = shape->GetPath();
    const XForm world = shape->GetWorldTransform();
    for (qsizetype i = 0; i < path->VertexCount(); ++i)
        out.append(world.Map(path->Vertex(i).Pos()));
    return out;
}

bool HasPoint(const QList<Point2>& points, const Point2& p, float tolerance = 1e-4f)
{
    // Order plays no part and the limit itself still counts as a hit, so the same expected corners
    // serve outlines of either direction.
    return std::any_of(points.begin(), points.end(),
                       [&](const Point2& q) { return (q - p).Length() <= tolerance; });
}

QString Text(const QList<Point2>& points)
{
    // Four decimals match the default tolerance of HasPoint, so a miss is visible in the failure
    // message.
    QStringList parts;
    for (const Point2& p : points)
        parts.append(QStringLiteral("(%1, %2)").arg(double(p.x), 0, 'f', 4).arg(double(p.y), 0, 'f', 4));
    return parts.join(QLatin1Char(' '));
}

// The resizer on one shape with the given values, searched.
struct Rig
{
    // Takes ownership of the shape and searches at once. Sizes, tolerance and mode have to be set
    // before FindSlots runs; a value changed later counts only after another FindSlots.
    Rig(Shape* s, int mode, float oldSize, float newSize = 4.0f, float tolerance = 0.1f) : shape(s)
    {
        resizer.oldSize = oldSize;
        resizer.newSize = newSize;
        resizer.SetTolerance(tolerance);
        resizer.mode = mode;
        resizer.SetShapes({shape.get()});
        resizer.FindSlots();
    }
    // The resized copy (owned by the rig), or null when nothing changed.
    Shape* Resized()
    {
        // The new shape arrives as a raw pointer in the list and the rig takes it over. A second
        // call deletes the copy handed out by the first, so earlier pointers must not be kept.
        QList<Shape*> list;
        if (!resizer.Resize(list))
            return nullptr;
        copy.reset(list.value(0));
        return copy.get();
    }
    // Members are destroyed in reverse order, so the resizer goes first, while the shapes it
    // points to are still alive.
    std::unique_ptr<Shape> shape;
    std::unique_ptr<Shape> copy;
    SlotResizer resizer;
};

RectShape* MakeRect(float width, float height, const XForm& transform = XForm())
{
    auto* rect = new RectShape;
    // The shape stores half extents about its centre: a width of 3 becomes a HalfWidth of 1.5. The
    // caller owns the result, normally by handing it to a Rig.
    rect->HalfWidth = width * 0.5f;
    rect->HalfHeight = height * 0.5f;
    rect->SetTransform(transform);
    return rect;
}
} // namespace

class TestSlotResizer : public QObject
{
    Q_OBJECT

private slots:
    void notch_data()
    {
        QTest::addColumn<bool>("clockwise");
        QTest::addColumn<int>("mode");
        QTest::addColumn<float>("oldSize");
        QTest::addColumn<int>("kind"); // -1: nothing found
        // The notch's four corners after the resize to 4 mm.
        QTest::addColumn<QList<Point2>>("corners");
        // The width changes about the middle of the bottom: 133 and 130 have their middle at
        // 131.5, and half of 4 on either side gives 133.5 and 129.5. The depth stays 5.
        const QList<Point2> wider{Point2(133.5f, 140), Point2(133.5f, 135), Point2(129.5f, 135),
                                  Point2(129.5f, 140)};
        // For the depth the mouth at y 140 stays and the bottom moves: 140 - 4 = 136.
        const QList<Point2> shallower{Point2(133, 140), Point2(133, 136), Point2(130, 136), Point2(130, 140)};
        for (bool clockwise : {false, true})
        {
            const char* way = clockwise ? "clockwise" : "counter-clockwise";
            QTest::addRow("%s width 3 to 4", way)
                << clockwise << int(SlotResizer::SlotWidth) << 3.0f << 0 << wider;
            QTest::addRow("%s depth 5 to 4", way)
                << clockwise << int(SlotResizer::SlotDepth) << 5.0f << 1 << shallower;
            // The notch sides are 5 long, so the size fits; the row shows that the inward turn
            // alone rules it out in this mode.
            QTest::addRow("%s tab height finds no notch", way)
                << clockwise << int(SlotResizer::TabHeight) << 5.0f << -1 << QList<Point2>{};
            // In the next two rows the size exists in the notch but on the wrong part: 5 belongs
            // to the sides and 3 to the bottom.
            QTest::addRow("%s width of 5 matches nothing", way)
                << clockwise << int(SlotResizer::SlotWidth) << 5.0f << -1 << QList<Point2>{};
            QTest::addRow("%s depth of 3 matches nothing", way)
                << clockwise << int(SlotResizer::SlotDepth) << 3.0f << -1 << QList<Point2>{};
        }
    }
    void notch()
    {
        QFETCH(bool, clockwise);
        QFETCH(int, mode);
        QFETCH(float, oldSize);
        QFETCH(int, kind);
        QFETCH(QList<Point2>, corners);
        Rig rig(MakePolyline(NotchedPlate(clockwise), true), mode, oldSize);
        if (kind < 0)
        {
            // No candidate also has to mean no copy, so the resize step is run on the empty result
            // as well.
            QVERIFY(rig.resizer.candidates.isEmpty());
            QVERIFY(!rig.Resized());
            return;
        }
        QCOMPARE(rig.resizer.candidates.size(), 1);
        const SlotCandidate& found = rig.resizer.candidates.first();
        QCOMPARE(found.shape, rig.shape.get());
        QCOMPARE(int(found.kind), kind);
        QCOMPARE(found.reversed != 0, clockwise);
        QCOMPARE(found.wholeShape, quint8(0));
        // The bottom 133-130 at y 135, whichever way it runs.
        const PathShape* path = rig.shape->GetPath();
        // The index of the bottom depends on the direction of the outline, so its ends are looked
        // up through the candidate instead of a fixed number.
        const Point2 a = path->Vertex(path->Prim(found.index).start).Pos();
        const Point2 b = path->Vertex(path->Prim(found.index).end).Pos();
        QCOMPARE(a.y, 135.0f);
        QCOMPARE(b.y, 135.0f);

        Shape* copy = rig.Resized();
        QVERIFY(copy);
        // Taken from the copy, since the resize leaves the source shape alone; the last check of
        // this test holds it to that.
        const QList<Point2> after = World(copy);
        for (const Point2& corner : corners)
            QVERIFY2(HasPoint(after, corner), qPrintable(Text(after)));
        // The rest of the plate stays where it was.
        for (const Point2& p : {Point2(100, 100), Point2(160, 100), Point2(160, 140), Point2(100, 140)})
            QVERIFY(HasPoint(after, p));
        // Corners are moved, not inserted or dropped, so the outline still has eight.
        QCOMPARE(after.size(), qsizetype(8));
        // The original is untouched.
        QVERIFY(HasPoint(World(rig.shape.get()), Point2(133, 135)));
    }

    void notchUnderATransform()
    {
        // Drawn at twice the size and shown at half: a 3 x 5 notch in the world.
        QList<Point2> points;
        // Doubling gives a notch from x 260 to 266 and y 270 to 280. Measured in its own frame it
        // would be 6 wide and miss the old size of 3, so the match depends on world lengths.
        for (const Point2& p : NotchedPlate(false))
            points.append(p * 2.0f);
        PathShape* plate = MakePolyline(points, true);
        XForm half;
        half.m11 = 0.5f;
        half.m22 = 0.5f;
        // The shift puts the notch at x 140 to 143 in the world (260 / 2 + 10 and 266 / 2 + 10).
        // Widened about 141.5 it reaches from 139.5 to 143.5.
        half.dx = 10.0f;
        plate->SetTransform(half);
        Rig rig(plate, SlotResizer::SlotWidth, 3.0f);
        QCOMPARE(rig.resizer.candidates.size(), 1);
        Shape* copy = rig.Resized();
        QVERIFY(copy);
        const QList<Point2> after = World(copy);
        for (const Point2& p : {Point2(143.5f, 135), Point2(139.5f, 135)})
            QVERIFY2(HasPoint(after, p), qPrintable(Text(after)));
        // Written back in the path's own frame.
        QVERIFY(HasPoint(QList<Point2>{copy->GetPath()->Vertex(4).Pos(), copy->GetPath()->Vertex(5).Pos()},
                         Point2(267, 270)));
    }

    void tab()
    {
        Rig rig(MakePolyline(TabbedPlate(), true), SlotResizer::TabHeight, 5.0f);
        QCOMPARE(rig.resizer.candidates.size(), 1);
        // Tab height is reported with the same kind as slot depth, 1, since both change the length
        // of the sides.
        QCOMPARE(int(rig.resizer.candidates.first().kind), 1);
        Shape* copy = rig.Resized();
        QVERIFY(copy);
        // The foot of the tab at y 140 stays and its top moves from 145 to 140 + 4 = 144.
        const QList<Point2> after = World(copy);
        QVERIFY2(HasPoint(after, Point2(133, 144)) && HasPoint(after, Point2(130, 144)),
                 qPrintable(Text(after)));
        // A tab is no slot.
        Rig depth(MakePolyline(TabbedPlate(), true), SlotResizer::SlotDepth, 5.0f);
        QVERIFY(depth.resizer.candidates.isEmpty());
    }

    void rectangleShapes_data()
    {
        // Width and height are local sizes while the match is made on world lengths. Modes are
        // written as plain numbers: 0 is slot width, 1 slot depth and 2 tab height.
        QTest::addColumn<float>("width");
        QTest::addColumn<float>("height");
        QTest::addColumn<XForm>("transform");
        QTest::addColumn<int>("mode");
        QTest::addColumn<float>("newWidth"); // 0: nothing found
        QTest::addColumn<float>("newHeight");
        QTest::newRow("3 x 20 becomes 4 x 20") << 3.0f << 20.0f << XForm() << 0 << 4.0f << 20.0f;
        // Either side may be the one that matches. Here the height of 3 grows to 4 and the width
        // of 1 is left alone.
        QTest::newRow("1 x 3 through its height") << 1.0f << 3.0f << XForm() << 0 << 1.0f << 4.0f;
        // A local width of 2 shows as 2 * 1.5 = 3 in the world and matches. To show as 4 it has to
        // become 4 / 1.5, about 2.67, in the shape's own frame.
        QTest::newRow("scaled by 1.5")
            << 2.0f << 20.0f << XForm(1.5f, 0, 0, 1, 0, 0) << 0 << 4.0f / 1.5f << 20.0f;
        QTest::newRow("mirrored") << 3.0f << 20.0f << XForm(-1, 0, 0, 1, 0, 0) << 0 << 4.0f << 20.0f;
        QTest::newRow("no side of 3") << 5.0f << 20.0f << XForm() << 0 << 0.0f << 0.0f;
        // The third matrix value slants the sides, so the shape is no rectangle in the world
        // although its width still measures 3.
        QTest::newRow("sheared") << 3.0f << 20.0f << XForm(1, 0, 0.2f, 1, 0, 0) << 0 << 0.0f << 0.0f;
        QTest::newRow("zero height") << 3.0f << 0.0f << XForm() << 0 << 0.0f << 0.0f;
        QTest::newRow("slot depth leaves it") << 3.0f << 20.0f << XForm() << 1 << 0.0f << 0.0f;
        QTest::newRow("tab height leaves it") << 3.0f << 20.0f << XForm() << 2 << 0.0f << 0.0f;
    }
    void rectangleShapes()
    {
        QFETCH(float, width);
        QFETCH(float, height);
        QFETCH(XForm, transform);
        QFETCH(int, mode);
        QFETCH(float, newWidth);
        QFETCH(float, newHeight);
        Rig rig(MakeRect(width, height, transform), mode, 3.0f);
        if (newWidth == 0.0f)
        {
            QVERIFY(rig.resizer.candidates.isEmpty());
            return;
        }
        QCOMPARE(rig.resizer.candidates.size(), 1);
        QCOMPARE(rig.resizer.candidates.first().wholeShape, quint8(1));
        // The cast holds because a resized rectangle is expected to stay a RectShape instead of
        // turning into a path.
        auto* copy = static_cast<RectShape*>(rig.Resized());
        QVERIFY(copy);
        QVERIFY2(std::fabs(2.0f * copy->HalfWidth - newWidth) < 1e-4f,
                 qPrintable(QString::number(copy->HalfWidth)));
        QVERIFY(std::fabs(2.0f * copy->HalfHeight - newHeight) < 1e-4f);
        // The new size must go into the half extents; a resizer that stretched the transform
        // instead would fail here.
        QCOMPARE(copy->transform, transform);
    }

    void fourCornerPath_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("resized");
        QTest::newRow("slot width") << 0 << true;
        QTest::newRow("slot depth") << 1 << false;
        QTest::newRow("tab height") << 2 << false;
    }
    void fourCornerPath()
    {
        QFETCH(int, mode);
        QFETCH(bool, resized);
        // A 3 x 20 rectangle drawn as a path, turned by 30 degrees about the origin.
        const float c = std::cos(0.5235988f);
        // 0.5235988 is 30 degrees in radians. A pure rotation keeps lengths, so the short sides
        // still measure 3 in the world.
        const float s = std::sin(0.5235988f);
        PathShape* path = MakePolyline({Point2(0, 0), Point2(3, 0), Point2(3, 20), Point2(0, 20)}, true);
        path->SetTransform(XForm(c, s, -s, c, 50, 50));
        Rig rig(path, mode, 3.0f);
        if (!resized)
        {
            QVERIFY(rig.resizer.candidates.isEmpty());
            return;
        }
        // Sides 0 and 2 both measure 3, yet the rectangle must be reported once, by the first of
        // them; otherwise it would be resized twice.
        QCOMPARE(rig.resizer.candidates.size(), 1);
        QCOMPARE(rig.resizer.candidates.first().index, 0);
        Shape* copy = rig.Resized();
        QVERIFY(copy);
        const QList<Point2> q = World(copy);
        QCOMPARE(q.size(), qsizetype(4));
        // Sides 0 and 2 grew to 4, symmetrically about their middles; the
        // long sides kept their length.
        QVERIFY(std::fabs((q[1] - q[0]).Length() - 4.0f) < 1e-4f);
        QVERIFY(std::fabs((q[3] - q[2]).Length() - 4.0f) < 1e-4f);
        QVERIFY(std::fabs((q[2] - q[1]).Length() - 20.0f) < 1e-4f);
        // In the path's own frame side 0 goes from x 0..3 to x -0.5..3.5, so its middle has to
        // stay at (1.5, 0).
        const XForm world = copy->GetWorldTransform();
        QVERIFY(((q[0] + q[1]) * 0.5f - world.Map(Point2(1.5f, 0))).Length() < 1e-4f);
    }

    void curvedSegments_data()
    {
        QTest::addColumn<int>("curved"); // the primitive made a curve
        QTest::addColumn<bool>("found");
        // Primitive 4 is the bottom, 3 and 5 the sides.
        QTest::newRow("curved bottom") << 4 << true;
        QTest::newRow("curved side") << 3 << false;
        QTest::newRow("other curved side") << 5 << false;
        QTest::newRow("curve elsewhere") << 0 << true;
    }
    void curvedSegments()
    {
        QFETCH(int, curved);
        QFETCH(bool, found);
        PathShape* plate = MakePolyline(NotchedPlate(false), true);
        // The primitive is copied, changed and written back. Only its type differs, so the outline
        // keeps its corners and indices.
        PathPrim prim = plate->Prim(curved);
        prim.type = PrimType_Bezier;
        plate->prims[curved] = prim;
        // Handles a third of the way along: the curve lies on its chord.
        PathVertex& a = plate->verts[prim.start];
        PathVertex& b = plate->verts[prim.end];
        const Point2 pa = a.Pos();
        const Point2 pb = b.Pos();
        // For the bottom, from x 133 to 130, the handles fall at 132 and 131. Evenly spaced
        // control points on a line trace that line, so lengths stay the same and only the
        // primitive type can change the outcome.
        a.SetOutHandle(pa + (pb - pa) / 3.0f);
        b.SetInHandle(pb + (pa - pb) / 3.0f);
        Rig rig(plate, SlotResizer::SlotWidth, 3.0f);
        QCOMPARE(rig.resizer.candidates.size(), found ? 1 : 0);
    }

    void sidesOfUnequalLength()
    {
        // One side 5, the other 5.5: beyond the tolerance of 0.1 for depth.
        PathShape* plate =
            MakePolyline({Point2(100, 100), Point2(160, 100), Point2(160, 140), Point2(133, 140),
                          Point2(133, 135), Point2(130, 135), Point2(130, 140.5f), Point2(100, 140.5f)},
                         true);
        // The side of exactly 5 would match by itself. The other one is off by 0.5, so the search
        // has to test both sides.
        Rig rig(plate, SlotResizer::SlotDepth, 5.0f);
        QVERIFY(rig.resizer.candidates.isEmpty());
    }

    void unusableOutlines()
    {
        // Open, and closed with no area: nothing is searched.
        Rig open(MakePolyline(NotchedPlate(false), false), SlotResizer::SlotWidth, 3.0f);
        QVERIFY(open.resizer.candidates.isEmpty());
        // The three points lie on one line, and the first side is 3 long, so a search by length
        // alone would have something to match.
        Rig flat(MakePolyline({Point2(0, 0), Point2(3, 0), Point2(6, 0)}, true), SlotResizer::SlotWidth,
                 3.0f);
        QVERIFY(flat.resizer.candidates.isEmpty());
        // Short sides are skipped.
        Rig tiny(
            MakePolyline({Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(6.5f, 10),
                          Point2(6.5f, 9.99995f), Point2(3.5f, 9.99995f), Point2(3.5f, 10), Point2(0, 10)},
                         true),
            SlotResizer::SlotWidth, 3.0f);
        QVERIFY(tiny.resizer.candidates.isEmpty());
        // Only paths and rectangles are worked on.
        SlotResizer resizer;
        PathShape path;
        RectShape rect;
        resizer.SetShapes({&path, nullptr, &rect});
        // The null entry is dropped and the order of the others is kept. The extra parentheses
        // stop the comma in the braces from splitting the macro's arguments.
        QCOMPARE(resizer.workingShapes, (QList<Shape*>{&path, &rect}));
        // SetTolerance was not called on this resizer, so this is the initial value.
        QCOMPARE(resizer.secondaryTolerance, 0.01f);
    }

    void resizedShapesAreNotFoundAgain()
    {
        Rig rig(MakePolyline(NotchedPlate(false), true), SlotResizer::SlotWidth, 3.0f);
        Shape* copy = rig.Resized();
        QVERIFY(copy);
        // This second resizer only points to the copy, which stays owned by the rig; another
        // rig.Resized() call before the end would delete it.
        SlotResizer again;
        again.oldSize = 3.0f;
        again.newSize = 4.0f;
        again.SetTolerance(0.1f);
        again.mode = SlotResizer::SlotWidth;
        again.SetShapes({copy});
        again.FindSlots();
        QVERIFY(again.candidates.isEmpty());
        // With the new size as the old one, the widened notch is found.
        again.oldSize = 4.0f;
        // The changed size takes effect through a new search; the shapes need not be set again.
        again.FindSlots();
        QCOMPARE(again.candidates.size(), 1);
    }
};

// Runs on QCoreApplication, so the tests need no display. The .moc include below is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSlotResizer)
#include "tst_slotresizer.moc"
