#pragma once

// What the print-and-cut wizard asks of the window: taking the two
// registration targets and aligning the output to them. The window
// registers itself; null before and after. A window without print and cut
// does nothing. GUI thread.

class PrintAndCutHooks
{
public:
    virtual ~PrintAndCutHooks() = default;

    virtual void SetFirstPrintAndCutTarget() {}
    virtual void SetSecondPrintAndCutTarget() {}
    virtual void ResetPrintAndCut() {}
    virtual void AlignOutputToTargets() {}
    virtual void AlignOutputToTargetsNoScale() {}
};

void SetPrintAndCutHooks(PrintAndCutHooks* hooks);
PrintAndCutHooks* GetPrintAndCutHooks();
