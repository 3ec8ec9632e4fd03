#include "CoreGui/foundation/StrayHooks.h"
