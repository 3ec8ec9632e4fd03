/*
 * Keeps one plain pointer that the getter returns; nothing here deletes it.
 */
#include "CoreGui/foundation/RotaryHooks.h"

namespace
{
RotaryHooks* g_rotaryHooks = nullptr;
} // namespace

void SetRotaryHooks(RotaryHooks* hooks)
{
    g_rotaryHooks = hooks;
}

RotaryHooks* GetRotaryHooks()
{
    return g_rotaryHooks;
}
