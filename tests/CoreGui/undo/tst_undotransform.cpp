/*
 * Checks that the undo steps for moving, scaling, rotating, shearing, mirroring, baking and
 * directly setting transforms change a document as they should and put it back afterwards. A test
 * fills a DocumentFixture with shapes and pushes a step onto its stack, which also carries the
 * step out, so results are compared right after Push and again after Undo or Redo. Merging of
 * moves depends on time, so the move step reads a clock that the tests set through one shared
 * variable. Functions ending in _data supply the rows that the test of the same name fetches by
 * column name.
 */
#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/ModelShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "support/DocumentFixture.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

// Point2 is used as a test data column, and QtTest stores columns by meta-type. The macro has to
// stand at global scope, before the first addColumn<Point2> or QFETCH of one.
Q_DECLARE_METATYPE(Point2)

namespace
{
// The merge clock, set by each test.
qint32 g_now = 0;

// Sizes are halves: Rect(4, 3) is 8 wide and 6 high, with corners at (±4, ±3) before the
// transform. The result is a bare new shape that callers here hand straight to doc.Add.
RectShape* Rect(float halfWidth, float halfHeight, const XForm& xf = XForm())
{
    auto* rect = new RectShape;
    rect->HalfWidth = halfWidth;
    rect->HalfHeight = halfHeight;
    rect->SetTransform(xf);
    return rect;
}

// Binding takes both the pathShape pointer and the LinkShapes call. The height of 5 is the
// starting value that the scaling test expects to double and then get back.
TextShape* BoundText(DocumentFixture& doc, PathShape* path)
{
    auto* text = doc.Add(new TextShape);
    text->H = 5.0f;
    text->pathShape = path;
    LinkShapes(*doc.project, text, path);
    return text;
}

// The shifts differ in size and in sign, so a test can tell which of the two a flip negated: 3
// becomes -3, or -2 becomes 2.
ArrayShape* ArrayOf(DocumentFixture& doc, const QList<Shape*>& sources)
{
    auto* array = doc.Add(new ArrayShape);
    array->SetSources(sources);
    array->grid.rowShift = 3.0f;
    array->grid.colShift = -2.0f;
    return array;
}
} // namespace

// QtTest runs the private slots as tests in the order they are declared. It treats init, cleanup
// and the _data functions specially, by name, so renaming one silently changes its role.
class TestUndoTransform : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and again before each data row, so time set by one row
    // doesn't leak into the next. The lambda reads g_now when it is called, so a test moves time
    // on by plain assignment.
    void init()
    {
        g_now = 1000;
        UndoMoveShapes::SetClock([] { return g_now; });
    }
    // QtTest calls this after a failed test too, so the replaced clock doesn't outlive the test
    // that used it.
    void cleanup() { UndoMoveShapes::SetClock({}); }

    void movesMergeWithin300ms_data();
    void movesMergeWithin300ms();
    void movesMergeOnlyForTheSameShapes_data();
    void movesMergeOnlyForTheSameShapes();
    void movedPathsKnowTheirOutline_data();
    void movedPathsKnowTheirOutline();
    void lockedAndBoundShapesKeepTheirTransforms_data();
    void lockedAndBoundShapesKeepTheirTransforms();
    void uniformScaleScalesABoundText();
    void rectangleScaledThroughItsSizes_data();
    void rectangleScaledThroughItsSizes();
    void flipOfAllSourcesMirrorsTheArray_data();
    void flipOfAllSourcesMirrorsTheArray();
    void scaleUndoRedoRoundTrips();
    void rotateAndShearAboutACentre();
    void mirrorAddsCopies();
    void setTransformsAndPositions();
    void bakeTransform();
    void modelSteps();
};

// The limit is inclusive: a gap of 300 ms still merges and 301 ms does not. Times are milliseconds
// of the day, so the last row goes from 100 ms before midnight to 50 ms after it. That is a gap of
// 150 ms, although the plain difference is a large negative number.
void TestUndoTransform::movesMergeWithin300ms_data()
{
    QTest::addColumn<qint32>("first");
    QTest::addColumn<qint32>("second");
    QTest::addColumn<int>("steps");
    QTest::newRow("same moment") << 5000 << 5000 << 1;
    QTest::newRow("100 ms") << 5000 << 5100 << 1;
    QTest::newRow("300 ms") << 5000 << 5300 << 1;
    QTest::newRow("301 ms") << 5000 << 5301 << 2;
    QTest::newRow("across midnight") << 86399900 << 50 << 1;
}

