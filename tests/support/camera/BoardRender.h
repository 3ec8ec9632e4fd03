#pragma once

// Pictures and corner lists of the printed 6 x 9 AprilTag board as a known
// camera model sees it, so that detection and solves can be checked against
// the model that made them.

#include "camera/calibration/CameraReproject.h"

#include <QImage>

#include <opencv2/aruco.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

struct LensModel
{
    cv::Mat k; // 3 x 3 doubles
    cv::Mat d; // pinhole: 5 x 1, fisheye: 4 x 1
    bool fisheye = false;
    cv::Size size;

    static LensModel Pinhole(double f, double cx, double cy, double k1, double k2, cv::Size size)
    {
        LensModel m;
        m.k = (cv::Mat_<double>(3, 3) << f, 0, cx, 0, f, cy, 0, 0, 1);
        m.d = (cv::Mat_<double>(5, 1) << k1, k2, 0, 0, 0);
        m.size = size;
        return m;
    }
    static LensModel Fisheye(const cv::Mat& k, const cv::Mat& d, cv::Size size)
    {
        LensModel m;
        m.k = k.clone();
        m.d = d.clone();
        m.fisheye = true;
        m.size = size;
        return m;
    }
};

struct BoardPose
{
    cv::Mat rvec;
    cv::Mat tvec;
};

// The side of one printed tag and the corner offsets from its board point,
// in the detector's corner order (clockwise from top-left, y down).
constexpr float kTagSide = 24.0f;
inline cv::Point3f TagCornerOffset(int k)
{
    const float s = kTagSide;
    const cv::Point3f offsets[4] = {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}};
    return offsets[k];
}

// Nine views of the board, tilted and shifted about the optical axis, at
// `distance` mm from the camera.
inline std::vector<BoardPose> NineBoardPoses(double distance)
{
    const double tilts[9][2] = {{0, 0},    {0.35, 0},  {-0.35, 0}, {0, 0.35},   {0, -0.35},
                                {0.3, 0.3}, {-0.3, 0.3}, {0.3, -0.3}, {-0.3, -0.3}};
    const double shifts[9][2] = {{0, 0}, {0, -40}, {0, 40}, {-40, 0}, {40, 0}, {-30, -30}, {30, -30}, {-30, 30}, {30, 30}};
    std::vector<BoardPose> poses;
    const cv::Mat centre = (cv::Mat_<double>(3, 1) << 90.0 + kTagSide / 2, 135.0 + kTagSide / 2, 0.0);
    for (int i = 0; i < 9; ++i)
    {
        BoardPose pose;
        pose.rvec = (cv::Mat_<double>(3, 1) << tilts[i][0], tilts[i][1], 0.05 * i);
        cv::Mat r;
        cv::Rodrigues(pose.rvec, r);
        pose.tvec = -r * centre + (cv::Mat_<double>(3, 1) << shifts[i][0], shifts[i][1], distance);
        poses.push_back(pose);
    }
    return poses;
}

inline std::vector<cv::Point2f> ProjectWith(const LensModel& model, const BoardPose& pose,
                                            const std::vector<cv::Point3f>& points)
{
    std::vector<cv::Point2f> out;
    if (model.fisheye)
        cv::fisheye::projectPoints(points, out, pose.rvec, pose.tvec, model.k, model.d);
    else
        cv::projectPoints(points, pose.rvec, pose.tvec, model.k, model.d, out);
    return out;
}

// Every board tag's four corners through the model, with Gaussian noise of
// `sigma` pixels.
inline MarkerCornerMap ProjectBoardCorners(const LensModel& model, const BoardPose& pose, double sigma, cv::RNG& rng)
{
    MarkerCornerMap result;
    for (const auto& [id, point] : AprilTagBoard())
    {
        std::vector<cv::Point3f> corners;
        for (int k = 0; k < 4; ++k)
            corners.push_back(point + TagCornerOffset(k));
        std::vector<cv::Point2f> projected = ProjectWith(model, pose, corners);
        for (cv::Point2f& p : projected)
            p += cv::Point2f(float(rng.gaussian(sigma)), float(rng.gaussian(sigma)));
        result[id] = projected;
    }
    return result;
}

