#pragma once

// Device types of the tests' own for the device list and the new device
// wizard, registered in place of the built-in ones (the registry takes the
// built-in types only while it is empty), an event spy and a window stand-in.

#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/DeviceHooks.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QEvent>
#include <QList>
#include <QObject>

namespace DeviceListFakes
{
constexpr qint32 kSerial = DeviceRecord::Connection_Serial;
constexpr qint32 kTcp = DeviceRecord::Connection_TCP;
constexpr qint32 kUsb = DeviceRecord::Connection_LibUSB;
constexpr qint32 kHttp = DeviceRecord::Connection_HTTP;
constexpr qint32 kNone = DeviceRecord::Connection_None;

inline ProtocolDescriptor* Add(const char* name, QList<qint32> kinds)
{
    return new ProtocolDescriptor(QString::fromLatin1(name), QString(), std::move(kinds), {});
}

// Once per process.
inline void RegisterTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    ConnectionRegistry::RegisterKinds();
    Add("No Machine", {kNone});
    Add("Custom GCode", {kNone, kSerial, kTcp})->autoHomeSelectable = true;
    Add("Zeta", {kSerial});
    Add("Alpha", {kSerial, kTcp});
    Add("SnapMaker", {kSerial});
    Add("JCZFiber", {kUsb})->isGalvo = true;
    Add("NetOnly", {kHttp});
    Add("Hidden", {kSerial})->listed = 0;
    Add("DspType", {kSerial})->isDSP = true;
    ProtocolDescriptor* fixed = Add("Fixed", {kSerial});
    fixed->defaultWidth = 500;
    fixed->defaultHeight = 300;
    fixed->fixedBedSize = true;
    Add("Presets", {kSerial})->models = {DeviceModel{QStringLiteral("Bed"), 600, 400}};
    ProtocolDescriptor* home = Add("HomeChoice", {kSerial, kTcp});
    home->autoHomeSelectable = true;
    ProtocolDescriptor* locked = Add("Locked", {kSerial});
    locked->autoHomeSelectable = false;
    locked->autoHomeDefault = false;
    locked->zSelectable = false;
    locked->zDefault = true;
    locked->defaultFinishX = 12;
    locked->defaultFinishY = 34;
}

inline DeviceRecord* Record(const QString& type, const QString& name, qint32 kind = kSerial)
{
    auto* d = new DeviceRecord;
    d->typeName = type;
    d->profilePath = type;
    d->displayName = name;
    d->connectionKind = kind;
    d->guid = name + QStringLiteral("Guid");
    return d;
}

// Records the program's events in order.
class EventSpy : public QObject
{
public:
    EventSpy() { SetEventReceiver(this); }
    ~EventSpy() override { SetEventReceiver(nullptr); }
    bool event(QEvent* e) override
    {
        if (int(e->type()) >= 1000 && int(e->type()) < 1100)
        {
            types.append(int(e->type()));
            return true;
        }
        return QObject::event(e);
    }
    QList<int> types;
};

// The window as the device list sees it: a driver that points at the
// current device until it is released.
class DeviceWindow : public MainWindowHooks, public DeviceHooks
{
public:
    DeviceWindow()
    {
        SetMainWindowHooks(this);
        SetDeviceHooks(this);
    }
    ~DeviceWindow() override
    {
        SetDeviceHooks(nullptr);
        SetMainWindowHooks(nullptr);
    }
    QWidget* WindowWidget() override { return nullptr; }
    void ImportPrefsFromFile(bool) override { ++importPrefsCalls; }
    DeviceRecord* JustImportedDevice() override { return imported; }
    void ReleaseCurrentDevice() override
    {
        // The records must still be the preferences' when the driver lets go.
        const AppPrefs* prefs = GetAppPrefs();
        releasedWhileListed = driverDevice && prefs && prefs->DeviceList.contains(driverDevice);
        driverDevice = nullptr;
        ++releases;
    }
    DeviceRecord* driverDevice = nullptr;
    DeviceRecord* imported = nullptr;
    bool releasedWhileListed = false;
    int releases = 0;
    int importPrefsCalls = 0;
};

// In-memory preferences, published while the object lives.
class ScopedPrefs
{
public:
    ScopedPrefs() { SetAppPrefs(&prefs); }
    ~ScopedPrefs()
    {
        SetCurrentDevice(nullptr);
        SetAppPrefs(nullptr);
    }
    AppPrefs prefs;
};
} // namespace DeviceListFakes
