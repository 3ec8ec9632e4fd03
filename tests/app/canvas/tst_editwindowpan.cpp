// Pan frames that scroll the last frame's shape layer and draw only the
// strips that came into view, compared with a fresh render of the same
// view; and every other kind of change, after which the next frame is
// drawn whole.

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/geometry/PrintAndCutTargets.h"
#include "support/CanvasFixtures.h"

#include <QMouseEvent>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
PathShape* CurvedPath(QRandomGenerator& random, const Point2& centre, float radius, CutSetting* layer)
{
    return RandomCurvedPath(random, centre, radius, layer, 12, 0.2f);
}

BitmapShape* ColourBitmap(const QColor& colour, const Point2& centre, CutSetting* layer)
{
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(colour);
    for (int x = 0; x < 60; x += 7)
        for (int y = 0; y < 40; ++y)
            image.setPixelColor(x, y, Qt::black);
    image.setDotsPerMeterX(2000); // 0.5 mm per pixel
    image.setDotsPerMeterY(2000);
    auto* bitmap = new BitmapShape;
    bitmap->layer = layer;
    bitmap->SetImage(image, false, true, false);
    bitmap->SetTransform(XForm::FromTranslation(centre));
    return bitmap;
}

// Pixels that differ, and the largest difference of one channel between
// the two frames averaged over 3 x 3 pixels around each pixel.
struct Difference
{
    int pixels = 0;
    int averaged = 0;
    QPoint first{-1, -1};
};

// Sums of each channel over the 3 x 3 pixels around every pixel.
std::vector<int> BoxSums(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    std::vector<int> sums(size_t(w) * size_t(h) * 3, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int v = std::max(0, y - 1); v <= std::min(h - 1, y + 1); ++v)
                for (int u = std::max(0, x - 1); u <= std::min(w - 1, x + 1); ++u)
                {
                    const QRgb p = image.pixel(u, v);
                    int* at = &sums[(size_t(y) * size_t(w) + size_t(x)) * 3];
                    at[0] += qRed(p);
                    at[1] += qGreen(p);
                    at[2] += qBlue(p);
                }
    return sums;
}

Difference Compare(const QImage& a, const QImage& b)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
        {
            if (a.pixel(x, y) == b.pixel(x, y))
                continue;
            if (d.pixels == 0)
                d.first = QPoint(x, y);
            ++d.pixels;
        }
    if (d.pixels == 0)
        return d;
    const std::vector<int> sa = BoxSums(a);
    const std::vector<int> sb = BoxSums(b);
    int largest = 0;
    for (size_t i = 0; i < sa.size(); ++i)
        largest = std::max(largest, std::abs(sa[i] - sb[i]));
    d.averaged = (largest + 8) / 9;
    return d;
}

QString Describe(const Difference& d)
{
    return QStringLiteral("%1 pixels differ, by up to %2 averaged over 3 x 3, first at (%3, %4)")
        .arg(d.pixels)
        .arg(d.averaged)
        .arg(d.first.x())
        .arg(d.first.y());
}

// Qt places an antialiased line from the ends it is given, and clipped at
// the frame's edge those ends move with the view: a long line that crosses
// the edge can come out a pixel off, along its whole length, from where a
// fresh frame of the moved view puts it (two fresh frames of views a pixel
// apart differ so too). Aliased, only a few pixels near the edges differ.
// Accepted: at most 2 % of the pixels differ (20 pixels aliased), and over
// each 3 x 3 pixels a channel's mean differs by at most kAveragedTolerance.
// A line a pixel off makes up to about 42 there; a shape missing, stale or
// cut at a seam makes about 80 along its outline (checked below).
constexpr int kAveragedTolerance = 55;

bool Alike(const Difference& d, const QImage& frame, bool antialiased = true)
{
    const int allowed = antialiased ? frame.width() * frame.height() / 50 : 20;
    return d.pixels <= allowed && d.averaged <= kAveragedTolerance;
}

