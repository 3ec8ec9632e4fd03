#pragma once

#include "camera/capture/RTVisionAPI.h"
#include "camera/capture/TaskQueue.h"
#include "camera/capture/VisionSource.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <atomic>
#include <map>
#include <memory>

class QThread;
struct RTWorkerLink;
struct RTSourceLink;
struct RTFrameHold;

// One camera of the Windows capture layer. It lists the camera's modes,
// streams one mode at a time and turns each delivered frame (planes inside
// the platform's locked buffer plus a release handle) into a VisionFrame
// whose picture and matrix are made only on demand.
class RTVisionWorker : public VisionWorker
{
    Q_OBJECT

public:
    enum StreamState
    {
        Idle = 0,
        Stopping = 1,
        Starting = 2,
        Running = 3,
        Finishing = 4, // a stop that ends with finished
    };

    explicit RTVisionWorker(const RTRecord& record);
    // Stops a stream still registered; frames still on their way to this
    // worker are released.
    ~RTVisionWorker() override;

    int streamMode = -1;
    StreamState streamState = Idle;
    quint32 droppedFrames = 0;
    ModeList modes;
    QString id;
    QString name;
    RTRecord info;
    std::atomic<bool> available{true};

    bool isAvailable() override { return available; }
    void accepted(void* ref) override;

    // Frames from the platform's threads arrive as events of their own, so
    // that one still queued when the worker goes is released, not lost.
    bool event(QEvent* e) override;

public slots:
    void frameChanged(int mode, uint frame_id, QString format, QSize size, VisionPlaneList planes, void* ref);
    void startMode(int device_mode) override;
    void stopStream(bool finish);
    void stopStream();
    void stopMode(int device_mode) override;
    void requestSettings() override;
    void updateSettings(VisionCameraSettings settings) override;
    void start() override;
    void stop() override;

protected:
    void emit_modes();

private:
    void HandleFrame(int mode, const QString& format, QSize size, const VisionPlaneList& planes,
                     std::shared_ptr<RTFrameHold> hold);
    void StopCapture(int mode);
    void Stopped(int mode);

    std::shared_ptr<RTWorkerLink> m_link;
    // Frames handed out and not yet accepted, by their release handle.
    std::map<void*, std::shared_ptr<RTFrameHold>> m_out;
};

// The computer's cameras through the Windows capture layer; all of them
// share one worker thread. Every report of the device watcher leads to a
// full re-enumeration.
class RTVisionDeviceSource : public VisionDeviceSource
{
    Q_OBJECT

public:
    RTVisionDeviceSource();
    // Late watcher reports and enumeration results go nowhere afterwards.
    ~RTVisionDeviceSource() override;

    QString sourceName() override { return QStringLiteral("WinRT"); }

    QThread* workerThread = nullptr;
    QMap<QString, RTVisionWorker*> workers;

public slots:
    void refreshDevices() override;
    void groupChanged(QString id, bool active);

protected:
    void new_devices(bool notify, bool force);
    void emit_devices();

private:
    void DevicesEnumerated(const QList<RTRecord>& list, bool notify, bool force);

    Cancellable m_alive;
    std::shared_ptr<RTSourceLink> m_link;
};
