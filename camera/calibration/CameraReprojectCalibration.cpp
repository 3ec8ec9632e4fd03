/*
 * Turns views of a printed pattern into point pairs, solves the lens model from them and applies
 * the result to pictures. AddImageSample and AddMarkerSample append to imagePoints and
 * objectPoints; Calibrate hands all sets to RunCalibration, which overwrites the matrices,
 * measures the error and lets RejectNewestOutlier drop the latest set. AddImageSample solves by
 * itself, whereas after AddMarkerSample the caller must have set resolution and call Calibrate.
 * SetInversePerspective and UndistortCapture serve the later alignment and tie pictures of other
 * sizes to cameraSize.
 */
#include "camera/calibration/CameraReproject.h"
#include "camera/calibration/ImageCorrection.h"

#include "CoreGui/foundation/MatConvert.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QDebug>
#include <QImage>
#include <QLatin1StringView>

#include <opencv2/aruco.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <cfloat>
#include <cmath>
#include <limits>

namespace
{
constexpr int kBoardMarkers = kBoardColumns * kBoardRows;
// The ratio must be above this: of 54 tags, 21 (0.389) are too few and 22 (0.407) are enough.
constexpr float kMinMarkerRatio = 0.4f;
constexpr float kMaxGradientScore = 60.0f;
constexpr int kNominalWidth = 2592;
constexpr int kMinPointsPerSet = 4;
// Four circles in a row and eleven rows, 44 points in all. The order of width and height matters
// to the detector and to the object points built from it.
const cv::Size kCircleGrid(4, 11);
constexpr float kCircleSpacing = 21.75f;

// checkRange runs in quiet mode, so NaN or infinity gives false instead of an exception. An empty
// matrix passes.
bool AllFinite(const cv::Mat& m)
{
    return m.empty() || cv::checkRange(m, true, nullptr, -DBL_MAX, DBL_MAX);
}
} // namespace

void MakeBoardObjectPoints(cv::Size board, float pitch, int firstId, BoardMap& out, float dx, float dy)
{
    if (board.height < 1)
        return;
    // The index runs on across rows, so ids follow reading order. On the AprilTag board id 49 has
    // index 7, which is row 1, column 1, at (30, 30, 0). Ids already in the map are overwritten,
    // others are kept.
    int index = 0;
    for (int r = 0; r < board.height; ++r)
        for (int c = 0; c < board.width; ++c)
            out[firstId + index++] = cv::Point3f(float(c) * pitch + dx, float(r) * pitch + dy, 0.0f);
}

BoardMap AprilTagBoard()
{
    BoardMap board;
    MakeBoardObjectPoints(cv::Size(kBoardColumns, kBoardRows), kBoardPitch, kBoardFirstId, board);
    return board;
}

bool DetectAprilTags(const cv::Mat& grey, std::vector<int>& ids, std::vector<std::vector<cv::Point2f>>& corners)
{
    ids.clear();
    corners.clear();
    if (grey.empty())
        return false;
    try
    {
        const cv::Ptr<cv::aruco::Dictionary> dictionary =
            cv::aruco::getPredefinedDictionary(cv::aruco::DICT_APRILTAG_36h11);
        cv::Ptr<cv::aruco::DetectorParameters> parameters = cv::aruco::DetectorParameters::create();
        parameters->cornerRefinementMethod = cv::aruco::CORNER_REFINE_CONTOUR;
        std::vector<std::vector<cv::Point2f>> rejected;
        cv::aruco::detectMarkers(grey, dictionary, corners, ids, parameters, rejected);
        // The contour corners sit on the thresholded outline, most of a
        // pixel inside the true edge; every solve would inherit that bias.
        // A sub-pixel pass on the grey picture takes them onto the edges.
        const cv::TermCriteria criteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30, 0.01);
        // The window size is a half width, so 5 searches 11 x 11 pixels around a corner; (-1, -1)
        // means no dead zone in the middle.
        for (std::vector<cv::Point2f>& marker : corners)
            if (marker.size() == 4)
                cv::cornerSubPix(grey, marker, cv::Size(5, 5), cv::Size(-1, -1), criteria);
        return !ids.empty();
    }
    catch (const cv::Exception& e)
    {
        qDebug().noquote() << QStringLiteral("OPENCV: marker detection exception") << QString::fromUtf8(e.what());
        // The exception may come from the refinement, after markers were already found. Clearing
        // both lists keeps the rule that false means no markers.
        ids.clear();
        corners.clear();
        return false;
    }
}

