#include "CoreGui/foundation/MainWindowHooks.h"

namespace
{
MainWindowHooks* g_hooks = nullptr;
} // namespace

bool MainWindowHooks::AskInteger(const QString& title, const QString& label, int minimum, int maximum,
                                 int& value)
{
    Q_UNUSED(title);
    Q_UNUSED(label);
    Q_UNUSED(minimum);
    Q_UNUSED(maximum);
    Q_UNUSED(value);
    return true;
}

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
