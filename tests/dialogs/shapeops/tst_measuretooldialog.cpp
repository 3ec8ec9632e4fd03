// The measure window: segment read-outs of lines and curves in both units,
// shape statistics (also through a group and after a units switch), axis
// mirroring, zero-length segments, arcs from the fit and from circles, a
// drag, the stored position and the one finished handler that selects the
// selection tool. Expected texts follow from the drawn geometry.

#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/shapeops/MeasureToolDialog.h"
#include "support/DocumentFixture.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <cmath>
#include <memory>

// QTest columns and QFETCH need these types known to the meta-type system. The macro has to stand
// at global scope, ahead of the first use in a test table.
Q_DECLARE_METATYPE(Point2)
Q_DECLARE_METATYPE(XForm)

namespace
{
// The window as the dialog sees it: records the tools it is asked for and
// can close the dialog again from there, as the real window's tool switch
// does.
class RecordingWindow : public MainWindowHooks
{
public:
    RecordingWindow() { SetMainWindowHooks(this); }
    ~RecordingWindow() override { SetMainWindowHooks(nullptr); }
    // There is no real window behind the hooks, so callers get a null parent.
    QWidget* WindowWidget() override { return nullptr; }
    // The number is noted before the dialog is closed, so a second request set off by that reject
    // would show up in the list as well.
    void SetTool(int number) override
    {
        tools.append(number);
        if (closeOnSetTool)
            closeOnSetTool->reject();
    }
    QList<int> tools;
    QDialog* closeOnSetTool = nullptr;
};

// Everything a measure dialog needs around it. Members are destroyed in reverse order, so prefs,
// declared first, outlives the document, the window hooks and the dialog.
struct Rig
{
    // The members exist before this body runs, so the document and the window hooks are in place
    // when the dialog is built. Preferences and units are set ahead of it too, since it takes its
    // units from the display setting.
    Rig()
    {
        SetAppPrefs(&prefs);
        GetAppGlobals().units.SetUnits(0);
        dialog = std::make_unique<MeasureToolDialog>();
    }
    // The dialog goes first, while the preferences, document and window are still there. The
    // globals are then put back, so a device, a modifier query or a unit set by one test cannot
    // reach the next.
    ~Rig()
    {
        dialog.reset();
        SetCurrentDevice(nullptr);
        SetKeyboardModifierQuery({});
        GetAppGlobals().units.SetUnits(0);
        SetAppPrefs(nullptr);
    }
    QString Text(const char* name) const { return dialog->findChild<QLabel*>(QLatin1String(name))->text(); }
    // Goes through the real button, so the label and the recalculation are exercised together.
    // Each call toggles between mm and inches.
    void Units() { dialog->findChild<QPushButton*>(QStringLiteral("pbUnits"))->click(); }
    template <typename T> T* Add(T* shape) { return document.Add(shape); }

    AppPrefs prefs;
    DocumentFixture document;
    RecordingWindow window;
    std::unique_ptr<MeasureToolDialog> dialog;
};

// One cubic path from the four points.
PathShape* MakeCurve(const Point2& p0, const Point2& c0, const Point2& c1, const Point2& p1)
{
    auto* path = new PathShape;
    // A vertex is given as its point and two handles. The curve leaves the first vertex by its
    // second argument, c0, and enters the last by its third, c1; the handles on the outer sides
    // are not used and sit on the point itself.
    path->verts.Append(PathVertex(p0, c0, p0));
    path->verts.Append(PathVertex(p1, p1, c1));
    path->prims.Append(PathPrim(PrimType_Bezier, 0, 1));
    return path;
}

// Turns a text such as "53.1°" into a number. Anything unreadable, an empty label included, gives
// NaN, which fails every comparison with a tolerance, so a missing angle cannot pass.
double AngleOf(const QString& text)
{
    QString number = text;
    number.remove(QChar(0x00B0));
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : std::nan("");
}
} // namespace

