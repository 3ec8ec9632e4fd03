#pragma once

// A recording stand-in for a G-code driver's streaming thread, written from
// the request rules between driver and thread: the driver writes the text,
// then raises `pending`; the thread takes the request, clears `pending`,
// and marks it `complete` (with `ok`) once "answered". Real-time bytes stay
// in the queue for the test to read. It reports itself connected unless
// told otherwise and answers every request at once.

#include "CoreGui/laser/gcode/Protocol_GCode_Base.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

class RecordingThread : public Protocol_GCode_Thread
{
public:
    explicit RecordingThread(Protocol_GCode_Base* owner) : Protocol_GCode_Thread(owner) { connected = true; }

    struct Request
    {
        QByteArray text;
        QList<QByteArray> segments;
        bool stream = false;
    };

    QList<Request> Requests() const
    {
        QMutexLocker lock(&m_lock);
        // A copy of its own, made under the lock: one that shared the
        // list would copy it later while this thread appends.
        QList<Request> copy = m_requests;
        copy.detach();
        return copy;
    }

    // Settings the "controller" reports for a "$$" query.
    QMap<qint32, float> reportOnQuery;
    // Requests are taken but never answered.
    std::atomic<bool> silent{false};
    std::atomic<bool> answerOk{true};

protected:
    void run() override
    {
        while (!stopRequest)
        {
            GCodeRequest& r = driver->request;
            if (r.pending)
            {
                Request seen;
                seen.text = r.commandText;
                seen.segments = r.segments;
                seen.stream = r.stream;
                r.pending = false;
                {
                    QMutexLocker lock(&m_lock);
                    m_requests.append(seen);
                }
                if (seen.text.startsWith("$$"))
                    for (auto it = reportOnQuery.constBegin(); it != reportOnQuery.constEnd(); ++it)
                        SetFirmwareSetting(it.key(), it.value());
                if (!silent)
                {
                    r.ok = answerOk.load();
                    r.complete = true;
                }
            }
            msleep(1);
        }
    }

private:
    mutable QMutex m_lock;
    QList<Request> m_requests;
};

// A dialect driver whose streaming thread is the recording fake.
template <typename Driver> class WithRecordingThread : public Driver
{
public:
    // The most derived class stops the thread, as every driver class does.
    ~WithRecordingThread() override { this->StopThread(); }
    Protocol_GCode_Thread* CreateThread() override { return new RecordingThread(this); }
    RecordingThread* Recorder() const { return static_cast<RecordingThread*>(this->Thread()); }
};
