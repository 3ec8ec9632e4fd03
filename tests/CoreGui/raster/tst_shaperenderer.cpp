#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/raster/ShapeRenderer.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"

#include "support/PathFixtures.h"

#include <QtTest>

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

    void emptyListIsWhite()
    {
        const QImage image = Render({}, 32, 16);
        QCOMPARE(FindInk(image).count, 0);
        QCOMPARE(image.size(), QSize(32, 16));
    }
};

QTEST_MAIN(TestShapeRenderer)
#include "tst_shaperenderer.moc"
