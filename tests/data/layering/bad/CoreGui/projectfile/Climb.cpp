#include "CoreGui/projectfile/Own.h"
#include "CoreGui/raster/Below.h"
#include "CoreGui/planning/Above.h"
