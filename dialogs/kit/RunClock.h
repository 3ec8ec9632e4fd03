#pragma once

#include <QtGlobal>

#include <functional>

// The clock and the naps of the machine-run dialogs: steady milliseconds and
// a sleep that blocks the GUI thread (the dialogs poll their driver between
// naps). Tests install a clock of their own that the naps move on, so long
// waits and job timelines run without real time passing. GUI thread.
qint64 RunClockNow();
void RunClockSleep(int ms);
// Empty functions restore the real clock and sleep.
void SetRunClock(std::function<qint64()> now, std::function<void(int ms)> sleep);
