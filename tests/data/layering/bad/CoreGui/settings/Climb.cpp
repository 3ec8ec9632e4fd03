#include "CoreGui/settings/Own.h"
#include "CoreGui/foundation/Below.h"
#include "CoreGui/document/Above.h"
