/*
 * Surrounds a live camera panel with the global state it reads, and takes that state down again
 * afterwards. The constructor points the globals at the rig's own members, and the destructor
 * clears those pointers before the members die. A test adds cameras to the scripted source,
 * connects one by id, then drives its worker or looks at the panel's controls. SetCalibration
 * writes only to the device record.
 */
#pragma once

// The camera panel on the process-wide facade with a scripted camera source
// on the GUI thread, a current device, preferences, a fake window with its
// canvas and a recorder of application events.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/calibration/PartnerLensData.h"
#include "camera/capture/CameraCap.h"
#include "camera/panel/CameraControlForm.h"
#include "camera/panel/CameraControlWidget.h"
#include "support/TestSupport.h"
#include "support/camera/FakeCanvasWindow.h"
#include "support/camera/FileVisionDeviceSource.h"

#include <QJsonArray>
#include <QPair>

#include <memory>

// The lens-data calls of the panel, by driver name and operation.
struct PartnerLensRecorder
{
    // The handler captures this, so the recorder must stay at its address until the destructor
    // clears the handler.
    PartnerLensRecorder()
    {
        SetPartnerLensHandler(
            [this](Protocol*, const QString& name, PartnerLensOp op)
            {
                // For a driver named "A", Restore is logged as "A restore"; any other operation is
                // logged as "A write".
                calls.append(name + (op == PartnerLensOp::Restore ? QStringLiteral(" restore")
                                                                  : QStringLiteral(" write")));
                return true;
            });
    }
    ~PartnerLensRecorder() { SetPartnerLensHandler(nullptr); }
    QStringList calls;
};

struct PanelRig
{
    // The device and the event receiver are in place before the panel is built, and the scripted
    // source is already registered by then.
    PanelRig()
    {
        SetCurrentDevice(&device);
        SetEventReceiver(&events);
        cap = GetCameraCap();
        // The facade is shared by the whole process, so sources registered earlier are released
        // before the scripted one is added.
        cap->ReleaseSources();
        source = new FileVisionDeviceSource(FileVisionDeviceSource::GuiThread);
        cap->Sources().AddSource(source);
        panel = std::make_unique<CameraControlWidget>();
        GetAppGlobals().workspace.workAreaSize = Point2(600, 400);
    }
    // The panel goes first, while the facade, source and device it works with still exist. Events
    // are settled before the receiver is cleared, so late ones still reach a living recorder.
    ~PanelRig()
    {
        panel.reset();
        cap->ReleaseSources();
        SettleEvents();
        SetCurrentProtocol(nullptr);
        SetEventReceiver(nullptr);
        SetCurrentDevice(nullptr);
    }

    // Only adds the camera; unlike WizardRig::Camera, it neither calls Publish nor selects it.
    VisionDevice* AddCamera(const QString& id, QList<FileVisionMode> modes = CommonModes())
    {
        return source->AddCamera(id, QStringLiteral("Camera ") + id, std::move(modes));
    }
    // Gives null for an id the source doesn't hold.
    FileVisionWorker* Worker(const QString& id) const
    {
        for (VisionDevice* d : source->devices)
            if (d->id == id)
                return FileVisionDeviceSource::WorkerOf(d);
        return nullptr;
    }
    // Selects the camera and lets it start.
    void Connect(const QString& id)
    {
        panel->SelectCameraById(id);
        SettleEvents();
    }
    CameraControlForm& Ui() { return *panel->ui; }

    // Device settings holding a lens calibration and an alignment.
    void SetCalibration(QSize size, bool calibrated, bool aligned,
                        const QList<double>& perspective = {1, 0, 0, 0, 1, 0, 0, 0, 1})
    {
        // Entries are only ever inserted, so passing false leaves values from an earlier call in
        // place.
        if (calibrated)
        {
            // The centre 1296, 972 sits at indexes 6 and 7, and it stays the same whatever size is
            // passed.
            device.settings.insert(QStringLiteral("cameraMatrix"),
                                   QJsonArray{1500.0, 0.0, 0.0, 0.0, 1500.0, 0.0, 1296.0, 972.0, 1.0});
            device.settings.insert(QStringLiteral("distortionMatrix"), QJsonArray{0.0, 0.0, 0.0, 0.0, 0.0});
        }
        // A default QSize() is invalid and QSize(0, 0) is empty; both leave the size keys
        // untouched.
        if (size.isValid() && !size.isEmpty())
        {
            device.settings.insert(QStringLiteral("cameraSizeX"), size.width());
            device.settings.insert(QStringLiteral("cameraSizeY"), size.height());
        }
        // The default perspective is the 3 by 3 identity, which maps points to themselves.
        if (aligned)
        {
            QJsonArray values;
            for (double v : perspective)
                values.append(v);
            device.settings.insert(QStringLiteral("inversePerspective"), values);
        }
    }

    // Members are destroyed in reverse order, so the preferences, declared first, outlive the
    // rest.
    AppPrefsScope prefs;
    DeviceRecord device;
    FakeCanvasWindow window;
    LaserEventRecorder events;
    CameraCap* cap = nullptr;
    FileVisionDeviceSource* source = nullptr; // owned by the facade
    std::unique_ptr<CameraControlWidget> panel;
};
