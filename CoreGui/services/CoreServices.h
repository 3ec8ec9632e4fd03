#pragma once

#include "CoreGui/services/Core_Theme.h"
#include "CoreGui/services/ThemeStyleCache.h"

// The process-wide core services: the current theme and the style sheets
// built from it. Created on first use, which start-up makes happen before
// the application object exists; it then loads and applies the real theme.
// GUI thread.
struct CoreServices
{
    CoreServices();

    Core_Theme theme;
    ThemeStyleCache styles;
};

CoreServices& GetCoreServices();