// Merged or not, the shapes end up at the same place, 1 + 10 = 11 and 2 + 20 = 22. Only the number
// of steps and the result of a single Undo tell the two cases apart.
void TestUndoTransform::movesMergeWithin300ms()
{
    QFETCH(qint32, first);
    QFETCH(qint32, second);
    QFETCH(int, steps);
    DocumentFixture doc;
    PathShape* a = doc.Add(MakeSquare(0, 0, 10));
    PathShape* b = doc.Add(MakeSquare(20, 0, 10));
    g_now = first;
    doc.Stack()->Push(new UndoMoveShapes({a, b}, Point2(1, 2)));
    g_now = second;
    doc.Stack()->Push(new UndoMoveShapes({a, b}, Point2(10, 20)));
    QCOMPARE(doc.Stack()->UndoList().Count(), steps);
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Move selection"));
    QCOMPARE(a->transform.dx, 11.0f);
    QCOMPARE(b->transform.dy, 22.0f);

    // One undo of a merged move goes all the way back.
    doc.Stack()->Undo();
    const Point2 left = steps == 1 ? Point2(0, 0) : Point2(1, 2);
    QCOMPARE(Point2(a->transform.dx, a->transform.dy), left);
    QCOMPARE(Point2(b->transform.dx, b->transform.dy), left);
}

// A move keeps what a path knew of its outline: its boxes are those working
// them out after the move gives, and it is closed or open as before, also
// after Undo; a path in a group is worked out afresh.
void TestUndoTransform::movedPathsKnowTheirOutline_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inGroup");
    QTest::newRow("closed curves") << "circle" << false;
    QTest::newRow("open lines") << "polyline" << false;
    QTest::newRow("closed curves in a group") << "circle" << true;
}

// Compares the boxes a path holds after a move with those it works out from scratch once its
// geometry is invalidated. The same check runs again after Undo, since that shifts the path as
// well.
void TestUndoTransform::movedPathsKnowTheirOutline()
{
    QFETCH(QString, path);
    QFETCH(bool, inGroup);
    DocumentFixture doc;
    PathShape* shape = path == QLatin1String("circle")
                           ? MakeCircle(Point2(3, 4), 7.5f)
                           : MakePolyline({Point2(0, 0), Point2(40, 10), Point2(15, 30)}, false);
    // Turns the path by about 20 degrees and shrinks it to about 0.85, so its box is not merely
    // its local box shifted. A move that mishandled the matrix would show up.
    shape->SetTransform(XForm(0.8f, 0.3f, -0.3f, 0.8f, 12.5f, -3.0f));
    GroupShape* group = nullptr;
    if (inGroup)
    {
        group = new GroupShape;
        group->AddChild(shape, false);
        group->SetTransform(XForm(1, 0, 0, 1, 5, 5));
        doc.Add(group);
    }
    else
        doc.Add(shape);
    const bool closed = shape->IsClosed();
    // Called for its effect: the outline is worked out before the move, so there is something for
    // the move to carry along.
    shape->GetBounds();
    // The tolerance grows with the numbers compared, as float rounding does. A box at (100, 50)
    // sized 40 by 10 sums to 200 and may differ by 0.02; near the origin the limit stays at
    // 0.0001.
    auto near = [](const Rect2& a, const Rect2& b)
    {
        const float tolerance = 1e-4f * std::max(1.0f, std::fabs(a.x) + std::fabs(a.y) + a.width + a.height);
        return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance &&
               std::fabs(a.width - b.width) < tolerance && std::fabs(a.height - b.height) < tolerance;
    };
    auto check = [&]
    {
        // Both boxes are copied before InvalidateGeometry. Read later, they would be the fresh
        // values, and the comparison would hold whatever the move had kept.
        const Rect2 kept = shape->GetBounds();
        const Rect2 keptControl = shape->GetControlBounds();
        QCOMPARE(shape->IsClosed(), closed);
        shape->InvalidateGeometry();
        QVERIFY(near(shape->GetBounds(), kept));
        QVERIFY(near(shape->GetControlBounds(), keptControl));
    };
    doc.Stack()->Push(new UndoMoveShapes({shape}, Point2(3.25f, -7.5f)));
    check();
    doc.Stack()->Undo();
    check();
}

