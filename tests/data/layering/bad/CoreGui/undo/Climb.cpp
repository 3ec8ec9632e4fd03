#include "CoreGui/undo/Own.h"
#include "CoreGui/document/Below.h"
#include "CoreGui/geometry/Above.h"
