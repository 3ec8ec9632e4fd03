#pragma once

// How long the program's window is held by one command: a timer ticks every
// 5 ms on the window thread while the command runs from the event loop and
// until what it leaves behind has finished (its files synced, its shapes
// freed), and the longest gap between two ticks is the longest hold. The
// machine's load is told beside every figure: a loaded machine makes the
// threads the window hands work to slower, and a hold that waits on them
// longer.

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

struct WindowHold
{
    // The longest gap between two ticks, from just before the command to
    // the end of the measure.
    double longestMs = 0.0;
    // The command's own call.
    double callMs = 0.0;
    // From the command's start until `finished` first answered true.
    double finishedMs = 0.0;
    // From the command's start until `watch` first answered true (asked at
    // every tick); negative when it never did.
    double watchedMs = -1.0;
    // The window thread's processor time over the whole measure: the work,
    // whatever the machine's load.
    double cpuMs = 0.0;
    // The one-minute load average when the measure ended.
    double load = 0.0;
};

inline double WindowThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}


// Runs `command` from the window's event loop and measures until `finished`
// (asked every 5 ms between events; empty: at once) and `afterMs` more.
inline WindowHold MeasureWindowHold(const std::function<void()>& command,
                                    const std::function<bool()>& finished = {}, int afterMs = 60,
                                    const std::function<bool()>& watch = {})
{
    WindowHold hold;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longest = 0;
    qint64 started = -1;
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&]
                     {
                         const qint64 now = clock.nsecsElapsed();
                         longest = std::max(longest, now - lastTick);
                         lastTick = now;
                         if (watch && started >= 0 && hold.watchedMs < 0 && watch())
                             hold.watchedMs = (clock.nsecsElapsed() - started) / 1e6;
                     });
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         if (started < 0 || (finished && !finished()))
                             return;
                         poll.stop();
                         hold.finishedMs = (clock.nsecsElapsed() - started) / 1e6;
                         QTimer::singleShot(afterMs, &loop, &QEventLoop::quit);
                     });
    QTimer::singleShot(30, &loop,
                       [&]
                       {
                           started = clock.nsecsElapsed();
                           command();
                           hold.callMs = (clock.nsecsElapsed() - started) / 1e6;
                           poll.start(5);
                       });
    lastTick = clock.nsecsElapsed();
    const double cpuStart = WindowThreadCpuMs();
    ticker.start(5);
    loop.exec();
    hold.cpuMs = WindowThreadCpuMs() - cpuStart;
    ticker.stop();
    longest = std::max(longest, clock.nsecsElapsed() - lastTick);
    hold.longestMs = longest / 1e6;
    hold.load = MachineLoad();
    return hold;
}

// One row of tools/bench.sh for a hold, its details on stderr.
inline void PrintHoldRow(const char* name, const char* what, long n, const WindowHold& hold, long peakKiB)
{
    std::fprintf(stderr, "  %s: held at most %.1f ms (the call %.1f ms, finished at %.1f ms, %.1f ms of the window "
                 "thread's CPU), %s\n",
                 name, hold.longestMs, hold.callMs, hold.finishedMs, hold.cpuMs, LoadText(hold.load).constData());
    std::printf("%s\t%s, longest hold (%s)\t%ld\t%.2f\t%ld\n", name, what, LoadText(hold.load).constData(), n,
                hold.longestMs, peakKiB);
    std::fflush(stdout);
}

// Shows `window` and lets events run until the window system exposed it
// (aborts past a minute) and its first events were handled.
inline void ShowExposed(QWidget& window)
{
    window.show();
    QElapsedTimer exposing;
    exposing.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()))
    {
        if (exposing.elapsed() > 60000)
            std::abort();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
}
