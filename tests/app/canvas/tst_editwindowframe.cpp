// Frames of a shown canvas drawn off the window's thread: the picture of a
// canvas that draws every frame at once, outlines and fill preview, also
// when the walk goes in many slices; the last finished frame shown moved
// to a new view while the next one draws; a new view or a moved shape
// taking over from the frame under way, other changes drawn after it; and
// which frames go off the window's thread by themselves.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "support/CanvasFixtures.h"

#include <QRandomGenerator>
#include <QtTest>

#include <memory>
#include <vector>

namespace
{
// Generous: a sanitizer build on a loaded machine draws slowly.
constexpr int kFrameBoundMs = 120000;

int DifferentPixels(const QImage& a, const QImage& b, const QRect& area, QPoint* first = nullptr)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
            {
                if (n == 0 && first)
                    *first = QPoint(x, y);
                ++n;
            }
    return n;
}

int PixelsUnlike(const QImage& frame, QRgb background)
{
    int n = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (frame.pixel(x, y) != background)
                ++n;
    return n;
}

QString Difference(const QImage& a, const QImage& b, const QRect& area)
{
    QPoint at;
    const int n = DifferentPixels(a, b, area, &at);
    if (n == 0)
        return QString();
    return QStringLiteral("%1 pixels differ, first at (%2, %3)").arg(n).arg(at.x()).arg(at.y());
}

// Large crossing paths and small boxes on three layers, one a fill layer.
struct Drawing
{
    std::unique_ptr<CutSetting> red = MakeLayer(QColor(255, 0, 0), 0, CutType_Fill);
    std::unique_ptr<CutSetting> blue = MakeLayer(QColor(0, 0, 255), 1);
    std::unique_ptr<CutSetting> green = MakeLayer(QColor(0, 160, 0), 2, CutType_Fill);
    std::vector<Shape*> shapes;

    void Fill(DocumentFixture& document, int paths, int boxes)
    {
        QRandomGenerator random(137);
        CutSetting* layers[] = {red.get(), blue.get(), green.get()};
        for (int i = 0; i < paths; ++i)
        {
            auto* path = new PathShape;
            path->layer = layers[i % 3];
            for (int k = 0; k < 6; ++k)
            {
                const Point2 p(float(20.0 + 360.0 * random.generateDouble()),
                               float(20.0 + 360.0 * random.generateDouble()));
                const Point2 h(float(40.0 * (random.generateDouble() - 0.5)),
                               float(40.0 * (random.generateDouble() - 0.5)));
                path->verts.Append(PathVertex(p, p + h, p - h));
            }
            for (qint32 k = 0; k < 6; ++k)
                path->prims.Append(PathPrim(k % 2 ? PrimType_Bezier : PrimType_Line, k, (k + 1) % 6));
            shapes.push_back(document.Add(path));
        }
        for (int i = 0; i < boxes; ++i)
        {
            auto* rect = new RectShape;
            rect->HalfWidth = 1.5f;
            rect->HalfHeight = 1.0f;
            rect->layer = layers[(i + 1) % 3];
            rect->SetTransform(XForm::FromTranslation(Point2(float(10 + (i * 7) % 380), float(10 + (i * 13) % 380))));
            shapes.push_back(document.Add(rect));
        }
    }
};

// The rig's canvas shown, drawing off the window's thread, and a hidden
// canvas of the same size that draws every frame at once.
struct ShownRig
{
    CanvasRig rig{QSize(640, 400)};
    EditWindow* one = nullptr;

