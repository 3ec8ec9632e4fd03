// The device list alone in a window, for the real-window test of "Find My
// Laser": its only serial port is the one named by "--port <device>" (a
// pseudo-terminal the test plays a controller on), and no USB bus or FTDI
// chip of the machine is searched. It answers two commands on its standard
// input:
//
//   rows    the discovery wizard's result rows, one "row <text> | <type> |
//           <connection>" line each, then "end".
//   page    "page <id>" of the new device wizard shown, or "page -1".

#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "CoreGui/laser/transport/SerialPortList.h"
#include "CoreGui/laser/transport/UsbBulkBackend.h"
#include "CoreGui/settings/AppPrefs.h"
#include "dialogs/DeviceDiscoveryWizard.h"
#include "dialogs/DevicesDialog.h"
#include "dialogs/NewDeviceWizard.h"
#include "laser/dsp/DspDrivers.h"
#include "laser/galvo/GalvoDrivers.h"
#include "laser/vendor/VendorDrivers.h"

#include <QApplication>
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
    if (at < 0 || at + 1 >= args.size())
        return 2;
    RegisterBuiltInResources();
    ProtocolDescriptor::RegisterDeviceTypes();
    RegisterDspDrivers();
    RegisterGalvoDrivers();
    RegisterVendorDrivers();
    ConnectionRegistry::RegisterKinds();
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

    DevicesDialog dialog;
    dialog.show();
    const int code = app.exec();
    SetAppPrefs(nullptr);
    return code;
}
