// The port box of the Laser panel: the candidate ports of the current
// device's connection kind, the choice that reconnects the device on a port
// and remembers it, and the menu that hides serial ports the user does not
// want offered.

#include "app/device/DeviceController.h"

#include "app/device/DeviceControllerWindow.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "CoreGui/laser/transport/Connection_CDM.h"
#include "CoreGui/laser/transport/Connection_LibUSB.h"
#include "CoreGui/laser/transport/Connection_Serial.h"
#include "CoreGui/laser/transport/SerialPortList.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/devicesetup/QDeviceComboBox.h"
#include "widgets/QDynamicComboBox.h"

#include <QAction>
#include <QDebug>
#include <QMenu>
#include <QSignalBlocker>

#include <memory>

namespace
{
constexpr auto kCommPort = QLatin1StringView("CommPort");
// These two are item data, not labels: the visible text is translated, while ConnectPortItem and
// the stored-port check compare against these fixed strings.
const QString kAuto = QStringLiteral("(Auto)");
const QString kChoose = QStringLiteral("(Choose)");

void Log(const QString& text)
{
    if (DebugLogEnabled)
        qDebug().noquote() << text;
}

// Vendor id high, product id low, as the transports keep them.
QList<quint32> PackedIds(const UsbIdList& ids)
{
    // Vendor 0x0403 with product 0x6001 packs to 0x04036001. The mask keeps a larger product value
    // from spilling into the vendor half.
    QList<quint32> packed;
    for (const auto& pair : ids)
        packed.append((pair.first << 16) | (pair.second & 0xFFFF));
    return packed;
}

// The preference follows the list the port discovery keeps (which the
// exclusion file may have grown).
void StoreExcludes()
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->SerialPortExcludes = SerialPortList::Excludes();
}

// The driver that answers the port questions: the current one, or one made
// for the current device only to answer them.
struct PortDriver
{
    // What callers use. It is not owned here: it points either at the current protocol or at the
    // object held by temporary, and stays null when there is no device or no driver could be made
    // for its type.
    Protocol* driver = nullptr;
    std::unique_ptr<Protocol> temporary;

    PortDriver()
    {
        driver = GetCurrentProtocol();
        if (driver)
            return;
        if (DeviceRecord* device = GetCurrentDevice())
        {
            temporary.reset(ProtocolDescriptor::CreateByName(device->typeName));
            if (temporary)
                temporary->SetDevice(device);
            driver = temporary.get();
        }
    }
};
} // namespace

// "<2|5>" becomes "PORT #:2", while "<|5>" has an empty index and comes back unchanged. Only the
// label is shortened; the box keeps the full string as item data for connecting.
QString DeviceController::UsbPortLabel(const QString& deviceString)
{
    // "<index|address>": the index shows. Anything else, or a string whose
    // parts are missing, shows as it is.
    if (!deviceString.startsWith(QLatin1Char('<')) || !deviceString.contains(QLatin1Char('|')) ||
        deviceString.size() < 2)
        return deviceString;
    const QStringList parts = deviceString.mid(1, deviceString.size() - 2).split(QLatin1Char('|'));
    if (parts.size() < 2 || parts.first().isEmpty())
        return deviceString;
    return QStringLiteral("PORT #:%1").arg(parts.first());
}

