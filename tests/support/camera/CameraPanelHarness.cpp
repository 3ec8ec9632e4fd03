// The camera panel in a window of its own, for the real-window test: a
// main window with a stand-in canvas that paints the background capture
// under a design, and the panel in its dock.
//
//   kw_camera_panel_harness --prefsdir <folder>
//
// The folder holds "prefs.ini" (the camera preferences) and "device.json"
// (the current device). Once shown, the program prints the screen places
// the test needs, one per line: "<name> <x> <y>" (and a width and height
// for areas). Closing the standard input, or Ctrl+Q, ends it.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/CaptureHooks.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/capture/CameraCap.h"
#include "camera/panel/CameraControlForm.h"
#include "camera/panel/CameraControlWidget.h"

#include "support/WindowTesting.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace
{
// The design shown over the capture: a green block, world millimetres.
const QRectF kDesign(100, 60, 100, 80);

// Paints in three layers: the capture at its opacity, the outline of the work area, then the
// opaque design block, so the capture never covers the design. Both pointer and opacity are set
// from outside by the window, and a change shows only after update().
class Canvas : public QWidget
{
public:
    BitmapShape* capture = nullptr;
    float opacity = 0.5f;

    // Maps world millimetres (y up) to widget pixels (y down), with the work area centred and
    // filling 95 % of the tighter side. Qt applies the last call first: centre the work area on
    // the origin, scale and flip, then move to the widget's middle. With a 400 x 300 work area in
    // an 800 x 600 widget, s is 1.9 and world (0, 0) lands at (20, 585), bottom left. The work
    // area must be non-zero, as it is a divisor.
    QTransform View() const
    {
        const Point2 work = GetAppGlobals().workspace.workAreaSize;
        const double s = std::min(width() / double(work.x), height() / double(work.y)) * 0.95;
        QTransform t;
        t.translate(width() / 2.0, height() / 2.0);
        t.scale(s, -s);
        t.translate(-work.x / 2.0, -work.y / 2.0);
        return t;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(248, 248, 248));
        const QTransform view = View();
        if (capture && opacity > 0.0f && capture->GetSourceImage())
        {
            p.save();
            p.setOpacity(opacity);
            // The left factor applies first: the shape's own transform takes its local,
            // origin-centred rectangle into the world, then the view takes that to pixels.
            p.setTransform(capture->transform.ToQTransform() * view);
            const QRectF place(-capture->HalfWidth, -capture->HalfHeight, capture->Width, capture->Height);
            p.drawImage(place, *capture->GetSourceImage());
            p.restore();
        }
        // Replaces the painter's transform instead of adding to it, so the outline and design are
        // in plain world millimetres.
        p.setTransform(view);
        const Point2 work = GetAppGlobals().workspace.workAreaSize;
        // A width of 0 makes a cosmetic pen, one pixel wide whatever the view's scale.
        p.setPen(QPen(Qt::black, 0));
        p.drawRect(QRectF(0, 0, work.x, work.y));
        p.fillRect(kDesign, QColor(0, 120, 0));
    }
};

