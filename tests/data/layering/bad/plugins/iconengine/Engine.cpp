#include "CoreGui/foundation/KWIconTheme.h"
#include "CoreGui/foundation/AppIconTheme.h"
