#include "CoreGui/document/Own.h"
#include "CoreGui/settings/Below.h"
#include "CoreGui/undo/Above.h"
#include "CoreGui/services/MessageBoxes.h"
