// A frame's shapes drawn in horizontal parts, each by its own painter on
// its own thread, against the same frame drawn by one painter: the same
// pixels, with shapes crossing the seams between parts, selection dashes,
// groups, a tool layer, array copies, images and shapes under a pixel. The
// recording the parts draw from is also held against Qt drawing the same
// calls with one painter, drawn after it was made and by threads that
// follow it while it is made.
//
// One thing differs by rounding: Qt's antialiased edge of a turned image
// depends a little on the clip (it does so for one painter clipped to the
// same parts too), so there the pixels may differ, on that edge only, and
// by a step of coverage.

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "app/canvas/PaintRecording.h"
#include "support/CanvasFixtures.h"
#include "support/QtImageReads.h"

#include <QPainterPath>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
PathShape* CurvedPath(QRandomGenerator& random, const Point2& centre, float radius, CutSetting* layer)
{
    return RandomCurvedPath(random, centre, radius, layer, 11, 0.3f);
}

// A picture with detail in every pixel, so that any sampling slip shows.
BitmapShape* Picture(const Point2& centre, CutSetting* layer, double turn)
{
    QImage image(60, 40, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 37) % 256, (y * 53) % 256, ((x + y) * 11) % 256));
    image.setDotsPerMeterX(4000); // 0.25 mm a pixel: 15 x 10 mm
    image.setDotsPerMeterY(4000);
    auto* bitmap = new BitmapShape;
    bitmap->layer = layer;
    bitmap->SetImage(image, false, true, false);
    const float c = float(std::cos(turn));
    const float s = float(std::sin(turn));
    bitmap->SetTransform(XForm(c, s, -s, c, centre.x, centre.y));
    return bitmap;
}

int DifferentPixels(const QImage& a, const QImage& b, QPoint* first = nullptr)
{
    const QtImageReads reads;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
    {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (pa[x] != pb[x])
            {
                if (n == 0 && first)
                    *first = QPoint(x, y);
                ++n;
            }
    }
    return n;
}

// Empty when the images are the same pixel for pixel; else how they differ.
QString PixelDifference(const QImage& a, const QImage& b)
{
    QPoint at;
    const int differ = DifferentPixels(a, b, &at);
    if (differ == 0)
        return QString();
    return QStringLiteral("%1 pixels differ, first at (%2, %3)").arg(differ).arg(at.x()).arg(at.y());
}

// Distance from `p` to the nearest edge of the closed polygon `outline`.
double DistanceToOutline(const QPolygonF& outline, const QPointF& p)
{
    double best = 1e300;
    for (qsizetype i = 0; i < outline.size(); ++i)
    {
        const QPointF a = outline[i];
        const QPointF b = outline[(i + 1) % outline.size()];
        const QPointF ab = b - a;
        const double length = QPointF::dotProduct(ab, ab);
        const double t = length > 0.0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length, 0.0, 1.0) : 0.0;
        const QPointF d = p - (a + ab * t);
        best = std::min(best, std::hypot(d.x(), d.y()));
    }
    return best;
}

// The picture's outline on the canvas.
QPolygonF ScreenOutline(EditWindow* canvas, const Shape* shape)
{
    const auto* bitmap = static_cast<const BitmapShape*>(shape);
    const float w = bitmap->HalfWidth;
    const float h = bitmap->HalfHeight;
    QPolygonF outline;
    for (const Point2& corner : {Point2(-w, -h), Point2(w, -h), Point2(w, h), Point2(-w, h)})
    {
        const Point2 at = canvas->MapToScreen(shape->transform.Map(corner));
        outline.append(QPointF(at.x, at.y));
    }
    return outline;
}

int LargestChannelStep(QRgb a, QRgb b)
{
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

int PixelsUnlike(const QImage& frame, QRgb background)
{
    const QtImageReads reads;
    int n = 0;
    for (int y = 0; y < frame.height(); ++y)
    {
        const QRgb* p = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            n += (p[x] & 0xffffff) != (background & 0xffffff);
    }
    return n;
}

using Step = std::function<void(EditWindow* canvas)>;

// Polylines the readers make themselves: a star's outline and a cross.
struct Star
{
    double x;
    double y;
    double radius;
    int points;
};

void MakeStar(const void* data, PaintRecording::Polylines& out)
{
    const Star& star = *static_cast<const Star*>(data);
    for (int i = 0; i <= 2 * star.points; ++i)
    {
        const double turn = M_PI * double(i) / double(star.points);
        const double r = i % 2 ? 0.4 * star.radius : star.radius;
        out.points.emplace_back(star.x + r * std::sin(turn), star.y - r * std::cos(turn));
    }
    out.ends.push_back(qint32(out.points.size()));
    out.points.emplace_back(star.x - 1.0, star.y);
    out.points.emplace_back(star.x + 1.0, star.y);
    out.ends.push_back(qint32(out.points.size()));
    ++out.tally;
}

QRectF StarBox(const Star& star)
{
    return QRectF(star.x - star.radius, star.y - star.radius, 2.0 * star.radius, 2.0 * star.radius);
}

// Draws the star's polylines with `painter`, or has the readers of
// `recording` make them; true when they will.
bool DrawStar(QPainter& painter, PaintRecording* recording, const Star& star)
{
    if (recording && recording->AddPolylines(painter, StarBox(star), &MakeStar, &star, sizeof star, 20.0))
        return true;
    PaintRecording::Polylines lines;
    MakeStar(&star, lines);
    qint32 begin = 0;
    for (const qint32 end : lines.ends)
    {
        painter.drawPolyline(lines.points.data() + begin, end - begin);
        begin = end;
    }
    return false;
}

// A star whose making waits until `open` is set (for a bounded time): the
// reader drawing it stops there while the recording goes on.
struct Gate
{
    std::atomic<bool> reached{false};
    std::atomic<bool> open{false};
};

struct GatedStar
{
    Star star;
    Gate* gate;
};

void MakeGatedStar(const void* data, PaintRecording::Polylines& out)
{
    const GatedStar& gated = *static_cast<const GatedStar*>(data);
    gated.gate->reached = true;
    QDeadlineTimer deadline(60000);
    while (!gated.gate->open.load() && !deadline.hasExpired())
        std::this_thread::yield();
    MakeStar(&gated.star, out);
}
} // namespace

class TestBandedDrawing : public QObject
{
    Q_OBJECT

