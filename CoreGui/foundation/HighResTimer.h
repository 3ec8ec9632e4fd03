#pragma once

// Reference-counted request for a fine system timer period while machine
// links are busy: the first request raises the period, the release that
// brings the count back to 0 restores it. Linux timers are already fine
// grained, so only the count is kept there. Any thread.
void RequestHighResTimer(bool on);
// Live requests (a release without a request is ignored).
int HighResTimerRequests();
