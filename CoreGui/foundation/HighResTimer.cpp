/*
 * Counts requests for a fine system timer, tracks whether the system may sleep, and passes the
 * changes to a replaceable back end. The lock is held during back end calls and is not recursive,
 * so a back end must not call these functions. Periods begin only after LinkTimerFunctions has
 * succeeded; requests made before that are counted but begin none.
 */
#include "CoreGui/foundation/HighResTimer.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

namespace
{
// No timer library exists here: linking succeeds and each request is only
// logged.
class LoggingTimerBackend : public TimerBackend
{
public:
    bool Link() override { return true; }
    void Unlink() override {}
    bool BeginPeriod(int ms) override
    {
        qDebug() << "Timer period requested:" << ms << "ms";
        return true;
    }
    void EndPeriod(int ms) override { qDebug() << "Timer period ended:" << ms << "ms"; }
    bool SetExecutionState(unsigned flags) override
    {
        qDebug() << "Execution state:" << Qt::hex << flags;
        return true;
    }
};

LoggingTimerBackend g_loggingBackend;

// One lock for the count, both period flags and the back end, so that
// driver threads and job runners never interleave a begin with an end.
QMutex g_lock;
TimerBackend* g_backend = &g_loggingBackend;
bool g_linked = false;
int g_requests = 0;
bool g_highResPeriod = false; // the 4 ms period of RequestHighResTimer
bool g_awakePeriod = false;   // the 5 ms period of AllowSystemSleep
bool g_sleepAllowed = true;

constexpr int kHighResPeriodMs = 4;
constexpr int kAwakePeriodMs = 5;
} // namespace

// The back end is not owned and must outlive its use. The state is cleared without ending any
// period on the old one.
void SetTimerBackend(TimerBackend* backend)
{
    QMutexLocker lock(&g_lock);
    g_backend = backend ? backend : &g_loggingBackend;
    g_linked = false;
    g_requests = 0;
    g_highResPeriod = false;
    g_awakePeriod = false;
    g_sleepAllowed = true;
}

void LinkTimerFunctions()
{
    QMutexLocker lock(&g_lock);
    if (!g_linked)
        g_linked = g_backend->Link();
}

void UnlinkTimerFunctions()
{
    QMutexLocker lock(&g_lock);
    if (g_linked)
        g_backend->Unlink();
    g_linked = false;
}

void RequestHighResTimer(bool on)
{
    QMutexLocker lock(&g_lock);
    if (on)
    {
        // Only the step from 0 to 1 asks for the period. If that is refused, the request still
        // counts and later ones do not retry until the count is back at 0.
        if (g_requests == 0 && g_linked && g_backend->BeginPeriod(kHighResPeriodMs))
            g_highResPeriod = true;
        ++g_requests;
        return;
    }
    if (g_requests == 0)
        return;
    // The flag pairs each end with a begin that succeeded: two requests and two releases count 1,
    // 2, 1, 0 and give one begin and one end.
    if (--g_requests == 0 && g_highResPeriod)
    {
        if (g_linked)
            g_backend->EndPeriod(kHighResPeriodMs);
        g_highResPeriod = false;
    }
}

int HighResTimerRequests()
{
    QMutexLocker lock(&g_lock);
    return g_requests;
}

void AllowSystemSleep(bool allow)
{
    QMutexLocker lock(&g_lock);
    g_sleepAllowed = allow;
    if (!allow)
    {
        // This is a switch and not a count: repeated false calls begin one period, and a single
        // true ends it.
        if (!g_awakePeriod && g_linked && g_backend->BeginPeriod(kAwakePeriodMs))
            g_awakePeriod = true;
        // Where away mode is refused, the request is repeated without it.
        if (!g_backend->SetExecutionState(ExecutionState_Continuous | ExecutionState_SystemRequired |
                                          ExecutionState_AwayModeRequired))
            g_backend->SetExecutionState(ExecutionState_Continuous | ExecutionState_SystemRequired);
        return;
    }
    g_backend->SetExecutionState(ExecutionState_Continuous);
    if (g_awakePeriod)
    {
        if (g_linked)
            g_backend->EndPeriod(kAwakePeriodMs);
        g_awakePeriod = false;
    }
}

bool SystemSleepAllowed()
{
    QMutexLocker lock(&g_lock);
    return g_sleepAllowed;
}
