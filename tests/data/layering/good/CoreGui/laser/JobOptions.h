#include "CoreGui/foundation/Units.h"
#include "CoreGui/settings/CutSetting.h"
