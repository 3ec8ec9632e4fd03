#pragma once

// A camera back end for tests: scripted modes, availability and controls,
// frames made from generated pictures on a timer or on demand, and an
// account of every call by name and every buffer handed out and returned.
// Its source runs the workers on a thread of its own, as the local camera
// sources do, or on the GUI thread, as the network cameras do.

#include "CoreGui/foundation/ThreadHandOff.h"
#include "camera/capture/VisionDevice.h"
#include "camera/capture/VisionSource.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

struct FileVisionMode
{
    int deviceMode = 0;
    QSize size;
    QString format;
    float rate = 0.0f;
    bool current = false;
};

// The picture of frame n: every pixel (n mod 256, n div 256, 64).
inline QImage FileVisionPicture(QSize size, int number)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(number % 256, (number / 256) % 256, 64));
    return picture;
}

// The frame number a picture of FileVisionPicture carries; -1 for none.
inline int FileVisionFrameNumber(const QImage& picture)
{
    if (picture.isNull())
        return -1;
    const QRgb pixel = picture.pixel(0, 0);
    if (qBlue(pixel) != 64)
        return -1;
    return qRed(pixel) + 256 * qGreen(pixel);
}

class FileVisionWorker : public VisionWorker
{
public:
    explicit FileVisionWorker(QList<FileVisionMode> script = {}) : m_script(std::move(script)) {}
    ~FileVisionWorker() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto& entry : m_out)
            delete entry.first;
        m_out.clear();
    }

    // --- script, set from the test's thread ---
    void SetModes(QList<FileVisionMode> script)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_script = std::move(script);
    }
    void SetAvailable(bool available) { m_available = available; }
    void SetControls(const VisionCameraSettings& controls)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_controls = controls;
    }
    // Frames every `ms` while a mode streams; 0: only on demand.
    void SetFrameInterval(int ms) { m_intervalMs = ms; }
    // Every later frame shows this picture instead of the numbered one
    // (a null picture brings the numbered ones back).
    void SetPicture(const QImage& picture)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_picture = std::make_shared<const QImage>(picture);
    }

    // One frame of the streaming mode, made on the worker's own thread.
    void PushFrame() { Post(new FrameRequest(FrameRequest::StreamingMode)); }
    // One frame announced for `mode`, streaming or not.
    void PushFrameForMode(int mode) { Post(new FrameRequest(mode)); }

    // --- the worker contract ---
    bool isAvailable() override { return m_available; }
    void start() override
    {
        Record(QStringLiteral("start"));
        QList<FileVisionMode> script;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            script = m_script;
            modes.Clear();
            for (const FileVisionMode& m : std::as_const(script))
                modes.AddMode(m.deviceMode, m.size, m.format, m.rate, m.current);
        }
        ReportStarted(&modes);
    }
    void stop() override
    {
        Record(QStringLiteral("stop"));
        StopTimer();
        m_streamMode = -1;
        ReportFinished();
    }
    void startMode(int device_mode) override
    {
        Record(QStringLiteral("startMode %1").arg(device_mode));
        m_streamMode = device_mode;
        if (m_intervalMs > 0)
        {
            if (!m_timer)
            {
                m_timer = new QTimer(this);
                QObject::connect(m_timer, &QTimer::timeout, this, [this] { Deliver(m_streamMode); });
            }
            m_timer->start(m_intervalMs);
        }
    }
    void stopMode(int device_mode) override
    {
        Record(QStringLiteral("stopMode %1").arg(device_mode));
        if (device_mode == m_streamMode)
        {
            m_streamMode = -1;
            StopTimer();
        }
    }
    void accepted(void* ref) override
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            auto* buffer = static_cast<Buffer*>(ref);
            auto found = m_out.find(buffer);
            if (found == m_out.end())
            {
                ++m_unknownReturns;
            }
            else
            {
                m_returned.append(found->second);
                delete found->first;
                m_out.erase(found);
            }
        }
        VisionWorker::accepted(ref);
    }
    void requestSettings() override
    {
        Record(QStringLiteral("requestSettings"));
        VisionCameraSettings controls;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            controls = m_controls;
        }
        ReportSettings(controls);
    }
    void updateSettings(VisionCameraSettings settings) override
    {
        Record(QStringLiteral("updateSettings"));
        std::lock_guard<std::mutex> guard(m_lock);
        m_lastUpdate = settings;
    }

    // --- the account, read from any thread ---
    QStringList Calls() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }
    int CallCount(const QString& call) const { return int(Calls().count(call)); }
    void ClearCalls()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.clear();
    }
    int FramesMade() const { return m_made; }
    int FramesDropped() const { return m_dropped; }
    int Conversions() const { return m_conversions->load(); }
    // Frame numbers returned, in order; a number twice would be a double return.
    QList<int> Returned() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_returned;
    }
    int Outstanding() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return int(m_out.size());
    }
    int UnknownReturns() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_unknownReturns;
    }
    VisionCameraSettings LastUpdate() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lastUpdate;
    }

    ModeList modes;

protected:
    void customEvent(QEvent* e) override
    {
        if (e->type() != FrameRequest::Type)
            return VisionWorker::customEvent(e);
        const int mode = static_cast<FrameRequest*>(e)->mode;
        Deliver(mode == FrameRequest::StreamingMode ? m_streamMode : mode);
    }