float GradientScore(const QImage& grey)
{
    const int w = grey.width();
    const int h = grey.height();
    if (w < 1 || h < 1)
        return 0.0f;
    const QImage image =
        grey.format() == QImage::Format_Grayscale8 ? grey : grey.convertToFormat(QImage::Format_Grayscale8);
    // Differences are first counted per size, 0 to 255, so the weight is worked out once per size
    // instead of once per pixel.
    qint64 across[256] = {};
    qint64 down[256] = {};
    for (int y = 1; y < h; ++y)
    {
        const uchar* above = image.constScanLine(y - 1);
        const uchar* row = image.constScanLine(y);
        for (int x = 1; x < w; ++x)
        {
            const int a = above[x];
            // Both differences start from the pixel above: one to its left neighbour, one to the
            // pixel below it. Starting x and y at 1 keeps every access inside the picture.
            ++across[std::abs(a - int(above[x - 1]))];
            ++down[std::abs(a - int(row[x]))];
        }
    }
    double sum = 0.0;
    for (int d = 0; d < 256; ++d)
    {
        // Steps up to 9 count 1, and so does 10; 12 counts 9 and 59 counts 2500. A flat picture
        // still scores almost 2, since its zero steps count 1 each and there are two per pixel.
        const double weight = d <= 9 ? 1.0 : double(d - 9) * double(d - 9);
        sum += double(across[d] + down[d]) * weight;
    }
    return float(sum / (double(w) * double(h)));
}

double ComputeReprojectionErrors(bool fisheye, const std::vector<std::vector<cv::Point3f>>& objectPoints,
                                 const std::vector<std::vector<cv::Point2f>>& imagePoints,
                                 const std::vector<cv::Mat>& rvecs, const std::vector<cv::Mat>& tvecs,
                                 const cv::Mat& cameraMatrix, const cv::Mat& distortion,
                                 std::vector<float>& perView)
{
    // Sized up front, so after an exception the views not reached stay at 0.
    perView.assign(objectPoints.size(), 0.0f);
    double totalSquared = 0.0;
    size_t totalPoints = 0;
    try
    {
        for (size_t i = 0; i < objectPoints.size(); ++i)
        {
            std::vector<cv::Point2f> projected;
            if (fisheye)
                cv::fisheye::projectPoints(objectPoints[i], projected, rvecs.at(i), tvecs.at(i), cameraMatrix,
                                           distortion);
            else
                cv::projectPoints(objectPoints[i], rvecs.at(i), tvecs.at(i), cameraMatrix, distortion, projected);
            // The norm runs over all points of the view, so dividing its square by the point count
            // gives the view's RMS. Four points that are each 1 pixel off give e = 2 and a view
            // error of 1.
            const double e = cv::norm(imagePoints.at(i), projected, cv::NORM_L2);
            const size_t n = objectPoints[i].size();
            perView[i] = n > 0 ? float(std::sqrt(e * e / double(n))) : 0.0f;
            totalSquared += e * e;
            // Summing squares and points weights the overall error by points, so a view with many
            // markers counts for more than one with few.
            totalPoints += n;
        }
    }
    catch (const std::exception& e)
    {
        // Catches std::exception rather than cv::Exception because the at() calls throw
        // std::out_of_range when a solve returned fewer poses than there are views.
        qDebug().noquote() << QStringLiteral("OPENCV: projectPoints exception") << QString::fromUtf8(e.what());
        return double(kScoreNoResult);
    }
    return totalPoints > 0 ? std::sqrt(totalSquared / double(totalPoints)) : 0.0;
}

double NormalisedReprojectionError(double error, int imageWidth)
{
    // An error of 1.0 pixel in a picture 5184 wide becomes 0.5. Narrower pictures are not scaled
    // up.
    if (imageWidth > kNominalWidth)
        return error / (double(imageWidth) / double(kNominalWidth));
    return error;
}

