// The material test dialog over a fake G-code driver, for the real-window
// test. Once shown it prints "preview <x> <y>" (the Preview button's centre
// on the screen) and "size <w> <h>" (the dialog's size); every job the
// dialog hands to the window prints "JOB <action> <shapes>". Ctrl+Q closes.

#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "camera/tools/MaterialTest.h"
#include "support/camera/JobRoadSpy.h"
#include "support/camera/MaterialTestFakes.h"

#include <QApplication>
#include <QKeySequence>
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
    void BuildJobWithStartFrom(QList<Shape*> shapes, const Rect2& bounds, int action, CutBuilder* builder,
                               QWidget* previewParent) override
    {
        JobRoadSpy::BuildJobWithStartFrom(shapes, bounds, action, builder, previewParent);
        std::printf("JOB %d %d\n", action, int(shapes.size()));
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

    int code = 0;
    {
        EnsureMaterialTestSettings(GetCutSetting(0, false), GetCutSetting(1, false), GetCutSetting(2, false));
        MaterialTest dialog;
        dialog.SetDriver(&driver);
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
