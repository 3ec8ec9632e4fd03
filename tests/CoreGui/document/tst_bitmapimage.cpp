/*
 * Checks how a bitmap's source image becomes what is drawn: tone table, sharpening, masking,
 * scaled previews and ink mask. Tests build a bitmap from generated noise or a flat fill, change
 * its settings, then read the adjusted image or a preview. Expected values are worked out
 * separately, from the tone table, an OpenCV blur or plain geometry. Where positions matter the
 * images have 10 pixels per millimetre, so millimetres turn into pixels by a factor of ten. The
 * work area is global state, reset before each test.
 */
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/AppPrefs.h"
#include "support/ImageFixtures.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QtTest>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <memory>
#include <thread>

namespace
{
// 10 pixels per millimetre.
QImage Noise(int w, int h, quint32 seed)
{
    return GreyNoise(w, h, seed, 10000);
}

// No preferences and no document: the bitmap keeps its own image, and a
// zero work area leaves it centred on the origin.
std::unique_ptr<BitmapShape> MakeBitmap(const QImage& image)
{
    auto bitmap = std::make_unique<BitmapShape>();
    // Keep the rows as given: no vertical flip for the y-up canvas.
    bitmap->SetImage(image, false, false, false);
    return bitmap;
}

// Takes a centre and full sizes, while the shape stores half sizes: Rect(-1.5, 0, 5, 4) spans x -4
// to 1 and y -2 to 2. The result is a bare pointer, so the caller has to give it an owner.
RectShape* Rect(float cx, float cy, float w, float h)
{
    auto* r = new RectShape;
    r->HalfWidth = w * 0.5f;
    r->HalfHeight = h * 0.5f;
    r->SetTransform(XForm::FromTranslation(Point2(cx, cy)));
    return r;
}

// The image pixel under a point of the bitmap's local frame (10 px/mm, the
// frame's centre on the image's centre, row 0 at the bottom edge).
QPoint PixelAt(const QImage& image, float x, float y)
{
    // The cast cuts towards zero, so points must lie inside the frame. On a 100 x 60 image, (-3,
    // 0) gives -30 + 50 = 20 and 0 + 30 = 30, the pixel (20, 30).
    return QPoint(int(x * 10.0f + image.width() * 0.5f), int(y * 10.0f + image.height() * 0.5f));
}
} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and the slot of
// the same name runs once per row, reading the columns with QFETCH by name and type.
class TestBitmapImage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. Without it a size left in
    // the global workspace would move the bitmaps away from the origin.
    void init() { GetAppGlobals().workspace.activeSize = Point2(0, 0); }

    void contrastFactor()
    {
        // (255 + 255) * 259 / ((259 - 255) * 255) * 256
        QCOMPARE(BitmapShape::ContrastFactor(1.0f), 33152);
        // With no contrast the same formula gives 255 * 259 / (259 * 255) = 1, and 1 * 256 = 256:
        // the factor is a fixed-point number in which 256 means unchanged.
        QCOMPARE(BitmapShape::ContrastFactor(0.0f), 256);
        // Out-of-range values are held to the end of the range.
        QCOMPARE(BitmapShape::ContrastFactor(4.0f), 33152);
        // At -1 the numerator is -255 + 255 = 0. A negative factor would turn the tones round.
        QVERIFY(BitmapShape::ContrastFactor(-1.0f) >= 0);
    }

    void gammaDarkensMidTones()
    {
        quint8 table[256];
        // The arguments are brightness, contrast and gamma, so only gamma acts here. Black has to
        // stay black while the middle tones drop.
        BitmapShape::BuildToneTable(0.0f, 0.0f, 2.0f, table);
        QVERIFY(table[128] < 128);
        QCOMPARE(int(table[0]), 0);
        // The table may never fall, or a lighter source pixel could come out darker than its
        // neighbour.
        for (int i = 1; i < 256; ++i)
            QVERIFY(table[i] >= table[i - 1]);
        BitmapShape::BuildToneTable(0.0f, 0.0f, 0.5f, table);
        QVERIFY(table[128] > 128);
        // Full brightness pushes everything to white.
        BitmapShape::BuildToneTable(1.0f, 0.0f, 1.0f, table);
        QCOMPARE(int(table[0]), 255);
    }

    // Each row is a setting that must give back the source bytes exactly, although four of the
    // five ask for a large amount.
    void neutralSettingsKeepBytes_data()
    {
        QTest::addColumn<int>("radius");
        QTest::addColumn<float>("amount");
        QTest::newRow("no enhancement") << 0 << 0.0f;
        QTest::newRow("radius 0 ignores amount") << 0 << 5.0f;
        // A 1 x 1 kernel does not blur, so nothing is sharpened.
        QTest::newRow("radius 1") << 1 << 5.0f;
        // Radii beyond what the editor offers (set by code, not by a file,
        // which is held on reading) leave the image unsharpened.
        QTest::newRow("radius 101") << 101 << 5.0f;
        // The kernel is 2 * radius - 1 pixels wide (radius 3 is matched with a 5 x 5 blur below).
        // Doubling this radius does not fit a 32-bit int, so the limit has to be applied before
        // the width is worked out.
        QTest::newRow("radius 2147483647") << 2147483647 << 5.0f;
    }
    void neutralSettingsKeepBytes()
    {
        QFETCH(int, radius);
        QFETCH(float, amount);
        const QImage source = Noise(33, 17, 4);
        auto bitmap = MakeBitmap(source);
        // Plain field writes do not pass through the property setters and leave no stale marks, so
        // the rebuild is asked for explicitly below.
        bitmap->EnhanceRadius = radius;
        bitmap->EnhanceAmount = amount;
        bitmap->RebuildPreviews();
        QCOMPARE(bitmap->GetAdjustedImage(), source);
    }

    void levelsApplyTableToGreyAndArgb()
    {
        QImage grey = Noise(20, 10, 8);
        auto bitmap = MakeBitmap(grey);
        bitmap->SetFloatProperty(BitmapShape::PropGamma, 2.0f);
        const QImage adjusted = bitmap->GetAdjustedImage();
        quint8 table[256];
        // The table is built from the same settings as the bitmap, so each output byte must be the
        // table entry for its source byte.
        BitmapShape::BuildToneTable(0.0f, 0.0f, 2.0f, table);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x)
                QCOMPARE(adjusted.constScanLine(y)[x], table[grey.constScanLine(y)[x]]);

        QImage rgba(4, 1, QImage::Format_ARGB32);
        // Tone changes belong to the colour channels; the alpha of 77 has to come through as it
        // was.
        rgba.fill(qRgba(128, 128, 128, 77));
        auto alpha = MakeBitmap(rgba);
        alpha->SetFloatProperty(BitmapShape::PropGamma, 2.0f);
        const QImage out = alpha->GetAdjustedImage();
        QCOMPARE(out.format(), QImage::Format_ARGB32);
        QCOMPARE(qAlpha(out.pixel(2, 0)), 77);
        // The three channels are equal, so qGray's weights (11 + 16 + 5) / 32 add up to one and
        // give back the table value itself.
        QCOMPARE(qGray(out.pixel(2, 0)), int(table[128]));
    }

    void enhanceMatchesOpenCvBlur_data()
    {
        QTest::addColumn<int>("denoise");
        QTest::newRow("every pixel") << 0;
        QTest::newRow("denoise 10") << 10;
    }
    void enhanceMatchesOpenCvBlur()
    {
        QFETCH(int, denoise);
        const QImage source = Noise(41, 29, 21);
        auto bitmap = MakeBitmap(source);
        // Radius 3 stands for a 5 x 5 kernel, the size given to OpenCV below. The two have to
        // change together.
        bitmap->SetIntProperty(BitmapShape::PropEnhanceRadius, 3);
        bitmap->SetIntProperty(BitmapShape::PropEnhanceDenoise, denoise);
        // The property is a percentage: 150 is stored as 1.5, the factor used in the expected
        // value below.
        bitmap->SetFloatProperty(BitmapShape::PropEnhanceAmount, 150.0f);
        const QImage out = bitmap->GetAdjustedImage();

        // Rows are copied one at a time because QImage pads its lines to four bytes: 41 pixels
        // take 44 bytes there, but 41 in the matrix.
        cv::Mat mat(source.height(), source.width(), CV_8UC1);
        for (int y = 0; y < source.height(); ++y)
            std::memcpy(mat.ptr(y), source.constScanLine(y), size_t(source.width()));
        cv::Mat blur;
        // A sigma of 0 makes OpenCV derive it from the kernel size. The border mode decides the
        // outermost two pixels on each side, so it has to match as well.
        cv::GaussianBlur(mat, blur, cv::Size(5, 5), 0, 0, cv::BORDER_REFLECT_101);
        for (int y = 0; y < source.height(); ++y)
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(bitmap->blurredImage.constScanLine(y)),
                                source.width()),
                     QByteArray(reinterpret_cast<const char*>(blur.ptr(y)), source.width()));

        int unchanged = 0;
        for (int y = 0; y < source.height(); ++y)
        {
            for (int x = 0; x < source.width(); ++x)
            {
                // With o = 100 and a blurred value of 90, d is 10 and the result is 10 * 1.5 + 100
                // = 115. With denoise 10 the difference does not exceed the threshold, so the
                // pixel stays 100.
                const float o = source.constScanLine(y)[x];
                const float d = o - float(blur.at<uchar>(y, x));
                const float sharpened = std::clamp(std::round(d * 1.5f + o), 0.0f, 255.0f);
                const int expected =
                    (denoise > 0 && std::fabs(d) <= float(denoise)) ? int(o) : int(sharpened);
                QCOMPARE(int(out.constScanLine(y)[x]), expected);
                unchanged += expected == int(o) ? 1 : 0;
            }
        }
        // Makes sure the noise holds some differences small enough to be skipped; otherwise the
        // denoise row would prove nothing about the threshold.
        if (denoise > 0)
            QVERIFY(unchanged > 0);
    }

    // Sharpening has to start from the source each time. If it worked on its own last result,
    // setting the same amount twice would sharpen twice, and going back to 0 could not restore the
    // source.
    void enhancementNeverStacks()
    {
        const QImage source = Noise(30, 30, 2);
        auto bitmap = MakeBitmap(source);
        bitmap->SetIntProperty(BitmapShape::PropEnhanceRadius, 2);
        bitmap->SetFloatProperty(BitmapShape::PropEnhanceAmount, 100.0f);
        const QImage first = bitmap->GetAdjustedImage();
        bitmap->SetFloatProperty(BitmapShape::PropEnhanceAmount, 100.0f);
        QCOMPARE(bitmap->GetAdjustedImage(), first);
        bitmap->SetFloatProperty(BitmapShape::PropEnhanceAmount, 0.0f);
        QCOMPARE(bitmap->GetAdjustedImage(), source);
    }

    void maskOfOverlappingShapes()
    {
        // 100 x 60 px at 10 px/mm: a 10 x 6 mm frame around the origin.
        QImage source(100, 60, QImage::Format_Grayscale8);
        // One flat tone, so differences in the output come from the mask alone.
        source.fill(90);
        source.setDotsPerMeterX(10000);
        source.setDotsPerMeterY(10000);
        auto bitmap = MakeBitmap(source);
        GroupShape mask;
        mask.AddChild(Rect(-1.5f, 0, 5, 4), true); // x -4 .. 1
        mask.AddChild(Rect(1.5f, 0, 5, 4), true);  // x -1 .. 4
        // Both directions of the link are set by hand: flag and usedBy on the mask, then SetMask
        // on the bitmap.
        mask.SetFlag(Shape::UsedByLink);
        mask.usedBy = bitmap.get();
        bitmap->SetMask(&mask);
        const QImage out = bitmap->GetAdjustedImage();
        QCOMPARE(out.size(), source.size());
        // The source is 8-bit grey and has no alpha, so masking has to change the format.
        QCOMPARE(out.format(), QImage::Format_ARGB32);
        QCOMPARE(out.dotsPerMeterX(), 10000); // 254 dpi

        const QRgb left = out.pixel(PixelAt(out, -3, 0));
        QCOMPARE(qAlpha(left), 255);
        QCOMPARE(qGray(left), 90);
        QCOMPARE(qAlpha(out.pixel(PixelAt(out, 3, 0))), 255);
        // Covered twice: odd-even leaves the overlap clear.
        QCOMPARE(qAlpha(out.pixel(PixelAt(out, 0, 0))), 0);
        // The shapes end at x = 4 and y = 2, so both of these points lie outside them but still
        // inside the frame.
        QCOMPARE(qAlpha(out.pixel(PixelAt(out, 4.5f, 0))), 0);
        QCOMPARE(qAlpha(out.pixel(PixelAt(out, -3, 2.5f))), 0);

        // Moving the mask reaches the final image.
        mask.Translate(Point2(2.5f, 0));
        QVERIFY(bitmap->maskStale);
        const QImage moved = bitmap->GetAdjustedImage();
        // After the move the rectangles span x -1.5 to 3.5 and 1.5 to 6.5. So -3 is no longer
        // covered, 0 is covered once, and 2.5 lies in the new overlap.
        QCOMPARE(qAlpha(moved.pixel(PixelAt(moved, -3, 0))), 0);
        QCOMPARE(qAlpha(moved.pixel(PixelAt(moved, 0, 0))), 255);
        QCOMPARE(qAlpha(moved.pixel(PixelAt(moved, 2.5f, 0))), 0);
        // The mask was declared after the bitmap and is destroyed first, so both ends of the link
        // are undone here, before either holds a dangling pointer.
        bitmap->ClearMask();
        mask.usedBy = nullptr;
    }

    void maskRenderCropsToShape()
    {
        QImage source = Noise(100, 100, 5);
        auto bitmap = MakeBitmap(source);
        // Spans x 0 to 4 and y 0 to 2 mm, which at 10 pixels per millimetre makes the 40 x 20 crop
        // expected below.
        std::unique_ptr<RectShape> box(Rect(2, 1, 4, 2));
        MaskedRender render;
        render.image = source;
        render.shape = box.get();
        render.owner = bitmap.get();
        const QImage cropped = render.RenderTransformed(true);
        QCOMPARE(cropped.size(), QSize(40, 20));
        // The crop starts at the rectangle's corner (0, 0) mm = pixel (50, 50).
        QCOMPARE(qGray(cropped.pixel(5, 5)), int(source.constScanLine(55)[55]));
        // With neither an image nor a shape the result is a null image, not a crash.
        MaskedRender none;
        QVERIFY(none.RenderTransformed(false).isNull());
    }

    void maskRenderFlattensCurves()
    {
        // A circle mask: points near the rim inside stay, the corner goes.
        QImage source(200, 200, QImage::Format_Grayscale8);
        source.fill(40);
        source.setDotsPerMeterX(10000);
        source.setDotsPerMeterY(10000);
        auto bitmap = MakeBitmap(source);
        PathShape circle;
        // 0.5522847 times the radius is the usual handle length for drawing a quarter circle as
        // one cubic Bezier curve; for radius 8 it is about 4.42.
        const float k = 0.5522847f * 8.0f;
        const Point2 p[4] = {Point2(8, 0), Point2(0, 8), Point2(-8, 0), Point2(0, -8)};
        const Point2 t[4] = {Point2(0, k), Point2(-k, 0), Point2(0, -k), Point2(k, 0)};
        // Each vertex gets one handle along the direction of travel and one against it, so
        // neighbouring curves join smoothly.
        for (int i = 0; i < 4; ++i)
            circle.verts.Append(PathVertex(p[i], p[i] + t[i], p[i] - t[i]));
        // The modulo leads the last curve back to vertex 0; without it the outline would stay
        // open.
        for (int i = 0; i < 4; ++i)
            circle.prims.Append(PathPrim(PrimType_Bezier, i, (i + 1) % 4));
        MaskedRender render;
        render.image = source;
        render.shape = &circle;
        render.owner = bitmap.get();
        const QImage out = render.RenderTransformed(false);
        // The point lies 7.7 mm from the centre on the diagonal, about (5.44, 5.44). Straight
        // lines between the four vertices would leave it out, since 10.9 is more than 8, so it is
        // kept only if the curves are followed. (6, 6) is 8.49 mm away, beyond the rim.
        const float r = 7.7f / std::sqrt(2.0f);
        QCOMPARE(qAlpha(out.pixel(PixelAt(out, r, r))), 255);
        QCOMPARE(qAlpha(out.pixel(PixelAt(out, 6.0f, 6.0f))), 0);
    }

    void previewsByScale_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<QSize>("size");
        // The limits belong to the larger preview: 0.25 still gets the full one and 0.125 still
        // the quarter (64 / 4 = 16). Just below that comes the eighth (64 / 8 = 8).
        QTest::newRow("0.25 full") << 0.25f << QSize(64, 32);
        QTest::newRow("0.125 quarter") << 0.125f << QSize(16, 8);
        QTest::newRow("0.1249 eighth") << 0.1249f << QSize(8, 4);
        QTest::newRow("2 full") << 2.0f << QSize(64, 32);
    }
    void previewsByScale()
    {
        QFETCH(float, scale);
        QFETCH(QSize, size);
        auto bitmap = MakeBitmap(Noise(64, 32, 3));
        QCOMPARE(bitmap->GetPreviewPixmap(scale).size(), size);
        QVERIFY(!bitmap->previewsStale);
    }

    // A bitmap made on a worker (a project read) gets no pixmaps there; the
    // thread that draws it makes them, in the sizes any bitmap has.
    void workerBitmapGetsItsPreviewsWhereItIsDrawn_data()
    {
        QTest::addColumn<bool>("raw");
        QTest::newRow("decoded") << false;
        QTest::newRow("raw") << true;
    }
    void workerBitmapGetsItsPreviewsWhereItIsDrawn()
    {
        QFETCH(bool, raw);
        std::unique_ptr<BitmapShape> bitmap;
        std::thread worker(
            [&]
            {
                bitmap = std::make_unique<BitmapShape>();
                bitmap->SetImage(Noise(64, 32, 3), false, false, raw);
            });
        // The join comes before any look at the bitmap, so the two threads never use it at the
        // same time.
        worker.join();
        QVERIFY(bitmap->fullPreview.isNull());
        QCOMPARE(bitmap->GetPreviewPixmap(1.0f).size(), QSize(64, 32));
        QVERIFY(!bitmap->previewsStale);
        // Raw bitmaps use one full-size pixmap at every scale, so the smaller sizes hold for
        // decoded ones only.
        if (!raw)
        {
            QCOMPARE(bitmap->GetPreviewPixmap(0.2f).size(), QSize(16, 8));
            QCOMPARE(bitmap->GetPreviewPixmap(0.1f).size(), QSize(8, 4));
        }
    }

    void tinyImageFallsBackToLargerPreview()
    {
        auto bitmap = MakeBitmap(Noise(3, 3, 1));
        // 3 / 4 and 3 / 8 leave no pixels: the next larger preview stands in.
        QCOMPARE(bitmap->GetPreviewPixmap(0.2f).size(), QSize(3, 3));
        // This scale asks for the eighth preview; it and the quarter are both empty, so the search
        // goes on to the full one.
        QCOMPARE(bitmap->GetPreviewPixmap(0.01f).size(), QSize(3, 3));
    }

    void rawModeKeepsOneFullPreview()
    {
        QImage frame(40, 20, QImage::Format_RGB888);
        frame.fill(qRgb(10, 200, 30));
        frame.setDotsPerMeterX(10000);
        frame.setDotsPerMeterY(10000);
        BitmapShape bitmap;
        QVERIFY(bitmap.SetImage(frame, false, false, true));
        // Raw mode skips the conversion to grey, so the colour format is kept.
        QCOMPARE(bitmap.GetSourceImage()->format(), QImage::Format_RGB888);
        QCOMPARE(bitmap.eighthPreview.size(), QSize(40, 20));
        // Equal cache keys mean one shared pixmap, not two with the same content.
        QCOMPARE(bitmap.quarterPreview.cacheKey(), bitmap.fullPreview.cacheKey());
    }

    // A bitmap made on a worker (a reader's) has no pixmaps yet: the window
    // builds its previews when it first draws it.
    void previewsMadeOnAWorkerWaitForTheWindow_data()
    {
        QTest::addColumn<bool>("raw");
        QTest::newRow("grey") << false;
        QTest::newRow("raw") << true;
    }
    void previewsMadeOnAWorkerWaitForTheWindow()
    {
        QFETCH(bool, raw);
        BitmapShape bitmap;
        const QImage image = Noise(64, 32, 5);
        bool set = false;
        std::thread worker([&] { set = bitmap.SetImage(image, false, false, raw); });
        worker.join();
        QVERIFY(set);
        QVERIFY(bitmap.fullPreview.isNull());
        // The stale mark has to survive SetImage on the worker, as it makes the first
        // GetPreviewPixmap on this thread build the pixmaps.
        QVERIFY(bitmap.previewsStale);
        QCOMPARE(bitmap.GetPreviewPixmap(1.0f).size(), QSize(64, 32));
        QVERIFY(!bitmap.previewsStale);
    }

    void inkMask()
    {
        QImage image(10, 8, QImage::Format_Grayscale8);
        image.fill(255);
        // An L of ink: its row and column spans meet in the corner square.
        for (int x = 2; x <= 6; ++x)
            image.scanLine(5)[x] = 0;
        // The L is row 5 from column 2 to 6 and column 2 from row 2 to 5.
        for (int y = 2; y <= 5; ++y)
            image.scanLine(y)[2] = 0;
        image.setDotsPerMeterX(10000);
        image.setDotsPerMeterY(10000);
        auto bitmap = MakeBitmap(image);
        QImage out;
        // The limit of 224 parts ink (0) from paper (255). The result uses 0 for what belongs to
        // the ink and 255 for the rest.
        MakeBitmapInkMask(bitmap.get(), out, 224, false);
        QCOMPARE(out.format(), QImage::Format_Grayscale8);
        QCOMPARE(out.size(), image.size());
        // Reads through a reference to out, so after the second call below it looks at the
        // inverted mask.
        auto at = [&](int x, int y) { return int(out.constScanLine(y)[x]); };
        QCOMPARE(at(2, 5), 0);
        QCOMPARE(at(6, 5), 0);
        QCOMPARE(at(2, 2), 0);
        QCOMPARE(at(4, 3), 255); // row 3 spans only column 2
        // Rows and columns without ink are outside: the corner stays white.
        QCOMPARE(at(0, 0), 255);
        QCOMPARE(at(1, 0), 255);

        // Inverted, the white paper is the ink: everything but the L.
        MakeBitmapInkMask(bitmap.get(), out, 224, true);
        QCOMPARE(at(0, 0), 0);
        QCOMPARE(at(9, 7), 0);
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included at the end.
// QTEST_MAIN also creates the application object that pixmaps need.
QTEST_MAIN(TestBitmapImage)
#include "tst_bitmapimage.moc"
