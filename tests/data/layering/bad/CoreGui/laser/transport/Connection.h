#include "CoreGui/services/Profiles.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