float CameraReproject::AddImageSample(const QImage& image, QImage& corrected, bool& accepted, int& markersFound,
                                      bool rotate90, bool checkGradient)
{
    accepted = false;
    markersFound = 0;
    corrected = QImage();
    // An empty frame (the stream brought nothing) has nothing to detect.
    if (image.isNull() || image.width() < 1 || image.height() < 1)
    {
        qDebug() << "Calibration: empty image";
        return kScoreNoResult;
    }
    const QImage grey =
        image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_Grayscale8);

    // The noise check applies to the circle pattern alone and runs before any state changes, so a
    // noisy photo leaves sizes, samples and model untouched.
    if (calibrationPattern == 0 && checkGradient)
    {
        const float gradient = GradientScore(grey);
        qDebug() << "Gradient score:" << gradient;
        if (gradient > kMaxGradientScore)
            return kScoreNoisyImage;
    }

    cv::Mat matrix;
    QSize size;
    QImageToMat(grey, matrix, size, false, rotate90);
    // Taken from the converted matrix, which is what the corners are measured in. The solve uses
    // this one size for all sets, so the photos of one calibration must agree in size. Both
    // members change even if the photo is then not accepted.
    resolution = size;
    cameraSize = resolution;
    if (matrix.empty())
        return kScoreNoResult;

    if (calibrationPattern == 1)
    {
        const BoardMap board = AprilTagBoard();
        std::vector<int> ids;
        std::vector<std::vector<cv::Point2f>> corners;
        // The result can be ignored: a failed detection leaves both lists empty, which ends as
        // zero markers and no new sets.
        DetectAprilTags(matrix, ids, corners);
        std::vector<size_t> onBoard;
        for (size_t i = 0; i < ids.size(); ++i)
            if (board.count(ids[i]) != 0 && corners[i].size() == 4)
                onBoard.push_back(i);
        markersFound = int(onBoard.size());
        const float ratio = float(markersFound) / float(kBoardMarkers);
        qDebug() << "found" << markersFound << "markers" << int(ratio * 100.0f) << "%";
        if (ratio > kMinMarkerRatio)
        {
            accepted = true;
            ++acceptedImages;
            // One set per corner index, all with the same board points. The first corners of all
            // tags form a grid with the board's pitch, and so do the second, third and fourth. As
            // the solver finds a pose for each set, the shift between the grids goes into the pose
            // and the tag size is not needed.
            for (int k = 0; k < 4; ++k)
            {
                std::vector<cv::Point2f> imageSet;
                std::vector<cv::Point3f> objectSet;
                for (const size_t i : onBoard)
                {
                    imageSet.push_back(corners[i][size_t(k)]);
                    objectSet.push_back(board.at(ids[i]));
                }
                imagePoints.push_back(std::move(imageSet));
                objectPoints.push_back(std::move(objectSet));
            }
        }
        qDebug() << "Compute Calibration for" << SampleCount() << "sets";
        // Also reached when the photo was not accepted; the solve then repeats over the sets
        // collected so far, or returns at once if there are none.
        Calibrate();
        qDebug() << (isCalibrated ? "Undistorting image" : "Still distorted image");
        UndistortToImage(*this, matrix, corrected, false);
        // lastViewError is that of the last set in the lists, not a mean over the four corner
        // sets. Any solve that did not succeed, a rejected outlier included, gives kScoreNoResult.
        return isCalibrated ? lastViewError / 2.2f : kScoreNoResult;
    }

    if (calibrationPattern == 0)
    {
        std::vector<cv::Point2f> centres;
        bool found = false;
        try
        {
            // The default blob detector looks for dark blobs, so the circles must be dark on a
            // light ground.
            found = cv::findCirclesGrid(matrix, kCircleGrid, centres, cv::CALIB_CB_ASYMMETRIC_GRID,
                                        cv::SimpleBlobDetector::create());
        }
        catch (const cv::Exception& e)
        {
            qDebug().noquote() << QStringLiteral("OPENCV: circle grid exception") << QString::fromUtf8(e.what());
            found = false;
        }
        accepted = found;
        markersFound = found ? kCircleGrid.area() : 0;
        if (!found)
            return kScoreNoResult;
        std::vector<cv::Point3f> objectSet;
        // Odd rows are shifted by one spacing, and neighbours in a row stand two apart: row 1,
        // column 2 is (5 * 21.75, 21.75) = (108.75, 21.75). The order must match that of the
        // detected centres, as points are paired by position.
        for (int i = 0; i < kCircleGrid.height; ++i)
            for (int j = 0; j < kCircleGrid.width; ++j)
                objectSet.emplace_back(float(2 * j + i % 2) * kCircleSpacing, float(i) * kCircleSpacing, 0.0f);
        imagePoints.push_back(centres);
        objectPoints.push_back(std::move(objectSet));
        ++acceptedImages;
        Calibrate();
        if (isCalibrated)
            UndistortToImage(*this, matrix, corrected, false);
        // Holds kScoreOutlier after a rejection, so here, unlike with the tag board, the caller
        // can tell an outlier by its score.
        return lastViewError;
    }

    return kScoreNoResult;
}

