/*
 * Starts the program: it names the application, registers the device types, drivers and connection
 * kinds, then shows a window holding a single label and runs the event loop.
 */
#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "formats/svg/SVGTranslator.h"
#include "laser/dsp/DspDrivers.h"
#include "laser/galvo/GalvoDrivers.h"
#include "laser/vendor/VendorDrivers.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    // Static, so it can be set before the application object exists.
    QCoreApplication::setApplicationName("Kerfwerks");
    QApplication app(argc, argv);
    SVGTranslator::InstallBarCodeImporter();
    QApplication::setStyle("fusion");
    QApplication::setApplicationDisplayName(
        QString("Kerfwerks %1%2").arg(AppVersion::VersionText(), AppVersion::NameSuffix()));

    // The device types exist before any window; the connection kinds come
    // after the translations, for their labels.
    ProtocolDescriptor::RegisterDeviceTypes();
    RegisterDspDrivers();
    RegisterGalvoDrivers();
    RegisterVendorDrivers();
    ConnectionRegistry::RegisterKinds();

    // Declared after app, so it is destroyed first; a widget must not outlive the QApplication.
    QMainWindow window;
    window.setCentralWidget(new QLabel(QObject::tr("Kerfwerks"), &window));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
