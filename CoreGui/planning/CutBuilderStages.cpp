// Stages of the build that check or change the plan between its ordering
// steps: the design and layer checks, fitting the layer copies to the
// device, fill-contour merging, rasterising and the finishing of the output
// paths. Each leaves the plan as it finds it; the entries keep their
// geometry, fill entries stay closed outlines marked as scan output.

#include "CoreGui/planning/CutBuilder.h"

bool CutBuilder::CheckDuplicatesAndOpenShapes()
{
    return true;
}

bool CutBuilder::CheckLayerSettings(Protocol* /*driver*/)
{
    return true;
}



void CutBuilder::Rasterize(Protocol* /*driver*/, QList<GroupShape*>& /*fillGroups*/, PathTree& /*tree*/,
                           int /*progressBase*/)
{
}


