/*
 * Keeps the registered window without owning it; only the widget lookup checks for null itself.
 */
#include "CoreGui/foundation/MainWindowHooks.h"

namespace
{
MainWindowHooks* g_hooks = nullptr;
} // namespace

void SetMainWindowHooks(MainWindowHooks* hooks)
{
    g_hooks = hooks;
}

MainWindowHooks* GetMainWindowHooks()
{
    return g_hooks;
}

QWidget* MainWindowWidget()
{
    return g_hooks ? g_hooks->WindowWidget() : nullptr;
}
