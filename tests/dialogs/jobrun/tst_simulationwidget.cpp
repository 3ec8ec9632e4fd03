// The simulation view: time format, colour blend and step count, wheel zoom
// and panning, what an empty plan shows, and the saved image checked pixel
// for pixel against a renderer written in Python from the drawing rules,
// fed with the segments of an independent playback of the same plan.

#include "dialogs/jobrun/SimulationWidget.h"

#include "CoreGui/document/RectShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/services/CoreServices.h"

#include "support/JobRunFakes.h"
#include "support/PlanFixtures.h"
#include "support/Python.h"
#include "support/WindowTesting.h"

#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Reads the segment dump on standard input and writes a PAM image; the
// first line names the file. The rules are the view's: fit, transform,
// colours, pens, traversals and the partial last segment.
const char kRenderer[] = R"PY(
import sys, math
lines = sys.stdin.read().split("\n")
out = lines[0].strip()
W, H, invert, shade, trav = [int(v) for v in lines[1].split()]
bx, by, bw, bh, zoom, mx, my = [float(v) for v in lines[2].split()]
vw, vh = (bw, bh) if (bw != 0 or bh != 0) else (100.0, 100.0)
cx, cy = (bx + bw / 2, by + bh / 2) if (bw != 0 or bh != 0) else (50.0, 50.0)
s = min(W / vw, H / vh) * zoom
sx = -s if mx else s
sy = s if my else -s
def map_point(x, y):
    return (W / 2 + sx * (x - cx), H / 2 + sy * (y - cy))
bg = (0, 0, 0) if invert else (255, 255, 255)
img = [[list(bg) + [255] for _ in range(W)] for _ in range(H)]
def mul(c, a):
    t = c * a
    return (t + (t >> 8) + 0x80) >> 8
def plot(ix, iy, colour):
    if 0 <= ix < W and 0 <= iy < H:
        r, g, b, a = colour
        if a == 255:
            img[iy][ix] = [r, g, b, 255]
        else:
            pr, pg, pb = mul(r, a), mul(g, a), mul(b, a)
            d = img[iy][ix]
            inv = 255 - a
            img[iy][ix] = [pr + mul(d[0], inv), pg + mul(d[1], inv), pb + mul(d[2], inv), a + mul(d[3], inv)]
def line(p, q, colour):
    x0, y0 = math.floor(p[0]), math.floor(p[1])
    x1, y1 = math.floor(q[0]), math.floor(q[1])
    n = max(abs(x1 - x0), abs(y1 - y0))
    for i in range(n + 1):
        t = i / n if n else 0
        plot(round(x0 + (x1 - x0) * t), round(y0 + (y1 - y0) * t), colour)
cut = (255, 255, 255, 255) if invert else (0, 0, 0, 255)
pen = cut
last_grey = -1
move = (255, 0, 0, 64)
for row in lines[3:]:
    f = row.split()
    if not f:
        continue
    x0, y0, x1, y1, power, fraction = [float(v) for v in f[1:7]]
    if f[0] == "P":
        if fraction <= 0:
            continue
        x1 = x0 + (x1 - x0) * fraction
        y1 = y0 + (y1 - y0) * fraction
    a, b = map_point(x0, y0), map_point(x1, y1)
    if power >= 0:
        if shade:
            g = max(0, min(255, int(power * 255)))
            if g != last_grey:
                level = g if invert else 255 - g
                pen = (level, level, level, 255)
                last_grey = g
        line(a, b, pen)
    elif trav:
        line(a, b, move)
with open(out, "wb") as fh:
    fh.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (W, H))
    fh.write(bytes(v for r in img for px in r for v in px))
)PY";

// A job whose every vertex maps onto a pixel centre of a 250 x 250 view,
// and whose moves, travels included, run along an axis or at 45 degrees:
// the bounds 0.25 .. 115.25 mm (held by a rectangle the simulation leaves
// out) fit at 2 px/mm, so a whole millimetre lands on x + 0.5.
struct Job
{
    // Declared before the plan and so destroyed after it: the shapes in the plan refer to these
    // layers by plain pointer.
    std::vector<std::unique_ptr<CutSetting>> layers;
    CutBuilder plan;

