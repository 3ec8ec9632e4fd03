// The device searches alone in their windows, for their real-window tests.
//
//   --port <device>  the device list for "Find My Laser": its only serial
//                    port is that pseudo-terminal (the test plays a
//                    controller on it); no USB bus or FTDI chip of the
//                    machine is searched.
//   --bridge         the bridge search in select mode on a network of its
//                    own: one bare bridge on host 23 of the process's own
//                    loopback subnet.
//   --usbfinder      the USB finder over a device list of its own.
//   --wifi <device>  the Corvane Pro Wi-Fi set-up, its driver connected to
//                    that pseudo-terminal (the test plays the Pro on it).
//
// Commands on its standard input:
//
//   rows    the discovery wizard's result rows, one "row <text> | <type> |
//           <connection>" line each, then "end".
//   page    "page <id>" of the new device wizard shown, or "page -1".
//   bridge  "status <text>", "row <info> | <type> | <address>" lines,
//           "finish <text> <shown>", then "end".
//   plug    a CH340 adapter without a serial port appears in the USB list.
//   report  the USB finder's page and report lines, then "end".
//   wifi    "page <id>", "message <text>", "device <kind> <address>", then
//           "end".

#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "CoreGui/laser/transport/SerialPortList.h"
#include "CoreGui/laser/transport/UsbBulkBackend.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"
#include "CoreGui/laser/transport/Connection_Serial_Async.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/devicesetup/discovery/BridgeDiscoveryWizard.h"
#include "dialogs/devicesetup/discovery/Corvane3WifiWizard.h"
#include "laser/makers/Protocol_Corvane.h"
#include "dialogs/devicesetup/discovery/DeviceDiscoveryWizard.h"
#include "dialogs/devicesetup/DevicesDialog.h"
#include "dialogs/devicesetup/NewDeviceWizard.h"
#include "dialogs/devicesetup/discovery/USBDeviceFinderWizard.h"
#include "laser/dsp/DspDrivers.h"
#include "laser/galvo/GalvoDrivers.h"
#include "laser/makers/VendorDrivers.h"

#include "support/FakeBridge.h"
#include "support/LoopbackSubnet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QLabel>
#include <QTextEdit>
#include <QSocketNotifier>
#include <QTreeWidget>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace
{
class OnePort : public SerialPortSource
{
public:
    explicit OnePort(const QString& device)
    {
        m_port.systemLocation = device;
        m_port.portName = device.mid(5); // after "/dev/"
        m_port.vendorId = 0x2341;
        m_port.productId = 0x0043;
    }
    OnePort(const QString& device, quint16 vendor, quint16 product) : OnePort(device)
    {
        m_port.vendorId = vendor;
        m_port.productId = product;
    }
    QList<SerialPortInfo> Ports() const override { return {m_port}; }

private:
    SerialPortInfo m_port;
};

// A USB bus with nothing on it.
class EmptyBus : public UsbBulkBackend
{
public:
    int Init() override { return 0; }
    void Exit() override {}
    QString ErrorText(int code) const override { return QString::number(code); }
    std::unique_ptr<UsbDeviceListing> ListDevices(int& error) override
    {
        error = -1;
        return nullptr;
    }
};

class SwitchedUsb : public UsbDeviceSource
{
public:
    bool Interfaces(QList<UsbInterfaceEntry>& out) const override
    {
        out = {{"\\\\?\\usb#vid_046d&pid_c077#5&1&0&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", {}}};
        if (plugged)
            out.append(UsbInterfaceEntry{"\\\\?\\usb#vid_1a86&pid_7523#5&2&0&2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", {}});
        return true;
    }
    bool plugged = false;
};

std::shared_ptr<SwitchedUsb>& Usb()
{
    static auto usb = std::make_shared<SwitchedUsb>();
    return usb;
}

template <typename T> T* Shown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(w); found && found->isVisible())
            return found;
    return nullptr;
}

