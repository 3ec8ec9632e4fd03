/*
 * Test double that answers the card interface from scripted public fields and a small list state
 * machine, all guarded by one mutex. Calls outside a list go through Plain, list commands through
 * ListCall, and both end in Record, which builds the log that tests read back. A run starts in
 * execute_list and moves on only when read_status is called, so its progress depends on the number
 * of polls and not on time. Set the scripted fields before the driver runs, or change them through
 * Locked.
 */
#pragma once

// A BSL marking card played behind the card-library calls. It records every
// call as "name(arg, ...)" and keeps a list: set_start_list opens it, list
// commands count as its entries, set_end_of_list closes it and
// execute_list runs it. A running list ends after `runPolls` status reads
// (a looping one only at quit_loop or stop_execution), pauses at
// pause_list and goes on at restart_list. Status words: read_status bit 0
// and bit 8 while the list runs, bit 4 while paused; get_status bit 1 while
// the card is ready, bit 0 while no list runs, the list-base byte in bits
// 24 .. 31. Scripted results are queued per call. Header-only: the fake
// shared library of the loader tests wraps the same class.

#include "laser/galvo/BslCardApi.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

class FakeBslCard : public BslCardApi
{
public:
    // --- Scripts (set before the driver runs)
    qint32 loadResult = 0;
    qint32 initResult = 0;
    // Answers search_cards only; count_cards reports the assigned cards instead.
    qint32 cardsFound = 1;
    qint32 acquireResult = 0;
    qint32 laserControlResult = 0;
    qint32 correctionResult = 0;
    quint8 listBaseByte = 0;
    bool cardReady = true;
    quint32 inputWord = 0;
    // With 3, the first three read_status calls show the list running and the fourth shows it
    // ended; with 0 the first call already ends it.
    int runPolls = 3;
    // Added to the list position on each read_status that finds the list still running, neither
    // paused nor looping.
    quint32 positionStep = 10;
    // Number of get_axis_status calls that read busy; it counts down, so a test sets it again for
    // another move.
    int axisBusyPolls = 0;
    // Each status read takes the first queued result (0 when none).
    QList<qint32> getStatusResults;
    // Used up one per call and independent of the run: a queued failure code still lets that read
    // advance the list and fill in the status word.
    QList<qint32> readStatusResults;
    QList<qint32> axisStatusResults;
    // Read-status bits the card shows while no list runs.
    quint32 idleReadBits = 0;

    // --- What happened
    QStringList Calls() const
    {
        // The returned list is implicitly shared, so a later append to the log detaches and leaves
        // the caller's snapshot unchanged.
        QMutexLocker lock(&m_lock);
        return m_calls;
    }
    // The calls whose name is one of `names`, in order.
    QStringList CallsNamed(const QStringList& names) const
    {
        QStringList out;
        // Calls() takes and releases the lock itself, so the filtering works on a snapshot. Names
        // match in full up to the bracket: "laser_on_list" finds "laser_on_list(5)", while
        // "laser_on" finds nothing.
        for (const QString& call : Calls())
            if (names.contains(call.left(call.indexOf(QLatin1Char('(')))))
                out.append(call);
        return out;
    }
    int Count(const QString& name) const { return int(CallsNamed({name}).size()); }
    void ClearCalls()
    {
        QMutexLocker lock(&m_lock);
        m_calls.clear();
    }
    bool Running() const
    {
        QMutexLocker lock(&m_lock);
        return m_running;
    }
    int Executions() const
    {
        QMutexLocker lock(&m_lock);
        return m_executions;
    }
    int Assigned() const
    {
        QMutexLocker lock(&m_lock);
        return m_assigned;
    }
    // The running list ends at the next status read.
    void EndRun()
    {
        // Only the counters change here; m_running stays true until read_status notices. A paused
        // list has to be restarted before it can end.
        QMutexLocker lock(&m_lock);
        m_pollsLeft = 0;
        m_looping = false;
    }
    // Lets a scripted value change while a driver thread reads.
    template <typename F> void Locked(F f)
    {
        // The mutex is not recursive, so `f` may set fields directly but must not call any method
        // here that locks, such as Calls() or ClearCalls().
        QMutexLocker lock(&m_lock);
        f();
    }

