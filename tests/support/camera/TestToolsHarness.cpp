// The test tools in a program of their own, for their real-window test, on
// a fake Corvane driver with an open link and a window that records the job
// road. Modes: "lensclean", "testfire", "focus". Once the dialog is on the
// screen it prints "window x y w h" and the centres of the buttons the test
// clicks ("name x y"); every job and command the driver gets is printed as
// "job <text>" or "gcode <text>" with line feeds as "|", every job-road
// call as "road <what> <action> <shapes>". It ends when the dialog closes.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/tools/Corvane2TestFire.h"
#include "camera/tools/CorvaneLensCleanWizard.h"
#include "camera/tools/FocusTest.h"
#include "support/FakeConnection.h"
#include "support/camera/FakeCorvaneDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace
{
void Line(const char* kind, const QByteArray& text)
{
    QByteArray shown = text;
    shown.replace('\n', '|');
    std::printf("%s %s\n", kind, shown.constData());
    std::fflush(stdout);
}

class PrintingDriver : public FakeCorvaneDriver
{
public:
    bool SendGCode(const QByteArray& text, bool wait) override
    {
        Line("gcode", text);
        return FakeCorvaneDriver::SendGCode(text, wait);
    }
    qint32 SendJob(const QByteArray& job, bool a, bool b) override
    {
        Line("job", job);
        return FakeCorvaneDriver::SendJob(job, a, b);
    }
};

class PrintingWindow : public CorvaneWindow
{
public:
    void BuildJobWithStartFrom(QList<Shape*> shapes, const Rect2& bounds, JobAction action, CutBuilder* builder,
                               QWidget* previewParent) override
    {
        CorvaneWindow::BuildJobWithStartFrom(shapes, bounds, action, builder, previewParent);
        std::printf("road job %d %d\n", int(action), int(shapes.size()));
        std::fflush(stdout);
    }
};

void Print(const char* name, const QWidget* w)
{
    const QPoint centre = w->mapToGlobal(w->rect().center());
    std::printf("%s %d %d\n", name, centre.x(), centre.y());
}

void WhenShown(QWidget* dialog, std::function<void()> report)
{
    auto* timer = new QTimer(dialog);
    QObject::connect(timer, &QTimer::timeout, dialog,
                     [dialog, timer, report]
                     {
                         if (!dialog->windowHandle() || !dialog->windowHandle()->isExposed())
                             return;
                         timer->stop();
                         const QPoint corner = dialog->mapToGlobal(QPoint(0, 0));
                         std::printf("window %d %d %d %d\n", corner.x(), corner.y(), dialog->width(),
                                     dialog->height());
                         report();
                         std::fflush(stdout);
                     });
    timer->start(50);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    RegisterBuiltInResources();
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    AppPrefs prefs;
    SetAppPrefs(&prefs);
    GetAppGlobals().workspace.bedSize = Point2(400.0f, 300.0f);
    FakeConnection link;
    link.open = true;
    PrintingDriver driver;
    driver.SetConnection(&link);
    SetCurrentProtocol(&driver);
    PrintingWindow window;
    DeviceRecord device;
    device.SetSettingBool(QLatin1StringView("EnableZ"), true);
    int result = 2;
    if (mode == QLatin1String("lensclean"))
    {
        CorvaneLensCleanWizard wizard;
        wizard.move(40, 40);
        WhenShown(&wizard, [&wizard] { Print("continue", wizard.button(QWizard::NextButton)); });
        result = wizard.exec();
    }
    else if (mode == QLatin1String("testfire"))
    {
        {
            Corvane2TestFire dialog;
            dialog.SetDriver(&driver);
            dialog.SetDevice(&device);
            dialog.move(40, 40);
            WhenShown(&dialog, [&dialog] { Print("fire", dialog.pbFireLaser); });
            result = dialog.exec();
        }
        std::fflush(stdout);
    }
    else if (mode == QLatin1String("focus"))
    {
        FocusTest dialog;
        dialog.SetDriver(&driver);
        dialog.SetDevice(&device);
        dialog.move(40, 40);
        WhenShown(&dialog, [&dialog] { Print("preview", dialog.pbPreview); });
        result = dialog.exec();
    }
    SetCurrentProtocol(nullptr);
    SetAppPrefs(nullptr);
    std::printf("closed %d\n", result);
    std::fflush(stdout);
    return 0;
}
