#pragma once

// The system timer period and keep-awake requests, behind a replaceable
// back end. The real back end only logs on Linux, where timers are already
// fine grained and no sleep request is needed.
class TimerBackend
{
public:
    virtual ~TimerBackend() = default;
    // Loads the timer functions; false when they are missing, after which
    // only the counts and flags are kept.
    virtual bool Link() = 0;
    virtual void Unlink() = 0;
    // A system timer period of `ms` milliseconds; false when refused.
    virtual bool BeginPeriod(int ms) = 0;
    virtual void EndPeriod(int ms) = 0;
    // Keep-awake flags, a combination of ExecutionState values.
    virtual bool SetExecutionState(unsigned flags) = 0;
};

enum ExecutionState : unsigned
{
    ExecutionState_Continuous = 0x80000000u,
    ExecutionState_SystemRequired = 0x00000001u,
    ExecutionState_AwayModeRequired = 0x00000040u,
};

// Replaces the back end (tests); null restores the real one. Not while
// requests are held.
void SetTimerBackend(TimerBackend* backend);

// Looks the timer functions up at start-up and forgets them at shutdown;
// unlinking ends no period that is still requested.
void LinkTimerFunctions();
void UnlinkTimerFunctions();

// Reference-counted request for a 4 ms system timer period while machine
// links are busy: the first request begins the period, the release that
// brings the count back to 0 ends it. A release without a request is
// ignored. Any thread.
void RequestHighResTimer(bool on);
// Live requests.
int HighResTimerRequests();

// False keeps the system awake while a job runs and begins a 5 ms period of
// its own; true lets the system sleep again and ends that period only. Any
// thread.
void AllowSystemSleep(bool allow);
bool SystemSleepAllowed();
