/*
 * Runs a polling loop that carries a card list from start request to finish. Each pass acts on the
 * shared atomic state: a request moves Idle to Running, PollJob moves Running back to Idle or to
 * Aborted, and the pass after an abort clears the job away.
 */
#include "laser/galvo/Protocol_BSLFiber_Thread.h"

#include "CoreGui/foundation/LaserEvent.h"
#include "laser/galvo/BslCardApi.h"
#include "laser/galvo/BslTrace.h"
#include "laser/galvo/Protocol_BSLFiber.h"

#include <cmath>

void Protocol_BSLFiber_Thread::run()
{
    if (stopFlag)
        return;
    BslCardApi& card = m_owner->Card();
    while (!stopFlag)
    {
        switch (state.load())
        {
        case State_Idle:
            if (startRequest)
            {
                // The state leaves Idle before startRequest is cleared, so JobActive never answers
                // false in between.
                state = State_Running;
                progress = 0.0f;
                jobStartMs = m_owner->NowMs();
                card.execute_list(1);
                BslTrace("lcs_execute_list(1);");
                startRequest = false;
            }
            break;
        case State_Running:
            PollJob();
            break;
        default:
            // Reached after an abort; a start request that came in meanwhile is dropped too.
            startRequest = false;
            progress = -1.0f;
            state = State_Idle;
            break;
        }
        msleep(20);
    }
}

void Protocol_BSLFiber_Thread::PollJob()
{
    BslCardApi& card = m_owner->Card();
    quint32 word = 0;
    const qint32 readResult = card.read_status(word);
    if (IsBslCardLost(readResult))
    {
        state = State_Aborted;
        return;
    }
    quint32 word2 = 0, position = 0;
    const qint32 statusResult = card.get_status(word2, position);
    if (IsBslCardLost(statusResult))
    {
        state = State_Aborted;
        return;
    }
    if (readResult != 0 || statusResult != 0)
    {
        // Another failure: look again.
        msleep(50);
        return;
    }
    if (!(word2 & 0x0002))
    {
        state = State_Aborted;
        return;
    }
    // Each count in the top byte of word2 adds 4096 to the position: with a list base of 0, a top
    // byte of 1 and position 10, offset is -4096 and done is 4106.
    const qint64 offset = m_owner->ListBase() - qint64((word2 >> 24) & 0xFF) * 4096;
    const qint64 done = qMax<qint64>(0, qint64(position) - offset);
    const qint32 length = listLength;
    if (length > 0)
        progress = float(double(done) / double(length));

    if (!(word & 0x0100) && (word2 & 0x0001))
    {
        const qint32 result = card.set_laser_control(false);
        BslTrace("lcs_set_laser_control(false);");
        BslTrace("// setlasercontrol::ret: ", result);
        ReportJobTime();
        if (!SuppressGalvoJobFinished)
        {
            m_owner->FinishJobOutputs();
            LaserEvent::Post(LaserEvent_JobFinished);
        }
        progress = -1.0f;
        state = State_Idle;
        return;
    }
    msleep(50);
}

// Rounds to whole seconds, so 61499 ms is reported as 1:01.
void Protocol_BSLFiber_Thread::ReportJobTime()
{
    if (!m_owner->messageCallback)
        return;
    const qint64 seconds = std::llround(double(m_owner->NowMs() - jobStartMs) / 1000.0);
    m_owner->PostLine(Protocol_Galvo::JobTimeText(seconds), 0);
}