    ShownRig()
    {
        rig.host.window.show();
        one = new EditWindow(&rig.host.window);
        one->setGeometry(0, 0, 640, 400);
        one->hide();
        one->SetBackgroundFrames(-1);
        rig.canvas->raise();
        // The selection's dashes stay still: both canvases draw them alike.
        rig.host.busy = true;
    }
    bool Exposed() { return QTest::qWaitForWindowExposed(&rig.host.window); }
    // Lets the canvas draw until no frame is under way; false past the bound.
    bool Drawn()
    {
        rig.canvas->update();
        return QTest::qWaitFor([&] { return !rig.canvas->FrameInBackground() && rig.canvas->ShowsCurrentFrame(); },
                               kFrameBoundMs);
    }
    QImage Shown() { return rig.canvas->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QImage Expected() { return one->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    void View(float zoom, const Point2& centre)
    {
        rig.canvas->SetView(zoom, centre);
        one->SetView(zoom, centre);
    }
    // The drawing drawn once, then a frame asked for that walks in many
    // slices, under way across events; false when it is not.
    bool FrameUnderWay(Drawing& drawing)
    {
        drawing.Fill(rig.document, 60, 400);
        rig.canvas->SetBackgroundFrames(1);
        rig.canvas->SetDrawingSlice(size_t(4) << 10);
        View(1.5f, Point2(200, 200));
        if (!Drawn())
            return false;
        rig.canvas->update();
        Shown();
        return rig.canvas->FrameInBackground();
    }
    // The canvas's picture once drawn is the canvas drawing at once's.
    QString DrawnDifference()
    {
        if (!Drawn())
            return QStringLiteral("no frame drawn");
        const QImage frame = Shown();
        return Difference(frame, Expected(), frame.rect());
    }
};
} // namespace

class TestEditWindowFrame : public QObject
{
    Q_OBJECT

private slots:
    // The frame drawn off the window's thread is the frame drawn at once,
    // walked whole or a little at a time (the recording letting go of what
    // the parts drew between the slices).
    void backgroundFrameIsTheFrameDrawnAtOnce_data()
    {
        QTest::addColumn<bool>("filled");
        QTest::addColumn<bool>("antialiasing");
        QTest::addColumn<int>("slice");
        for (bool filled : {false, true})
            for (bool aa : {false, true})
                for (int slice : {0, 6 << 10})
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3")
                                                 .arg(filled ? "fill preview" : "outlines")
                                                 .arg(aa ? "antialiased" : "aliased")
                                                 .arg(slice ? "in slices" : "whole")))
                        << filled << aa << slice;
    }
    void backgroundFrameIsTheFrameDrawnAtOnce()
    {
        QFETCH(bool, filled);
        QFETCH(bool, antialiasing);
        QFETCH(int, slice);
        ShownRig shown;
        QVERIFY(shown.Exposed());
        shown.rig.prefs.FilledView = filled;
        shown.rig.prefs.Antialiasing = antialiasing;
        Drawing drawing;
        drawing.Fill(shown.rig.document, 60, 400);
        shown.rig.document.selection.SetSelection({drawing.shapes[3], drawing.shapes[100]});
        shown.rig.canvas->SetBackgroundFrames(1);
        shown.rig.canvas->SetDrawingSlice(size_t(slice));
        for (float zoom : {1.0f, 2.5f})
        {
            shown.View(zoom, Point2(200, 200));
            QVERIFY(shown.Drawn());
            const QImage frame = shown.Shown();
            QVERIFY(!shown.rig.canvas->FrameInBackground());
            QCOMPARE(FrameCounters.bands, std::max(1, int(ThreadFanOut::SharedThreads()) - 1));
            // Let go of between slices once threads follow the recording.
            if (slice > 0 && ThreadFanOut::SharedThreads() > 1)
                QVERIFY2(FrameCounters.slices > 3, qPrintable(QString::number(FrameCounters.slices)));
            const QImage expected = shown.Expected();
            QVERIFY(PixelsUnlike(expected, qRgb(248, 248, 248)) > 20000);
            const QString differ = Difference(frame, expected, frame.rect());
            QVERIFY2(differ.isEmpty(), qPrintable(differ));
        }
    }

    // While the next frame draws, a pan shows the last one moved with the
    // view at once; the frame that follows is of the new view.
    void panShowsTheLastFrameMoved()
    {
        ShownRig shown;
        QVERIFY(shown.Exposed());
        Drawing drawing;
        QVERIFY(shown.FrameUnderWay(drawing));
        const QImage before = shown.Shown();
        // Whole device pixels.
        shown.rig.canvas->PanByPixels(Point2(40.0f, -30.0f));
        const QImage moved = shown.Shown();
        QVERIFY(shown.rig.canvas->FrameInBackground());
        // Away from the rulers, drawn afresh on top: the old picture 40
        // pixels right and 30 up.
        const QRect inner(100, 60, 420, 260);
        QImage expectedMove(moved.size(), QImage::Format_RGB32);
        expectedMove.fill(Qt::black);
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x)
                expectedMove.setPixel(x, y, before.pixel(x - 40, y + 30));
        const QString differ = Difference(moved, expectedMove, inner);
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
        QVERIFY(shown.Drawn());
        shown.one->SetView(1.5f, Point2(200, 200));
        shown.one->PanByPixels(Point2(40.0f, -30.0f));
        const QImage after = shown.Shown();
        const QImage expected = shown.Expected();
        const QString differAfter = Difference(after, expected, after.rect());
        QVERIFY2(differAfter.isEmpty(), qPrintable(differAfter));
    }

    // A shape moved, or a change of what is drawn, while a frame is under
    // way: the frames that follow show it.
    void changesDuringTheFrameAreDrawn_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("a shape moved") << true;
        QTest::newRow("the selection changed") << false;
    }
    void changesDuringTheFrameAreDrawn()
    {
        QFETCH(bool, move);
        ShownRig shown;
        QVERIFY(shown.Exposed());
        Drawing drawing;
        QVERIFY(shown.FrameUnderWay(drawing));
        if (move)
        {
            Shape* shape = drawing.shapes[5];
            shape->SetTransform(shape->transform * XForm::FromTranslation(Point2(35.0f, 20.0f)));
        }
        else
        {
            shown.rig.document.selection.SetSelection({drawing.shapes[7], drawing.shapes[200]});
        }
        shown.rig.canvas->update();
        shown.one->update();
        const QString differ = shown.DrawnDifference();
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
    }

    // Left to itself, a shown canvas draws a first look at a big document
    // off the window's thread and a small one at once; a hidden canvas
    // draws every frame at once.
    void heavyFramesGoOffTheWindowsThread()
    {
        ShownRig shown;
        QVERIFY(shown.Exposed());
        Drawing small;
        small.Fill(shown.rig.document, 10, 100);
        shown.View(1.0f, Point2(200, 200));
        shown.Shown();
        QVERIFY(!shown.rig.canvas->FrameInBackground());
        QVERIFY(shown.rig.canvas->ShowsCurrentFrame());
        // A document of many shapes, new to the canvas.
        DocumentFixture big;
        Drawing many;
        many.Fill(big, 0, 60000);
        shown.rig.canvas->update();
        shown.one->update();
        shown.Shown();
        QVERIFY(shown.rig.canvas->FrameInBackground());
        QVERIFY(shown.Drawn());
        const QImage frame = shown.Shown();
        const QImage expected = shown.Expected();
        QVERIFY(PixelsUnlike(expected, qRgb(248, 248, 248)) > 20000);
        const QString differ = Difference(frame, expected, frame.rect());
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
        // Hidden, it draws at once.
        shown.rig.host.window.hide();
        shown.rig.canvas->update();
        shown.Shown();
        QVERIFY(!shown.rig.canvas->FrameInBackground());
        QVERIFY(shown.rig.canvas->ShowsCurrentFrame());
    }
};

QTEST_MAIN(TestEditWindowFrame)
#include "tst_editwindowframe.moc"
