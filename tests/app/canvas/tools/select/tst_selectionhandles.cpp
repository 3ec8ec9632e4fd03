// The selection tool's handles: their layout around boxes with and without
// width, rotation steps and the readout, scaling by a corner, the corner
// radius and polygon sides controls, lock markers and the handle
// preferences. Drags go to the tool in world millimetres.

#include "CoreGui/document/ModelShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PolygonShape.h"
#include "CoreGui/document/RectShape.h"
#include "app/canvas/tools/select/SelectionTool.h"
#include "support/ToolFixtures.h"

#include <QLocale>
#include <QtTest>

#include <algorithm>
#include <cmath>

// Qt needs the type known to its meta system before a data table can hold it in a column and
// QFETCH can read it back.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace
{
// The sides are sorted so a comparison doesn't depend on the order in which the tool lists its
// handles. Duplicates are kept, so a handle made twice fails the test.
QList<int> SidesOf(const QList<SelectionHandle>& handles, int kind)
{
    QList<int> sides;
    for (const SelectionHandle& h : handles)
    {
        if (h.kind == kind)
            sides.append(h.sides);
    }
    std::sort(sides.begin(), sides.end());
    return sides;
}

// With the default of -1 the first handle of the kind matches whatever its sides. The result
// points into the list passed in, so it lasts no longer than that list's contents, and it is null
// when nothing matches.
const SelectionHandle* Find(const QList<SelectionHandle>& handles, int kind, int sides = -1)
{
    for (const SelectionHandle& h : handles)
    {
        if (h.kind == kind && (sides < 0 || h.sides == sides))
            return &h;
    }
    return nullptr;
}

// The tool made with the selection in place, as after a click.
SelectionTool* Start(ToolRig& rig, const QList<Shape*>& selection)
{
    // The selection has to be set before the tool is made, as nothing here tells the canvas that
    // it changed. The undo stack is cleared last, so the entries a test counts come from its own
    // gesture.
    SetCurrentSelection(selection);
    rig.canvas->SetTool(1);
    GetUndoStack()->Clear();
    return rig.ToolAs<SelectionTool>();
}

// Stops short of the release so a test can read the status text while the drag is still on. The
// halfway step makes the tool handle two moves, and since expected results depend on the end point
// alone, steps that added up would show as an error.
void Drag(SelectionTool* tool, const Point2& from, const Point2& to)
{
    tool->MousePress(from);
    tool->MouseMove(Point2::Lerp(from, to, 0.5f));
    tool->MouseMove(to);
}

// The distance must be strictly below the tolerance, by default a thousandth of a millimetre. It
// also serves for sizes, with width and height packed into a point.
bool Near(const Point2& a, const Point2& b, float tolerance = 1e-3f)
{
    return (a - b).Length() < tolerance;
}
} // namespace

// Each function whose name ends in _data fills the table for the test named without that ending,
// which runs once per row. The undo stack and the current selection are reached through free
// functions and outlive a test's rig, so tests go through Start to set both afresh.
class TestSelectionHandles : public QObject
{
    Q_OBJECT

private slots:
    // The expected readouts are written with a decimal point, so the default locale must not bring
    // in a comma.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void cleanupTestCase() { FreeLayerTables(); }

