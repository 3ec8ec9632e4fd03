/*
 * Turns raw samples of an input into a debounced trigger with a small state machine that makes at
 * most one transition per Update call. Stages 0 to 2 look for a press and, in pulse mode, for the
 * release that follows it; stages 3 and 4 wait out the release of a held input before it can
 * trigger again. Stage and latch are atomics, so Take can run beside Update without a lock.
 */
#include "laser/galvo/InputLatch.h"

#include "CoreGui/foundation/DebugLog.h"

#include <QDebug>

InputLatch::InputLatch(const QString& latchName, bool pulse, bool clearOnTake, Clock clock)
    : name(latchName), pulseMode(pulse), autoClear(clearOnTake), m_clock(std::move(clock))
{
}

void InputLatch::Trace(const char* line) const
{
    if (DebugLogEnabled)
        qDebug().noquote() << name << line;
}

void InputLatch::Update(bool active)
{
    switch (stage.load())
    {
    case 0:
        if (active)
        {
            m_since = m_clock();
            stage = 1;
            Trace("Stage 0 - Go to Stage 1");
        }
        break;
    case 1:
        Trace("Stage 1...");
        if (active)
        {
            Trace("  bit on");
            // The comparison is strict: with holdMs 40, a press stamped at 1000 latches on the
            // first sample at 1041 or later.
            if (!pulseMode && Elapsed() > holdMs)
            {
                latched = true;
                stage = 3;
                Trace("Trigger - go to Stage 3");
            }
        }
        else
        {
            Trace("  bit off");
            if (!pulseMode)
            {
                stage = 0;
                Trace("  Not held - Reset to Stage 0");
            }
            else if (Elapsed() > holdMs)
            {
                // The time stamp stays that of the press, so stage 2 needs just one more inactive
                // sample to trigger.
                stage = 2;
                Trace("  Go to Stage 2");
            }
            else
            {
                stage = 0;
                Trace("  (reset - back to Stage 0)");
            }
        }
        break;
    case 2:
        Trace("Stage 2...");
        if (active)
        {
            stage = 0;
            Trace("  bit on (reset - back to Stage 0)");
        }
        else
        {
            Trace("  bit off");
            if (pulseMode && Elapsed() > holdMs)
            {
                latched = true;
                stage = 0;
                Trace("Trigger  (back to Stage 0)");
            }
            else if (!pulseMode)
            {
                stage = 0;
                Trace("  weird state - Go to Stage 0");
            }
        }
        break;
    case 3:
        Trace("Stage 3...");
        if (!active)
        {
            m_since = m_clock();
            stage = 4;
            Trace("  bit off - go Stage 4");
        }
        break;
    case 4:
        Trace("Stage 4...");
        if (active)
        {
            stage = 3;
            Trace("  not off long enough - back to Stage 3");
        }
        else if (Elapsed() > holdMs)
        {
            Trace("  Reset to Stage 0");
            // An auto-clearing latch stays set after the release, so a trigger not yet taken is
            // kept.
            if (!autoClear)
                latched = false;
            stage = 0;
        }
        break;
    default:
        stage = 0;
        break;
    }
}

bool InputLatch::Take()
{
    // The exchange reads and clears in one step, so two callers cannot both take one trigger.
    return autoClear ? latched.exchange(false) : latched.load();
}
