/*
 * Creates the single AppGlobals record on first use; a call after DestroyAppGlobals makes a fresh
 * one.
 */
#include "CoreGui/foundation/AppGlobals.h"

#include <memory>

namespace
{
std::unique_ptr<AppGlobals> g_globals;
}

AppGlobals& GetAppGlobals()
{
    if (!g_globals)
        g_globals = std::make_unique<AppGlobals>();
    return *g_globals;
}

void DestroyAppGlobals()
{
    g_globals.reset();
}