class HarnessWindow : public QMainWindow, public MainWindowHooks, public CaptureHooks
{
public:
    HarnessWindow()
    {
        setWindowTitle(QStringLiteral("Camera panel"));
        canvas = new Canvas;
        setCentralWidget(canvas);
        // The canvas must exist before the hooks are set, since they use it unchecked, and the
        // hooks are set before the panel is built so that calls made from its constructor already
        // land here.
        SetMainWindowHooks(this);
        SetCaptureHooks(this);
        SetEventReceiver(this);
        panel = new CameraControlWidget(this);
        addDockWidget(Qt::RightDockWidgetArea, panel);
        WhenInputCloses(this, [this] { close(); });
        auto* quit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), this);
        connect(quit, &QShortcut::activated, this, &QWidget::close);
    }
    ~HarnessWindow() override
    {
        // Events are cut off first. The panel then goes while the hooks and the canvas still work,
        // because its teardown may call them. The canvas itself is a child widget and is destroyed
        // later by the base class, so its capture has to be deleted here.
        SetEventReceiver(nullptr);
        delete panel;
        panel = nullptr;
        delete canvas->capture;
        canvas->capture = nullptr;
        SetCaptureHooks(nullptr);
        SetMainWindowHooks(nullptr);
    }

    QWidget* WindowWidget() override { return this; }
    BitmapShape* BackgroundCapture() override { return canvas->capture; }
    // The window owns the shape from here on: ClearBackgroundCapture or the destructor deletes it,
    // so the caller must not.
    bool SetBackgroundCapture(BitmapShape* shape) override
    {
        canvas->capture = shape;
        canvas->update();
        return true;
    }
    void ClearBackgroundCapture() override
    {
        delete canvas->capture;
        canvas->capture = nullptr;
    }
    float BackgroundCaptureOpacity() override { return canvas->opacity; }
    void SetBackgroundCaptureOpacity(float value) override { canvas->opacity = value; }
    void RepaintCanvas() override { canvas->update(); }

    bool event(QEvent* e) override
    {
        // The panel is null while the constructor runs, and events such as the title change
        // already arrive then.
        if (panel && int(e->type()) == LaserEvent_CameraCalibrationChanged)
        {
            panel->LoadCameraSettings();
            return true;
        }
        if (panel && int(e->type()) == LaserEvent_CameraPrefsChanged)
        {
            panel->CameraPreferencesChanged();
            return true;
        }
        return QMainWindow::event(e);
    }

    // The places the test probes and clicks, in screen pixels.
    void PrintPlaces()
    {
        // Needs a window that is shown and laid out, since the positions come from the current
        // widget geometry.
        auto point = [](const char* name, QPoint at) { std::printf("%s %d %d\n", name, at.x(), at.y()); };
        QPushButton* update = panel->ui->pbUpdateOverlay;
        point("update", update->mapToGlobal(update->rect().center()));
        const QTransform view = canvas->View();
        auto world = [&](const char* name, QPointF mm)
        { point(name, canvas->mapToGlobal(view.map(mm).toPoint())); };
        // The design spans x 100 to 200 and y 60 to 140, so its centre is (150, 100). These two
        // points lie at the same height, 50 mm outside its left and right edges, where the capture
        // is not covered.
        world("red", QPointF(50, 100));
        world("blue", QPointF(250, 100));
        world("design", kDesign.center());
        QLabel* preview = panel->ui->lblImg;
        const QPoint corner = preview->mapToGlobal(QPoint(0, 0));
        std::printf("preview %d %d %d %d\n", corner.x(), corner.y(), preview->width(), preview->height());
        // Output to a pipe is buffered in blocks, so without the flush the reading test would keep
        // waiting.
        std::fflush(stdout);
    }

    Canvas* canvas = nullptr;
    CameraControlWidget* panel = nullptr;
};

// A missing key, or a missing file, leaves the value that AppPrefs started with, except for
// UseDefaultCameraCapture, which falls back to true.
void ReadPrefs(const QString& folder, AppPrefs& prefs)
{
    QSettings ini(folder + QStringLiteral("/prefs.ini"), QSettings::IniFormat);
    prefs.UseDefaultCameraCapture = ini.value(QStringLiteral("UseDefaultCameraCapture"), true).toBool();
    prefs.ColorCameraView = ini.value(QStringLiteral("ColorCameraView"), prefs.ColorCameraView).toBool();
    prefs.DarkBackground = ini.value(QStringLiteral("DarkBackground"), prefs.DarkBackground).toBool();
    prefs.WeCreatCameraAddress =
        ini.value(QStringLiteral("WeCreatCameraAddress"), prefs.WeCreatCameraAddress).toString();
    prefs.WeCreatLocalAddress =
        ini.value(QStringLiteral("WeCreatLocalAddress"), prefs.WeCreatLocalAddress).toString();
}

// Returns false when the file cannot be opened. Text that is not valid JSON becomes an empty
// object, and ReadJson decides on that.
bool ReadDevice(const QString& folder, DeviceRecord& device)
{
    QFile file(folder + QStringLiteral("/device.json"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return device.ReadJson(QJsonDocument::fromJson(file.readAll()).object());
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--prefsdir"));
    if (at < 0 || at + 1 >= args.size())
    {
        std::fprintf(stderr, "usage: %s --prefsdir <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = args.at(at + 1);

    // The preferences and the device are handed over as raw pointers, so both are declared outside
    // the window's block and outlive it.
    auto prefs = std::make_unique<AppPrefs>();
    ReadPrefs(folder, *prefs);
    SetAppPrefs(prefs.get());
    DeviceRecord device;
    if (!ReadDevice(folder, device))
    {
        std::fprintf(stderr, "no device in %s\n", qPrintable(folder));
        return 2;
    }
    SetCurrentDevice(&device);
    // Canvas::View divides by this size, so it is set before any window can paint.
    GetAppGlobals().workspace.workAreaSize = Point2(device.width, device.height);

    int code = 0;
    {
        HarnessWindow window;
        window.resize(1200, 700);
        // The sources are set up before the stored camera id is selected from them.
        SetUpCameraSources();
        window.panel->SelectCameraById(device.lastCamera);
        window.show();
        // The delay gives the window time to appear and settle. With the window as context, the
        // call is dropped if it is destroyed sooner.
        QTimer::singleShot(500, &window, [&window] { window.PrintPlaces(); });
        code = app.exec();
        // Released while the window and its panel are still alive, ahead of the destructor at the
        // end of the block.
        if (CameraCap* cap = GetCameraCap())
            cap->ReleaseSources();
    }
    SetCurrentDevice(nullptr);
    SetAppPrefs(nullptr);
    return code;
}
