#pragma once

#include "CoreGui/foundation/ToolModel.h"
#include "CoreGui/foundation/Units.h"
#include "CoreGui/foundation/Workspace.h"

// The application's global state: one record per process, created on first
// use (after the application object) and torn down by the shell at exit.
struct AppGlobals
{
    // The display units of the current device (speeds, intervals, heights).
    Units units;
    // The design units of the preference "units" (positions and sizes of
    // shapes); kept apart on purpose, a device may show other units.
    Units designUnits;
    Workspace workspace;
    ToolModel toolModel;
};

AppGlobals& GetAppGlobals();
void DestroyAppGlobals();
