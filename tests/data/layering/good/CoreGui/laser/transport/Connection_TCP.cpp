#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/settings/DeviceRecord.h"