void Answer(const QByteArray& command)
{
    if (command == "rows")
    {
        if (auto* wizard = Shown<DeviceDiscoveryWizard>())
        {
            const QTreeWidget* tree = wizard->Form()->tvDevices;
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
            {
                const QTreeWidgetItem* item = tree->topLevelItem(i);
                std::printf("row %s | %s | %s\n", qPrintable(item->text(0)), qPrintable(item->text(1)),
                            qPrintable(item->text(2)));
            }
        }
        std::printf("end\n");
    }
    else if (command == "bridge")
    {
        if (auto* wizard = Shown<BridgeDiscoveryWizard>())
        {
            std::printf("status %s\n", qPrintable(wizard->Form()->lblScanStatus->text()));
            const QTreeWidget* tree = wizard->Form()->tvDevices;
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
            {
                const QTreeWidgetItem* item = tree->topLevelItem(i);
                std::printf("row %s | %s | %s\n", qPrintable(item->text(0)), qPrintable(item->text(1)),
                            qPrintable(item->text(2)));
            }
            std::printf("finish %s %d\n", qPrintable(wizard->buttonText(QWizard::FinishButton)),
                        int(wizard->button(QWizard::FinishButton)->isVisible()));
        }
        std::printf("end\n");
    }
    else if (command == "wifi")
    {
        if (auto* wizard = Shown<Corvane3WifiWizard>())
        {
            std::printf("page %d\n", wizard->currentId());
            std::printf("message %s\n", qPrintable(wizard->Form()->lblConnectMsg->text()));
        }
        if (const DeviceRecord* device = GetCurrentDevice())
            std::printf("device %d %s\n", device->connectionKind, qPrintable(device->info));
        std::printf("end\n");
    }
    else if (command == "plug")
        Usb()->plugged = true;
    else if (command == "report")
    {
        if (auto* wizard = Shown<USBDeviceFinderWizard>())
        {
            std::printf("page %d\n", wizard->currentId());
            for (const QString& line : wizard->teText->toPlainText().split(QLatin1Char('\n')))
                std::printf("line %s\n", qPrintable(line));
        }
        std::printf("end\n");
    }
    else if (command == "page")
    {
        NewDeviceWizard* wizard = Shown<NewDeviceWizard>();
        std::printf("page %d\n", wizard ? wizard->currentId() : -1);
    }
    std::fflush(stdout);
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--port"));
    const bool bridge = args.contains(QStringLiteral("--bridge"));
    const bool finder = args.contains(QStringLiteral("--usbfinder"));
    const qsizetype wifiAt = args.indexOf(QStringLiteral("--wifi"));
    if (!bridge && !finder && wifiAt < 0 && (at < 0 || at + 1 >= args.size()))
        return 2;
    RegisterBuiltInResources();
    ProtocolDescriptor::RegisterDeviceTypes();
    RegisterDspDrivers();
    RegisterGalvoDrivers();
    RegisterVendorDrivers();
    ConnectionRegistry::RegisterKinds();
    if (at >= 0 && at + 1 < args.size())
        SerialPortList::SetSource(std::make_shared<OnePort>(args.at(at + 1)));
    DiscoverySources::Current().usb = std::make_shared<EmptyBus>();
    DiscoverySources::Current().ftdiSerialNumbers = [] { return QStringList(); };
    AppPrefs prefs;
    SetAppPrefs(&prefs);

    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(input, &QSocketNotifier::activated, &app,
                     [input]
                     {
                         char line[64] = {};
                         const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
                         if (n <= 0)
                         {
                             input->setEnabled(false);
                             return;
                         }
                         for (const QByteArray& command : QByteArray(line, int(n)).split('\n'))
                             if (!command.trimmed().isEmpty())
                                 Answer(command.trimmed());
                     });

    int code = 0;
    if (bridge)
    {
        DiscoveryTiming::Current() = DiscoveryTiming().DividedBy(5);
        static FakeNetwork network;
        network.table = LoopbackSubnet::Host(23) + QStringLiteral("  00-1a-2b-3c-4d-17\n");
        network.local = LoopbackSubnet::Base() | 1u;
        FakeNetwork::prototype = &network;
        NetworkScanBackend::SetMaker(&FakeNetwork::Make);
        FakeBridge bare(LoopbackSubnet::Host(23), std::nullopt);
        BridgeDiscoveryWizard wizard;
        wizard.SetSelectMode(true);
        wizard.show();
        code = app.exec();
    }
    else if (wifiAt >= 0 && wifiAt + 1 < args.size())
    {
        // The Pro finds its port by its own USB ids.
        SerialPortList::SetSource(std::make_shared<OnePort>(args.at(wifiAt + 1), 8137, 33241));
        DeviceRecord device;
        device.typeName = QStringLiteral("Corvane Pro");
        device.connectionKind = DeviceRecord::Connection_Serial;
        device.homeOnStartup = false;
        device.positionTimerEnable = false;
        device.settings.insert(QStringLiteral("EnableDTR"), true);
        Connection_Serial_Async serial;
        auto driver = std::make_unique<Protocol_Corvane3>();
        driver->SetDevice(&device);
        driver->SetConnection(&serial);
        driver->Init();
        // The set-up talks to a connected machine, as from the window.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 15000)
        {
            auto* t = driver->Thread();
            if (t && t->answered && !t->busy && t->state == Protocol_GCode_Thread::State_Idle &&
                driver->request.complete)
                break;
            QThread::msleep(20);
        }
        SetCurrentProtocol(driver.get());
        SetCurrentDevice(&device);
        {
            Corvane3WifiWizard wizard;
            wizard.show();
            code = app.exec();
        }
        SetCurrentProtocol(nullptr);
        SetCurrentDevice(nullptr);
        driver.reset();
    }
    else if (finder)
    {
        USBDeviceFinderWizard wizard;
        wizard.source = Usb();
        wizard.show();
        code = app.exec();
    }
    else
    {
        DevicesDialog dialog;
        dialog.show();
        code = app.exec();
    }
    SetAppPrefs(nullptr);
    return code;
}
