#include "CoreGui/foundation/Units.h"
#include "CoreGui/document/Shape.h"
