/*
 * A test builds a `RoadWindow`, adds devices with `AddDevice`, fills the box and calls `Choose`,
 * and the window then makes drivers through the registered factory. `AddDevice` files each
 * `DriverSpec` under the device's display name, and the driver copies it in `SetDevice`, so the
 * spec must be stored before that call. Drivers and serial transports write their steps to the one
 * `RoadLog`, which a test reads to check order and timing. Specs, open ports, bus contents and the
 * log are function statics shared by the whole process; `RoadWindow` resets the specs, ports and
 * log, but not the FTDI and USB lists.
 */
#pragma once

// The device road of the main window without machines: a driver whose
// answers a test scripts per device and that logs what the window does with
// it, a serial transport that, like the system, will not open a port that is
// still open, and FTDI and USB buses the port box lists.

#include "app/device/DeviceController.h"
#include "support/MainWindowFixture.h"

#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/laser/Protocol.h"
#include "support/NamedMachine.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "CoreGui/laser/transport/Connection_CDM.h"
#include "CoreGui/laser/transport/Connection_LibUSB.h"
#include "CoreGui/laser/transport/Connection_Serial.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/devicesetup/QDeviceComboBox.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

// Every step of the road the fakes saw, in order, with the time it came.
class RoadLog
{
public:
    struct Entry
    {
        // The text starts with the step and usually ends with a driver or port name, as in "Init
        // Scripted"; `ms` counts from the first use of the log, and `Clear` does not restart it,
        // so compare differences rather than absolute values.
        QString text;
        qint64 ms = 0;
    };
    static RoadLog& Get()
    {
        static RoadLog log;
        return log;
    }
    void Add(const QString& text)
    {
        // The time is read under the lock as well, so entries added from several threads stay in
        // time order.
        QMutexLocker lock(&m_lock);
        m_entries.append({text, m_clock.elapsed()});
    }
    void Clear()
    {
        QMutexLocker lock(&m_lock);
        m_entries.clear();
    }
    QList<Entry> Entries() const
    {
        // Returns a copy, so callers can walk it while other threads add entries. `Texts` and
        // `Count` take no lock of their own, since this mutex is not recursive and locking it
        // twice would deadlock.
        QMutexLocker lock(&m_lock);
        return m_entries;
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const Entry& e : Entries())
            texts.append(e.text);
        return texts;
    }
    int Count(const QString& prefix) const
    {
        // Matches by prefix: with "Init A" and "Init AB" logged, `Count("Init A")` gives 2 and
        // `Count("Init AB")` gives 1.
        int n = 0;
        for (const Entry& e : Entries())
            n += e.text.startsWith(prefix) ? 1 : 0;
        return n;
    }

private:
    RoadLog() { m_clock.start(); }
    // Mutable so that the const readers can lock it.
    mutable QMutex m_lock;
    QList<Entry> m_entries;
    QElapsedTimer m_clock;
};

// What a scripted driver answers. The defaults are those of the base
// driver, except that the test names the driver.
struct DriverSpec
{
    // Returned by `GetName` and used in the driver's log lines. It is separate from the display
    // name that selects the spec, so two devices left on the default both log as "Scripted".
    QString name = QStringLiteral("Scripted");
    bool comms = true;
    bool galvo = false;
    bool console = false;
    bool fileStorage = false;
    bool machineFile = true;
    QString fileType = QStringLiteral("Test File");
    bool autoSelect = true;
    bool startFromChoice = true;
    bool controllerOrigin = false;
    // There is no separate flag: an empty list makes `GetUSBIds` return false.
    UsbIdList usbIds;
    bool udp = false;
    quint16 udpLocal = 0;
    quint16 udpRemote = 0;
    bool tcp = false;
    quint16 tcpPort = 0;
    int laserCount = 1;
    int laserMask = 1;
    bool machineSettings = false;
    bool rotarySetup = true;
    bool feeder = false;
    bool userOrigin = false;
    bool userFinish = false;
    bool z = false;
    bool autoFocus = false;
    bool minPower = false;
    bool materialHeight = false;
    bool supportHeight = false;
    bool goToOrigin = false;
    bool controllerInfo = false;
    bool frame = false;
    bool galvoFraming = false;
    bool fire = false;
    bool qPulse = false;
    bool sourceKind2 = false;
    bool maxPower = true;
    bool continuousJog = false;
    // Init opens the transport and runs a thread until the driver goes.
    bool threaded = false;
    // A threaded driver with a connection also needs its port to be open, so `Init` can fail there
    // even when this is true.
    bool initResult = true;
};

