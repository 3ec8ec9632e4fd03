// The material test dialog over a fake G-code driver, for the real-window
// test. Once shown it prints "preview <x> <y>" (the Preview button's centre
// on the screen) and "size <w> <h>" (the dialog's size); every job the
// dialog hands to the window prints "JOB <action> <shapes>". Closing the
// standard input, or Ctrl+Q, ends it.
// With the argument "wizard" it shows the galvo lens correction wizard over
// a fake galvo driver instead ("next <x> <y>", "size", and "PAGE <id>" on
// every page change); with "simulator" the correction simulator ("image <x>
// <y> <w> <h>" of its preview, "size").

#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "camera/tools/GalvoCorrectionTest.h"
#include "camera/tools/GalvoCorrectionWizard.h"
#include "camera/tools/MaterialTest.h"
#include "support/camera/JobRoadSpy.h"
#include "support/camera/MaterialTestFakes.h"

#include "support/WindowTesting.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace
{
class PrintingSpy : public JobRoadSpy
{
public:
    void BuildJobWithStartFrom(QList<Shape*> shapes, const Rect2& bounds, JobAction action, CutBuilder* builder,
                               QWidget* previewParent) override
    {
        JobRoadSpy::BuildJobWithStartFrom(shapes, bounds, action, builder, previewParent);
        std::printf("JOB %d %d\n", int(action), int(shapes.size()));
        std::fflush(stdout);
    }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    auto prefs = std::make_unique<AppPrefs>();
    SetAppPrefs(prefs.get());
    InitLayerTables();
    DeviceRecord device;
    device.width = 400.0f;
    device.height = 300.0f;
    SetCurrentDevice(&device);
    PrintingSpy window;
    window.startFrom = 2;
    ToolTestDriver driver;
    driver.device = &device;

    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    auto say = [](const char* what, const QWidget* w, bool withSize) {
        const QPoint c = w->mapToGlobal(withSize ? QPoint(0, 0) : w->rect().center());
        if (withSize)
            std::printf("%s %d %d %d %d\n", what, c.x(), c.y(), w->width(), w->height());
        else
            std::printf("%s %d %d\n", what, c.x(), c.y());
        std::fflush(stdout);
    };
    if (mode == QLatin1String("wizard"))
    {
        ToolTestGalvo galvo;
        galvo.device = &device;
        SetCurrentProtocol(&galvo);
        {
            GalvoCorrectionWizard wizard;
            WhenInputCloses(&wizard, [&wizard] { wizard.reject(); });
            auto* quit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), &wizard);
            QObject::connect(quit, &QShortcut::activated, &wizard, &QDialog::reject);
            QObject::connect(&wizard, &QWizard::currentIdChanged, [](int id) {
                std::printf("PAGE %d\n", id);
                std::fflush(stdout);
            });
            QTimer::singleShot(500, &wizard, [&]() {
                say("next", wizard.button(QWizard::NextButton), false);
                std::printf("size %d %d\n", wizard.width(), wizard.height());
                std::fflush(stdout);
            });
            wizard.exec();
        }
        SetCurrentProtocol(nullptr);
        SetCurrentDevice(nullptr);
        SetAppPrefs(nullptr);
        return 0;
    }
    if (mode == QLatin1String("simulator"))
    {
        GalvoCorrectionTest simulator;
        WhenInputCloses(&simulator, [&simulator] { simulator.reject(); });
        auto* quit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), &simulator);
        QObject::connect(quit, &QShortcut::activated, &simulator, &QDialog::reject);
        QTimer::singleShot(500, &simulator, [&]() {
            say("image", simulator.lblImage, true);
            std::printf("size %d %d\n", simulator.width(), simulator.height());
            std::fflush(stdout);
        });
        simulator.exec();
        SetCurrentDevice(nullptr);
        SetAppPrefs(nullptr);
        return 0;
    }

    int code = 0;
    {
        EnsureMaterialTestSettings(GetCutSetting(0, false), GetCutSetting(1, false), GetCutSetting(2, false));
        MaterialTest dialog;
        dialog.SetDriver(&driver);
        WhenInputCloses(&dialog, [&dialog] { dialog.reject(); });
        auto* quit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), &dialog);
        QObject::connect(quit, &QShortcut::activated, &dialog, &QDialog::reject);
        QTimer::singleShot(500, &dialog, [&dialog]() {
            const QPoint c = dialog.pbPreview->mapToGlobal(dialog.pbPreview->rect().center());
            std::printf("preview %d %d\n", c.x(), c.y());
            std::printf("size %d %d\n", dialog.width(), dialog.height());
            std::fflush(stdout);
        });
        code = dialog.exec() == QDialog::Rejected ? 0 : 1;
    }
    GetMaterialTestSettings() = MaterialTestSettings();
    SetCurrentDevice(nullptr);
    SetAppPrefs(nullptr);
    return code;
}
