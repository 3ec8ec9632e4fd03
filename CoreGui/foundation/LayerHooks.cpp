/*
 * Holds one plain pointer: each registration replaces the last and deletes nothing.
 */
#include "CoreGui/foundation/LayerHooks.h"

namespace
{
LayerHooks* g_layerHooks = nullptr;
} // namespace

void SetLayerHooks(LayerHooks* hooks)
{
    g_layerHooks = hooks;
}

LayerHooks* GetLayerHooks()
{
    return g_layerHooks;
}