    struct Scene
    {
        std::unique_ptr<CutSetting> red = MakeLayer(QColor(255, 0, 0), 0);
        std::unique_ptr<CutSetting> blue = MakeLayer(QColor(0, 0, 255), 1);
        std::unique_ptr<CutSetting> green = MakeLayer(QColor(0, 160, 0), 2, CutType_Fill);
        std::unique_ptr<CutSetting> tool = MakeLayer(QColor(200, 0, 200), 3, CutType_Tool);
        std::unique_ptr<CutSetting> images = MakeLayer(QColor(0, 0, 0), 4, CutType_Image);
        std::unique_ptr<CutSetting> faded = MakeLayer(QColor(0, 120, 120), 5);
        Shape* tall = nullptr;
        Shape* group = nullptr;
        Shape* picture = nullptr;
        Shape* turned = nullptr;

        void Fill(DocumentFixture& document)
        {
            faded->doOutput = false;
            QRandomGenerator random(29);
            CutSetting* layers[] = {red.get(), blue.get(), green.get(), faded.get()};
            for (int i = 0; i < 1500; ++i)
            {
                const Point2 at(float(10.0 + 380.0 * random.generateDouble()),
                                float(10.0 + 380.0 * random.generateDouble()));
                // From well under a pixel (drawn as a point) to many pixels.
                const float size = float(0.05 + 12.0 * random.generateDouble() * random.generateDouble());
                CutSetting* layer = layers[i % 4];
                switch (i % 4)
                {
                case 0:
                    document.Add(MakeSquare(at.x, at.y, size, layer));
                    break;
                case 1:
                    document.Add(MakeCircle(at, size * 0.5f, layer));
                    break;
                case 2:
                    document.Add(CurvedPath(random, at, size, layer));
                    break;
                default:
                {
                    auto* e = new EllipseShape;
                    e->Rx = size;
                    e->Ry = size * 0.4f;
                    e->layer = layer;
                    const float c = std::cos(float(i));
                    const float s = std::sin(float(i));
                    e->SetTransform(XForm(c, s, -s, c, at.x, at.y));
                    document.Add(e);
                    break;
                }
                }
            }
            // Shapes that cross every seam, top to bottom and at a slant.
            tall = document.Add(
                MakePolyline({Point2(20, 5), Point2(380, 395), Point2(370, 8)}, false, blue.get()));
            document.Add(MakeCircle(Point2(200, 200), 150, red.get()));
            document.Add(CurvedPath(random, Point2(210, 190), 170, blue.get()));
            auto* g = new GroupShape;
            g->AddChild(MakeCircle(Point2(260, 120), 60, red.get()), true);
            g->AddChild(CurvedPath(random, Point2(280, 240), 90, green.get()), true);
            group = document.Add(g);
            document.Add(MakeCircle(Point2(90, 260), 80, tool.get()));
            Shape* source = document.Add(MakeCircle(Point2(60, 100), 30, red.get()));
            auto* array = new ArrayShape;
            array->grid.numCols = 3;
            array->grid.numRows = 3;
            array->grid.colSpace = 10;
            array->grid.rowSpace = 10;
            array->SetSources({source});
            document.Add(array);
            picture = document.Add(Picture(Point2(150, 210), images.get(), 0.0));
            turned = document.Add(Picture(Point2(300, 120), images.get(), 0.6));
        }
    };

private slots:
    // Two canvases on one document, one drawing with one painter and one in
    // parts, frame by frame through zooms, moves and selection changes.
    void partsDrawTheFrameOnePainterDraws_data()
    {
        QTest::addColumn<bool>("antialiasing");
        QTest::addColumn<int>("bands");
        // A dark background with the dashed centre cross under the shapes.
        QTest::addColumn<bool>("marked");
        // What the recording holds at a time, in bytes (0: the canvas's
        // own limit, far above these frames).
        QTest::addColumn<int>("slice");
        // What the kept outlines may take, in bytes (0: the canvas's own
        // budget, which holds this design): past it the parts walk the
        // outlines themselves.
        QTest::addColumn<int>("budget");
        for (bool aa : {false, true})
            for (int bands : {2, 3, 7, 16})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, %2 parts").arg(aa ? "antialiased" : "aliased").arg(bands)))
                    << aa << bands << false << 0 << 0;
        QTest::newRow("aliased, 7 parts, centre cross on dark") << false << 7 << true << 0 << 0;
        QTest::newRow("antialiased, 16 parts, centre cross on dark") << true << 16 << true << 0 << 0;
        // Frames drawn a slice at a time, each let go of before the next.
        QTest::newRow("aliased, 7 parts, in slices") << false << 7 << false << (48 << 10) << 0;
        QTest::newRow("antialiased, 3 parts, in slices") << true << 3 << true << (48 << 10) << 0;
        QTest::newRow("aliased, 16 parts, in small slices") << false << 16 << false << (8 << 10) << 0;
        // Outlines walked by the parts, none kept or a few.
        for (bool aa : {false, true})
            for (int budget : {1, 64 << 10})
                QTest::newRow(qPrintable(QStringLiteral("%1, 7 parts, %2 kept")
                                             .arg(aa ? "antialiased" : "aliased")
                                             .arg(budget > 1 ? "a few outlines" : "no outline")))
                    << aa << 7 << aa << 0 << budget;
        QTest::newRow("aliased, 16 parts, no outline kept, in small slices") << false << 16 << false << (8 << 10) << 1;
    }
    void partsDrawTheFrameOnePainterDraws()
    {
        QFETCH(bool, antialiasing);
        QFETCH(int, bands);
        QFETCH(bool, marked);
        QFETCH(int, slice);
        QFETCH(int, budget);
        CanvasRig rig(QSize(640, 360));
        rig.prefs.Antialiasing = antialiasing;
        rig.prefs.ShowCenterCross = marked;
        rig.prefs.DarkBackground = marked;
        const QRgb background = marked ? qRgb(72, 72, 72) : qRgb(248, 248, 248);
        Scene scene;
        scene.Fill(rig.document);
        rig.document.selection.SetSelection({scene.tall, scene.group, scene.picture});
        rig.canvas->SetDrawingBands(bands);
        rig.canvas->SetDrawingSlice(size_t(slice));
        if (budget > 0)
            rig.canvas->SetOutlineBudget(size_t(budget));
        QCOMPARE(rig.canvas->DrawingBands(), bands);
        EditWindow one(&rig.host.window);
        one.setGeometry(0, 0, 640, 360);
        one.SetDrawingBands(1);
        if (budget > 0)
            one.SetOutlineBudget(size_t(budget));

        struct Case
        {
            const char* what;
            Step step;
            bool zoom = false;
        };
        const Case cases[] = {
            {"first frame", [](EditWindow* c) { c->SetView(1.0f, Point2(200, 200)); }},
            {"drawn again", [](EditWindow* c) { c->update(); }},
            {"zoomed in", [](EditWindow* c) { c->ZoomAt(Point2(400, 150), 1.1764705f); }, true},
            {"zoomed in more", [](EditWindow* c) { c->ZoomAt(Point2(300, 200), 2.5f); }, true},
            {"close up", [](EditWindow* c) { c->SetView(12.0f, Point2(150, 210)); }},
            {"selection changed",
             [&](EditWindow* c)
             {
                 if (c == rig.canvas)
                     rig.document.selection.SetSelection({scene.group});
                 c->update();
             }},
            {"zoomed out", [](EditWindow* c) { c->SetView(0.6f, Point2(200, 200)); }},
            {"view to the side", [](EditWindow* c) { c->SetView(3.0f, Point2(20, 380)); }},
            // The origin's labels across the seams.
            {"origin in view", [](EditWindow* c) { c->SetView(2.0f, Point2(40, 20)); }},
        };
        int sliced = 0;
        qint64 walked = 0;
        for (const Case& c : cases)
        {
            c.step(rig.canvas);
            c.step(&one);
            QImage frame = rig.Frame();
            if (c.zoom)
            {
                QVERIFY2(FrameCounters.scaled, c.what);
                frame = rig.Frame();
            }
            QVERIFY2(!FrameCounters.scaled, c.what);
            QVERIFY2(FrameCounters.bands > 1, c.what);
            // The parts drew the background too, and a first look or a
            // new scale step flattened the outlines ahead on threads.
            QVERIFY2(FrameCounters.underInParts, c.what);
            // The canvas's own limit holds these frames whole.
            if (slice == 0)
                QVERIFY2(FrameCounters.slices == 1, c.what);
            sliced += FrameCounters.slices > 1 ? 1 : 0;
            if (budget == 0 && (std::strcmp(c.what, "first frame") == 0 || std::strcmp(c.what, "zoomed out") == 0))
                QVERIFY2(FrameCounters.flattenedAhead > 1000, c.what);
            // Past the budget the parts walked outlines themselves.
            if (budget > 0)
                QVERIFY2(FrameCounters.walkedInParts > 0, c.what);
            walked += FrameCounters.walkedInParts;
            const qint64 points = FrameCounters.points;
            const qint64 flattened = FrameCounters.flattened;
            QImage expected = one.grab().toImage().convertToFormat(QImage::Format_RGB32);
            if (FrameCounters.scaled)
                expected = one.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QVERIFY2(!FrameCounters.scaled && FrameCounters.bands == 1, c.what);
            // Both drew the same shapes.
            QCOMPARE(FrameCounters.points, points);
            // Each outline the parts walked was counted once.
            if (budget == 1)
                QCOMPARE(FrameCounters.flattened, flattened);
            // Enough of the design in view that a part left out shows.
            QVERIFY2(PixelsUnlike(expected, background) > 4000, c.what);
            // Pixels that differ off the turned picture's antialiased
            // edge, or by more than a step of coverage on it.
            const QPolygonF edge = ScreenOutline(rig.canvas, scene.turned);
            int differ = 0;
            int onEdge = 0;
            QPoint at;
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width(); ++x)
                {
                    const QRgb got = frame.pixel(x, y);
                    const QRgb want = expected.pixel(x, y);
                    if (got == want)
                        continue;
                    if (antialiasing && DistanceToOutline(edge, QPointF(x + 0.5, y + 0.5)) <= 1.5 &&
                        LargestChannelStep(got, want) <= 32)
                    {
                        ++onEdge;
                        continue;
                    }
                    if (differ++ == 0)
                        at = QPoint(x, y);
                }
            if (differ != 0)
            {
                frame.save(QDir::temp().filePath(QStringLiteral("parts-%1.png").arg(QLatin1String(c.what))));
                expected.save(QDir::temp().filePath(QStringLiteral("one-%1.png").arg(QLatin1String(c.what))));
            }
            QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1: %2 pixels differ, first at (%3, %4)")
                                                 .arg(QLatin1String(c.what))
                                                 .arg(differ)
                                                 .arg(at.x())
                                                 .arg(at.y())));
            if (onEdge)
                qInfo("%s: %d pixels of the turned picture's edge differ by rounding", c.what, onEdge);
        }
        // Most frames were drawn in slices when they were small.
        if (slice > 0)
            QVERIFY2(sliced >= 6, qPrintable(QString::number(sliced)));
        // Most of the design's outlines, frame after frame.
        if (budget > 0)
            QVERIFY2(walked > 3000, qPrintable(QString::number(walked)));
    }

    // The fill preview drawn in parts, its layers' paths filled by every
    // part from the contours that reach it: the picture one painter draws,
    // aliased and antialiased.
    void fillPreviewDrawsInParts_data()
    {
        QTest::addColumn<bool>("antialiasing");
        QTest::addColumn<int>("bands");
        QTest::newRow("aliased, 4 parts") << false << 4;
        QTest::newRow("antialiased, 7 parts") << true << 7;
    }
    void fillPreviewDrawsInParts()
    {
        QFETCH(bool, antialiasing);
        QFETCH(int, bands);
        CanvasRig rig(QSize(640, 360));
        rig.prefs.FilledView = true;
        rig.prefs.Antialiasing = antialiasing;
        Scene scene;
        scene.Fill(rig.document);
        // The scene's layers filled.
        for (Shape* shape = rig.document.project->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
            if (shape->layer && shape->layer->SubLayersConst().first().type == CutType_Line)
                shape->layer->SubLayers().first().type = CutType_Fill;
        rig.canvas->SetDrawingBands(bands);
        EditWindow one(&rig.host.window);
        one.setGeometry(0, 0, 640, 360);
        one.SetDrawingBands(1);
        for (float zoom : {1.5f, 4.0f})
        {
            rig.canvas->SetView(zoom, Point2(200, 200));
            one.SetView(zoom, Point2(200, 200));
            const QImage frame = rig.Frame();
            QCOMPARE(FrameCounters.bands, bands);
            const QImage expected = one.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(FrameCounters.bands, 1);
            QVERIFY(PixelsUnlike(expected, qRgb(248, 248, 248)) > 20000);
            const QString differ = PixelDifference(frame, expected);
            QVERIFY2(differ.isEmpty(), qPrintable(differ));
        }
    }

    // Left to itself the canvas draws a small frame with one painter and
    // a frame after one of many points in parts, on a machine of cores.
    void partsFollowTheFrameSize()
    {
        CanvasRig rig(QSize(640, 360));
        auto red = MakeLayer(QColor(255, 0, 0), 0);
        rig.document.Add(MakeCircle(Point2(200, 200), 50, red.get()));
        QCOMPARE(rig.canvas->DrawingBands(), 0);
        rig.Frame();
        QCOMPARE(FrameCounters.bands, 1);
        QRandomGenerator random(5);
        for (int i = 0; i < 3000; ++i)
            rig.document.Add(CurvedPath(random,
                                        Point2(float(20.0 + 360.0 * random.generateDouble()),
                                               float(20.0 + 360.0 * random.generateDouble())),
                                        6.0f, red.get()));
        rig.canvas->update();
        rig.Frame();
        QVERIFY2(FrameCounters.points >= 20000, qPrintable(QString::number(FrameCounters.points)));
        rig.canvas->update();
        rig.Frame();
        if (QThread::idealThreadCount() > 1)
            QVERIFY(FrameCounters.bands > 1);
        else
            QCOMPARE(FrameCounters.bands, 1);
    }

    // The recording drawn in parts against Qt drawing the same calls with
    // one painter: lines, points, rectangles, ellipses, polygons, images
    // and polylines the readers make themselves, through transforms, with
    // wide and dashed pens, opacity and hints that change on the way.
    // The parts are drawn after the recording, or on threads that follow
    // it while it is made (several parts a thread, drawn side by side).
    void recordingDrawnInPartsMatchesOnePainter_data()
    {
        QTest::addColumn<int>("parts");
        QTest::addColumn<bool>("onThreads");
        QTest::addColumn<int>("followers");
        // Bytes the recording holds at a time (0: all), and parts the
        // recording thread draws itself, a slice at a time.
        QTest::addColumn<int>("slice");
        QTest::addColumn<int>("ownParts");
        QTest::newRow("one part") << 1 << false << 0 << 0 << 0;
        QTest::newRow("two parts") << 2 << false << 0 << 0 << 0;
        QTest::newRow("five parts") << 5 << false << 0 << 0 << 0;
        QTest::newRow("a part a row") << 120 << false << 0 << 0 << 0;
        QTest::newRow("five parts, a thread each") << 5 << true << 0 << 0 << 0;
        QTest::newRow("a part a row, a thread each") << 120 << true << 0 << 0 << 0;
        QTest::newRow("five parts followed, a thread each") << 5 << false << 5 << 0 << 0;
        QTest::newRow("six parts followed, two a thread") << 6 << false << 3 << 0 << 0;
        QTest::newRow("a part a row followed by four threads") << 120 << false << 4 << 0 << 0;
        QTest::newRow("five parts followed, in slices") << 5 << false << 5 << 2048 << 0;
        QTest::newRow("a part a row followed by four threads, in slices") << 120 << false << 4 << 4096 << 0;
        QTest::newRow("six parts, two drawn by the recording thread, in slices") << 6 << false << 2 << 3000 << 2;
        QTest::newRow("three parts, all drawn by the recording thread, in slices") << 3 << false << 0 << 2500 << 3;
    }
    void recordingDrawnInPartsMatchesOnePainter()
    {
        QFETCH(int, parts);
        QFETCH(bool, onThreads);
        QFETCH(int, followers);
        QFETCH(int, slice);
        QFETCH(int, ownParts);
        const QSize size(200, 120);
        QImage picture(16, 12, QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgba(x * 15, y * 20, 200, 128 + x * 7));
        // Stars the readers make, crossing the parts' seams, and one off
        // the device, which the recording leaves to the caller.
        int made = 0;
        int madeHere = 0;
        // The largest call: the path of many contours, its elements.
        size_t largest = 512;
        qint64 madePoints = 0;
        auto draw = [&](QPainter& p, PaintRecording* into)
        {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(Qt::red, 0));
            const QPointF zigzag[] = {{3, 2}, {190, 40}, {10, 60}, {195, 118}, {100, 3}};
            p.drawPolyline(zigzag, 5);
            for (int i = 0; i < 600; ++i)
            {
                const QPointF tick[] = {{double(i % 197), double(i % 113)},
                                        {double(i % 197) + 2.5, double(i % 113) + 4.0}};
                p.setPen(QPen(QColor(i % 256, 80, 255 - i % 256), 0, i % 2 ? Qt::SolidLine : Qt::DotLine));
                p.drawPolyline(tick, 2);
                if (i % 15 == 0)
                {
                    const Star star{double((i * 37) % 190), double((i * 23) % 115), 3.0 + i % 19, 5 + i % 4};
                    if (DrawStar(p, into, star))
                    {
                        ++made;
                        PaintRecording::Polylines lines;
                        MakeStar(&star, lines);
                        madePoints += qint64(lines.points.size());
                    }
                }
            }
            p.setPen(QPen(QColor(20, 120, 20), 0, Qt::DashDotLine));
            madeHere += DrawStar(p, into, Star{-300.0, 40.0, 30.0, 5}) ? 0 : 1;
            QPen dashed(Qt::blue, 0, Qt::DashLine);
            dashed.setDashOffset(1.5);
            p.setPen(dashed);
            p.drawLine(QPointF(5, 115), QPointF(180, 4));
            p.setRenderHint(QPainter::Antialiasing, true);
            QPen custom(QColor(0, 150, 0), 0);
            custom.setDashPattern({7.5, 2.5, 2.5, 2.5});
            p.setPen(custom);
            p.drawEllipse(QRectF(30, 10, 140, 100));
            p.setPen(QPen(QColor(120, 60, 0), 4.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.setBrush(QColor(0, 200, 200, 90));
            const QPointF triangle[] = {{20, 100}, {100, 20}, {170, 105}};
            p.drawPolygon(triangle, 3, Qt::OddEvenFill);
            p.setBrush(Qt::NoBrush);
            // Paths of many contours, filled even-odd and by winding, some
            // within one part, some across every seam, and one stroked.
            QPainterPath rings;
            for (int i = 0; i < 30; ++i)
                rings.addEllipse(QRectF(5.0 + (i * 29) % 170, 3.0 + (i * 17) % 100, 6.0 + i % 7, 4.0 + i % 5));
            rings.addRect(QRectF(12.5, 8.25, 170, 100));
            rings.moveTo(2, 118);
            rings.cubicTo(QPointF(60, -80), QPointF(140, 200), QPointF(198, 2));
            p.fillPath(rings, QColor(200, 40, 160, 170));
            largest = std::max(largest, size_t(rings.elementCount()) * sizeof(QPointF) + 512);
            QPainterPath crossing;
            crossing.setFillRule(Qt::WindingFill);
            crossing.moveTo(10, 10);
            crossing.lineTo(190, 110);
            crossing.lineTo(190, 10);
            crossing.lineTo(10, 110);
            crossing.addEllipse(QRectF(80, 40, 40, 40));
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(QColor(10, 90, 200), 3.5));
            p.setBrush(QColor(250, 220, 0, 120));
            p.drawPath(crossing);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::black, 0));
            const QPointF dots[] = {{50, 50}, {50.4, 59.6}, {120, 61}, {199, 119}};
            p.drawPoints(dots, 4);
            p.drawRect(QRectF(60.5, 30.25, 80, 59.5));
            p.setTransform(QTransform().translate(100, 60).rotate(25).scale(4.0, 3.5));
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.setOpacity(0.7);
            p.drawImage(QRectF(-8, -6, 16, 12), picture, QRectF(picture.rect()));
            p.setOpacity(1.0);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(Qt::magenta, 0));
            p.drawLine(QPointF(-20, -15), QPointF(20, 15));
        };
        QImage expected(size, QImage::Format_ARGB32_Premultiplied);
        expected.fill(QColor(248, 248, 248));
        {
            QPainter painter(&expected);
            draw(painter, nullptr);
        }
        madeHere = 0;

        QImage frame(size, QImage::Format_ARGB32_Premultiplied);
        frame.fill(QColor(248, 248, 248));
        const int rows = size.height() / parts;
        auto partRect = [&](int k)
        {
            const int top = k * rows;
            const int bottom = k == parts - 1 ? size.height() : top + rows;
            return QRect(0, top, size.width(), bottom - top);
        };
        // Parts [first, last) through painters of their own, following the
        // recording.
        PaintRecording recording;
        std::vector<std::thread> threads;
        std::vector<int> finished(size_t(std::max(followers, 1)), 0);
        auto follow = [&](int thread, int first, int last)
        {
            std::vector<QImage> views;
            views.reserve(size_t(last - first));
            std::vector<std::unique_ptr<QPainter>> painters;
            std::vector<QPainter*> used;
            std::vector<QRect> rects;
            for (int k = first; k < last; ++k)
            {
                views.emplace_back(frame.bits(), frame.width(), frame.height(), frame.bytesPerLine(),
                                   frame.format());
                painters.push_back(std::make_unique<QPainter>(&views.back()));
                painters.back()->setClipRect(partRect(k));
                used.push_back(painters.back().get());
                rects.push_back(partRect(k));
            }
            finished[size_t(thread)] = recording.Follow(used.data(), rects.data(), int(rects.size())) ? 1 : -1;
        };
        // The last parts, drawn on this thread as the recording lets go.
        std::vector<QImage> ownViews;
        ownViews.reserve(size_t(ownParts));
        std::vector<std::unique_ptr<QPainter>> ownPainters;
        std::vector<QPainter*> ownUsed;
        std::vector<QRect> ownRects;
        std::unique_ptr<PaintRecording::Reader> own;
        for (int k = parts - ownParts; k < parts; ++k)
        {
            ownViews.emplace_back(frame.bits(), frame.width(), frame.height(), frame.bytesPerLine(), frame.format());
            ownPainters.push_back(std::make_unique<QPainter>(&ownViews.back()));
            ownPainters.back()->setClipRect(partRect(k));
            ownUsed.push_back(ownPainters.back().get());
            ownRects.push_back(partRect(k));
        }
        {
            QPainter start(&frame);
            recording.Begin(size, start);
            if (followers > 0 || ownParts > 0)
            {
                recording.Stream();
                const int followed = parts - ownParts;
                const int each = followers > 0 ? (followed + followers - 1) / followers : 0;
                for (int t = 0; t < followers; ++t)
                    threads.emplace_back(follow, t, std::min(followed, t * each), std::min(followed, (t + 1) * each));
            }
            if (slice > 0)
                recording.SetHoldLimit(size_t(slice),
                                       [&]
                                       {
                                           recording.PublishAll();
                                           if (ownParts > 0)
                                           {
                                               if (!own)
                                                   own = std::make_unique<PaintRecording::Reader>(
                                                       recording, ownUsed.data(), ownRects.data(), ownParts);
                                               own->DrawPublished();
                                           }
                                           recording.Drain(parts);
                                       });
            QPainter recorder(recording.Device());
            PaintRecording::CopyState(start, recorder);
            draw(recorder, &recording);
        }
        QVERIFY(recording.Replayable());
        QCOMPARE(made, 40);
        QCOMPARE(madeHere, 1);
        // The one off the device as its two polylines.
        QCOMPARE(recording.Commands(), size_t(610 + 40 + 2));
        recording.Prepare();
        if (slice > 0)
        {
            // Let go of again and again, never holding much more than the
            // limit: a call past it at most.
            QVERIFY2(recording.Drains() >= 4, qPrintable(QString::number(recording.Drains())));
            QVERIFY2(recording.MostHeldBytes() <= size_t(slice) + largest,
                     qPrintable(QString::number(recording.MostHeldBytes())));
            if (own)
                QCOMPARE(own->DrawPublished(), PaintRecording::Reader::Progress::Ended);
            own.reset();
            ownPainters.clear();
        }
        auto replay = [&](int k)
        {
            const QRect part = partRect(k);
            QImage view(frame.bits(), frame.width(), frame.height(), frame.bytesPerLine(), frame.format());
            QPainter painter(&view);
            painter.setClipRect(part);
            recording.Replay(painter, part);
        };
        for (int k = 0; k < parts && followers == 0 && ownParts == 0; ++k)
        {
            if (onThreads)
                threads.emplace_back(replay, k);
            else
                replay(k);
        }
        for (std::thread& t : threads)
            t.join();
        for (int t = 0; t < followers; ++t)
            QCOMPARE(finished[size_t(t)], 1);
        // Each star counted once, however many parts drew it.
        QCOMPARE(recording.MadePoints(), madePoints);
        QCOMPARE(recording.MadeTally(), qint64(40));
        QVERIFY(PixelsUnlike(expected, qRgb(248, 248, 248)) > 2000);
        const QString differ = PixelDifference(frame, expected);
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
    }

    // Pens set past the painter against the same pens set on one painter,
    // mixed with what sets the painter's own pen: the pen it had before,
    // a save and restore, a pen taken and put back (neither around a pen
    // set past the painter), hints changed after the pen, and pens made
    // and dropped one after another (their shared data at the same
    // address, their colours not).
    void pensSetPastThePainter_data()
    {
        QTest::addColumn<int>("mix");
        QTest::newRow("the painter's own pen again") << 0;
        QTest::newRow("saved and restored") << 1;
        QTest::newRow("pen taken and put back") << 2;
        QTest::newRow("hints changed after the pen") << 3;
        QTest::newRow("pens made and dropped") << 4;
        QTest::newRow("the same pens over and over") << 5;
        QTest::newRow("more pens than painters a part keeps, crossing") << 6;
    }
    void pensSetPastThePainter()
    {
        QFETCH(int, mix);
        const QSize size(160, 90);
        using SetPen = std::function<void(QPainter&, const QPen&)>;
        const QPen red(Qt::red, 0);
        const QPen blue(Qt::blue, 0);
        const QPen green(QColor(0, 160, 0), 0);
        int line = 0;
        auto stroke = [&](QPainter& p)
        {
            const double y = 3.0 + (line * 7) % 84;
            const QPointF zigzag[] = {{2.0 + line % 5, y}, {80.0, y + 5.0}, {157.0 - line % 7, y - 2.0}};
            p.drawPolyline(zigzag, 3);
            ++line;
        };
        auto draw = [&](QPainter& p, const SetPen& setPen)
        {
            line = 0;
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(red);
            stroke(p);
            switch (mix)
            {
            case 0:
                setPen(p, blue);
                stroke(p);
                // The painter had this pen before: it must still reach the
                // calls that follow.
                p.setPen(red);
                stroke(p);
                setPen(p, green);
                stroke(p);
                p.setPen(red);
                stroke(p);
                break;
            case 1:
                setPen(p, blue);
                stroke(p);
                p.save();
                p.setPen(green);
                stroke(p);
                p.restore();
                stroke(p);
                setPen(p, green);
                stroke(p);
                break;
            case 2:
            {
                setPen(p, blue);
                stroke(p);
                const QPen previous = p.pen();
                p.setPen(QPen(Qt::magenta, 3));
                stroke(p);
                p.setPen(previous);
                stroke(p);
                setPen(p, green);
                stroke(p);
                break;
            }
            case 3:
                setPen(p, blue);
                p.setRenderHint(QPainter::Antialiasing, true);
                stroke(p);
                setPen(p, green);
                stroke(p);
                p.setRenderHint(QPainter::Antialiasing, false);
                setPen(p, blue);
                stroke(p);
                break;
            case 4:
                for (int i = 0; i < 24; ++i)
                {
                    const QPen made(QColor((i * 40) % 256, (i * 90) % 256, 255 - i * 10), 0);
                    setPen(p, made);
                    stroke(p);
                }
                break;
            case 5:
                for (int i = 0; i < 60; ++i)
                {
                    setPen(p, i % 3 == 0 ? red : i % 3 == 1 ? blue : green);
                    stroke(p);
                }
                break;
            default:
            {
                // Lines through the middle, so that each covers the last
                // ones there, in pens coming back in no fixed turn.
                const QPen pens[] = {red, blue, green, QPen(Qt::magenta, 0), QPen(QColor(90, 60, 0), 0),
                                     QPen(Qt::cyan, 2)};
                for (int i = 0; i < 90; ++i)
                {
                    setPen(p, pens[(i * i + i / 7) % 6]);
                    const double x = double((i * 11) % 157);
                    const QPointF cross[] = {{x, 1.0}, {80.0, 45.0 + i % 3}, {158.0 - x, 88.0}};
                    p.drawPolyline(cross, 3);
                    ++line;
                }
                break;
            }
            }
            stroke(p);
        };
        QImage expected(size, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::white);
        {
            QPainter painter(&expected);
            draw(painter, [](QPainter& p, const QPen& pen) { p.setPen(pen); });
        }
        QImage frame(size, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::white);
        PaintRecording recording;
        {
            QPainter start(&frame);
            recording.Begin(size, start);
            QPainter recorder(recording.Device());
            PaintRecording::CopyState(start, recorder);
            draw(recorder, [&](QPainter& p, const QPen& pen) { recording.SetPen(p, pen); });
        }
        recording.Prepare();
        QVERIFY(recording.Replayable());
        QCOMPARE(recording.Commands(), size_t(line));
        for (int k = 0; k < 3; ++k)
        {
            const QRect part(0, k * 30, size.width(), 30);
            QImage view(frame.bits(), frame.width(), frame.height(), frame.bytesPerLine(), frame.format());
            QPainter painter(&view);
            painter.setClipRect(part);
            recording.Replay(painter, part);
        }
        QVERIFY(PixelsUnlike(expected, qRgb(255, 255, 255)) > 300);
        const QString differ = PixelDifference(frame, expected);
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
    }

    // A part far behind keeps what it has still to draw while the recording
    // lets go of what every part drew and reuses that room: a reader stopped
    // at a star past the older half of the first slice.
    void partBehindKeepsWhatItHasNotDrawn()
    {
        const QSize size(200, 120);
        constexpr int kLines = 12000;
        constexpr size_t kLimit = size_t(4) << 20;
        const Star star{100.0, 60.0, 40.0, 7};
        int gatedAt = -1;
        auto line = [&](QPainter& p, int i)
        {
            p.setPen(QPen(QColor((i * 37) % 256, (i * 91) % 256, (i * 53) % 256), 0));
            QPointF points[64];
            for (int k = 0; k < 64; ++k)
                points[k] = QPointF(double((i * 13 + k * 29) % 197) + 1.5, double((i * 7 + k * k * 3) % 117) + 1.5);
            p.drawPolyline(points, 64);
        };
        Gate gate;
        PaintRecording recording;
        QImage frame(size, QImage::Format_ARGB32_Premultiplied);
        frame.fill(QColor(248, 248, 248));
        std::thread follower;
        bool followed = false;
        int fulls = 0;
        size_t drainedFirst = 0;
        size_t countFirst = 0;
        {
            QPainter start(&frame);
            recording.Begin(size, start);
            recording.Stream();
            const QRect whole(QPoint(0, 0), size);
            recording.SetHoldLimit(kLimit,
                                   [&]
                                   {
                                       ++fulls;
                                       recording.PublishAll();
                                       if (fulls == 1)
                                       {
                                           // One reader, started now: it draws all
                                           // published, stopping at the star.
                                           uchar* const bits = frame.bits();
                                           follower = std::thread(
                                               [&, bits]
                                               {
                                                   QImage view(bits, frame.width(), frame.height(),
                                                               frame.bytesPerLine(), frame.format());
                                                   QPainter painter(&view);
                                                   painter.setClipRect(whole);
                                                   QPainter* used = &painter;
                                                   followed = recording.Follow(&used, &whole, 1);
                                               });
                                           QDeadlineTimer deadline(60000);
                                           while (!gate.reached.load() && !deadline.hasExpired())
                                               std::this_thread::yield();
                                       }
                                       else
                                       {
                                           gate.open = true;
                                       }
                                       recording.Drain(1);
                                       if (fulls == 1)
                                       {
                                           drainedFirst = recording.Drained();
                                           countFirst = recording.Commands();
                                       }
                                   });
            QPainter recorder(recording.Device());
            PaintRecording::CopyState(start, recorder);
            recorder.setRenderHint(QPainter::Antialiasing, false);
            for (int i = 0; i < kLines; ++i)
            {
                line(recorder, i);
                // In the first slice past its older half, with blocks of
                // points after it.
                if (gatedAt < 0 && recording.HeldBytes() > kLimit * 5 / 8)
                {
                    gatedAt = i;
                    recorder.setPen(QPen(Qt::black, 0));
                    const GatedStar gated{star, &gate};
                    QVERIFY(recording.AddPolylines(recorder, StarBox(star), &MakeGatedStar, &gated, sizeof gated,
                                                   20.0));
                }
            }
        }
        gate.open = true;
        recording.Prepare();
        if (follower.joinable())
            follower.join();
        QVERIFY(followed);
        QVERIFY(gate.reached.load());
        QVERIFY2(fulls >= 3, qPrintable(QString::number(fulls)));
        // The first drain let go of the calls the reader drew, not all.
        QVERIFY2(drainedFirst > 0 && drainedFirst <= size_t(gatedAt) && drainedFirst < countFirst,
                 qPrintable(QStringLiteral("%1 of %2, star at %3").arg(drainedFirst).arg(countFirst).arg(gatedAt)));
        QVERIFY(recording.MostHeldBytes() <= kLimit + 1024);

        QImage expected(size, QImage::Format_ARGB32_Premultiplied);
        expected.fill(QColor(248, 248, 248));
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing, false);
            for (int i = 0; i < kLines; ++i)
            {
                line(p, i);
                if (i == gatedAt)
                {
                    p.setPen(QPen(Qt::black, 0));
                    DrawStar(p, nullptr, star);
                }
            }
        }
        QVERIFY(PixelsUnlike(expected, qRgb(248, 248, 248)) > 5000);
        const QString differ = PixelDifference(frame, expected);
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
    }

    // Calls made while muted change the painter's state and nothing else:
    // no command, and text does not make the recording unreplayable.
    void mutedCallsOnlyChangeTheState()
    {
        const QSize size(100, 60);
        QImage expected(size, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::white);
        {
            QPainter painter(&expected);
            painter.setPen(QPen(Qt::blue, 0));
            painter.setTransform(QTransform::fromTranslate(10, 5));
            painter.drawLine(QPointF(0, 0), QPointF(80, 50));
        }
        QImage frame(size, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::white);
        PaintRecording recording;
        {
            QPainter start(&frame);
            recording.Begin(size, start);
            QPainter recorder(recording.Device());
            PaintRecording::CopyState(start, recorder);
            recording.SetMuted(true);
            recorder.setPen(QPen(Qt::blue, 0));
            recorder.drawLine(QPointF(0, 59), QPointF(99, 0));
            recorder.drawText(QPointF(5, 20), QStringLiteral("X"));
            recorder.drawImage(QPointF(0, 0), expected);
            // Left to the caller, who draws into the muted recording.
            QVERIFY(!DrawStar(recorder, &recording, Star{50.0, 30.0, 20.0, 5}));
            recorder.setTransform(QTransform::fromTranslate(10, 5));
            recording.SetMuted(false);
            QCOMPARE(recording.Commands(), size_t(0));
            QVERIFY(recording.Replayable());
            recorder.drawLine(QPointF(0, 0), QPointF(80, 50));
        }
        recording.Prepare();
        QCOMPARE(recording.Commands(), size_t(1));
        {
            QPainter painter(&frame);
            recording.Replay(painter, QRect(QPoint(0, 0), size));
        }
        QCOMPARE(DifferentPixels(frame, expected), 0);
    }

    // A drain that would wait lets go of nothing until every part's reader
    // drew enough; a frame abandoned is drawn no further, by a reader that
    // caught up or one that follows it from the start.
    void abandonedRecordingIsDrawnNoFurther()
    {
        const QSize size(200, 100);
        auto lines = [](QPainter& p, int from, int to)
        {
            for (int i = from; i < to; ++i)
            {
                p.setPen(QPen(QColor((i * 7) % 256, 60, 200), 0));
                p.drawLine(QPointF(i % 200, 0), QPointF(199 - (i * 3) % 200, 99));
            }
        };
        QImage expected(size, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::white);
        {
            QPainter painter(&expected);
            lines(painter, 0, 300);
        }
        QImage frame(size, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::white);
        QImage late(size, QImage::Format_ARGB32_Premultiplied);
        late.fill(Qt::white);
        PaintRecording recording;
        QPainter start(&frame);
        recording.Begin(size, start);
        recording.Stream();
        QPainter recorder(recording.Device());
        PaintRecording::CopyState(start, recorder);
        lines(recorder, 0, 300);
        const size_t held = recording.HeldBytes();
        QVERIFY(held > 0);
        // No reader yet.
        QVERIFY(!recording.TryDrain(1, 0));
        QCOMPARE(recording.HeldBytes(), held);
        QImage view(frame.bits(), frame.width(), frame.height(), frame.bytesPerLine(), frame.format());
        QPainter painter(&view);
        const QRect part(QPoint(0, 0), size);
        painter.setClipRect(part);
        QPainter* used = &painter;
        PaintRecording::Reader reader(recording, &used, &part, 1);
        // Its reader drew nothing yet.
        QVERIFY(!recording.TryDrain(1, 0));
        QCOMPARE(recording.HeldBytes(), held);
        QCOMPARE(reader.DrawPublished(), PaintRecording::Reader::Progress::More);
        QVERIFY(recording.TryDrain(1, 0));
        QCOMPARE(recording.HeldBytes(), size_t(0));
        lines(recorder, 300, 600);
        recording.PublishAll();
        recording.Abandon();
        QVERIFY(recording.Abandoned());
        QCOMPARE(reader.DrawPublished(), PaintRecording::Reader::Progress::GivenUp);
        std::thread follower(
            [&]
            {
                QImage lateView(late.bits(), late.width(), late.height(), late.bytesPerLine(), late.format());
                QPainter latePainter(&lateView);
                QPainter* lateUsed = &latePainter;
                QVERIFY(!recording.Follow(&lateUsed, &part, 1));
            });
        follower.join();
        recorder.end();
        painter.end();
        start.end();
        const QString differ = PixelDifference(frame, expected);
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
        QCOMPARE(PixelsUnlike(late, qRgb(255, 255, 255)), 0);
    }

    // Threads following a recording that meets text stop, saying the
    // parts are unfinished, whether or not they had drawn anything yet.
    void followersStopWhenTheRecordingIsGivenUp_data()
    {
        QTest::addColumn<int>("linesFirst");
        QTest::newRow("text first") << 0;
        QTest::newRow("text after many lines") << 5000;
    }
    void followersStopWhenTheRecordingIsGivenUp()
    {
        QFETCH(int, linesFirst);
        QImage frame(200, 100, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::white);
        PaintRecording recording;
        std::vector<std::thread> threads;
        std::vector<int> finished(3, 0);
        {
            QPainter start(&frame);
            recording.Begin(frame.size(), start);
            recording.Stream();
            for (int t = 0; t < 3; ++t)
                threads.emplace_back(
                    [&, t]
                    {
                        QImage view(frame.bits(), frame.width(), frame.height(), frame.bytesPerLine(),
                                    frame.format());
                        QPainter painter(&view);
                        const QRect part(0, t * 33, 200, t == 2 ? 34 : 33);
                        painter.setClipRect(part);
                        QPainter* used = &painter;
                        finished[size_t(t)] = recording.Follow(&used, &part, 1) ? 1 : -1;
                    });
            QPainter recorder(recording.Device());
            PaintRecording::CopyState(start, recorder);
            for (int i = 0; i < linesFirst; ++i)
                recorder.drawLine(QPointF(i % 200, 0), QPointF(199 - i % 200, 99));
            QCOMPARE(recording.Commands(), size_t(linesFirst));
            recorder.drawText(QPointF(5, 20), QStringLiteral("A"));
            QVERIFY(!recording.Replayable());
            recorder.drawLine(QPointF(0, 0), QPointF(199, 99));
        }
        recording.Prepare();
        for (std::thread& t : threads)
            t.join();
        QCOMPARE(finished, std::vector<int>(3, -1));
    }

    // A frame whose shapes turn out not to be drawable in parts once the
    // parts have started starts over and draws them with one painter: the
    // picture of a canvas that drew with one painter, this frame and the
    // next.
    void frameGivenUpInPartsDrawsWithOnePainter_data()
    {
        QTest::addColumn<bool>("antialiasing");
        QTest::newRow("aliased") << false;
        QTest::newRow("antialiased") << true;
    }
    void frameGivenUpInPartsDrawsWithOnePainter()
    {
        QFETCH(bool, antialiasing);
        CanvasRig rig(QSize(640, 360));
        rig.prefs.Antialiasing = antialiasing;
        rig.prefs.ShowCenterCross = true;
        Scene scene;
        scene.Fill(rig.document);
        rig.canvas->SetDrawingBands(4);
        EditWindow one(&rig.host.window);
        one.setGeometry(0, 0, 640, 360);
        one.SetDrawingBands(1);
        rig.canvas->SetView(1.5f, Point2(200, 200));
        one.SetView(1.5f, Point2(200, 200));
        // Debug labels draw text.
        const CanvasDebugFlags saved = CanvasDebug;
        const auto restore = qScopeGuard([&] { CanvasDebug = saved; });
        CanvasDebug.drawing = true;
        CanvasDebug.boundingBox = true;
        for (const char* frameName : {"first frame", "next frame"})
        {
            rig.canvas->update();
            one.update();
            const QImage frame = rig.Frame();
            const int bands = FrameCounters.bands;
            const QImage expected = one.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QVERIFY2(bands == 1, frameName);
            QVERIFY2(PixelsUnlike(expected, qRgb(248, 248, 248)) > 4000, frameName);
            QPoint at;
            const int differ = DifferentPixels(frame, expected, &at);
            QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1: %2 pixels differ, first at (%3, %4)")
                                                 .arg(QLatin1String(frameName))
                                                 .arg(differ)
                                                 .arg(at.x())
                                                 .arg(at.y())));
        }
    }

    // Text and clips are not kept: the recording says so, and the caller
    // draws with one painter.
    void recordingRefusesWhatItCannotDrawAgain_data()
    {
        QTest::addColumn<int>("what");
        QTest::newRow("text") << 0;
        QTest::newRow("clip") << 2;
        QTest::newRow("opaque background") << 3;
    }
    void recordingRefusesWhatItCannotDrawAgain()
    {
        QFETCH(int, what);
        QImage frame(50, 50, QImage::Format_ARGB32_Premultiplied);
        PaintRecording recording;
        QPainter start(&frame);
        recording.Begin(frame.size(), start);
        QPainter recorder(recording.Device());
        PaintRecording::CopyState(start, recorder);
        recorder.drawLine(QPointF(1, 1), QPointF(40, 30));
        QVERIFY(recording.Replayable());
        switch (what)
        {
        case 0:
            recorder.drawText(QPointF(5, 20), QStringLiteral("A"));
            break;
        case 2:
            recorder.setClipRect(QRect(0, 0, 10, 10));
            recorder.drawLine(QPointF(1, 1), QPointF(40, 30));
            break;
        default:
        {
            recorder.setBackgroundMode(Qt::OpaqueMode);
            recorder.setPen(QPen(Qt::black, 0, Qt::DashLine));
            recorder.drawLine(QPointF(1, 1), QPointF(40, 30));
            break;
        }
        }
        QVERIFY(!recording.Replayable());
        QVERIFY(!recording.AddPolylines(recorder, QRectF(5, 5, 20, 20), &MakeStar, &recording, 0, 1.0));
    }
};

QTEST_MAIN(TestBandedDrawing)
#include "tst_bandeddrawing.moc"
