#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "laser/Shared.h"
#include "laser/dsp/Table.h"
