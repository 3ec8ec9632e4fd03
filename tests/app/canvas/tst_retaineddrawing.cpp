// The canvas's kept drawing (culling by the shape index, curves kept in
// path coordinates for the view's scale step, the zoom step's scaled first
// frame) against a second canvas on the same document that walks every
// shape and flattens every curve anew in each frame: the same pixels at
// several zooms, with shapes entering and leaving the view, after edits and
// after zooms within and across steps. Both canvases flatten alike, so the
// curves are also held against Qt's own drawing of the same Beziers.

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "support/CanvasFixtures.h"
#include "support/FlatteningReference.h"
#include "support/QtImageReads.h"

#include <QPainterPath>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
// Nine curves per path, a number zoomKeepsCurvesWithinAStep() counts on. Each call advances
// `random`, so the order of calls decides the shapes that follow.
PathShape* CurvedPath(QRandomGenerator& random, const Point2& centre, float radius, CutSetting* layer)
{
    return RandomCurvedPath(random, centre, radius, layer, 9, 0.3f);
}

// Contours that break and join again, a vertex a hair from the last (the
// half-pixel rule) and lines between curves.
PathShape* BrokenPath(const Point2& at, CutSetting* layer)
{
    auto* path = new PathShape;
    path->layer = layer;
    // Places a vertex relative to `at`, with its two handles opposite each other at the same
    // distance. A zero offset puts both handles on the vertex itself.
    auto vertex = [&](float x, float y, float hx, float hy)
    {
        const Point2 p = at + Point2(x, y);
        path->verts.Append(PathVertex(p, p + Point2(hx, hy), p - Point2(hx, hy)));
    };
    vertex(0, 0, 3, 5);
    vertex(12, 4, 4, -2);
    // About 0.0006 mm from the vertex before, which is a hundredth of a pixel even at 16 pixels
    // per millimetre.
    vertex(12.0005f, 4.0004f, 0, 0);
    vertex(20, -6, -3, -6);
    vertex(4, -10, 0, 0);
    vertex(-3, 8, 5, 5);
    // A contour goes on while a piece starts where the last one ended. The first four pieces run
    // 0-1-2-3-4; 5-0 and 4-5 each begin elsewhere, so the six pieces make three contours, though
    // they share vertices.
    path->prims.Append(PathPrim(PrimType_Bezier, 0, 1));
    path->prims.Append(PathPrim(PrimType_Line, 1, 2));
    path->prims.Append(PathPrim(PrimType_Bezier, 2, 3));
    path->prims.Append(PathPrim(PrimType_Line, 3, 4));
    path->prims.Append(PathPrim(PrimType_Bezier, 5, 0));
    path->prims.Append(PathPrim(PrimType_Bezier, 4, 5));
    return path;
}

// The zoom at which the canvas shows `pixelsPerMm`.
float ZoomFor(EditWindow* canvas, double pixelsPerMm)
{
    // PixelsPerMm is read after the view is set to zoom 1, so the quotient is a zoom relative to
    // that. With 4 pixels per millimetre there, asking for 4.4 would give 1.1. The call moves the
    // view, and callers set the one they want afterwards.
    canvas->SetView(1.0f, Point2(200, 200));
    return float(pixelsPerMm / double(PixelsPerMm));
}

// Pixels of one colour (aliased drawing puts it exactly).
QImage Mask(const QImage& frame, QRgb colour)
{
    const QtImageReads reads;
    // One byte per pixel, 255 for a match and 0 otherwise, which is the form Unmatched() reads.
    // The colour must match exactly, so antialiased edges would be lost.
    QImage mask(frame.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < frame.height(); ++y)
    {
        const QRgb* in = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        uchar* out = mask.scanLine(y);
        // The mask drops the alpha byte, which does not matter for the match.
        for (int x = 0; x < frame.width(); ++x)
            out[x] = (in[x] & 0xffffff) == (colour & 0xffffff) ? 255 : 0;
    }
    return mask;
}

// Lit pixels of `a` with no lit pixel of `b` within `reach` pixels.
int Unmatched(const QImage& a, const QImage& b, int reach, QPoint* first)
{
    // Looks in one direction only: pixels of `b` far from `a` are not noticed, so callers run it
    // twice with the images swapped. A reach of 2 searches a square of 5 x 5 pixels. `first` keeps
    // its old value when nothing is found.
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
        {
            if (!a.constScanLine(y)[x])
                continue;
            bool found = false;
            for (int dy = -reach; dy <= reach && !found; ++dy)
                for (int dx = -reach; dx <= reach && !found; ++dx)
                {
                    const int u = x + dx;
                    const int v = y + dy;
                    // The range tests stand before the read, as the search square hangs over the
                    // edge for pixels near the border.
                    found = u >= 0 && v >= 0 && u < b.width() && v < b.height() && b.constScanLine(v)[u];
                }
            if (!found)
            {
                if (n == 0 && first)
                    *first = QPoint(x, y);
                ++n;
            }
        }
    return n;
}