// Driver answers by device display name; a device without one gets the default.
inline QHash<QString, DriverSpec>& DriverSpecs()
{
    static QHash<QString, DriverSpec> specs;
    return specs;
}

// Expects `SetDevice` before `SetConnection` and `Init`; until then it answers and logs with the
// default spec. The spec is a copy, so later changes to `DriverSpecs` do not reach the driver
// unless `SetDevice` runs again.
class ScriptedDriver : public PlaysNamedMachine<Protocol>
{
public:
    DriverSpec spec;
    // Atomic because the destructor sets it on one thread while the worker polls it on another.
    std::atomic<bool> stop{false};
    std::thread worker;

    ScriptedDriver()
    {
        // No spec is known yet, so the line carries no driver name. It records the window's galvo
        // timer id at the moment of creation, or -1 when there is no window, which lets a test
        // check the timer's state against the making of a driver.
        MainWindow* window = GetMainWindow();
        RoadLog::Get().Add(QStringLiteral("create timer=%1").arg(window ? window->galvoTimerId : -1));
    }
    ~ScriptedDriver() override
    {
        // The flag must be set before the join, or the join would wait forever. The worker uses
        // `this` and has to end before the members go, and destroying a `std::thread` that is
        // still joinable terminates the program. "thread ended" therefore comes before "destroy"
        // in the log.
        stop = true;
        if (worker.joinable())
        {
            worker.join();
            RoadLog::Get().Add(QStringLiteral("thread ended %1").arg(spec.name));
        }
        RoadLog::Get().Add(QStringLiteral("destroy %1").arg(spec.name));
    }

