#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// The system's media capture and device enumeration as the Windows capture
// layer (RTVisionAPI.h) uses them: nothing more. Windows has its own
// implementation (camera/capture/winrt/); tests install a scripted one.
// Every failing platform call throws MediaCaptureError; asynchronous
// operations are waited for in place, so callers run on threads that may
// block (and, on Windows, in a multi-threaded apartment).

class MediaCaptureError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One frame source group. Only its first source is ever used.
struct MediaSourceGroup
{
    virtual ~MediaSourceGroup() = default;
    bool hasSource = false; // false: the group lists no source at all
    QString sourceId;       // the first source's id; keys the capture's frame sources
    QString deviceId;       // that source's device id
    QString deviceName;     // and the device's display name
};
using MediaSourceGroupPtr = std::shared_ptr<MediaSourceGroup>;

enum class MediaSharing
{
    SharedReadOnly, // for listing the formats
    ExclusiveCpu,   // for streaming: exclusive control, frames in CPU memory
};

struct MediaFrameFormat
{
    QString majorType;
    QString subtype; // "YUY2", "NV12", "MJPG", ...
    quint32 numerator = 0;
    quint32 denominator = 0;
    quint32 width = 0;
    quint32 height = 0;
};

struct MediaPlaneDescription
{
    qint32 startIndex = 0; // bytes from the buffer's start
    qint32 width = 0;
    qint32 height = 0;
    qint32 stride = 0;
};

// Keeps one frame's bitmap locked for reading until closed.
class MediaFrameLock
{
public:
    virtual ~MediaFrameLock() = default;
    virtual void Close() = 0;
};

// The latest frame, as the reader hands it out.
struct MediaArrivedFrame
{
    MediaFrameFormat format;
    bool hasBitmap = false;
    // With a bitmap: the locked bytes, the reference's capacity and the layout.
    const uchar* bytes = nullptr;
    quint32 capacity = 0;
    std::vector<MediaPlaneDescription> planes;
    std::unique_ptr<MediaFrameLock> lock; // unlocks when closed or destroyed
};

class MediaFrameReader
{
public:
    virtual ~MediaFrameReader() = default;
    virtual void SetRealtime() = 0;
    // Runs on the platform's own threads, once per arrival; the handler then
    // takes the frame with TryAcquireLatestFrame.
    virtual void SetFrameArrived(std::function<void()> handler) = 0;
    virtual bool TryAcquireLatestFrame(MediaArrivedFrame& frame) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // No arrival handler runs once Close has returned.
    virtual void Close() = 0;
};

enum class MediaControlKind
{
    Contrast,
    Brightness,
    Exposure,
    WhiteBalance,
    Focus,
    Pan,
    Tilt,
    Roll,
    Zoom,
    Hue,
};

class MediaControl
{
public:
    struct Capabilities
    {
        bool supported = false;
        bool autoModeSupported = false;
        double min = 0.0;
        double max = 0.0;
        double step = 0.0;
        double defaultValue = 0.0;
    };
    virtual ~MediaControl() = default;
    virtual Capabilities GetCapabilities() = 0;
    virtual bool TryGetValue(double& value) = 0;
    virtual bool TrySetValue(double value) = 0;
    virtual bool TryGetAuto(bool& on) = 0;
    virtual bool TrySetAuto(bool on) = 0;
};

// An initialised capture of one source group.
class MediaCaptureSession
{
public:
    virtual ~MediaCaptureSession() = default;
    // Later stream failures; the handler runs on a platform thread.
    virtual void SetFailedHandler(std::function<void(const QString& message)> handler) = 0;
    // A source id the capture does not have throws, as does a format index
    // beyond the list.
    virtual QString FrameSourceDeviceId(const QString& sourceId) = 0;
    virtual QList<MediaFrameFormat> SupportedFormats(const QString& sourceId) = 0;
    virtual void SetFormat(const QString& sourceId, int index) = 0;
    // Null when the platform made no reader.
    virtual std::unique_ptr<MediaFrameReader> CreateFrameReader(const QString& sourceId) = 0;
    // Owned by the session.
    virtual MediaControl* Control(MediaControlKind kind) = 0;
};

// Watches frame source groups come, change and go.
class MediaDeviceWatcher
{
public:
    struct Handlers
    {
        std::function<void(const QString& id)> added;
        std::function<void(const QString& id)> updated;
        std::function<void(const QString& id)> removed;
        std::function<void()> enumerationCompleted;
    };
    virtual ~MediaDeviceWatcher() = default;
    // Handlers run on platform threads.
    virtual void SetHandlers(Handlers handlers) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};

class MediaCapturePlatform
{
public:
    virtual ~MediaCapturePlatform() = default;
    // Every group, in the platform's order.
    virtual QList<MediaSourceGroupPtr> FindAllSourceGroups() = 0;
    virtual std::unique_ptr<MediaCaptureSession> InitializeCapture(const MediaSourceGroupPtr& group,
                                                                   MediaSharing sharing) = 0;
    virtual std::unique_ptr<MediaDeviceWatcher> CreateSourceGroupWatcher() = 0;
    // Makes the calling thread's apartment multi-threaded.
    virtual void InitApartment() = 0;
};

// The platform the layer uses: the one installed, else the system's own
// (only on Windows); null when there is none.
MediaCapturePlatform* GetMediaCapturePlatform();
// Not owned; null returns to the system's own.
void SetMediaCapturePlatform(MediaCapturePlatform* platform);
bool HasMediaCapturePlatform();

#ifdef _WIN32
// camera/capture/winrt/: the process-wide Windows Runtime implementation.
MediaCapturePlatform* WinRTMediaCapturePlatform();
#endif
