#pragma once

#include "camera/capture/CameraCap.h"
#include "camera/capture/TaskQueue.h"
#include "camera/capture/VisionDevice.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

class QDialog;
class QHBoxLayout;
class QLayout;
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

// The camera's readiness and its pictures to the wizard's slots of those
// names. imageSaved stays unconnected: these wizards save no photos, and
// deleting whatever file is named to it would be a hazard.
template <class Wizard> void ConnectCameraCap(Wizard* wizard)
{
    CameraCap* cap = GetCameraCap();
    QObject::connect(cap, &CameraCap::readyForCapture, wizard, &Wizard::readyForCapture);
    QObject::connect(cap, &CameraCap::processCapturedImage, wizard, &Wizard::processCapturedImage);
}

// The wizard's whole layout: `columns` above its step buttons, which go to
// its slots of their names.
template <class Wizard> void LayOutWithStepButtons(Wizard* wizard, QLayout* columns)
{
    const WizardStepButtons steps = AddStepButtons(wizard);
    wizard->pbCancel = steps.cancel;
    wizard->pbBack = steps.back;
    wizard->pbNext = steps.next;
    auto* outer = new QVBoxLayout(wizard);
    outer->addLayout(columns, 1);
    outer->addLayout(steps.row);
    QObject::connect(steps.next, &QPushButton::clicked, wizard, &Wizard::on_pbNext_clicked);
    QObject::connect(steps.back, &QPushButton::clicked, wizard, &Wizard::on_pbBack_clicked);
    QObject::connect(steps.cancel, &QPushButton::clicked, wizard, &Wizard::on_pbCancel_clicked);
}