    void SetDevice(DeviceRecord* record) override
    {
        Protocol::SetDevice(record);
        // A display name without a spec falls back to a default `DriverSpec`, and a null record is
        // looked up under an empty name.
        spec = DriverSpecs().value(record ? record->displayName : QString(), DriverSpec());
    }
    void SetConnection(Connection* link) override
    {
        connection = link;
        RoadLog::Get().Add(QStringLiteral("SetConnection %1").arg(spec.name));
    }
    bool Init() override
    {
        RoadLog::Get().Add(QStringLiteral("Init %1").arg(spec.name));
        // Without a connection `threaded` has no effect: no thread starts and the result is
        // `initResult` alone.
        if (spec.threaded && connection)
        {
            // The thread starts even if the port was refused. With a busy port and `initResult`
            // true, the worker runs, `IsOpen` is false and `Init` returns false; the destructor
            // still joins the worker. A threaded driver may be initialised once, because assigning
            // over a running `std::thread` terminates the program.
            connection->Open();
            worker = std::thread(
                [this]
                {
                    while (!stop.load())
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                });
            return spec.initResult && connection->IsOpen();
        }
        return spec.initResult;
    }
    QString GetName() override { return spec.name; }
    bool CanCommunicate() override { return spec.comms; }
    bool IsGalvo() override { return spec.galvo; }
    bool HasConsole() override { return spec.console; }
    bool SupportsFileStorage() override { return spec.fileStorage; }
    bool SupportsMachineFile() override { return spec.machineFile; }
    QString GetMachineFileType() override { return spec.fileType; }
    QStringList GetMachineFileExtensions() override { return {QStringLiteral("tst")}; }
    bool UsesPortAutoSelect() override { return spec.autoSelect; }
    bool SupportsStartFromChoice() override { return spec.startFromChoice; }
    bool SupportsControllerOrigin() override { return spec.controllerOrigin; }
    bool GetUSBIds(UsbIdList& ids) override
    {
        ids = spec.usbIds;
        return !ids.isEmpty();
    }
    bool GetUDPPorts(quint16& local, quint16& remote) override
    {
        // The ports are written even when the answer is false, so callers must go by the return
        // value.
        local = spec.udpLocal;
        remote = spec.udpRemote;
        return spec.udp;
    }
    bool GetTCPPort(quint16& port) override
    {
        port = spec.tcpPort;
        return spec.tcp;
    }
    qint32 GetLaserCount() override { return spec.laserCount; }
    qint32 GetLaserMask() override { return spec.laserMask; }
    bool HasMachineSettings() override { return spec.machineSettings; }
    bool SupportsRotarySetup() override { return spec.rotarySetup; }
    bool SupportsFeeder() override { return spec.feeder; }
    bool SupportsUserOrigin() override { return spec.userOrigin; }
    bool SupportsUserFinish() override { return spec.userFinish; }
    bool SupportsZ() override { return spec.z; }
    bool SupportsAutoFocus() override { return spec.autoFocus; }
    bool SupportsMinPower() override { return spec.minPower; }
    bool SupportsMaterialHeight() override { return spec.materialHeight; }
    bool SupportsSupportHeight() override { return spec.supportHeight; }
    bool SupportsGoToOrigin() override { return spec.goToOrigin; }
    bool SupportsControllerInfo() override { return spec.controllerInfo; }
    bool SupportsFrame() override { return spec.frame; }
    bool UsesGalvoFraming() override { return spec.galvoFraming; }
    bool SupportsFire() override { return spec.fire; }
    bool SupportsQPulseWidth() override { return spec.qPulse; }
    bool UsesFinePulseWidth() override { return spec.sourceKind2; }
    bool SupportsMaxPower() override { return spec.maxPower; }
    bool SupportsContinuousJog() override { return spec.continuousJog; }

    // Position, motion and job calls report failure, so the driver plays its part in connecting
    // and switching but not in running a job.
    bool GetPosition(float&, float&, std::optional<float>&, std::optional<float>&) override { return false; }
    bool JogXY(float, float, float, float, qint32) override { return false; }
    bool JogZ(float, float, float, qint32) override { return false; }
    bool Home(float) override { return false; }
    qint32 SendJob(const QByteArray&, bool, bool) override { return Send_Failed; }
    bool GenerateCuts(CutBuilder&, const JobOptions&, QByteArray&, bool) override { return false; }
};

inline constexpr char kScriptedTypeName[] = "ScriptedRoadDriver";

// A serial transport that refuses to open a port another one still holds,
// as the system refuses a second open of a serial device.
class ExclusiveSerial : public Connection_Serial
{
public:
    // Shared by every instance, which is how one transport sees that another holds a port. A name
    // stays in the set from a successful `Open` until that object's `Close`.
    static QSet<QString>& OpenPorts()
    {
        static QSet<QString> ports;
        return ports;
    }
    static inline int refused = 0;

