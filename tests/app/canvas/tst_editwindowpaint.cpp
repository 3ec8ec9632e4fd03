// The canvas frame read back from grab(): background, grid shades and fine
// lines, the centre cross, the origin square under mirroring, markers a
// galvo driver hides, the camera capture under or over the grid, and the
// print-and-cut rings.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/geometry/PrintAndCutTargets.h"
#include "support/CanvasFixtures.h"
#include "support/RecordingProtocol.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
class GalvoProtocol : public RecordingProtocol
{
public:
    bool IsGalvo() override { return true; }
};

// The grey of the darkest pixel within one pixel of `at` (lines are darker
// than the background in these views; aliased lines may fall either side
// of a pixel edge).
int DarkestNear(const QImage& frame, QPoint at)
{
    int darkest = 255;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            darkest = std::min(darkest, qRed(frame.pixel(at + QPoint(dx, dy))));
    return darkest;
}

// Pixels of the label colour (112, 64, 64) blended with the background.
int LabelPixels(const QImage& frame, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
        {
            const QColor c = frame.pixelColor(x, y);
            n += c.red() < 230 && c.red() - c.green() > 15 && std::abs(c.green() - c.blue()) < 8 ? 1 : 0;
        }
    return n;
}

bool Near(const QColor& c, int r, int g, int b, int tolerance = 3)
{
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
           std::abs(c.blue() - b) <= tolerance;
}

QString Name(const QColor& c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// A picture of one colour covering the 400 x 400 mm bed: 1 pixel per mm.
std::unique_ptr<BitmapShape> BedCapture(const QColor& colour)
{
    QImage image(400, 400, QImage::Format_ARGB32);
    image.fill(colour);
    image.setDotsPerMeterX(1000);
    image.setDotsPerMeterY(1000);
    auto capture = std::make_unique<BitmapShape>();
    capture->SetImage(image, false, true, true);
    capture->SetTransform(XForm::FromTranslation(Point2(200, 200)));
    return capture;
}
} // namespace

class TestEditWindowPaint : public QObject
{
    Q_OBJECT

private slots:
    void backgroundFollowsTheTheme()
    {
        CanvasRig rig;
        QCOMPARE(rig.Frame().pixelColor(150, 150), QColor(248, 248, 248));
        QCOMPARE(rig.canvas->BackgroundGrey(), 248);
        rig.prefs.DarkBackground = true;
        QCOMPARE(rig.Frame().pixelColor(150, 150), QColor(72, 72, 72));
        QCOMPARE(rig.canvas->BackgroundGrey(), 72);
    }

