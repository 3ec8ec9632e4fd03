#include "CoreGui/raster/Own.h"
#include "CoreGui/geometry/Below.h"
#include "CoreGui/projectfile/Above.h"