    // --- BslCardApi
    qint32 Load() override
    {
        QMutexLocker lock(&m_lock);
        // A second Load without an Unload in between gives -2, whatever loadResult says. Load
        // itself leaves no entry in the call log, unlike Unload.
        if (m_loaded)
            return -2;
        // A scripted failure leaves the library unloaded, so a later Load can still succeed.
        if (loadResult == 0)
            m_loaded = true;
        return loadResult;
    }
    void Unload() override
    {
        QMutexLocker lock(&m_lock);
        m_loaded = false;
        Record("Unload", {});
    }
    bool IsLoaded() const override
    {
        QMutexLocker lock(&m_lock);
        return m_loaded;
    }

    qint32 init_dll() override { return Plain("init_dll", {}, initResult); }
    void free_dll() override { Plain("free_dll", {}); }
    qint32 count_cards() override
    {
        QMutexLocker lock(&m_lock);
        Record("count_cards", {});
        // Follows assign_card and remove_card, not cardsFound, so it is 0 until a card is
        // assigned.
        return m_assigned;
    }
    qint32 search_cards() override { return Plain("search_cards", {}, cardsFound); }
    void assign_card(qint32 card, qint32 index) override
    {
        QMutexLocker lock(&m_lock);
        Record("assign_card", {N(card), N(index)});
        ++m_assigned;
    }
    void remove_card(qint32 card) override
    {
        QMutexLocker lock(&m_lock);
        Record("remove_card", {N(card)});
        // Clamped so that removing a card that was never assigned keeps the count at 0.
        m_assigned = qMax(0, m_assigned - 1);
    }
    qint32 acquire_card(qint32 card) override { return Plain("acquire_card", {N(card)}, acquireResult); }
    void release_card(qint32 card) override { Plain("release_card", {N(card)}); }
    void select_card(qint32 card) override { Plain("select_card", {N(card)}); }

    qint32 get_status(quint32& status, quint32& listPosition) override
    {
        QMutexLocker lock(&m_lock);
        Record("get_status", {});
        const qint32 result = getStatusResults.isEmpty() ? 0 : getStatusResults.takeFirst();
        // Ready and idle with a list-base byte of 0x12 gives 0x12000003. The byte is widened to
        // quint32 before the shift, because as a promoted int a value from 0x80 up would reach the
        // sign bit. Unlike read_status, this call does not advance the run.
        status = (cardReady ? 0x2u : 0u) | (m_running ? 0u : 0x1u) | (quint32(listBaseByte) << 24);
        listPosition = m_position;
        return result;
    }
    qint32 read_status(quint32& status) override
    {
        QMutexLocker lock(&m_lock);
        Record("read_status", {});
        const qint32 result = readStatusResults.isEmpty() ? 0 : readStatusResults.takeFirst();
        // Paused and looping lists use up no polls, so the count goes on where it stood after
        // restart_list.
        if (m_running && !m_paused && !m_looping)
        {
            // The test comes before the decrement: with runPolls 3 the counter is seen as 3, 2, 1
            // and 0, and the read that sees 0 ends the list.
            if (m_pollsLeft-- <= 0)
            {
                m_running = false;
                // The final position is the entry count of the last closed list, which can be
                // lower than the stepped value: three steps of 10 reach 30, then a list of 5
                // entries ends at 5.
                m_position = quint32(m_listLength);
            }
            else
            {
                m_position += positionStep;
            }
        }
        // Worked out after the step above, so the read that ends the list already returns
        // idleReadBits. Running gives 0x101, paused 0x111.
        status = m_running ? (0x101u | (m_paused ? 0x10u : 0u)) : idleReadBits;
        return result;
    }
    qint32 get_input_pointer() override
    {
        QMutexLocker lock(&m_lock);
        Record("get_input_pointer", {});
        // Keeps its value after set_end_of_list and returns to 0 at the next set_start_list.
        return m_entries;
    }
    quint32 read_io_port() override
    {
        QMutexLocker lock(&m_lock);
        Record("read_io_port", {});
        return inputWord;
    }
    qint32 get_axis_status(quint32& status, quint32& b, quint32& c) override
    {
        QMutexLocker lock(&m_lock);
        Record("get_axis_status", {});
        const qint32 result = axisStatusResults.isEmpty() ? 0 : axisStatusResults.takeFirst();
        // Taken before the countdown: with axisBusyPolls 2 the reads give 0, 0, then 1.
        status = axisBusyPolls > 0 ? 0u : 1u;
        if (axisBusyPolls > 0)
            --axisBusyPolls;
        b = c = 0;
        return result;
    }

