// Making a device current with its driver and transport, and letting go of
// them. The device switch as the window needs it now: the box handlers, the
// transport settings by kind and the adaptation of the panels come with the
// device commands.

#include "app/MainWindow.h"

#include "app/EditWindow.h"
#include "app/MainWindowForm.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/geometry/PrintAndCutTargets.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/MoveLaserDock.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

namespace
{
Connection* g_connection = nullptr;

void ApplyDockVisibility(DeviceRecord* device)
{
    if (!device)
        return;
    const DockRegistry& registry = GetDockRegistry();
    for (auto it = registry.docks.cbegin(); it != registry.docks.cend(); ++it)
    {
        bool visible = registry.defaults.value(it.key());
        device->GetSettingBool(QLatin1StringView(it.key().toLatin1()), visible);
        if (it.value() && it.value()->isVisible() != visible)
            it.value()->setVisible(visible);
    }
}
} // namespace

void MainWindow::ReleaseDevice()
{
    if (messageLabel)
        messageLabel->clear();
    if (galvoTimerId)
        killTimer(galvoTimerId);
    galvoTimerId = 0;
    // Deleting the driver stops and joins its thread; only then is the
    // transport it wrote through closed and deleted.
    if (Protocol* driver = GetCurrentProtocol())
    {
        SetCurrentProtocol(nullptr);
        delete driver;
    }
    rotaryOutputApplied = false;
    if (Connection* link = g_connection)
    {
        g_connection = nullptr;
        link->Close();
        delete link;
    }
    GetPrintAndCutTargets().Reset();
}

void MainWindow::SetDevice(DeviceRecord* device, const QString& port, bool connectNow)
{
    Q_UNUSED(port);
    ReleaseDevice();
    ui->pbRescan->hide();
    SetCurrentDevice(device);
    if (!device)
    {
        RefreshStartFromBox();
        return;
    }
    ApplyDockVisibility(device);

    Protocol* driver = ProtocolDescriptor::CreateByName(device->typeName);
    if (driver)
    {
        driver->messageCallback = this;
        driver->SetDevice(device);
        device->isGCodeDevice = driver->CanSendGCode();
        device->isGalvoDevice = driver->IsGalvo();
        rotaryOutputApplied = false;
    }
    Connection* link = ConnectionRegistry::CreateConnection(device->connectionKind, device->isGCodeDevice);
    if (!driver || !link)
    {
        // An unknown type or kind: the device stays current without a driver.
        delete driver;
        delete link;
        return;
    }
    SetCurrentProtocol(driver);
    g_connection = link;

    Workspace& workspace = GetAppGlobals().workspace;
    workspace.SetBedSize(Point2(device->width, device->height));
    workspace.SetWorkAreaSize(Point2(device->width, device->height));
    if (AppPrefs* prefs = GetAppPrefs())
    {
        prefs->DeviceMirrorX = device->mirrorX;
        prefs->DeviceMirrorY = device->mirrorY;
        Units& units = GetAppGlobals().units;
        const int display = prefs->GetUnits();
        if (units.system != display)
            units.SetUnits(display);
    }
    UpdateUnitLabels();

    GetAppGlobals().toolModel.GetSettings().LoadFromDevice(*device);
    if (moveDock)
        moveDock->setEnabled(!driver->IsGalvo());

    if (connectNow)
    {
        driver->SetConnection(link);
        QThread::msleep(50);
        driver->Init();
    }

    const bool twoLasers = driver->GetLaserCount() >= 2 && (driver->GetLaserMask() & 3) == 3;
    ui->rbLaser1->setChecked(true);
    if (twoLasers)
        ui->cbLaserEnabled->show();
    else
        ui->cbLaserEnabled->setChecked(true);
    for (QWidget* widget : {static_cast<QWidget*>(ui->cbLaserEnabled), static_cast<QWidget*>(ui->rbLaser1),
                            static_cast<QWidget*>(ui->rbLaser2), static_cast<QWidget*>(ui->lblLaser12Spacer)})
        widget->setVisible(twoLasers);

    RefreshStartFromBox();
    if (driver->IsGalvo())
    {
        galvoTimerId = startTimer(50, Qt::CoarseTimer);
        nonGalvoDriver = false;
    }
    else
        nonGalvoDriver = true;
    ui->actionCylinderProject->setVisible(driver->IsGalvo());
    ui->ewEdit->ZoomToRect(Point2(0.0f, 0.0f), GetAppGlobals().workspace.workAreaSize);
    RefreshStartFromBox();
    UpdateModeIndicators();
    LaserEvent::Send(LaserEvent_Repaint);
    LaserEvent::Send(LaserEvent_LayersChanged);
}
