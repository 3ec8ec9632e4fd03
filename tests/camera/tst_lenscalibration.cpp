/*
 * Checks the lens calibration from the board's geometry up to the solved camera matrix, using
 * pictures and corner positions made from a known lens model. Board pictures go through
 * AddImageSample and projected corners through AddMarkerSample; both fill the record's parallel
 * lists of image and object points, which Calibrate then solves and RejectNewestOutlier may
 * shorten. One tag image adds four sets, one for each corner of the tags, so the set count and the
 * image count differ. Fixed random seeds keep the solves repeatable, and a second tag library
 * confirms the detected corners.
 */
#include "camera/calibration/CameraReproject.h"
#include "support/camera/BoardRender.h"

#include <QtTest>

#include <apriltag/apriltag.h>
#include <apriltag/tag36h11.h>

#include <cmath>
#include <limits>
#include <set>

namespace
{
// Half-size renders keep the image tests short: fx = fy = 750 on 1296 x 972.
// Without distortion the tag edges stay straight, so both detectors' line
// fits can be held to a fraction of a pixel.
LensModel HalfSizeModel()
{
    // The centre (648, 486) is the middle of 1296 x 972, and the two zeros switch distortion off.
    return LensModel::Pinhole(750.0, 648.0, 486.0, 0.0, 0.0, cv::Size(1296, 972));
}

std::vector<int> FirstBoardIds(int count)
{
    std::vector<int> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(kBoardFirstId + i);
    return ids;
}

// Counts the debug lines equal to `wanted` while alive.
class DebugLineCounter
{
public:
    // Qt's message handler is a plain function without an object, so the wanted text and the count
    // are static. Only one counter may be alive at a time, and a new one starts again from 0.
    explicit DebugLineCounter(QString wanted)
    {
        s_wanted = std::move(wanted);
        s_count = 0;
        m_previous = qInstallMessageHandler(&DebugLineCounter::Handle);
    }
    // Puts back the handler that was installed before, so counters must end in the reverse order
    // of their creation.
    ~DebugLineCounter() { qInstallMessageHandler(m_previous); }
    int Count() const { return s_count; }

private:
    // Messages are not passed on to the previous handler, so while a counter lives none of them
    // reach the test log. The message type is not looked at.
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (message == s_wanted)
            ++s_count;
    }
    static inline QString s_wanted;
    static inline int s_count = 0;
    QtMessageHandler m_previous = nullptr;
};

cv::Mat Varn4Matrix()
{
    return (cv::Mat_<double>(3, 3) << 2071.127304460532, 0, 1335.3241571905962, 0, 2062.926570052171,
            929.677830977975, 0, 0, 1);
}
cv::Mat Varn4Distortion()
{
    return (cv::Mat_<double>(4, 1) << -0.12120562507622927, -0.02047218524856676, -0.0375729612691812,
            0.0667161629033576);
}
} // namespace