private:
    struct Buffer
    {
        int number = 0;
    };

    // A plain event rather than a queued functor: made and posted here,
    // handled and freed on the worker's thread.
    struct FrameRequest : QEvent
    {
        static constexpr QEvent::Type Type = QEvent::Type(QEvent::User + 71);
        static constexpr int StreamingMode = -2;
        explicit FrameRequest(int m) : QEvent(Type), mode(m) {}
        int mode;
    };

    void Post(FrameRequest* request)
    {
        // Acquired by its address as it is delivered.
        ThreadHandOffRelease(request);
        QCoreApplication::postEvent(this, request);
    }

    void Record(const QString& call)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.append(call);
    }
    void StopTimer()
    {
        if (m_timer)
            m_timer->stop();
    }
    void Deliver(int mode)
    {
        if (inFlight.load() >= inFlightLimit)
        {
            ++m_dropped;
            return;
        }
        inFlight.store(inFlight.load() + 1);
        const int number = ++m_made;
        QSize size(64, 48);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (const FileVisionMode& m : std::as_const(m_script))
                if (m.deviceMode == mode)
                    size = m.size;
        }
        auto* buffer = new Buffer{number};
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_out.emplace(buffer, number);
        }
        auto data = std::make_shared<VisionFrameData>();
        data->size = size;
        data->ref = buffer;
        // Captures no part of the worker: a frame may outlive it.
        std::shared_ptr<std::atomic<int>> conversions = m_conversions;
        std::shared_ptr<const QImage> fixed;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            fixed = m_picture;
        }
        data->toImage = [size, number, conversions, fixed](VisionFrameData*)
        {
            ++*conversions;
            if (fixed && !fixed->isNull())
                return *fixed;
            return FileVisionPicture(size, number);
        };
        ReportFrame(mode, VisionFrame(std::move(data)));
    }

    mutable std::mutex m_lock;
    QList<FileVisionMode> m_script;
    VisionCameraSettings m_controls;
    VisionCameraSettings m_lastUpdate;
    QStringList m_calls;
    std::map<Buffer*, int> m_out;
    QList<int> m_returned;
    int m_unknownReturns = 0;
    std::atomic<bool> m_available{true};
    std::atomic<int> m_intervalMs{0};
    std::shared_ptr<const QImage> m_picture;
    std::atomic<int> m_made{0};
    std::atomic<int> m_dropped{0};
    std::shared_ptr<std::atomic<int>> m_conversions = std::make_shared<std::atomic<int>>(0);
    int m_streamMode = -1; // worker thread only
    QTimer* m_timer = nullptr;
};

class FileVisionDeviceSource : public VisionDeviceSource
{
public:
    enum Threading
    {
        OwnThread, // one worker thread for all its cameras, as the local sources
        GuiThread, // workers stay on the GUI thread, as the network cameras
    };

    explicit FileVisionDeviceSource(Threading threading = OwnThread, QString name = QStringLiteral("File"))
        : m_name(std::move(name))
    {
        if (threading == OwnThread)
        {
            m_thread = new QThread;
            MarkThreadEnd(m_thread);
            m_thread->start(QThread::InheritPriority);
        }
    }
    ~FileVisionDeviceSource() override
    {
        DisposeDevices(m_thread);
        delete m_thread;
    }

    QString sourceName() override { return m_name; }
    void refreshDevices() override { Publish(); }

    VisionDevice* AddCamera(const QString& id, const QString& name, QList<FileVisionMode> script)
    {
        auto* worker = new FileVisionWorker(std::move(script));
        auto* device = new VisionDevice(worker, m_thread);
        device->id = id;
        device->name = name;
        devices.append(device);
        return device;
    }
    static FileVisionWorker* WorkerOf(const VisionDevice* device)
    {
        return device ? static_cast<FileVisionWorker*>(device->worker) : nullptr;
    }
    void SetAvailable(VisionDevice* device, bool available)
    {
        WorkerOf(device)->SetAvailable(available);
        Publish();
    }
    // The names of the present cameras, as the real sources publish them.
    void Publish()
    {
        QStringList names;
        for (const VisionDevice* device : std::as_const(devices))
            if (device->worker && device->worker->isAvailable())
                names.append(device->name);
        deviceNames = names;
        ++published;
        emit deviceList(this, names, -1);
    }
    QThread* WorkerThread() const { return m_thread; }

    int published = 0;

private:
    QString m_name;
    QThread* m_thread = nullptr;
};

// Lets queued calls and their answers run on the GUI thread, for workers
// that live there.
inline void SettleEvents()
{
    for (int i = 0; i < 8; ++i)
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The usual modes of the tests: 1280x720 at 30 (device mode 0) and
// 1920x1080 at 30 and 5 (device modes 1 and 2).
inline QList<FileVisionMode> CommonModes()
{
    return {{0, QSize(1280, 720), QStringLiteral("MJPG"), 30.0f, false},
            {1, QSize(1920, 1080), QStringLiteral("MJPG"), 30.0f, true},
            {2, QSize(1920, 1080), QStringLiteral("MJPG"), 5.0f, false}};
}
