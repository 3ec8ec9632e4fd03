/*
 * Builds the widgets and runs the preview stream that a capture wizard needs, while the wizard
 * keeps the state: its stream pointer and cancel token are passed in by reference. Starting fills
 * the stream later, from a callback; stopping empties it and cancels the token, so a late callback
 * changes nothing.
 */
#include "camera/wizards/CaptureWizardParts.h"

#include "camera/capture/CameraCap.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

QStackedWidget* AddCameraViewStack(QWidget* parent)
{
    auto* stack = new QStackedWidget(parent);
    stack->setObjectName(QStringLiteral("swPreview"));
    auto* camPage = new QWidget;
    camPage->setObjectName(QStringLiteral("pg1_CamView"));
    auto* labelPage = new QWidget;
    labelPage->setObjectName(QStringLiteral("pg2_Label"));
    auto* labelLayout = new QVBoxLayout(labelPage);
    auto* lblImage = new QLabel(labelPage);
    lblImage->setObjectName(QStringLiteral("lblImage"));
    labelLayout->addWidget(lblImage);
    // Adding a page hands its ownership to the stack, and the first one added becomes current, so
    // the live view shows first.
    stack->addWidget(camPage);
    stack->addWidget(labelPage);
    return stack;
}

void StartCapturePreview(QStackedWidget* view, TaskQueue* queue, const Cancellable& cancel,
                         VisionStreamerPtr& stream, const std::function<void()>& ready)
{
    const Cancellable token = cancel;
    GetCameraCap()->StartPreview(view, queue, token,
                                 [&stream, token, ready](VisionStreamerPtr started)
                                 {
                                     // Must come before any use of `stream`, a reference that is
                                     // only good while the token is live.
                                     if (token.IsCancelled())
                                         return;
                                     // If the same stream is delivered again it must keep running,
                                     // hence the comparison.
                                     if (stream && stream != started)
                                         stream->Stop();
                                     stream = std::move(started);
                                     ready();
                                 });
}

void StopCapturePreview(VisionStreamerPtr& stream, Cancellable& cancel)
{
    if (stream)
        stream->Stop();
    stream.reset();
    cancel.Cancel();
}

WizardStepButtons AddStepButtons(QDialog* dialog)
{
    const char* context = dialog->metaObject()->className();
    auto button = [&](const char* name, const char* text)
    {
        auto* b = new QPushButton(QCoreApplication::translate(context, text), dialog);
        b->setObjectName(QLatin1StringView(name));
        // Push buttons in a dialog are auto-default otherwise, and Enter could press one.
        b->setAutoDefault(false);
        return b;
    };
    WizardStepButtons buttons;
    buttons.cancel = button("pbCancel", "Cancel");
    buttons.back = button("pbBack", "Back");
    buttons.next = button("pbNext", "Next");
    // Has no parent yet; the caller's layout takes ownership when the row is added.
    buttons.row = new QHBoxLayout;
    buttons.row->addWidget(buttons.cancel);
    buttons.row->addStretch(1);
    buttons.row->addWidget(buttons.back);
    buttons.row->addWidget(buttons.next);
    return buttons;
}
