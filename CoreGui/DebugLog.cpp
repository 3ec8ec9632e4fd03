/*
 * Defines the process-wide atomic switch for debug output, initially off.
 */
#include "CoreGui/DebugLog.h"

std::atomic<bool> DebugLogEnabled{false};
