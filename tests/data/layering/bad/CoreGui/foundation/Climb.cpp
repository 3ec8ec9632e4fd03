#include "CoreGui/foundation/Own.h"
#include "CoreGui/settings/Above.h"
