#include "dialogs/kit/Runner.h"
#include "dialogs/jobrun/MovePanel.h"
#include "CoreGui/foundation/JobRoadHooks.h"
