// Making a device current with its driver and transport, letting go of them,
// the device box and the Devices button, and what each device remembers of
// the window (its panels, its default layers).

#include "app/window/MainWindow.h"
#include "app/document/DocumentController.h"

#include "app/canvas/EditWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/DialogFeedback.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/geometry/PrintAndCutTargets.h"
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
#include "CoreGui/laser/transport/SerialPortList.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "camera/panel/CameraControlWidget.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/devicesetup/QDeviceComboBox.h"
#include "widgets/QDynamicComboBox.h"

#include <QScopeGuard>
#include <QCheckBox>
#include <QDebug>
#include <QDockWidget>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include <utility>

#include <memory>

namespace
{
constexpr auto kCommPort = QLatin1StringView("CommPort");
// The network bridge listens and answers on one fixed port.
constexpr quint16 kBridgePort = 5005;

void Log(const QString& text)
{
    if (DebugLogEnabled)
        qDebug().noquote() << text;
}

// The transport gets what its kind needs before the driver is handed it.
void ConfigureTransport(Connection* link, Protocol* driver, const DeviceRecord& device, const QString& port,
                        QPushButton* rescanButton)
{
    switch (link->GetType())
    {
    case ConnectionType_UDP:
        if (auto* udp = dynamic_cast<Connection_UDP*>(link))
        {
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
            if (driver->GetTCPPort(tcpPort))
            {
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
        rescanButton->show();
        break;
    case ConnectionType_HTTP:
        if (auto* http = dynamic_cast<Connection_HTTP_Sync*>(link))
            http->SetAddress(device.info);
        break;
    case ConnectionType_Serial:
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
    default:
        break;
    }
}
} // namespace

void MainWindow::ReleaseDevice(bool forgetDevice)
{
    if (messageLabel)
        messageLabel->clear();
    if (galvoTimerId)
        killTimer(galvoTimerId);
    galvoTimerId = 0;
    // Deleting the driver stops and joins its thread; only then is the
    // transport it wrote through closed and deleted. Nothing is left to a
    // deferred deletion, so the next device can open the same port at once.
    if (Protocol* driver = GetCurrentProtocol())
    {
        SetCurrentProtocol(nullptr);
        delete driver;
    }
    rotaryOutputApplied = false;
    if (Connection* link = GetCurrentConnection())
    {
        SetCurrentConnection(nullptr);
        link->Close();
        delete link;
    }
    // Print and cut belongs to the machine that measured the targets.
    ResetPrintAndCut();
    if (forgetDevice)
        SetCurrentDevice(nullptr);
}

void MainWindow::SetDevice(DeviceRecord* device, const QString& port, bool connectNow)
{
    // 1, 2.
    ReleaseDevice();
    ui->pbRescan->hide();
    SetCurrentDevice(device);
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->CurrentDeviceIndex = qint32(prefs->DeviceList.indexOf(device));
    if (!device)
    {
        RefreshStartFromBox();
        ClearDriverControls();
        return;
    }
    // 3.
    ApplyDockVisibility();

    // 4 to 6.
    std::unique_ptr<Protocol> driver(ProtocolDescriptor::CreateByName(device->typeName));
    if (driver)
    {
        driver->messageCallback = this;
        driver->SetDevice(device);
        // A send or upload that asks (a file name, an overwrite, an
        // out-of-bounds move) asks the user, never takes a silent default.
        if (!driverPrompter)
            driverPrompter = std::make_unique<MessageBoxPrompter>(this);
        driver->SetPrompter(driverPrompter.get());
        device->isGCodeDevice = driver->CanSendGCode();
        device->isGalvoDevice = driver->IsGalvo();
        rotaryOutputApplied = false;
    }
    std::unique_ptr<Connection> link(
        ConnectionRegistry::CreateConnection(device->connectionKind, device->isGCodeDevice));
    if (!driver || !link)
    {
        // An unknown type or kind: the device stays current without a
        // driver, and no box tells about it.
        Log(QStringLiteral("No driver for device type \"%1\"").arg(device->typeName));
        return;
    }
    Protocol* protocol = driver.release();
    Connection* transport = link.release();
    SetCurrentProtocol(protocol);
    SetCurrentConnection(transport);

    // 7.
    Workspace& workspace = GetAppGlobals().workspace;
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
        if (display.system != displaySystem)
            display.SetUnits(displaySystem);
        Units& design = GetAppGlobals().designUnits;
        const int designSystem = prefs->GetDefaultUnits();
        if (design.system != designSystem)
            design.SetUnits(designSystem);
    }
    UpdateUnitLabels();

    // 9, 10.
    ApplyDriverControls(protocol);
    GetAppGlobals().toolModel.GetSettings().LoadFromDevice(*device);
    if (moveDock)
        moveDock->setEnabled(!protocol->IsGalvo());

    // 11, 12.
    ConfigureTransport(transport, protocol, *device, port, ui->pbRescan);
    if (connectNow)
    {
        protocol->SetConnection(transport);
        // Some controllers need a moment between being configured and the
        // first bytes.
        QThread::msleep(50);
        if (protocol->Init())
        {
            SyncRotaryOutput(true);
            rotaryOutputApplied = true;
        }
    }

    // 13.
    const bool twoLasers = protocol->GetLaserCount() >= 2 && (protocol->GetLaserMask() & 3) == 3;
    ui->rbLaser1->setChecked(true);
    if (!twoLasers)
        ui->cbLaserEnabled->setChecked(true);
    for (QWidget* widget : {static_cast<QWidget*>(ui->cbLaserEnabled), static_cast<QWidget*>(ui->rbLaser1),
                            static_cast<QWidget*>(ui->rbLaser2), static_cast<QWidget*>(ui->lblLaser12Spacer)})
        widget->setVisible(twoLasers);

    // 14, 15.
    RefreshStartFromBox();
    if (protocol->IsGalvo())
    {
        galvoTimerId = startTimer(50, Qt::CoarseTimer);
        nonGalvoDriver = false;
    }
    else
        nonGalvoDriver = true;
    ui->actionCylinderProject->setVisible(protocol->IsGalvo());

    // 16. The layer list reads the galvo flag when it refreshes.
    AdaptLayerListToDevice();
    RefreshCutSettingsList();

    // 17.
    if (cameraPanel && !device->lastCamera.isEmpty())
        cameraPanel->SelectCameraById(device->lastCamera);
    ui->ewEdit->ZoomToRect(Point2(0.0f, 0.0f), workspace.workAreaSize);

    // 19.
    UpdateUIForProtocol(prefs && prefs->SimpleMode);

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
    RefreshStartFromBox();

    // 21.
    UpdateModeIndicators();
    LaserEvent::Send(LaserEvent_Repaint);
    LaserEvent::Send(LaserEvent_LayersChanged);
}

// --- the device box and the Devices button ---

void MainWindow::on_cbDeviceList_currentIndexChanged(int)
{
    if (rebuildingDeviceList)
        return;
    m_documentController->BeginLibraryDeviceSwitch();
    const QScopeGuard librarySwitchEnd([this]() { m_documentController->EndLibraryDeviceSwitch(); });
    AppPrefs* prefs = GetAppPrefs();
    // The device being left keeps its panels and layers; then it goes.
    StoreGalvoDefaultLayers(false);
    SaveDockVisibility();
    LaserEvent::Send(LaserEvent_DisplaySettingsChanged);
    ReleaseDevice(true);

    bool ok = false;
    const int index = ui->cbDeviceList->currentData().toInt(&ok);
    if (!prefs || !ok || index < 0 || index >= prefs->DeviceList.size())
        return;
    DeviceRecord* device = prefs->DeviceList[index];
    SetDevice(device, QString(), false);
    m_documentController->FollowDeviceLibrary(device);
    UpdateWindowTitle(true);
    RefreshPortList();

    QString stored;
    device->GetSettingString(kCommPort, stored);
    QComboBox* ports = ui->cbSerialPort;
    if (device->connectionKind == DeviceRecord::Connection_Serial)
    {
        int item = qMax(0, ports->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive));
        Protocol* driver = GetCurrentProtocol();
        if (driver && !driver->UsesPortAutoSelect() && item == 0 && ports->count() > 1)
            item = 1;
        rebuildingDeviceList = true;
        ports->setCurrentIndex(item);
        rebuildingDeviceList = false;
        // A fallback choice connects but is not the user's: the stored port
        // stays for the day the machine is plugged in again.
        ConnectPortItem(item, false);
        ports->show();
    }
    else if (device->connectionKind == DeviceRecord::Connection_CDM)
    {
        const int item = qMax(0, ports->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive));
        rebuildingDeviceList = true;
        ports->setCurrentIndex(item);
        rebuildingDeviceList = false;
        if (item != 0)
            ConnectPortItem(item, false);
        ports->show();
    }

    if (cameraPanel && !device->lastCamera.isEmpty())
        cameraPanel->SelectCameraById(device->lastCamera);
    // Without a stored port the driver chooses (a serial device without one
    // thus connects a second time, now choosing by itself).
    if (stored.isEmpty())
        SetDevice(device, QString(), true);
}

