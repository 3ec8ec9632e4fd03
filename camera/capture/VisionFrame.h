#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QSize>
#include <QString>
#include <QVariant>

#include <opencv2/core/mat.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// One pixel plane of a raw frame as a back end received it. The bytes belong
// to the back end until the frame is returned to its worker.
struct VisionPlane
{
    qint32 width = 0;
    qint32 height = 0;
    const uchar* data = nullptr;
    qint32 bytesPerLine = 0;
    qint32 size = 0; // bytes; for compressed data its length
};
using VisionPlaneList = QList<VisionPlane>;

// The shared payload of one captured frame. The picture and the matrix are
// made lazily, each at most once, by the one-shot converters the back end
// sets; the lock makes that safe from several threads at once.
struct VisionFrameData
{
    using ImageConverter = std::function<QImage(VisionFrameData*)>;
    using MatConverter = std::function<cv::Mat(VisionFrameData*)>;
    using AcceptFn = std::function<void(VisionFrameData*)>;

    VisionFrameData() = default;
    VisionFrameData(const VisionFrameData&) = delete;
    VisionFrameData& operator=(const VisionFrameData&) = delete;
    // Runs accept_fn first: this is how a delivered frame goes back to its
    // worker, once, when the last copy is dropped.
    ~VisionFrameData();

    QSize size;
    VisionPlaneList planes;
    void* ref = nullptr; // the back end's buffer handle; null once handed back
    QImage image;
    cv::Mat mat;
    ImageConverter toImage;
    MatConverter toMat;
    AcceptFn accept_fn;
    std::mutex lock; // guards image, mat, the converters, ref and accept_fn

    // A shallow copy of the picture, converting on first use.
    QImage Image();
    // A header copy of the matrix: the direct converter's, else the picture
    // as 8-bit grey; empty when there is neither.
    cv::Mat Mat();

    // For the device, which reads and sets these on another thread than the
    // back end that made the frame.
    void* TakeRef();
    void SetAcceptFn(AcceptFn fn);
};

// A captured frame, passed by value: copies share one payload, so a frame
// is converted once however many consumers read it. An empty frame reads as
// a null picture.
struct VisionFrame
{
    VisionFrame() = default;
    // Takes the payload over from the back end that filled it; taking its
    // lock once publishes the filled fields to readers on other threads.
    explicit VisionFrame(std::shared_ptr<VisionFrameData> payload);

    std::shared_ptr<VisionFrameData> data;

    bool IsNull() const { return !data; }
    QImage Image() const { return data ? data->Image() : QImage(); }
    cv::Mat Mat() const { return data ? data->Mat() : cv::Mat(); }
};

// One capture mode of a camera, keyed "<width>x<height> <format>".
struct CameraMode
{
    QString name;
    QSize size;
    QString format;
    float maxRate = 0.0f;
    QList<float> rates; // in the order added; a rate added twice is listed twice
    QMap<float, qint32> deviceModeForRate;

    // The back end's mode number for the rate closest to fps (the first of
    // equally close ones); -1, with difference and rate 0, without rates.
    qint32 DeviceModeForRate(float fps, float* diffOut = nullptr, float* rateOut = nullptr) const;
};

// The modes of one camera, filled by its worker before it announces itself
// started; others keep only a pointer, valid until the worker starts again.
class ModeList
{
public:
    ModeList() = default;
    ~ModeList();
    ModeList(const ModeList&) = delete;
    ModeList& operator=(const ModeList&) = delete;

    std::vector<CameraMode*> modes; // owned, in order of addition
    QMap<QString, CameraMode*> byName;
    QList<float> rates; // every distinct rate, in order of first appearance
    CameraMode* current = nullptr;

    CameraMode* AddMode(qint32 deviceMode, QSize size, const QString& format, float rate, bool makeCurrent);
    void Clear();
    // The largest frame size wins; the rate closest to fps only breaks ties
    // between modes of one size, and equal ties keep the earlier mode.
    // -1 (rate 0) for an empty list.
    qint32 BestMode(float fps, float* rateOut = nullptr) const;
    // The distinct rates at one size (within 0.001), unsorted.
    QList<float> RatesForSize(QSize size) const;
};

// Control key -> its named values ("name", "has_value", "has_auto",
// "default", "min", "max", "step", "value", "auto"). Empty: no controls.
using VisionCameraSettings = QMap<QString, QMap<QString, QVariant>>;

Q_DECLARE_METATYPE(VisionPlane)
Q_DECLARE_METATYPE(VisionFrame)
Q_DECLARE_METATYPE(ModeList)
Q_DECLARE_METATYPE(ModeList*)
Q_DECLARE_METATYPE(cv::Mat)

// The names the facade registers: "ModeList" (and "ModeList&"),
// "cv::Mat&", "QList<QString>", "VisionCameraSettings", "VisionFrame".
void RegisterVisionMetaTypes();
// "VisionPlane" and "VisionPlaneList", for back ends that queue planes.
void RegisterVisionPlaneTypes();
