// Making a device current with its driver and transport, letting go of them,
// and bringing the rotary switch in line with the driver.

#include "app/device/DeviceSwitch.h"

#include "app/canvas/EditWindow.h"
#include "app/device/DeviceController.h"
#include "app/device/DeviceSwitchWindow.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/DialogFeedback.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "CoreGui/laser/transport/Connection_CDM.h"
#include "CoreGui/laser/transport/Connection_HTTP_Sync.h"
#include "CoreGui/laser/transport/Connection_LibUSB.h"
#include "CoreGui/laser/transport/Connection_Serial.h"
#include "CoreGui/laser/transport/Connection_TCP.h"
#include "CoreGui/laser/transport/Connection_TCP_Relay.h"
#include "CoreGui/laser/transport/Connection_UDP.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/ToolSettingsDevice.h"
#include "camera/panel/CameraControlWidget.h"
#include "dialogs/jobrun/MoveLaserDock.h"

#include <QCheckBox>
#include <QDebug>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include <memory>

namespace
{
// The network bridge listens and answers on one fixed port.
constexpr quint16 kBridgePort = 5005;

// The caller has already built the text when the flag is tested, so a call costs its string even
// with logging off.
void Log(const QString& text)
{
    if (DebugLogEnabled)
        qDebug().noquote() << text;
}

// The transport gets what its kind needs before the driver is handed it.
void ConfigureTransport(Connection* link, Protocol* driver, const DeviceRecord& device, const QString& port,
                        QPushButton* rescanButton)
{
    // The type tag picks the branch and the dynamic_cast then confirms the class, so a link whose
    // tag and class disagree is left unconfigured instead of being misused.
    switch (link->GetType())
    {
    case ConnectionType_UDP:
        if (auto* udp = dynamic_cast<Connection_UDP*>(link))
        {
            // The driver fills both ports by reference. They start at zero, so no indeterminate
            // value can reach the transport.
            quint16 local = 0;
            quint16 remote = 0;
            driver->GetUDPPorts(local, remote);
            udp->SetPorts(local, remote);
            udp->SetAddress(device.info);
        }
        break;
    case ConnectionType_TCP:
        if (auto* tcp = dynamic_cast<Connection_TCP*>(link))
        {
            quint16 tcpPort = 0;
            // The driver may refuse a port. The link then gets neither port nor address, and only
            // the debug log tells of it; the switch itself goes on.
            if (driver->GetTCPPort(tcpPort))
            {
                // The one port the driver names serves both arguments: a driver that answers 8080
                // gives SetPorts(8080, 8080).
                tcp->SetPorts(tcpPort, tcpPort);
                tcp->SetAddress(device.info);
            }
            else
                Log(QStringLiteral(
                    "Protocol::GetTCPPort() failed - TCP connection unsupported by this protocol object"));
        }
        break;
    case ConnectionType_TCP_Relay:
        if (auto* bridge = dynamic_cast<Connection_TCP_Relay*>(link))
        {
            bridge->SetPorts(kBridgePort, kBridgePort);
            bridge->SetAddress(device.info);
        }
        // SetDevice hides this button at the start of each switch, so it stays visible only while
        // the new transport is a relay.
        rescanButton->show();
        break;
    case ConnectionType_HTTP:
        if (auto* http = dynamic_cast<Connection_HTTP_Sync*>(link))
            http->SetAddress(device.info);
        break;
    case ConnectionType_Serial:
        // An empty port name sets no filter here. The same rule holds for the CDM and LibUSB links
        // below.
        if (auto* serial = dynamic_cast<Connection_Serial*>(link); serial && !port.isEmpty())
            serial->SetPortFilter(port);
        break;
    case ConnectionType_CDM:
        if (auto* ftdi = dynamic_cast<Connection_CDM*>(link); ftdi && !port.isEmpty())
            ftdi->SetPortFilter(port);
        break;
    case ConnectionType_LibUSB:
        if (auto* usb = dynamic_cast<Connection_LibUSB*>(link); usb && !port.isEmpty())
            usb->SetPortFilter(port);
        break;
    // Any other kind goes to the driver as the registry made it.
    default:
        break;
    }
}
} // namespace

// The widget pointers are copied, not referenced, so the form must have filled them before this
// runs; a pointer set later would not be seen here. The window and the controller are held by
// reference and must outlive this object.
DeviceSwitch::DeviceSwitch(const DeviceWidgets& widgets, DeviceSwitchWindow& window,
                           DeviceController& controller)
    : ui(widgets), m_window(window), m_controller(controller)
{
}

// Defined here and not in the header, which only forward declares UserPrompter: deleting the
// prompter through its unique_ptr needs the complete type.
DeviceSwitch::~DeviceSwitch() = default;

