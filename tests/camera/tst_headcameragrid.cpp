// The head camera's grid capture with a scripted driver, camera and clock:
// the plan of the grid, the serpentine path and its moves, the progress,
// waiting for the head, cancelling, the Z move and the captures refused.

#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/SelectionHolder.h"
#include "support/camera/GridRig.h"

#include <QLabel>
#include <QTabWidget>
#include <QtTest>

#include <limits>

namespace
{
// Keeps the calls whose text starts with "Jog", in the order they were made, so a test can compare
// the moves without the driver's other calls. Both "JogXY" and "JogXYZ" match.
QStringList JogCalls(const HeadDriver& driver)
{
    QStringList jogs;
    for (const QString& call : driver.calls)
        if (call.startsWith(QStringLiteral("Jog")))
            jogs.append(call);
    return jogs;
}

// Both ends are included: Range(0, 24) holds 25 values. If from is greater than to, the list is
// empty.
QList<int> Range(int from, int to)
{
    QList<int> values;
    for (int v = from; v <= to; ++v)
        values.append(v);
    return values;
}
} // namespace

class TestHeadCameraGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterVisionMetaTypes(); }

    // A view is the camera's 640 x 480 pixels divided by the scale, and a step is 0.75 of it. At
    // scale 8 that is 80 x 60 mm with steps of 60 x 45 mm, so a 400 x 300 area takes 400 / 60 =
    // 6.67, rounded up to 7 columns, and 300 / 45 = 6.67, also 7 rows.
    void setupPlansTheGrid_data()
    {
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<float>("scale");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QSize>("composite");
        QTest::addColumn<float>("density");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("400 x 300 at 16")
            << QRectF(0, 0, 400, 300) << 8.0f << true << QSize(6400, 4800) << 16.0f << 7 << 7;
        // At 16 pixels per mm this would be 12800 x 9600 pixels. The plan halves the density to 8
        // instead of refusing the area, and the tile count still follows from the millimetres: 800
        // / 60 = 13.3 gives 14.
        QTest::newRow("800 x 600 halves once")
            << QRectF(0, 0, 800, 600) << 8.0f << true << QSize(6400, 4800) << 8.0f << 14 << 14;
        QTest::newRow("300 x 200 with an 80 x 60 view")
            << QRectF(50, 50, 300, 200) << 8.0f << true << QSize(4800, 3200) << 16.0f << 5 << 5;
        // At scale 800 a step is 0.6 x 0.45 mm. Both 59.7 / 0.6 and 44.775 / 0.45 are 99.5, so the
        // grid is 100 x 100, exactly at the limit. The sides stop half a step short of a whole
        // count, which keeps float rounding from adding a column or row.
        QTest::newRow("10 000 tiles")
            << QRectF(0, 0, 59.7, 44.775) << 800.0f << true << QSize(955, 716) << 16.0f << 100 << 100;
        // 43.5 / 0.6 = 72.5 and 61.425 / 0.45 = 136.5 round up to 73 x 137 = 10 001 tiles, one
        // past the limit. The counts are filled in even though the plan is refused, but the
        // composite stays a null image of size 0 x 0.
        QTest::newRow("10 001 tiles")
            << QRectF(0, 0, 43.5, 61.425) << 800.0f << false << QSize(0, 0) << 16.0f << 73 << 137;
        // A scale of zero leaves no finite view to divide by. The plan is accepted with zero
        // columns and rows, so code that walks the grid has to cope with no tiles at all.
        QTest::newRow("a view of nothing")
            << QRectF(0, 0, 100, 100) << 0.0f << true << QSize(1600, 1600) << 16.0f << 0 << 0;
        // An infinite scale gives a view of zero size, and dividing an empty area by it has no
        // defined count. The -1 tells the test to leave columns and rows unchecked.
        QTest::newRow("no view, no area") << QRectF(0, 0, 0, 0) << std::numeric_limits<float>::infinity()
                                          << false << QSize(0, 0) << 16.0f << -1 << -1;
    }
    void setupPlansTheGrid()
    {
        QFETCH(QRectF, area);
        QFETCH(float, scale);
        QFETCH(bool, accepted);
        QFETCH(QSize, composite);
        QFETCH(float, density);
        QFETCH(int, columns);
        QFETCH(int, rows);
        // The bed is larger than the areas planned here, so the head area compared below is not
        // cut down by clamping.
        GetAppGlobals().workspace.workAreaSize = Point2(1000, 1000);
        OverlayComposite c;
        c.cameraResolution = Point2(640, 480);
        c.cameraScale = Point2(scale, scale);
        c.overlap = 0.75f;
        c.featherFraction = 0.125f;
        QCOMPARE(c.Setup(area, 16.0f), accepted);
        QCOMPARE(c.composite.size(), composite);
        if (columns >= 0)
        {
            QCOMPARE(int(c.columns), columns);
            QCOMPARE(int(c.rows), rows);
        }
        if (!accepted)
            return;
        QCOMPARE(c.pixelsPerMm, density);
        QCOMPARE(c.composite.dotsPerMeterX(), int(density * 1000));
        // The composite has to start out transparent. The capture tests take alpha 0 at a tile's
        // centre to mean that no photo was blended there.
        QCOMPARE(qAlpha(c.composite.pixel(0, 0)), 0);
        if (scale == 8.0f)
        {
            QCOMPARE(c.tileSize, Point2(80, 60));
            QCOMPARE(c.tileStep, Point2(60, 45));
            // Half the overlapped view in from each side.
            QCOMPARE(c.headArea,
                     QRectF(area.x() + 30, area.y() + 22.5, area.width() - 60, area.height() - 45));
        }
    }

    // The head area is the inset area shifted by the camera offset and then cut to the bed. The
    // inset gives x 30 to 270 and y 22.5 to 177.5, and the offset (-50, 40) moves that to the
    // range noted below. Cutting at x = 0 and y = 200 leaves 220 x 137.5.
    void headAreaStaysOnTheBed()
    {
        GetAppGlobals().workspace.workAreaSize = Point2(300, 200);
        OverlayComposite c;
        c.cameraResolution = Point2(640, 480);
        c.cameraScale = Point2(8, 8);
        c.overlap = 0.75f;
        c.cameraOffset = Point2(-50, 40);
        QVERIFY(c.Setup(QRectF(0, 0, 300, 200), 16.0f));
        // (-20, 62.5) to (220, 217.5) before it is clamped.
        QCOMPARE(c.headArea, QRectF(0, 62.5, 220, 137.5));
    }

    void serpentinePathAndProgress_data()
    {
        QTest::addColumn<Point2>("bed");
        QTest::addColumn<int>("tiles");
        // 180 / 60 gives 3 columns and 90 / 45 gives 2 rows; a bed 300 wide gives 5 columns. Both
        // column counts are odd, so the second row starts at the right-hand end.
        QTest::newRow("3 x 2") << Point2(180, 90) << 6;
        QTest::newRow("5 x 2") << Point2(300, 90) << 10;
    }
    void serpentinePathAndProgress()
    {
        QFETCH(Point2, bed);
        QFETCH(int, tiles);
        GridRig g;
        // The bed must be set before the click, because with no selection the capture covers the
        // whole work area.
        GetAppGlobals().workspace.workAreaSize = bed;
        g.rig.panel->on_pbTrace_clicked();

        QCOMPARE(g.driver.targets.size(), qsizetype(tiles));
        if (tiles == 6)
        {
            // The path starts in the row with the larger y, runs towards larger x, then steps to
            // the next row at the same x and comes back. Each move therefore spans one tile step
            // and there is no long return between rows.
            QCOMPARE(
                g.driver.targets,
                (QList<Point2>{{30, 67.5}, {90, 67.5}, {150, 67.5}, {150, 22.5}, {90, 22.5}, {30, 22.5}}));
            // The first move straight, in machine coordinates; the others
            // as the jog panel sends the head.
            QCOMPARE(JogCalls(g.driver),
                     (QStringList{"JogXY 30 67.5 50 0 1", "JogXY 90 67.5 50 0 2", "JogXY 150 67.5 50 0 2",
                                  "JogXY 150 22.5 50 0 2", "JogXY 90 22.5 50 0 2", "JogXY 30 22.5 50 0 2"}));
        }
        // One step per phase of each tile: move, arrived, photo, blended.
        QCOMPARE(g.dialogMaximum, 4 * tiles);
        // The exact list shows that the bar moves one step at a time without skipping or repeating
        // a value. Six tiles give 0 to 24, and the last value equals the maximum.
        QCOMPARE(g.dialogValues, Range(0, 4 * tiles));
        QCOMPARE(g.dialogText, QStringLiteral("Capturing overlay..."));
        QCOMPARE(g.dialogParent, &g.rig.window.widget);
        QCOMPARE(g.dialogMinimumWidth, 300);
        QCOMPARE(g.dialogMinimumDuration, 200);
        QVERIFY(!g.rig.panel->progress);

        // Every tile is in the composite, which is on the canvas.
        for (const Point2& t : g.driver.targets)
            QCOMPARE(g.AlphaAt(t.x, t.y), 255);
        BitmapShape* shape = g.rig.window.BackgroundCapture();
        QVERIFY(shape);
        // The trace button hands the finished capture on for tracing once, and the request is
        // cleared afterwards so that a later plain update does not trace again.
        QCOMPARE(g.rig.window.traced, QList<BitmapShape*>{shape});
        QVERIFY(!g.rig.panel->traceRequested);
        QVERIFY(!g.rig.panel->conditions[CameraControlWidget::GridCaptureRunning]);
    }

    void theSelectionIsTheArea()
    {
        GridRig g;
        // Without the selection this bed would need 10 x 9 tiles, so the three targets below show
        // that the selection took its place.
        GetAppGlobals().workspace.workAreaSize = Point2(600, 400);
        // A 180 x 45 mm rectangle from (50, 27.5): one row of three tiles.
        RectShape rect;
        rect.HalfWidth = 90;
        rect.HalfHeight = 22.5f;
        rect.SetTransform(XForm::FromTranslation(Point2(140, 50)));
        SelectionHolder selection;
        SetSelectionHolder(&selection);
        selection.SetSelection({&rect});
        g.rig.panel->on_pbUpdateOverlay_clicked();
        // The shape and the holder are locals, and a failing QCOMPARE returns from the function at
        // once. Resetting the global pointer before the first comparison keeps it from outliving
        // them.
        selection.Clear();
        SetSelectionHolder(nullptr);
        // The selection is exactly one step high, so the inset of 22.5 mm from top and bottom
        // meets at y = 50. Its width of 180 mm gives three columns, 30 mm in from each end.
        QCOMPARE(g.driver.targets, (QList<Point2>{{80, 50}, {140, 50}, {200, 50}}));
        QCOMPARE(g.rig.panel->overlay.area, QRectF(50, 27.5, 180, 45));
        // 180 x 45 mm at 16 pixels per mm.
        QCOMPARE(g.rig.panel->overlay.composite.size(), QSize(2880, 720));
    }

    void cancelInTheThirdTileKeepsTwo()
    {
        GridRig g;
        g.onPump = [&]
        {
            // The dialog exists only while a capture runs, hence the null check. Value 8 means
            // that two tiles have taken their four steps each, and the wasCanceled() test keeps
            // the hook from cancelling again while the value stays there.
            if (QProgressDialog* d = g.rig.panel->progress)
                if (d->value() == 8 && !d->wasCanceled())
                    d->cancel();
        };
        g.rig.panel->on_pbTrace_clicked();
        QCOMPARE(g.AlphaAt(30, 67.5), 255);
        QCOMPARE(g.AlphaAt(90, 67.5), 255);
        QCOMPARE(g.AlphaAt(150, 67.5), 0);
        QCOMPARE(g.AlphaAt(150, 22.5), 0);
        // A cancelled capture still puts the tiles gathered so far on the canvas, but it is not
        // traced, and the pending request is dropped.
        QVERIFY(g.rig.window.BackgroundCapture());
        QVERIFY(g.rig.window.traced.isEmpty());
        QVERIFY(!g.rig.panel->traceRequested);
        // The third tile got as far as "arrived".
        QCOMPARE(g.dialogValues.last(), 9);
        // The head was sent on to the third tile before the cancel.
        QCOMPARE(g.driver.targets.size(), 3);
    }

    void waitingForTheHead_data()
    {
        QTest::addColumn<int>("stuck");
        QTest::addColumn<Point2>("error");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("tilesDone");
        // The number of position queries expected for the tile that is not reached; 0 means the
        // count is not checked.
        QTest::addColumn<int>("stuckQueries");
        // Polls every 30 ms: 15 s are 500 queries, 5 s are 167.
        QTest::newRow("first tile not reached") << 0 << Point2() << false << true << 0 << 500;
        // The first tile gets the long wait of 15 s, later ones 5 s. 5000 / 30 = 166.7, so the
        // 167th query is the last. The tile already blended is kept.
        QTest::newRow("second tile not reached") << 1 << Point2() << false << true << 1 << 167;
        // The tolerance lies between these two rows: 0.24 mm off on both axes counts as arrived,
        // 0.26 mm on one axis does not.
        QTest::newRow("0.24 mm off") << -1 << Point2(0.24f, -0.24f) << false << true << 6 << 0;
        QTest::newRow("0.26 mm off") << -1 << Point2(0.26f, 0.0f) << false << true << 0 << 500;
        // While the driver is busy its position is not asked for, so the wait runs out after 15 s
        // with no query made.
        QTest::newRow("always busy") << -1 << Point2() << true << true << 0 << 0;
        QTest::newRow("not connected") << -1 << Point2() << false << false << 0 << 0;
    }
    void waitingForTheHead()
    {
        QFETCH(int, stuck);
        QFETCH(Point2, error);
        QFETCH(bool, busy);
        QFETCH(bool, connected);
        QFETCH(int, tilesDone);
        QFETCH(int, stuckQueries);
        GridRig g;
        g.driver.stuckAtJog = stuck;
        g.driver.error = error;
        g.driver.busy = busy;
        g.driver.connected = connected;
        g.driver.travelQueries = 3;
        // Time comes from the rig's scripted clock, so the long waits pass without holding up the
        // test and can be compared to the millisecond.
        const qint64 start = g.now;
        g.rig.panel->on_pbUpdateOverlay_clicked();

        // The tiles blended before the capture ended.
        const QList<Point2> all{{30, 67.5}, {90, 67.5}, {150, 67.5}, {150, 22.5}, {90, 22.5}, {30, 22.5}};
        // Centres lie 60 mm apart along a row and 45 mm between rows. A view of 80 x 60 reaches 40
        // and 30 mm from its own centre, so a blended tile does not cover its neighbour's centre
        // and each one can be judged alone.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(g.AlphaAt(all[i].x, all[i].y), i < tilesDone ? 255 : 0);
        if (stuckQueries > 0)
            QCOMPARE(g.driver.QueriesFor(stuck >= 0 ? stuck : 0), stuckQueries);
        // The total is exact only where the first tile fails. With the second tile stuck, the time
        // spent reaching the first one is added, so that row relies on its query count.
        if (stuck == 0 || error.x > 0.25f || busy)
            QCOMPARE(g.now - start, qint64(15000));
        if (busy || !connected)
            QVERIFY(g.driver.queries.isEmpty());
        // A missing connection is noticed at once, without waiting at all.
        if (!connected)
            QCOMPARE(g.now, start);
        // Whatever was gathered is on the canvas.
        QVERIFY(g.rig.window.BackgroundCapture());
        QVERIFY(!g.rig.panel->progress);
    }

    void zMoveToTheCameraHeight_data()
    {
        QTest::addColumn<bool>("supportsZ");
        QTest::addColumn<bool>("enableZ");
        QTest::addColumn<bool>("relativeZOnly");
        QTest::addColumn<bool>("materialAndSupport");
        QTest::addColumn<QString>("first");
        // The height is the sum of the start height, the material height and the support height:
        // 12.5 + 3 + 20 = 35.5.
        QTest::newRow("Z with both heights")
            << true << true << false << true << "JogXYZ 30 67.5 35.5 50 5 0 1";
        // A driver that reports neither height gets the start height alone.
        QTest::newRow("Z without height support")
            << true << true << false << false << "JogXYZ 30 67.5 12.5 50 5 0 1";
        QTest::newRow("relative Z only") << true << true << true << true << "JogXY 30 67.5 50 0 1";
        QTest::newRow("Z off") << true << false << false << true << "JogXY 30 67.5 50 0 1";
        QTest::newRow("driver without Z") << false << true << false << true << "JogXY 30 67.5 50 0 1";
    }
    void zMoveToTheCameraHeight()
    {
        QFETCH(bool, supportsZ);
        QFETCH(bool, enableZ);
        QFETCH(bool, relativeZOnly);
        QFETCH(bool, materialAndSupport);
        QFETCH(QString, first);
        GridRig g;
        Project project;
        project.materialHeight = 3.0f;
        SetCurrentProject(&project);
        g.driver.supportsZ = supportsZ;
        g.driver.materialHeight = materialAndSupport;
        g.driver.supportHeight = materialAndSupport;
        g.rig.device.settings.insert("EnableZ", enableZ);
        g.rig.device.settings.insert("RelativeZOnly", relativeZOnly);
        g.rig.device.settings.insert("cameraHeadZStart", 12.5);
        g.rig.device.settings.insert("SupportHeight", 20.0);
        g.rig.panel->on_pbUpdateOverlay_clicked();
        // The project is a local, so the global pointer is reset before a failing check can leave
        // the function.
        SetCurrentProject(nullptr);
        const QStringList jogs = JogCalls(g.driver);
        QVERIFY(!jogs.isEmpty());
        QCOMPARE(jogs.first(), first);
        QCOMPARE(jogs.size(), 6);
        // Z travels with the first move alone; the remaining five tiles are reached at that height
        // with plain XY moves.
        for (int i = 1; i < jogs.size(); ++i)
            QVERIFY(jogs[i].startsWith(QStringLiteral("JogXY ")));
        // The panel's flag ignores the relative setting: in the "relative Z only" row it is true
        // although no Z move is sent.
        QCOMPARE(g.rig.panel->enableZ, supportsZ && enableZ);
    }

    // An empty status means that no message is expected and that the options tab at index 2 stays
    // hidden; otherwise the label has to contain the text.
    void capturesRefused_data()
    {
        QTest::addColumn<QString>("why");
        QTest::addColumn<bool>("oldKept");
        QTest::addColumn<QString>("status");
        QTest::newRow("no driver") << "driver" << true << "";
        QTest::newRow("no alignment")
            << "alignment" << true << "Use the 'Camera Alignment Wizard' to compute the projection first";
        QTest::newRow("10 001 tiles") << "tiles" << true << "10000";
        // An empty area is the one case here that also removes the previous capture. The other
        // refusals leave it on the canvas.
        QTest::newRow("empty area") << "area" << false << "";
    }
    void capturesRefused()
    {
        QFETCH(QString, why);
        QFETCH(bool, oldKept);
        QFETCH(QString, status);
        GridRig g;
        auto* old = new BitmapShape;
        QVERIFY(g.rig.window.SetBackgroundCapture(old));
        if (why == QLatin1String("driver"))
            SetCurrentProtocol(nullptr);
        if (why == QLatin1String("alignment"))
        {
            g.rig.device.settings.remove("inversePerspective");
            // The settings have to be loaded again, so that the panel takes notice of the removed
            // entry.
            g.rig.panel->LoadCameraSettings();
        }
        if (why == QLatin1String("tiles"))
            GetAppGlobals().workspace.workAreaSize = Point2(4350, 6142.5); // 73 x 137 tiles
        if (why == QLatin1String("area"))
            GetAppGlobals().workspace.workAreaSize = Point2(0, 0);
        g.rig.panel->on_pbUpdateOverlay_clicked();
        if (oldKept)
            QCOMPARE(g.rig.window.BackgroundCapture(), old);
        else
            QVERIFY(!g.rig.window.BackgroundCapture());
        // A refusal has to come before the head is moved and must leave no progress dialog behind.
        QVERIFY(g.driver.targets.isEmpty());
        QVERIFY(!g.watched);
        QVERIFY(!g.rig.panel->progress);
        const QString shown = g.rig.Ui().lblStatus->text();
        if (status.isEmpty())
            QVERIFY(!g.rig.Ui().twCameraOptions->isTabVisible(2));
        else
            QVERIFY2(shown.contains(status), qPrintable(shown));
    }
};

QTEST_MAIN(TestHeadCameraGrid)
#include "tst_headcameragrid.moc"
