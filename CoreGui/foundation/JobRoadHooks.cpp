/*
 * Keeps the registered JobRoadHooks pointer, which it neither owns nor locks.
 */
#include "CoreGui/foundation/JobRoadHooks.h"

namespace
{
JobRoadHooks* g_jobRoadHooks = nullptr;
} // namespace

void SetJobRoadHooks(JobRoadHooks* hooks)
{
    g_jobRoadHooks = hooks;
}

JobRoadHooks* GetJobRoadHooks()
{
    return g_jobRoadHooks;
}