    void layout_data()
    {
        QTest::addColumn<QList<Point2>>("outline");
        QTest::addColumn<QList<int>>("scaleSides");
        QTest::addColumn<QList<int>>("shearSides");
        QTest::newRow("square") << QList<Point2>{Point2(150, 200), Point2(160, 200), Point2(160, 210),
                                                 Point2(150, 210)}
                                << QList<int>{1, 2, 4, 5, 6, 8, 9, 10} << QList<int>{2, 4};
        // No width: no handle stands for an x side, and no shear on the x edge.
        QTest::newRow("vertical line")
            << QList<Point2>{Point2(150, 200), Point2(150, 240)} << QList<int>{4, 8} << QList<int>{4};
        // No height: sides 4 and 8 go, and with them the corners 5, 6, 9 and 10, which combine one
        // side from each axis (5 = 1 + 4). Shear keeps 2 and loses 4.
        QTest::newRow("horizontal line")
            << QList<Point2>{Point2(150, 200), Point2(190, 200)} << QList<int>{1, 2} << QList<int>{2};
    }
    void layout()
    {
        QFETCH(QList<Point2>, outline);
        QFETCH(QList<int>, scaleSides);
        QFETCH(QList<int>, shearSides);
        ToolRig rig;
        // Two points make an open line with a box of zero width or height; four make a closed
        // square.
        Shape* shape = rig.document.Add(MakePolyline(outline, outline.size() > 2));
        SelectionTool* tool = Start(rig, {shape});
        const QList<SelectionHandle>& handles = tool->Handles();
        QCOMPARE(SidesOf(handles, Handle_Scale), scaleSides);
        QCOMPARE(SidesOf(handles, Handle_Shear), shearSides);
        // Rotation and moving don't depend on the box having width and height, so these two
        // expectations are the same for all three rows.
        QCOMPARE(SidesOf(handles, Handle_Rotate), (QList<int>{5, 6, 9, 10}));
        QCOMPARE(SidesOf(handles, Handle_Move), QList<int>{0});
        // 10 px (5 mm) outside the box, 18 px (9 mm) for the rotate handles.
        const Rect2 box = shape->GetBounds();
        QVERIFY(Near(Find(handles, Handle_Move)->position, box.Center()));
        // The horizontal line has no such handle, so its row skips this check. For the square it
        // stands at (155, 215).
        if (const SelectionHandle* h = Find(handles, Handle_Scale, 8))
            QVERIFY(Near(h->position, Point2(box.Center().x, box.Top() + 5.0f)));
        // The offset is 9 mm along each axis, which puts this handle at (169, 219) for the square,
        // on the diagonal through the corner.
        QVERIFY(
            Near(Find(handles, Handle_Rotate, 6)->position, Point2(box.Right() + 9.0f, box.Top() + 9.0f)));
        // Sides name different corners for different kinds: a rotate handle with 9 is at the lower
        // left, while a scale handle with 9 is at the upper right and a lock marker with 9 at the
        // upper left.
        QVERIFY(Near(Find(handles, Handle_Rotate, 9)->position, Point2(box.x - 9.0f, box.y - 9.0f)));
        // The height is midway between a handle at the box's middle and one 5 mm above its top:
        // (0.5h + h + 5) / 2 = 0.75h + 2.5. For the square that gives (165, 210), for the
        // horizontal line (195, 202.5).
        if (const SelectionHandle* h = Find(handles, Handle_Shear, 2))
            QVERIFY(Near(h->position, Point2(box.Right() + 5.0f, box.y + 0.75f * box.height + 2.5f)));
        QString text;
        bool replace = true;
        QVERIFY(tool->GetStatusText(text, replace));
        QCOMPARE(text, QStringLiteral("  Min (%1x, %2y) to Max (%3x, %4y)  1 objects")
                           .arg(box.x, 0, 'f', 1)
                           .arg(box.y, 0, 'f', 1)
                           .arg(box.Right(), 0, 'f', 1)
                           .arg(box.Top(), 0, 'f', 1));
    }

