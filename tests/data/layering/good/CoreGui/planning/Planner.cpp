#include "CoreGui/foundation/Base.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/transport/Connection.h"
