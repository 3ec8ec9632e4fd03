#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/DeviceRecord.h"
