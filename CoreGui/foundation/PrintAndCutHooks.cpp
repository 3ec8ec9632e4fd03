/*
 * Holds one process-wide, unowned pointer; setting it replaces the previous one without deleting
 * it.
 */
#include "CoreGui/foundation/PrintAndCutHooks.h"

namespace
{
PrintAndCutHooks* g_printAndCutHooks = nullptr;
} // namespace

void SetPrintAndCutHooks(PrintAndCutHooks* hooks)
{
    g_printAndCutHooks = hooks;
}

PrintAndCutHooks* GetPrintAndCutHooks()
{
    return g_printAndCutHooks;
}