void SendMouse(QWidget* widget, QEvent::Type type, const QPointF& at, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// What happens between two pan steps in `interruptions`.
enum Interruption
{
    ShapeMovedAndShown,
    SelectionChanged,
    LayerColourAndShown,
    FlashStarts,
    CaptureOpacity,
    ToolRefresh,
    ZoomInAndBack,
    ResizeAndBack,
    AntialiasingSwitched,
    GridShadeChanged,
    CaptureTaken,
};
} // namespace

Q_DECLARE_METATYPE(Interruption)

class TestEditWindowPan : public QObject
{
    Q_OBJECT

    // A design that reaches every edge of the view: shapes of three layers,
    // a group, shapes under a pixel, a bitmap and a print-and-cut target (a
    // 5-pixel ring).
    struct Scene
    {
        std::unique_ptr<CutSetting> red = MakeLayer(QColor(255, 0, 0), 0);
        std::unique_ptr<CutSetting> blue = MakeLayer(QColor(0, 0, 255), 1);
        std::unique_ptr<CutSetting> green = MakeLayer(QColor(0, 160, 0), 2, CutType_Fill);
        std::unique_ptr<CutSetting> tool = MakeLayer(QColor(200, 0, 200), 3, CutType_Tool);
        std::unique_ptr<CutSetting> image = MakeLayer(QColor(0, 0, 0), 4, CutType_Image);
        Shape* moved = nullptr;

        // With `dashed`, also dashed outlines: a tool layer, a selection and
        // an array's copies.
        void Fill(CanvasRig& rig, bool dashed = false)
        {
            QRandomGenerator random(7);
            CutSetting* layers[] = {red.get(), blue.get(), green.get()};
            for (int i = 0; i < 420; ++i)
            {
                const Point2 at(float(20.0 + 360.0 * random.generateDouble()),
                                float(100.0 + 200.0 * random.generateDouble()));
                const float size = float(1.0 + 12.0 * random.generateDouble());
                CutSetting* layer = layers[i % 3];
                switch (i % 4)
                {
                case 0:
                    rig.document.Add(MakeSquare(at.x, at.y, size, layer));
                    break;
                case 1:
                    rig.document.Add(MakeCircle(at, size * 0.5f, layer));
                    break;
                case 2:
                    rig.document.Add(CurvedPath(random, at, size, layer));
                    break;
                default:
                    rig.document.Add(MakePolyline({at, at + Point2(size * 3.0f, size * 0.7f)}, false, layer));
                    break;
                }
            }
            for (int i = 0; i < 40; ++i)
                rig.document.Add(MakeSquare(float(30.0 + 340.0 * random.generateDouble()),
                                            float(110.0 + 180.0 * random.generateDouble()), 0.1f, red.get()));
            Shape* big = rig.document.Add(MakeCircle(Point2(230, 200), 45, blue.get()));
            auto* group = new GroupShape;
            group->AddChild(MakeSquare(120, 150, 90, red.get()), true);
            group->AddChild(MakePolyline({Point2(100, 120), Point2(330, 280)}, false, red.get()), true);
            rig.document.Add(group);
            if (dashed)
            {
                rig.document.Add(MakeCircle(Point2(150, 170), 30, tool.get()));
                rig.document.selection.SetSelection({big, group});
                Shape* source = rig.document.Add(MakeCircle(Point2(60, 250), 12, red.get()));
                auto* array = new ArrayShape;
                array->grid.numCols = 6;
                array->grid.colSpace = 8;
                array->SetSources({source});
                rig.document.Add(array);
            }
            rig.document.Add(ColourBitmap(QColor(40, 200, 220), Point2(300, 160), image.get()));
            moved = rig.document.Add(MakeSquare(190, 190, 20, red.get()));

            PrintAndCutTargets& targets = GetPrintAndCutTargets();
            targets.first = PrintAndCutTarget{nullptr, Rect2(170, 215, 10, 10), Point2(175, 220), true, Point2()};
        }
    };

