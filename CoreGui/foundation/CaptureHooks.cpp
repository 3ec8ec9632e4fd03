#include "CoreGui/foundation/CaptureHooks.h"

namespace
{
CaptureHooks* g_captureHooks = nullptr;
} // namespace

void SetCaptureHooks(CaptureHooks* hooks)
{
    g_captureHooks = hooks;
}

CaptureHooks* GetCaptureHooks()
{
    return g_captureHooks;
}