void DeviceSwitch::ReleaseDevice(bool forgetDevice)
{
    m_window.ClearMessage();
    // The poll ends before the driver is deleted, so no later tick can work on a driver that is
    // going away.
    m_window.StopGalvoPoll();
    // Deleting the driver stops and joins its thread; only then is the
    // transport it wrote through closed and deleted. Nothing is left to a
    // deferred deletion, so the next device can open the same port at once.
    if (Protocol* driver = GetCurrentProtocol())
    {
        // The shared pointer is cleared before the delete, so code that asks for the current
        // driver in the meantime gets null and not a half-destroyed object. The transport below
        // follows the same order.
        SetCurrentProtocol(nullptr);
        delete driver;
    }
    // The accessor returns a reference, so this assignment writes the window's own flag. The next
    // driver starts with its rotary output not yet applied.
    m_window.RotaryOutputApplied() = false;
    if (Connection* link = GetCurrentConnection())
    {
        SetCurrentConnection(nullptr);
        link->Close();
        delete link;
    }
    // Print and cut belongs to the machine that measured the targets.
    m_window.ResetPrintAndCut();
    if (forgetDevice)
        SetCurrentDevice(nullptr);
}

// Runs in numbered steps whose order matters: the old pair goes first, the new driver and
// transport are created and published together, units and controls follow the driver, and only
// then is the link configured and opened. The refreshes come last because they read the state set
// before them. A null device ends after the release, and a missing driver or transport ends before
// anything is published.
void DeviceSwitch::SetDevice(DeviceRecord* device, const QString& port, bool connectNow)
{
    // 1, 2.
    ReleaseDevice();
    ui.pbRescan->hide();
    SetCurrentDevice(device);
    // A record that is not in the list, such as null for no device, stores -1 as the index.
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->CurrentDeviceIndex = qint32(prefs->DeviceList.indexOf(device));
    if (!device)
    {
        m_window.RefreshStartFromBox();
        m_controller.ClearDriverControls();
        return;
    }
    // 3.
    m_controller.ApplyDockVisibility();

    // 4 to 6.
    std::unique_ptr<Protocol> driver(ProtocolDescriptor::CreateByName(device->typeName));
    // The driver's answers are written back into the record here, before the transport is created,
    // because CreateConnection below takes isGCodeDevice as an argument. With no driver the record
    // keeps the flag it had.
    if (driver)
    {
        driver->messageCallback = m_window.MessageCallback();
        driver->SetDevice(device);
        // A send or upload that asks (a file name, an overwrite, an
        // out-of-bounds move) asks the user, never takes a silent default.
        if (!driverPrompter)
            driverPrompter = std::make_unique<MessageBoxPrompter>(m_window.Widget());
        // The driver gets a bare pointer. The prompter is made once, stays owned by this object
        // and serves each later driver too.
        driver->SetPrompter(driverPrompter.get());
        device->isGCodeDevice = driver->CanSendGCode();
        device->isGalvoDevice = driver->IsGalvo();
        m_window.RotaryOutputApplied() = false;
    }
    // Both objects stay in unique_ptrs until the pair is known to be complete. If just one could
    // be made, the early return below deletes it and the globals stay null.
    std::unique_ptr<Connection> link(
        ConnectionRegistry::CreateConnection(device->connectionKind, device->isGCodeDevice));
    if (!driver || !link)
    {
        // An unknown type or kind: the device stays current without a
        // driver, and no box tells about it.
        Log(QStringLiteral("No driver for device type \"%1\"").arg(device->typeName));
        return;
    }
    // From here the globals hold the pair, and ReleaseDevice is what deletes it.
    Protocol* protocol = driver.release();
    Connection* transport = link.release();
    SetCurrentProtocol(protocol);
    SetCurrentConnection(transport);

    // 7.
    Workspace& workspace = GetAppGlobals().workspace;
    // Bed and work area both take the record's full size: a 600 by 400 device gives 600 by 400 for
    // each, and the zoom near the end then frames (0, 0) to (600, 400).
    workspace.SetBedSize(Point2(device->width, device->height));
    workspace.SetWorkAreaSize(Point2(device->width, device->height));
    AppPrefs* prefs = GetAppPrefs();
    if (prefs)
    {
        prefs->DeviceMirrorX = device->mirrorX;
        prefs->DeviceMirrorY = device->mirrorY;
        // 8. Display units from the device, design units from "units".
        Units& display = GetAppGlobals().units;
        const int displaySystem = prefs->GetUnits();
        // SetUnits runs only on a real change; the design units below are handled alike.
        if (display.system != displaySystem)
            display.SetUnits(displaySystem);
        Units& design = GetAppGlobals().designUnits;
        const int designSystem = prefs->GetDefaultUnits();
        if (design.system != designSystem)
            design.SetUnits(designSystem);
    }
    // Comes after both unit systems are settled, so the labels show the new ones.
    m_window.UpdateUnitLabels();

    // 9, 10.
    m_controller.ApplyDriverControls(protocol);
    LoadFromDevice(GetAppGlobals().toolModel.GetSettings(), *device);
    if (MoveLaserDock* moveDock = m_window.MoveDock())
        moveDock->setEnabled(!protocol->IsGalvo());

    // 11, 12.
    ConfigureTransport(transport, protocol, *device, port, ui.pbRescan);
    // Without connectNow the transport is configured and current, but the driver is not handed it
    // here and nothing is initialised.
    if (connectNow)
    {
        protocol->SetConnection(transport);
        // Some controllers need a moment between being configured and the
        // first bytes.
        QThread::msleep(50);
        // A failed Init does not stop the switch. The applied flag then stays false, and the
        // controls are still adapted to the driver.
        if (protocol->Init())
        {
            SyncRotaryOutput(true);
            m_window.RotaryOutputApplied() = true;
        }
    }

    // 13.
    const bool twoLasers = protocol->GetLaserCount() >= 2 && (protocol->GetLaserMask() & 3) == 3;
    ui.rbLaser1->setChecked(true);
    // With a single laser this box is hidden below, so it is checked first; otherwise an unchecked
    // state left by a two-laser device could not be changed by the user.
    if (!twoLasers)
        ui.cbLaserEnabled->setChecked(true);
    for (QWidget* widget : {static_cast<QWidget*>(ui.cbLaserEnabled), static_cast<QWidget*>(ui.rbLaser1),
                            static_cast<QWidget*>(ui.rbLaser2), static_cast<QWidget*>(ui.lblLaser12Spacer)})
        widget->setVisible(twoLasers);

    // 14, 15.
    m_window.RefreshStartFromBox();
    // ReleaseDevice stopped the poll, so it has to be started anew for each galvo driver.
    if (protocol->IsGalvo())
    {
        m_window.StartGalvoPoll();
        m_window.SetNonGalvoDriver(false);
    }
    else
        m_window.SetNonGalvoDriver(true);
    ui.actionCylinderProject->setVisible(protocol->IsGalvo());

    // 16. The layer list reads the galvo flag when it refreshes.
    m_window.AdaptLayerList();

    // 17.
    CameraControlWidget* cameraPanel = m_window.CameraPanel();
    if (cameraPanel && !device->lastCamera.isEmpty())
        cameraPanel->SelectCameraById(device->lastCamera);
    ui.ewEdit->ZoomToRect(Point2(0.0f, 0.0f), workspace.workAreaSize);

    // 19.
    m_controller.UpdateUIForProtocol(prefs && prefs->SimpleMode);

    // 20. An empty project takes the job origin of the preferences (the
    // device's); one with shapes keeps its own and hands it on.
    if (Project* project = GetCurrentProject())
    {
        if (!project->FirstShape())
            project->uiPrefs.CopyFromPreferences();
        else if (prefs)
        {
            prefs->SetAlignH(project->uiPrefs.AlignH);
            prefs->SetAlignV(project->uiPrefs.AlignV);
        }
    }
    // Run a second time because step 20 may just have changed the job origin in the project or in
    // the preferences.
    m_window.RefreshStartFromBox();

    // 21.
    m_window.UpdateModeIndicators();
    LaserEvent::Send(LaserEvent_Repaint);
    LaserEvent::Send(LaserEvent_LayersChanged);
}

