/*
 * Reads single SVG elements through the import and checks the document shapes that come out: their
 * type, box, corner radius, vertices and nesting. Table rows feed an element to Read, and the test
 * collects leaves of one shape type from the returned root and compares them with the expected
 * values. A row that expects an element to be skipped instead requires a null root, so an empty
 * box or a vertex count of -1 ends the test early.
 */
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "formats/svg/SVGTranslator.h"
#include "support/SvgFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

namespace
{
// The red stroke is handed to the wrapper because lines and open paths have no other paint in
// these rows. The result is null when nothing was importable, so callers test it or rely on a row
// that yields a shape.
std::unique_ptr<Shape> Read(const QByteArray& body)
{
    return ImportSvg(MmSvg(body, "stroke=\"red\""));
}

// The world box of a shape as "x y w h", y down as in the file.
QString Box(Shape* shape)
{
    // Document space has y pointing up, so the top edge is negated to get the y of the file.
    const Rect2 b = shape->GetBounds();
    // Adding 0.0 turns a negative zero into a plain one. Negating a top of 0 gives -0.0, which
    // would otherwise print as "-0.00" and fail the text comparison.
    auto f = [](float v) { return QString::number(double(v) + 0.0, 'f', 2); };
    return f(b.x) + u' ' + f(-b.Top()) + u' ' + f(b.width) + u' ' + f(b.height);
}
} // namespace

