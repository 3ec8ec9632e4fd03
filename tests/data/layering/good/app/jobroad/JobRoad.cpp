#include "CoreGui/foundation/JobRoadHooks.h"
