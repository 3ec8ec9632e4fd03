#include "CoreGui/laser/Protocol.h"

// Asks the driver for its capabilities, whatever its Protocol subclass.
