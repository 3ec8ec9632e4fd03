#include "CoreGui/foundation/HighResTimer.h"

#include <QMutex>
#include <QMutexLocker>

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