class TestMeasureToolDialog : public QObject
{
    Q_OBJECT

private slots:
    // The expected texts have a decimal point, so the tests must not depend on the number format
    // of the machine they run on.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void form()
    {
        Rig rig;
        QCOMPARE(rig.dialog->windowTitle(), QStringLiteral("Measurement"));
        QCOMPARE(rig.dialog->size(), QSize(436, 221));
        QVERIFY(!rig.dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        auto* units = rig.dialog->findChild<QPushButton*>(QStringLiteral("pbUnits"));
        QCOMPARE(units->toolTip(),
                 QStringLiteral("Switch between mm and inches for the values displayed here"));
        // Mode 0 means that nothing is being measured; the tests below meet 1 for a shape and 3
        // for a drag.
        QCOMPARE(rig.dialog->CurrentMode(), 0);
        QVERIFY(!rig.dialog->windowIcon().isNull());
    }

    void lineSegment_data()
    {
        QTest::addColumn<bool>("inches");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("difference");
        QTest::newRow("millimetres") << false << "0.00x, 0.00y"
                                     << "10.00x, 0.00y"
                                     << "10.00 mm"
                                     << "10.00x, 0.00y";
        // 10 mm / 25.4 = 0.3937 in. Inches are shown with four decimals, millimetres with two.
        QTest::newRow("inches") << true << "0.0000x, 0.0000y"
                                << "0.3937x, 0.0000y"
                                << "0.3937 in"
                                << "0.3937x, 0.0000y";
    }
    void lineSegment()
    {
        QFETCH(bool, inches);
        Rig rig;
        PathShape* line = rig.Add(MakePolyline({Point2(0, 0), Point2(10, 0)}, false));
        if (inches)
            rig.Units();
        rig.dialog->SetSegment(line, 0);
        QTEST(rig.Text("lblStartPt"), "start");
        QTEST(rig.Text("lblEndPt"), "end");
        QTEST(rig.Text("lblLength"), "length");
        QTEST(rig.Text("lblDifference"), "difference");
        QCOMPARE(rig.Text("lblAngle"), QStringLiteral("0.0°"));
        // A straight segment has no arc, so these labels stay empty instead of showing a zero.
        QVERIFY(rig.Text("lblArcRadius").isEmpty());
        QVERIFY(rig.Text("lblArcCenter").isEmpty());
    }

    void shapeStatistics_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("inches");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("perimeter");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("word");
        QTest::newRow("closed square") << true << false << "100.00 mm^2"
                                       << "40.00 mm"
                                       << "10.00 mm"
                                       << "Closed";
        // Lengths are divided by 25.4 and areas by its square: 100 / 645.16 = 0.1550 and 40 / 25.4
        // = 1.5748.
        QTest::newRow("closed square in inches") << true << true << "0.1550 in^2"
                                                 << "1.5748 in"
                                                 << "0.3937 in"
                                                 << "Closed";
        // Without the closing edge three sides of 10 mm remain, and an open path counts as having
        // no area.
        QTest::newRow("open path") << false << false << "0.00 mm^2"
                                   << "30.00 mm"
                                   << "10.00 mm"
                                   << "Open";
    }
    void shapeStatistics()
    {
        QFETCH(bool, closed);
        QFETCH(bool, inches);
        Rig rig;
        // The square stands away from the origin, so its width is 15 - 5 = 10 and cannot be
        // mistaken for its largest coordinate.
        PathShape* square =
            rig.Add(MakePolyline({Point2(5, 5), Point2(15, 5), Point2(15, 15), Point2(5, 15)}, closed));
        if (inches)
            rig.Units();
        rig.dialog->SetShape(square);
        QCOMPARE(rig.dialog->CurrentMode(), 1);
        QTEST(rig.Text("lblArea"), "area");
        QTEST(rig.Text("lblPerimeter"), "perimeter");
        QTEST(rig.Text("lblWidth"), "size");
        // Width and height share one column, as the shape is square in every row.
        QTEST(rig.Text("lblHeight"), "size");
        QTEST(rig.Text("lblClosedOpen"), "word");
        QCOMPARE(rig.Text("lblNodes"), QStringLiteral("4"));
        // The closing edge is counted as a line although no node is added for it: four nodes give
        // four lines when closed and three when open.
        QCOMPARE(rig.Text("lblLines"), closed ? QStringLiteral("4") : QStringLiteral("3"));
        QCOMPARE(rig.Text("lblCurves"), QStringLiteral("0"));
    }

