// The head-camera alignment wizard on a test camera, for the real-window
// test. The camera shows a drawn manual target (circles 3.125 mm apart and
// the 3.125 mm grid, at 10 pixels per millimetre) whose centre lies off the
// picture centre; the program picks the manual mode, opens the camera page
// and goes on to the step that asks for the target centre. It then prints,
// one per line:
//   "target <x> <y>"          screen position of the target centre
//   "view <x> <y> <w> <h>"    the picture view
// and "marker <x> <y>" (screen position of the first cross marker)
// whenever the markers change. Closing the standard input, or Ctrl+Q, ends
// it.
//
// With the argument "calibration" it shows the tag-tracking lens
// calibration wizard instead, on a camera that sees the printed board
// through a known lens, and goes to the capture step. It prints
//   "view <x> <y> <w> <h>" and "capture <x> <y>" (the Capture button) once
// Capture is enabled, and "text <instructions>" whenever they change.

#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "camera/capture/CameraCap.h"
#include "camera/wizards/CameraCalibrationWizard.h"
#include "camera/wizards/HeadCameraAlignmentWizard.h"
#include "support/camera/BoardRender.h"
#include "support/camera/FileVisionDeviceSource.h"
#include "support/camera/JobRoadSpy.h"
#include "widgets/BitmapInteractionWidget.h"

#include "support/WindowTesting.h"

#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace
{
const QSize kPicture(800, 600);
constexpr double kPxPerMm = 10.0;
const QPointF kTargetCentre(470.0, 260.0); // picture pixels, y down

QImage TargetPicture()
{
    QImage picture(kPicture, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 30, 30), 2.0));
    const double pitch = 3.125 * kPxPerMm;
    for (int i = 1; i <= 8; ++i)
        p.drawEllipse(kTargetCentre, i * pitch, i * pitch);
    for (int i = -7; i <= 7; ++i)
    {
        p.drawLine(kTargetCentre + QPointF(i * pitch, -250), kTargetCentre + QPointF(i * pitch, 250));
        p.drawLine(kTargetCentre + QPointF(-250, i * pitch), kTargetCentre + QPointF(250, i * pitch));
    }
    return picture;
}
} // namespace

int RunCalibration(DeviceRecord& device)
{
    CameraCalibrationWizard wizard;
    wizard.device = &device;
    WhenInputCloses(&wizard, [&wizard] { wizard.reject(); });
    auto* quit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), &wizard);
    QObject::connect(quit, &QShortcut::activated, &wizard, &QDialog::reject);
    QTimer::singleShot(300, &wizard, [&wizard]() { wizard.on_pbNext_clicked(); });
    bool announced = false;
    QString shownText;
    auto* poll = new QTimer(&wizard);
    QObject::connect(poll, &QTimer::timeout, &wizard, [&]() {
        if (!announced && wizard.pbCapture->isEnabled())
        {
            announced = true;
            BitmapInteractionWidget* v = wizard.bmPreview;
            const QPoint corner = v->mapToGlobal(QPoint(0, 0));
            std::printf("view %d %d %d %d\n", corner.x(), corner.y(), v->width(), v->height());
            const QPoint at = wizard.pbCapture->mapToGlobal(wizard.pbCapture->rect().center());
            std::printf("capture %d %d\n", at.x(), at.y());
        }
        if (wizard.lblInstructions->text() != shownText)
        {
            shownText = wizard.lblInstructions->text();
            std::printf("text %s\n", qPrintable(shownText));
        }
        std::fflush(stdout);
    });
    poll->start(100);
    wizard.show();
    wizard.exec();
    return 0;
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    auto prefs = std::make_unique<AppPrefs>();
    SetAppPrefs(prefs.get());
    InitLayerTables();
    DeviceRecord device;
    device.width = 600.0f;
    device.height = 400.0f;
    SetCurrentDevice(&device);
    JobRoadSpy window;

    CameraCap* cap = GetCameraCap();
    auto* source = new FileVisionDeviceSource(FileVisionDeviceSource::GuiThread);
    cap->Sources().AddSource(source);
    const bool calibration = argc > 1 && QLatin1String(argv[1]) == QLatin1String("calibration");
    VisionDevice* camera = source->AddCamera(QStringLiteral("test"), QStringLiteral("Test camera"),
                                             {{0, calibration ? QSize(1296, 972) : kPicture, QStringLiteral("MJPG"),
                                               30.0f, true}});
    if (calibration)
    {
        const LensModel lens = LensModel::Pinhole(750.0, 648.0, 486.0, -0.08, 0.02, cv::Size(1296, 972));
        FileVisionDeviceSource::WorkerOf(camera)->SetPicture(
            RenderBoard(lens, NineBoardPoses(280.0)[0]).convertToFormat(QImage::Format_RGB32));
    }
    else
    {
        FileVisionDeviceSource::WorkerOf(camera)->SetPicture(TargetPicture());
    }
    FileVisionDeviceSource::WorkerOf(camera)->SetFrameInterval(100);
    source->Publish();
    cap->SelectCamera(camera);

    if (calibration)
    {
        RunCalibration(device);
    }
    else
    {
        HeadCameraAlignmentWizard wizard;
        wizard.device = &device;
        WhenInputCloses(&wizard, [&wizard] { wizard.reject(); });
        auto* quit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), &wizard);
        QObject::connect(quit, &QShortcut::activated, &wizard, &QDialog::reject);
        QTimer::singleShot(300, &wizard, [&wizard]() {
            wizard.cbMode->setCurrentIndex(0);
            wizard.on_pbNext_clicked(); // the camera page, step 0
        });
        auto* poll = new QTimer(&wizard);
        QList<QPointF> shownMarkers;
        bool announced = false;
        QObject::connect(poll, &QTimer::timeout, &wizard, [&]() {
            BitmapInteractionWidget* view = wizard.bmPreview;
            if (!announced)
            {
                if (wizard.previewImage.isNull() || wizard.step != 0)
                    return;
                wizard.on_pbNext_clicked(); // step 1: the target centre
                announced = true;
                QTimer::singleShot(400, &wizard, [&wizard]() {
                    BitmapInteractionWidget* v = wizard.bmPreview;
                    const QPoint at =
                        v->mapToGlobal(v->WidgetAt(QPointF(kTargetCentre.x(), -kTargetCentre.y())).toPoint());
                    std::printf("target %d %d\n", at.x(), at.y());
                    const QPoint corner = v->mapToGlobal(QPoint(0, 0));
                    std::printf("view %d %d %d %d\n", corner.x(), corner.y(), v->width(), v->height());
                    std::fflush(stdout);
                });
                return;
            }
            if (view->markers != shownMarkers && !view->markers.isEmpty())
            {
                shownMarkers = view->markers;
                const QPoint at = view->mapToGlobal(view->WidgetAt(shownMarkers.first()).toPoint());
                std::printf("marker %d %d %.1f %.1f\n", at.x(), at.y(), shownMarkers.first().x(),
                            -shownMarkers.first().y());
                std::fflush(stdout);
            }
        });
        poll->start(100);
        wizard.show();
        wizard.exec();
    }
    cap->ReleaseSources();
    SetCurrentDevice(nullptr);
    return 0;
}
