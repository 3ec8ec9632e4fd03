#pragma once

#include <QList>
#include <QSize>
#include <QtGlobal>

#include <opencv2/core.hpp>

#include <map>
#include <vector>

class QImage;
struct DeviceRecord;

// Marker id -> its point on the printed board (millimetres, z 0).
using BoardMap = std::map<qint32, cv::Point3f>;
// Marker id -> its detected corners (pixels), in the detector's order.
using MarkerCornerMap = std::map<qint32, std::vector<cv::Point2f>>;

// Score values of a lens-calibration image; lower scores are better.
constexpr float kScoreNoisyImage = 9990.0f;
constexpr float kScoreNoResult = 9999.0f;
constexpr float kScoreOutlier = 8888.0f;

// The printed AprilTag board: 6 x 9 tags of the 36h11 family, ids 42 to 95
// row by row, 30 mm pitch.
constexpr int kBoardColumns = 6;
constexpr int kBoardRows = 9;
constexpr float kBoardPitch = 30.0f;
constexpr int kBoardFirstId = 42;

// Row by row from the top: id firstId + index at (c * pitch + dx, r * pitch
// + dy, 0). Nothing for fewer than one row.
void MakeBoardObjectPoints(cv::Size board, float pitch, int firstId, BoardMap& out, float dx = 0.0f,
                           float dy = 0.0f);
// The printed AprilTag board.
BoardMap AprilTagBoard();
// AprilTag 36h11 detection with contour corner refinement. False (nothing
// found) for an empty matrix or a library error; never throws.
bool DetectAprilTags(const cv::Mat& grey, std::vector<int>& ids, std::vector<std::vector<cv::Point2f>>& corners);
// The mean weighted neighbour difference of a grey picture: small steps
// count 1, larger ones by their square, so a fine honeycomb scores high.
float GradientScore(const QImage& grey);
// The overall RMS reprojection error; per view in `perView`. 9999 on a
// library error.
double ComputeReprojectionErrors(bool fisheye, const std::vector<std::vector<cv::Point3f>>& objectPoints,
                                 const std::vector<std::vector<cv::Point2f>>& imagePoints,
                                 const std::vector<cv::Mat>& rvecs, const std::vector<cv::Mat>& tvecs,
                                 const cv::Mat& cameraMatrix, const cv::Mat& distortion,
                                 std::vector<float>& perView);
// An error in the pixels of a 2592-wide picture, so that cameras of more
// pixels are judged alike.
double NormalisedReprojectionError(double error, int imageWidth);

// What the system knows of one camera's optics and its placement over the
// bed: the lens model, the size of the images it was made from, the
// perspective from the corrected image to the top-down work-area picture
// and its scale; during a lens calibration also the samples with their
// commit points. Persisted as flat keys of the device settings.
class CameraReproject
{
public:
    CameraReproject();

    QSize cameraSize{0, 0};   // of the calibration images; 0: the matrix is used unscaled
    cv::Mat cameraMatrix;     // 3 x 3 doubles: fx 0 cx / 0 fy cy / 0 0 1
    cv::Mat distortionMatrix; // n x 1 doubles: 4 fisheye, up to 14 pinhole
    bool hasInversePerspective = false;
    cv::Mat inversePerspective; // 3 x 3 doubles
    float mapScale = 1.0f;
    bool cameraIsFisheye = false;
    bool isCalibrated = false;
    QList<qint32> commitStack; // earlier commit indexes, newest last
    qint32 acceptedImages = 0;
    qint32 capturePosition = 0;
    qint32 commitIndex = 0; // sample sets at the last commit
    float avgReprojectionError = 0.0f;
    qint32 calibrationPattern = 1; // 0 asymmetric circles, 1 AprilTag board
    qint32 pinholeFlags;
    std::vector<std::vector<cv::Point2f>> imagePoints;  // pixels, one list per set
    std::vector<std::vector<cv::Point3f>> objectPoints; // board millimetres, z 0
    float lastViewError = 0.0f;
    QSize resolution{0, 0};
    QSize mapsSize{0, 0};
    cv::Mat undistorted;
    bool mapsStale = true;
    cv::Mat map1;
    cv::Mat map2;

    // Reads the lens and alignment keys; malformed keys are skipped and
    // leave their matrix as it was. Marks the maps stale, so that a new lens
    // model is used at once.
    void ReadJson(const DeviceRecord& device);
    // Writes the lens keys ("cameraSizeX"/"cameraSizeY" only when both are
    // set), column by column as they are read.
    void WriteLensJson(DeviceRecord& device) const;

    // The camera matrix (doubles) for images of `size`: fx and cx scaled by
    // the width ratio to cameraSize, fy and cy by the height ratio; unscaled
    // when cameraSize is 0 in either part. Sets mapsSize to resolution.
    void ScaledCameraMatrix(cv::Mat& out, QSize size);
    // inversePerspective for images of `size`, scaled in the same way.
    void ScaledInversePerspective(cv::Mat& out, QSize size) const;

    // --- lens calibration ---
    // Detects the pattern in one photo, adds its sample sets when accepted
    // and solves again; the score (lower is better, see the constants
    // above). `corrected` gets the grey photo through the new model.
    float AddImageSample(const QImage& image, QImage& corrected, bool& accepted, int& markersFound,
                         bool rotate90, bool checkGradient);
    // Four sample sets (one per corner index) from markers detected
    // elsewhere; no solve. Markers without four corners or off the board
    // are left out; a set of fewer than four points is not added.
    void AddMarkerSample(const MarkerCornerMap& markers);
    // Solves from every sample set; nothing without sets.
    void Calibrate();
    // The solve itself into cameraMatrix and distortionMatrix; `error` the
    // normalised reprojection error. False on a library error, a
    // non-finite result or an outlier newest view.
    bool RunCalibration(QSize imageSize, double& error);
    // The outlier rule on the per-view errors of the last solve: sets
    // lastViewError and, when the newest view is an outlier, removes its
    // sets and answers true.
    bool RejectNewestOutlier(const std::vector<float>& perView);

    // --- camera alignment ---
    // Keeps `m` (made on pictures of `size`) for cameraSize pictures as
    // inversePerspective and stores it in `device` when given.
    void SetInversePerspective(const cv::Mat& m, QSize size, DeviceRecord* device);
    // The correction of an alignment photo: through the lens model when
    // calibrated, else the photo unchanged.
    void UndistortCapture(const QImage& picture, QImage& out, bool colour, bool rotate);

    // Both the calibration size and the resolution.
    void SetImageSize(QSize size)
    {
        cameraSize = size;
        resolution = size;
    }

    int SampleCount() const { return int(imagePoints.size()); }
    void ClearSamples();
    void CommitSamples();
    // Drops the sets added since the last commit.
    void RevertSamples();
    // Back to the commit before; with trim also drops the sets after it.
    void RollbackSamples(bool trim);

private:
    void TrimSamplesTo(qint32 count);
};