// What counts is the set of shapes, not their order. Sharing some of them is not enough: A and B
// followed by A and C, or by A alone, stay two steps.
void TestUndoTransform::movesMergeOnlyForTheSameShapes_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("steps");
    QTest::newRow("same order") << "AB" << 1;
    QTest::newRow("other order") << "BA" << 1;
    QTest::newRow("another shape") << "AC" << 2;
    QTest::newRow("fewer shapes") << "A" << 2;
}

void TestUndoTransform::movesMergeOnlyForTheSameShapes()
{
    QFETCH(QString, second);
    QFETCH(int, steps);
    DocumentFixture doc;
    QList<Shape*> shapes;
    for (int i = 0; i < 3; ++i)
        shapes.append(doc.Add(MakeSquare(float(i) * 20, 0, 10)));
    QList<Shape*> next;
    // Each letter is an index counted from 'A', so "AC" picks the first and third squares.
    for (QChar c : second)
        next.append(shapes[c.unicode() - 'A']);
    doc.Stack()->Push(new UndoMoveShapes({shapes[0], shapes[1]}, Point2(1, 0)));
    // 100 ms is well inside the merge window, so a second step can only come from the shapes
    // differing.
    g_now += 100;
    doc.Stack()->Push(new UndoMoveShapes(next, Point2(1, 0)));
    QCOMPARE(doc.Stack()->UndoList().Count(), steps);
}

void TestUndoTransform::lockedAndBoundShapesKeepTheirTransforms_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("rotate") << "rotate";
    QTest::newRow("scale (2, 3)") << "scale";
    QTest::newRow("shear") << "shear";
}

// One selection mixes a free, a locked and a path-bound shape. The free one proves that the step
// did something; the other two must come through unchanged. The scale is deliberately uneven, (2,
// 3), because an even one does change a bound text's height.
void TestUndoTransform::lockedAndBoundShapesKeepTheirTransforms()
{
    QFETCH(QString, kind);
    DocumentFixture doc;
    PathShape* free = doc.Add(MakeSquare(0, 0, 10));
    free->SetTransform(XForm(1, 0, 0, 1, 4, 5));
    PathShape* locked = doc.Add(MakeSquare(20, 0, 10));
    locked->SetTransform(XForm(1, 0, 0, 1, 7, 8));
    locked->SetFlag(Shape::Locked);
    PathShape* path = doc.Add(MakePolyline({Point2(0, 30), Point2(40, 30)}, false));
    TextShape* text = BoundText(doc, path);
    // Gives the text a transform other than the identity, so that a step which reset it would be
    // noticed.
    text->SetTransform(Rotation(10));
    const XForm textBefore = text->transform;
    const float heightBefore = text->H;
    const QList<Shape*> list{free, locked, text};

    UndoNode* step = nullptr;
    if (kind == "rotate")
        step = new UndoRotateShapes(list, 0.5f, Point2(3, 3));
    else if (kind == "scale")
        step = new UndoScaleShapes(list, Point2(2, 3), Point2(3, 3));
    else
        step = new UndoShearShapes(list, Point2(0.5f, 0.25f), Point2(3, 3));
    doc.Stack()->Push(step);
    QVERIFY(free->transform != XForm(1, 0, 0, 1, 4, 5));
    QCOMPARE(locked->transform, XForm(1, 0, 0, 1, 7, 8));
    QCOMPARE(text->transform, textBefore);
    QCOMPARE(text->H, heightBefore);
    doc.Stack()->Undo();
    QCOMPARE(free->transform, XForm(1, 0, 0, 1, 4, 5));
    QCOMPARE(locked->transform, XForm(1, 0, 0, 1, 7, 8));
}

