#include "CoreGui/services/Own.h"
#include "CoreGui/planning/Below.h"
#include "CoreGui/laserstatus/Above.h"