    void set_start_list(qint32 list) override
    {
        QMutexLocker lock(&m_lock);
        Record("set_start_list", {N(list)});
        m_open = true;
        m_entries = 0;
        m_loopInList = false;
    }
    void set_end_of_list() override
    {
        QMutexLocker lock(&m_lock);
        Record("set_end_of_list", {});
        m_open = false;
        // Copied so that opening the next list, which resets m_entries, does not change the end
        // position of the one still running.
        m_listLength = m_entries;
    }
    void execute_list(qint32 list) override
    {
        QMutexLocker lock(&m_lock);
        Record("execute_list", {N(list)});
        ++m_executions;
        m_running = true;
        m_paused = false;
        // Latched at the start, so a new set_start_list clears m_loopInList without ending the
        // loop in progress. The list number is recorded but does not select anything.
        m_looping = m_loopInList;
        m_pollsLeft = runPolls;
        m_position = 0;
    }
    void start_loop() override
    {
        QMutexLocker lock(&m_lock);
        // ListEntry and not ListCall, since the lock is already held here and taking it twice
        // would deadlock.
        ListEntry("start_loop", {});
        m_loopInList = true;
    }
    void auto_change() override { ListCall("auto_change", {}); }
    void quit_loop() override
    {
        QMutexLocker lock(&m_lock);
        Record("quit_loop", {});
        // The list still counts as running until the next read_status ends it, whereas
        // stop_execution ends it at once.
        m_looping = false;
        m_pollsLeft = 0;
    }
    void pause_list() override
    {
        QMutexLocker lock(&m_lock);
        Record("pause_list", {});
        // Pausing with no list running leaves the flag false, so a later status read cannot show a
        // pause.
        m_paused = m_running;
    }
    void restart_list() override
    {
        QMutexLocker lock(&m_lock);
        Record("restart_list", {});
        m_paused = false;
    }
    void stop_execution() override
    {
        QMutexLocker lock(&m_lock);
        Record("stop_execution", {});
        // The position stays where the last read left it; it does not jump to the list length.
        m_running = false;
        m_paused = false;
        m_looping = false;
    }

    void jump_abs(double x, double y) override { ListCall("jump_abs", {D(x), D(y)}); }
    void mark_abs(double x, double y) override { ListCall("mark_abs", {D(x), D(y)}); }
    // Logged as a direct command, so it adds no list entry even while a list is open; the same
    // holds for home_position and write_io_port_mask.
    void goto_xy(double x, double y) override { Plain("goto_xy", {D(x), D(y)}); }
    void home_position(double x, double y) override { Plain("home_position", {D(x), D(y)}); }
    void set_jump_speed(double speed) override { ListCall("set_jump_speed", {D(speed)}); }
    void set_mark_speed(double speed) override { ListCall("set_mark_speed", {D(speed)}); }
    void set_delay_mode(bool on, qint32 minJumpDelay, qint32 maxJumpDelay, double maxJumpDistance) override
    {
        ListCall("set_delay_mode", {B(on), N(minJumpDelay), N(maxJumpDelay), D(maxJumpDistance)});
    }
    void set_scanner_delays(qint32 end, qint32 polygon) override
    {
        ListCall("set_scanner_delays", {N(end), N(polygon)});
    }
    void set_laser_delays(qint32 on, qint32 off) override { ListCall("set_laser_delays", {N(on), N(off)}); }
    void long_delay(quint32 n) override { ListCall("long_delay", {N(n)}); }
    void set_axis_move(qint32 axis, double distance, bool negative, double maxSpeed, double minSpeed,
                       quint16 accelTime) override
    {
        ListCall("set_axis_move", {N(axis), D(distance), B(negative), D(maxSpeed), D(minSpeed), N(accelTime)});
    }

