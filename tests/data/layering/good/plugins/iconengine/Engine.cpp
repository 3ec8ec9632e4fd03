#include "plugins/iconengine/Engine.h"
#include "CoreGui/foundation/KWIconTheme.h"