    // Gives the port name back; otherwise the next transport for the same port would be refused.
    ~ExclusiveSerial() override { Close(); }
    int GetType() const override { return ConnectionType_Serial; }
    bool IsOpen() override { return m_open; }
    bool OpenAndWait(int) override
    {
        Open();
        return m_open;
    }
    void Open() override
    {
        // Closing first keeps an object from being refused by its own entry when it opens again.
        // If it holds COM3 and `targetPort` is now COM4, the log shows "close COM3" and then "open
        // COM4"; if COM4 is busy, the object ends up closed.
        Close();
        // Transports without a port share one name, so they block each other but not a transport
        // with a named port.
        const QString name = targetPort.isEmpty() ? QStringLiteral("(any)") : targetPort;
        if (OpenPorts().contains(name))
        {
            ++refused;
            RoadLog::Get().Add(QStringLiteral("busy %1").arg(name));
            return;
        }
        OpenPorts().insert(name);
        // Kept because `targetPort` may change while the port is open, and `Close` must remove the
        // name that was inserted.
        m_name = name;
        m_open = true;
        RoadLog::Get().Add(QStringLiteral("open %1").arg(name));
    }
    void Close() override
    {
        // A repeated close does nothing, so each successful open has one "close" line at most.
        if (!m_open)
            return;
        OpenPorts().remove(m_name);
        m_open = false;
        RoadLog::Get().Add(QStringLiteral("close %1").arg(m_name));
    }
    // An open port claims to have taken every byte, and the bytes are dropped; a closed one takes
    // 0. The read calls below report no data.
    int Write(const char*, int length) override { return m_open ? length : 0; }
    bool Read(QByteArray&) override { return false; }
    bool ReadLine(QByteArray&) override { return false; }
    bool ReadLineTimed(QByteArray&, int) override { return false; }

    static Connection* Make(bool) { return new ExclusiveSerial; }

private:
    bool m_open = false;
    QString m_name;
};

// FTDI chips on a bus of the test's own.
class ListedFtdiBackend : public FtdiBackend
{
public:
    static QList<QByteArray>& Serials()
    {
        // Contents carry over from one test to the next until a test changes them.
        static QList<QByteArray> serials;
        return serials;
    }
    int CreateDeviceList(int& count) override
    {
        count = int(Serials().size());
        return 0;
    }
    int DeviceDetails(int index, FtdiDeviceDetails& details) override
    {
        // `value` gives an empty serial for an index out of range instead of asserting.
        details.serialNumber = Serials().value(index);
        details.id = 0x04036001;
        return 0;
    }
    std::unique_ptr<FtdiDevice> OpenByIndex(int, int& status) override
    {
        // A nonzero status with a null device: the chips can be listed but not opened.
        status = 1;
        return nullptr;
    }
    static Connection* Make(bool) { return new Connection_CDM(std::make_unique<ListedFtdiBackend>()); }
};

// USB devices on a bus of the test's own: vendor, product, bus address.
class ListedUsbBackend : public UsbBulkBackend
{
public:
    struct Device
    {
        quint16 vendor = 0;
        quint16 product = 0;
        quint8 address = 0;
    };
    static QList<Device>& Bus()
    {
        static QList<Device> bus;
        return bus;
    }
    static std::shared_ptr<ListedUsbBackend> Shared()
    {
        // Connections from `Make` share this one backend, and the static pointer keeps it alive
        // after they are gone.
        static auto backend = std::make_shared<ListedUsbBackend>();
        return backend;
    }
    int Init() override { return 0; }
    void Exit() override {}
    QString ErrorText(int code) const override { return QString::number(code); }
    std::unique_ptr<UsbDeviceListing> ListDevices(int& error) override
    {
        error = 0;
        auto listing = std::make_unique<Listing>();
        // The listing is a snapshot of `Bus` with the position as index; a later change to the bus
        // shows up in the next `ListDevices`.
        for (int i = 0; i < Bus().size(); ++i)
        {
            UsbDeviceEntry entry;
            entry.index = i;
            entry.descriptorRead = true;
            entry.vendorId = Bus()[i].vendor;
            entry.productId = Bus()[i].product;
            entry.address = Bus()[i].address;
            listing->devices.append(entry);
        }
        return listing;
    }
    static Connection* Make(bool) { return new Connection_LibUSB(Shared()); }

private:
    class Listing : public UsbDeviceListing
    {
    public:
        std::unique_ptr<UsbDeviceHandle> Open(int, int& error) override
        {
            error = -4;
            return nullptr;
        }
    };
};

