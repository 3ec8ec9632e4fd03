#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/Protocol_GRBL.h"
#include "CoreGui/laser/transport/Connection_Serial.h"
