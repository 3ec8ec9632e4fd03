// The test tools in a program of their own, for their real-window test, on
// a fake Corvane driver with an open link and a window that records the job
// road. Modes: "lensclean", "testfire", "focus", "interval", "corvane2cal",
// "corvane3cal". Once the dialog is on the screen it prints "window x y w h"
// and the centres of the buttons and boxes the test clicks ("name x y"); the
// calibration wizards print "page <id>" and those centres again on every
// page. Every job and command the driver gets is printed as "job <text>" or
// "gcode <text>" with line feeds as "|", every job-road call as
// "road <what> <action> <shapes>". It ends when the dialog closes, printing
// the device record's settings as "setting <key> <value>".

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/tools/Corvane2CalibrateWizard.h"
#include "camera/tools/Corvane2TestFire.h"
#include "camera/tools/Corvane3CalibrateWizard.h"
#include "camera/tools/CorvaneLensCleanWizard.h"
#include "camera/tools/FocusTest.h"
#include "camera/tools/IntervalTest.h"
#include "support/FakeConnection.h"
#include "support/camera/FakeCorvaneDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QJsonObject>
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

// Each page of a calibration wizard, once laid out: its id and the places
// of the step buttons and of the reading boxes shown.
void ReportPages(QWizard* wizard, std::function<void()> boxes)
{
    QObject::connect(wizard, &QWizard::currentIdChanged, wizard,
                     [wizard, boxes](int id)
                     {
                         QTimer::singleShot(200, wizard,
                                            [wizard, boxes, id]
                                            {
                                                std::printf("page %d\n", id);
                                                Print("next", wizard->button(QWizard::NextButton));
                                                Print("finish", wizard->button(QWizard::FinishButton));
                                                boxes();
                                                std::fflush(stdout);
                                            });
                     });
}

void PrintIfShown(const char* name, const QWidget* w)
{
    if (w->isVisible())
        Print(name, w);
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
    else if (mode == QLatin1String("interval"))
    {
        IntervalTest dialog;
        dialog.SetDevice(&device);
        dialog.move(40, 40);
        WhenShown(&dialog,
                  [&dialog]
                  {
                      Print("minInterval", dialog.sbMinInterval);
                      Print("ok", dialog.buttonBox->button(QDialogButtonBox::Ok));
                  });
        result = dialog.exec();
    }
    else if (mode == QLatin1String("corvane2cal"))
    {
        Corvane2CalibrateWizard wizard;
        wizard.device = &device;
        wizard.move(40, 40);
        ReportPages(&wizard,
                    [&wizard]
                    {
                        PrintIfShown("vertical", wizard.sbCalibrateVertical);
                        PrintIfShown("horizontal", wizard.sbCalibrateHorizontal);
                    });
        WhenShown(&wizard, [&wizard] { Print("next", wizard.button(QWizard::NextButton)); });
        result = wizard.exec();
    }
    else if (mode == QLatin1String("corvane3cal"))
    {
        Corvane3CalibrateWizard wizard;
        wizard.device = &device;
        wizard.move(40, 40);
        ReportPages(&wizard, [&wizard] { PrintIfShown("reading", wizard.sbCalibrate); });
        WhenShown(&wizard, [&wizard] { Print("next", wizard.button(QWizard::NextButton)); });
        result = wizard.exec();
    }
    SetCurrentProtocol(nullptr);
    SetAppPrefs(nullptr);
    // Numbers to six digits: the floats the tools store, as typed.
    for (auto it = device.settings.constBegin(); it != device.settings.constEnd(); ++it)
        std::printf("setting %s %s\n", qPrintable(it.key()),
                    qPrintable(it.value().isDouble() ? QString::number(it.value().toDouble(), 'g', 6)
                                                     : it.value().toVariant().toString()));
    std::printf("closed %d\n", result);
    std::fflush(stdout);
    return 0;
}
