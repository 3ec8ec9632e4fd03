#pragma once

// The camera wizards on the process-wide facade: a scripted camera source
// on the GUI thread, a current device, preferences, the job-road spy as the
// main window, a recorder of application events and of the lens-data
// calls.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/calibration/PartnerLensData.h"
#include "camera/capture/CameraCap.h"
#include "support/BoxRecorder.h"
#include "support/TestSupport.h"
#include "support/camera/FileVisionDeviceSource.h"
#include "support/camera/JobRoadSpy.h"

#include <QJsonArray>

struct WizardLensRecorder
{
    WizardLensRecorder()
    {
        SetPartnerLensHandler(
            [this](Protocol*, const QString& name, PartnerLensOp op)
            {
                calls.append(name + (op == PartnerLensOp::Restore ? QStringLiteral(" restore")
                                                                  : QStringLiteral(" write")));
                return true;
            });
    }
    ~WizardLensRecorder() { SetPartnerLensHandler(nullptr); }
    QStringList calls;
};

struct WizardRig
{
    WizardRig()
    {
        device.width = 600.0f;
        device.height = 400.0f;
        SetCurrentDevice(&device);
        SetEventReceiver(&events);
        cap = GetCameraCap();
        cap->ReleaseSources();
        source = new FileVisionDeviceSource(FileVisionDeviceSource::GuiThread);
        cap->Sources().AddSource(source);
        GetAppGlobals().workspace.workAreaSize = Point2(600, 400);
    }
    ~WizardRig()
    {
        cap->ReleaseSources();
        SettleEvents();
        SetEventReceiver(nullptr);
        SetCurrentDevice(nullptr);
    }

    // A camera with one mode of `size` (none for an empty size), selected.
    VisionDevice* Camera(QSize size)
    {
        QList<FileVisionMode> modes;
        if (!size.isEmpty())
            modes.append({0, size, QStringLiteral("MJPG"), 30.0f, true});
        VisionDevice* camera = source->AddCamera(QStringLiteral("cam"), QStringLiteral("Camera"), modes);
        source->Publish();
        cap->SelectCamera(camera);
        SettleEvents();
        return camera;
    }
    FileVisionWorker* Worker(VisionDevice* camera) { return FileVisionDeviceSource::WorkerOf(camera); }

    // A stored lens of `size`.
    void StoreLens(QSize size, const QList<double>& matrix = {1500, 0, 0, 0, 1500, 0, 1296, 972, 1})
    {
        QJsonArray m;
        for (double v : matrix)
            m.append(v);
        device.settings.insert(QStringLiteral("cameraMatrix"), m);
        device.settings.insert(QStringLiteral("distortionMatrix"), QJsonArray{0.1, 0.0, 0.0, 0.0, 0.0});
        device.settings.insert(QStringLiteral("cameraSizeX"), size.width());
        device.settings.insert(QStringLiteral("cameraSizeY"), size.height());
    }

    AppPrefsScope prefs;
    DeviceRecord device;
    JobRoadSpy window;
    LaserEventRecorder events;
    BoxRecorder boxes;
    WizardLensRecorder lens;
    CameraCap* cap = nullptr;
    FileVisionDeviceSource* source = nullptr; // owned by the facade
};
