// The lens calibration wizard on a test camera, for its real-window test.
// Arguments: "--standard" for a standard lens (a fisheye lens otherwise),
// "--corvane2" for the partner machine's driver. The wizard opens, goes on
// to the capture page and prints for each capture position:
//   "board <x> <y> <w> <h>"  where the position board is drawn
//   "angle <x> <y> <w> <h>"  the capture angle picture's label
//   "position <n>"           the position, 0 to 8, last
// Each line "next" on the standard input goes on to the next position;
// after the last it prints "done". Closing the input, or Ctrl+Q, ends it.

#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/capture/CameraCap.h"
#include "camera/wizards/LensCalibrationWizard.h"
#include "support/RecordingProtocol.h"
#include "support/camera/FileVisionDeviceSource.h"
#include "support/camera/JobRoadSpy.h"

#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace
{
void PrintRect(const char* name, const QWidget* widget, const QRect& local)
{
    const QPoint corner = widget->mapToGlobal(local.topLeft());
    std::printf("%s %d %d %d %d\n", name, corner.x(), corner.y(), local.width(), local.height());
}

void Report(LensCalibrationWizard& wizard)
{
    if (wizard.stackedWidget->currentIndex() != 1)
    {
        std::printf("done\n");
        std::fflush(stdout);
        return;
    }
    // Where the label draws its picture: aligned in its contents.
    const QLabel* board = wizard.lblTicTac;
    const QPixmap picture = board->pixmap();
    const QRect drawn = QStyle::alignedRect(board->layoutDirection(), board->alignment(), picture.size(),
                                            board->contentsRect());
    PrintRect("board", board, drawn);
    PrintRect("angle", wizard.lblCaptureAngle, wizard.lblCaptureAngle->rect());
    std::printf("position %d\n", wizard.calibration.capturePosition);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool standard = args.contains(QStringLiteral("--standard"));
    const bool corvane2 = args.contains(QStringLiteral("--corvane2"));
    auto prefs = std::make_unique<AppPrefs>();
    SetAppPrefs(prefs.get());
    DeviceRecord device;
    device.width = 600.0f;
    device.height = 400.0f;
    SetCurrentDevice(&device);
    JobRoadSpy window;
    RecordingProtocol driver;
    driver.name = corvane2 ? QStringLiteral("Corvane 2 / Core") : QStringLiteral("GRBL");

    CameraCap* cap = GetCameraCap();
    auto* source = new FileVisionDeviceSource(FileVisionDeviceSource::GuiThread);
    cap->Sources().AddSource(source);
    const QSize size(1280, 720);
    VisionDevice* camera = source->AddCamera(QStringLiteral("test"), QStringLiteral("Test camera"),
                                             {{0, size, QStringLiteral("MJPG"), 30.0f, true}});
    QImage grey(size, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    FileVisionDeviceSource::WorkerOf(camera)->SetPicture(grey);
    FileVisionDeviceSource::WorkerOf(camera)->SetFrameInterval(100);
    source->Publish();
    cap->SelectCamera(camera);

    {
        LensCalibrationWizard wizard;
        wizard.device = &device;
        wizard.driver = &driver;
        auto* quit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), &wizard);
        QObject::connect(quit, &QShortcut::activated, &wizard, &QDialog::reject);
        auto* input = new QSocketNotifier(0, QSocketNotifier::Read, &wizard);
        QByteArray line;
        QObject::connect(input, &QSocketNotifier::activated, &wizard,
                         [input, &line, &wizard]()
                         {
                             char c = 0;
                             if (::read(0, &c, 1) <= 0)
                             {
                                 input->setEnabled(false);
                                 wizard.reject();
                                 return;
                             }
                             if (c != '\n')
                             {
                                 line.append(c);
                                 return;
                             }
                             if (line == "next" && wizard.stackedWidget->currentIndex() == 1)
                             {
                                 // The position's samples are not needed to go on.
                                 wizard.on_pbNext_clicked();
                                 QTimer::singleShot(200, &wizard, [&wizard]() { Report(wizard); });
                             }
                             line.clear();
                         });
        QTimer::singleShot(300, &wizard,
                           [&wizard, standard]()
                           {
                               (standard ? wizard.rbStandardLens : wizard.rbFisheyeLens)->setChecked(true);
                               wizard.cbCameraPreset->setCurrentIndex(0); // full calibration
                               wizard.on_pbNext_clicked();
                               QTimer::singleShot(200, &wizard, [&wizard]() { Report(wizard); });
                           });
        wizard.show();
        wizard.exec();
    }
    cap->ReleaseSources();
    SetCurrentDevice(nullptr);
    return 0;
}