    qint32 set_laser_control(bool on) override { return Plain("set_laser_control", {B(on)}, laserControlResult); }
    qint32 set_laser_mode(qint32 mode, bool flag) override { return Plain("set_laser_mode", {N(mode), B(flag)}, 0); }
    void enable_laser(qint32 n) override { ListCall("enable_laser", {N(n)}); }
    void disable_laser(qint32 n) override { ListCall("disable_laser", {N(n)}); }
    void laser_on_list(quint32 n) override { ListCall("laser_on_list", {N(n)}); }
    void set_laser_power(qint32 percent) override { ListCall("set_laser_power", {N(percent)}); }
    void set_laser_pulses(double period, double width, quint16 value) override
    {
        ListCall("set_laser_pulses", {D(period), D(width), N(value)});
    }
    void write_da_x_list(qint32 channel, qint32 value) override
    {
        ListCall("write_da_x_list", {N(channel), N(value)});
    }
    void write_io_port_mask(quint16 value, quint16 mask) override
    {
        Plain("write_io_port_mask", {N(value), N(mask)});
    }
    void write_io_port_mask_list(quint16 value, quint16 mask) override
    {
        ListCall("write_io_port_mask_list", {N(value), N(mask)});
    }
    qint32 load_correction_file(const QByteArray& path, bool flag) override
    {
        // The path is turned back into text from the local 8-bit encoding so that it reads
        // normally in the log.
        return Plain("load_correction_file", {QString::fromLocal8Bit(path), B(flag)}, correctionResult);
    }
    qint32 set_scanahead_params(double fieldSize, bool swapXY, bool invertX, bool invertY, double angle,
                                double offsetX, double offsetY) override
    {
        return Plain("set_scanahead_params",
                     {D(fieldSize), B(swapXY), B(invertX), B(invertY), D(angle), D(offsetX), D(offsetY)}, 0);
    }
    qint32 set_manual_correction_params(double scaleX, double scaleY, double bulgeX, double bulgeY, double skewX,
                                        double skewY, double trapezoidX, double trapezoidY) override
    {
        return Plain("set_manual_correction_params",
                     {D(scaleX), D(scaleY), D(bulgeX), D(bulgeY), D(skewX), D(skewY), D(trapezoidX), D(trapezoidY)},
                     0);
    }

    // Ten significant digits without trailing zeros: 100.0 becomes "100" and 0.1 + 0.2 becomes
    // "0.3", so expected strings in tests stay short.
    static QString D(double v) { return QString::number(v, 'g', 10); }
    // qint64 holds each integer type passed in, so large quint32 values do not turn negative.
    static QString N(qint64 v) { return QString::number(v); }
    static QString B(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

private:
    // The caller holds m_lock.
    void Record(const char* name, const QStringList& args)
    {
        // Both placeholders are filled in one pass, so a percent sign inside an argument stays as
        // it is. Arguments "1.5" and "2" to jump_abs give "jump_abs(1.5, 2)".
        m_calls.append(QStringLiteral("%1(%2)").arg(QLatin1StringView(name), args.join(QStringLiteral(", "))));
    }
    qint32 Plain(const char* name, const QStringList& args, qint32 result = 0)
    {
        // Takes the lock itself, so methods that already hold it call Record directly.
        QMutexLocker lock(&m_lock);
        Record(name, args);
        return result;
    }
    // A command that becomes a list entry while a list is open.
    void ListEntry(const char* name, const QStringList& args)
    {
        Record(name, args);
        // Outside an open list the command is still logged but not counted.
        if (m_open)
            ++m_entries;
    }
    void ListCall(const char* name, const QStringList& args)
    {
        QMutexLocker lock(&m_lock);
        ListEntry(name, args);
    }

    // Mutable so that the const getters can lock it.
    mutable QMutex m_lock;
    QStringList m_calls;
    bool m_loaded = false;
    int m_assigned = 0;
    bool m_open = false;
    bool m_loopInList = false;
    qint32 m_entries = 0;
    qint32 m_listLength = 0;
    bool m_running = false;
    bool m_paused = false;
    bool m_looping = false;
    int m_pollsLeft = 0;
    int m_executions = 0;
    quint32 m_position = 0;
};