// The flat printed board at `pxPerMm`, with a white margin of one pitch;
// `only` limits the board tags drawn (all when empty); `drawAs` draws
// another id in a board tag's place.
constexpr float kBoardMargin = 30.0f;
inline cv::Mat BoardTexture(double pxPerMm, const std::vector<int>& only = {}, const std::map<int, int>& drawAs = {})
{
    const int w = int(std::lround((5 * kBoardPitch + kTagSide + 2 * kBoardMargin) * pxPerMm));
    const int h = int(std::lround((8 * kBoardPitch + kTagSide + 2 * kBoardMargin) * pxPerMm));
    cv::Mat texture(h, w, CV_8UC1, cv::Scalar(255));
    const cv::Ptr<cv::aruco::Dictionary> dictionary = cv::aruco::getPredefinedDictionary(cv::aruco::DICT_APRILTAG_36h11);
    const int side = int(std::lround(kTagSide * pxPerMm));
    for (const auto& [id, point] : AprilTagBoard())
    {
        int drawn = id;
        if (const auto it = drawAs.find(id); it != drawAs.end())
            drawn = it->second;
        else if (!only.empty() && std::find(only.begin(), only.end(), id) == only.end())
            continue;
        cv::Mat tag;
        cv::aruco::drawMarker(dictionary, drawn, side, tag, 1);
        const int x = int(std::lround((point.x + kBoardMargin) * pxPerMm));
        const int y = int(std::lround((point.y + kBoardMargin) * pxPerMm));
        tag.copyTo(texture(cv::Rect(x, y, side, side)));
    }
    return texture;
}

// The board as the camera sees it: each picture pixel traced back through
// the lens model to the board plane and sampled from the texture.
// `only` and `drawAs` as for BoardTexture.
inline QImage RenderBoard(const LensModel& model, const BoardPose& pose, const std::vector<int>& only = {},
                          const std::map<int, int>& drawAs = {}, double noise = 0.0, int seed = 1)
{
    const double pxPerMm = 8.0;
    const cv::Mat texture = BoardTexture(pxPerMm, only, drawAs);
    std::vector<cv::Point2f> pixels;
    pixels.reserve(size_t(model.size.area()));
    for (int y = 0; y < model.size.height; ++y)
        for (int x = 0; x < model.size.width; ++x)
            pixels.emplace_back(float(x), float(y));
    std::vector<cv::Point2f> normal;
    if (model.fisheye)
        cv::fisheye::undistortPoints(pixels, normal, model.k, model.d);
    else
        cv::undistortPoints(pixels, normal, model.k, model.d);
    cv::Mat r;
    cv::Rodrigues(pose.rvec, r);
    cv::Mat h(3, 3, CV_64F);
    r.col(0).copyTo(h.col(0));
    r.col(1).copyTo(h.col(1));
    pose.tvec.copyTo(h.col(2));
    const cv::Mat hi = h.inv();
    cv::Mat mapX(model.size, CV_32FC1);
    cv::Mat mapY(model.size, CV_32FC1);
    size_t i = 0;
    for (int y = 0; y < model.size.height; ++y)
        for (int x = 0; x < model.size.width; ++x, ++i)
        {
            const double nx = normal[i].x;
            const double ny = normal[i].y;
            const double bx = hi.at<double>(0, 0) * nx + hi.at<double>(0, 1) * ny + hi.at<double>(0, 2);
            const double by = hi.at<double>(1, 0) * nx + hi.at<double>(1, 1) * ny + hi.at<double>(1, 2);
            const double bw = hi.at<double>(2, 0) * nx + hi.at<double>(2, 1) * ny + hi.at<double>(2, 2);
            // Texture sample centres: pixel i covers [i, i + 1) / pxPerMm.
            mapX.at<float>(y, x) = float((bx / bw + kBoardMargin) * pxPerMm - 0.5);
            mapY.at<float>(y, x) = float((by / bw + kBoardMargin) * pxPerMm - 0.5);
        }
    cv::Mat out;
    cv::remap(texture, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
    if (noise > 0.0)
    {
        cv::Mat n(out.size(), CV_16SC1);
        cv::RNG rng{uint64(seed)};
        rng.fill(n, cv::RNG::NORMAL, 0, noise);
        cv::Mat wide;
        out.convertTo(wide, CV_16SC1);
        wide += n;
        wide.convertTo(out, CV_8UC1);
    }
    QImage image(out.cols, out.rows, QImage::Format_Grayscale8);
    for (int y = 0; y < out.rows; ++y)
        std::memcpy(image.scanLine(y), out.ptr(y), size_t(out.cols));
    return image;
}
