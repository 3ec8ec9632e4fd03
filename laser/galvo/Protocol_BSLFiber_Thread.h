#pragma once

#include <QThread>

#include <atomic>

class Protocol_BSLFiber;

// The BSL driver's job thread: starts the card's list 1 when the job writer
// asks, follows its position for the progress, and ends the job when the
// card reports the list done.
class Protocol_BSLFiber_Thread : public QThread
{
public:
    enum State : int
    {
        State_Idle = 0,
        State_Running = 1,
        State_Aborted = 2,
    };

    explicit Protocol_BSLFiber_Thread(Protocol_BSLFiber* owner) : m_owner(owner) {}

    // A job counts as active while one runs or a start is requested.
    bool JobActive() const { return state != State_Idle || startRequest; }
    // One look at a running list.
    void PollJob();
    void ReportJobTime();

    std::atomic<bool> stopFlag{false};
    std::atomic<int> state{State_Idle};
    std::atomic<bool> startRequest{false};
    // Entries the job writer put into the list; set before the start request.
    std::atomic<qint32> listLength{0};
    std::atomic<float> progress{-1.0f};
    std::atomic<qint64> jobStartMs{0};

protected:
    void run() override;

private:
    Protocol_BSLFiber* m_owner;
};