// Goes over the size of `a`, so `b` must be at least as large. Rows are read from the top, which
// makes `first` the topmost differing pixel, and the leftmost in its row.
int DifferentPixels(const QImage& a, const QImage& b, QPoint* first = nullptr)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
            {
                if (n == 0 && first)
                    *first = QPoint(x, y);
                ++n;
            }
    return n;
}

// What happens to the document or the view before a frame is compared.
using Step = std::function<void(EditWindow* canvas)>;
} // namespace

// The tests judge a frame by its pixels and by FrameCounters, which tell how the frame came about:
// scaled from the last one, drawn from kept outlines, or flattened anew.
class TestRetainedDrawing : public QObject
{
    Q_OBJECT

    struct Scene
    {
        // The first three layers take turns over the random shapes; the tool layer has one circle
        // of its own.
        std::unique_ptr<CutSetting> red = MakeLayer(QColor(255, 0, 0), 0);
        std::unique_ptr<CutSetting> blue = MakeLayer(QColor(0, 0, 255), 1);
        std::unique_ptr<CutSetting> green = MakeLayer(QColor(0, 160, 0), 2, CutType_Fill);
        std::unique_ptr<CutSetting> tool = MakeLayer(QColor(200, 0, 200), 3, CutType_Tool);
        // Kept for the cases that move, edit or remove a shape later. Fill() sets all three.
        PathShape* curve = nullptr;
        Shape* rect = nullptr;
        Shape* last = nullptr;

        void Fill(DocumentFixture& document)
        {
            // A fixed seed gives the same scene in each run. An added or dropped draw from the
            // generator changes all random shapes after it.
            QRandomGenerator random(11);
            CutSetting* layers[] = {red.get(), blue.get(), green.get()};
            // Enough shapes that the outlines are recorded ahead of drawing.
            for (int i = 0; i < 1400; ++i)
            {
                const Point2 at(float(10.0 + 380.0 * random.generateDouble()),
                                float(10.0 + 380.0 * random.generateDouble()));
                // The product of two random numbers favours small shapes: sizes run from 0.05 to
                // just under 9.05, with a mean near 2.3.
                const float size = float(0.05 + 9.0 * random.generateDouble() * random.generateDouble());
                CutSetting* layer = layers[i % 3];
                // Five kinds against three layers: as 5 and 3 share no factor, each kind meets
                // each layer, once in every 15 shapes.
                switch (i % 5)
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
                case 3:
                {
                    auto* e = new EllipseShape;
                    e->Rx = size;
                    // Unequal radii, so the ellipse does not repeat the circle case.
                    e->Ry = size * 0.4f;
                    e->layer = layer;
                    e->SetTransform(XForm::FromTranslation(at));
                    document.Add(e);
                    break;
                }
                default:
                    document.Add(MakePolyline({at, at + Point2(size * 2.0f, size * 0.7f), at + Point2(size, -size)},
                                              false, layer));
                    break;
                }
            }
            // Large and near the middle of the view, so that the close-up still shows it when one
            // of its vertices is moved.
            curve = document.Add(CurvedPath(random, Point2(200, 210), 60, blue.get()));
            auto* r = new RectShape;
            r->HalfWidth = 30;
            r->HalfHeight = 12;
            r->CornerRadius = 5;
            r->layer = red.get();
            r->SetTransform(XForm::FromTranslation(Point2(120, 150)));
            rect = document.Add(r);
            // Children on two different layers, one of them a fill layer, test shapes that are
            // reached through a group.
            auto* group = new GroupShape;
            group->AddChild(MakeCircle(Point2(260, 120), 25, red.get()), true);
            group->AddChild(CurvedPath(random, Point2(280, 140), 15, green.get()), true);
            document.Add(group);
            document.Add(MakeCircle(Point2(90, 260), 20, tool.get()));
            // The source is a shape of the document itself, and the array is built from it.
            Shape* source = document.Add(MakeCircle(Point2(60, 300), 6, red.get()));
            auto* array = new ArrayShape;
            array->grid.numCols = 4;
            array->grid.colSpace = 4;
            array->SetSources({source});
            document.Add(array);
            document.Add(BrokenPath(Point2(230, 260), red.get()));
            // The same broken contours on another layer, with a quarter turn and growth by 1.6, so
            // that a shape's own transform takes part in the scale of its curves.
            document.Add(BrokenPath(Point2(300, 180), blue.get()))->SetTransform(XForm(0.0f, 1.6f, -1.6f, 0.0f, 480, -120));
            // Added at the very end and remembered, as the "shape removed" case takes it out
            // again.
            last = document.Add(MakeSquare(330, 330, 30, blue.get()));
        }
    };