// Reads the rotary state from the driver and passes it to the window. Without a driver that
// supports a rotary both flags stay false, so a call with `apply` turns the mirror off. With
// `apply` false the mode and the check box still follow, but the mirror is left alone.
void DeviceSwitch::SyncRotaryOutput(bool apply)
{
    bool rotaryOn = false;
    bool mirror = false;
    Protocol* driver = GetCurrentProtocol();
    if (driver && driver->SupportsRotarySetup())
    {
        driver->IsRotaryEnabled(rotaryOn);
        if (const DeviceRecord* device = GetCurrentDevice())
            device->GetSettingBool(QLatin1StringView("mirrorRotaryOutput"), mirror);
        // The mode is set only when the rotary is on; when it is off the window keeps the mode it
        // had.
        if (rotaryOn)
            m_window.SetRotaryMode(0);
        const AppPrefs* prefs = GetAppPrefs();
        if (prefs && prefs->ShowRotaryOnMain && !prefs->SimpleMode && driver->SupportsRotarySetup() &&
            ui.cbRotaryEnabled)
        {
            // The guard keeps the box's change signal from being taken for a click by the user.
            // The earlier setting is put back, not a plain false, so a caller that already holds
            // the guard keeps it.
            const bool was = m_window.SetUpdatingControls(true);
            ui.cbRotaryEnabled->setChecked(rotaryOn);
            m_window.SetUpdatingControls(was);
        }
    }
    Log(QStringLiteral("Rotary output follows the driver"));
    // The mirror needs both the device setting and a running rotary: mirror true with the rotary
    // off gives false.
    if (apply)
        m_window.SetRotaryMirror(mirror && rotaryOn);
}