// A bound text takes an even scale through its own measures: height 5 becomes 10, and the bend
// offsets 10 and -4 become 20 and -8. The path it follows is not in the list.
void TestUndoTransform::uniformScaleScalesABoundText()
{
    DocumentFixture doc;
    PathShape* path = doc.Add(MakePolyline({Point2(0, 30), Point2(40, 30)}, false));
    TextShape* text = BoundText(doc, path);
    text->Bend = true;
    text->BendPX = 10.0f;
    text->BendPY = -4.0f;
    doc.Stack()->Push(new UndoScaleShapes(QList<Shape*>{text}, Point2(2, 2), Point2(0, 0)));
    QCOMPARE(text->H, 10.0f);
    QCOMPARE(text->BendPX, 20.0f);
    QCOMPARE(text->BendPY, -8.0f);
    doc.Stack()->Undo();
    QCOMPARE(text->H, 5.0f);
    QCOMPARE(text->BendPX, 10.0f);
    QCOMPARE(text->BendPY, -4.0f);
}

// The scale works along the document's axes, the half sizes along the rectangle's own. Turned by
// 90 degrees, the rectangle's height lies along x, so (2, 1) doubles 3 to 6 and leaves the width
// at 4. At 30 degrees an uneven scale would skew it, so the sizes stay and the transform takes the
// scale. A flip leaves the sizes positive.
void TestUndoTransform::rectangleScaledThroughItsSizes_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<Point2>("scale");
    QTest::addColumn<bool>("resized");
    QTest::addColumn<float>("halfWidth");
    QTest::addColumn<float>("halfHeight");
    QTest::newRow("upright, uniform") << 0.0 << Point2(2, 2) << true << 8.0f << 6.0f;
    QTest::newRow("upright, (2, 1)") << 0.0 << Point2(2, 1) << true << 8.0f << 3.0f;
    QTest::newRow("90 degrees, (2, 1)") << 90.0 << Point2(2, 1) << true << 4.0f << 6.0f;
    QTest::newRow("-90 degrees, (1, 3)") << -90.0 << Point2(1, 3) << true << 12.0f << 3.0f;
    QTest::newRow("180 degrees, (2, 1)") << 180.0 << Point2(2, 1) << true << 8.0f << 3.0f;
    QTest::newRow("30 degrees, uniform") << 30.0 << Point2(2, 2) << true << 8.0f << 6.0f;
    QTest::newRow("30 degrees, (2, 1)") << 30.0 << Point2(2, 1) << false << 4.0f << 3.0f;
    QTest::newRow("flip horizontal") << 0.0 << Point2(-1, 1) << true << 4.0f << 3.0f;
}

void TestUndoTransform::rectangleScaledThroughItsSizes()
{
    QFETCH(double, degrees);
    QFETCH(Point2, scale);
    QFETCH(bool, resized);
    QFETCH(float, halfWidth);
    QFETCH(float, halfHeight);
    DocumentFixture doc;
    const XForm placed = Rotation(degrees, 10, 5);
    RectShape* rect = doc.Add(Rect(4, 3, placed));
    const Point2 origin(2, 1);
    const QList<Point2> corners{Point2(-4, -3), Point2(4, -3), Point2(4, 3), Point2(-4, 3)};

    doc.Stack()->Push(new UndoScaleShapes(rect, scale, origin));
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Scale Selection"));
    QCOMPARE(rect->HalfWidth, halfWidth);
    QCOMPARE(rect->HalfHeight, halfHeight);
    // Either way the corners land where the scale about the origin puts them.
    const XForm now = rect->transform;
    // The expected corners come from plain arithmetic, independent of the step. With the origin at
    // (2, 1) and scale (2, 1), a corner at (14, 8) goes to ((14 - 2) * 2 + 2, 8) = (26, 8).
    QList<Point2> expected;
    for (const Point2& c : corners)
    {
        const Point2 w = placed.Map(c);
        expected.append(Point2((w.x - origin.x) * scale.x + origin.x, (w.y - origin.y) * scale.y + origin.y));
    }
    QList<Point2> got;
    // Stretches the original corners to the row's half sizes before mapping them: at half width 8,
    // x = -4 becomes -8. This way one check covers both resized rectangles and those scaled by
    // their transform.
    for (const Point2& c : corners)
        got.append(now.Map(Point2(c.x * halfWidth / 4.0f, c.y * halfHeight / 3.0f)));
    // Corners are matched in any order, because a flip may put one corner where another is
    // expected.
    for (const Point2& e : expected)
    {
        bool found = false;
        for (const Point2& g : got)
            found = found || (std::fabs(g.x - e.x) < 1e-4f && std::fabs(g.y - e.y) < 1e-4f);
        QVERIFY2(found, qPrintable(PointText(e)));
    }
    // When the sizes have taken up the scale, the matrix must not hold it as well, or the
    // rectangle would be scaled twice. Rows with a flip are left out of this check.
    if (resized && scale.x > 0 && scale.y > 0)
    {
        QCOMPARE(now.m11, placed.m11);
        QCOMPARE(now.m22, placed.m22);
    }

    doc.Stack()->Undo();
    QCOMPARE(rect->HalfWidth, 4.0f);
    QCOMPARE(rect->HalfHeight, 3.0f);
    QCOMPARE(rect->transform, placed);
}

