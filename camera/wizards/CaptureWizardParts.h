#pragma once

#include "camera/capture/TaskQueue.h"
#include "camera/capture/VisionDevice.h"

#include <functional>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QStackedWidget;
class QWidget;

// The capture steps the overhead-camera wizards share (the camera alignment
// and the lens calibration): the camera view the preview runs in, the
// preview stream under the wizard's cancel token, and the step buttons.

// The camera view: the stack "swPreview" with the live page "pg1_CamView"
// and the picture page "pg2_Label" holding "lblImage".
QStackedWidget* AddCameraViewStack(QWidget* parent);

// Starts the preview in `view`; once it runs, and unless `cancel` fired
// first, `stream` holds it (stopping a stream it replaces) and `ready`
// runs. `stream` must outlive the wizard's token.
void StartCapturePreview(QStackedWidget* view, TaskQueue* queue, const Cancellable& cancel,
                         VisionStreamerPtr& stream, const std::function<void()>& ready);
// The preview stopped and the token cancelled, as the wizard closes.
void StopCapturePreview(VisionStreamerPtr& stream, Cancellable& cancel);

// Cancel on the left, Back and Next on the right, none a default button;
// the texts in the dialog's own translation context.
struct WizardStepButtons
{
    QPushButton* cancel = nullptr;
    QPushButton* back = nullptr;
    QPushButton* next = nullptr;
    QHBoxLayout* row = nullptr;
};
WizardStepButtons AddStepButtons(QDialog* dialog);