    Job()
    {
        for (int power : {100, 50})
        {
            // The size is read before the layer is added, so the layers are numbered 0 (100 %
            // power) and 1 (50 % power).
            layers.push_back(MakeLayer(qint32(layers.size())));
            layers.back()->SubLayers().first().maxPower = float(power);
            layers.back()->SubLayers().first().speed = 40.0f;
        }
        auto* frame = new RectShape;
        // Half sizes of 57.5 give 115 mm each way, and 250 / 115 * 0.92 = 2 px/mm. With the centre
        // 57.75 at pixel 125, x = 10 mm lands on 125 + 2 * (10 - 57.75) = 29.5. Another size or
        // centre would move vertices off the pixel centres and make the exact comparison depend on
        // rounding.
        frame->HalfWidth = 57.5f;
        frame->HalfHeight = 57.5f;
        frame->Translate(Point2(57.75f, 57.75f));
        plan.output.append(frame);
        // The path ends at (30, 70) and the next begins at (80, 20): 50 mm along both axes, so the
        // travel runs at 45 degrees. The one from (100, 90) to (50, 40) does too; keep this when
        // changing a vertex.
        plan.output.append(MakePowerPolyline({Point2(10, 10), Point2(60, 10), Point2(60, 40), Point2(30, 70)},
                                             1.0f, layers[0].get()));
        plan.output.append(MakePowerPolyline({Point2(80, 20), Point2(100, 20), Point2(100, 90)}, 0.6f,
                                             layers[1].get()));
        plan.output.append(MakePowerPolyline({Point2(50, 40), Point2(20, 40)}, 1.0f, layers[1].get()));
    }
};

// The segments of a playback of the plan's paths to `step`, one line each.
QByteArray DumpSegments(CutBuilder& plan, const Point2& start, qint32 step)
{
    // A simulator of its own, separate from the view's, so a mistake in how the view steps through
    // its segments is not repeated in the expected picture.
    MotionSimulator sim;
    // Takes paths only, which leaves out the frame rectangle; it sets the bounds of the view but
    // has no motion.
    for (Shape* s : std::as_const(plan.output))
        if (s->GetType() == ShapeType_Path)
            sim.job.append({static_cast<PathShape*>(s), s->layer});
    sim.LoadDeviceSettings(GetCurrentDevice());
    // The start point has to be in place before Run(), because the first travel begins there.
    sim.jobStart = start;
    sim.Run();
    // Run() works through the whole job; the reset afterwards takes playback back to the
    // beginning, and only then is the stop time set, at 200 steps a second.
    sim.Reset(false);
    sim.playbackTime = double(step) / 200.0;
    QByteArray dump;
    Point2 a;
    Point2 b;
    float power = 0.0f;
    float fraction = 0.0f;
    for (;;)
    {
        // Hands out one segment per call. The false result belongs to the segment in which the
        // time runs out: it is still written, as "P" with the fraction reached, and then the loop
        // ends.
        const bool whole = sim.StepTo(a, b, power, fraction);
        // Nine significant digits are enough to give a float back exactly, so the text does not
        // shift a vertex across a pixel border.
        dump += QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                    .arg(whole ? "S" : "P")
                    .arg(double(a.x), 0, 'g', 9)
                    .arg(double(a.y), 0, 'g', 9)
                    .arg(double(b.x), 0, 'g', 9)
                    .arg(double(b.y), 0, 'g', 9)
                    .arg(double(power), 0, 'g', 9)
                    .arg(double(fraction), 0, 'g', 9)
                    .toLatin1();
        if (!whole)
            break;
    }
    return dump;
}

QImage Render(SimulationWidget& view)
{
    // Filled with transparent first, so the image holds only what this one paint produced, without
    // leftovers from uninitialised memory.
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image);
    return image;
}

