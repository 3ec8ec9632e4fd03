/*
 * Remembers two target shapes with the place each had when picked, and drops both once either is
 * gone or has moved. SetTarget takes the snapshot, Validate compares it with the document, and
 * Reset clears the pair and tells the interface through optional callbacks and a repaint event.
 */
#include "CoreGui/geometry/PrintAndCutTargets.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/LaserEvent.h"

#include <QDebug>

namespace
{
// By pointer only: a target's shape may have been freed since.
bool InDocument(const Shape* shape)
{
    const Project* doc = GetCurrentProject();
    return shape && doc && doc->CollectAllShapes(true).contains(const_cast<Shape*>(shape));
}
} // namespace

void PrintAndCutTargets::SetTarget(int index, Shape* shape)
{
    PrintAndCutTarget& target = index == 0 ? first : second;
    target.shape = shape;
    target.valid = shape != nullptr;
    // This copy and its centre are what Validate later compares with the live shape.
    target.bounds = shape ? shape->GetBounds() : Rect2();
    target.centre = target.bounds.Center();
}

void PrintAndCutTargets::Clear()
{
    first = PrintAndCutTarget();
    second = PrintAndCutTarget();
}

void PrintAndCutTargets::Reset()
{
    Clear();
    if (setActionsChecked)
        setActionsChecked(false, false);
    if (refreshIndicators)
        refreshIndicators();
    LaserEvent::Send(LaserEvent_Repaint);
}

void PrintAndCutTargets::Validate()
{
    const bool firstWasValid = first.valid;
    const bool secondWasValid = second.valid;

    if (first.valid)
        first.valid = InDocument(first.shape);
    // The second target cannot stand without the first.
    if (second.valid)
        second.valid = first.valid && InDocument(second.shape);

    // The places are compared only while both targets stand.
    if (first.valid && second.valid)
    {
        // Shapes are dereferenced only here, after InDocument has found both pointers in the
        // document.
        if (first.shape->GetBounds().Center() == first.centre)
            second.valid = second.shape->GetBounds().Center() == second.centre;
        else
            first.valid = second.valid = false;
    }

    if (setActionsChecked)
        setActionsChecked(first.valid, second.valid);

    // Only a loss triggers the reset; targets that were never set do not.
    if ((firstWasValid && !first.valid) || (secondWasValid && !second.valid))
    {
        qDebug() << "validate reset";
        first.valid = false;
        second.valid = false;
        Reset();
    }
}

PrintAndCutTargets& GetPrintAndCutTargets()
{
    static PrintAndCutTargets targets;
    return targets;
}
