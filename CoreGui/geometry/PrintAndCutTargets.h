#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"

#include <functional>

class Shape;

// One alignment target of print and cut: a design shape and where its
// bounds were when the target was set.
struct PrintAndCutTarget
{
    Shape* shape = nullptr; // not owned; compared, never followed, once gone
    Rect2 bounds;
    Point2 centre;
    bool valid = false;
    // Where the laser head stood when the target was set (the process offset
    // taken off), the point the design's centre must land on.
    Point2 actual;
};

// The two targets of print and cut, one record for the process. A target is
// usable only while its shape is in the document and has not moved; the
// main window calls Validate after every document change.
class PrintAndCutTargets
{
public:
    // Records the shape's present world bounds and their centre; index 0 is
    // the first target, 1 the second.
    void SetTarget(int index, Shape* shape);
    // Both targets cleared, both set-target actions unchecked, the
    // indicators refreshed and a repaint asked for.
    void Reset();
    // Both targets back to nothing (no shape, zero places, not valid),
    // without telling anyone.
    void Clear();
    // Withdraws both targets as soon as either stops being valid.
    void Validate();

    PrintAndCutTarget first;
    PrintAndCutTarget second;
    // The output alignment the main window chose: with scaling, or without.
    // The canvas rings the targets by them.
    bool alignScaled = false;
    bool alignUnscaled = false;

    // The main window's reactions: the checked state of its two set-target
    // actions, and the refresh of its print-and-cut indicators.
    std::function<void(bool firstChecked, bool secondChecked)> setActionsChecked;
    std::function<void()> refreshIndicators;
};

PrintAndCutTargets& GetPrintAndCutTargets();