    // The zoom and spacing give the on-screen pitch p of a grid step:
    // p = spacing x 1.25 x zoom. The probes look at world x = 200 (a main
    // line), at a fine line's place and halfway between two fine lines, at
    // y = 204.5 (no horizontal line of either kind).
    void gridShades_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("shade");
        QTest::addColumn<float>("spacing");
        QTest::addColumn<float>("zoom");
        QTest::addColumn<float>("fineX");
        QTest::addColumn<float>("betweenX");
        QTest::addColumn<int>("mainGrey");
        QTest::addColumn<int>("fineGrey"); // the background grey when none
        QTest::newRow("light") << false << 224 << 10.0f << 1.0f << 203.0f << 205.0f << 224 << 248;
        QTest::newRow("dark") << true << 224 << 10.0f << 1.0f << 203.0f << 205.0f << 56 << 72;
        QTest::newRow("light at 80 px") << false << 224 << 8.0f << 8.0f << 200.8f << 201.2f << 224 << 248;
        QTest::newRow("light at 120 px") << false << 224 << 10.0f << 9.6f << 203.0f << 203.5f << 224 << 242;
        QTest::newRow("light at 180 px") << false << 224 << 10.0f << 14.4f << 203.0f << 203.5f << 224 << 236;
        QTest::newRow("dark at 180 px") << true << 224 << 10.0f << 14.4f << 203.0f << 203.5f << 56 << 64;
        QTest::newRow("light, shade 200, at 240 px")
            << false << 200 << 10.0f << 19.2f << 203.0f << 203.5f << 200 << 224;
    }
    void gridShades()
    {
        QFETCH(bool, dark);
        QFETCH(int, shade);
        QFETCH(float, spacing);
        QFETCH(float, zoom);
        QFETCH(float, fineX);
        QFETCH(float, betweenX);
        QFETCH(int, mainGrey);
        QFETCH(int, fineGrey);
        CanvasRig rig;
        rig.prefs.DarkBackground = dark;
        rig.prefs.GridShade = shade;
        rig.prefs.GridSpacing = spacing;
        rig.prefs.Antialiasing = false;
        rig.canvas->SetView(zoom, Point2(199.0f, 204.5f));
        const QImage frame = rig.Frame();
        const Point2 main = rig.canvas->MapToScreen(Point2(200, 204.5f));
        const Point2 fine = rig.canvas->MapToScreen(Point2(fineX, 204.5f));
        const Point2 between = rig.canvas->MapToScreen(Point2(betweenX, 204.5f));
        const int background = dark ? 72 : 248;
        QCOMPARE(DarkestNear(frame, QPoint(int(main.x), int(main.y))), mainGrey);
        QCOMPARE(DarkestNear(frame, QPoint(int(fine.x), int(fine.y))), fineGrey);
        QCOMPARE(qRed(frame.pixel(int(between.x), int(between.y))), background);
    }

    void noGridAndNoCross()
    {
        CanvasRig rig;
        rig.prefs.GridShade = 255;
        rig.prefs.ShowCenterCross = false;
        QImage frame = rig.Frame();
        // The main line at x = 20 mm and the cross at x = 200 mm.
        QCOMPARE(DarkestNear(frame, QPoint(275, 305)), 248);
        for (int y = 60; y < 440; ++y)
            QCOMPARE(qRed(frame.pixel(500, y)), 248);

        // With the cross: dashes 5 on, 5 off on x = 200 mm, no grid.
        rig.prefs.ShowCenterCross = true;
        frame = rig.Frame();
        QCOMPARE(DarkestNear(frame, QPoint(275, 305)), 248);
        int dark = 0;
        int light = 0;
        for (int y = 100; y < 400; ++y)
        {
            const int grey = std::min({qRed(frame.pixel(499, y)), qRed(frame.pixel(500, y)), qRed(frame.pixel(501, y))});
            dark += grey < 40 ? 1 : 0;
            light += grey == 248 ? 1 : 0;
        }
        QVERIFY2(dark > 120 && light > 120, qPrintable(QStringLiteral("%1 dark, %2 light").arg(dark).arg(light)));
    }

    void originSquareLiesTowardsPositiveAxes_data()
    {
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<QPoint>("inside");  // from the origin's pixel
        QTest::addColumn<QPoint>("outside");
        QTest::newRow("plain") << false << false << QPoint(3, -3) << QPoint(-3, -3);
        QTest::newRow("X-mirror") << true << false << QPoint(-3, -3) << QPoint(3, -3);
        QTest::newRow("Y-mirror") << false << true << QPoint(3, 3) << QPoint(3, -3);
    }
    void originSquareLiesTowardsPositiveAxes()
    {
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(QPoint, inside);
        QFETCH(QPoint, outside);
        CanvasRig rig;
        rig.prefs.DeviceMirrorX = mirrorX;
        rig.prefs.DeviceMirrorY = mirrorY;
        // The job origin marker away from the origin: the bed's top right.
        rig.host.startFrom = 0;
        rig.canvas->SetView(1.0f, Point2(160, 160));
        const Point2 o = rig.canvas->MapToScreen(Point2(0, 0));
        const QPoint origin(int(std::lround(o.x)), int(std::lround(o.y)));
        const QImage frame = rig.Frame();
        QCOMPARE(frame.pixelColor(origin + inside), QColor(192, 0, 0));
        QVERIFY(frame.pixelColor(origin + outside) != QColor(192, 0, 0));
    }

    void galvoHidesTheMarkersButNotTheLabels()
    {
        CanvasRig rig;
        rig.canvas->SetView(1.0f, Point2(160, 160));
        rig.canvas->SetShowLaserPosition(true);
        rig.canvas->SetLaserPosition(Point2(64, 64)); // at (380, 370)
        // Origin at (300, 450); "X" to its right, "Y" above it.
        const QRect xLabel(322, 446, 16, 18);
        const QRect yLabel(288, 410, 14, 18);
        RecordingProtocol gantry;
        SetCurrentProtocol(&gantry);
        QImage frame = rig.Frame();
        // Beside the job origin marker, which covers the origin itself.
        QCOMPARE(frame.pixelColor(305, 445), QColor(192, 0, 0));
        QVERIFY2(Near(frame.pixelColor(380, 370), 188, 124, 124, 4), qPrintable(Name(frame.pixelColor(380, 370))));
        // The job origin stands on the world origin (start-from mode 2).
        QVERIFY2(Near(frame.pixelColor(297, 447), 124, 220, 124, 4), qPrintable(Name(frame.pixelColor(297, 447))));
        const int xPixels = LabelPixels(frame, xLabel);
        const int yPixels = LabelPixels(frame, yLabel);
        QVERIFY(xPixels > 5 && yPixels > 5);

        GalvoProtocol galvo;
        SetCurrentProtocol(&galvo);
        frame = rig.Frame();
        QCOMPARE(frame.pixelColor(305, 445), QColor(248, 248, 248));
        QCOMPARE(frame.pixelColor(380, 370), QColor(248, 248, 248));
        QCOMPARE(frame.pixelColor(297, 447), QColor(248, 248, 248));
        QCOMPARE(LabelPixels(frame, xLabel), xPixels);
        QCOMPARE(LabelPixels(frame, yLabel), yPixels);
        SetCurrentProtocol(nullptr);
    }

    void jobOriginFollowsTheJobBounds()
    {
        CanvasRig rig;
        rig.canvas->SetView(1.0f, Point2(160, 160));
        rig.host.startFrom = 0;
        rig.host.hasJobBounds = true;
        rig.host.jobBounds = Rect2(40, 40, 40, 40);
        rig.prefs.AlignH = 2; // right
        rig.prefs.AlignV = 0; // top
        const QImage frame = rig.Frame();
        QCOMPARE(rig.host.jobBoundsCalls.value(0), QStringLiteral("1 0"));
        // (80, 80) mm is (400, 350).
        QVERIFY2(Near(frame.pixelColor(402, 352), 124, 220, 124, 4), qPrintable(Name(frame.pixelColor(402, 352))));
        QVERIFY(!Near(frame.pixelColor(297, 447), 124, 220, 124, 20));
    }

    void captureUnderOrOverTheGrid()
    {
        CanvasRig rig;
        rig.prefs.Antialiasing = false;
        auto capture = BedCapture(QColor(0, 0, 255));
        BitmapShape* held = capture.get();
        QVERIFY(rig.canvas->SetBackgroundCapture(capture.release()));
        QCOMPARE(rig.host.saveCaptureEnabled, QList<bool>{true});
        QCOMPARE(rig.canvas->BackgroundCapture(), held);
        // A second capture while one is held stays with the caller.
        auto second = BedCapture(Qt::red);
        QVERIFY(!rig.canvas->SetBackgroundCapture(second.get()));

        // Opacity 1: the capture first, the grid over it at alpha 32:
        // 224 x 32/255 over blue.
        rig.canvas->SetBackgroundCaptureOpacity(1.0f);
        QImage frame = rig.Frame();
        int lineRed = 0;
        for (int dx = -1; dx <= 1; ++dx)
            lineRed = std::max(lineRed, qRed(frame.pixel(275 + dx, 305)));
        QVERIFY2(std::abs(lineRed - 28) <= 2, qPrintable(QString::number(lineRed)));
        QVERIFY2(Near(frame.pixelColor(280, 305), 0, 0, 255, 1), qPrintable(Name(frame.pixelColor(280, 305))));

        // Half: the capture blends over the grid.
        rig.canvas->SetBackgroundCaptureOpacity(0.5f);
        frame = rig.Frame();
        QVERIFY2(Near(frame.pixelColor(280, 305), 124, 124, 251, 2), qPrintable(Name(frame.pixelColor(280, 305))));
        QVERIFY2(std::abs(DarkestNear(frame, QPoint(275, 305)) - 112) <= 2,
                 qPrintable(QString::number(DarkestNear(frame, QPoint(275, 305)))));

        // Hidden.
        rig.canvas->SetBackgroundCaptureOpacity(0.0f);
        frame = rig.Frame();
        QCOMPARE(frame.pixelColor(280, 305), QColor(248, 248, 248));

        rig.canvas->ClearBackgroundCapture();
        QCOMPARE(rig.canvas->BackgroundCapture(), nullptr);
        QCOMPARE(rig.host.saveCaptureEnabled, (QList<bool>{true, false}));
    }

    void printAndCutRingsNeedBothTargets()
    {
        CanvasRig rig;
        PrintAndCutTargets& targets = GetPrintAndCutTargets();
        targets.first = PrintAndCutTarget{nullptr, Rect2(90, 190, 20, 20), Point2(100, 200), true, Point2()};
        targets.second = PrintAndCutTarget{nullptr, Rect2(290, 190, 20, 20), Point2(300, 200), false, Point2()};
        targets.alignScaled = true;
        auto countColour = [](const QImage& frame, const QColor& colour)
        {
            int n = 0;
            for (int y = 0; y < frame.height(); y += 1)
                for (int x = 0; x < frame.width(); x += 1)
                    n += Near(frame.pixelColor(x, y), colour.red(), colour.green(), colour.blue(), 30) ? 1 : 0;
            return n;
        };
        QImage frame = rig.Frame();
        QVERIFY(countColour(frame, Qt::red) > 50);
        QCOMPARE(countColour(frame, Qt::green), 0);
        targets.second.valid = true;
        frame = rig.Frame();
        QVERIFY(countColour(frame, Qt::blue) > 50);
        QVERIFY(countColour(frame, Qt::green) > 50);
        QCOMPARE(countColour(frame, Qt::cyan), 0);
        targets = PrintAndCutTargets();
    }

    void fullSpanCursorFollowsTheReadout()
    {
        CanvasRig rig;
        rig.prefs.ShowFullSpanCursor = true;
        rig.prefs.GridShade = 255;
        rig.prefs.Antialiasing = false;
        rig.canvas->ShowCoordinates(Point2(100, 300)); // at (375, 125)
        const QImage frame = rig.Frame();
        int grey = 0;
        for (int x = 100; x < 900; ++x)
            for (int y = 124; y <= 126; ++y)
                grey += Near(frame.pixelColor(x, y), 128, 128, 128, 2) ? 1 : 0;
        QVERIFY2(grey > 300, qPrintable(QString::number(grey)));
    }
};

QTEST_MAIN(TestEditWindowPaint)
#include "tst_editwindowpaint.moc"
