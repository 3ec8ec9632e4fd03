/*
 * Sends time reads and sleeps through two replaceable functions; without them, time comes from a
 * monotonic timer that starts at the first read, so only differences between two readings carry
 * meaning.
 */
#include "dialogs/kit/RunClock.h"

#include <QElapsedTimer>
#include <QThread>

namespace
{
qint64 RealNow()
{
    static QElapsedTimer timer = []
    {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

std::function<qint64()> g_now;
std::function<void(int)> g_sleep;
} // namespace

qint64 RunClockNow()
{
    return g_now ? g_now() : RealNow();
}

void RunClockSleep(int ms)
{
    if (ms <= 0)
        return;
    if (g_sleep)
        g_sleep(ms);
    else
        QThread::msleep(ulong(ms));
}

void SetRunClock(std::function<qint64()> now, std::function<void(int ms)> sleep)
{
    g_now = std::move(now);
    g_sleep = std::move(sleep);
}
