// The keyboard nudges of the live framing dialog: each key re-applies the
// whole transform (rotate and scale about the job's centre, then move) to
// the job's shapes as they stood when the dialog opened, through undo steps
// the dialog holds until it closes.

#include "dialogs/jobrun/framing/FrameAdvanced.h"

#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoNode.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "dialogs/kit/KeyModifiers.h"

#include <QKeyEvent>

namespace
{
struct NudgeSteps
{
    float move = 5.0f;
    float scale = 0.05f;
    float rotation = 0.2617994f;
};

NudgeSteps StepsFor(Qt::KeyboardModifiers held)
{
    const AppPrefs* prefs = GetAppPrefs();
    const AppPrefs defaults;
    const AppPrefs& p = prefs ? *prefs : defaults;
    const bool shift = held.testFlag(Qt::ShiftModifier);
    const bool ctrl = held.testFlag(Qt::ControlModifier);
    if (shift && ctrl)
        return {p.ControlMoveIncrement / 10.0f, 0.01f, 0.017453292f};
    if (shift)
        return {p.ShiftMoveIncrement, 0.1f, 0.7853982f};
    if (ctrl)
        return {p.ControlMoveIncrement, 0.025f, 0.08726646f};
    return {p.NormalMoveIncrement, 0.05f, 0.2617994f};
}

void DeleteStep(UndoNode*& step)
{
    if (!step)
        return;
    step->Undo();
    delete step;
    step = nullptr;
}
} // namespace

void FrameAdvanced::keyPressEvent(QKeyEvent* event)
{
    const NudgeSteps step = StepsFor(HeldKeyModifiers());
    const AppPrefs* prefs = GetAppPrefs();
    const float xSign = prefs && prefs->DeviceMirrorX ? -1.0f : 1.0f;
    const float ySign = prefs && prefs->DeviceMirrorY ? -1.0f : 1.0f;
    switch (event->key())
    {
    case Qt::Key_Left:
        ApplyTransform(Point2(-step.move * xSign, 0.0f), scale, rotation);
        break;
    case Qt::Key_Right:
        ApplyTransform(Point2(step.move * xSign, 0.0f), scale, rotation);
        break;
    case Qt::Key_Up:
        ApplyTransform(Point2(0.0f, step.move * ySign), scale, rotation);
        break;
    case Qt::Key_Down:
        ApplyTransform(Point2(0.0f, -step.move * ySign), scale, rotation);
        break;
    case Qt::Key_PageUp:
        if (scaleAllowed)
            ApplyTransform(Point2(0.0f, 0.0f), scale + step.scale, rotation);
        break;
    case Qt::Key_PageDown:
        if (scaleAllowed)
            ApplyTransform(Point2(0.0f, 0.0f), scale - step.scale, rotation);
        break;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        if (rotateAllowed)
            ApplyTransform(Point2(0.0f, 0.0f), scale, rotation + step.rotation);
        break;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        if (rotateAllowed)
            ApplyTransform(Point2(0.0f, 0.0f), scale, rotation - step.rotation);
        break;
    case Qt::Key_F1:
        SetMode(mode == 1 ? 2 : mode == 2 ? 3 : 1);
        break;
    default:
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
}

void FrameAdvanced::ApplyTransform(const Point2& delta, float newScale, float newRotation)
{
    if (!moveAllowed)
        return;
    // The limit takes the job as last computed, before the new scale or
    // rotation.
    const Point2 work = GetAppGlobals().workspace.workAreaSize;
    const float x = jobBounds.x + offset.x + delta.x;
    const float y = jobBounds.y + offset.y + delta.y;
    if (x < 0.0f || x + jobBounds.width > work.x || y < 0.0f || y + jobBounds.height > work.y)
        return;
    lastSentOutline = nullptr;
    offset += delta;
    if (scaleAllowed)
        scale = newScale < 0.1f ? 1.0f : newScale;
    if (rotateAllowed)
        rotation = newRotation;

    // Back to the shapes as they stood when the dialog opened.
    DeleteStep(moveStep);
    DeleteStep(scaleStep);
    DeleteStep(rotateStep);
    if (!editDocument)
        return;

    if (!transformShapes.isEmpty())
    {
        Rect2 box;
        bool started = false;
        for (Shape* shape : std::as_const(transformShapes))
        {
            const Rect2& b = shape->GetBounds();
            if (!started)
                box = b;
            else
                box.Unite(b);
            started = true;
        }
        const Point2 centre(box.x + box.width / 2.0f, box.y + box.height / 2.0f);
        if (rotation != 0.0f)
            rotateStep = new UndoRotateShapes(transformShapes, rotation, centre);
        if (scale != 1.0f)
            scaleStep = new UndoScaleShapes(transformShapes, Point2(scale, scale), centre);
        if (offset.x != 0.0f || offset.y != 0.0f)
            moveStep = new UndoMoveShapes(transformShapes, offset);
    }
    DiscardJobPlan();
    if (cylinderCorrection || scale != computedScale || rotation != computedRotation)
        ComputeFramingPaths();
}