// Nothing is carried from one test to the next: each creates its own AppPrefsScope before
// importing and owns the root it gets back.
class TestSvgShapes : public QObject
{
    Q_OBJECT

private slots:
    void circlesAndEllipses_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QString>("box"); // empty: skipped
        // The box starts at 20 - 5 = 15 and 10 - 5 = 5, and its sides are twice the radius.
        QTest::newRow("circle") << QByteArray("<circle cx=\"20\" cy=\"10\" r=\"5\"/>") << "15.00 5.00 10.00 10.00";
        // The circle's radius is read up to its unit, and the missing centre counts as 0. The
        // ellipse row below differs: there a unit on a radius drops the shape.
        QTest::newRow("radius unit dropped") << QByteArray("<circle r=\"5mm\"/>") << "-5.00 -5.00 10.00 10.00";
        QTest::newRow("radius 0 skipped") << QByteArray("<circle r=\"0\"/>") << "";
        QTest::newRow("no radius skipped") << QByteArray("<circle cx=\"3\"/>") << "";
        // A centre that is present but unreadable rejects the circle, while an absent one falls
        // back to 0.
        QTest::newRow("bad centre skipped") << QByteArray("<circle cx=\"NaN\" r=\"3\"/>") << "";
        QTest::newRow("empty centre skipped") << QByteArray("<circle cy=\"\" r=\"3\"/>") << "";
        QTest::newRow("ellipse") << QByteArray("<ellipse cx=\"50\" cy=\"50\" rx=\"10\" ry=\"5\"/>")
                                 << "40.00 45.00 20.00 10.00";
        QTest::newRow("ellipse with a unit skipped")
            << QByteArray("<ellipse cx=\"50\" cy=\"50\" rx=\"10\" ry=\"5mm\"/>") << "";
        QTest::newRow("ellipse rx 0 skipped") << QByteArray("<ellipse rx=\"0\" ry=\"5\"/>") << "";
        // The scale acts first: the centre goes to 5 * 2 + 10 = 20 and the radius to 2, so the box
        // starts at 18 and is 4 wide.
        QTest::newRow("transformed circle")
            << QByteArray("<circle transform=\"translate(10 10) scale(2)\" cx=\"5\" cy=\"5\" r=\"1\"/>")
            << "18.00 18.00 4.00 4.00";
    }
    void circlesAndEllipses()
    {
        QFETCH(QByteArray, element);
        QFETCH(QString, box);
        AppPrefsScope prefs;
        auto root = Read(element);
        if (box.isEmpty())
        {
            QVERIFY(!root);
            return;
        }
        // Circles and ellipses both arrive as EllipseShape. The count is checked before first(),
        // which must not be called on an empty list.
        const QList<EllipseShape*> ellipses = LeavesOf<EllipseShape>(root.get(), ShapeType_Ellipse);
        QCOMPARE(ellipses.size(), 1);
        QCOMPARE(Box(ellipses.first()), box);
    }

    void rectangles_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QString>("box");
        QTest::addColumn<float>("corner");
        QTest::newRow("plain") << QByteArray("<rect x=\"10\" y=\"20\" width=\"30\" height=\"40\"/>")
                               << "10.00 20.00 30.00 40.00" << 0.0f;
        // A shape holds one corner radius, so two different ones are averaged: (4 + 2) / 2 = 3.
        QTest::newRow("rx 4 ry 2: corner 3") << QByteArray("<rect width=\"30\" height=\"40\" rx=\"4\" ry=\"2\"/>")
                                             << "0.00 0.00 30.00 40.00" << 3.0f;
        QTest::newRow("only ry 2") << QByteArray("<rect width=\"30\" height=\"40\" ry=\"2\"/>")
                                   << "0.00 0.00 30.00 40.00" << 2.0f;
        QTest::newRow("rx -1: none") << QByteArray("<rect width=\"30\" height=\"40\" rx=\"-1\"/>")
                                     << "0.00 0.00 30.00 40.00" << 0.0f;
        // A negative radius counts as not given, so the other one stands for both. With no valid
        // radius left, as in the row above, the corner is 0.
        QTest::newRow("negative ry takes rx") << QByteArray("<rect width=\"30\" height=\"40\" rx=\"3\" ry=\"-2\"/>")
                                              << "0.00 0.00 30.00 40.00" << 3.0f;
        QTest::newRow("width 10 height 0 skipped")
            << QByteArray("<rect x=\"1\" y=\"2\" width=\"10\" height=\"0\"/>") << "" << 0.0f;
        QTest::newRow("negative width skipped")
            << QByteArray("<rect width=\"-10\" height=\"5\"/>") << "" << 0.0f;
        QTest::newRow("both 0 skipped") << QByteArray("<rect width=\"0\" height=\"0\"/>") << "" << 0.0f;
        // The turn maps x, y to -y, x, so the box covers x -20 to 0 and y 0 to 10. It has to stay
        // a rectangle shape and not become a path.
        QTest::newRow("rotated") << QByteArray("<rect transform=\"rotate(90)\" width=\"10\" height=\"20\"/>")
                                 << "-20.00 0.00 20.00 10.00" << 0.0f;
    }
    void rectangles()
    {
        QFETCH(QByteArray, element);
        QFETCH(QString, box);
        QFETCH(float, corner);
        AppPrefsScope prefs;
        auto root = Read(element);
        if (box.isEmpty())
        {
            QVERIFY(!root);
            return;
        }
        const QList<RectShape*> rects = LeavesOf<RectShape>(root.get(), ShapeType_Rect);
        QCOMPARE(rects.size(), 1);
        QCOMPARE(Box(rects.first()), box);
        // The float comparison is relative to the size of the values, so an expected 0 is met only
        // by an exact 0.
        QCOMPARE(rects.first()->CornerRadius, corner);
    }

    void linesAndPolylines_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<int>("vertices"); // -1: skipped
        // An open path has one prim fewer than vertices. A closed one has as many, because the
        // last prim leads back to the start.
        QTest::addColumn<int>("prims");
        QTest::addColumn<bool>("closed");
        QTest::newRow("line") << QByteArray("<line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"5\"/>") << 2 << 1 << false;
        QTest::newRow("zero-length line skipped")
            << QByteArray("<line x1=\"3\" y1=\"4\" x2=\"3\" y2=\"4\"/>") << -1 << 0 << false;
        // A missing end coordinate skips the line and is not taken as 0.
        QTest::newRow("line missing a coordinate") << QByteArray("<line x1=\"0\" y1=\"0\" x2=\"10\"/>") << -1 << 0
                                                   << false;
        // The fourth point equals the first, so it is merged into it: 3 vertices, with 3 prims
        // round the loop.
        QTest::newRow("polyline returning to its start closes")
            << QByteArray("<polyline points=\"0,0 10,0 10,10 0,0\"/>") << 3 << 3 << true;
        QTest::newRow("polygon always closes") << QByteArray("<polygon points=\"0,0 10,0 10,10\"/>") << 3 << 3
                                               << true;
        QTest::newRow("polyline stays open") << QByteArray("<polyline points=\"0,0 10,0 10,10\"/>") << 3 << 2
                                             << false;
        // Five numbers make two points, and the last 10 has no partner.
        QTest::newRow("odd number dropped") << QByteArray("<polyline points=\"0,0 10,0 10\"/>") << 2 << 1
                                            << false;
        QTest::newRow("one point skipped") << QByteArray("<polygon points=\"5,5\"/>") << -1 << 0 << false;
        // Neighbouring duplicates collapse, leaving 0,0 and 5,0 with one prim between them.
        QTest::newRow("repeated points dropped") << QByteArray("<polyline points=\"0 0 0 0 5 0 5 0\"/>") << 2 << 1
                                                 << false;
        QTest::newRow("all points equal skipped") << QByteArray("<polygon points=\"1 1 1 1\"/>") << -1 << 0
                                                  << false;
    }
    void linesAndPolylines()
    {
        QFETCH(QByteArray, element);
        QFETCH(int, vertices);
        QFETCH(int, prims);
        QFETCH(bool, closed);
        AppPrefsScope prefs;
        auto root = Read(element);
        if (vertices < 0)
        {
            QVERIFY(!root);
            return;
        }
        const QList<PathShape*> paths = LeavesOf<PathShape>(root.get(), ShapeType_Path);
        QCOMPARE(paths.size(), 1);
        QCOMPARE(int(paths.first()->VertexCount()), vertices);
        QCOMPARE(int(paths.first()->PrimCount()), prims);
        QCOMPARE(paths.first()->IsClosed(), closed);
    }

    void rotatedLineIsDrawnRotated()
    {
        AppPrefsScope prefs;
        auto root = Read("<line transform=\"rotate(90 10 10)\" x1=\"10\" y1=\"10\" x2=\"20\" y2=\"10\"/>");
        const QList<PathShape*> paths = LeavesOf<PathShape>(root.get(), ShapeType_Path);
        QCOMPARE(paths.size(), 1);
        // Turning 20, 10 by 90 degrees about 10, 10 gives 10, 20 in the file, which is 10, -20
        // with y up.
        const Point2 end = paths.first()->Vertex(1).Pos();
        QVERIFY2(Near(end.x, 10.0f) && Near(end.y, -20.0f), qPrintable(PointText(end)));
    }

    void groups()
    {
        AppPrefsScope prefs;
        // One child: the group stands aside.
        auto single = Read("<g><path d=\"M0 0 L1 1\"/></g>");
        QVERIFY(single);
        // The root is itself a group, so the path sits directly below it, with no group in
        // between.
        QCOMPARE(static_cast<GroupShape*>(single.get())->ChildCount(), 1);
        QCOMPARE(static_cast<GroupShape*>(single.get())->FirstChild()->GetType(), ShapeType_Path);
        // Two children: a group, its transform applied to them.
        auto two = Read("<g transform=\"translate(5 0)\"><path d=\"M0 0 L1 0\"/><path d=\"M0 2 L1 2\"/></g>");
        QCOMPARE(static_cast<GroupShape*>(two.get())->ChildCount(), 1);
        Shape* group = static_cast<GroupShape*>(two.get())->FirstChild();
        QCOMPARE(group->GetType(), ShapeType_Group);
        QCOMPARE(static_cast<GroupShape*>(group)->ChildCount(), 2);
        // The translation is found in the vertex itself: the path starts at x 0 in the file and is
        // stored at 5.
        QCOMPARE(LeavesOf<PathShape>(two.get(), ShapeType_Path).first()->Vertex(0).x, 5.0f);
        // Empty groups and groups of nothing importable make nothing.
        QVERIFY(!Read("<g></g><g><desc>x</desc></g>"));
    }

    void clipPathOutsideDefsIsNotDrawn()
    {
        AppPrefsScope prefs;
        // Both shapes have valid sizes and would import if drawn, so a null root shows that the
        // clip path's content was left out.
        auto root = Read("<clipPath id=\"c\"><rect width=\"5\" height=\"5\"/><circle r=\"2\"/></clipPath>");
        QVERIFY(!root);
    }
};

// Provides main, which runs the private slots of the class. The moc include has to follow because
// the class is declared in this source file.
QTEST_MAIN(TestSvgShapes)
#include "tst_svgshapes.moc"
