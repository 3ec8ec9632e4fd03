#include "CoreGui/foundation/Point2.h"
#include "CoreGui/laser/MachineSetting.h"
#include "CoreGui/planning/CutBuilder.h"
