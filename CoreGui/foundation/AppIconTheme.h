#pragma once

#include "CoreGui/foundation/KWIconTheme.h"

// The application property through which the icon-engine plug-in reads the
// current icon theme.
inline constexpr const char* kIconThemeProperty = "kwIconTheme/IconTheme";

// Stores the theme as the process-wide current icon theme and, once the
// application object exists, sets it as the application property. GUI
// thread.
void SetAppIconTheme(const KWIconTheme& theme);
// The process-wide current icon theme (fresh until the first call).
KWIconTheme CurrentAppIconTheme();
