#pragma once

#include "camera/capture/VisionFrame.h"

#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

// The Windows capture layer: free functions over the media capture
// platform (MediaCapturePlatform.h) with a little process-wide state (a
// task queue for device enumeration, made on first use; the registry of
// running streams; one device watcher). Devices and modes travel as
// records, frames as planes plus an opaque release handle, controls as a
// settings map. Platform failures never leave these functions: each
// operation's completion still runs with what was gathered. Log lines
// begin "VISION_WINRT: ".
//
// Device record: "id" (QString), "name" (QString).
// Mode record: "index" (int: position in the source's formats, MJPG ones
// counted but never listed), "frameSize" (QSize), "mediaType" (QString),
// "fps" (float).

using RTRecord = QMap<QString, QVariant>;
using RTDevicesFn = std::function<void(QList<RTRecord>)>;
using RTModesFn = std::function<void(QList<RTRecord>)>;
// (frame id, format name, size, planes, release handle). The receiver owns
// the handle and passes it to RT_releaseFrame exactly once.
using RTFrameFn = std::function<void(quint32, QString, QSize, std::vector<VisionPlane>, void*)>;
using RTDoneFn = std::function<void()>;
using RTSettingsFn = std::function<void(VisionCameraSettings)>;
using RTDeviceChangeFn = std::function<void(QString id, bool active)>;

// On the layer's own thread; the callback runs on the GUI thread (the
// thread that first used the layer).
void RT_enumerateDevices(RTDevicesFn callback);
// The others run at once on the calling thread, callbacks included.
void RT_enumerateModes(const QString& id, RTModesFn callback);
// `started` runs whatever happened; frames arrive on platform threads.
void RT_startCapture(const QString& id, int mode, RTFrameFn onFrame, RTDoneFn started);
// `stopped` runs in every case, also when there was no stream to stop.
void RT_stopCapture(const QString& id, int mode, RTDoneFn stopped);
// The ten controls of the running stream; empty without one or after a
// platform failure.
void RT_getCameraSettings(const QString& id, int mode, RTSettingsFn callback);
// Writes the controls named (auto before value); `done` runs in every case.
void RT_setCameraSettings(const QString& id, int mode, const VisionCameraSettings& settings, RTDoneFn done);
// Device arrivals, changes (active) and removals (not active) after the
// platform's first enumeration; those of cameras present at the start are
// swallowed. Reports arrive on platform threads.
void RT_startDeviceObservers(RTDeviceChangeFn callback);
void RT_stopDeviceObservers();
// Null does nothing.
void RT_releaseFrame(void* ref);
void RT_initApartment();

// Streams registered now (device id, mode), for diagnostics and tests.
QList<QPair<QString, int>> RT_registeredStreams();
// No device enumeration queued or running, its completion included.
bool RT_enumerationIdle();
