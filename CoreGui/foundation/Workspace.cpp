/*
 * Stores the sizes before dispatching, so a receiver that reads them sees the new values.
 */
#include "CoreGui/foundation/Workspace.h"

#include "CoreGui/foundation/LaserEvent.h"

void Workspace::SetBedSize(const Point2& size)
{
    bedSize = size;
    LaserEvent ev(LaserEvent_BedSizeChanged);
    LaserEvent::Dispatch(&ev);
}

void Workspace::SetWorkAreaSize(const Point2& size)
{
    workAreaSize = size;
    // A new work area discards the previous active area and makes all of it active.
    activeOrigin = Point2(0, 0);
    activeSize = size;
    LaserEvent ev(LaserEvent_WorkAreaChanged);
    LaserEvent::Dispatch(&ev);
}