    void statisticsThroughAGroupAndAfterAUnitsSwitch()
    {
        Rig rig;
        auto* group = new GroupShape;
        XForm twice;
        // Scaling by 2 doubles lengths and makes areas four times as large: the 10 mm square has
        // to read 20 mm wide, 80 mm around and 400 mm^2.
        twice.m11 = 2.0f;
        twice.m22 = 2.0f;
        group->SetTransform(twice);
        PathShape* square = MakeSquare(0, 0, 10);
        group->AddChild(square, true);
        rig.Add(group);
        // The child is measured, not the group, so the group's transform has to be brought in from
        // the parent.
        rig.dialog->SetShape(square);
        QCOMPARE(rig.Text("lblArea"), QStringLiteral("400.00 mm^2"));
        QCOMPARE(rig.Text("lblPerimeter"), QStringLiteral("80.00 mm"));
        QCOMPARE(rig.Text("lblWidth"), QStringLiteral("20.00 mm"));
        // The same shape again after the switch: recomputed in inches.
        rig.Units();
        QCOMPARE(rig.dialog->findChild<QPushButton*>(QStringLiteral("pbUnits"))->text(),
                 QStringLiteral("in"));
        // 400 / 645.16 = 0.6200, and 80 / 25.4 = 3.1496 for the perimeter.
        QCOMPARE(rig.Text("lblArea"), QStringLiteral("0.6200 in^2"));
        QCOMPARE(rig.Text("lblPerimeter"), QStringLiteral("3.1496 in"));
        rig.Units();
        // Exactly 400.00 again: the value comes from the shape and not from converting the rounded
        // inch text, as 0.6200 in^2 would give 399.999 and repeated switches could drift.
        QCOMPARE(rig.Text("lblArea"), QStringLiteral("400.00 mm^2"));
        // A segment of it in world coordinates.
        rig.dialog->SetSegment(square, 1);
        // Segment 1 runs from (10, 0) to (10, 10) in the square's own coordinates, which the group
        // turns into (20, 0) to (20, 20).
        QCOMPARE(rig.Text("lblStartPt"), QStringLiteral("20.00x, 0.00y"));
        QCOMPARE(rig.Text("lblEndPt"), QStringLiteral("20.00x, 20.00y"));
        QCOMPARE(rig.Text("lblAngle"), QStringLiteral("90.0°"));
    }

    // A mirrored axis changes the sign of that part of the direction before the angle is taken.
    // With both mirrored (10, 10) counts as (-10, -10), which is -135 degrees.
    void mirroredAngles_data()
    {
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<Point2>("end");
        QTest::addColumn<QString>("angle");
        QTest::newRow("plain +X") << false << false << Point2(10, 0) << "0.0°";
        QTest::newRow("X mirrored +X") << true << false << Point2(10, 0) << "180.0°";
        QTest::newRow("Y mirrored +Y") << false << true << Point2(0, 10) << "-90.0°";
        QTest::newRow("both mirrored diagonal") << true << true << Point2(10, 10) << "-135.0°";
        QTest::newRow("plain -Y") << false << false << Point2(0, -10) << "-90.0°";
    }
    void mirroredAngles()
    {
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(Point2, end);
        Rig rig;
        DeviceRecord device;
        device.mirrorX = mirrorX;
        device.mirrorY = mirrorY;
        // The dialog reads the mirror flags from the current device, so the device is set before
        // anything is measured.
        SetCurrentDevice(&device);
        PathShape* line = rig.Add(MakePolyline({Point2(0, 0), end}, false));
        rig.dialog->SetSegment(line, 0);
        QTEST(rig.Text("lblAngle"), "angle");
        // A drag the same way reads the same.
        rig.dialog->SetPoints(Point2(0, 0), end);
        // SetPoints takes bare points and SetSegment a shape, but both have to apply the
        // mirroring, or the angle would jump between hovering and dragging.
        QTEST(rig.Text("lblAngle"), "angle");
    }

    // An empty angle label means that there is no direction, while "0.0°" is a true horizontal.
    // The test keeps the two apart for segments and for drags.
    void zeroLengthShowsNoAngle()
    {
        Rig rig;
        PathShape* line = rig.Add(MakePolyline({Point2(3, 3), Point2(3, 3), Point2(8, 3)}, false));
        // The real segment, 5 mm long, is measured first, so the label holds "0.0°" and the
        // zero-length one after it has to clear it.
        rig.dialog->SetSegment(line, 1);
        QCOMPARE(rig.Text("lblAngle"), QStringLiteral("0.0°"));
        rig.dialog->SetSegment(line, 0);
        QCOMPARE(rig.Text("lblLength"), QStringLiteral("0.00 mm"));
        QVERIFY(rig.Text("lblAngle").isEmpty());
        // A drag of under 0.001 mm is no drag either; just beyond it has an angle.
        rig.dialog->SetPoints(Point2(0, 0), Point2(0.0009f, 0));
        QVERIFY(rig.Text("lblAngle").isEmpty());
        rig.dialog->SetPoints(Point2(0, 0), Point2(0.0011f, 0));
        // 0.0011 mm is past the limit, so the angle is back, even though the length would round to
        // 0.00 mm.
        QCOMPARE(rig.Text("lblAngle"), QStringLiteral("0.0°"));
        // An index past the end leaves the segment values as they were.
        rig.dialog->SetSegment(line, 5);
        // The line has only segments 0 and 1. The start point is still that of the last drag, (0,
        // 0); had index 5 been clamped to a segment, it would read 3.00x, 3.00y.
        QCOMPARE(rig.Text("lblStartPt"), QStringLiteral("0.00x, 0.00y"));
    }

