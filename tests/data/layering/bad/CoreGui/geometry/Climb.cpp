#include "CoreGui/geometry/Own.h"
#include "CoreGui/undo/Below.h"
#include "CoreGui/raster/Above.h"
#include "CoreGui/planning/HullInput.h"