    void rotation_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("held");
        QTest::addColumn<double>("turn"); // pointer travel, degrees clockwise
        QTest::addColumn<QString>("readout");
        QTest::addColumn<double>("applied"); // degrees clockwise
        // The readout is wrapped to the shorter way round, 190 - 360 = -170, which names the same
        // final position.
        QTest::newRow("free, 190 degrees reads -170")
            << Qt::KeyboardModifiers() << 190.0 << "-170.0 deg" << 190.0;
        QTest::newRow("free, 33.3") << Qt::KeyboardModifiers() << 33.3 << "33.3 deg" << 33.3;
        // Steps go to the nearest multiple and not downwards: 33 / 5 = 6.6 becomes 7 steps, 35
        // degrees. With Shift 33 / 15 = 2.2 becomes 2 steps, and with both keys 33 / 45 = 0.73
        // becomes one.
        QTest::newRow("Ctrl: 5 degree steps")
            << Qt::KeyboardModifiers(Qt::ControlModifier) << 33.0 << "35.0 deg" << 35.0;
        QTest::newRow("Shift: 15 degree steps")
            << Qt::KeyboardModifiers(Qt::ShiftModifier) << 33.0 << "30.0 deg" << 30.0;
        QTest::newRow("both: 45 degree steps")
            << (Qt::ControlModifier | Qt::ShiftModifier) << 33.0 << "45.0 deg" << 45.0;
        // -52 / 15 = -3.47 goes to -3 steps; rounding down would give -60.
        QTest::newRow("counter-clockwise, Shift")
            << Qt::KeyboardModifiers(Qt::ShiftModifier) << -52.0 << "-45.0 deg" << -45.0;
    }
    void rotation()
    {
        QFETCH(Qt::KeyboardModifiers, held);
        QFETCH(double, turn);
        QFETCH(QString, readout);
        QFETCH(double, applied);
        ToolRig rig;
        Shape* square = rig.document.Add(MakeSquare(150, 200, 10));
        SelectionTool* tool = Start(rig, {square});
        const Point2 c(155, 205);
        const SelectionHandle* handle = Find(tool->Handles(), Handle_Rotate, 6);
        QVERIFY(handle);
        const Point2 p = handle->position; // 45 degrees from the centre
        // World angles grow counter-clockwise with y up, so a clockwise turn is subtracted. The
        // target lies 30 mm from the centre although the handle is about 19.8 mm out, so a change
        // of distance must not affect the angle.
        const double a = (45.0 - turn) * M_PI / 180.0;
        const Point2 q(float(c.x + 30.0 * std::cos(a)), float(c.y + 30.0 * std::sin(a)));
        rig.held = held;
        Drag(tool, p, q);
        QString text;
        bool replace = true;
        // Read before the release, while the tool still reports the angle of the drag.
        QVERIFY(tool->GetStatusText(text, replace));
        QCOMPARE(text, readout);
        tool->MouseRelease(q);
        QCOMPARE(rig.UndoNames(), QStringList{"Rotate Selection"});
        // (150, 200) is (-5, -5) from the centre, turned clockwise.
        const double t = applied * M_PI / 180.0;
        // At 45 degrees clockwise the corner moves from (-5, -5) to about (-7.07, 0), which is
        // (147.93, 205) in the world. Following one named vertex shows quarter turns that the
        // square's bounds would hide.
        const Point2 expected(float(c.x + (-5.0 * std::cos(t) - 5.0 * std::sin(t))),
                              float(c.y + (5.0 * std::sin(t) - 5.0 * std::cos(t))));
        QVERIFY2(Near(WorldContour(static_cast<PathShape*>(square)).first(), expected, 2e-3f),
                 qPrintable(QString::number(applied)));
    }

    void cornerScale_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("held");
        QTest::addColumn<Rect2>("box");
        // The upper-right handle of (150..160, 200..210) dragged 10 right, 5 up.
        QTest::newRow("uniform") << Qt::KeyboardModifiers() << Rect2(150, 200, 20, 20);
        // The size follows the pointer's travel, not its distance from the fixed corner: 10 + 10 =
        // 20 wide and 10 + 5 = 15 high. Without Shift the larger factor, 2 against 1.5, is used
        // for both axes.
        QTest::newRow("Shift: each axis on its own")
            << Qt::KeyboardModifiers(Qt::ShiftModifier) << Rect2(150, 200, 20, 15);
        // Each half grows by the full travel, 5 + 10 = 15, so the square becomes 30 wide about
        // (155, 205), and as high since Shift isn't held.
        QTest::newRow("Ctrl: about the centre")
            << Qt::KeyboardModifiers(Qt::ControlModifier) << Rect2(140, 190, 30, 30);
    }
    void cornerScale()
    {
        QFETCH(Qt::KeyboardModifiers, held);
        QFETCH(Rect2, box);
        ToolRig rig;
        Shape* square = rig.document.Add(MakeSquare(150, 200, 10));
        SelectionTool* tool = Start(rig, {square});
        const SelectionHandle* handle = Find(tool->Handles(), Handle_Scale, 9);
        QVERIFY(handle);
        // The handle stands 5 mm outside the corner (160, 210) on both axes, so the drag starts
        // away from the corner it moves.
        QVERIFY(Near(handle->position, Point2(165, 215)));
        rig.held = held;
        Drag(tool, handle->position, handle->position + Point2(10, 5));
        tool->MouseRelease(handle->position + Point2(10, 5));
        const Rect2 got = square->GetBounds();
        QVERIFY2(
            Near(Point2(got.x, got.y), Point2(box.x, box.y)) &&
                Near(Point2(got.width, got.height), Point2(box.width, box.height)),
            qPrintable(QStringLiteral("%1 %2 %3 %4").arg(got.x).arg(got.y).arg(got.width).arg(got.height)));
        QCOMPARE(rig.UndoNames(), QStringList{"Scale Selection"});
    }

    void cornerRadius_data()
    {
        QTest::addColumn<Point2>("to"); // in the rectangle's own frame
        QTest::addColumn<float>("radius");
        // The rectangle is 40 x 20: the control starts at the corner (20, 10).
        QTest::newRow("along the top edge") << Point2(12, 10) << 8.0f;
        // The size is the distance from the corner, 10 - 4 = 6. The sign tells the edges apart:
        // positive along the top, negative along the right.
        QTest::newRow("along the right edge") << Point2(20, 4) << -6.0f;
        // The point is 1 mm below the top edge and 5 mm from the right one, so it counts as on the
        // top edge: 20 - 15 = 5.
        QTest::newRow("inside, nearer the top") << Point2(15, 9) << 5.0f;
        // Past the corner the distance is held at 0 and doesn't turn into a radius of the other
        // sign.
        QTest::newRow("outside the corner") << Point2(25, 13) << 0.0f;
    }
    void cornerRadius()
    {
        QFETCH(Point2, to);
        QFETCH(float, radius);
        ToolRig rig;
        auto* rect = rig.document.Add(new RectShape);
        rect->HalfWidth = 20.0f;
        rect->HalfHeight = 10.0f;
        rect->Translate(Point2(100, 100));
        SelectionTool* tool = Start(rig, {rect});
        QCOMPARE(rig.host.highlight,
                 QString::fromUtf8("Hold the (Ctrl/\u2318) key to show the corner radius control"));
        // The control stays out of the list until the handles are rebuilt with the shape controls
        // asked for; until then the hint above stands in for it.
        QVERIFY(!Find(tool->Handles(), Handle_CornerRadius));
        tool->UpdateHandles(true); // Ctrl held before the press
        const SelectionHandle* handle = Find(tool->Handles(), Handle_CornerRadius);
        QVERIFY(handle);
        QVERIFY(Near(handle->position, Point2(120, 110)));
        const Point2 target = to + Point2(100, 100);
        Drag(tool, handle->position, target);
        tool->MouseRelease(target);
        QCOMPARE(rect->CornerRadius, radius);
        // The steps of one drag are one entry.
        QCOMPARE(rig.UndoCount(), 1);
        // The entry's name goes by the final radius. In the row outside the corner the radius
        // starts and ends at 0, yet the drag still leaves its one entry.
        QCOMPARE(rig.UndoNames().first(), radius == 0.0f ? QStringLiteral("Clear corner radius")
                                                         : QStringLiteral("Set corner radius"));
        GetUndoStack()->Undo();
        QCOMPARE(rect->CornerRadius, 0.0f);
    }

    void doubleClickClearsTheCornerRadius()
    {
        ToolRig rig;
        auto* rect = rig.document.Add(new RectShape);
        rect->HalfWidth = 20.0f;
        rect->HalfHeight = 10.0f;
        rect->CornerRadius = 6.0f;
        rect->Translate(Point2(100, 100));
        SelectionTool* tool = Start(rig, {rect});
        tool->UpdateHandles(true);
        const SelectionHandle* handle = Find(tool->Handles(), Handle_CornerRadius);
        QVERIFY(handle);
        // A radius of 6 puts the control 6 mm back from the corner (120, 110) along the top edge.
        QVERIFY(Near(handle->position, Point2(114, 110)));
        // Taken by value, as the later UpdateHandles call can replace the handle the pointer
        // refers to.
        const Point2 at = handle->position;
        // The events come in Qt's order for a double click: press, release, double click, release.
        // The first click must leave no entry of its own, or the list of names below would hold
        // two.
        tool->MousePress(at);
        tool->MouseRelease(at);
        tool->UpdateHandles(true);
        tool->MouseDoubleClick(at);
        tool->MouseRelease(at);
        QCOMPARE(rect->CornerRadius, 0.0f);
        QCOMPARE(rig.UndoNames(), QStringList{"Clear corner radius"});
    }

    void polygonSidesFollowTheClock()
    {
        ToolRig rig;
        auto* polygon = rig.document.Add(new PolygonShape);
        polygon->Rx = 20.0f;
        polygon->Ry = 20.0f;
        polygon->Sides = 3;
        polygon->Translate(Point2(100, 100));
        SelectionTool* tool = Start(rig, {polygon});
        QCOMPARE(rig.host.highlight,
                 QString::fromUtf8("Hold the (Ctrl/\u2318) key to show the polygon sides control"));
        tool->UpdateHandles(true);
        const SelectionHandle* handle = Find(tool->Handles(), Handle_PolygonSides);
        QVERIFY(handle);
        QVERIFY(Near(handle->position, Point2(100, 120))); // 12 o'clock for 3 sides
        tool->MousePress(handle->position);
        // Degrees clockwise from 12 o'clock, 30 mm out, and the sides there.
        const QList<QPair<double, int>> sweep{{0.0, 3},   {20.0, 6},   {45.0, 11}, {80.0, 18},
                                              {90.0, 20}, {135.0, 20}, {170.0, 20}};
        // The expected counts fit 3 + 17 * degrees / 90 cut to a whole number: 20 degrees gives
        // 6.8, so 6, and 45 gives 11.5, so 11. From 90 degrees on the count stays at 20.
        for (const auto& [degrees, sides] : sweep)
        {
            // Sine for x and cosine for y measure the angle clockwise from 12 o'clock. The pointer
            // runs 30 mm out while the control began at 20, so the angle alone sets the sides.
            const double a = degrees * M_PI / 180.0;
            tool->MouseMove(Point2(float(100.0 + 30.0 * std::sin(a)), float(100.0 + 30.0 * std::cos(a))));
            QVERIFY2(polygon->Sides == sides,
                     qPrintable(QStringLiteral("%1: %2").arg(degrees).arg(polygon->Sides)));
        }
        tool->MouseRelease(Point2(100, 70));
        // Seven moves that changed the sides along the way still make a single entry, and undoing
        // it goes back to the 3 from before the press.
        QCOMPARE(rig.UndoNames(), QStringList{"Set polygon sides"});
        GetUndoStack()->Undo();
        QCOMPARE(polygon->Sides, 3);
    }

    void modelHandles()
    {
        ToolRig rig;
        auto* model = rig.document.Add(new ModelShape);
        // The eight corners of a cube with a 20 mm edge; the test needs no faces, as the bounds
        // and handles come from the vertices.
        for (float x : {-10.0f, 10.0f})
            for (float y : {-10.0f, 10.0f})
                for (float z : {-10.0f, 10.0f})
                    model->Vertices.append(Point3(x, y, z));
        model->Translate(Point2(100, 100));
        SelectionTool* tool = Start(rig, {model});
        const QList<SelectionHandle>& handles = tool->Handles();
        QCOMPARE(SidesOf(handles, Handle_ModelScale), (QList<int>{1, 2, 4, 5, 6, 8, 9, 10}));
        QCOMPARE(SidesOf(handles, Handle_ModelRotate), (QList<int>{2, 4}));
        const Rect2 box = model->GetBounds();
        // 28 px (14 mm) out for the model's scale handles, 54 px for its turns.
        QVERIFY(
            Near(Find(handles, Handle_ModelScale, 1)->position, Point2(box.Right() + 14.0f, box.Center().y)));
        const SelectionHandle* turn = Find(handles, Handle_ModelRotate, 2);
        QVERIFY(Near(turn->position, Point2(box.Right() + 27.0f, box.Center().y)));

        // 10 mm of pointer travel is one radian, in whole degrees.
        Drag(tool, turn->position, turn->position + Point2(10, 0));
        // One radian is 57.3 degrees, cut to 57 whole ones, and travel to the right reads as
        // negative.
        QString text;
        bool replace = true;
        QVERIFY(tool->GetStatusText(text, replace));
        QCOMPARE(text, QStringLiteral("-57.0 deg"));
        tool->MouseRelease(turn->position + Point2(10, 0));
        QCOMPARE(rig.UndoNames(), QStringList{"Rotate Model"});
        // A turn about one axis by 57 degrees: that axis stays, the others
        // turn by that angle.
        const XForm3D& m = model->ModelTransform;
        // Subtracting the mapped origin removes any shift in the transform and leaves just the
        // direction the x axis now points in.
        const Point3 xAxis = m.Map(Point3(1, 0, 0));
        const Point3 origin = m.Map(Point3(0, 0, 0));
        const Point3 along(xAxis.x - origin.x, xAxis.y - origin.y, xAxis.z - origin.z);
        // The x axis has turned without leaving the plane y = 0, so the turn is about the y axis.
        QVERIFY(std::fabs(along.y) < 1e-5f);
        // Against the unturned axis (1, 0, 0) the cosine is simply along.x. The clamp keeps a
        // value rounded to just over 1 from making acos return NaN, and the tolerance is tight
        // enough to tell 57 from the unrounded 57.3.
        QVERIFY2(std::fabs(std::acos(std::clamp(along.x, -1.0f, 1.0f)) * 180.0f / float(M_PI) - 57.0f) <
                     0.01f,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(along.x).arg(along.y).arg(along.z)));
        GetUndoStack()->Undo();
        QCOMPARE(model->ModelTransform.Map(Point3(1, 2, 3)), Point3(1, 2, 3));
    }

    void lockedSelectionShowsLockMarkers()
    {
        ToolRig rig;
        rig.prefs.GridShade = 255; // no grid under the probes
        rig.prefs.Antialiasing = false;
        Shape* square = rig.document.Add(MakeSquare(150, 200, 10));
        // Locked before Start, so the tool sees the flag when it first builds its handles.
        square->SetFlag(Shape::Locked);
        SelectionTool* tool = Start(rig, {square});
        const QList<SelectionHandle>& handles = tool->Handles();
        // Four in all: the lock markers replace the move, scale, shear and rotate handles instead
        // of joining them.
        QCOMPARE(handles.size(), 4);
        QCOMPARE(SidesOf(handles, Handle_Lock), (QList<int>{5, 6, 9, 10}));
        // The markers sit right on the box's corners, with no gap as for the other handles.
        QVERIFY(Near(Find(handles, Handle_Lock, 5)->position, Point2(150, 200)));
        QVERIFY(Near(Find(handles, Handle_Lock, 6)->position, Point2(160, 200)));
        QVERIFY(Near(Find(handles, Handle_Lock, 10)->position, Point2(160, 210)));
        QVERIFY(Near(Find(handles, Handle_Lock, 9)->position, Point2(150, 210)));
        // Each marker is a plus of (50, 50, 50) at half alpha over the
        // background 248: 149 where it is filled, white on its outline.
        const QImage frame = rig.Frame();
        // Points in the vertical bar, outside the square's outline.
        for (const QPoint& at :
             {rig.Screen(Point2(150, 200)) + QPoint(-1, 4), rig.Screen(Point2(160, 210)) + QPoint(-1, -4)})
        {
            const QColor c = frame.pixelColor(at);
            // 248 / 2 + 50 / 2 = 149. The tolerance allows for rounding of the half alpha, while
            // the equal channels rule out a coloured mark.
            QVERIFY2(std::abs(c.red() - 149) <= 3 && c.red() == c.green() && c.green() == c.blue(),
                     qPrintable(c.name()));
        }
        // The arms end 6 px from the centre.
        QCOMPARE(frame.pixelColor(rig.Screen(Point2(150, 200)) + QPoint(-9, 0)), QColor(248, 248, 248));
    }

    void handlePreferences_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("shapeControls");
        QTest::addColumn<QList<int>>("kinds");
        QTest::newRow("all off") << false << false << QList<int>();
        // The four preferences don't govern the corner radius control; the held key alone brings
        // it up.
        QTest::newRow("all off, Ctrl held") << false << true << QList<int>{Handle_CornerRadius};
        QTest::newRow("all on, Ctrl held")
            << true << true << QList<int>{Handle_Scale,  Handle_Scale,  Handle_Scale,  Handle_Scale,
                                          Handle_Move,   Handle_Scale,  Handle_Scale,  Handle_Scale,
                                          Handle_Scale,  Handle_Shear,  Handle_Shear,  Handle_Rotate,
                                          Handle_Rotate, Handle_Rotate, Handle_Rotate, Handle_CornerRadius};
    }
    void handlePreferences()
    {
        QFETCH(bool, on);
        QFETCH(bool, shapeControls);
        QFETCH(QList<int>, kinds);
        ToolRig rig;
        // Set before Start, because the tool builds its first handles when it is made.
        rig.prefs.ShowMoveHandles = on;
        rig.prefs.ShowRotateHandles = on;
        rig.prefs.ShowScaleHandles = on;
        rig.prefs.ShowShearHandles = on;
        auto* rect = rig.document.Add(new RectShape);
        rect->HalfWidth = 20.0f;
        rect->HalfHeight = 10.0f;
        SelectionTool* tool = Start(rig, {rect});
        tool->UpdateHandles(shapeControls);
        QList<int> got;
        for (const SelectionHandle& h : tool->Handles())
            got.append(h.kind);
        // Compared unsorted, so the order of the list counts too: scale handles around the move
        // handle, then shear, rotate and last the shape's own control.
        QCOMPARE(got, kinds);
    }
};

// Supplies main() with an application object. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSelectionHandles)
#include "tst_selectionhandles.moc"