    // A fresh render of the canvas's current view; `scrolled` tells whether
    // it reused the layer after all (it must not).
    static QImage Fresh(CanvasRig& rig, bool& scrolled)
    {
        rig.canvas->update();
        QImage frame = rig.Frame();
        scrolled = FrameCounters.scrolled;
        return frame;
    }

private slots:
    void cleanup() { GetPrintAndCutTargets() = PrintAndCutTargets(); }

    void panFramesEqualAFreshRender_data()
    {
        QTest::addColumn<QPoint>("step");
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("scrolls");
        QTest::addColumn<bool>("antialiasing");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<bool>("dashed");
        struct Move
        {
            const char* name;
            QPoint step;
            int steps;
            bool scrolls;
        };
        const Move moves[] = {
            {"left", QPoint(-7, 0), 1, true},
            {"right", QPoint(13, 0), 1, true},
            {"up", QPoint(0, -9), 1, true},
            {"down", QPoint(0, 11), 1, true},
            {"diagonal", QPoint(17, -5), 1, true},
            {"diagonal back", QPoint(-4, 9), 1, true},
            {"forty steps", QPoint(3, -2), 40, true},
            {"one pixel", QPoint(1, 1), 1, true},
            // Nothing of the old frame stays in view: drawn whole.
            {"wider than the widget", QPoint(1200, 30), 1, false},
            {"higher than the widget", QPoint(-20, -700), 1, false},
        };
        for (const Move& move : moves)
        {
            for (bool aa : {false, true})
                for (bool filled : {false, true})
                    QTest::newRow(qPrintable(QStringLiteral("%1%2%3")
                                                 .arg(QLatin1String(move.name),
                                                      aa ? QStringLiteral(", antialiased") : QString(),
                                                      filled ? QStringLiteral(", filled") : QString())))
                        << move.step << move.steps << move.scrolls << aa << filled << false << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, mirrored").arg(QLatin1String(move.name))))
                << move.step << move.steps << move.scrolls << true << false << true << false;
        }
        // Qt restarts a dash pattern where it clips a line: with dashed
        // outlines or the centre cross in view every frame is drawn whole.
        for (bool aa : {false, true})
            QTest::newRow(aa ? "dashed outlines, antialiased" : "dashed outlines")
                << QPoint(9, -4) << 3 << false << aa << false << false << true;
    }
    void panFramesEqualAFreshRender()
    {
        QFETCH(QPoint, step);
        QFETCH(int, steps);
        QFETCH(bool, scrolls);
        QFETCH(bool, antialiasing);
        QFETCH(bool, filled);
        QFETCH(bool, mirrored);
        QFETCH(bool, dashed);
        CanvasRig rig(QSize(640, 360));
        rig.prefs.Antialiasing = antialiasing;
        rig.prefs.FilledView = filled;
        rig.prefs.DeviceMirrorX = mirrored;
        rig.prefs.DeviceMirrorY = mirrored;
        rig.prefs.GridShade = 200;
        Scene scene;
        scene.Fill(rig, dashed);
        rig.canvas->SetView(2.5f, Point2(200, 200));
        rig.Frame();
        QVERIFY(!FrameCounters.scrolled);

        for (int i = 0; i < steps; ++i)
        {
            rig.canvas->PanByPixels(Point2(float(step.x()), float(step.y())));
            const QImage panned = rig.Frame();
            QCOMPARE(FrameCounters.scrolled, scrolls);
            const qint64 stripPoints = FrameCounters.points;
            // The last step is compared: the scrolled parts of many steps
            // add up in it.
            if (i != steps - 1)
                continue;
            bool freshScrolled = true;
            const QImage fresh = Fresh(rig, freshScrolled);
            QVERIFY(!freshScrolled);
            // The strips send a fraction of the points of a whole frame.
            if (scrolls)
                QVERIFY2(stripPoints * 3 < FrameCounters.points,
                         qPrintable(QStringLiteral("%1 of %2").arg(stripPoints).arg(FrameCounters.points)));
            const Difference d = Compare(panned, fresh);
            QVERIFY2(Alike(d, fresh, antialiasing), qPrintable(Describe(d)));

            // The comparison sees a stale frame: the square moved away in
            // the fresh one only.
            if (!scrolls)
                continue;
            scene.moved->SetTransform(XForm::FromTranslation(Point2(1000, 0)));
            const QImage moved = Fresh(rig, freshScrolled);
            QVERIFY(!Alike(Compare(panned, moved), moved, antialiasing));
        }
    }