int CountColour(const QImage& image, const QColor& colour, int tolerance = 0)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            // Each channel may differ by up to the tolerance; alpha is not compared.
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) <= tolerance && qAbs(c.green() - colour.green()) <= tolerance &&
                qAbs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

// The leftmost column holding a pixel of the colour.
int Leftmost(const QImage& image, const QColor& colour)
{
    // The column is the outer loop, so the first hit is the leftmost one whatever its row. Returns
    // -1 when the colour does not occur.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                return x;
    return -1;
}
} // namespace

class TestSimulationWidget : public QObject
{
    Q_OBJECT

    std::unique_ptr<RunPrefs> run;

private slots:
    void init()
    {
        run = std::make_unique<RunPrefs>();
        // Smoothed edges would mix colours, and both the pixel comparison and the search for an
        // exact colour need unmixed ones.
        run->prefs.Antialiasing = false;
        // The workspace is shared by the process; the 50 mm bed is what
        // emptyPlanShowsBackgroundBedAndHead() computes its pixels from.
        GetAppGlobals().workspace.bedSize = Point2(50, 50);
    }
    void cleanup() { run.reset(); }

    void formatPreviewTime_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // 3661 = 3600 + 60 + 1. Minutes are padded to two digits only behind an hour part, while
        // seconds are padded in both forms; fractions are cut off, not rounded.
        QTest::newRow("an hour, a minute, a second") << 3661.0 << "1:01:01";
        QTest::newRow("61.5 s") << 61.5 << "1:01";
        QTest::newRow("59.9 s is not rounded up") << 59.9 << "0:59";
        QTest::newRow("nothing") << 0.0 << "0:00";
        QTest::newRow("ten hours") << 36000.0 << "10:00:00";
    }
    void formatPreviewTime()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(FormatPreviewTime(seconds), text);
    }

    void blendColors()
    {
        // The third argument is the weight of the second colour out of 255: 255 * 128 / 255 = 128.
        // The two calls below use the ends of the range, where one colour must come back
        // unchanged, its alpha included.
        QCOMPARE(BlendColors(QColor(0, 0, 0), QColor(255, 255, 255), 128), QColor(128, 128, 128, 255));
        QCOMPARE(BlendColors(QColor(10, 20, 30, 40), QColor(200, 100, 0, 255), 0), QColor(10, 20, 30, 40));
        QCOMPARE(BlendColors(QColor(10, 20, 30, 40), QColor(200, 100, 0, 255), 255), QColor(200, 100, 0, 255));
    }

    void stepCount_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("steps");
        // 10 s x 200 steps a second = 2000, plus one more step. The same extra step makes an empty
        // job count as 1, never 0.
        QTest::newRow("10 s") << 10.0 << 2001;
        // 0.0025 s x 200 = 0.5, rounded to 1, plus 1.
        QTest::newRow("half a step rounds up") << 0.0025 << 2;
        QTest::newRow("empty job") << 0.0 << 1;
        // Neither this value nor infinity can be converted to an integer, so both have to be
        // caught beforehand and count as an empty job.
        QTest::newRow("not a number") << std::nan("") << 1;
        QTest::newRow("infinite") << HUGE_VAL << 1;
        // One below the largest 32-bit integer. The limit has to apply while the value is still a
        // double, as converting one that is out of range is undefined.
        QTest::newRow("beyond the slider's range") << 1e300 << 2147483646;
        QTest::newRow("negative") << -5.0 << 1;
    }
    void stepCount()
    {
        QFETCH(double, total);
        QFETCH(int, steps);
        QCOMPARE(SimulationWidget::StepCountOf(total), steps);
    }

    void wheelSteps_data()
    {
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<double>("factor");
        // A zoom step needs 40 units of wheel movement and multiplies by the cube root of 1 /
        // 0.85. Two events of 20 make one step only if the remainder is carried over.
        QTest::newRow("20 and 20 make one step") << QList<int>{20, 20} << std::pow(1.0 / 0.85, 1.0 / 3.0);
        QTest::newRow("20 alone makes none") << QList<int>{20} << 1.0;
        // 120 units, one notch of a common mouse wheel, are three steps, and three cube roots
        // multiply up to 1 / 0.85 again.
        QTest::newRow("120 makes three") << QList<int>{120} << 1.0 / 0.85;
        QTest::newRow("-120 zooms out") << QList<int>{-120} << 0.85;
    }
    void wheelSteps()
    {
        QFETCH(QList<int>, deltas);
        QFETCH(double, factor);
        SimulationWidget view;
        view.resize(200, 200);
        const float before = view.Zoom();
        // All deltas go to the same view, since the remainder under test lives in the view between
        // events.
        for (int d : deltas)
        {
            QWheelEvent e(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, d), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&view, &e);
        }
        QVERIFY(qAbs(double(view.Zoom()) / double(before) - factor) < 1e-5);
    }

    void zoomStaysWithinItsLimits()
    {
        SimulationWidget view;
        view.resize(200, 200);
        for (int i = 0; i < 200; ++i)
        {
            // 1200 units are 30 steps, a factor of about 5 per event, so 200 of them go far past
            // the limit and the zoom has to be held there.
            QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 1200), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&view, &e);
        }
        QCOMPARE(view.Zoom(), SimulationWidget::MaxZoom);
        // ZoomBy() must hold to the same limits when called directly, downwards here and upwards
        // after it.
        view.ZoomBy(1e-9f);
        QCOMPARE(view.Zoom(), SimulationWidget::MinZoom);
        view.ZoomBy(1e12f);
        QCOMPARE(view.Zoom(), SimulationWidget::MaxZoom);
    }

    void wheelKeepsThePointUnderTheCursor()
    {
        Job job;
        SimulationWidget view;
        view.resize(250, 250);
        view.SetJob(&job.plan, Point2(), true);
        // Nothing has been painted yet, so the transform is brought up to date by hand before it
        // is read.
        view.UpdateTransform();
        // Off the centre on purpose: zooming about the middle of the view would keep (125, 125) in
        // place but move this point.
        const QPointF cursor(40, 60);
        const QPointF before = view.ViewTransform().inverted().map(cursor);
        QWheelEvent e(cursor, cursor, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(&view, &e);
        // Maps the same pixel back to millimetres with the new transform; the drawing point found
        // there may move by less than 0.001 mm.
        const QPointF after = view.ViewTransform().inverted().map(cursor);
        QVERIFY(qAbs(after.x() - before.x()) < 1e-3);
        QVERIFY(qAbs(after.y() - before.y()) < 1e-3);
    }

    void emptyPlanShowsBackgroundBedAndHead()
    {
        CutBuilder plan;
        SimulationWidget view;
        view.resize(200, 200);
        view.SetJob(&plan, Point2(25, 25), true);
        // A single step even with nothing to play, so the slider still has a valid position.
        QCOMPARE(view.StepCount(), 1);
        // Without bounds the view falls back to an area of 100 x 100 mm, whose centre is (50, 50),
        // not to the bed or the start point.
        QCOMPARE(view.ViewCentre(), Point2(50, 50));
        const QImage image = Render(view);
        const Core_Theme& theme = GetCoreServices().theme;
        const QColor background = theme.GetLayerColor(48);
        QCOMPARE(image.pixelColor(150, 20), background);
        // 100 x 100 mm fitted at 0.92: 1.84 px/mm about the centre; the
        // 50 mm bed spans x 8 .. 100 and y 100 .. 192, its outline in the
        // props colour over the background.
        const QColor bed = image.pixelColor(8, 150);
        // Pixel (8, 150) lies on the bed's left edge: 100 + 1.84 * (0 - 50) = 8. Only a difference
        // from the background and a green part no weaker than the red are asked for.
        QVERIFY2(bed != background, qPrintable(bed.name()));
        QVERIFY(bed.green() >= bed.red());
        // Inside the bed but off the cross, so the bed is drawn as an outline and not filled.
        QCOMPARE(image.pixelColor(50, 150), background);
        // The head cross at the start point (25, 25): (54, 146).
        const QColor head = theme.GetLayerColor(57);
        // x = 100 + 1.84 * (25 - 50) = 54 and y = 100 + 1.84 * 25 = 146. The arms must reach 5
        // pixels to the right and upwards and end before 12.
        QCOMPARE(image.pixelColor(54 + 5, 146), head);
        QCOMPARE(image.pixelColor(54, 146 - 5), head);
        QCOMPARE(image.pixelColor(54 + 12, 146), background);
    }

    void dragMovesTheDrawingWithTheMouse_data()
    {
        QTest::addColumn<bool>("mirrorX");
        QTest::newRow("plain") << false;
        QTest::newRow("X mirrored") << true;
    }
    void dragMovesTheDrawingWithTheMouse()
    {
        QFETCH(bool, mirrorX);
        // Set on the device before the job is handed over, so the view takes the mirrored axis
        // from there.
        run->device.mirrorX = mirrorX;
        Job job;
        SimulationWidget view;
        view.resize(250, 250);
        view.SetJob(&job.plan, Point2(0, 0), true);
        // With the travels gone, what is measured is the cut alone.
        view.SetShowTraversals(false);
        const QColor cut = GetCoreServices().theme.GetLayerColor(59);
        const int before = Leftmost(Render(view), cut);
        // Leftmost() gives -1 when no cut was drawn, and the difference below would then mean
        // nothing.
        QVERIFY(before >= 0);
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        // Built by hand so that the event states the left button as held, which tells a drag from
        // a plain move.
        QMouseEvent move(QEvent::MouseMove, QPointF(130, 100), QPointF(130, 100), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(130, 100));
        const int after = Leftmost(Render(view), cut);
        // The mouse goes from x = 100 to 130, so the picture must move 30 pixels to the right,
        // give or take one. With X mirrored the offset in millimetres has the opposite sign, but
        // the result on screen is the same.
        QVERIFY2(qAbs(after - before - 30) <= 1, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    }

    void savedImageMatchesTheIndependentRenderer_data()
    {
        QTest::addColumn<bool>("invert");
        QTest::addColumn<bool>("shade");
        QTest::addColumn<bool>("traversals");
        QTest::addColumn<double>("part"); // of the job, for the slider
        QTest::newRow("whole job") << false << false << true << 1.0;
        QTest::newRow("shaded and inverted") << true << true << true << 1.0;
        QTest::newRow("shaded, no traversals, stopped in a segment") << false << true << false << 0.37;
        QTest::newRow("X mirrored, a third of the job") << false << false << true << 0.33;
    }
    void savedImageMatchesTheIndependentRenderer()
    {
        QFETCH(bool, invert);
        QFETCH(bool, shade);
        QFETCH(bool, traversals);
        QFETCH(double, part);
        // The mirror switch hangs on the row's name, not on a column; renaming that row would
        // quietly turn it into an unmirrored one.
        const bool mirrorX = QByteArray(QTest::currentDataTag()).startsWith("X mirrored");
        run->device.mirrorX = mirrorX;
        Job job;
        SimulationWidget view;
        view.resize(250, 250);
        const Point2 start(5, 5);
        view.SetJob(&job.plan, start, true);
        view.SetInvert(invert);
        view.SetShadeByPower(shade);
        view.SetShowTraversals(traversals);
        // Rounds down to a whole step, and the dump below gets the same number, so both pictures
        // stop at the same point of the same segment.
        const qint32 step = qint32(view.StepCount() * part);
        view.SetCurrentStep(step);
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("view.png"));
        QVERIFY(view.SaveImage(saved, false));

        const QString expected = dir.filePath(QStringLiteral("expected.pam"));
        // The input has to follow the order the script reads: target file, then size and switches,
        // then bounds, zoom and mirroring, then one segment per line.
        QByteArray input = expected.toUtf8() + '\n';
        input += QStringLiteral("250 250 %1 %2 %3\n").arg(int(invert)).arg(int(shade)).arg(int(traversals)).toLatin1();
        // The bounds are given as position and size: from 0.25 mm, 115 mm wide and high. At zoom
        // 0.92 the script arrives at the same 2 px/mm; the last value says that Y is not mirrored.
        input += QStringLiteral("0.25 0.25 115 115 0.92 %1 0\n").arg(int(mirrorX)).toLatin1();
        input += DumpSegments(job.plan, start, step);
        QByteArray output;
        QString error;
        QVERIFY2(RunPython(QString::fromLatin1(kRenderer), input, output, error), qPrintable(error));

        QByteArray result;
        int exitCode = -1;
        // The AE metric of ImageMagick prints the number of pixels that differ. The verdict is
        // taken from that number; exitCode is filled in but not examined.
        QVERIFY(RunTool(QStringLiteral("compare"),
                        {QStringLiteral("-metric"), QStringLiteral("AE"), saved, expected,
                         dir.filePath(QStringLiteral("diff.png"))},
                        result, 60000, &exitCode));
        // The temporary folder disappears with the test, so on a mismatch the picture and the
        // difference image are copied out before the comparison ends it.
        if (QString::fromLatin1(result).trimmed() != QLatin1String("0"))
        {
            QFile::copy(saved, QDir::temp().filePath(QStringLiteral("simulation-view-") + QTest::currentDataTag() + ".png"));
            QFile::copy(dir.filePath(QStringLiteral("diff.png")),
                        QDir::temp().filePath(QStringLiteral("simulation-diff-") + QTest::currentDataTag() + ".png"));
        }
        QCOMPARE(QString::fromLatin1(result).trimmed(), QStringLiteral("0"));
        // The job drew something.
        const QImage image(saved);
        // Two blank pictures would match as well; more than 100 of the 62500 pixels have to differ
        // from the background.
        QVERIFY(CountColour(image, invert ? QColor(0, 0, 0) : QColor(255, 255, 255)) < 250 * 250 - 100);
    }

    // A long job does not fit in one paint's time budget. Until the view's
    // picture holds the whole job it says it is still drawing; the first
    // picture without the notice holds every segment: its cut pixels are
    // exactly the saved image's (itself checked against the independent
    // renderer above).
    void firstCompletePictureHoldsEverySegment()
    {
        run->prefs.ReduceMotion = false;
        auto layer = MakeLayer(0);
        layer->SubLayers().first().speed = 400.0f;
        CutBuilder plan;
        auto* frame = new RectShape;
        frame->HalfWidth = 57.5f;
        frame->HalfHeight = 57.5f;
        frame->Translate(Point2(57.75f, 57.75f));
        plan.output.append(frame);
        // Rows of half-millimetre steps, one pixel each, back and forth over
        // the whole area, in several paths: every pixel of it is cut once.
        for (int band = 0; band < 6; ++band)
        {
            QList<Point2> points;
            // Six bands of 39 rows would make 234, so the last one is cut off at row 231 and holds
            // 36.
            for (int r = band * 39; r < std::min(231, band * 39 + 39); ++r)
            {
                const float y = 0.25f + 0.5f * float(r);
                for (int k = 0; k < 231; ++k)
                {
                    // Odd rows run backwards, so a row begins directly above the end of the one
                    // before: row 0 goes through columns 0 to 230 and row 1 from 230 back to 0. No
                    // long travel comes in between.
                    const int c = r % 2 ? 230 - k : k;
                    // Columns and rows are 0.5 mm apart, one pixel at 2 px/mm. The last is 0.25 +
                    // 0.5 * 230 = 115.25, exactly the edge of the frame.
                    points.append(Point2(0.25f + 0.5f * float(c), y));
                }
            }
            plan.output.append(MakePowerPolyline(points, 1.0f, layer.get()));
        }
        SimulationWidget view;
        view.resize(250, 250);
        view.SetShowTraversals(false);
        view.SetJob(&plan, Point2(0.25f, 0.25f), true);
        const QColor background = GetCoreServices().theme.GetLayerColor(48);
        const QColor cut = GetCoreServices().theme.GetLayerColor(59);
        // With equal colours the pixel checks below could not tell a drawn cut from an empty
        // place.
        QVERIFY(background != cut);

        QImage picture;
        int incomplete = 0;
        // Each paint carries the drawing on from the last one; the limit keeps a view that never
        // completes from looping forever.
        for (int paint = 0; paint < 2000; ++paint)
        {
            picture = Render(view);
            // Asked after the paint, so the answer belongs to the picture just taken, which is the
            // one compared further down.
            if (view.IsComplete())
                break;
            ++incomplete;
            // The notice stands on the picture while it is incomplete.
            const QRect notice = view.DrawingNoticeRect();
            QVERIFY(!notice.isEmpty() && QRect(0, 0, 250, 250).contains(notice));
            // Counts the pixels in the notice's rectangle that are not background. More than 10
            // are required, as a reserved but empty rectangle would tell the user nothing.
            int lettering = 0;
            for (int y = notice.top(); y <= notice.bottom(); ++y)
                for (int x = notice.left(); x <= notice.right(); ++x)
                    lettering += picture.pixelColor(x, y) != background ? 1 : 0;
            QVERIFY2(lettering > 10, qPrintable(QString::number(lettering)));
        }
        QVERIFY(view.IsComplete());

        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("saved.png"));
        QVERIFY(view.SaveImage(saved, false));
        // Drops the alpha channel, so that only colours take part in the comparison.
        const QImage reference = QImage(saved).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(reference.size(), picture.size());
        // The head cross stands at the job's last point, the end of the last
        // row: (115.25, 115.25) mm at 2 px/mm about the centre (57.75, 57.75).
        const QPoint head(240, 10);
        int cutPixels = 0;
        int differ = 0;
        for (int y = 0; y < 250; ++y)
            for (int x = 0; x < 250; ++x)
            {
                // The view draws the head cross over the cuts and the saved image has none, so a
                // square of 19 x 19 pixels around it is left out.
                if (std::abs(x - head.x()) <= 9 && std::abs(y - head.y()) <= 9)
                    continue;
                // The two pictures use different colours for a cut, the theme's in the view and
                // black in the file, so it is compared whether a pixel is cut, not its colour.
                const bool cutInView = picture.pixelColor(x, y).rgb() == cut.rgb();
                const bool cutSaved = reference.pixelColor(x, y) == QColor(Qt::black);
                cutPixels += cutSaved ? 1 : 0;
                differ += cutInView != cutSaved ? 1 : 0;
            }
        // The area holds 231 * 231 = 53361 cut pixels. The square left out has 361 at most, so the
        // allowance of 400 covers it and little else.
        QVERIFY2(cutPixels > 231 * 231 - 400, qPrintable(QString::number(cutPixels)));
        QCOMPARE(differ, 0);
        qInfo("%d paints before the picture was complete", incomplete);
    }

    void savedImageTransparentBackground()
    {
        Job job;
        SimulationWidget view;
        view.resize(250, 250);
        view.SetJob(&job.plan, Point2(5, 5), true);
        QTemporaryDir dir;
        const QString opaque = dir.filePath(QStringLiteral("opaque.png"));
        const QString clear = dir.filePath(QStringLiteral("clear.png"));
        QVERIFY(view.SaveImage(opaque, false));
        QVERIFY(view.SaveImage(clear, true));
        // Pixel (240, 5) lies above the job, whose topmost row is 10, so it shows background in
        // both files.
        QCOMPARE(QImage(opaque).pixelColor(240, 5).alpha(), 255);
        QCOMPARE(QImage(clear).pixelColor(240, 5).alpha(), 0);
        // Cuts stay opaque on the clear one.
        QCOMPARE(QImage(clear).pixelColor(QPoint(int(0.5 + 2 * 20.0), int(240.5 - 2 * 10.0))).alpha(), 255);
        // A path that cannot be written has to come back as false, which the caller needs to
        // report the failure.
        QVERIFY(!view.SaveImage(dir.filePath(QStringLiteral("no/such/folder/x.png")), false));
    }
};

QTEST_MAIN(TestSimulationWidget)
#include "tst_simulationwidget.moc"
