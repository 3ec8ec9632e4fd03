/*
 * Keeps one plain pointer that the getter returns; the caller keeps ownership.
 */
#include "CoreGui/foundation/SettingsHooks.h"

namespace
{
SettingsHooks* g_settingsHooks = nullptr;
} // namespace

void SetSettingsHooks(SettingsHooks* hooks)
{
    g_settingsHooks = hooks;
}

SettingsHooks* GetSettingsHooks()
{
    return g_settingsHooks;
}
