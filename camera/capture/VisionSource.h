#pragma once

#include "camera/capture/VisionDevice.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QThread;

// Finds the cameras of one capture back end and owns a device and a worker
// for each. A device, once made, stays while its source lives: a camera that
// goes away only has its worker marked unavailable, so pointers to devices
// held by the facade stay valid until the source is deleted.
class VisionDeviceSource : public QObject
{
    Q_OBJECT

public:
    explicit VisionDeviceSource(QObject* parent = nullptr);
    // Disposes of any devices a subclass left (see DisposeDevices).
    ~VisionDeviceSource() override;

    QList<VisionDevice*> devices; // in the order found, each with its worker
    QStringList deviceNames;      // the names last published

    // "HTTP", "Qt6" or "WinRT".
    virtual QString sourceName() = 0;

public slots:
    // Looks for cameras again where it can, then publishes deviceList.
    virtual void refreshDevices() = 0;

signals:
    void deviceChange();
    void deviceList(VisionDeviceSource* source, QStringList names, int index);

protected:
    // The end of a source, for subclass destructors while their thread still
    // runs: stops every device, deletes each worker on its own thread, then
    // quits and waits for `thread` (not deleted here) and deletes the
    // devices. Frames still held afterwards return nowhere.
    void DisposeDevices(QThread* thread);
};

// All sources of the facade: finds devices by id, merges the sources'
// change notices into one deviceChange and writes the camera dump.
class VisionSourceList : public QObject
{
    Q_OBJECT

public:
    explicit VisionSourceList(QObject* parent = nullptr);
    ~VisionSourceList() override;

    QTimer refreshTimer;
    QList<VisionDeviceSource*> sources; // owned, in order of addition
    qint32 refreshDelay = 100;          // ms

    // Takes ownership.
    void AddSource(VisionDeviceSource* source);
    void Clear();
    // The first device (sources in order, then their devices) for which the
    // predicate returns it.
    VisionDevice* FindDevice(std::function<VisionDevice*(VisionDevice*)> predicate) const;
    // Exact id first; with the fallback, then the first equal ignoring case.
    VisionDevice* FindDeviceId(const QString& id, bool caseInsensitiveFallback) const;

    QStringList DiagnosticsLines() const;
    void LogDiagnostics() const;

signals:
    void deviceChange();

private slots:
    void sourceDeviceList(VisionDeviceSource* source, QStringList names, int index);

private:
    void Coalesce();
};