void CameraReproject::AddMarkerSample(const MarkerCornerMap& markers)
{
    const BoardMap board = AprilTagBoard();
    bool added = false;
    // Which markers are left out does not depend on k, so the four sets have equal length, and
    // either all of them are added or none.
    for (int k = 0; k < 4; ++k)
    {
        std::vector<cv::Point2f> imageSet;
        std::vector<cv::Point3f> objectSet;
        for (const auto& [id, corners] : markers)
        {
            const auto it = board.find(id);
            if (corners.size() != 4 || it == board.end())
            {
                qDebug() << "why" << id;
                continue;
            }
            imageSet.push_back(corners[size_t(k)]);
            objectSet.push_back(it->second);
        }
        // A set this small has no pose and fails every later solve.
        if (imageSet.size() < size_t(kMinPointsPerSet))
            continue;
        imagePoints.push_back(std::move(imageSet));
        objectPoints.push_back(std::move(objectSet));
        added = true;
    }
    // Counts the picture once, however many sets it gave.
    if (added)
        ++acceptedImages;
}

void CameraReproject::Calibrate()
{
    // Returns before isCalibrated is touched, so a model loaded by ReadJson survives a call
    // without samples.
    if (imagePoints.empty())
        return;
    // Cleared first because RunCalibration overwrites the matrices: once a solve has started the
    // earlier model is gone, and a failure must not leave the record marked as calibrated.
    isCalibrated = false;
    double error = 0.0;
    if (RunCalibration(resolution, error))
    {
        isCalibrated = true;
        mapsStale = true;
    }
}

bool CameraReproject::RunCalibration(QSize imageSize, double& error)
{
    const std::vector<std::vector<cv::Point3f>> objects = objectPoints;
    const std::vector<std::vector<cv::Point2f>> images = imagePoints;
    const cv::Size size(imageSize.width(), imageSize.height());
    // From here the members hold starting values or an unfinished result until the solve succeeds,
    // so isCalibrated has to be checked before they are used.
    cameraMatrix = cv::Mat::eye(3, 3, CV_64F);
    distortionMatrix = cv::Mat();
    std::vector<cv::Mat> rvecs;
    std::vector<cv::Mat> tvecs;
    error = double(kScoreNoResult);

    if (cameraIsFisheye)
    {
        const double w = size.width;
        const double h = size.height;
        // The intrinsic-guess flag makes the solver start from these values, so they must be
        // plausible. For 2592 x 1944 the focal length starts at 1296 and the centre at (1295.5,
        // 971.5); the half pixel is there because pixel centres have whole coordinates.
        cameraMatrix.at<double>(0, 0) = std::max(w, h) * 0.5;
        cameraMatrix.at<double>(1, 1) = std::max(w, h) * 0.5;
        cameraMatrix.at<double>(0, 2) = w * 0.5 - 0.5;
        cameraMatrix.at<double>(1, 2) = h * 0.5 - 0.5;
        distortionMatrix = cv::Mat::zeros(4, 1, CV_64F);
        try
        {
            const int flags = cv::fisheye::CALIB_USE_INTRINSIC_GUESS | cv::fisheye::CALIB_RECOMPUTE_EXTRINSIC |
                              cv::fisheye::CALIB_FIX_SKEW;
            const double rms = cv::fisheye::calibrate(
                objects, images, size, cameraMatrix, distortionMatrix, rvecs, tvecs, flags,
                cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 100, DBL_EPSILON));
            qDebug() << "RMS error reported by fisheye::calibrateCamera:" << rms;
        }
        catch (const cv::Exception& e)
        {
            qDebug().noquote() << QStringLiteral("OPENCV: fisheye calibration exception") << QString::fromUtf8(e.what());
            return false;
        }
        catch (const std::exception&)
        {
            qDebug() << "OPENCV: fisheye calibration exception";
            return false;
        }
    }
    else
    {
        // The flags set by the constructor ask for no intrinsic guess, so OpenCV finds its own
        // start. It can do that only for flat targets, which is why the board points must keep a
        // common z.
        distortionMatrix = cv::Mat::zeros(8, 1, CV_64F);
        try
        {
            const double rms = cv::calibrateCamera(
                objects, images, size, cameraMatrix, distortionMatrix, rvecs, tvecs, pinholeFlags,
                cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30, DBL_EPSILON));
            qDebug() << "RMS error reported by calibrateCamera:" << rms;
        }
        catch (const cv::Exception& e)
        {
            qDebug().noquote() << QStringLiteral("OPENCV: calibration exception") << QString::fromUtf8(e.what());
            return false;
        }
        catch (const std::exception&)
        {
            qDebug() << "OPENCV: calibration exception";
            return false;
        }
    }

    // A solver can return NaN or infinity without throwing, so finishing normally is not enough.
    const bool success = AllFinite(cameraMatrix) && AllFinite(distortionMatrix);
    std::vector<float> perView;
    error = ComputeReprojectionErrors(cameraIsFisheye, objects, images, rvecs, tvecs, cameraMatrix,
                                      distortionMatrix, perView);
    qDebug() << "Reproj error: " << error;
    // The average alone is normalised; the values in perView, and with them lastViewError, stay in
    // pixels of the actual picture.
    error = NormalisedReprojectionError(error, size.width);
    qDebug().noquote() << QString::asprintf("%s. avg reprojection error = %.2f",
                                            success ? "Calibration succeeded" : "Calibration failed", error);
    avgReprojectionError = float(error);
    // A rejection fails the whole solve even if the numbers are finite, because the outlier has
    // shaped this model. Its set is gone from the lists, so the next Calibrate works without it.
    if (RejectNewestOutlier(perView))
        return false;
    return success;
}

