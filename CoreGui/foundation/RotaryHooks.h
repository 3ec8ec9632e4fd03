#pragma once

// What rotary set-up, galvo rotary marking and cylinder correction ask of
// the window's job road. Null before the road registers and after it is
// gone; without it nothing is mirrored, no variable text is kept and no
// board inputs are polled. GUI thread.

#include <QList>

class Shape;
class UndoGroup;
struct Rect2;

class RotaryHooks
{
public:
    virtual ~RotaryHooks() = default;

    // On: all output is flipped vertically about the work-area height for
    // the rotary; off: the output transform is the identity again.
    virtual void SetRotaryMirror(bool on) { (void)on; }
    // After a run: true when the design has variable text on an output
    // layer (with auto-advance on, the counter steps on as well).
    virtual bool AdvanceVariableText() { return false; }
    // While set, the window's board poll leaves the start and frame inputs
    // to the run dialog that polls them. Answers the previous value.
    virtual bool SetIgnoreExternalTriggers(bool ignore)
    {
        (void)ignore;
        return false;
    }
    // The support height box, millimetres.
    virtual float SupportHeight() { return 0.0f; }
    virtual void SetSupportHeight(float mm) { (void)mm; }
    // Shows the stored support height and the document's material height.
    virtual void UpdateHeightBoxes() {}
    // 0 fits or no correction, 1 outside and not asked, 2 continue, 3 stop,
    // 4 show the valid area.
    virtual int CheckCylinderCorrection(QList<Shape*> shapes, Rect2& validArea, bool ask, bool force)
    {
        (void)shapes;
        (void)validArea;
        (void)ask;
        (void)force;
        return 0;
    }
    // The pushed "Show Valid Correction Area" step, or null.
    virtual UndoGroup* ShowValidCorrectionArea(const Rect2& area)
    {
        (void)area;
        return nullptr;
    }
};

void SetRotaryHooks(RotaryHooks* hooks);
RotaryHooks* GetRotaryHooks();
