#include "CoreGui/settings/Own.h"
#include "CoreGui/foundation/Own.h"
#include "CoreGui/laser/Protocol.h"
