#include "CoreGui/foundation/HighResTimer.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace
{
QMutex g_lock;
int g_requests = 0;
} // namespace

void RequestHighResTimer(bool on)
{
    QMutexLocker lock(&g_lock);
    if (on)
        ++g_requests;
    else if (g_requests > 0)
        --g_requests;
}

int HighResTimerRequests()
{
    QMutexLocker lock(&g_lock);
    return g_requests;
}

namespace
{
std::atomic<bool> g_sleepAllowed{true};
} // namespace

void AllowSystemSleep(bool allow)
{
    g_sleepAllowed = allow;
}

bool SystemSleepAllowed()
{
    return g_sleepAllowed.load();
}
