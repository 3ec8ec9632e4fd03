#pragma once

// Reference-counted request for a fine system timer period while machine
// links are busy: the first request raises the period, the release that
// brings the count back to 0 restores it. Linux timers are already fine
// grained, so only the count is kept there. Any thread.
void RequestHighResTimer(bool on);
// Live requests (a release without a request is ignored).
int HighResTimerRequests();

// False keeps the system awake while a job runs; true lets it sleep again.
// Linux needs no request for either, so only the state is kept. No lock:
// the job threads call it at job start and end.
void AllowSystemSleep(bool allow);
bool SystemSleepAllowed();
