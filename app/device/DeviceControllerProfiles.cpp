// The Profiles menu (choosing one starts the program again on that
// profile's settings folder and closes this window) and the device box:
// refilled from the preferences' device list, a device chosen by name or
// kept, made current, and the message after a device profile was imported;
// its choice switches the device and reconnects it on its stored port.

#include "app/device/DeviceController.h"

#include "app/device/DeviceControllerWindow.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/transport/SerialPortList.h"
#include "CoreGui/services/Profiles.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/panel/CameraControlWidget.h"
#include "dialogs/devicesetup/QDeviceComboBox.h"
#include "widgets/QDynamicComboBox.h"

#include <QAction>
#include <QDebug>
#include <QIcon>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalBlocker>

namespace
{
constexpr auto kCommPort = QLatin1StringView("CommPort");
} // namespace

void DeviceController::BuildProfilesMenu()
{
    QMenu* menu = ui.menuProfiles;
    menu->clear();
    menu->addAction(ui.actionProfile_Manager);
    QVariantMap list;
    QString error;
    if (!LoadProfileConfig(list, error) && DebugLogEnabled)
    {
        qDebug() << "Profile load error:";
        qDebug() << error;
    }
    if (!list.isEmpty())
        menu->addSeparator();
    // QVariantMap iterates in ascending key order.
    for (auto it = list.cbegin(); it != list.cend(); ++it)
    {
        if (it.key() == QLatin1String(kShowAtStartKey))
            continue;
        const QVariantMap entry = it.value().toMap();
        auto* action =
            new QAction(QIcon(QStringLiteral(":/res/icons/%1.svg").arg(entry.value("icon").toString())),
                        entry.value("name").toString(), menu);
        action->setData(it.key());
        connect(action, &QAction::triggered, this, &DeviceController::ProfileSelect_Triggered);
        menu->addAction(action);
    }
}

void DeviceController::ProfileSelect_Triggered()
{
    auto* action = qobject_cast<QAction*>(sender());
    QString key = action ? action->data().toString() : QString();
    if (key.isEmpty())
        return;
    if (key == QLatin1String(kDefaultProfileKey))
        key.clear();
    // This instance ends through its normal close, so a modified document
    // is asked about first; a refused close starts nothing.
    if (!window.Widget()->close())
        return;
    RestartApplication(key, false);
}

void DeviceController::RebuildDeviceList(const QString& name)
{
    AppPrefs* prefs = GetAppPrefs();
    QDeviceComboBox* box = ui.cbDeviceList;
    rebuildingDeviceList = true;
    // Records whose type has no driver stay in the list (and the saved
    // file); they only get no entry in the box.
    if (prefs)
    {
        // The device chosen this run, else the stored default.
        const int stored = prefs->CurrentDeviceIndex >= 0 ? prefs->CurrentDeviceIndex : prefs->DefaultDevice;
        box->Rebuild(prefs->DeviceList, pendingDeviceImport, GetCurrentDevice(), stored);
    }
    else
        box->Rebuild({}, nullptr, nullptr, -1);
    if (!name.isEmpty())
    {
        const int index = box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
        {
            const QSignalBlocker block(box);
            box->setCurrentIndex(index);
        }
    }
    rebuildingDeviceList = false;
    // The selected device is made current even when it already was.
    on_cbDeviceList_currentIndexChanged(box->currentIndex());

    if (DeviceRecord* imported = pendingDeviceImport)
    {
        QString text =
            tr("<p>The provided device profile has been imported as \"%1\" and is now activated.</p>")
                .arg(imported->displayName);
        if (!imported->previousName.isEmpty())
        {
            text += tr("<p>Note: A counter has been appended to your device name because \"%1\" already "
                       "exists. </p>")
                        .arg(imported->previousName);
            imported->previousName.clear();
            ShowInfoMessage(tr("Device Profile Imported"), text, false, false, window.Widget());
        }
        else
            ShowSuccessMessage(tr("Device Profile Imported"), text, false, false, window.Widget());
    }
    pendingDeviceImport = nullptr;
}

// --- the device box and the Devices button ---

void DeviceController::on_cbDeviceList_currentIndexChanged(int)
{
    if (rebuildingDeviceList)
        return;
    window.BeginLibraryDeviceSwitch();
    const QScopeGuard librarySwitchEnd([this]() { window.EndLibraryDeviceSwitch(); });
    AppPrefs* prefs = GetAppPrefs();
    // The device being left keeps its panels and layers; then it goes.
    StoreGalvoDefaultLayers(false);
    SaveDockVisibility();
    LaserEvent::Send(LaserEvent_DisplaySettingsChanged);
    window.ReleaseDevice(true);

    bool ok = false;
    const int index = ui.cbDeviceList->currentData().toInt(&ok);
    if (!prefs || !ok || index < 0 || index >= prefs->DeviceList.size())
        return;
    DeviceRecord* device = prefs->DeviceList[index];
    window.SetDevice(device, QString(), false);
    window.FollowDeviceLibrary(device);
    window.UpdateWindowTitle(true);
    RefreshPortList();

    QString stored;
    device->GetSettingString(kCommPort, stored);
    QComboBox* ports = ui.cbSerialPort;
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

    CameraControlWidget* cameraPanel = window.CameraPanel();
    if (cameraPanel && !device->lastCamera.isEmpty())
        cameraPanel->SelectCameraById(device->lastCamera);
    // Without a stored port the driver chooses (a serial device without one
    // thus connects a second time, now choosing by itself).
    if (stored.isEmpty())
        window.SetDevice(device, QString(), true);
}

void DeviceController::ReselectDevice()
{
    on_cbDeviceList_currentIndexChanged(ui.cbDeviceList->currentIndex());
}

void DeviceController::on_pbDevices_customContextMenuRequested(const QPoint&)
{
    SerialPortList::ResetImported();
    ReselectDevice();
}

void DeviceController::on_cbDeviceList_customContextMenuRequested(const QPoint&)
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    const int index = ui.cbDeviceList->currentIndex();
    if (index == prefs->DefaultDevice)
        return;
    prefs->DefaultDevice = index;
    // Written at once, as the window writes its other preferences: a kill
    // a moment later keeps it.
    LaserEvent::Send(LaserEvent_DisplaySettingsChanged);
    ShowStatusMessage(tr("Default device changed"), 0);
}
