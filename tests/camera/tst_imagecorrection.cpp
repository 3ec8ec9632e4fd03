// Picture corrections: pixel copies, lens maps at other sizes, homography
// shifts, the visible part of the work area and head-camera tiles. Expected
// maps and products come from OpenCV computed here on their own.

#include "camera/calibration/CameraReproject.h"
#include "camera/calibration/ImageCorrection.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>

namespace
{
// Takes the values row by row. The loops advance the iterator nine times without comparing it with
// the end, so callers must pass nine numbers.
cv::Mat Matrix3(std::initializer_list<double> values)
{
    cv::Mat m(3, 3, CV_64F);
    auto it = values.begin();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.at<double>(r, c) = *it++;
    return m;
}

// A lens calibrated on 2592 x 1944 pictures.
CameraReproject CalibratedRecord(bool fisheye)
{
    // The resolution stays unset here. A test either sets it and calls ComputeUndistortMaps, or
    // hands a photo to UndistortPhoto, which takes the size from the photo.
    CameraReproject record;
    record.cameraSize = QSize(2592, 1944);
    record.cameraMatrix = Matrix3({1500.0, 0.0, 1290.0, 0.0, 1490.0, 980.0, 0.0, 0.0, 1.0});
    record.cameraIsFisheye = fisheye;
    // The coefficient count goes with the model: OpenCV's fisheye functions take four, while the
    // pinhole functions accept five in the order k1, k2, p1, p2, k3.
    if (fisheye)
        record.distortionMatrix = (cv::Mat_<double>(4, 1) << 0.05, -0.01, 0.002, 0.0);
    else
        record.distortionMatrix = (cv::Mat_<double>(5, 1) << -0.3, 0.1, 0.001, 0.0005, -0.02);
    record.isCalibrated = true;
    // Starts stale, so a test that sees this flag cleared knows the maps were really built.
    record.mapsStale = true;
    return record;
}

// The maps OpenCV builds for the camera matrix `k` at `size`.
void ReferenceMaps(const CameraReproject& record, const cv::Mat& k, cv::Size size, cv::Mat& map1,
                   cv::Mat& map2)
{
    // The identity means no rectifying rotation; only the lens distortion is taken out.
    const cv::Mat r = cv::Mat::eye(3, 3, CV_64F);
    if (record.cameraIsFisheye)
    {
        // The two models choose the output camera matrix differently. Fisheye estimates a new one
        // with balance 1.0, which keeps the full source view, and the empty size stands for the
        // input size. Pinhole passes `k` again, so focal length and centre stay as they were.
        cv::Mat p;
        cv::fisheye::estimateNewCameraMatrixForUndistortRectify(k, record.distortionMatrix, size, r, p, 1.0,
                                                                cv::Size(), 1.0);
        // CV_16SC2 gives fixed-point maps: whole source coordinates in `map1` and interpolation
        // table indices in `map2`. Both must be compared, because a shift of less than a pixel may
        // show in `map2` alone.
        cv::fisheye::initUndistortRectifyMap(k, record.distortionMatrix, r, p, size, CV_16SC2, map1, map2);
    }
    else
    {
        cv::initUndistortRectifyMap(k, record.distortionMatrix, r, k, size, CV_16SC2, map1, map2);
    }
}

bool SameMat(const cv::Mat& a, const cv::Mat& b)
{
    // Size and type are tested first because cv::norm throws on matrices that differ in either. A
    // largest difference of exactly 0 means there is no tolerance here.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0.0;
}

std::vector<cv::Point2f> Mapped(const cv::Mat& h, const std::vector<cv::Point2f>& points)
{
    std::vector<cv::Point2f> out;
    cv::perspectiveTransform(points, out, h);
    return out;
}
} // namespace