class TestLensCalibration : public QObject
{
    Q_OBJECT

private slots:
    void boardObjectPoints_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        // Ids run along the rows of six: column (id - 42) % 6 and row (id - 42) / 6, each times
        // 30. Id 95 is number 53, column 5 and row 8, hence (150, 240).
        QTest::newRow("first") << 42 << 0.0f << 0.0f;
        QTest::newRow("end of row 0") << 47 << 150.0f << 0.0f;
        QTest::newRow("start of row 1") << 48 << 0.0f << 30.0f;
        QTest::newRow("last") << 95 << 150.0f << 240.0f;
    }
    void boardObjectPoints()
    {
        QFETCH(int, id);
        QFETCH(float, x);
        QFETCH(float, y);
        BoardMap board;
        MakeBoardObjectPoints(cv::Size(6, 9), 30.0f, 42, board);
        QCOMPARE(int(board.size()), 54);
        // Checked before at(), which throws when the id is missing.
        QVERIFY(board.count(id) == 1);
        QCOMPARE(board.at(id).x, x);
        QCOMPARE(board.at(id).y, y);
        QCOMPARE(board.at(id).z, 0.0f);
        QVERIFY(board.count(41) == 0 && board.count(96) == 0);
    }

    void boardWithoutRowsIsEmpty()
    {
        BoardMap board;
        MakeBoardObjectPoints(cv::Size(6, 0), 30.0f, 42, board);
        QVERIFY(board.empty());
        // Zero and negative row counts must both yield no points.
        MakeBoardObjectPoints(cv::Size(6, -3), 30.0f, 42, board);
        QVERIFY(board.empty());
    }

    // 0.4 of 54 lies between 21 and 22 tags; tags drawn with other ids
    // stand where the board's are missing and must count for nothing.
    void markerRatio_data()
    {
        QTest::addColumn<int>("boardTags");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("21 of 54") << 21 << false;
        QTest::newRow("22 of 54") << 22 << true;
    }
    void markerRatio()
    {
        QFETCH(int, boardTags);
        QFETCH(bool, accepted);
        const LensModel model = HalfSizeModel();
        // The places after the board's tags carry ids from 100 + boardTags to 153, so the picture
        // still shows 54 tags and only the ids can make the difference.
        std::map<int, int> foreign;
        for (int i = boardTags; i < 54; ++i)
            foreign[kBoardFirstId + i] = 100 + i; // outside 42 to 95
        const QImage picture = RenderBoard(model, NineBoardPoses(280.0)[0], FirstBoardIds(boardTags), foreign);

        CameraReproject record;
        QImage corrected;
        // The outputs start at values the test does not expect, so a call that fails to write them
        // is noticed.
        bool found = !accepted;
        int markers = -1;
        const float score = record.AddImageSample(picture, corrected, found, markers, false, true);
        QCOMPARE(found, accepted);
        QCOMPARE(markers, boardTags);
        // The sizes are recorded even when the picture is refused.
        QCOMPARE(record.resolution, QSize(1296, 972));
        QCOMPARE(record.cameraSize, QSize(1296, 972));
        if (accepted)
        {
            // Four sets but one image: set k holds corner k of every accepted tag, which is why
            // each set has 22 points.
            QCOMPARE(record.SampleCount(), 4);
            QCOMPARE(record.acceptedImages, 1);
            for (size_t k = 0; k < 4; ++k)
            {
                QCOMPARE(int(record.imagePoints[k].size()), 22);
                QCOMPARE(int(record.objectPoints[k].size()), 22);
            }
            // Corner k of every set lies where the model puts that corner.
            const BoardMap board = AprilTagBoard();
            for (size_t k = 0; k < 4; ++k)
                for (size_t i = 0; i < record.objectPoints[k].size(); ++i)
                {
                    // The object points hold only the tag's place on the board, the same in all
                    // four sets. The offset is constant within a set, so a solve can absorb it in
                    // that set's pose, but comparing with the model needs it added.
                    const cv::Point3f p = record.objectPoints[k][i] + TagCornerOffset(int(k));
                    const cv::Point2f expected = ProjectWith(model, NineBoardPoses(280.0)[0], {p})[0];
                    const double error = cv::norm(expected - record.imagePoints[k][i]);
                    // The render's own sampling limits both detectors to about half a
                    // pixel of the model.
                    QVERIFY2(error < 0.75, qPrintable(QString::number(error)));
                }
        }
        else
        {
            QCOMPARE(record.SampleCount(), 0);
            QCOMPARE(record.acceptedImages, 0);
            QCOMPARE(score, kScoreNoResult);
        }
    }

    // Hand-worked: the one pixel pair of a 2 x 2 picture differs by 20 in
    // both directions, weight (20 - 9)^2 = 121 each, (121 + 121) / 4 = 60.5.
    void gradientCheck()
    {
        QImage picture(2, 2, QImage::Format_Grayscale8);
        *picture.scanLine(0) = 0;
        *(picture.scanLine(0) + 1) = 20;
        *picture.scanLine(1) = 0;
        *(picture.scanLine(1) + 1) = 40;
        QCOMPARE(GradientScore(picture), 60.5f);

        CameraReproject record;
        // Pattern 0 selects the circle grid, a search that this tiny picture cannot satisfy.
        record.calibrationPattern = 0;
        QImage corrected;
        bool accepted = true;
        int markers = -1;
        // The last argument switches the gradient check on. 60.5 lies above its limit, and the
        // picture is turned away before anything is stored.
        QCOMPARE(record.AddImageSample(picture, corrected, accepted, markers, false, true), kScoreNoisyImage);
        QVERIFY(!accepted);
        // Refused before the grid search: the record saw no picture.
        QCOMPARE(record.resolution, QSize(0, 0));

        // With the check off the same picture reaches the grid search: its size is recorded, but
        // no grid is found and no set is added.
        QCOMPARE(record.AddImageSample(picture, corrected, accepted, markers, false, false), kScoreNoResult);
        QVERIFY(!accepted);
        QCOMPARE(markers, 0);
        QCOMPARE(record.resolution, QSize(2, 2));
        QCOMPARE(record.SampleCount(), 0);
    }

    void gradientBelowLimitGoesOn()
    {
        // Steps of 19: weight 100 each, 200 / 4 = 50.
        QImage picture(2, 2, QImage::Format_Grayscale8);
        *picture.scanLine(0) = 0;
        *(picture.scanLine(0) + 1) = 19;
        *picture.scanLine(1) = 0;
        *(picture.scanLine(1) + 1) = 38;
        QCOMPARE(GradientScore(picture), 50.0f);
        CameraReproject record;
        record.calibrationPattern = 0;
        QImage corrected;
        bool accepted = true;
        int markers = -1;
        // A score of 50 passes the check, so the result is the failed grid search and not the
        // noise refusal. The recorded size proves that the search was reached.
        QCOMPARE(record.AddImageSample(picture, corrected, accepted, markers, false, true), kScoreNoResult);
        QCOMPARE(record.resolution, QSize(2, 2));
    }

    void emptyImage_data()
    {
        QTest::addColumn<int>("pattern");
        QTest::newRow("circles") << 0;
        QTest::newRow("tags") << 1;
        QTest::newRow("unknown") << 7;
    }
    void emptyImage()
    {
        QFETCH(int, pattern);
        CameraReproject record;
        record.calibrationPattern = pattern;
        // One set is put in beforehand to show that an empty picture leaves earlier samples alone,
        // whatever the pattern. The filled `corrected` picture must in turn be cleared.
        record.imagePoints.push_back({cv::Point2f(1, 1)});
        record.objectPoints.push_back({cv::Point3f(1, 1, 0)});
        QImage corrected(4, 4, QImage::Format_Grayscale8);
        bool accepted = true;
        int markers = -1;
        QCOMPARE(record.AddImageSample(QImage(), corrected, accepted, markers, false, true), kScoreNoResult);
        QVERIFY(!accepted);
        QCOMPARE(record.SampleCount(), 1);
        QVERIFY(corrected.isNull());
    }

    // libapriltag, a detector of its own, reads the same tags at the same
    // corners.
    void independentReaderAgrees()
    {
        const LensModel model = HalfSizeModel();
        const QImage picture = RenderBoard(model, NineBoardPoses(280.0)[0]);
        cv::Mat grey(picture.height(), picture.width(), CV_8UC1);
        // Copied row by row because QImage may pad its rows, while this matrix stores them without
        // gaps.
        for (int y = 0; y < picture.height(); ++y)
            std::memcpy(grey.ptr(y), picture.constScanLine(y), size_t(picture.width()));
        std::vector<int> ids;
        std::vector<std::vector<cv::Point2f>> corners;
        QVERIFY(DetectAprilTags(grey, ids, corners));

        apriltag_family_t* family = tag36h11_create();
        apriltag_detector_t* detector = apriltag_detector_create();
        apriltag_detector_add_family(detector, family);
        // Turns off the detector's downscaling, which would cost corner accuracy.
        detector->quad_decimate = 1.0f;
        // The frame only borrows the picture's pixels, with the row length in bytes as its stride.
        // The cast is needed because the C structure has no const pointer.
        image_u8_t frame{picture.width(), picture.height(), int(picture.bytesPerLine()),
                         const_cast<uint8_t*>(picture.constBits())};
        zarray_t* found = apriltag_detector_detect(detector, &frame);
        std::map<int, std::vector<cv::Point2f>> theirs;
        for (int i = 0; i < zarray_size(found); ++i)
        {
            apriltag_detection_t* d = nullptr;
            zarray_get(found, i, &d);
            std::vector<cv::Point2f> c;
            for (int k = 0; k < 4; ++k)
                // libapriltag puts pixel centres at + 0.5, OpenCV at whole numbers.
                c.emplace_back(float(d->p[k][0] - 0.5), float(d->p[k][1] - 0.5));
            theirs[d->id] = c;
        }
        // The corners were copied out above, so the detections can go. The detector is destroyed
        // before the family it refers to.
        apriltag_detections_destroy(found);
        apriltag_detector_destroy(detector);
        tag36h11_destroy(family);

        std::set<int> ours(ids.begin(), ids.end());
        std::set<int> other;
        for (const auto& entry : theirs)
            other.insert(entry.first);
        QCOMPARE(int(ours.size()), 54);
        // Equal id sets also make the lookup by id below sound, since operator[] would quietly add
        // an empty entry for an unknown id.
        QVERIFY(ours == other);
        double worst = 0.0;
        for (size_t i = 0; i < ids.size(); ++i)
            for (const cv::Point2f& p : corners[i])
            {
                // The nearest corner is taken because the two libraries need not list a tag's
                // corners in the same order.
                double nearest = std::numeric_limits<double>::max();
                for (const cv::Point2f& q : theirs[ids[i]])
                    nearest = std::min(nearest, cv::norm(p - q));
                worst = std::max(worst, nearest);
            }
        QVERIFY2(worst < 0.5, qPrintable(QString::number(worst)));
    }

    void pinholeSolve()
    {
        const LensModel model = LensModel::Pinhole(1500.0, 1296.0, 972.0, -0.3, 0.1, cv::Size(2592, 1944));
        CameraReproject record;
        record.cameraIsFisheye = false;
        record.resolution = QSize(2592, 1944);
        // The fixed seed gives the same random draws in every run, so the limits below cannot fail
        // by chance.
        cv::RNG rng(42);
        for (const BoardPose& pose : NineBoardPoses(560.0))
            record.AddMarkerSample(ProjectBoardCorners(model, pose, 0.2, rng));
        // Nine poses with four corner sets each.
        QCOMPARE(record.SampleCount(), 36);
        QCOMPARE(record.acceptedImages, 9);
        record.Calibrate();
        QVERIFY(record.isCalibrated);
        // A new solve must mark the maps stale, or pictures would still be corrected with the old
        // lens.
        QVERIFY(record.mapsStale);
        const cv::Mat& k = record.cameraMatrix;
        // Half a percent of 1500 allows 7.5 pixels of error in the focal length.
        QVERIFY2(std::abs(k.at<double>(0, 0) / 1500.0 - 1.0) < 0.005, qPrintable(QString::number(k.at<double>(0, 0))));
        QVERIFY2(std::abs(k.at<double>(1, 1) / 1500.0 - 1.0) < 0.005, qPrintable(QString::number(k.at<double>(1, 1))));
        QVERIFY(std::abs(k.at<double>(0, 2) - 1296.0) < 3.0);
        QVERIFY(std::abs(k.at<double>(1, 2) - 972.0) < 3.0);
        // The model's first coefficient is -0.3, so adding 0.3 leaves the error.
        QVERIFY(std::abs(record.distortionMatrix.at<double>(0, 0) + 0.3) < 0.02);
        QVERIFY2(record.avgReprojectionError < 0.5f, qPrintable(QString::number(record.avgReprojectionError)));
        QVERIFY(record.distortionMatrix.rows >= 5);
    }

    void fisheyeSolve()
    {
        const LensModel model = LensModel::Fisheye(Varn4Matrix(), Varn4Distortion(), cv::Size(2592, 1944));
        CameraReproject record;
        record.cameraIsFisheye = true;
        record.resolution = QSize(2592, 1944);
        cv::RNG rng(7);
        for (const BoardPose& pose : NineBoardPoses(700.0))
            record.AddMarkerSample(ProjectBoardCorners(model, pose, 0.2, rng));
        record.Calibrate();
        QVERIFY(record.isCalibrated);
        QCOMPARE(record.distortionMatrix.rows, 4);
        const cv::Mat expected = Varn4Matrix();
        // The bottom row is a constant 0, 0, 1 and is left out.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
            {
                const double want = expected.at<double>(r, c);
                const double got = record.cameraMatrix.at<double>(r, c);
                // The entry between the focal length and the centre is 0, where a ratio would
                // divide by zero, so it is held to an absolute limit instead.
                if (want == 0.0)
                    QVERIFY(std::abs(got) < 1.0);
                else
                    QVERIFY2(std::abs(got / want - 1.0) < 0.01, qPrintable(QStringLiteral("%1 %2").arg(want).arg(got)));
            }
    }

    // A solve the library refuses leaves the starting guess in place.
    void fisheyeStartingGuess()
    {
        CameraReproject record;
        record.cameraIsFisheye = true;
        record.resolution = QSize(2592, 1944);
        // One set of two points cannot determine a pose, which makes the solver refuse.
        record.imagePoints.push_back({cv::Point2f(1, 1), cv::Point2f(2, 2)});
        record.objectPoints.push_back({cv::Point3f(1, 1, 0), cv::Point3f(2, 2, 0)});
        // Set to true beforehand so that the check shows the failed solve clearing it.
        record.isCalibrated = true;
        record.Calibrate();
        QVERIFY(!record.isCalibrated);
        // The guess takes half the width as focal length on both axes, 2592 / 2 = 1296, and the
        // middle of the pixel grid as centre: (2592 - 1) / 2 = 1295.5 and (1944 - 1) / 2 = 971.5.
        QCOMPARE(record.cameraMatrix.at<double>(0, 0), 1296.0);
        QCOMPARE(record.cameraMatrix.at<double>(1, 1), 1296.0);
        QCOMPARE(record.cameraMatrix.at<double>(0, 2), 1295.5);
        QCOMPARE(record.cameraMatrix.at<double>(1, 2), 971.5);
    }

    void errorNormalisation_data()
    {
        QTest::addColumn<double>("error");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("expected");
        // Errors from pictures wider than 2592 are scaled down to that width, here to 0.999.
        // Smaller pictures are not scaled up, as the 1280 row shows.
        QTest::newRow("3840 wide") << 1.48 << 3840 << 1.48 * 2592.0 / 3840.0;
        QTest::newRow("nominal") << 1.48 << 2592 << 1.48;
        QTest::newRow("smaller") << 1.48 << 1280 << 1.48;
    }
    void errorNormalisation()
    {
        QFETCH(double, error);
        QFETCH(int, width);
        QFETCH(double, expected);
        QCOMPARE(NormalisedReprojectionError(error, width), expected);
        if (width == 3840)
            QCOMPARE(QString::asprintf("%.2f", NormalisedReprojectionError(error, width)), QStringLiteral("1.00"));
    }

    void outlierRule_data()
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        QTest::addColumn<QList<float>>("perView");
        QTest::addColumn<bool>("removed");
        // The earlier errors average (1.0 + 0.8 + 1.2) / 3 = 1.0, and this row and the next
        // bracket a limit of three times that.
        QTest::newRow("3.1 against 1.0") << QList<float>{1.0f, 0.8f, 1.2f, 3.1f} << true;
        QTest::newRow("2.9 against 1.0") << QList<float>{1.0f, 0.8f, 1.2f, 2.9f} << false;
        // Comparisons with NaN are false, so a plain "greater than" would let it through; it has
        // to be recognised separately.
        QTest::newRow("NaN newest") << QList<float>{1.0f, 1.0f, nan} << true;
        QTest::newRow("infinite newest") << QList<float>{1.0f, std::numeric_limits<float>::infinity()} << true;
        // With no earlier view to compare against, even an error of 25 is kept. The next row shows
        // that NaN is refused all the same.
        QTest::newRow("single view") << QList<float>{25.0f} << false;
        QTest::newRow("single NaN view") << QList<float>{nan} << true;
    }
    void outlierRule()
    {
        QFETCH(QList<float>, perView);
        QFETCH(bool, removed);
        CameraReproject record;
        for (qsizetype i = 0; i < perView.size(); ++i)
        {
            record.imagePoints.push_back({cv::Point2f(float(i), 0)});
            record.objectPoints.push_back({cv::Point3f(float(i), 0, 0)});
        }
        record.acceptedImages = int(perView.size());
        const std::vector<float> errors(perView.begin(), perView.end());
        QCOMPARE(record.RejectNewestOutlier(errors), removed);
        // Sets and images both drop by one here, because the newest set is removed and one image
        // is taken off the count with it.
        QCOMPARE(record.SampleCount(), int(perView.size()) - (removed ? 1 : 0));
        QCOMPARE(record.acceptedImages, int(perView.size()) - (removed ? 1 : 0));
        if (removed)
            QCOMPARE(record.lastViewError, kScoreOutlier);
        else
            QCOMPARE(record.lastViewError, perView.last());
        // The first set always stays.
        QCOMPARE(record.imagePoints.front().front().x, 0.0f);
    }

    // A view whose corners do not fit the others is thrown out whole on the
    // circle path but only its last set on the tag path.
    void outlierOnTagPathDropsNewestSetOnly()
    {
        const LensModel model = LensModel::Pinhole(1500.0, 1296.0, 972.0, -0.3, 0.1, cv::Size(2592, 1944));
        CameraReproject record;
        record.resolution = QSize(2592, 1944);
        cv::RNG rng(3);
        const std::vector<BoardPose> poses = NineBoardPoses(560.0);
        // Six views give 24 sets and a sound first solve, against which the seventh can stand out.
        for (int i = 0; i < 6; ++i)
            record.AddMarkerSample(ProjectBoardCorners(model, poses[size_t(i)], 0.2, rng));
        record.Calibrate();
        QVERIFY(record.isCalibrated);
        MarkerCornerMap bad = ProjectBoardCorners(model, poses[6], 0.2, rng);
        cv::RNG scatter(11);
        // Each corner is moved on its own by a random amount with a spread of 25 pixels, so no
        // single board pose can fit them.
        for (auto& entry : bad)
            for (cv::Point2f& p : entry.second)
                p += cv::Point2f(float(scatter.gaussian(25.0)), float(scatter.gaussian(25.0)));
        record.AddMarkerSample(bad);
        QCOMPARE(record.SampleCount(), 28);
        // 28 sets become 27 and seven images become six, while the other three sets of the bad
        // view stay. The rejection also leaves the record uncalibrated, although the solve before
        // had succeeded.
        record.Calibrate();
        QVERIFY(!record.isCalibrated);
        QCOMPARE(record.lastViewError, kScoreOutlier);
        QCOMPARE(record.SampleCount(), 27);
        QCOMPARE(record.acceptedImages, 6);
    }

    void calibrateWithoutSets()
    {
        CameraReproject record;
        record.isCalibrated = true;
        record.cameraMatrix = cv::Mat::eye(3, 3, CV_64F) * 5.0;
        record.avgReprojectionError = 0.7f;
        record.mapsStale = false;
        // With nothing to solve, Calibrate must return early and leave the earlier matrix, error
        // and flags as they are.
        record.Calibrate();
        QVERIFY(record.isCalibrated);
        QVERIFY(!record.mapsStale);
        QCOMPARE(record.cameraMatrix.at<double>(0, 0), 5.0);
        QCOMPARE(record.avgReprojectionError, 0.7f);
    }

    void markerSampleSkipsBadMarkers()
    {
        const LensModel model = LensModel::Pinhole(1500.0, 1296.0, 972.0, 0, 0, cv::Size(2592, 1944));
        cv::RNG rng(5);
        MarkerCornerMap markers = ProjectBoardCorners(model, NineBoardPoses(560.0)[0], 0.0, rng);
        markers[50].pop_back();                             // three corners
        markers[7] = markers[42];                           // off the board
        CameraReproject record;
        {
            // The inner braces end the counter, and with it the replaced message handler, right
            // after the one call it watches.
            DebugLineCounter why(QStringLiteral("why 50"));
            record.AddMarkerSample(markers);
            // The marker is reported once for each of the four corner sets, not once per image.
            QCOMPARE(why.Count(), 4);
        }
        QCOMPARE(record.SampleCount(), 4);
        QCOMPARE(record.acceptedImages, 1);
        for (const auto& set : record.objectPoints)
        {
            // 54 board tags less id 50. Id 7 does not count, as it has no place on the board.
            QCOMPARE(int(set.size()), 53);
            QVERIFY(std::none_of(set.begin(), set.end(), [](const cv::Point3f& p) {
                return p == cv::Point3f(60.0f, 30.0f, 0.0f); // id 50: column 2, row 1
            }));
        }
    }

    // Sets too small to give a pose are never added, and the image is not
    // counted when none was.
    void markerSampleTooFewPoints()
    {
        MarkerCornerMap markers;
        // Three markers give only three points for each corner set.
        for (int id = 42; id < 45; ++id)
            markers[id] = {cv::Point2f(0, 0), cv::Point2f(1, 0), cv::Point2f(1, 1), cv::Point2f(0, 1)};
        CameraReproject record;
        record.AddMarkerSample(markers);
        QCOMPARE(record.SampleCount(), 0);
        QCOMPARE(record.acceptedImages, 0);
        // A fourth marker lifts every set to four points, which is enough. Its corners merely
        // repeat those of id 42, so only the number of points is judged here and not their
        // positions.
        markers[45] = markers[42];
        record.AddMarkerSample(markers);
        QCOMPARE(record.SampleCount(), 4);
        QCOMPARE(record.acceptedImages, 1);
    }
};

// QImage works without a GUI application, so these tests need no display.
QTEST_GUILESS_MAIN(TestLensCalibration)
#include "tst_lenscalibration.moc"
