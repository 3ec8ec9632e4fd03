#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>

// Debounces one external input that the job thread samples. An ordinary
// input latches after being held for the hold time and re-arms after being
// released as long; in pulse mode it latches on its release after a press
// longer than the hold time. An auto-clearing latch is cleared by Take;
// the others follow the input back down. Update runs on the job thread,
// Take on any thread.
class InputLatch
{
public:
    // Milliseconds of a steady clock.
    using Clock = std::function<qint64()>;

    InputLatch(const QString& latchName, bool pulse, bool clearOnTake, Clock clock);

    void Update(bool active);
    bool Take();
    bool IsLatched() const { return latched.load(); }
    int Stage() const { return stage.load(); }

    const QString name;
    std::atomic<bool> pulseMode;
    const bool autoClear;
    qint64 holdMs = 40;

private:
    void Trace(const char* line) const;
    qint64 Elapsed() const { return m_clock() - m_since; }

    Clock m_clock;
    qint64 m_since = 0;
    std::atomic<int> stage{0};
    std::atomic<bool> latched{false};
};
