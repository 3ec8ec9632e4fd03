#pragma once

// A GRBL-like controller played for the tests, written from the reply rules
// the driver expects: a greeting (after a few lines taken in while it
// "boots"), "ok" for every line, "error:N" and "ALARM:N" where a test asks,
// "$I" with its "[OPT:...]" buffer report, "$$" settings, "$#" offsets,
// "<Idle|MPos:...>" status on the real-time "?", hold and resume with "!"
// and "~", a soft reset with 0x18, and the override bytes 0x90 .. 0x9D
// recorded and applied to its feed and rapid overrides. Like the firmware
// it acts on those bytes wherever they stand, inside a line (and its
// comments) too, and they never reach the line. It runs on the peer end of a PtyPair, reads at the pace of a
// serial line (115200 baud: 11,520 bytes per second) into a receive buffer
// of 128 bytes like the firmware's, runs each line once its line feed is
// in (unless held or paced), and loses what arrives while that buffer is
// full, so a sender that overfills it is caught.

#include "support/PtyPair.h"
#include "support/UnsharedCopy.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QString>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <poll.h>
#include <unistd.h>

class FakeController
{
public:
    struct Options
    {
        QByteArray greeting = "Grbl 1.1h ['$' for help]";
        // Lines taken in (and left unanswered) before the greeting goes out.
        int bootLines = 0;
        // Greets locked in its alarm state; G-code then gets "error:9" until
        // "$X" or "$H".
        bool locked = false;
        // The receive buffer the "$I" reply announces; 0 leaves "[OPT:]" out.
        int announcedBuffer = 128;
        int receiveBuffer = 128;
        // Reading pace; 0 reads as fast as the bytes come.
        int baud = 115200;
        // How long each line takes to run.
        int lineMs = 0;
        // Lines wait in the buffer until Release() lets them run.
        bool holdAnswers = false;
        // The "$$" report: number to value text.
        QMap<int, QByteArray> settings{{0, "10"},         {13, "0"},         {22, "1"},
                                       {110, "5000.000"}, {111, "5000.000"}, {130, "400.000"},
                                       {131, "300.000"},  {132, "50.000"}};
        // The work offset the status reports carry.
        float wco[3] = {0.0f, 0.0f, 0.0f};
        // The test's own answer to a line (an empty one: no answer at all);
        // nothing keeps the usual answer. Called on the controller's thread.
        std::function<std::optional<QByteArray>(const QByteArray& line)> reply;
        // An empty line gets "ok" as GRBL gives it; off: no answer, as
        // machines that skip blank lines do.
        bool answerEmptyLines = true;
        // The test's answer to a byte from 0x80 up (a vendor's query byte);
        // nothing answers none. Called on the controller's thread.
        std::function<std::optional<QByteArray>(char byte)> realtimeReply;
    };

    FakeController(const QString& device, Options options) : m_options(std::move(options))
    {
        m_fd = OpenRawTerminal(device);
        if (m_fd < 0)
            return;
        m_locked = m_options.locked;
        m_lineMs = m_options.lineMs;
        m_holdAnswers = m_options.holdAnswers;
        m_thread = std::thread([this] { Run(); });
    }
    ~FakeController()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FakeController(const FakeController&) = delete;
    FakeController& operator=(const FakeController&) = delete;

    bool IsOpen() const { return m_fd >= 0; }

    // Every line it ran, without its line end, in order.
    QList<QByteArray> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return UnsharedCopy(m_lines);
    }
    qsizetype LineCount() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines.size();
    }
    // Every byte that reached it (real-time bytes included), in order.
    QByteArray Received() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return UnsharedCopy(m_received);
    }
    QByteArray Realtime() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return UnsharedCopy(m_realtime);
    }
    // Bytes lost because the receive buffer was full.
    qint64 Overflowed() const { return m_overflowed; }
    // The most bytes its receive buffer ever held.
    int PeakBuffered() const { return m_peak; }
    bool IsHolding() const { return m_hold; }
    // Override percentages as the override bytes left them.
    int FeedOverride() const { return m_feedOverride; }
    int RapidOverride() const { return m_rapidOverride; }
    bool IsLocked() const { return m_locked; }

    void SetLineMs(int ms) { m_lineMs = ms; }
    // From now on lines wait in the buffer until Release() lets them run.
    void SetHoldAnswers(bool hold) { m_holdAnswers = hold; }
    // Lets `count` held lines run (with holdAnswers).
    void Release(int count) { m_released += count; }
    // Unprompted output (an alarm, a message).
    void Send(const QByteArray& bytes)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_outgoing.append(bytes);
    }

    bool WaitForLines(qsizetype count, int timeoutMs) const
    {
        return WaitUntil([&] { return m_lines.size() >= count; }, timeoutMs);
    }
    bool WaitForLine(const QByteArray& line, int timeoutMs) const
    {
        return WaitUntil([&] { return m_lines.contains(line); }, timeoutMs);
    }
    bool WaitForReceived(qsizetype count, int timeoutMs) const
    {
        return WaitUntil([&] { return m_received.size() >= count; }, timeoutMs);
    }
    // `done` is evaluated under the controller's lock.
    template <typename Done> bool WaitUntil(Done done, int timeoutMs) const
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
    }

