// The program's main window started as the program starts it, for the
// real-window test of the device switch. The machine's own serial ports
// stay untouched (the port list is empty), the command port is any free
// one, and the window answers one command on its standard input:
//
//   tree    one line per visible named control of the Laser panel,
//           "<name> <x> <y> <width> <height>" in screen pixels, then "end".
//
// Everything else is the program's: "--prefsdir <folder>" and the rest
// ("--forcenew" keeps another instance from taking the window's place).

#include "app/shell/CrashHandler.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"
#include "app/window/RunApplication.h"

#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "CoreGui/laser/transport/SerialPortList.h"
#include "formats/svg/SVGTranslator.h"
#include "laser/dsp/DspDrivers.h"
#include "laser/galvo/GalvoDrivers.h"
#include "laser/makers/VendorDrivers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace
{
class NoPorts : public SerialPortSource
{
public:
    QList<SerialPortInfo> Ports() const override { return {}; }
};

void PrintTree()
{
    MainWindow* window = GetMainWindow();
    if (window && window->ui)
    {
        for (QWidget* widget : window->ui->dockWidgetContents_2->findChildren<QWidget*>())
        {
            const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget) ||
                                 qobject_cast<QComboBox*>(widget) || widget == window->ui->owJobOrigin;
            if (!control || widget->objectName().isEmpty() || !widget->isVisible())
                continue;
            const QPoint at = widget->mapToGlobal(QPoint(0, 0));
            std::printf("%s %d %d %d %d\n", qPrintable(widget->objectName()), at.x(), at.y(), widget->width(),
                        widget->height());
        }
    }
    std::printf("end\n");
    std::fflush(stdout);
}

void RegisterBuiltIns()
{
    SVGTranslator::InstallBarCodeImporter();
    ProtocolDescriptor::RegisterDeviceTypes();
    RegisterDspDrivers();
    RegisterGalvoDrivers();
    RegisterVendorDrivers();
    ConnectionRegistry::RegisterKinds();
    SerialPortList::SetSource(std::make_shared<NoPorts>());
    // Any free port: other programs of the machine may hold the program's.
    LocalCommandPort::SetDefaultPort(0);
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(input, &QSocketNotifier::activated, qApp,
                     [input]() mutable
                     {
                         char line[64] = {};
                         const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
                         if (n <= 0)
                         {
                             input->setEnabled(false);
                             return;
                         }
                         if (QByteArray(line, int(n)).trimmed() == "tree")
                             PrintTree();
                     });
}
} // namespace

int main(int argc, char* argv[])
{
    InstallCrashHandler();
    return RunApplication(argc, argv, RegisterBuiltIns);
}