// A horizontal flip reverses the columns and negates the row shift; a vertical one reverses the
// rows and negates the column shift. Flipping both ways counts as horizontal alone. The array
// stays as it was unless all its sources are flipped.
void TestUndoTransform::flipOfAllSourcesMirrorsTheArray_data()
{
    QTest::addColumn<Point2>("scale");
    QTest::addColumn<bool>("allSources");
    QTest::addColumn<bool>("colReverse");
    QTest::addColumn<bool>("rowReverse");
    QTest::addColumn<float>("rowShift");
    QTest::addColumn<float>("colShift");
    QTest::newRow("horizontal") << Point2(-1, 1) << true << true << false << -3.0f << -2.0f;
    QTest::newRow("vertical") << Point2(1, -1) << true << false << true << 3.0f << 2.0f;
    QTest::newRow("(-1, -1) is horizontal") << Point2(-1, -1) << true << true << false << -3.0f << -2.0f;
    QTest::newRow("one of two sources") << Point2(-1, 1) << false << false << false << 3.0f << -2.0f;
}

void TestUndoTransform::flipOfAllSourcesMirrorsTheArray()
{
    QFETCH(Point2, scale);
    QFETCH(bool, allSources);
    QFETCH(bool, colReverse);
    QFETCH(bool, rowReverse);
    QFETCH(float, rowShift);
    QFETCH(float, colShift);
    DocumentFixture doc;
    PathShape* a = doc.Add(MakeSquare(0, 0, 10));
    PathShape* b = doc.Add(MakeSquare(20, 0, 10));
    ArrayShape* array = ArrayOf(doc, {a, b});
    const QList<Shape*> flipped = allSources ? QList<Shape*>{a, b} : QList<Shape*>{a};

    // (15, 5) is the middle of the two squares together, which span 0 to 30 across and 0 to 10
    // down.
    doc.Stack()->Push(new UndoScaleShapes(flipped, scale, Point2(15, 5)));
    QCOMPARE(array->grid.colReverseDir, colReverse);
    QCOMPARE(array->grid.rowReverseDir, rowReverse);
    QCOMPARE(array->grid.rowShift, rowShift);
    QCOMPARE(array->grid.colShift, colShift);
    doc.Stack()->Undo();
    QVERIFY(!array->grid.colReverseDir && !array->grid.rowReverseDir);
    QCOMPARE(array->grid.rowShift, 3.0f);
    QCOMPARE(array->grid.colShift, -2.0f);
}

