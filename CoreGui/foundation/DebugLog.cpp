#include "CoreGui/foundation/DebugLog.h"

std::atomic<bool> DebugLogEnabled{false};