// Puts a kind's factory back when the test is done.
class FactoryOverride
{
public:
    // `SetFactory` hands back the factory it replaces, so one call both installs the new one and
    // saves the old. Overrides of the same kind must end in reverse order, as nested scopes do, or
    // an earlier fake would be put back.
    FactoryOverride(qint32 type, ConnectionKind::Factory factory)
        : m_type(type), m_previous(ConnectionRegistry::SetFactory(type, factory))
    {
    }
    ~FactoryOverride() { ConnectionRegistry::SetFactory(m_type, m_previous); }
    FactoryOverride(const FactoryOverride&) = delete;
    FactoryOverride& operator=(const FactoryOverride&) = delete;

private:
    qint32 m_type;
    ConnectionKind::Factory m_previous;
};

inline void RegisterDeviceRoadTypes()
{
    // Runs on each call, ahead of the guard, which covers just the descriptor registered below.
    RegisterWindowTestTypes();
    static bool done = false;
    if (done)
        return;
    done = true;
    new ProtocolDescriptor(QString::fromLatin1(kScriptedTypeName), QString(), {DeviceRecord::Connection_None},
                           [] { return new ScriptedDriver(); });
}

// A sandboxed window with scripted devices, chosen through the device box as
// the user chooses them.
struct RoadWindow : SandboxedWindow
{
    RoadWindow()
    {
        RegisterDeviceRoadTypes();
        DriverSpecs().clear();
        // The base class has already been constructed here, so this also drops lines logged while
        // the window was being set up.
        RoadLog::Get().Clear();
        ExclusiveSerial::OpenPorts().clear();
        ExclusiveSerial::refused = 0;
    }
    ~RoadWindow()
    {
        // The window goes before the specs, so a `SetDevice` during its shutdown would still find
        // the device's answers.
        window.reset();
        DriverSpecs().clear();
    }

    // A device of the scripted type (or `typeName`) on connection `kind`,
    // with the given driver answers.
    DeviceRecord* AddDevice(const QString& name, qint32 kind, const DriverSpec& spec = DriverSpec(),
                            const QString& typeName = QString::fromLatin1(kScriptedTypeName))
    {
        // Stored before the device exists, so a driver made for it finds its answers. Names must
        // be unique within a test: a second device with the same name replaces the spec for both.
        DriverSpecs().insert(name, spec);
        DeviceRecord* device = AddTestDevice(typeName, name);
        device->connectionKind = kind;
        return device;
    }
    // Refills the device box with every device, none selected.
    void FillDeviceBox()
    {
        QComboBox* box = window->ui->cbDeviceList;
        // Clearing, filling and resetting the box all change its current index; the flag marks
        // those changes as a rebuild rather than a user's choice.
        window->deviceController().rebuildingDeviceList = true;
        box->clear();
        const AppPrefs* prefs = GetAppPrefs();
        for (int i = 0; i < prefs->DeviceList.size(); ++i)
            box->addItem(prefs->DeviceList[i]->displayName, i);
        // A combo box makes its first item current when filled from empty. Without this,
        // `Choose(0)` on a fresh box would count as picking the shown device again.
        box->setCurrentIndex(-1);
        window->deviceController().rebuildingDeviceList = false;
    }
    // The user picks device `index` in the box; picking the shown one again
    // runs the box's handler as the Devices button's right click does.
    void Choose(int index)
    {
        QComboBox* box = window->ui->cbDeviceList;
        // `QComboBox` sends no change signal when the index stays the same, so `setCurrentIndex`
        // alone would do nothing here.
        if (box->currentIndex() == index)
            window->deviceController().ReselectDevice();
        else
            box->setCurrentIndex(index);
    }
    // Null when there is no current driver or it is of another type. Fetch it again after a
    // switch, since a device change can replace the driver.
    ScriptedDriver* Driver() const { return dynamic_cast<ScriptedDriver*>(GetCurrentProtocol()); }
};