void MainWindow::ReselectDevice()
{
    on_cbDeviceList_currentIndexChanged(ui->cbDeviceList->currentIndex());
}

void MainWindow::on_pbDevices_customContextMenuRequested(const QPoint&)
{
    SerialPortList::ResetImported();
    ReselectDevice();
}

void MainWindow::on_cbDeviceList_customContextMenuRequested(const QPoint&)
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    const int index = ui->cbDeviceList->currentIndex();
    if (index == prefs->DefaultDevice)
        return;
    prefs->DefaultDevice = index;
    messageLabel->setText(tr("Default device changed"));
}

// --- what each device remembers ---

void MainWindow::ApplyDockVisibility()
{
    DeviceRecord* device = GetCurrentDevice();
    if (!device)
        return;
    const DockRegistry& registry = GetDockRegistry();
    for (auto it = registry.docks.cbegin(); it != registry.docks.cend(); ++it)
    {
        bool visible = registry.defaults.value(it.key());
        const QByteArray key = it.key().toLatin1();
        device->GetSettingBool(QLatin1StringView(key), visible);
        // The dock's own state, not whether the screen shows it: before the
        // window is shown nothing is visible.
        if (it.value() && it.value()->isHidden() == visible)
            it.value()->setVisible(visible);
    }
}

