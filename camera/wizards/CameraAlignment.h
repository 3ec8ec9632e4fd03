#pragma once

#include <QList>
#include <QPointF>
#include <QSize>

#include <opencv2/core.hpp>

class CameraReproject;
class Protocol;
struct DeviceRecord;

// The overhead camera's alignment from the four corner marks of the cut
// target: the perspective that warps the corrected picture into an
// axis-aligned top view centred on the bed centre, and the map scale of
// that view against the nominal camera resolution.
struct CameraAlignment
{
    bool valid = false; // false: the marks give no usable transform
    float diff = 0.0f;  // mark spacing in pixels at scale 1
    float initialI2W = 0.0f;
    float i2w = 0.0f; // millimetres per pixel, final
    float w = 0.0f;
    float h = 0.0f;
    float xs = 0.0f;
    float ys = 0.0f;
    float imgScale = 0.0f; // pixels per millimetre of the top view
    float half = 0.0f;
    cv::Point2f source[4];
    cv::Point2f destination[4];
    cv::Mat perspective; // 3 x 3 doubles
    float dpm = 0.0f;
    float mapScale = 0.0f;
};

// The target's neighbouring mark centres at scale 1, millimetres.
constexpr float kTargetMarkSpacing = 180.0f;

// `marks` as the picture view keeps them (y up), in click order; `scale`
// the target's cut scale; the bed in millimetres. Never throws.
CameraAlignment ComputeCameraAlignment(const QList<QPointF>& marks, QSize picture, float scale, float bedWidth,
                                       float bedHeight, bool corvane2);

// Stores a valid alignment: the perspective through the record (adjusted
// to its calibration size), "isHeadCamera" false and "mapScale"; then the
// events 1003 and 1034 and the partner devices' own copy. Nothing without
// a device record. False, storing nothing, for an invalid alignment.
bool StoreCameraAlignment(const CameraAlignment& alignment, QSize picture, CameraReproject& record,
                          DeviceRecord* device, Protocol* driver);
