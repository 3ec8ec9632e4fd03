#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/foundation/AsideWork.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/raster/ShapeRenderer.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"

#include "support/PathFixtures.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// Columns and rows that hold any pixel darker than `limit` (grey level).
struct Ink
{
    int left = -1, right = -1, top = -1, bottom = -1;
    int count = 0;
};

Ink FindInk(const QImage& image, int row = -1, int limit = 255)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
    {
        if (row >= 0 && y != row)
            continue;
        for (int x = 0; x < image.width(); ++x)
        {
            if (qGray(image.pixel(x, y)) >= limit)
                continue;
            ++ink.count;
            ink.left = ink.left < 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = ink.top < 0 ? y : std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

QImage Render(const QList<Shape*>& shapes, int w, int h, bool antialias = true, bool bitmaps = true)
{
    ShapeRenderer renderer;
    renderer.SetSize(w, h);
    renderer.SetShapes(shapes);
    renderer.RenderShapes(antialias, bitmaps);
    return renderer.image;
}
// The drawing as the renderer is to draw it, one line at a time on one
// painter: each outline's lines, a cubic's flattened in image pixels with a
// tolerance of half a pixel; pictures as the renderer draws them; the
// shapes on `hidden` left out.
QImage DrawnLineByLine(ShapeRenderer& renderer, const QList<Shape*>& shapes,
                       const QSet<const CutSetting*>& hidden)
{
    QImage image = renderer.image.copy();
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    std::function<void(Shape*)> draw = [&](Shape* shape)
    {
        if (shape->GetType() == ShapeType_Group)
        {
            for (Shape* child : static_cast<GroupShape*>(shape)->Children())
                draw(child);
            return;
        }
        if (shape->GetType() == ShapeType_Bitmap)
        {
            renderer.DrawBitmap(painter, static_cast<BitmapShape*>(shape));
            return;
        }
        if (shape->layer && hidden.contains(shape->layer))
            return;
        PathShape* path = shape->GetPath();
        const LayerRecord* record = shape->GetCutSettingRecord();
        painter.setPen(QPen(record && record->color.isValid() ? record->color : QColor(Qt::black), 0));
        const XForm world = shape->GetWorldTransform();
        auto at = [&](const Point2& p)
        { return renderer.renderTransform.map(QPointF(world.Map(p).ToQPointF())); };
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
        {
            const PathPrim& prim = path->Prim(i);
            if (prim.start == prim.end)
                continue;
            const PathVertex& a = path->Vertex(prim.start);
            const PathVertex& b = path->Vertex(prim.end);
            if (!prim.IsBezier())
            {
                painter.drawLine(at(a.Pos()), at(b.Pos()));
                continue;
            }
            QList<QPointF> flat;
            FlattenBezier(at(a.Pos()), at(a.OutHandle()), at(b.InHandle()), at(b.Pos()), 0.5, flat);
            for (qsizetype k = 1; k < flat.size(); ++k)
                painter.drawLine(flat[k - 1], flat[k]);
        }
    };
    for (Shape* shape : shapes)
        draw(shape);
    painter.end();
    return image;
}

// A seeded drawing of many kinds of outline on three coloured layers and
// one hidden one: short strokes at every angle (many end near a band's
// edge), long crossing curves, rectangles and ellipses, some in a turned
// group, and a picture.
struct Drawing
{
    std::vector<std::unique_ptr<CutSetting>> layers;
    std::vector<std::unique_ptr<Shape>> owned;
    QList<Shape*> shapes;
    QSet<const CutSetting*> hidden;

    // With `picture`, a bitmap among the outlines.
    explicit Drawing(quint32 seed, bool picture = true)
    {
        QRandomGenerator random(seed);
        for (const QColor& colour :
             {QColor(255, 0, 0), QColor(0, 90, 255), QColor(30, 160, 40), QColor(0, 0, 0)})
        {
            auto layer = std::make_unique<CutSetting>();
            auto* record = new LayerRecord;
            record->color = colour;
            record->owned = true;
            layer->SetLayer(record);
            layers.push_back(std::move(layer));
        }
        // The last layer counts as hidden though its own switch says shown.
        hidden.insert(layers.back().get());
        auto coordinate = [&random](double span) { return float(random.bounded(span)); };
        auto* group = new GroupShape;
        for (int i = 0; i < 600; ++i)
        {
            CutSetting* layer = layers[size_t(random.bounded(4))].get();
            PathShape* path = nullptr;
            if (i % 3 == 0)
            {
                // A long curve across the bed.
                path = new PathShape;
                for (int k = 0; k < 4; ++k)
                    path->verts.Append(PathVertex(Point2(coordinate(300), coordinate(200)),
                                                  Point2(coordinate(300), coordinate(200)),
                                                  Point2(coordinate(300), coordinate(200)), false));
                for (int k = 0; k < 3; ++k)
                    path->prims.Append(PathPrim(PrimType_Bezier, k, k + 1));
            }
            else
            {
                QList<Point2> points{Point2(coordinate(300), coordinate(200))};
                for (int k = 0; k < 5; ++k)
                {
                    const double angle = random.bounded(6.2832);
                    const double length = 0.3 + random.bounded(5.0);
                    points.append(points.last() +
                                  Point2(float(length * std::cos(angle)), float(length * std::sin(angle))));
                }
                path = MakePolyline(points, i % 2 == 0, layer);
            }
            path->layer = layer;
            if (i % 7 == 0)
                group->AddChild(path, true);
            else
            {
                owned.emplace_back(path);
                shapes.append(path);
            }
        }
        for (int i = 0; i < 20; ++i)
        {
            auto* rect = new RectShape;
            rect->HalfWidth = 3.0f + coordinate(30);
            rect->HalfHeight = 2.0f + coordinate(20);
            rect->CornerRadius = i % 2 == 0 ? 2.0f : 0.0f;
            rect->layer = layers[size_t(i % 3)].get();
            rect->SetTransform(XForm(1, 0, 0, 1, coordinate(300), coordinate(200)));
            auto* ellipse = new EllipseShape;
            ellipse->Rx = 1.0f + coordinate(40);
            ellipse->Ry = 1.0f + coordinate(40);
            ellipse->layer = layers[size_t((i + 1) % 3)].get();
            ellipse->SetTransform(XForm(1, 0, 0, 1, coordinate(300), coordinate(200)));
            owned.emplace_back(rect);
            owned.emplace_back(ellipse);
            shapes.append(rect);
            shapes.append(ellipse);
        }
        group->SetTransform(XForm(0.8f, 0.6f, -0.6f, 0.8f, 40.0f, -20.0f));
        owned.emplace_back(group);
        shapes.insert(shapes.size() / 2, group);

        if (!picture)
            return;
        QImage image(64, 32, QImage::Format_RGB32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                image.setPixel(x, y, qRgb((x * 11 + y * 17) % 256, 0, 0));
        auto* bitmap = new BitmapShape;
        bitmap->SetImage(image, false, false, false);
        bitmap->SetTransform(XForm(1.5f, 0, 0, 1.5f, 150, 100));
        owned.emplace_back(bitmap);
        shapes.insert(shapes.size() / 3, bitmap);
    }
};
} // namespace

class TestShapeRenderer : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SetAppPrefs(nullptr); }

    void rectangleIsFittedAndCentred()
    {
        std::unique_ptr<PathShape> rect(
            MakePolyline({Point2(10, 20), Point2(110, 20), Point2(110, 70), Point2(10, 70)}, true));
        const QImage image = Render({rect.get()}, 256, 256);
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
        // The pixels an edge covers more than half: the pixel holding it.
        const Ink ink = FindInk(image, -1, 128);
        // 256 / 100 x 0.99 x 100 = 253.44 px wide, half that high, from
        // pixel centre to pixel centre within a pixel.
        QVERIFY2(std::abs(ink.right - ink.left - 253.44) <= 1.0,
                 qPrintable(QString::number(ink.right - ink.left)));
        QVERIFY(std::abs(ink.bottom - ink.top - 126.72) <= 1.0);
        QVERIFY(std::abs((ink.left + ink.right + 1) * 0.5 - 128.0) <= 1.0);
        QVERIFY(std::abs((ink.top + ink.bottom + 1) * 0.5 - 128.0) <= 1.0);
        // Only the outline is drawn: the middle stays white.
        QCOMPARE(image.pixel(128, 128), qRgb(255, 255, 255));
    }

    void topOfTheDesignIsOnTop_data()
    {
        QTest::addColumn<bool>("mirrorY");
        QTest::newRow("plain") << false;
        QTest::newRow("mirrored") << true;
    }

    void topOfTheDesignIsOnTop()
    {
        QFETCH(bool, mirrorY);
        AppPrefs prefs;
        prefs.DeviceMirrorY = mirrorY;
        SetAppPrefs(&prefs);
        // A triangle with its apex at the largest y.
        std::unique_ptr<PathShape> tri(MakePolyline({Point2(0, 0), Point2(100, 0), Point2(50, 100)}, true));
        const QImage image = Render({tri.get()}, 200, 200, false);
        const Ink all = FindInk(image);
        const Ink upper = FindInk(image, all.top);
        const Ink lower = FindInk(image, all.bottom);
        const int upperWidth = upper.right - upper.left;
        const int lowerWidth = lower.right - lower.left;
        if (mirrorY)
            QVERIFY(upperWidth > 150 && lowerWidth < 10);
        else
            QVERIFY(upperWidth < 10 && lowerWidth > 150);
    }

    void layerColourGroupsAndHidden()
    {
        CutSetting red;
        auto* record = new LayerRecord;
        record->color = QColor(255, 0, 0);
        record->owned = true;
        red.SetLayer(record);
        CutSetting hidden;
        hidden.hide = true;

        auto* group = new GroupShape;
        PathShape* inner = MakeSquare(0, 0, 10, &red);
        PathShape* ghost = MakeSquare(60, 60, 10, &hidden);
        group->AddChild(inner, true);
        group->AddChild(ghost, true);
        std::unique_ptr<GroupShape> owner(group);
        std::unique_ptr<PathShape> frame(MakeSquare(0, 0, 100));

        const QImage image = Render({owner.get(), frame.get()}, 101, 101, false);
        // The red square of the group sits in the lower left corner; the
        // hidden one inside the frame draws nothing.
        bool redFound = false;
        for (int y = 80; y < 101 && !redFound; ++y)
            for (int x = 0; x < 20 && !redFound; ++x)
                redFound = image.pixel(x, y) == qRgb(255, 0, 0);
        QVERIFY(redFound);
        const Ink corner = [&]
        {
            QImage part = image.copy(55, 25, 25, 25); // where the hidden square would be
            return FindInk(part);
        }();
        QCOMPARE(corner.count, 0);
    }

    void bitmapAsPictureOrOutline()
    {
        // 20 x 10 mm at 1 px/mm; image rows run up the bitmap (row 0 at its
        // bottom edge): the lower half black, the upper half white.
        QImage picture(20, 10, QImage::Format_Grayscale8);
        picture.fill(255);
        for (int y = 0; y < 5; ++y)
            std::memset(picture.scanLine(y), 0, 20);
        picture.setDotsPerMeterX(1000);
        picture.setDotsPerMeterY(1000);
        BitmapShape bitmap;
        QVERIFY(bitmap.SetImage(picture, false, false, false));
        QCOMPARE(bitmap.Width, 20.0f);

        const QImage drawn = Render({&bitmap}, 100, 100, false, true);
        // 4.95 px per mm: the picture spans rows 25 to 75.
        QCOMPARE(qGray(drawn.pixel(50, 65)), 0);   // lower half
        QCOMPARE(qGray(drawn.pixel(50, 35)), 255); // upper half
        const QImage outline = Render({&bitmap}, 100, 100, false, false);
        QCOMPARE(qGray(outline.pixel(50, 65)), 255);
        QVERIFY(FindInk(outline).count > 0);
    }

    // Drawn in bands on the pool, the image is the one a single painter
    // draws line by line, pixel for pixel, whatever the band edges cut; the
    // picture is drawn by the thread that asked, not the pool's.
    void bandsDrawTheImageOfOnePainter_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("picture");
        // A picture is drawn whole on the window's thread; outlines alone
        // are drawn in bands, split where as many lines fall in each.
        QTest::newRow("thumbnail") << 7u << QSize(256, 256) << true;
        QTest::newRow("bands of uneven height") << 11u << QSize(120, 113) << true;
        QTest::newRow("one band") << 13u << QSize(90, 20) << true;
        QTest::newRow("another drawing") << 17u << QSize(256, 256) << true;
        QTest::newRow("outlines, thumbnail") << 7u << QSize(256, 256) << false;
        QTest::newRow("outlines, bands of uneven height") << 11u << QSize(120, 113) << false;
        QTest::newRow("outlines, one band") << 13u << QSize(90, 20) << false;
        QTest::newRow("outlines, another drawing") << 17u << QSize(256, 256) << false;
    }
    void bandsDrawTheImageOfOnePainter()
    {
        QFETCH(quint32, seed);
        QFETCH(QSize, size);
        QFETCH(bool, picture);
        Drawing drawing(seed, picture);
        // Outlines built, as the renderer asks.
        for (Shape* shape : std::as_const(drawing.shapes))
            shape->GetPath();
        ShapeRenderer renderer;
        renderer.SetSize(size.width(), size.height());
        renderer.SetShapes(drawing.shapes);
        renderer.hiddenLayers = &drawing.hidden;
        std::atomic<int> steps{0};
        std::atomic<int> stepsElsewhere{0};
        AsideWork aside;
        QThread* const here = QThread::currentThread();
        QVERIFY(aside.Start(
            [&]
            {
                renderer.RenderShapesInBands(true, true,
                                             [&](const std::function<void()>& step)
                                             {
                                                 aside.OnStarter(
                                                     [&]
                                                     {
                                                         ++steps;
                                                         if (QThread::currentThread() != here)
                                                             ++stepsElsewhere;
                                                         step();
                                                     });
                                             });
            }));
        aside.Wait({});
        QVERIFY(aside.Ended());
        // The picture on the window's thread; outlines alone never go there.
        QCOMPARE(steps.load() >= 1, picture);
        QCOMPARE(stepsElsewhere.load(), 0);
        const QImage expected = DrawnLineByLine(renderer, drawing.shapes, drawing.hidden);
        QVERIFY(FindInk(expected).count > 100);
        int differing = 0;
        QPoint first;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                if (renderer.image.pixel(x, y) != expected.pixel(x, y) && differing++ == 0)
                    first = QPoint(x, y);
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ, the first at %2, %3")
                                                .arg(differing)
                                                .arg(first.x())
                                                .arg(first.y())));
        // The serial road draws the same.
        ShapeRenderer serial;
        serial.SetSize(size.width(), size.height());
        serial.SetShapes(drawing.shapes);
        for (const CutSetting* layer : std::as_const(drawing.hidden))
            const_cast<CutSetting*>(layer)->hide = true;
        serial.RenderShapes(true, true);
        QVERIFY(serial.image == expected);
    }

    void emptyListIsWhite()
    {
        const QImage image = Render({}, 32, 16);
        QCOMPARE(FindInk(image).count, 0);
        QCOMPARE(image.size(), QSize(32, 16));
    }
};

QTEST_MAIN(TestShapeRenderer)
#include "tst_shaperenderer.moc"