void MainWindow::SaveDockVisibility()
{
    DeviceRecord* device = GetCurrentDevice();
    if (!device)
        return;
    const DockRegistry& registry = GetDockRegistry();
    for (auto it = registry.docks.cbegin(); it != registry.docks.cend(); ++it)
    {
        if (!it.value())
            continue;
        const QByteArray key = it.key().toLatin1();
        device->SetSettingBool(QLatin1StringView(key), !it.value()->isHidden());
    }
}

void MainWindow::StoreGalvoDefaultLayers(bool sendEvent)
{
    DeviceRecord* device = GetCurrentDevice();
    const AppPrefs* prefs = GetAppPrefs();
    if (!device || !prefs || prefs->LoadDefaultCutLayers)
        return;
    if (device->typeName == QLatin1String("JCZFiber") && LayerTablesReady())
    {
        auto copies = [](bool forImage)
        {
            CutSettingRefList list;
            for (CutSetting* setting : CopyCutSettingList(forImage))
            {
                if (setting)
                    list.append(std::make_shared<CutSetting>(*setting));
            }
            return list;
        };
        device->defaultCutList = copies(false);
        device->defaultImageCutList = copies(true);
    }
    if (sendEvent)
        LaserEvent::Send(LaserEvent_DisplaySettingsChanged);
}

void MainWindow::SyncRotaryOutput(bool apply)
{
    bool rotaryOn = false;
    bool mirror = false;
    Protocol* driver = GetCurrentProtocol();
    if (driver && driver->SupportsRotarySetup())
    {
        driver->IsRotaryEnabled(rotaryOn);
        if (const DeviceRecord* device = GetCurrentDevice())
            device->GetSettingBool(QLatin1StringView("mirrorRotaryOutput"), mirror);
        if (rotaryOn)
            SetRotaryMode(0);
        const AppPrefs* prefs = GetAppPrefs();
        if (prefs && prefs->ShowRotaryOnMain && !prefs->SimpleMode && driver->SupportsRotarySetup() && ui &&
            ui->cbRotaryEnabled)
        {
            const bool was = std::exchange(updatingControls, true);
            ui->cbRotaryEnabled->setChecked(rotaryOn);
            updatingControls = was;
        }
    }
    Log(QStringLiteral("Rotary output follows the driver"));
    if (apply)
        SetRotaryMirror(mirror && rotaryOn);
}