private:
    using Clock = std::chrono::steady_clock;

    void Run()
    {
        char buffer[4096];
        const double rate = m_options.baud / 10.0; // bytes per second
        Clock::time_point lineFree = Clock::now();
        while (!m_stop)
        {
            const Clock::time_point now = Clock::now();
            pollfd pfd{m_fd, POLLIN, 0};
            const bool waiting = ::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN);
            if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))
                m_hungUp = true;
            if (!waiting || rate <= 0.0)
                lineFree = now; // an idle line banks no time
            qsizetype allowed = sizeof buffer;
            if (rate > 0.0)
                allowed = qsizetype(std::chrono::duration<double>(now - lineFree).count() * rate);
            if (waiting && allowed > 0)
            {
                const ssize_t n = ::read(m_fd, buffer, size_t(qMin<qsizetype>(allowed, sizeof buffer)));
                if (n > 0)
                {
                    if (rate > 0.0)
                        lineFree += std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(n / rate));
                    Take(buffer, int(n));
                }
            }
            RunLines();
            WriteOutgoing();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    void Take(const char* data, int n)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (int i = 0; i < n; ++i)
        {
            const char c = data[i];
            const auto u = static_cast<unsigned char>(c);
            m_received.append(c);
            if (c == '?')
                m_outgoing.append(StatusReport());
            else if (c == '!')
                m_hold = true;
            else if (c == '~')
                m_hold = false;
            else if (u == 0x18)
            {
                m_rx.clear();
                m_hold = false;
                m_feedOverride = 100;
                m_rapidOverride = 100;
                m_outgoing.append("\r\n" + m_options.greeting + "\r\n");
            }
            else if (u >= 0x80)
            {
                // Override and jog-cancel bytes take no room.
                ApplyOverride(u);
                if (m_options.realtimeReply)
                    if (const std::optional<QByteArray> own = m_options.realtimeReply(c))
                        m_outgoing.append(*own);
            }
            else if (m_rx.size() >= m_options.receiveBuffer)
            {
                ++m_overflowed;
                continue;
            }
            else
            {
                m_rx.append(c);
                m_peak = qMax(m_peak.load(), int(m_rx.size()));
                // The firmware takes each line as it completes while its
                // receive buffer goes on filling; a read that caught up
                // after a pause holds bytes that came in over that pause.
                if (c == '\n')
                    RunLinesLocked();
                continue;
            }
            m_realtime.append(c);
        }
        m_changed.notify_all();
    }

    // GRBL 1.1: 0x90 feed 100 %, 0x91/0x92 +/-10 %, 0x93/0x94 +/-1 %
    // (10 to 200 %); 0x95, 0x96, 0x97 rapids at 100, 50, 25 %.
    void ApplyOverride(unsigned char u)
    {
        int feed = m_feedOverride;
        if (u == 0x90)
            feed = 100;
        else if (u == 0x91)
            feed += 10;
        else if (u == 0x92)
            feed -= 10;
        else if (u == 0x93)
            feed += 1;
        else if (u == 0x94)
            feed -= 1;
        m_feedOverride = qBound(10, feed, 200);
        if (u == 0x95)
            m_rapidOverride = 100;
        else if (u == 0x96)
            m_rapidOverride = 50;
        else if (u == 0x97)
            m_rapidOverride = 25;
    }

    void RunLines()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        RunLinesLocked();
    }

    // The caller holds m_lock.
    void RunLinesLocked()
    {
        for (;;)
        {
            // The driver ends its lines with a line feed; a carriage return
            // before it is dropped.
            const qsizetype end = m_rx.indexOf('\n');
            if (end < 0 || m_hold)
                return;
            const QByteArray line = m_rx.left(end).trimmed();
            if (!line.isEmpty())
            {
                if (m_holdAnswers && m_released <= 0)
                    return;
                if (m_lineMs > 0)
                {
                    if (m_nextRun.isValid() && m_nextRun.elapsed() < m_lineMs)
                        return;
                    m_nextRun.start();
                }
            }
            m_rx.remove(0, end + 1);
            if (line.isEmpty())
            {
                if (m_options.answerEmptyLines)
                    m_outgoing.append("ok\r\n");
                continue;
            }
            if (m_holdAnswers)
                --m_released;
            if (m_booting < m_options.bootLines)
            {
                if (++m_booting == m_options.bootLines)
                    Greet();
                continue;
            }
            if (m_options.bootLines == 0 && !m_greeted)
                Greet();
            m_lines.append(line);
            const std::optional<QByteArray> own = m_options.reply ? m_options.reply(line) : std::nullopt;
            m_outgoing.append(own ? *own : Answer(line));
            m_changed.notify_all();
        }
    }

    void Greet()
    {
        m_greeted = true;
        m_outgoing.append(m_options.greeting + "\r\n");
        if (m_locked)
            m_outgoing.append("[MSG:'$H'|'$X' to unlock]\r\n");
    }

    QByteArray Answer(const QByteArray& line)
    {
        // "$i" and "$c" as the identification of the device search sends them.
        if (line == "$c")
            return "ok\r\n";
        if (line == "$I" || line == "$i")
        {
            QByteArray text = "[VER:1.1h.20190825:]\r\n";
            if (m_options.announcedBuffer > 0)
                text += "[OPT:VNMHL,15," + QByteArray::number(m_options.announcedBuffer) + "]\r\n";
            return text + "ok\r\n";
        }
        if (line == "$$")
        {
            QByteArray text;
            for (auto it = m_options.settings.constBegin(); it != m_options.settings.constEnd(); ++it)
                text += "$" + QByteArray::number(it.key()) + "=" + it.value() + "\r\n";
            return text + "ok\r\n";
        }
        if (line == "$#")
            return "[G54:0.000,0.000,0.000]\r\n[G92:0.000,0.000,0.000]\r\n[TLO:0.000]\r\n"
                   "[PRB:0.000,0.000,0.000:0]\r\nok\r\n";
        if (line == "$X")
        {
            m_locked = false;
            return "[MSG:Caution: Unlocked]\r\nok\r\n";
        }
        if (line == "$H")
        {
            m_locked = false;
            m_pos[0] = m_pos[1] = m_pos[2] = 0.0;
            return "ok\r\n";
        }
        if (line.startsWith('$') && line.contains('='))
        {
            // A numbered setting is stored, so the next "$$" reports it.
            const qsizetype eq = line.indexOf('=');
            bool number = false;
            const int id = line.mid(1, eq - 1).toInt(&number);
            if (number)
                m_options.settings.insert(id, line.mid(eq + 1));
            return "ok\r\n";
        }
        if (line.startsWith('$'))
            return "error:3\r\n";
        if (m_locked)
            return "error:9\r\n";
        Move(line);
        return "ok\r\n";
    }

    // Follows G0/G1 targets so the status reports move.
    void Move(const QByteArray& line)
    {
        double target[3] = {m_pos[0], m_pos[1], m_pos[2]};
        bool moved = false;
        for (qsizetype i = 0; i < line.size();)
        {
            const char letter = line.at(i);
            qsizetype j = i + 1;
            while (j < line.size() &&
                   (line.at(j) == '-' || line.at(j) == '.' || (line.at(j) >= '0' && line.at(j) <= '9')))
                ++j;
            bool ok = false;
            const double value = line.mid(i + 1, j - i - 1).toDouble(&ok);
            if (ok)
            {
                if (letter == 'G' && value == 90)
                    m_relative = false;
                else if (letter == 'G' && value == 91)
                    m_relative = true;
                else if (letter == 'G' && value == 20)
                    m_scale = 25.4;
                else if (letter == 'G' && value == 21)
                    m_scale = 1.0;
                else if (letter >= 'X' && letter <= 'Z')
                {
                    const int axis = letter - 'X';
                    target[axis] = (m_relative ? m_pos[axis] : 0.0) + value * m_scale;
                    moved = true;
                }
            }
            i = qMax(j, i + 1);
        }
        if (moved)
            for (int a = 0; a < 3; ++a)
                m_pos[a] = target[a];
    }

    QByteArray StatusReport() const
    {
        const char* state = m_locked ? "Alarm" : m_hold ? "Hold:0" : m_rx.isEmpty() ? "Idle" : "Run";
        char text[160];
        std::snprintf(text, sizeof text, "<%s|MPos:%.3f,%.3f,%.3f|FS:0,0|WCO:%.3f,%.3f,%.3f>\r\n", state,
                      m_pos[0], m_pos[1], m_pos[2], double(m_options.wco[0]), double(m_options.wco[1]),
                      double(m_options.wco[2]));
        return QByteArray(text);
    }

    void WriteOutgoing()
    {
        QByteArray out;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            out.swap(m_outgoing);
        }
        qsizetype sent = 0;
        QElapsedTimer timer;
        timer.start();
        while (sent < out.size() && !m_hungUp && timer.elapsed() < 2000)
        {
            const ssize_t n = ::write(m_fd, out.constData() + sent, size_t(out.size() - sent));
            if (n > 0)
                sent += n;
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                m_hungUp = true;
            else
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    Options m_options;
    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_hungUp{false};
    std::atomic<bool> m_locked{false};
    std::atomic<bool> m_hold{false};
    std::atomic<int> m_lineMs{0};
    std::atomic<bool> m_holdAnswers{false};
    std::atomic<int> m_released{0};
    std::atomic<qint64> m_overflowed{0};
    std::atomic<int> m_feedOverride{100};
    std::atomic<int> m_rapidOverride{100};
    std::atomic<int> m_peak{0};

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    QByteArray m_rx;
    QByteArray m_received;
    QByteArray m_realtime;
    QByteArray m_outgoing;
    QList<QByteArray> m_lines;
    QElapsedTimer m_nextRun;
    int m_booting = 0;
    bool m_greeted = false;
    bool m_relative = false;
    double m_scale = 1.0;
    double m_pos[3] = {0.0, 0.0, 0.0};
};
