// The trace dialog: linked threshold and cutoff, one trace per change,
// traces of known pictures (checked against the potrace program), the
// boundary, the view buttons, acceptance and the preference.

#include "dialogs/image/TraceImageDialog.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/LayerTables.h"
#include "dialogs/image/PreviewWidget.h"

#include "support/ImageDialogFixtures.h"

#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

namespace
{
// White, with black rectangles (x, y, w, h in image rows from the top).
QImage Picture(int w, int h, const QList<QRect>& black, const QList<QRect>& white = {})
{
    // One byte per pixel lets scanLine(y)[x] address a pixel directly. White rectangles are
    // written last, so they cut holes into black ones. QRect's bottom and right are inclusive:
    // QRect(25, 25, 50, 50) fills 25 to 74. Nothing is clipped, so rectangles must lie inside the
    // image.
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(255);
    for (const QRect& r : black)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                image.scanLine(y)[x] = 0;
    for (const QRect& r : white)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                image.scanLine(y)[x] = 255;
    return image;
}

Rect2 BoundsOf(const QList<PathShape*>& paths)
{
    Rect2 box;
    // The first real bounds replace the default box, so that box never takes part in the union. An
    // empty list, or one holding only null slots, returns it unchanged.
    bool first = true;
    for (PathShape* p : paths)
    {
        if (!p)
            continue;
        const Rect2 b = p->GetBounds();
        if (first)
            box = b;
        else
            box.Unite(b);
        first = false;
    }
    return box;
}

// Paths the potrace program finds in the same picture with the dialog's
// defaults: one subpath per path of its flat SVG.
int PotracePaths(const QImage& image, const QString& folder)
{
    // Failures return negative numbers, which can never equal an expected count: -1 for writing
    // the bitmap, -2 for running the program, -3 for reading its output. A machine without potrace
    // therefore fails the comparison and does not pass by accident.
    const QString pbm = folder + QStringLiteral("/in.pbm");
    const QString svg = folder + QStringLiteral("/out.svg");
    // Thresholding gives plain black and white areas. A dither pattern would add specks, and each
    // could become a path.
    QImage mono = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    if (!mono.save(pbm, "PBM"))
        return -1;
    QProcess p;
    p.start(QStringLiteral("potrace"),
            {QStringLiteral("-b"), QStringLiteral("svg"), QStringLiteral("--flat"), QStringLiteral("-t"),
             QStringLiteral("2"), QStringLiteral("-a"), QStringLiteral("1.0"), QStringLiteral("-O"),
             QStringLiteral("0.2"), QStringLiteral("-o"), svg, pbm});
    // waitForFinished also returns false if the program could not be started, so that case ends
    // here too.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return -2;
    QFile f(svg);
    if (!f.open(QIODevice::ReadOnly))
        return -3;
    const QString text = QString::fromUtf8(f.readAll());
    // The leading whitespace keeps attributes that merely end in d, such as id, from matching.
    const QRegularExpression d(QStringLiteral("\\sd=\"([^\"]*)\""));
    int moves = 0;
    // With --flat, several outlines can share one path element, so the move commands are counted
    // and not the elements. A ring gives two, its outer edge and its hole.
    for (auto it = d.globalMatch(text); it.hasNext();)
        moves += int(it.next().captured(1).count(QRegularExpression(QStringLiteral("[Mm]"))));
    return moves;
}

// Member order matters. The scope is built first and the dialog last, and destruction runs
// backwards, so the dialog goes while the bitmap and layer it was given still exist.
struct Rig
{
    explicit Rig(const QImage& image)
        : layer(MakeImageLayer(DitherMode_Threshold)),
          bitmap(MakeBitmap(image, 0.5f, Point2(10, 10), layer.get()))
    {
        dialog.SetBitmap(bitmap.get());
        // The first trace runs from the event loop.
        QTRY_COMPARE(dialog.TraceCount(), 1);
    }
    template <typename T> T* W(const char* name) { return Child<T>(&dialog, name); }
    // Counts the traces that one change causes. Traces start from the event loop, so events are
    // processed several times before the count is read; that also gives an unwanted second trace
    // the chance to show.
    int TracesAfter(const std::function<void()>& change)
    {
        const int before = dialog.TraceCount();
        change();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return dialog.TraceCount() - before;
    }

    ImageDialogScope scope;
    std::unique_ptr<CutSetting> layer;
    std::unique_ptr<BitmapShape> bitmap;
    TraceImageDialog dialog;
};
} // namespace

class TestTraceImageDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all the tests, so the layer tables are filled before any Rig makes a layer
    // or a dialog.
    void initTestCase() { InitLayerTables(); }

    void thresholdAndCutoffDragEachOther_data()
    {
        QTest::addColumn<QString>("moved");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("cutoff");
        // The tests set the cutoff to 60 before each row's change. Moving one value past the other
        // drags the other along; the last row moves the threshold to 90, which crosses nothing,
        // and the cutoff stays at 60.
        QTest::newRow("threshold spin below the cutoff") << "sbThreshold" << 40 << 40 << 40;
        QTest::newRow("threshold slider below the cutoff") << "hsThreshold" << 30 << 30 << 30;
        QTest::newRow("cutoff spin above the threshold") << "sbCutoff" << 200 << 200 << 200;
        QTest::newRow("cutoff slider above the threshold") << "hsCutoff" << 150 << 150 << 150;
        QTest::newRow("threshold above the cutoff") << "sbThreshold" << 90 << 90 << 60;
    }

    void thresholdAndCutoffDragEachOther()
    {
        QFETCH(QString, moved);
        QFETCH(int, to);
        QFETCH(int, threshold);
        QFETCH(int, cutoff);
        Rig rig(Picture(40, 40, {QRect(10, 10, 20, 20)}));
        // Gives every row the same starting cutoff. The change must cause its own single trace
        // here, or it would be counted with the next one.
        QCOMPARE(rig.TracesAfter([&] { rig.W<QSpinBox>("sbCutoff")->setValue(60); }), 1);
        const int traces = rig.TracesAfter(
            [&]
            {
                // findChild filters by type as well as name, so a slider's name finds no spin box
                // and falls through to the slider branch.
                if (auto* spin = rig.dialog.findChild<QSpinBox*>(moved))
                    spin->setValue(to);
                else
                    rig.dialog.findChild<QSlider*>(moved)->setValue(to);
            });
        // One move may update both spin boxes and both sliders, and these must not each start a
        // trace of their own.
        QCOMPARE(traces, 1);
        // The spin boxes, the sliders and the tracer's own values must agree, since a missed link
        // would leave one of them stale.
        QCOMPARE(rig.W<QSpinBox>("sbThreshold")->value(), threshold);
        QCOMPARE(rig.W<QSlider>("hsThreshold")->value(), threshold);
        QCOMPARE(rig.W<QSpinBox>("sbCutoff")->value(), cutoff);
        QCOMPARE(rig.W<QSlider>("hsCutoff")->value(), cutoff);
        QCOMPARE(rig.dialog.tracer.threshold, threshold);
        QCOMPARE(rig.dialog.tracer.cutoff, cutoff);
    }

    void knownPicturesTraceAsPotraceDoes_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("paths");
        // Holes count as paths: the ring gives its outer edge and its hole, and the dot makes
        // three. A white picture gives none, which must still count as a finished trace for Rig to
        // get past its wait.
        QTest::newRow("one square") << Picture(100, 100, {QRect(25, 25, 50, 50)}) << 1;
        QTest::newRow("a ring and a dot")
            << Picture(120, 100, {QRect(10, 10, 60, 60), QRect(90, 40, 12, 12)}, {QRect(25, 25, 30, 30)})
            << 3;
        QTest::newRow("white") << Picture(50, 50, {}) << 0;
    }

    void knownPicturesTraceAsPotraceDoes()
    {
        QFETCH(QImage, image);
        QFETCH(int, paths);
        Rig rig(image);
        // The expected number is checked against the dialog and against the potrace program
        // separately, so a failure tells which of the two departs from it.
        QCOMPARE(rig.dialog.tracer.results.size(), paths);
        QTemporaryDir dir;
        QCOMPARE(PotracePaths(image, dir.path()), paths);
        // The preview holds the copy of the bitmap and every path.
        QCOMPARE(rig.dialog.previewShapes.size(), paths + 1);
        QCOMPARE(rig.dialog.previewShapes.first(), static_cast<Shape*>(rig.dialog.previewBitmap));
    }

    void aSquareTracesOntoItself()
    {
        // The square runs from 25 to 75 in both directions, centred in the image, so its bounds
        // are the same with rows counted from either end. This test checks position and size; the
        // L below checks direction.
        Rig rig(Picture(100, 100, {QRect(25, 25, 50, 50)}));
        QCOMPARE(rig.dialog.tracer.results.size(), 1);
        PathShape* path = rig.dialog.tracer.results.first();
        QVERIFY(path->IsClosed());
        const Rect2 b = path->GetBounds();
        // The bounds come out in image pixels although Rig places the bitmap with 0.5 and (10,
        // 10), so that placement must not leak into the traced paths. One pixel of slack is left
        // for the curve fitting.
        QVERIFY2(std::abs(b.x - 25) <= 1 && std::abs(b.y - 25) <= 1 && std::abs(b.width - 50) <= 1 &&
                     std::abs(b.height - 50) <= 1,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(b.x).arg(b.y).arg(b.width).arg(b.height)));
        // The preview's copy spans the image's pixels.
        const Rect2 p = rig.dialog.previewBitmap->GetBounds();
        QVERIFY(std::abs(p.x) < 0.01f && std::abs(p.y) < 0.01f && std::abs(p.width - 100) < 0.01f);
    }

    void theBoundaryLimitsTheTrace_data()
    {
        QTest::addColumn<QRectF>("boundary");
        QTest::addColumn<int>("paths");
        QTest::addColumn<QRectF>("expected");
        // Boundaries are in image pixels. One that misses the image gives no paths and does not
        // fall back to the whole picture. The left half cuts the square, 25 to 75, at 50, leaving
        // a width of 25. One reaching past the edges is the same as none.
        QTest::newRow("wholly outside") << QRectF(200, 200, 40, 40) << 0 << QRectF();
        QTest::newRow("left half of the square") << QRectF(0, 0, 50, 100) << 1 << QRectF(25, 25, 25, 50);
        QTest::newRow("partly outside the image")
            << QRectF(-50, -50, 300, 300) << 1 << QRectF(25, 25, 50, 50);
    }

    void theBoundaryLimitsTheTrace()
    {
        QFETCH(QRectF, boundary);
        QFETCH(int, paths);
        QFETCH(QRectF, expected);
        Rig rig(Picture(100, 100, {QRect(25, 25, 50, 50)}));
        PreviewWidget* preview = rig.dialog.Preview();
        QCOMPARE(rig.TracesAfter(
                     [&]
                     {
                         // Does by hand what a mouse drag would do. The rectangle and its flag are
                         // set before the signal, so whoever handles it finds them complete.
                         preview->dragRect = Rect2(float(boundary.x()), float(boundary.y()),
                                                   float(boundary.width()), float(boundary.height()));
                         preview->hasDragRect = true;
                         emit preview->dragRectChanged();
                     }),
                 1);
        QVERIFY(rig.dialog.tracer.useBoundary);
        QCOMPARE(rig.dialog.tracer.results.size(), paths);
        // Without paths there are no bounds to compare, only the count above.
        if (paths)
        {
            const Rect2 b = BoundsOf(rig.dialog.tracer.results);
            QVERIFY2(std::abs(b.x - expected.x()) <= 1 && std::abs(b.width - expected.width()) <= 1 &&
                         std::abs(b.height - expected.height()) <= 1,
                     qPrintable(QStringLiteral("%1 %2 %3 %4").arg(b.x).arg(b.y).arg(b.width).arg(b.height)));
        }
        // Clear Boundary traces the whole image again.
        QCOMPARE(rig.TracesAfter([&] { rig.W<QPushButton>("pbClearBoundary")->click(); }), 1);
        // The button has to remove the rectangle from the preview as well as from the trace, and
        // the full width of 50 shows that no clipping remains.
        QVERIFY(!preview->hasDragRect);
        QCOMPARE(rig.dialog.tracer.results.size(), 1);
        QCOMPARE(BoundsOf(rig.dialog.tracer.results).width, 50.0f);
    }

    void viewButtonsNeverRetrace()
    {
        Rig rig(Picture(60, 60, {QRect(10, 10, 20, 20)}));
        // Fading only changes how the image is drawn. The button switches between alpha 96 and
        // 255, so the second click below must restore full strength.
        QCOMPARE(rig.TracesAfter([&] { rig.W<QPushButton>("pbFade")->click(); }), 0);
        QCOMPARE(rig.dialog.Preview()->imageAlpha, 96);
        QCOMPARE(rig.TracesAfter([&] { rig.W<QPushButton>("pbShowPoints")->click(); }), 0);
        QVERIFY(rig.dialog.Preview()->showPoints);
        QCOMPARE(rig.TracesAfter([&] { rig.W<QPushButton>("pbFade")->click(); }), 0);
        QCOMPARE(rig.dialog.Preview()->imageAlpha, 255);
        // Options that change the trace do retrace, once each.
        QCOMPARE(rig.TracesAfter([&] { rig.W<QSpinBox>("sbTurdSize")->setValue(10); }), 1);
        // Sketch tracing takes the cutoff out of use, so both of its controls must be disabled.
        QCOMPARE(rig.TracesAfter([&] { rig.W<QCheckBox>("cbSketchTrace")->setChecked(true); }), 1);
        QVERIFY(!rig.W<QSpinBox>("sbCutoff")->isEnabled());
        QVERIFY(!rig.W<QSlider>("hsCutoff")->isEnabled());
        QVERIFY(rig.dialog.tracer.sketchTrace);
    }

    void acceptingHandsOverThePaths_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("ok") << true;
        QTest::newRow("cancel") << false;
    }

    // Accepting moves the paths out of the tracer into tracedShapes and passes their ownership to
    // the caller. After a cancel the list is empty and the paths stay with the dialog.
    void acceptingHandsOverThePaths()
    {
        QFETCH(bool, accept);
        Rig rig(Picture(60, 60, {QRect(10, 10, 20, 20), QRect(40, 40, 10, 10)}));
        rig.dialog.SetDeleteSource(true);
        QCOMPARE(rig.dialog.tracer.results.size(), 2);
        if (accept)
            rig.dialog.accept();
        else
            rig.dialog.reject();
        QCOMPARE(rig.dialog.tracedShapes.size(), accept ? 2 : 0);
        // The wish to delete the source counts only together with acceptance. After a cancel it
        // reads false although it was set to true, and the preference is not switched on either.
        QCOMPARE(rig.dialog.DeleteSource(), accept);
        QCOMPARE(rig.scope.prefs.DeleteAfterTrace, accept);
        if (accept)
        {
            // The slots must be null after the handover, or the same path would have two owners
            // and could be deleted twice. as_const keeps the loop from detaching the list.
            for (PathShape* slot : std::as_const(rig.dialog.tracer.results))
                QVERIFY(!slot);
            // The test is the caller here, so it deletes the paths. qDeleteAll leaves the dead
            // pointers in the list, so nothing may read it afterwards.
            qDeleteAll(rig.dialog.tracedShapes);
        }
    }

    void anUprightLShowsUpright()
    {
        // As the user sees it: a bar down the left, a foot along the bottom.
        const QImage seen = Picture(80, 80, {QRect(0, 0, 20, 80), QRect(0, 60, 80, 20)});
        // Built without Rig, because the bitmap has to go through SetImage with the arguments that
        // turn its rows.
        ImageDialogScope scope;
        auto layer = MakeImageLayer(DitherMode_Threshold);
        auto bitmap = std::make_unique<BitmapShape>();
        // Loaded as a file is: rows turned for the canvas.
        QVERIFY(bitmap->SetImage(seen, true, false, false));
        bitmap->layer = layer.get();
        TraceImageDialog dialog;
        dialog.SetBitmap(bitmap.get());
        QTRY_COMPARE(dialog.TraceCount(), 1);
        PreviewWidget* preview = dialog.Preview();
        preview->background = Qt::white;
        // The cached drawing may still have the old background, so it is started again before the
        // grab.
        preview->RestartDrawing();
        const QImage shown = preview->grab().toImage();
        const QTransform view = preview->ViewTransform();
        // Content rows count from the bottom, so y is turned before mapping: (70, 70) in the
        // picture is (70, 10) in content.
        auto grey = [&](double x, double y)
        {
            // (x, y) as in the picture the user sees: y down from the top.
            const QPointF at = view.map(QPointF(x, 80.0 - y));
            return qGray(shown.pixel(at.toPoint()));
        };
        // The three probes together rule out a flip. Upside down, the end of the foot would be
        // light and the empty corner dark; mirrored left to right, the top of the bar would be
        // light.
        QVERIFY(grey(10, 10) < 60);  // top of the bar
        QVERIFY(grey(70, 70) < 60);  // end of the foot
        QVERIFY(grey(70, 10) > 200); // the empty corner
        // The outline goes round the L's inner corner, on the picture: in
        // the preview's content (image pixels, rows from the bottom).
        bool inner = false;
        // The inner corner is at (20, 60) in the picture and so at (20, 20) in content. A trace
        // with its rows the wrong way round would have its corner at (20, 60) and no vertex within
        // a pixel of the expected place.
        for (PathShape* path : std::as_const(dialog.tracer.results))
            for (qsizetype i = 0; i < path->VertexCount(); ++i)
                inner =
                    inner || QLineF(path->Vertex(i).Pos().ToQPointF(), QPointF(20, 80 - 60)).length() <= 1.0;
        QVERIFY(inner);
    }
};

// Supplies main with the application object that widgets need. The moc file is included after it
// because a Q_OBJECT class declared in a .cpp file needs its generated code in the same file.
QTEST_MAIN(TestTraceImageDialog)
#include "tst_traceimagedialog.moc"
