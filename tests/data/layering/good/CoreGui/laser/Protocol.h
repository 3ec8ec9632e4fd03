#include "CoreGui/foundation/Point2.h"
#include "CoreGui/laser/MachineSetting.h"
#include "CoreGui/laser/transport/Connection.h"
