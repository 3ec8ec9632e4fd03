/*
 * Carries a camera's lens and alignment data between the flat keys of a DeviceRecord and the
 * matrices of CameraReproject, and keeps the commit points of a lens calibration. ReadJson fills
 * the record and WriteLensJson puts the lens part back; both treat a 3 x 3 matrix as nine numbers,
 * column by column. The sample methods work on imagePoints and objectPoints, which run in
 * parallel, with commitIndex as the number of sets to fall back to and commitStack holding the
 * earlier values.
 */
#include "camera/calibration/CameraReproject.h"

#include "CoreGui/settings/DeviceRecord.h"

#include <QDebug>
#include <QLatin1StringView>

#include <opencv2/calib3d.hpp>

#include <algorithm>

namespace
{
constexpr auto kSizeX = QLatin1StringView("cameraSizeX");
constexpr auto kSizeY = QLatin1StringView("cameraSizeY");
constexpr auto kFisheye = QLatin1StringView("cameraIsFisheye");
constexpr auto kCameraMatrix = QLatin1StringView("cameraMatrix");
constexpr auto kDistortion = QLatin1StringView("distortionMatrix");
constexpr auto kInversePerspective = QLatin1StringView("inversePerspective");
constexpr auto kMapScale = QLatin1StringView("mapScale");

constexpr int kMaxPinholeCoefficients = 14;
constexpr int kFisheyeCoefficients = 4;

// Exactly nine numbers, stored column by column.
bool ReadMatrix3(const DeviceRecord& device, QLatin1StringView key, cv::Mat& out)
{
    // The list index is 3 * column + row, so the seventh number (index 6) lands in row 0, column
    // 2, which is cx in a camera matrix.
    QList<double> values;
    if (!device.GetSettingFloatList(key, values) || values.size() != 9)
        return false;
    try
    {
        cv::Mat m(3, 3, CV_64F);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m.at<double>(r, c) = values.at(3 * c + r);
        // Assigned after the last element is in place, so a false return leaves the caller's
        // matrix as it was.
        out = m;
        return true;
    }
    catch (const cv::Exception& e)
    {
        qDebug() << "CAMERA_CALIBRATION: cannot hold" << key << e.what();
        return false;
    }
}
} // namespace

CameraReproject::CameraReproject() : pinholeFlags(cv::CALIB_USE_LU) {}

void CameraReproject::ReadJson(const DeviceRecord& device)
{
    int width = 0;
    int height = 0;
    device.GetSettingInt(kSizeX, width);
    device.GetSettingInt(kSizeY, height);
    cameraSize = QSize(width, height);

    // Must be read before the distortion, because the lens type decides how many coefficients are
    // taken.
    bool fisheye = false;
    device.GetSettingBool(kFisheye, fisheye);
    cameraIsFisheye = fisheye;

    const bool haveMatrix = ReadMatrix3(device, kCameraMatrix, cameraMatrix);

    bool haveDistortion = false;
    QList<double> coefficients;
    if (device.GetSettingFloatList(kDistortion, coefficients) && coefficients.size() >= 4)
    {
        // A fisheye model takes exactly the first four numbers, even from a longer list. A pinhole
        // model takes what is there up to 14: five stored numbers give a 5 x 1 matrix, twenty give
        // 14 x 1.
        const int n = cameraIsFisheye ? kFisheyeCoefficients
                                      : std::min(int(coefficients.size()), kMaxPinholeCoefficients);
        try
        {
            cv::Mat d(n, 1, CV_64F);
            for (int i = 0; i < n; ++i)
                d.at<double>(i, 0) = coefficients.at(i);
            distortionMatrix = d;
            haveDistortion = true;
        }
        catch (const cv::Exception& e)
        {
            qDebug() << "CAMERA_CALIBRATION: cannot hold the distortion" << e.what();
        }
    }
    // Judges this read alone: if either key is bad the record counts as uncalibrated, although the
    // matrices of an earlier read may still be in place.
    isCalibrated = haveMatrix && haveDistortion;

    hasInversePerspective = ReadMatrix3(device, kInversePerspective, inversePerspective);

    float scale = 1.0f;
    device.GetSettingFloat(kMapScale, scale);
    mapScale = scale;

    mapsStale = true;
}

void CameraReproject::WriteLensJson(DeviceRecord& device) const
{
    if (cameraSize.width() != 0 && cameraSize.height() != 0)
    {
        device.SetSettingInt(kSizeX, cameraSize.width());
        device.SetSettingInt(kSizeY, cameraSize.height());
    }
    device.SetSettingBool(kFisheye, cameraIsFisheye);
    // An uncalibrated record has no matrix to write; reading one would run
    // past its end.
    if (cameraMatrix.rows == 3 && cameraMatrix.cols == 3 && cameraMatrix.type() == CV_64F)
    {
        QList<double> values;
        // The inverse of the index rule in ReadMatrix3: i = 6 reads row 0, column 2. Change both
        // together, or stored matrices come back transposed.
        for (int i = 0; i < 9; ++i)
            values.append(cameraMatrix.at<double>(i % 3, i / 3));
        device.SetSettingFloatList(kCameraMatrix, values);
    }
    else
    {
        qDebug() << "CAMERA_CALIBRATION: no camera matrix to write";
    }
    // A default-constructed cv::Mat is not of type CV_64F, so a record without distortion writes
    // no key here. The loop reads column 0 and relies on the coefficients standing in one column.
    if (distortionMatrix.type() == CV_64F && distortionMatrix.cols >= 1)
    {
        QList<double> values;
        for (int r = 0; r < distortionMatrix.rows; ++r)
            values.append(distortionMatrix.at<double>(r, 0));
        device.SetSettingFloatList(kDistortion, values);
    }
}

// Forgets the samples and their commit history but keeps the lens model and isCalibrated, so the
// camera stays usable until the next solve.
void CameraReproject::ClearSamples()
{
    imagePoints.clear();
    objectPoints.clear();
    commitStack.clear();
    acceptedImages = 0;
    capturePosition = 0;
    commitIndex = 0;
    avgReprojectionError = 0.0f;
    lastViewError = 0.0f;
    mapsStale = true;
}

// Pushes the old index before taking the new one. Committing at 4 and then at 8 sets leaves the
// stack at 0, 4 and the index at 8; one rollback then returns to 4.
void CameraReproject::CommitSamples()
{
    commitStack.append(commitIndex);
    commitIndex = SampleCount();
    qDebug() << "samples committed, index:" << commitIndex;
}

// Leaves commitIndex and the stack alone, so calling it twice does no more than calling it once.
void CameraReproject::RevertSamples()
{
    TrimSamplesTo(commitIndex);
    qDebug() << "samples reverted, index:" << commitIndex;
}

// With an empty stack nothing changes, not even with trim. Without trim the later sets stay in the
// lists but now lie beyond commitIndex, so a following RevertSamples would drop them.
void CameraReproject::RollbackSamples(bool trim)
{
    if (!commitStack.isEmpty())
    {
        commitIndex = commitStack.takeLast();
        if (trim)
            TrimSamplesTo(commitIndex);
    }
    qDebug() << "samples rollback, index:" << commitIndex;
}

void CameraReproject::TrimSamplesTo(qint32 count)
{
    // The clamp comes before the cast: a negative count turned into size_t would be huge and trim
    // nothing. Both lists are cut to the same length so that set i of one still belongs to set i
    // of the other, and neither is ever lengthened.
    const size_t keep = size_t(std::max(count, 0));
    if (imagePoints.size() > keep)
        imagePoints.resize(keep);
    if (objectPoints.size() > keep)
        objectPoints.resize(keep);
}