// Repeats Undo and Redo three times, since a reversed flag or a negated shift that was toggled
// once too often could still look right after a single round.
void TestUndoTransform::scaleUndoRedoRoundTrips()
{
    DocumentFixture doc;
    RectShape* rect = doc.Add(Rect(4, 3, Rotation(90, 1, 2)));
    PathShape* path = doc.Add(MakeSquare(0, 0, 10));
    path->SetTabs({Point2(5, 0), Point2(10, 5)}, true);
    ArrayShape* array = ArrayOf(doc, {rect, path});
    doc.Stack()->Push(new UndoScaleShapes({rect, path}, Point2(-1, 1), Point2(0, 0)));
    const XForm rectAfter = rect->transform;
    const XForm pathAfter = path->transform;
    for (int round = 0; round < 3; ++round)
    {
        doc.Stack()->Undo();
        QCOMPARE(rect->transform, Rotation(90, 1, 2));
        QCOMPARE(path->transform, XForm());
        QCOMPARE(rect->HalfWidth, 4.0f);
        QVERIFY(!array->grid.colReverseDir);
        // The extra parentheses keep the preprocessor from splitting the QCOMPARE argument at the
        // commas inside the braces.
        QCOMPARE(path->tabsA, (QList<Point2>{Point2(5, 0), Point2(10, 5)}));
        doc.Stack()->Redo();
        QCOMPARE(rect->transform, rectAfter);
        QCOMPARE(path->transform, pathAfter);
        QVERIFY(array->grid.colReverseDir);
    }
}

void TestUndoTransform::rotateAndShearAboutACentre()
{
    DocumentFixture doc;
    PathShape* path = doc.Add(MakeSquare(0, 0, 10));
    const Point2 centre(5, 5);
    // Drops events recorded while the document was being filled, so that the first two seen below
    // are those the Push sent. Later ones are left open by the mid(0, 2).
    doc.events.Clear();
    doc.Stack()->Push(new UndoRotateShapes({path}, float(M_PI / 2), centre));
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Rotate Selection"));
    QCOMPARE(doc.events.types.mid(0, 2), (QList<int>{LaserEvent_DocumentModified, LaserEvent_ToolRefresh}));
    // The centre stays; (10, 5) turns a quarter the way XForm::Rotate turns.
    const Point2 c = path->transform.Map(centre);
    QVERIFY(std::fabs(c.x - 5) < 1e-4f && std::fabs(c.y - 5) < 1e-4f);
    // Seen from the centre, (10, 5) lies at (5, 0); the quarter turn takes it to (0, -5), which is
    // (5, 0) in the document. A tolerance is needed because the angle is a rounded float.
    const Point2 p = path->transform.Map(Point2(10, 5));
    QVERIFY2(std::fabs(p.x - 5) < 1e-4f && std::fabs(p.y - 0) < 1e-4f, qPrintable(PointText(p)));
    doc.Stack()->Undo();
    QCOMPARE(path->transform, XForm());

    doc.Stack()->Push(new UndoShearShapes({path}, Point2(0.5f, 0.0f), Point2(0, 5)));
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Shear Selection"));
    // The sideways shift is 0.5 times the distance in y from the centre: (0, 10) is 5 away and
    // moves by 2.5, while the centre itself stays.
    const Point2 q = path->transform.Map(Point2(0, 10));
    QCOMPARE(q, Point2(2.5f, 10.0f));
    QCOMPARE(path->transform.Map(Point2(0, 5)), Point2(0, 5));
    doc.Stack()->Undo();
    QCOMPARE(path->transform, XForm());
}

void TestUndoTransform::mirrorAddsCopies()
{
    DocumentFixture doc;
    PathShape* path = doc.Add(MakeSquare(0, 0, 10));
    // Counted after the original is added, so any difference further down comes from the copy
    // alone.
    const qint32 live = Shape::LiveShapeCount();
    auto* step = new UndoMirrorShapes({path}, XForm(-1, 0, 0, 1, 0, 0));
    doc.Stack()->Push(step);
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Mirror Selection"));
    QCOMPARE(step->Copies().size(), 1);
    Shape* copy = step->Copies().first();
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{path, copy}));
    QCOMPARE(path->transform, XForm());
    QCOMPARE(copy->transform, XForm(-1, 0, 0, 1, 0, 0));
    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), QList<Shape*>{path});
    // Undo takes the copy out of the document but doesn't destroy it, since Redo will need the
    // same shape. It goes when the undo stack is destroyed, which brings the count back to the
    // start.
    QCOMPARE(Shape::LiveShapeCount(), live + 1);
    DestroyUndoStack();
    QCOMPARE(Shape::LiveShapeCount(), live);
}

