#include "CoreGui/foundation/AppVersion.h"
#include "formats/SVGTranslator.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName("Kerfwerks");
    QApplication app(argc, argv);
    SVGTranslator::InstallBarCodeImporter();
    QApplication::setStyle("fusion");
    QApplication::setApplicationDisplayName(
        QString("Kerfwerks %1%2").arg(AppVersion::VersionText(), AppVersion::NameSuffix()));

    QMainWindow window;
    window.setCentralWidget(new QLabel(QObject::tr("Kerfwerks"), &window));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
