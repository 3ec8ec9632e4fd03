/*
 * Stands in for the main window in camera panel tests by registering itself as the receiver of
 * four sets of hooks for as long as it lives. Calls from the code under test then change a small
 * state (capture, opacity, save flag) or are added to counters and lists, which a test reads
 * directly. The lists keep the calls in order, oldest first.
 */
#pragma once

// The main window as the camera panel sees it: a canvas holding the
// background capture with its opacity, and a record of every call.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/foundation/CaptureHooks.h"
#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/RotaryHooks.h"

#include <QAction>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <memory>

class FakeCanvasWindow : public MainWindowHooks, public CaptureHooks, public JobRoadHooks, public RotaryHooks
{
public:
    FakeCanvasWindow()
    {
        // The object names let code find these actions by name under the widget, which also owns
        // them.
        for (const char* name : {"actionCamera_Chooser", "actionCamera_Calibrate_Lens",
                                 "actionCamera_Calibrate", "actionCamera_Calibrate_Alignment"})
        {
            auto* action = new QAction(QString::fromLatin1(name), &widget);
            action->setObjectName(QString::fromLatin1(name));
            widget.addAction(action);
        }
        SetMainWindowHooks(this);
        SetCaptureHooks(this);
        SetJobRoadHooks(this);
        SetRotaryHooks(this);
    }
    ~FakeCanvasWindow() override
    {
        // Each hook is cleared only if it still points here, so a second fake made later keeps its
        // registration when this one is destroyed.
        if (GetMainWindowHooks() == this)
            SetMainWindowHooks(nullptr);
        if (GetCaptureHooks() == this)
            SetCaptureHooks(nullptr);
        if (GetJobRoadHooks() == this)
            SetJobRoadHooks(nullptr);
        if (GetRotaryHooks() == this)
            SetRotaryHooks(nullptr);
    }

    QWidget* WindowWidget() override { return &widget; }

    void SetCameraCaptureEnabled(bool enabled) override { captureEnabled.append(enabled); }
    BitmapShape* BackgroundCapture() override { return capture.get(); }
    bool SetBackgroundCapture(BitmapShape* shape) override
    {
        ++captureSets;
        // Takes ownership and deletes the shape held before, so the same shape must not be passed
        // twice in a row.
        capture.reset(shape);
        saveCaptureEnabled = true;
        return true;
    }
    void ClearBackgroundCapture() override
    {
        capture.reset();
        saveCaptureEnabled = false;
    }
    float BackgroundCaptureOpacity() override { return opacity; }
    void SetBackgroundCaptureOpacity(float value) override { opacity = value; }
    void RepaintCanvas() override { ++repaints; }
    void TraceBitmap(BitmapShape* shape) override { traced.append(shape); }
    void SetStartFromMode(int mode, bool ask) override { startFrom.append({mode, ask}); }

    QWidget widget;
    std::unique_ptr<BitmapShape> capture;
    float opacity = 0.5f;
    bool saveCaptureEnabled = false;
    int captureSets = 0;
    int repaints = 0;
    QList<bool> captureEnabled;
    QList<QPair<int, bool>> startFrom;
    // Not owned: a pointer here dangles once its shape is deleted, for example when a traced
    // capture is replaced.
    QList<BitmapShape*> traced;
};