    void curveSegments()
    {
        Rig rig;
        // Radius 10 about (0, 0), handles 5.5228 long.
        PathShape* arc =
            rig.Add(MakeCurve(Point2(10, 0), Point2(10, 5.5228f), Point2(5.5228f, 10), Point2(0, 10)));
        rig.dialog->SetSegment(arc, 0);
        QCOMPARE(rig.Text("lblArcRadius"), QStringLiteral("10.00 mm"));
        QCOMPARE(rig.Text("lblArcCenter"), QStringLiteral("0.00x, 0.00y"));
        // For an arc the angle label gives the sweep, here a quarter turn. The tolerance is there
        // because a cubic only comes close to a circle.
        QVERIFY2(std::fabs(AngleOf(rig.Text("lblAngle")) - 90.0) <= 0.1, qPrintable(rig.Text("lblAngle")));
        // A quarter of 2 pi 10 = 15.71, the cubic a hair longer.
        QCOMPARE(rig.Text("lblLength"), QStringLiteral("15.71 mm"));
        // Measuring one segment also fills in the statistics of the shape it belongs to.
        QCOMPARE(rig.Text("lblCurves"), QStringLiteral("1"));

        // An S curve is no arc: radius, centre and angle go.
        PathShape* s = rig.Add(MakeCurve(Point2(0, 0), Point2(10, 20), Point2(20, -20), Point2(30, 0)));
        // The two handles lie on opposite sides of the chord, so the curve bends both ways. The
        // labels still hold the arc's values at this point, so the checks below show that they are
        // cleared, while the length stays available.
        rig.dialog->SetSegment(s, 0);
        QVERIFY(rig.Text("lblArcRadius").isEmpty());
        QVERIFY(rig.Text("lblArcCenter").isEmpty());
        QVERIFY(rig.Text("lblAngle").isEmpty());
        QVERIFY(!rig.Text("lblLength").isEmpty());
    }

