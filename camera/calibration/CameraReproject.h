#pragma once

#include <QList>
#include <QSize>
#include <QtGlobal>

#include <opencv2/core.hpp>

#include <vector>

struct DeviceRecord;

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
