#include "CoreGui/planning/Own.h"
#include "CoreGui/projectfile/Below.h"
#include "CoreGui/services/Above.h"