void TestUndoTransform::setTransformsAndPositions()
{
    DocumentFixture doc;
    PathShape* a = doc.Add(MakeSquare(0, 0, 10));
    PathShape* b = doc.Add(MakeSquare(20, 0, 10));
    b->SetFlag(Shape::Locked);
    // The lists run in parallel, the first transform going to the first shape. The locked square
    // gets its new transform too, unlike under rotate, scale and shear.
    doc.Stack()->Push(new UndoSetShapeTransforms({a, b}, {Rotation(45), XForm(2, 0, 0, 2, 0, 0)}, QString()));
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Set shape positions"));
    QCOMPARE(a->transform, Rotation(45));
    QCOMPARE(b->transform, XForm(2, 0, 0, 2, 0, 0));
    doc.Stack()->Undo();
    QCOMPARE(a->transform, XForm());

    // Distribute moves locked shapes too.
    doc.Stack()->Push(new UndoSetShapePositions({a, b}, {Point2(1, 0), Point2(0, 2)}));
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Set selection positions"));
    QCOMPARE(Point2(b->transform.dx, b->transform.dy), Point2(0, 2));
    QCOMPARE(Point2(a->transform.dx, a->transform.dy), Point2(1, 0));
    doc.Stack()->Undo();
    QCOMPARE(a->transform, XForm());
    QCOMPARE(b->transform, XForm());
}

void TestUndoTransform::bakeTransform()
{
    DocumentFixture doc;
    PathShape* plain = doc.Add(MakeSquare(0, 0, 10));
    doc.events.Clear();
    // With an identity transform there is nothing to bake, so the step is inactive and its Undo
    // and Redo send no events. It never goes onto the stack, so the test deletes it itself.
    auto* idle = new UndoBakeTransform(plain);
    QVERIFY(!idle->IsActive());
    idle->Undo();
    idle->Redo();
    QVERIFY(doc.events.types.isEmpty());
    delete idle;

    PathShape* moved = doc.Add(MakeSquare(0, 0, 10));
    moved->SetTransform(XForm(2, 0, 0, 1, 5, 0));
    const QList<PathVertex> before = moved->verts.list;
    doc.Stack()->Push(new UndoBakeTransform(moved));
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Bake transform"));
    QCOMPARE(moved->transform, XForm());
    // Baking moves the transform into the vertices: (10, 10) becomes (2 * 10 + 5, 10) = (25, 10),
    // and the transform is left as the identity.
    QCOMPARE(moved->Vertex(2).Pos(), Point2(25, 10));
    doc.Stack()->Undo();
    QCOMPARE(moved->verts.list, before);
    QCOMPARE(moved->transform, XForm(2, 0, 0, 1, 5, 0));
}

void TestUndoTransform::modelSteps()
{
    DocumentFixture doc;
    auto* model = doc.Add(new ModelShape);
    const XForm3D start = model->GetModelTransform();
    doc.Stack()->Push(new UndoRotateModel(model, 0, 0, 90));
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Rotate Model"));
    const Point3 x = model->GetModelTransform().Map(Point3{1, 0, 0});
    // Accepts either direction of turn: the x axis must land on the y axis, at +1 or -1.
    QVERIFY(std::fabs(x.x) < 1e-5f && std::fabs(std::fabs(x.y) - 1) < 1e-5f);
    doc.Stack()->Push(new UndoScaleModel(model, 2, 3, 1));
    // Taken after both steps, as the state that two Redos must reproduce exactly. The turn and the
    // scale stay separate steps, so it also takes two Undos to get back to the start.
    const XForm3D turned = model->GetModelTransform();
    doc.Stack()->Undo();
    doc.Stack()->Undo();
    QCOMPARE(std::vector<float>(model->GetModelTransform().m, model->GetModelTransform().m + 12),
             std::vector<float>(start.m, start.m + 12));
    // Redone after other work, the steps turn and scale by the same amounts.
    doc.Stack()->Redo();
    doc.Stack()->Redo();
    QCOMPARE(std::vector<float>(model->GetModelTransform().m, model->GetModelTransform().m + 12),
             std::vector<float>(turned.m, turned.m + 12));
}

// Supplies main(), which runs the test class. The moc file included after it holds the meta-object
// code, needed here because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestUndoTransform)
#include "tst_undotransform.moc"