// Rebuilds the box without connecting anything. Entry 0 is a placeholder for each listed kind, and
// the exclusion menu and the device switch both count on that. The chosen entry is kept by its
// text if it is still there after the rebuild.
void DeviceController::RefreshPortList()
{
    QComboBox* box = ui.cbSerialPort;
    // Read before the box is cleared. It is the visible text, since that is what findText compares
    // later.
    const QString remembered = box->currentText();
    const DeviceRecord* device = GetCurrentDevice();
    const int kind = device ? device->connectionKind : int(DeviceRecord::Connection_None);
    if (kind != DeviceRecord::Connection_Serial && kind != DeviceRecord::Connection_CDM &&
        kind != DeviceRecord::Connection_LibUSB)
    {
        box->hide();
        return;
    }
    // Has to live to the end of the method, because the driver pointer may refer to the temporary
    // object inside it.
    PortDriver source;
    Protocol* driver = source.driver;
    UsbIdList ids;
    // Without a driver the id list stays empty, which the serial branch below handles as a case of
    // its own.
    if (driver)
        driver->GetUSBIds(ids);
    auto selectRemembered = [box, &remembered]
    {
        // If the text is gone, the selection stays on the placeholder that was added first.
        const QSignalBlocker block(box);
        const int index = box->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            box->setCurrentIndex(index);
    };
    // Clearing and refilling moves the current index, and without this flag
    // on_cbSerialPort_currentIndexChanged would reconnect the device in the middle of the rebuild.
    // Each return below has to reset it, or later choices by the user would be ignored.
    rebuildingDeviceList = true;

    if (kind == DeviceRecord::Connection_LibUSB)
    {
        Log(QStringLiteral("Enumerating LibUSB devices:"));
        box->clear();
        box->addItem(tr("(Auto)", "software can make an automatic selection"), kAuto);
        if (driver)
        {
            // Made just to list devices and destroyed at the end of this block. If it is not a
            // LibUSB connection the cast gives null, and the box offers only the automatic entry.
            std::unique_ptr<Connection> temporary(
                ConnectionRegistry::CreateConnection(ConnectionType_LibUSB, false));
            QStringList devices;
            if (auto* usb = dynamic_cast<Connection_LibUSB*>(temporary.get()))
            {
                usb->allowedIds = PackedIds(ids);
                usb->ListDevices(devices);
            }
            for (const QString& entry : devices)
                box->addItem(UsbPortLabel(entry), entry);
            selectRemembered();
        }
        rebuildingDeviceList = false;
        box->show();
        return;
    }

    Log(QStringLiteral("Enumerating ports:"));
    box->clear();
    // A missing driver counts as one that cannot choose by itself, so the user is asked to pick.
    if (driver && driver->UsesPortAutoSelect())
        box->addItem(tr("(Auto)", "software can make an automatic selection"), kAuto);
    else
        box->addItem(tr("(Choose)", "user needs to choose an option"), kChoose);

    if (kind == DeviceRecord::Connection_CDM)
    {
        // The open transport lists its own chips; otherwise a passing one.
        std::unique_ptr<Connection> temporary;
        // Borrowed from the running connection, so it must not be deleted here. Only the
        // replacement made below is owned.
        auto* ftdi = dynamic_cast<Connection_CDM*>(GetCurrentConnection());
        if (!ftdi)
        {
            temporary.reset(ConnectionRegistry::CreateConnection(ConnectionType_CDM, false));
            ftdi = dynamic_cast<Connection_CDM*>(temporary.get());
        }
        if (ftdi)
        {
            for (const QString& serial : ftdi->ListSerialNumbers())
                box->addItem(serial, serial);
        }
        selectRemembered();
        rebuildingDeviceList = false;
        box->show();
        return;
    }

    // Serial: ports that report USB ids first, each group in the system's order.
    QList<SerialPortInfo> ordered;
    // Appending to two lists keeps the order within each group: A and C without ids, B and D with
    // ids, found as A, B, C, D, are offered as B, D, A, C.
    QList<SerialPortInfo> plain;
    for (const SerialPortInfo& port : SerialPortList::AvailablePorts())
        (port.vendorId || port.productId ? ordered : plain).append(port);
    ordered.append(plain);
    const QList<quint32> packed = PackedIds(ids);
    for (const SerialPortInfo& port : std::as_const(ordered))
    {
        bool valid = false;
        // With no ids to compare, a single check against id 0 decides. Otherwise one matching pair
        // is enough, and the remaining pairs are no longer tested.
        if (packed.isEmpty())
            valid = Connection_Serial::PortMatchesId(port, 0);
        for (quint32 pair : packed)
            valid = valid || Connection_Serial::PortMatchesId(port, pair);
        if (valid)
            box->addItem(port.portName, port.portName);
        // Rejected ports are logged as well, so the log shows why a port is not offered.
        if (DebugLogEnabled)
        {
            qDebug().noquote() << "Port:" << port.portName;
            qDebug().noquote() << "      Valid Candidate: " << (valid ? "true" : "false");
            qDebug().noquote() << "      PID:" << port.productId << "VID:" << port.vendorId;
            qDebug().noquote() << "      Manufacturer:" << port.manufacturer;
            qDebug().noquote() << "      Description:" << port.description;
            qDebug().noquote() << "      System Loc:" << port.systemLocation;
            qDebug().noquote() << "      Serial:" << port.serialNumber;
            qDebug().noquote() << "";
        }
    }
    // A stored port the list does not show (a by-id link, a
    // pseudo-terminal) stays on offer while its device node is there.
    QString stored;
    if (device)
        device->GetSettingString(kCommPort, stored);
    // The placeholders are not ports, and an excluded port comes back only while excluded ones are
    // shown. The USB id check is not applied to this entry.
    if (!stored.isEmpty() && stored != kAuto && stored != kChoose &&
        box->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0 &&
        (SerialPortList::ShowExcluded() || !SerialPortList::Excludes().contains(stored)) &&
        !SerialDeviceNode(stored).isEmpty())
        box->addItem(stored, stored);
    // Comes after the stored port is added, so that entry can be selected again too.
    selectRemembered();
    StoreExcludes();
    rebuildingDeviceList = false;
    box->show();
}

// The list is rebuilt each time it opens, so a port plugged in meanwhile can appear.
void DeviceController::on_cbSerialPort_popupShown()
{
    RefreshPortList();
}