bool CameraReproject::RejectNewestOutlier(const std::vector<float>& perView)
{
    // perView must follow the order of the sample lists, as its last entry is taken for the last
    // set.
    if (imagePoints.empty() || perView.empty())
        return false;
    const float newest = perView.back();
    lastViewError = newest;
    // The newest view stays out of the mean, or a bad one would raise its own limit. With others
    // at 0.4, 0.5 and 0.6 the mean is 0.5 and the limit 1.5: a view at 1.6 goes, one at 1.4 stays.
    double sum = 0.0;
    for (size_t i = 0; i + 1 < perView.size(); ++i)
        sum += double(perView[i]);
    // NaN with a single view: no comparison holds, so only a non-finite
    // error of its own removes it.
    const double mean = perView.size() > 1 ? sum / double(perView.size() - 1)
                                           : std::numeric_limits<double>::quiet_NaN();
    if (double(newest) > 3.0 * mean || !std::isfinite(newest))
    {
        // Both lists lose their last entry together, which keeps image and object sets paired.
        imagePoints.pop_back();
        objectPoints.pop_back();
        --acceptedImages;
        lastViewError = kScoreOutlier;
        qDebug() << "image rejected as outlier";
        return true;
    }
    return false;
}

void CameraReproject::SetInversePerspective(const cv::Mat& m, QSize size, DeviceRecord* device)
{
    cv::Mat t;
    m.convertTo(t, CV_64F);
    // A matrix of another shape is ignored, and the earlier perspective stays in force.
    if (t.rows != 3 || t.cols != 3)
        return;
    t = t.clone();
    if (size != cameraSize && cameraSize.width() != 0 && cameraSize.height() != 0)
    {
        // S^-1 M S with S = diag(sx, sy, 1): the exact inverse of what
        // ScaledInversePerspective does, shear terms included.
        const double sx = double(size.width()) / double(cameraSize.width());
        // For m made on 1296 x 972 pictures and a cameraSize of 2592 x 1944, sx and sy are 0.5: an
        // offset of 10 becomes 20, the two perspective terms are halved and the shear terms stay.
        // Both parts of size must be non-zero, since the ratios are divided by.
        const double sy = double(size.height()) / double(cameraSize.height());
        t.at<double>(0, 1) *= sy / sx;
        t.at<double>(0, 2) /= sx;
        t.at<double>(1, 0) *= sx / sy;
        t.at<double>(1, 2) /= sy;
        t.at<double>(2, 0) *= sx;
        t.at<double>(2, 1) *= sy;
    }
    inversePerspective = t;
    hasInversePerspective = true;
    if (device != nullptr)
    {
        QList<double> values;
        // Column by column under the same key that ReadJson reads, so the perspective survives a
        // restart with the device settings.
        for (int k = 0; k < 9; ++k)
            values.append(t.at<double>(k % 3, k / 3));
        device->SetSettingFloatList(QLatin1StringView("inversePerspective"), values);
    }
}

void CameraReproject::UndistortCapture(const QImage& picture, QImage& out, bool colour, bool rotate)
{
    // Without a lens model the picture passes through as it is, so colour and rotate have no
    // effect.
    if (!isCalibrated)
    {
        out = picture;
        return;
    }
    cv::Mat matrix;
    QSize size;
    QImageToMat(picture, matrix, size, colour, rotate);
    // cameraSize is left alone here: it is the size the lens model belongs to, and the ratio to it
    // is what scales the model to this picture.
    resolution = size;
    UndistortToImage(*this, matrix, out, colour);
}
