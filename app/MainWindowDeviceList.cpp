// The device list as the window uses it: the Devices button, the device
// box's refill, and the start-up device checks.

#include "app/MainWindow.h"

#include "app/MainWindowForm.h"

#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/DevicesDialog.h"
#include "dialogs/InitialDeviceDialog.h"
#include "dialogs/QDeviceComboBox.h"

#include <QCoreApplication>
#include <QTimer>

int MainWindow::CountUsableDevices() const
{
    // The leading :: picks the free function that takes the preferences; inside the class the bare
    // name would find this member instead.
    return ::CountUsableDevices(GetAppPrefs());
}

void MainWindow::on_pbDevices_clicked()
{
    DevicesDialog dialog(this);
    dialog.exec();
}

void MainWindow::ReleaseCurrentDevice()
{
    ReleaseDevice(true);
}

void MainWindow::RebuildDeviceList()
{
    if (!ui)
        return;
    // The flag covers the refill, while the box can report index changes that are no choice of the
    // user, and is down again when ReselectDevice runs.
    rebuildingDeviceList = true;
    ui->cbDeviceList->UpdateDeviceList();
    rebuildingDeviceList = false;
    justImportedDevice = nullptr;
    ReselectDevice();
}

// Offers the Devices dialog first and the prompt second, and returns as soon as there is a usable
// device.
void MainWindow::RunDeviceSetupChecks()
{
    if (CountUsableDevices() > 0)
        return;
    {
        DevicesDialog dialog(this);
        dialog.exec();
    }
    if (CountUsableDevices() > 0)
        return;
    InitialDeviceDialog prompt(this);
    const int result = prompt.exec();
    if (result == InitialDeviceDialog::GoBack)
    {
        // The zero timer starts the next round from the event loop, after this call and its prompt
        // have ended, so repeated GoBack answers do not nest.
        QTimer::singleShot(0, this, &MainWindow::RunDeviceSetupChecks);
        return;
    }
    if (result != InitialDeviceDialog::NoDevice)
    {
        // exit only asks the event loop to stop, so the return is what keeps the placeholder from
        // being added.
        QCoreApplication::exit(0);
        return;
    }
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    auto* placeholder = new DeviceRecord;
    placeholder->typeName = QStringLiteral("No Machine");
    placeholder->profilePath = placeholder->typeName;
    placeholder->displayName = placeholder->typeName;
    placeholder->connectionKind = DeviceRecord::Connection_None;
    // Without a descriptor of this name the record keeps the size it was constructed with.
    if (const ProtocolDescriptor* type = ProtocolDescriptor::FindByName(placeholder->typeName))
    {
        placeholder->width = type->defaultWidth;
        placeholder->height = type->defaultHeight;
    }
    placeholder->guid = prefs->NewDeviceGuid();
    prefs->DeviceList.append(placeholder);
    RebuildDeviceList();
}
