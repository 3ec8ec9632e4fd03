// Placing one corrected overhead photo on a 600 x 400 mm bed: the warp
// through the alignment, the crop and the bitmap the canvas paints.

#include "BenchSupport.h"
#include "CameraBench.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/CaptureHooks.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/calibration/ImageCorrection.h"
#include "camera/panel/CameraControlWidget.h"

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <memory>

namespace
{
// A window whose canvas keeps the capture.
class Canvas : public CaptureHooks
{
public:
    BitmapShape* BackgroundCapture() override { return capture.get(); }
    // Takes ownership: the capture held before is deleted, and null leaves the canvas without one.
    bool SetBackgroundCapture(BitmapShape* shape) override
    {
        capture.reset(shape);
        return true;
    }
    std::unique_ptr<BitmapShape> capture;
};

std::unique_ptr<AppPrefs> prefs;
DeviceRecord device;
Canvas canvas;
std::unique_ptr<CameraControlWidget> panel;
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BenchSpec spec{"bench_placecapture",
                   "overhead capture of an n-wide colour photo placed on the canvas",
                   {1280, 1920, 2592},
                   [](long n)
                   {
                       // The globals receive plain pointers, so prefs, device and canvas have to
                       // stay alive until main clears them. They are set before the panel is made,
                       // so its constructor already finds them.
                       prefs = std::make_unique<AppPrefs>();
                       SetAppPrefs(prefs.get());
                       SetCurrentDevice(&device);
                       SetCaptureHooks(&canvas);
                       GetAppGlobals().workspace.workAreaSize = Point2(600, 400);
                       panel = std::make_unique<CameraControlWidget>();
                       panel->calibration = BenchRecord();
                       const QImage photo = BenchPhoto(BenchPhotoSize(n));
                       // The lens correction belongs to the preparing step; the measured one
                       // starts from the corrected photo.
                       panel->lastCapture = UndistortPhoto(panel->calibration, photo, true, false);
                       // The size of the photo as taken, before the correction.
                       panel->lastCaptureSize = photo.size();
                   },
                   [](long)
                   {
                       // The result arrives through the capture hooks, which is why the check
                       // looks at the canvas and not at the panel.
                       panel->PlaceCapturedImage();
                       if (!canvas.capture || !canvas.capture->GetSourceImage())
                           std::abort();
                   }};
    const int code = BenchMain(argc, argv, spec);
    // The panel is a widget and must go while the QApplication still lives; left to static
    // destruction it would outlast it. Panel and capture are both freed before the hooks, device
    // and prefs are cleared, so their destructors can still reach these.
    panel.reset();
    canvas.capture.reset();
    SetCaptureHooks(nullptr);
    SetCurrentDevice(nullptr);
    SetAppPrefs(nullptr);
    return code;
}