private slots:
    void keptDrawingEqualsTheFullWalk_data()
    {
        QTest::addColumn<bool>("antialiasing");
        QTest::addColumn<bool>("filled");
        // The outline store's budget; 0 for its own.
        QTest::addColumn<qint64>("budget");
        // Two settings with two values each give four rows, all with the canvas's own budget.
        for (bool aa : {false, true})
            for (bool filled : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1%2").arg(aa ? "antialiased" : "aliased",
                                                                    filled ? ", filled" : "")))
                    << aa << filled << qint64(0);
        // Too small for the outlines in view: some kept, the rest drawn
        // without keeping.
        QTest::newRow("aliased, small store") << false << false << qint64(96 << 10);
        // `96 << 10` is 98304 bytes. The end of the test uses the budget again as the upper limit
        // for OutlineBytes().
        QTest::newRow("antialiased, small store") << true << false << qint64(96 << 10);
    }
    // Runs one list of steps on both canvases and compares a frame after each. The counters prove
    // that the two frames were made in different ways, without which equal pixels would mean
    // nothing.
    void keptDrawingEqualsTheFullWalk()
    {
        QFETCH(bool, antialiasing);
        QFETCH(bool, filled);
        QFETCH(qint64, budget);
        CanvasRig rig(QSize(640, 360));
        // A budget of 0 leaves the store as the canvas set it up.
        if (budget > 0)
            rig.canvas->SetOutlineBudget(size_t(budget));
        rig.prefs.Antialiasing = antialiasing;
        rig.prefs.FilledView = filled;
        Scene scene;
        scene.Fill(rig.document);
        // The selected shape is also the one that a later case moves.
        rig.document.selection.SetSelection({scene.rect});
        // The old way: every frame walks the document and subdivides anew.
        EditWindow full(&rig.host.window);
        // The same size as the rig's canvas, since the frames are compared pixel by pixel.
        full.setGeometry(0, 0, 640, 360);
        full.SetRetainedDrawing(false);
        // Keeping is expected to be on without being asked for; only the second canvas has it
        // switched off.
        QVERIFY(rig.canvas->RetainedDrawing());

        // `what` goes into the messages and the names of saved pictures. `zoom` marks steps whose
        // first frame is the old one scaled; cases that use SetView() leave it false, because a
        // scaled frame is not expected there.
        struct Case
        {
            const char* what;
            Step step;
            bool zoom = false;
        };
        // The cases build on each other: each starts from the view and the document the one before
        // left. Moving or dropping one changes what the later ones test, for example the edits
        // made while the view is close up.
        const Case cases[] = {
            {"first frame", [](EditWindow* c) { c->SetView(1.0f, Point2(200, 200)); }},
            {"drawn again", [](EditWindow* c) { c->update(); }},
            {"zoomed in", [](EditWindow* c) { c->ZoomAt(Point2(400, 150), 1.1764705f); }, true},
            {"zoomed in more", [](EditWindow* c) { c->ZoomAt(Point2(300, 200), 2.5f); }, true},
            {"zoomed out a little", [](EditWindow* c) { c->ZoomAt(Point2(200, 100), 0.85f); }, true},
            {"shapes leave and enter", [](EditWindow* c) { c->PanByPixels(Point2(-230, 170)); }},
            {"and back", [](EditWindow* c) { c->PanByPixels(Point2(230, -170)); }},
            {"close up", [](EditWindow* c) { c->SetView(40.0f, Point2(200, 225)); }},
            {"shape moved",
             [&](EditWindow* c)
             {
                 // Both canvases show one document, and each step runs once per canvas. The edit
                 // is made in the first canvas's turn; the second turn just asks for a repaint.
                 if (c == rig.canvas)
                     scene.rect->SetTransform(XForm::FromTranslation(Point2(190, 205)));
                 c->update();
             }},
            {"node moved",
             [&](EditWindow* c)
             {
                 if (c == rig.canvas)
                 {
                     // The vertex is written straight into the array, so the shape is told
                     // afterwards that its geometry changed. Outlines kept from before must not be
                     // drawn again.
                     scene.curve->verts[2] = PathVertex(Point2(208, 228), Point2(212, 231), Point2(204, 225));
                     scene.curve->InvalidateGeometry();
                 }
                 c->update();
             }},
            {"zoomed out", [](EditWindow* c) { c->ZoomBy(0.05f); }, true},
            {"shape added",
             [&](EditWindow* c)
             {
                 // Without this test the circle would be added twice, once for each canvas.
                 if (c == rig.canvas)
                     rig.document.Add(MakeCircle(Point2(150, 150), 40, scene.blue.get()));
                 c->update();
             }},
            {"shape removed",
             [&](EditWindow* c)
             {
                 if (c == rig.canvas)
                 {
                     // Once removed, the shape is the test's to delete. The pointer is cleared so
                     // that it does not dangle.
                     rig.document.project->RemoveShape(scene.last, true);
                     delete scene.last;
                     scene.last = nullptr;
                 }
                 c->update();
             }},
            {"across steps again and again",
             [](EditWindow* c)
             {
                 // Every outline in view is laid out anew at each step, so
                 // the kept store fills with old ones and is packed.
                 c->SetView(1.0f, Point2(200, 200));
                 // Seven rounds halve the zoom four times and double it three times, which ends at
                 // half of the start.
                 for (int i = 0; i < 7; ++i)
                 {
                     // Two grabs per round: the first takes the scaled frame, the second, after
                     // update(), the exact one that lays out the outlines.
                     c->ZoomAt(Point2(320, 180), i % 2 ? 2.0f : 0.5f);
                     c->grab();
                     c->update();
                     c->grab();
                 }
                 // Brings the zoom back to 1 and is not followed by a grab, so the scaled frame is
                 // still to come when the loop below looks for it.
                 c->ZoomAt(Point2(320, 180), 2.0f);
             },
             true},
            {"view to the side", [](EditWindow* c) { c->SetView(3.0f, Point2(20, 380)); }},
        };
        qint64 keptFrames = 0;
        qint64 shapeFrames = 0;
        for (const Case& c : cases)
        {
            // The rig's canvas must go first, as its turn makes the edit. Both canvases are
            // painted after that, so they show the same document.
            c.step(rig.canvas);
            c.step(&full);
            QImage frame = rig.Frame();
            if (c.zoom)
            {
                // The last frame scaled first; the exact one follows.
                QVERIFY2(FrameCounters.scaled, c.what);
                // The second frame is the exact one, and the one to compare.
                frame = rig.Frame();
            }
            QVERIFY2(!FrameCounters.scaled, c.what);
            // Must be read before the other canvas paints: the counters hold the last painted
            // frame, whichever canvas it belongs to.
            keptFrames += FrameCounters.kept;
            shapeFrames += FrameCounters.shapes;
            QImage expected = full.grab().toImage().convertToFormat(QImage::Format_RGB32);
            // The second canvas may also begin with a scaled frame after a zoom; one more grab
            // gives the exact one.
            if (FrameCounters.scaled)
                expected = full.grab().toImage().convertToFormat(QImage::Format_RGB32);
            // Makes sure the reference is a full walk, with nothing taken from a store.
            QVERIFY2(!FrameCounters.scaled && FrameCounters.kept == 0, c.what);
            QPoint at;
            const int differ = DifferentPixels(frame, expected, &at);
            // Saved before the check, because a failing QVERIFY2 leaves the function at once.
            if (differ != 0)
            {
                frame.save(QDir::temp().filePath(QStringLiteral("kept-%1.png").arg(QLatin1String(c.what))));
                expected.save(QDir::temp().filePath(QStringLiteral("full-%1.png").arg(QLatin1String(c.what))));
            }
            QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1: %2 pixels differ, first at (%3, %4)")
                                                 .arg(QLatin1String(c.what))
                                                 .arg(differ)
                                                 .arg(at.x())
                                                 .arg(at.y())));
        }
        // The kept outlines were drawn, not only walked anew.
        QVERIFY(keptFrames > (budget > 0 ? 100 : 1000));
        // With the small store fewer than half of the shapes may come from it, or the budget was
        // too large to test anything. The lower limit above still asks for some kept ones.
        if (budget > 0)
        {
            // Far from all of them.
            QVERIFY2(2 * keptFrames < shapeFrames, qPrintable(QStringLiteral("%1 of %2").arg(keptFrames).arg(shapeFrames)));
            // The packing and the many scale steps before this point must not have let the store
            // outgrow its limit.
            QVERIFY(rig.canvas->OutlineBytes() <= size_t(budget));
        }
    }

    // Within a scale step a zoom only maps the kept curves; past one, and
    // back, every curve is flattened again, once.
    void zoomKeepsCurvesWithinAStep()
    {
        // Counts curves instead of comparing pixels. The shapes are few and stay in view, so the
        // counters can be checked against exact numbers.
        CanvasRig rig(QSize(640, 360));
        rig.prefs.Antialiasing = false;
        auto red = MakeLayer(QColor(255, 0, 0), 0);
        QRandomGenerator random(5);
        qint64 curves = 0;
        // A grid of 18 shapes in alternation, nine circles and nine paths: 9 * 4 + 9 * 9 = 117
        // curves.
        for (int i = 0; i < 6; ++i)
            for (int k = 0; k < 3; ++k)
            {
                // Centres span 180..220 x 193..207 mm. At 4.4 pixels per millimetre the canvas
                // covers about 145 x 82 mm, so no shape is culled and all 18 are expected in each
                // count.
                const Point2 at(float(180 + 8 * i), float(193 + 7 * k));
                if ((i + k) % 2)
                {
                    rig.document.Add(MakeCircle(at, 2.5f, red.get()));
                    // A circle is made of four curves.
                    curves += 4;
                }
                else
                {
                    rig.document.Add(CurvedPath(random, at, 2.5f, red.get()));
                    curves += 9;
                }
            }
        const QPoint middle(320, 180);
        const Point2 centre = Point2(200, 200);
        // Local to this test, and hides the function type of the same name above.
        struct Step
        {
            const char* what;
            float factor;
            bool flattens;
        };
        // From 4.4 pixels a millimetre (step 18, up to 2^(18/8) = 4.757) to
        // 4.62, then 4.851 (step 19) and back to 4.608 and 4.47.
        const Step steps[] = {{"within the step", 1.05f, false},
                              {"past the step", 1.05f, true},
                              {"back", 0.95f, true},
                              {"within it again", 0.97f, false}};
        // ZoomFor() is evaluated first and moves the view; this call then sets the final one.
        rig.canvas->SetView(ZoomFor(rig.canvas, 4.4), centre);
        rig.Frame();
        // The first frame flattens each curve exactly once.
        QCOMPARE(FrameCounters.flattened, curves);
        rig.Frame();
        // An unchanged view draws all shapes from the store and flattens nothing.
        QCOMPARE(FrameCounters.flattened, qint64(0));
        QCOMPARE(FrameCounters.kept, qint64(18));
        // Each round zooms from where the last one ended, so the factors multiply: 4.4 * 1.05 =
        // 4.62, * 1.05 = 4.851, * 0.95 = 4.608, * 0.97 = 4.47.
        for (const Step& step : steps)
        {
            // The zoom point is the middle of the 640 x 360 canvas, which keeps the shapes around
            // the centre of the view.
            rig.canvas->ZoomAt(Point2(float(middle.x()), float(middle.y())), step.factor);
            rig.Frame();
            QVERIFY2(FrameCounters.scaled, step.what);
            rig.Frame();
            QVERIFY2(!FrameCounters.scaled, step.what);
            // All or none: a partial count would mean that some curves stayed at the old step or
            // were done twice. Going back to step 18 costs a full pass again, although the step
            // was in use before.
            QVERIFY2(FrameCounters.flattened == (step.flattens ? curves : 0),
                     qPrintable(QStringLiteral("%1: %2 curves flattened").arg(QLatin1String(step.what))
                                    .arg(FrameCounters.flattened)));
            // Outlines flattened in this very frame count as kept too, so the number is 18 in
            // either case.
            QVERIFY2(FrameCounters.kept == 18, step.what);
        }
    }

    // The points a frame draws against a drawing of the same shapes that
    // flattens them on screen itself, at the same tolerance: kept or
    // walked anew, curves in path coordinates are no finer than the
    // tolerance asks but for their scale step's rounding (at most a tenth
    // more points), at zooms just above a doubling of the scale too.
    void pointsAsTheToleranceAsks_data()
    {
        QTest::addColumn<double>("pixelsPerMm");
        QTest::addColumn<float>("tolerance");
        QTest::addColumn<bool>("kept");
        // Four zooms for each way of drawing, eight rows in all. 4.1, 16.4 and 1.03 lie just above
        // powers of two, 5.7 lies between two of them.
        for (bool kept : {true, false})
        {
            const char* how = kept ? "kept" : "walked anew";
            QTest::newRow(qPrintable(QStringLiteral("just above a doubling, %1").arg(how))) << 4.1 << 1.0f << kept;
            QTest::newRow(qPrintable(QStringLiteral("between, %1").arg(how))) << 5.7 << 1.0f << kept;
            QTest::newRow(qPrintable(QStringLiteral("close, fine, %1").arg(how))) << 16.4 << 0.25f << kept;
            QTest::newRow(qPrintable(QStringLiteral("far, %1").arg(how))) << 1.03 << 1.0f << kept;
        }
    }
    // Compares numbers of points, not pixels: too few would show as corners, too many cost time
    // without a visible gain.
    void pointsAsTheToleranceAsks()
    {
        QFETCH(double, pixelsPerMm);
        QFETCH(float, tolerance);
        QFETCH(bool, kept);
        CanvasRig rig(QSize(640, 360));
        rig.prefs.DisplayTolerance = tolerance;
        // With keeping off, the same limits are applied to the drawing that walks the shapes anew.
        rig.canvas->SetRetainedDrawing(kept);
        auto red = MakeLayer(QColor(255, 0, 0), 0);
        auto blue = MakeLayer(QColor(0, 0, 255), 1);
        QRandomGenerator random(17);
        // The view is fixed before the shapes are made, since their sizes and places are taken
        // from the visible area. That gives shapes of similar size on screen at each zoom.
        rig.canvas->SetView(ZoomFor(rig.canvas, pixelsPerMm), Point2(200, 200));
        // Shapes of many sizes, all inside the view.
        rig.Frame();
        const Rect2 view = rig.canvas->VisibleWorld();
        const double span = std::min(double(view.width), double(view.height));
        for (int i = 0; i < 240; ++i)
        {
            // Between 1 and 13 percent of the view's shorter side. Centres stay 20 percent away
            // from the edges, so a shape of that radius is not cut and its points are not lost to
            // culling.
            const float size = float(span * (0.01 + 0.12 * random.generateDouble()));
            const Point2 at(float(double(view.x) + double(view.width) * (0.2 + 0.6 * random.generateDouble())),
                            float(double(view.y) + double(view.height) * (0.2 + 0.6 * random.generateDouble())));
            CutSetting* layer = i % 2 ? red.get() : blue.get();
            if (i % 3 == 0)
            {
                rig.document.Add(MakeCircle(at, size, layer));
            }
            else if (i % 3 == 1)
            {
                auto* e = new EllipseShape;
                e->Rx = size;
                e->Ry = size * 0.5f;
                e->layer = layer;
                e->SetTransform(XForm::FromTranslation(at));
                rig.document.Add(e);
            }
            else
            {
                rig.document.Add(CurvedPath(random, at, size, layer));
            }
        }
        // The first frame lays out the new shapes, the second is the one whose counters are read.
        rig.Frame();
        rig.Frame();
        // Confirms that the row really runs in the way its name says.
        QCOMPARE(FrameCounters.kept > 0, kept);
        const qint64 drawn = FrameCounters.points;

        // Works from the same shapes, view transform and size as the canvas. The tolerance is
        // handed over squared.
        FlatteningReference reference(rig.document.project->FirstShape(), rig.canvas->ViewTransform(),
                                      rig.canvas->size(), double(tolerance) * double(tolerance));
        QImage image(rig.canvas->size(), QImage::Format_RGB32);
        const qint64 asked = reference.Draw(image, false);
        // With few points a single one would weigh too much in the ratios below.
        QVERIFY2(asked > 5000, qPrintable(QString::number(asked)));
        const QString counts = QStringLiteral("%1 drawn, %2 asked").arg(drawn).arg(asked);
        // For 10000 points asked, 9900 to 11000 are accepted. Fewer would be coarser than the
        // tolerance allows; the upper side leaves room for the rounding of the scale to its step.
        QVERIFY2(double(drawn) >= 0.99 * double(asked), qPrintable(counts));
        QVERIFY2(double(drawn) <= 1.1 * double(asked), qPrintable(counts));
    }

    // The canvas's curves where Qt itself strokes the same Beziers: every
    // lit pixel of either within two pixels of one of the other, at zooms
    // on both sides of scale steps, with shapes scaled and turned by their
    // own transforms, and cut by the view's edge.
    void curvesFollowQtsOwnDrawing_data()
    {
        QTest::addColumn<double>("pixelsPerMm");
        QTest::addColumn<float>("tolerance");
        QTest::newRow("just above a step") << 2.05 << 1.0f;
        QTest::newRow("just below the next") << 3.95 << 1.0f;
        QTest::newRow("just above that") << 4.1 << 1.0f;
        QTest::newRow("just below the next again") << 7.9 << 1.0f;
        QTest::newRow("finer tolerance") << 7.9 << 0.25f;
        // At 16 pixels per millimetre the canvas spans 40 x 22.5 mm around (200, 200), so the
        // circle, which reaches from 170 to 200 in x, crosses the left edge.
        QTest::newRow("close, shapes cut by the edge") << 16.0 << 1.0f;
    }
    // Takes the canvas's picture, draws the same curves with QPainter, reduces both to red pixels
    // and looks for strays in either direction.
    void curvesFollowQtsOwnDrawing()
    {
        QFETCH(double, pixelsPerMm);
        QFETCH(float, tolerance);
        CanvasRig rig(QSize(640, 360));
        // Without antialiasing a line pixel has the layer's exact colour, which Mask() depends on.
        rig.prefs.Antialiasing = false;
        rig.prefs.GridShade = 255;
        rig.prefs.ShowCenterCross = false;
        rig.prefs.DisplayTolerance = tolerance;
        auto red = MakeLayer(QColor(255, 0, 0), 0);
        QRandomGenerator random(3);
        QList<Shape*> shapes;
        shapes.append(rig.document.Add(MakeCircle(Point2(185, 200), 15, red.get())));
        auto* ellipse = new EllipseShape;
        ellipse->Rx = 10;
        ellipse->Ry = 4;
        ellipse->layer = red.get();
        // Turned by 30 degrees and grown by 1.3.
        const float c = 1.3f * std::cos(float(M_PI) / 6.0f);
        // Both matrix terms carry the growth: about 1.126 and 0.65, whose squares add up to 1.3
        // squared.
        const float n = 1.3f * std::sin(float(M_PI) / 6.0f);
        ellipse->SetTransform(XForm(c, n, -n, c, 218, 196));
        shapes.append(rig.document.Add(ellipse));
        shapes.append(rig.document.Add(CurvedPath(random, Point2(205, 208), 10, red.get())));
        auto* rect = new RectShape;
        rect->HalfWidth = 12;
        rect->HalfHeight = 6;
        rect->CornerRadius = 4;
        rect->layer = red.get();
        rect->SetTransform(XForm::FromTranslation(Point2(200, 186)));
        shapes.append(rig.document.Add(rect));
        shapes.append(rig.document.Add(BrokenPath(Point2(178, 196), red.get())));
        // Halves the shape about its own starting point: 0.5 * 178 + 89 = 178 and 0.5 * 196 + 98 =
        // 196, so that point stays where it was.
        shapes.back()->SetTransform(XForm(0.5f, 0.0f, 0.0f, 0.5f, 89, 98));

        rig.canvas->SetView(ZoomFor(rig.canvas, pixelsPerMm), Point2(200, 200));
        rig.Frame();
        // Drawn again from the kept curves.
        const QImage frame = rig.Frame();
        // Nothing flattened means that this frame tests the kept curves and not fresh ones.
        QCOMPARE(FrameCounters.flattened, qint64(0));

        QImage expected(frame.size(), QImage::Format_RGB32);
        expected.fill(QColor(248, 248, 248));
        {
            QPainter painter(&expected);
            // A pen of width 0 is cosmetic: one pixel wide at any scale.
            painter.setPen(QPen(QColor(255, 0, 0), 0));
            painter.setBrush(Qt::NoBrush);
            for (Shape* shape : shapes)
            {
                // Circles, ellipses and rounded rectangles are asked for a path as well, so one
                // loop serves all kinds.
                const PathShape* path = shape->GetPath();
                QVERIFY(path);
                // QTransform products apply the left side first: the shape's own transform, then
                // the view.
                const QTransform t = shape->transform.ToQTransform() * rig.canvas->ViewTransform();
                // Points are mapped before Qt sees them, so its curves are flattened in screen
                // pixels.
                auto at = [&](const Point2& p) { return t.map(p.ToQPointF()); };
                QPainterPath curves;
                // No vertex has the index -1, so the first piece always begins with a move.
                qint32 previousEnd = -1;
                for (qsizetype i = 0; i < path->PrimCount(); ++i)
                {
                    const PathPrim& prim = path->Prim(i);
                    // Pieces that name a missing vertex are passed over, and `previousEnd` stays
                    // as it was.
                    if (prim.start < 0 || prim.end < 0 || prim.start >= path->VertexCount() ||
                        prim.end >= path->VertexCount())
                        continue;
                    const PathVertex& a = path->Vertex(prim.start);
                    const PathVertex& b = path->Vertex(prim.end);
                    if (prim.start != previousEnd)
                        curves.moveTo(at(a.Pos()));
                    // A curve leaves through the first vertex's out handle and arrives through the
                    // second one's in handle.
                    if (prim.IsBezier())
                        curves.cubicTo(at(a.OutHandle()), at(b.InHandle()), at(b.Pos()));
                    else
                        curves.lineTo(at(b.Pos()));
                    previousEnd = prim.end;
                }
                painter.drawPath(curves);
            }
        }
        const QImage got = Mask(frame, qRgb(255, 0, 0));
        const QImage want = Mask(expected, qRgb(255, 0, 0));
        // An all-dark image: the number of pixels differing from it is the number of lit ones.
        QImage dark(want.size(), QImage::Format_Grayscale8);
        dark.fill(0);
        // Enough curve on screen that a shape missing or out of place shows.
        QVERIFY2(DifferentPixels(want, dark) > 400, qPrintable(QString::number(DifferentPixels(want, dark))));
        QPoint at;
        // `extra` finds what the canvas drew and Qt did not; a missing shape shows only in the
        // swapped call below.
        const int extra = Unmatched(got, want, 2, &at);
        if (extra)
            qWarning("canvas pixel far from Qt's curves at (%d, %d)", at.x(), at.y());
        const int missing = Unmatched(want, got, 2, &at);
        if (missing)
            qWarning("Qt's curve pixel far from the canvas at (%d, %d)", at.x(), at.y());
        // Pictures first, as a failing QCOMPARE ends the test.
        if (extra || missing)
        {
            frame.save(QDir::temp().filePath(QStringLiteral("curves-canvas.png")));
            expected.save(QDir::temp().filePath(QStringLiteral("curves-qt.png")));
        }
        QCOMPARE(extra, 0);
        QCOMPARE(missing, 0);
    }

    // Rebuilds the scaled frame with QPainter from the frame before the zoom, and then checks that
    // the next frame is a fresh drawing.
    void zoomStepShowsTheLastFrameScaledFirst()
    {
        CanvasRig rig(QSize(640, 360));
        rig.prefs.Antialiasing = false;
        rig.prefs.GridShade = 255;
        rig.prefs.ShowCenterCross = false;
        auto red = MakeLayer(QColor(255, 0, 0), 0);
        // Its middle is the centre of the view, so after the zoom the square still lies around the
        // zoom point.
        rig.document.Add(MakeSquare(150, 150, 100, red.get()));
        rig.canvas->SetView(1.0f, Point2(200, 200));
        // Has to be taken before the zoom, as it is the source of the expected picture.
        const QImage before = rig.Frame();
        const QPointF at(320, 180);
        rig.canvas->ZoomAt(Point2(float(at.x()), float(at.y())), 1.5f);
        const QImage first = rig.Frame();
        QVERIFY(FrameCounters.scaled);
        // The old frame scaled by 1.5 about the zoom point, drawn here.
        QImage expected(before.size(), QImage::Format_RGB32);
        expected.fill(QColor(248, 248, 248));
        {
            // Moves the zoom point to the origin, scales and moves it back, so that (320, 180)
            // stays in place. A pixel at x = 220 goes to 320 + 1.5 * (220 - 320) = 170.
            QPainter p(&expected);
            p.translate(at);
            p.scale(1.5, 1.5);
            p.translate(-at);
            p.drawImage(QPointF(0, 0), before);
        }
        // Away from the rulers, redrawn on top: the square's edges (1 px
        // at zoom 1, 1 to 2 px scaled) in the same places.
        int differ = 0;
        int lit = 0;
        // A border of 70 pixels is left out on each side.
        for (int y = 70; y < 290; ++y)
            for (int x = 70; x < 570; ++x)
            {
                const QColor c = first.pixelColor(x, y);
                // A loose limit for red, since scaling may blend line pixels with the background.
                lit += c.red() > 200 && c.green() < 80 ? 1 : 0;
                differ += c != expected.pixelColor(x, y) ? 1 : 0;
            }
        // Two empty pictures would agree as well, so the square's edges must be visible.
        QVERIFY2(lit > 300, qPrintable(QString::number(lit)));
        // Up to one twentieth of the lit pixels may differ: with 1000 lit, 50.
        QVERIFY2(differ <= lit / 20, qPrintable(QStringLiteral("%1 of %2").arg(differ).arg(lit)));

        // The exact frame is the next one.
        QCoreApplication::processEvents();
        // Pending events are handled first, so a repaint already asked for can happen before this
        // frame is taken.
        const QImage exact = rig.Frame();
        QVERIFY(!FrameCounters.scaled);
        // The fresh drawing must differ from the enlarged one, whose lines were scaled along with
        // the picture.
        QVERIFY(DifferentPixels(exact, first) > 0);
    }
};

QTEST_MAIN(TestRetainedDrawing)
#include "tst_retaineddrawing.moc"