    void mouseAndSpacePansScroll_data()
    {
        QTest::addColumn<bool>("space");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("middle button") << false << false;
        QTest::newRow("middle button, mirrored") << false << true;
        QTest::newRow("space bar") << true << false;
    }
    void mouseAndSpacePansScroll()
    {
        QFETCH(bool, space);
        QFETCH(bool, mirrored);
        CanvasRig rig(QSize(640, 360));
        rig.prefs.DeviceMirrorX = mirrored;
        rig.prefs.Antialiasing = true;
        Scene scene;
        scene.Fill(rig);
        rig.canvas->SetTool(1);
        rig.canvas->SetView(2.5f, Point2(200, 200));
        rig.host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.host.window));
        rig.canvas->setFocus();
        rig.Frame();

        Qt::MouseButton button = Qt::MiddleButton;
        if (space)
        {
            QTest::keyPress(rig.canvas, Qt::Key_Space);
            QVERIFY(rig.canvas->SpacePanActive());
            button = Qt::LeftButton;
        }
        SendMouse(rig.canvas, QEvent::MouseButtonPress, QPointF(300, 200), button, button);
        QVERIFY(rig.canvas->ViewDragging());
        // The frame after the press (the space bar switched tools).
        rig.Frame();
        const QPointF path[] = {QPointF(291, 206), QPointF(280, 190), QPointF(310, 170)};
        for (const QPointF& at : path)
        {
            SendMouse(rig.canvas, QEvent::MouseMove, at, Qt::NoButton, button);
            const QImage panned = rig.Frame();
            QVERIFY(FrameCounters.scrolled);
            bool freshScrolled = true;
            const QImage fresh = Fresh(rig, freshScrolled);
            QVERIFY(!freshScrolled);
            const Difference d = Compare(panned, fresh);
            QVERIFY2(Alike(d, fresh, rig.prefs.Antialiasing), qPrintable(Describe(d)));
        }
        SendMouse(rig.canvas, QEvent::MouseButtonRelease, QPointF(310, 170), button, Qt::NoButton);
        if (space)
            QTest::keyRelease(rig.canvas, Qt::Key_Space);
        QVERIFY(!rig.canvas->ViewDragging());
        // A drag to a fraction of a pixel draws whole.
        SendMouse(rig.canvas, QEvent::MouseButtonPress, QPointF(300, 200), Qt::MiddleButton, Qt::MiddleButton);
        SendMouse(rig.canvas, QEvent::MouseMove, QPointF(300.5, 203), Qt::NoButton, Qt::MiddleButton);
        rig.Frame();
        QVERIFY(!FrameCounters.scrolled);
        SendMouse(rig.canvas, QEvent::MouseButtonRelease, QPointF(300.5, 203), Qt::MiddleButton, Qt::NoButton);
    }

    void anyOtherChangeDrawsTheNextFrameWhole_data()
    {
        QTest::addColumn<Interruption>("what");
        QTest::newRow("shape moved, canvas told") << ShapeMovedAndShown;
        QTest::newRow("selection changed") << SelectionChanged;
        QTest::newRow("layer colour, canvas told") << LayerColourAndShown;
        QTest::newRow("layer flashing") << FlashStarts;
        QTest::newRow("capture opacity") << CaptureOpacity;
        QTest::newRow("tool refresh") << ToolRefresh;
        QTest::newRow("zoom in and back") << ZoomInAndBack;
        QTest::newRow("resize and back") << ResizeAndBack;
        QTest::newRow("antialiasing switched, canvas not told") << AntialiasingSwitched;
        QTest::newRow("grid shade, canvas not told") << GridShadeChanged;
        QTest::newRow("capture taken") << CaptureTaken;
    }
    void anyOtherChangeDrawsTheNextFrameWhole()
    {
        QFETCH(Interruption, what);
        CanvasRig rig(QSize(640, 360));
        rig.prefs.Antialiasing = false;
        Scene scene;
        scene.Fill(rig);
        rig.canvas->SetTool(1);
        rig.canvas->SetView(2.5f, Point2(200, 200));
        if (what == ResizeAndBack)
        {
            // A hidden widget gets its resizes only when drawn.
            rig.host.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&rig.host.window));
        }
        rig.Frame();
        rig.canvas->PanByPixels(Point2(5, 3));
        rig.Frame();
        QVERIFY(FrameCounters.scrolled);

        // The change, then the next pan step.
        switch (what)
        {
        case ShapeMovedAndShown:
            scene.moved->SetTransform(XForm::FromTranslation(Point2(4, 2)));
            rig.canvas->update();
            break;
        case SelectionChanged:
            rig.document.selection.SetSelection({scene.moved});
            rig.canvas->NotifySelectionChanged();
            break;
        case LayerColourAndShown:
            scene.red->layer->color = QColor(0, 120, 0);
            rig.canvas->update();
            break;
        case FlashStarts:
            rig.canvas->SetFlashLayer(scene.blue.get(), 4);
            break;
        case CaptureOpacity:
        case CaptureTaken:
        {
            QImage image(80, 80, QImage::Format_RGB32);
            image.fill(QColor(250, 200, 0));
            auto* capture = new BitmapShape;
            capture->SetImage(image, false, true, false);
            capture->SetTransform(XForm::FromTranslation(Point2(200, 200)));
            if (what == CaptureOpacity)
            {
                QVERIFY(rig.canvas->SetBackgroundCapture(capture));
                rig.canvas->PanByPixels(Point2(2, 0));
                rig.Frame();
                rig.canvas->SetBackgroundCaptureOpacity(0.9f);
            }
            else
            {
                QVERIFY(rig.canvas->SetBackgroundCapture(capture));
            }
            break;
        }
        case ToolRefresh:
            rig.canvas->RefreshTool();
            break;
        case ZoomInAndBack:
            rig.canvas->ZoomAt(Point2(100, 100), 2.0f);
            rig.canvas->ZoomAt(Point2(100, 100), 0.5f);
            break;
        case ResizeAndBack:
            rig.canvas->resize(600, 300);
            rig.canvas->resize(640, 360);
            break;
        case AntialiasingSwitched:
            rig.prefs.Antialiasing = true;
            break;
        case GridShadeChanged:
            rig.prefs.GridShade = 150;
            break;
        }
        rig.canvas->PanByPixels(Point2(-6, 4));
        const QImage next = rig.Frame();
        QVERIFY(!FrameCounters.scrolled);
        bool freshScrolled = true;
        const QImage fresh = Fresh(rig, freshScrolled);
        QVERIFY(!freshScrolled);
        QVERIFY2(Compare(next, fresh).pixels == 0, qPrintable(Describe(Compare(next, fresh))));

        // Pan steps after it scroll again (with a selection in view its
        // dashes keep every frame whole).
        if (what == SelectionChanged)
            return;
        rig.canvas->PanByPixels(Point2(8, -3));
        const QImage again = rig.Frame();
        QVERIFY(FrameCounters.scrolled);
        const Difference d = Compare(again, Fresh(rig, freshScrolled));
        QVERIFY2(Alike(d, fresh, rig.prefs.Antialiasing), qPrintable(Describe(d)));
    }
};

QTEST_MAIN(TestEditWindowPan)
#include "tst_editwindowpan.moc"