void DeviceController::on_cbSerialPort_currentIndexChanged(int index)
{
    if (rebuildingDeviceList)
        return;
    ConnectPortItem(index, true);
}

// Releases the device and sets it again on the chosen entry's port. The user's own choice comes
// with remember set; the device switch passes false, so a fallback does not overwrite the stored
// port.
void DeviceController::ConnectPortItem(int index, bool remember)
{
    // An open connection of another type is left alone. With no connection at all the method goes
    // on and tries to make one.
    if (Connection* link = GetCurrentConnection())
    {
        const int type = link->GetType();
        if (type != ConnectionType_Serial && type != ConnectionType_LibUSB && type != ConnectionType_CDM)
            return;
    }
    const QString data = ui.cbSerialPort->itemData(index).toString();
    AppPrefs* prefs = GetAppPrefs();
    bool ok = false;
    // The item data holds the position in DeviceList. The row number would not do, since records
    // without a driver get no row in the box.
    const int deviceIndex = ui.cbDeviceList->currentData().toInt(&ok);
    if (!prefs || !ok || deviceIndex < 0 || deviceIndex >= prefs->DeviceList.size())
        return;
    DeviceRecord* device = prefs->DeviceList[deviceIndex];
    window.ReleaseDevice(false);
    // "(Choose)" goes through as it is: no port has that name, and the next
    // device switch finds it on the placeholder.
    const QString port = data == kAuto ? QString() : data;
    window.SetDevice(device, port, true);
    // Checked after SetDevice, so a choice that leaves no driver current is not stored. The
    // automatic choice removes the setting instead, and the next device switch, finding nothing
    // stored, lets the driver choose.
    if (remember && GetCurrentProtocol())
    {
        if (port.isEmpty())
            device->RemoveSetting(kCommPort);
        else
            device->SetSettingString(kCommPort, port);
    }
}

// --- the exclusion menu ---

void DeviceController::FillPortMenu(QMenu* menu)
{
    const DeviceRecord* device = GetCurrentDevice();
    if (!device || device->connectionKind != DeviceRecord::Connection_Serial)
        return;
    const QStringList excludes = SerialPortList::Excludes();
    const bool shown = SerialPortList::ShowExcluded();
    // Index 0 is the placeholder and -1 means an empty box; neither names a port to exclude.
    if (ui.cbSerialPort->currentIndex() > 0)
    {
        const QString port = ui.cbSerialPort->currentData().toString();
        // An excluded port that is selected while excluded ones are hidden gets neither entry;
        // Show Excluded has to come first.
        if (shown && excludes.contains(port))
            connect(menu->addAction(tr("Include %1").arg(port)), &QAction::triggered, this,
                    &DeviceController::SerialIncludePort);
        else if (!excludes.contains(port))
            connect(menu->addAction(tr("Exclude %1").arg(port)), &QAction::triggered, this,
                    &DeviceController::SerialExcludePort);
    }
    // With nothing excluded, showing and hiding would make no difference, so neither is offered.
    if (!excludes.isEmpty())
    {
        if (shown)
            connect(menu->addAction(tr("Hide Excluded")), &QAction::triggered, this,
                    &DeviceController::SerialHideExcluded);
        else
            connect(menu->addAction(tr("Show Excluded")), &QAction::triggered, this,
                    &DeviceController::SerialShowExcluded);
    }
}

// exec returns only when the menu has closed, so the menu can live on the stack. For other
// connection kinds FillPortMenu adds nothing and no menu opens.
void DeviceController::on_cbSerialPort_customContextMenuRequested(const QPoint& pos)
{
    QMenu menu(window.Widget());
    FillPortMenu(&menu);
    if (!menu.isEmpty())
        menu.exec(ui.cbSerialPort->mapToGlobal(pos));
}

// The port is read first because ReselectDevice runs the whole device switch, which refills the
// box and changes its current entry. The list is changed and copied to the preferences before
// that, so the refill works with the new exclusions.
void DeviceController::SerialExcludePort()
{
    const QString port = ui.cbSerialPort->currentData().toString();
    if (SerialPortList::Excludes().contains(port))
        return;
    SerialPortList::ExcludePort(port);
    StoreExcludes();
    ReselectDevice();
}

// Mirrors SerialExcludePort: a port that is not excluded ends it before the device is released and
// reconnected.
void DeviceController::SerialIncludePort()
{
    const QString port = ui.cbSerialPort->currentData().toString();
    if (!SerialPortList::Excludes().contains(port))
        return;
    SerialPortList::IncludePort(port);
    StoreExcludes();
    ReselectDevice();
}

// The exclusion list itself does not change here, so there is nothing to copy to the preferences;
// the device switch refills the box.
void DeviceController::SerialShowExcluded()
{
    SerialPortList::SetShowExcluded(true);
    ReselectDevice();
}

void DeviceController::SerialHideExcluded()
{
    SerialPortList::SetShowExcluded(false);
    ReselectDevice();
}
