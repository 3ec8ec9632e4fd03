// The rasterising stage of the build. Here it leaves the plan as it is:
// fill entries stay closed outlines marked as scan output.

#include "CoreGui/planning/CutBuilder.h"

void CutBuilder::Rasterize(Protocol* /*driver*/, QList<GroupShape*>& /*fillGroups*/, PathTree& /*tree*/,
                           int /*progressBase*/)
{
}
