#pragma once

#include "CoreGui/foundation/ToolModel.h"
#include "CoreGui/foundation/Units.h"
#include "CoreGui/foundation/Workspace.h"

// The application's global state: one record per process, created on first
// use (after the application object) and torn down by the shell at exit.
struct AppGlobals
{
    Units units;
    Workspace workspace;
    ToolModel toolModel;
};

AppGlobals& GetAppGlobals();
void DestroyAppGlobals();
