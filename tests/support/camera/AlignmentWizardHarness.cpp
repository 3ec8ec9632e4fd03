// The camera alignment wizard on a test camera, for the real-window test.
// The camera shows a rendered alignment target (four ringed crosses 180 mm
// apart about a centre ring, on white); the program takes the picture
// itself and opens the marking page. First, on the cut page, it prints
//   "targets <x> <y> <w> <h>"  the target picture's label
// and waits for the line "next" on its standard input. It then prints, one
// per line:
//   "mark<n> <x> <y>"   screen position of corner mark n's centre
//   "next <x> <y>"      the Next button
//   "view <x> <y> <w> <h>"  the picture view
// and "NEXT <0|1>" whenever Next changes state. Closing the standard input,
// or Ctrl+Q, ends it.

#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "camera/capture/CameraCap.h"
#include "camera/wizards/CameraAlignmentWizard.h"
#include "support/camera/FileVisionDeviceSource.h"
#include "support/camera/JobRoadSpy.h"
#include "widgets/BitmapInteractionWidget.h"

#include "support/WindowTesting.h"

#include <QApplication>
#include <QJsonArray>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace
{
const QSize kPicture(1296, 972);
constexpr double kPxPerMm = 3.0;

// Mark n's centre in picture pixels (y down): the target's (x, y) mm, y up,
// about the picture centre.
QPointF MarkPixel(int n)
{
    const QPointF mm[4] = {{-90, 90}, {90, 90}, {90, -90}, {-90, -90}};
    return QPointF(kPicture.width() / 2.0 + mm[n].x() * kPxPerMm, kPicture.height() / 2.0 - mm[n].y() * kPxPerMm);
}

QImage TargetPicture()
{
    QImage picture(kPicture, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 30, 20), 2.0));
    const double r = 10.5 * kPxPerMm;
    for (int n = 0; n < 4; ++n)
    {
        const QPointF c = MarkPixel(n);
        p.drawEllipse(c, r, r);
        p.drawLine(c - QPointF(r, 0), c + QPointF(r, 0));
        p.drawLine(c - QPointF(0, r), c + QPointF(0, r));
        p.drawText(c + QPointF(r + 6, -r), QString::number(n + 1));
    }
    const QPointF centre(kPicture.width() / 2.0, kPicture.height() / 2.0);
    p.drawEllipse(centre, 5.5 * kPxPerMm, 5.5 * kPxPerMm);
    p.drawEllipse(centre, r, r);
    return picture;
}

class NextWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::EnabledChange)
        {
            std::printf("NEXT %d\n", static_cast<QWidget*>(watched)->isEnabled() ? 1 : 0);
            std::fflush(stdout);
        }
        return false;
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
    device.width = 600.0f;
    device.height = 400.0f;
    // A stored lens without distortion: the wizard starts at the cut page
    // and the picture passes unchanged in shape.
    device.settings.insert(QStringLiteral("cameraMatrix"), QJsonArray{1000, 0, 0, 0, 1000, 0, 648, 486, 1});
    device.settings.insert(QStringLiteral("distortionMatrix"), QJsonArray{0, 0, 0, 0, 0});
    SetCurrentDevice(&device);
    JobRoadSpy window;

    CameraCap* cap = GetCameraCap();
    auto* source = new FileVisionDeviceSource(FileVisionDeviceSource::GuiThread);
    cap->Sources().AddSource(source);
    VisionDevice* camera = source->AddCamera(QStringLiteral("test"), QStringLiteral("Test camera"),
                                             {{0, kPicture, QStringLiteral("MJPG"), 30.0f, true}});
    FileVisionDeviceSource::WorkerOf(camera)->SetPicture(TargetPicture());
    FileVisionDeviceSource::WorkerOf(camera)->SetFrameInterval(100);
    source->Publish();
    cap->SelectCamera(camera);

    int code = 0;
    {
        CameraAlignmentWizard wizard;
        wizard.device = &device;
        NextWatch watch;
        wizard.pbNext->installEventFilter(&watch);
        auto advance = [&wizard]()
        {
            wizard.on_pbNext_clicked(); // to the capture page
            wizard.on_pbCapture_clicked();
        };
        // "next" goes on from the cut page; the end of the input ends it.
        auto* input = new QSocketNotifier(0, QSocketNotifier::Read, &wizard);
        QByteArray line;
        QObject::connect(input, &QSocketNotifier::activated, &wizard,
                         [input, &line, &wizard, advance]()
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
                             if (line == "next")
                                 advance();
                             line.clear();
                         });
        auto* quit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), &wizard);
        QObject::connect(quit, &QShortcut::activated, &wizard, &QDialog::reject);

        QTimer::singleShot(300, &wizard,
                           [&wizard]()
                           {
                               const QLabel* targets = wizard.findChild<QLabel*>(QStringLiteral("label_3"));
                               const QPoint corner = targets ? targets->mapToGlobal(QPoint(0, 0)) : QPoint();
                               std::printf("targets %d %d %d %d\n", corner.x(), corner.y(),
                                           targets ? targets->width() : 0, targets ? targets->height() : 0);
                               std::fflush(stdout);
                           });
        auto* poll = new QTimer(&wizard);
        QObject::connect(poll, &QTimer::timeout, &wizard, [&wizard, poll]() {
            if (wizard.capturedImage.isNull())
                return;
            poll->stop();
            wizard.on_pbNext_clicked(); // to the marking page
            QTimer::singleShot(500, &wizard, [&wizard]() {
                BitmapInteractionWidget* view = wizard.bmPreview;
                for (int n = 0; n < 4; ++n)
                {
                    const QPointF px = MarkPixel(n);
                    const QPoint at = view->mapToGlobal(view->WidgetAt(QPointF(px.x(), -px.y())).toPoint());
                    std::printf("mark%d %d %d\n", n + 1, at.x(), at.y());
                }
                const QPoint next = wizard.pbNext->mapToGlobal(wizard.pbNext->rect().center());
                std::printf("next %d %d\n", next.x(), next.y());
                const QPoint corner = view->mapToGlobal(QPoint(0, 0));
                std::printf("view %d %d %d %d\n", corner.x(), corner.y(), view->width(), view->height());
                std::fflush(stdout);
            });
        });
        poll->start(100);
        wizard.show();
        code = wizard.exec() == QDialog::Rejected ? 0 : 3;
    }
    cap->ReleaseSources();
    SetCurrentDevice(nullptr);
    return code;
}
