/*
 * Collects driver messages under one mutex and lets a test block until a certain text has come in.
 * Each arriving message is appended and wakes the waiting calls, which then search the whole list
 * again. Lines hands out a snapshot that WithCode can filter without holding the lock.
 */
#pragma once

// A driver's message callback that keeps every (text, code) pair; safe to
// call from the streaming thread while the test reads.

#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "support/UnsharedCopy.h"

#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>

// Driver messages as they come from the streaming thread.
class MessageRecorder : public ProtocolMsgCallback
{
public:
    using Line = QPair<QString, qint32>;

    void message(const QString& text, qint32 code) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.append({text, code});
        m_changed.notify_all();
    }
    // The copy is made while the lock is held, so no append can change the list halfway through.
    QList<Line> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return UnsharedCopy(m_lines);
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.clear();
    }
    // Lines recorded before the call count as well, so a message that came early is not missed.
    // Call Clear first to wait for a fresh one.
    bool WaitFor(const QString& text, int timeoutMs) const
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The wait releases the mutex while it sleeps, so message() can append; the search itself
        // runs with the mutex held.
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&]
                                  {
                                      for (const Line& l : m_lines)
                                          if (l.first == text)
                                              return true;
                                      return false;
                                  });
    }
    // Matches the beginning only: "error" finds "error:15" but not "an error".
    bool WaitForStart(const QString& prefix, int timeoutMs) const
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&]
                                  {
                                      for (const Line& l : m_lines)
                                          if (l.first.startsWith(prefix))
                                              return true;
                                      return false;
                                  });
    }

private:
    // Mutable because the const readers must lock and wait too.
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    QList<Line> m_lines;
};

// The lines of one code, in order.
inline QList<MessageRecorder::Line> WithCode(const QList<MessageRecorder::Line>& lines, qint32 code)
{
    QList<MessageRecorder::Line> kept;
    for (const MessageRecorder::Line& l : lines)
        if (l.second == code)
            kept.append(l);
    return kept;
}