class TestImageCorrection : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init before and cleanup after each test function and each data row, so every row
    // works with a scope object of its own.
    void init() { m_prefs = std::make_unique<AppPrefsScope>(); }
    void cleanup() { m_prefs.reset(); }

    void rotatedColourPictureBecomesAnOpaqueMatrix()
    {
        QImage image(640, 480, QImage::Format_ARGB32);
        // Everything starts with alpha 0, so an opaque result can only come from the conversion.
        // ARGB32 is not premultiplied, which lets the marked pixel keep 200, 100, 50 even at alpha
        // 0.
        image.fill(Qt::transparent);
        image.setPixelColor(10, 0, QColor(200, 100, 50, 0));
        cv::Mat m;
        QSize size;
        QImageToMat(image, m, size, true, true);
        // The turn swaps the sides: 640 x 480 becomes 640 rows by 480 columns. QSize puts the
        // width first and therefore reads 480 x 640.
        QCOMPARE(m.rows, 640);
        QCOMPARE(m.cols, 480);
        QCOMPARE(m.channels(), 4);
        QCOMPARE(size, QSize(480, 640));
        cv::Mat alpha;
        cv::extractChannel(m, alpha, 3);
        // The comparison yields 255 wherever alpha differs from 255, so a count of 0 proves every
        // pixel opaque.
        QCOMPARE(cv::countNonZero(alpha != 255), 0);
        // A quarter turn clockwise: the top row becomes the right column.
        const cv::Vec4b px = m.at<cv::Vec4b>(10, 479);
        // Source pixel (x 10, y 0) lands in row x = 10 and column 480 - 1 - y = 479. Channels are
        // in blue, green, red, alpha order, so red is index 2.
        QCOMPARE(int(px[2]), 200);
        QCOMPARE(int(px[1]), 100);
        QCOMPARE(int(px[0]), 50);
    }

    void mapsFollowTheRecordToOtherSizes_data()
    {
        QTest::addColumn<bool>("fisheye");
        QTest::addColumn<bool>("preset");
        QTest::newRow("pinhole scaled") << false << false;
        QTest::newRow("fisheye scaled") << true << false;
        QTest::newRow("pinhole preset") << false << true;
        QTest::newRow("fisheye preset") << true << true;
    }
    void mapsFollowTheRecordToOtherSizes()
    {
        QFETCH(bool, fisheye);
        QFETCH(bool, preset);
        CameraReproject record = CalibratedRecord(fisheye);
        // A calibration size of 0 x 0 leaves nothing to scale from, so the camera matrix must be
        // used as it stands and the focal length stays 1500 even at 1296 x 972.
        if (preset)
            record.cameraSize = QSize(0, 0);
        record.resolution = QSize(1296, 972);
        ComputeUndistortMaps(record);
        // The stale flag and the recorded size must both be updated, since together they tell
        // later calls whether the maps still fit.
        QVERIFY(!record.mapsStale);
        QCOMPARE(record.mapsSize, QSize(1296, 972));
        // Assigning a cv::Mat shares its data. Without the clone the divisions below would change
        // the record's own camera matrix.
        cv::Mat k = record.cameraMatrix.clone();
        if (!preset)
        {
            // 1296 / 2592 and 972 / 1944 are both one half, so 1500, 1290, 1490 and 980 become
            // 750, 645, 745 and 490. The bottom row is not a length and keeps its 1.
            k.at<double>(0, 0) /= 2.0;
            k.at<double>(0, 2) /= 2.0;
            k.at<double>(1, 1) /= 2.0;
            k.at<double>(1, 2) /= 2.0;
        }
        cv::Mat map1, map2;
        ReferenceMaps(record, k, cv::Size(1296, 972), map1, map2);
        // An exact match can be asked for because halving loses nothing in binary floating point.
        QVERIFY(SameMat(record.map1, map1));
        QVERIFY(SameMat(record.map2, map2));
    }

    void mapsAreRebuiltForAnotherPictureSize()
    {
        CameraReproject record = CalibratedRecord(false);
        // Full-size maps are built first, which clears the stale flag. The smaller photo below
        // then leaves the size as the only reason to rebuild.
        record.resolution = QSize(2592, 1944);
        ComputeUndistortMaps(record);
        QCOMPARE(record.map1.cols, 2592);
        // Not stale, but another size: the old grid would remap it wrongly.
        const QImage photo(1296, 972, QImage::Format_Grayscale8);
        // The photo's pixels are never set; the checks look only at sizes and maps.
        const cv::Mat out = UndistortPhoto(record, photo, false, false);
        QCOMPARE(record.mapsSize, QSize(1296, 972));
        QCOMPARE(record.map1.cols, 1296);
        QCOMPARE(out.cols, 1296);
        cv::Mat k = record.cameraMatrix.clone();
        // row() returns a header onto the same data, so this writes into `k`. Row 0 holds the
        // horizontal focal length and centre, row 1 the vertical ones.
        k.row(0) /= 2.0;
        k.row(1) /= 2.0;
        cv::Mat map1, map2;
        ReferenceMaps(record, k, cv::Size(1296, 972), map1, map2);
        QVERIFY(SameMat(record.map1, map1));
    }

    void correctionMatchesOpenCVRemap()
    {
        CameraReproject record = CalibratedRecord(false);
        QImage photo(320, 240, QImage::Format_Grayscale8);
        // Neighbouring pixels differ, so a sample taken from the wrong place changes the result.
        // The remainder keeps values at 250 or below: x 100, y 50 gives 850 % 251 = 97.
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.scanLine(y)[x] = uchar((x * 7 + y * 3) % 251);
        // No ComputeUndistortMaps call comes before this, so UndistortPhoto has to build the 320 x
        // 240 maps itself.
        const cv::Mat out = UndistortPhoto(record, photo, false, false);
        cv::Mat source;
        QSize size;
        QImageToMat(photo, source, size, false, false);
        cv::Mat k = record.cameraMatrix.clone();
        // Both factors are about 0.1235, as the two sizes share one aspect ratio: the focal length
        // 1500 becomes about 185.2 and the centre 1290 about 159.3.
        k.row(0) *= 320.0 / 2592.0;
        k.row(1) *= 240.0 / 1944.0;
        cv::Mat map1, map2, expected;
        ReferenceMaps(record, k, cv::Size(320, 240), map1, map2);
        // Interpolation and border must equal those of the correction for an exact match. Places
        // whose source lies outside the picture turn black.
        cv::remap(source, expected, map1, map2, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        QVERIFY(SameMat(out, expected));
        // An earlier result keeps its pixels when the next photo comes.
        const cv::Mat kept = out.clone();
        // The second photo has the same size and format on purpose: OpenCV would reuse a matching
        // output buffer, so a result sharing one with the record would be overwritten here.
        UndistortPhoto(record, QImage(320, 240, QImage::Format_Grayscale8), false, false);
        QVERIFY(SameMat(out, kept));
    }

    void uncalibratedRecordsPassThePictureOn()
    {
        CameraReproject record;
        QImage photo(50, 40, QImage::Format_RGB32);
        photo.fill(QColor(10, 20, 30));
        // The first flag asks for colour, giving four channels, and the second for the quarter
        // turn, which is off, so the result stays 50 wide and 40 high.
        const cv::Mat out = UndistortPhoto(record, photo, true, false);
        QCOMPARE(out.cols, 50);
        QCOMPARE(out.rows, 40);
        // Red 10, green 20, blue 30 are stored as blue, green, red, with 255 as the alpha of an
        // RGB32 picture.
        QCOMPARE(out.at<cv::Vec4b>(3, 3), cv::Vec4b(30, 20, 10, 255));
        QImage image;
        UndistortToImage(record, out, image, true);
        QCOMPARE(image.size(), QSize(50, 40));
        QCOMPARE(image.pixelColor(3, 3), QColor(10, 20, 30));
        // The map size follows the picture even when the record holds no calibration.
        QCOMPARE(record.mapsSize, QSize(50, 40));
    }

    void remapErrorsGiveTheSourceBack_data()
    {
        QTest::addColumn<int>("form");
        QTest::newRow("matrix in, matrix out") << 1;
        QTest::newRow("matrix in, picture out") << 2;
        QTest::newRow("photo in, matrix out") << 3;
    }
    void remapErrorsGiveTheSourceBack()
    {
        QFETCH(int, form);
        CameraReproject record = CalibratedRecord(false);
        const QSize size(64, 48);
        // Valid maps are built for exactly this size first. Otherwise the calls below would find
        // them stale or of another size and rebuild them, replacing the bad `map2` that is meant
        // to make remap throw.
        record.resolution = size;
        ComputeUndistortMaps(record);
        // Maps of a type remap refuses.
        record.map2 = cv::Mat(48, 64, CV_64FC3, cv::Scalar::all(0));
        MessageCapture log;
        QImage photo(size, QImage::Format_Grayscale8);
        photo.fill(77);
        cv::Mat source(48, 64, CV_8UC1, cv::Scalar(77));
        QSize outSize;
        if (form == 1)
        {
            // A grey value of 77 everywhere shows that the source came back, where a black or
            // empty result would point to a failed output.
            const cv::Mat out = UndistortMat(record, source);
            outSize = QSize(out.cols, out.rows);
            QCOMPARE(int(out.at<uchar>(5, 5)), 77);
        }
        else if (form == 2)
        {
            QImage out;
            UndistortToImage(record, source, out, false);
            outSize = out.size();
            QCOMPARE(qGray(out.pixel(5, 5)), 77);
        }
        else
        {
            const cv::Mat out = UndistortPhoto(record, photo, false, false);
            outSize = QSize(out.cols, out.rows);
            QCOMPARE(int(out.at<uchar>(5, 5)), 77);
        }
        QCOMPARE(outSize, size);
        QCOMPARE(record.mapsSize, size);
        // Each entry point logs its own number, so the text also proves which of the three caught
        // the exception. Only the start is compared, because what follows is OpenCV's message.
        const QString expected = QStringLiteral("UndistortImage.%1 cv::remap Exception ").arg(form);
        const QStringList lines = log.DebugTexts();
        QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                             [&](const QString& t) { return t.startsWith(expected); }),
                 qPrintable(lines.join('\n')));
    }

    void translatedHomographies()
    {
        const cv::Mat shifted = TranslateHomography(cv::Mat::eye(3, 3, CV_64F), 10.0f, -5.0f);
        QVERIFY(SameMat(shifted, Matrix3({1, 0, 10, 0, 1, -5, 0, 0, 1})));
        // Any homography: the shift applied after it.
        const cv::Mat h = Matrix3({1.1, 0.02, 5, -0.03, 0.95, 7, 0.0001, 0.0002, 1});
        // The shift stands on the left, so it acts on the mapped coordinates: the top right entry
        // becomes 5 + 3 * 1 = 8 and the top left one 1.1 + 3 * 0.0001 = 1.1003. In the other order
        // the numbers would differ.
        const cv::Mat expected = Matrix3({1, 0, 3, 0, 1, 4, 0, 0, 1}) * h;
        QVERIFY(cv::norm(TranslateHomography(h, 3.0f, 4.0f), expected, cv::NORM_INF) < 1e-12);
    }

    void inversePerspectiveAtOtherSizes()
    {
        CameraReproject record;
        record.cameraSize = QSize(2592, 1944);
        record.inversePerspective = Matrix3({1.1, 0.05, 12, -0.02, 0.9, 30, 0.00002, 0.00004, 1});
        record.hasInversePerspective = true;
        const std::vector<cv::Point2f> points{{100, 200}, {1800, 300}, {900, 1500}};
        // 1920 x 1080 has another aspect ratio, with factors of about 0.741 and 0.556, so a single
        // factor for both axes would fail. The last size needs no scaling at all.
        for (const QSize size : {QSize(1296, 972), QSize(1920, 1080), QSize(2592, 1944)})
        {
            cv::Mat scaled;
            record.ScaledInversePerspective(scaled, size);
            const double sx = size.width() / 2592.0;
            const double sy = size.height() / 1944.0;
            // The scaled homography maps scaled points where the original
            // maps the originals, scaled.
            std::vector<cv::Point2f> small;
            for (const cv::Point2f& p : points)
                small.emplace_back(float(p.x * sx), float(p.y * sy));
            // At 1296 x 972 the point (1800, 300) goes in as (900, 150) and must come out at half
            // the position the original homography gives for (1800, 300).
            const std::vector<cv::Point2f> a = Mapped(scaled, small);
            const std::vector<cv::Point2f> b = Mapped(record.inversePerspective, points);
            for (size_t i = 0; i < points.size(); ++i)
            {
                QVERIFY(std::fabs(a[i].x - b[i].x * sx) < 0.01);
                QVERIFY(std::fabs(a[i].y - b[i].y * sy) < 0.01);
            }
        }
        // Calibration size 0: unscaled.
        record.cameraSize = QSize(0, 0);
        // With no calibration size a factor would mean dividing by 0, so the matrix must come back
        // unchanged.
        cv::Mat same;
        record.ScaledInversePerspective(same, QSize(640, 480));
        QVERIFY(SameMat(same, record.inversePerspective));
    }

    void scaledCameraMatrix()
    {
        CameraReproject record = CalibratedRecord(false);
        cv::Mat k;
        record.ScaledCameraMatrix(k, QSize(1296, 972));
        QVERIFY(SameMat(k, Matrix3({750, 0, 645, 0, 745, 490, 0, 0, 1})));
        // `k` still holds the halved matrix, so this call must overwrite it rather than scale it
        // once more.
        record.ScaledCameraMatrix(k, QSize(2592, 1944));
        QVERIFY(SameMat(k, record.cameraMatrix));
    }

    void visibleWorkspace_data()
    {
        QTest::addColumn<cv::Mat>("h");
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QRectF>("workspace");
        QTest::addColumn<QRectF>("visible");
        // The picture covers 0 to 100 by 0 to 80 and the workspace starts at (20, 10), so 80 x 70
        // remains. The explicit cv::Mat is needed because eye() returns an expression, not the
        // column's type.
        QTest::newRow("identity") << cv::Mat(cv::Mat::eye(3, 3, CV_64F)) << QSize(100, 80)
                                  << QRectF(20, 10, 200, 200) << QRectF(20, 10, 80, 70);
        // The zero second row puts every corner at y = 0. Such a picture has no area to clip, and
        // the whole workspace comes back.
        QTest::newRow("all corners on one line") << Matrix3({1, 0, 0, 0, 0, 0, 0, 0, 1}) << QSize(100, 80)
                                                 << QRectF(20, 10, 200, 200) << QRectF(20, 10, 200, 200);
        // x becomes 100 - x, which reverses the direction in which the corners run but covers the
        // same region as the identity row.
        QTest::newRow("mirrored picture is still a quadrilateral")
            << Matrix3({-1, 0, 100, 0, 1, 0, 0, 0, 1}) << QSize(100, 80) << QRectF(20, 10, 200, 200)
            << QRectF(20, 10, 80, 70);
        // The picture lands at x 1000 to 1100, beyond the workspace's right edge at 220, and the
        // result is a rectangle of zeros.
        QTest::newRow("nothing of the workspace seen")
            << Matrix3({1, 0, 1000, 0, 1, 0, 0, 0, 1}) << QSize(100, 80) << QRectF(20, 10, 200, 200)
            << QRectF(0, 0, 0, 0);
        QTest::newRow("picture inside the workspace")
            << Matrix3({1, 0, 10.5, 0, 1, 0, 0, 0, 1}) << QSize(1000, 50) << QRectF(-500, -500, 3000, 3000)
            << QRectF(10.5, 0, 1000, 50);
        // The corners land near (50, 0), (120.7, 70.7), (50, 141.4) and (-20.7, 70.7). The clipped
        // shape misses the workspace corner (0, 0) yet touches all four sides, so its bounding
        // rectangle is the full 100 x 100.
        QTest::newRow("a turned picture clipped")
            << Matrix3({0.70710678, -0.70710678, 50, 0.70710678, 0.70710678, 0, 0, 0, 1}) << QSize(100, 100)
            << QRectF(0, 0, 100, 100) << QRectF(0, 0, 100, 100);
    }
    void visibleWorkspace()
    {
        QFETCH(cv::Mat, h);
        QFETCH(QSize, image);
        QFETCH(QRectF, workspace);
        QFETCH(QRectF, visible);
        const QRectF got = VisibleWorkspaceRect(h, image, workspace);
        QVERIFY2(
            std::fabs(got.x() - visible.x()) < 1e-3 && std::fabs(got.y() - visible.y()) < 1e-3 &&
                std::fabs(got.width() - visible.width()) < 1e-3 &&
                std::fabs(got.height() - visible.height()) < 1e-3,
            qPrintable(
                QStringLiteral("%1 %2 %3 %4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
    }

    void polygonClipping()
    {
        const std::vector<cv::Point2f> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        // True keeps the part up to the limit and false the part from it on. Corners come out in
        // walking order, with a new one where an edge crosses the limit, and the comparison
        // depends on that order.
        const std::vector<cv::Point2f> low = ClipPolygonX(square, 4.0f, true);
        QCOMPARE(low, (std::vector<cv::Point2f>{{0, 0}, {4, 0}, {4, 10}, {0, 10}}));
        const std::vector<cv::Point2f> high = ClipPolygonY(square, 4.0f, false);
        QCOMPARE(high, (std::vector<cv::Point2f>{{10, 4}, {10, 10}, {0, 10}, {0, 4}}));
        // An empty polygon and one wholly beyond the limit both give an empty result.
        QVERIFY(ClipPolygonX({}, 1.0f, true).empty());
        QVERIFY(ClipPolygonX(square, 20.0f, false).empty());
    }

    void tilesArePrintedAtTheCameraResolution()
    {
        const QImage tile = PrepareTile(QImage(1296, 972, QImage::Format_RGB32));
        QCOMPARE(tile.dotsPerMeterX(), 2900);
        QCOMPARE(tile.dotsPerMeterY(), 2900);
        // The resolution follows the width: 2900 * 1000 / 1296 = 2237.65, cut to 2237. The height
        // of 10 has no influence.
        QCOMPARE(PrepareTile(QImage(1000, 10, QImage::Format_RGB32)).dotsPerMeterX(), 2237);
    }

    void tilesAreFadedAndPlaced_data()
    {
        QTest::addColumn<float>("feather");
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("fadeLeft");
        QTest::newRow("feather 0 is drawn unfaded") << 0.0f << false << false;
        QTest::newRow("quarter feather on the right") << 0.25f << false << false;
        QTest::newRow("quarter feather on the left") << 0.25f << false << true;
        QTest::newRow("mirrored machine fades the other side") << 0.25f << true << true;
    }
    void tilesAreFadedAndPlaced()
    {
        QFETCH(float, feather);
        QFETCH(bool, mirrorX);
        QFETCH(bool, fadeLeft);
        // Must be set before CompositeTile runs, as the expected side of the fade depends on it.
        m_prefs->prefs.DeviceMirrorX = mirrorX;
        OverlayComposite c;
        // At one pixel per millimetre the 40 x 20 tile is drawn without scaling, so each tile
        // column can be checked against one composite column.
        c.pixelsPerMm = 1.0f;
        c.tileSize = Point2(40, 20);
        c.area = QRectF(0, 0, 200, 100);
        c.featherFraction = feather;
        c.composite = QImage(200, 100, QImage::Format_ARGB32);
        c.composite.fill(Qt::transparent);
        QImage tile(40, 20, QImage::Format_RGB32);
        tile.fill(QColor(0, 0, 255));
        CompositeTile(c, tile, Point2(100, 60), false, fadeLeft);
        // Laser at (100, 60), tile 40 x 20 mm: left = 100 - 20 = 80 (mirrored:
        // 200 - 80 - 40 = 80 as well), top = 100 - 60 - 10 = 30.
        const int left = 80;
        const int top = 30;
        const int fw = int(std::floor(40 * feather + 0.5f));
        for (int x = 0; x < 40; ++x)
        {
            const QColor px = c.composite.pixelColor(left + x, top + 10);
            // Column of the tile seen at this place.
            const int i = fadeLeft != mirrorX ? x : 39 - x;
            // With a quarter feather `fw` is 10 and alpha climbs 0, 25, 51 up to 229 before
            // staying at 255. With feather 0 `fw` is 0, and the comparison keeps the division from
            // being reached.
            const int alpha = i < fw ? (i * 255) / fw : 255;
            QVERIFY2(std::abs(px.alpha() - alpha) <= 1,
                     qPrintable(QStringLiteral("x %1: %2 for %3").arg(x).arg(px.alpha()).arg(alpha)));
            // A fully transparent pixel has no colour worth checking, and faint ones lose a little
            // to rounding, hence the margins.
            if (alpha > 0)
                QVERIFY(px.blue() >= 250 && px.red() <= 5);
        }
        // One pixel beyond each of the four edges must be untouched, which fixes the position to
        // the pixel.
        QCOMPARE(c.composite.pixelColor(left - 1, top + 10).alpha(), 0);
        QCOMPARE(c.composite.pixelColor(left + 40, top + 10).alpha(), 0);
        QCOMPARE(c.composite.pixelColor(left + 20, top - 1).alpha(), 0);
        QCOMPARE(c.composite.pixelColor(left + 20, top + 20).alpha(), 0);
    }

    void verticalFadeAndOffsets()
    {
        OverlayComposite c;
        c.pixelsPerMm = 2.0f;
        c.tileSize = Point2(20, 20);
        c.cameraOffset = Point2(5, -5);
        c.area = QRectF(10, 10, 100, 100);
        c.featherFraction = 0.5f;
        c.composite = QImage(200, 200, QImage::Format_ARGB32);
        c.composite.fill(Qt::transparent);
        // 20 mm at 2 pixels per millimetre is 40 pixels, so the tile again needs no scaling and
        // half of it, 20 rows, fades.
        QImage tile(40, 40, QImage::Format_RGB32);
        tile.fill(Qt::red);
        CompositeTile(c, tile, Point2(50, 60), true, true);
        // x = 2 (50 - 10 - 10 - 5) = 50, y = 2 (100 + 10 - 60 - 10 - 5) = 70,
        // drawn 40 x 40.
        QCOMPARE(c.composite.pixelColor(49, 89).alpha(), 0);
        // Column 89 is the tile's last and row 109 its last, past the fade. Full strength here
        // shows that the fade runs down the rows and not across the columns.
        QCOMPARE(c.composite.pixelColor(89, 109).alpha(), 255);
        QCOMPARE(c.composite.pixelColor(90, 109).alpha(), 0);
        // The top rows fade: row 0 is transparent, row 10 at half strength.
        QCOMPARE(c.composite.pixelColor(89, 70).alpha(), 0);
        QVERIFY(std::abs(c.composite.pixelColor(89, 80).alpha() - (10 * 255) / 20) <= 1);
    }

private:
    std::unique_ptr<AppPrefsScope> m_prefs;
};

// The .moc include is needed because the class with Q_OBJECT is defined in this .cpp and not in a
// header.
QTEST_MAIN(TestImageCorrection)
#include "tst_imagecorrection.moc"