    // The angle between two unit vectors comes from the arc cosine of their dot product. Rounding
    // can lift that product just above 1, where the arc cosine is NaN, so it has to be limited
    // before use.
    void tinyArcsNeverShowNan_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<float>("sweep");
        // Arcs of radius 1 so short that the dot product of the two unit
        // vectors rounds past 1 (checked with the fit itself).
        for (int degrees : {1, 10, 53, 95, 141})
            QTest::addRow("%d degrees, sweep 0.0005", degrees) << degrees << 5e-4f;
        QTest::newRow("117 degrees, sweep 0.0001") << 117 << 1e-4f;
    }
    void tinyArcsNeverShowNan()
    {
        QFETCH(int, degrees);
        QFETCH(float, sweep);
        Rig rig;
        CurvePointList arc;
        const float start = float(degrees) * 0.0174533f;
        // Appends the four points of the cubic to the list, which become the ends and handles of
        // the path. The centre (7, -3) is off the origin, so the coordinates carry rounding of
        // their own.
        AppendArcPiece(Point2(7, -3), 1.0f, start, start + sweep, arc);
        PathShape* path = rig.Add(MakeCurve(arc[0], arc[1], arc[2], arc[3]));
        rig.dialog->SetSegment(path, 0);
        // The fit takes it for an arc (of a rough centre, so short is it),
        // and its angle is a number: 0.0 degrees.
        QVERIFY(!rig.Text("lblArcRadius").isEmpty());
        // A sweep of 0.0005 radians is about 0.03 degrees, which rounds to 0.0; a NaN would give
        // some other text.
        QCOMPARE(rig.Text("lblAngle"), QStringLiteral("0.0°"));
    }

    void circleSegmentsTakeTheShape_data()
    {
        QTest::addColumn<XForm>("transform");
        QTest::addColumn<QString>("radius");
        QTest::addColumn<QString>("centre");
        // The radius of 5 is doubled to 10 and the centre moves to the translation, (30, 40).
        QTest::newRow("uniform scale") << XForm(2, 0, 0, 2, 30, 40) << "10.00 mm"
                                       << "30.00x, 40.00y";
        // A quarter turn moves the points but keeps lengths, so the radius stays 5 while the
        // centre follows the translation.
        QTest::newRow("turned") << XForm(0, 1, -1, 0, -5, 5) << "5.00 mm"
                                << "-5.00x, 5.00y";
        // Stretched, the quarter is no circular arc: the fit finds none.
        QTest::newRow("unequal scale") << XForm(2, 0, 0, 1, 0, 0) << ""
                                       << "";
    }
    void circleSegmentsTakeTheShape()
    {
        QFETCH(XForm, transform);
        Rig rig;
        auto* circle = rig.Add(new EllipseShape);
        circle->Rx = 5.0f;
        circle->Ry = 5.0f;
        circle->SetTransform(transform);
        // The radii were written straight into the fields, so the shape is told that geometry
        // derived from them is out of date before it is measured.
        circle->InvalidateGeometry();
        rig.dialog->SetSegment(circle, 0);
        QTEST(rig.Text("lblArcRadius"), "radius");
        QTEST(rig.Text("lblArcCenter"), "centre");
    }

    void dragThenRelease()
    {
        Rig rig;
        PathShape* square = rig.Add(MakeSquare(0, 0, 10));
        // The shape is shown first so that its statistics are on display and the drag has
        // something to clear.
        rig.dialog->SetShape(square);
        QCOMPARE(rig.Text("lblArea"), QStringLiteral("100.00 mm^2"));
        // The differences are 3 and 4, so the length is 5 and the angle atan(4 / 3) = 53.1
        // degrees.
        rig.dialog->SetPoints(Point2(1, 1), Point2(4, 5));
        QCOMPARE(rig.dialog->CurrentMode(), 3);
        QCOMPARE(rig.Text("lblStartPt"), QStringLiteral("1.00x, 1.00y"));
        QCOMPARE(rig.Text("lblEndPt"), QStringLiteral("4.00x, 5.00y"));
        QCOMPARE(rig.Text("lblLength"), QStringLiteral("5.00 mm"));
        QCOMPARE(rig.Text("lblDifference"), QStringLiteral("3.00x, 4.00y"));
        QCOMPARE(rig.Text("lblAngle"), QStringLiteral("53.1°"));
        // A drag belongs to no shape, so statistics and arc values left from the hover must not
        // stay beside it.
        for (const char* cleared : {"lblArea", "lblNodes", "lblLines", "lblCurves", "lblPerimeter",
                                    "lblWidth", "lblHeight", "lblClosedOpen", "lblArcCenter", "lblArcRadius"})
            QVERIFY2(rig.Text(cleared).isEmpty(), cleared);
        // The release shows the hovered shape again, the drag stays.
        rig.dialog->SetShape(square);
        QCOMPARE(rig.Text("lblArea"), QStringLiteral("100.00 mm^2"));
        QCOMPARE(rig.Text("lblLength"), QStringLiteral("5.00 mm"));
        // Released with nothing hovered: everything goes.
        rig.dialog->SetShape(nullptr);
        // Null is a valid argument: it ends the measurement and returns the dialog to mode 0.
        QCOMPARE(rig.dialog->CurrentMode(), 0);
        for (const char* cleared :
             {"lblArea", "lblLength", "lblStartPt", "lblEndPt", "lblDifference", "lblAngle"})
            QVERIFY2(rig.Text(cleared).isEmpty(), cleared);
    }

    // A units switch measures the remembered shape again, so the dialog must let go of a shape
    // once it leaves the project; a kept pointer would lead to freed memory.
    void shapeTakenAwayBeforeAUnitsSwitch()
    {
        Rig rig;
        PathShape* square = rig.Add(MakeSquare(0, 0, 10));
        rig.dialog->SetShape(square);
        // Taken out of the project first and deleted by the test afterwards, so the dialog can
        // learn of the removal while the object still exists.
        rig.document.project->RemoveShape(square, true);
        delete square;
        // The switch must not measure the shape that is gone.
        rig.Units();
        QVERIFY(rig.Text("lblArea").isEmpty());
        QCOMPARE(rig.dialog->CurrentMode(), 0);
    }

    void unitsFollowTheDisplay()
    {
        Rig rig;
        // The dialog is built with the display in inches and shown with it in mm, so the two
        // moments at which the units are read can be told apart.
        GetAppGlobals().units.SetUnits(2);
        MeasureToolDialog inches;
        QVERIFY(!inches.IsMetric());
        GetAppGlobals().units.SetUnits(1);
        inches.show();
        // The first show reads the display units again.
        QVERIFY(inches.IsMetric());
        QCOMPARE(inches.findChild<QPushButton*>(QStringLiteral("pbUnits"))->text(), QStringLiteral("mm"));
    }

    void storedPosition_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("moves");
        QTest::newRow("stored") << 40.0f << 30.0f << false << true;
        QTest::newRow("shift held") << 40.0f << 30.0f << true << false;
        // A negative coordinate stands for no stored position, even though the other one is
        // usable.
        QTest::newRow("nothing stored") << -1.0f << 30.0f << false << false;
        // The position may come from a screen that is no longer attached; restoring it would put
        // the window out of reach.
        QTest::newRow("off every screen") << 90000.0f << 30.0f << false << false;
        // NaN compares false with every limit, so a check that only looks for values out of range
        // would let it through.
        QTest::newRow("not a number") << std::nanf("") << 30.0f << false << false;
    }
    void storedPosition()
    {
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(bool, shift);
        QFETCH(bool, moves);
        Rig rig;
        rig.prefs.MeasurePosX = x;
        rig.prefs.MeasurePosY = y;
        SetKeyboardModifierQuery([shift] { return shift ? Qt::ShiftModifier : Qt::NoModifier; });
        // QtTest fails the test when an announced message never comes, so this line also proves
        // that the restoring path was taken.
        if (moves)
            QTest::ignoreMessage(QtDebugMsg, "restoring measure window");
        rig.dialog->show();
        // One check serves both kinds of row: the window must be at (40, 30) when moves is true
        // and anywhere else when it is false.
        QCOMPARE(rig.dialog->pos() == QPoint(40, 30), moves);
        // Closing stores where it is and asks for the selection tool once.
        rig.dialog->move(120, 90);
        rig.dialog->accept();
        // The position is stored in every row, so closing replaces a missing or unusable value
        // with a good one, even if Shift had kept the old one from being used.
        QCOMPARE(rig.prefs.MeasurePosX, 120.0f);
        QCOMPARE(rig.prefs.MeasurePosY, 90.0f);
        QCOMPARE(rig.window.tools, QList<int>{1});
    }

    // The four ways of closing take different paths through QDialog but must all end in the same
    // single finish.
    void finishedOnceWhenTheToolSwitchClosesAgain_data()
    {
        QTest::addColumn<int>("how"); // 0 Ok, 1 Escape, 2 close box, 3 done from outside
        QTest::newRow("ok") << 0;
        QTest::newRow("escape") << 1;
        QTest::newRow("close box") << 2;
        QTest::newRow("another tool") << 3;
    }
    void finishedOnceWhenTheToolSwitchClosesAgain()
    {
        QFETCH(int, how);
        // SetTool then calls reject while the dialog is still handling its own finish, the nested
        // call that could run the finished handler twice.
        Rig rig;
        // The window's tool switch closes an open measure window again.
        rig.window.closeOnSetTool = rig.dialog.get();
        int finished = 0;
        connect(rig.dialog.get(), &QDialog::finished, this, [&finished] { ++finished; });
        rig.dialog->show();
        // The key press and the close are meant for a window that is really on screen, so the test
        // waits until it is.
        QVERIFY(QTest::qWaitForWindowExposed(rig.dialog.get()));
        switch (how)
        {
        case 0:
            rig.dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            break;
        case 1:
            QTest::keyClick(rig.dialog.get(), Qt::Key_Escape);
            break;
        case 2:
            rig.dialog->close();
            break;
        default:
            rig.dialog->done(QDialog::Rejected);
            break;
        }
        // Both counts matter: finished must be emitted once, and the nested reject must not ask
        // for the selection tool a second time.
        QCOMPARE(finished, 1);
        QCOMPARE(rig.window.tools, QList<int>{1});
        QVERIFY(!rig.dialog->isVisible());
        // Closing again after it finished changes nothing.
        rig.dialog->reject();
        // The late reject must not be taken for another finish, as that would switch the tool
        // under a user who has already moved on.
        QCOMPARE(finished, 1);
    }
};

QTEST_MAIN(TestMeasureToolDialog)
#include "tst_measuretooldialog.moc"
