#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/HighResTimer.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/transport/Connection_LibUSB.h"
#include "laser/galvo/Protocol_Galvo.h"
#include "laser/galvo/Protocol_JCZFiber.h"
#include "laser/galvo/Protocol_JCZFiber_Thread.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>

#include <cmath>

namespace
{
bool IsFiberSourceWithInit(qint32 fiberType)
{
    return fiberType == Jcz::Fiber_JPT || fiberType == Jcz::Fiber_IPG_YLP || fiberType == Jcz::Fiber_IPG_YLPM;
}

bool BitActive(quint16 word, qint32 bit, bool high)
{
    if (bit < 0 || bit > 15)
        return false;
    return (((word >> bit) & 1) != 0) == high;
}
} // namespace

void Protocol_JCZFiber_Thread::run()
{
    detecting = false;
    if (auto* usb = qobject_cast<Connection_LibUSB*>(m_link))
    {
        usb->readTimeoutMs = Jcz::LinkTimeoutMs;
        usb->writeTimeoutMs = Jcz::LinkTimeoutMs;
    }
    Post(QCoreApplication::translate("gcode_thread", "Waiting for connection..."),
         ProtocolMsgCallback::Code_Info);

    int round = 0;
    while (!stopFlag && m_link)
    {
        switch (linkState.load())
        {
        case Link_Disconnected:
            StepDisconnected();
            break;
        case Link_Connected:
            if (!(status & Jcz::Status_Busy))
            {
                detecting = true;
                if (!DetectBoard() && !linkError)
                    msleep(20);
            }
            else
            {
                msleep(20);
            }
            break;
        case Link_Running:
            StepRunning();
            break;
        default:
            StepReady(round);
            break;
        }

        if (linkError)
        {
            Post(QCoreApplication::translate("jcz_fiber_thread", "Error encountered - Disconnected"),
                 ProtocolMsgCallback::Code_Warning);
            m_link->Close();
            linkError = false;
        }
        if (!m_link->IsOpen() && linkState != Link_Disconnected)
        {
            // A job cut off by the link is gone; what is left of it must
            // not start on the board that comes back.
            if (linkState == Link_Running)
            {
                ResetListQueue();
                listExecuting = false;
                requestDone = true;
                AllowSystemSleep(true);
            }
            linkState = Link_Disconnected;
            detecting = false;
            status &= quint8(~Jcz::Status_Busy);
            msleep(20);
        }
    }
    if (m_link && m_link->IsOpen() && linkState != Link_Disconnected)
        SendShutdownSequence();
    status &= quint8(~Jcz::Status_Busy);
}

void Protocol_JCZFiber_Thread::StepDisconnected()
{
    Debug(QStringLiteral("Attemping connection..."));
    m_link->Open();
    if (!m_link->IsOpen())
    {
        msleep(500);
        return;
    }
    Debug(QStringLiteral("Connected"));
    auto* usb = qobject_cast<Connection_LibUSB*>(m_link);
    if (usb && usb->ProductId() == Jcz::ProductNeedsFirmware)
    {
        // The board comes back under its other id once its firmware runs.
        FlashCard();
        msleep(m_firmwareRefused ? 500 : 100);
        m_link->Close();
        return;
    }
    QByteArray junk;
    while (m_link->Read(junk))
    {
        Debug(QStringLiteral("-- read buffered data"));
        junk.clear();
    }
    boardType = Jcz::Board_None;
    linkState = Link_Connected;
    msleep(100);
}

bool Protocol_JCZFiber_Thread::TakeJobInputs()
{
    if (!(status & Jcz::Status_Paused) && doorLatch.Take())
    {
        request = Request_Pause;
        return true;
    }
    if (stopLatch.Take())
    {
        request = Request_Terminate;
        Post(QCoreApplication::translate("jcz_fiber_thread", "External stop triggered"),
             ProtocolMsgCallback::Code_Info);
        return true;
    }
    return false;
}

void Protocol_JCZFiber_Thread::StepRunning()
{
    switch (request.load())
    {
    case Request_Terminate:
        TerminateJob();
        return;
    case Request_Pause:
        PauseList();
        return;
    case Request_Resume:
        ResumeList();
        return;
    default:
        break;
    }
    if (laserJob && TakeJobInputs())
        return;
    SendNextPacket();
}

void Protocol_JCZFiber_Thread::StepReady(int& round)
{
    if (startupPending)
        SendStartupParams();
    switch (request.load())
    {
    case Request_Terminate:
        TerminateJob();
        break;
    case Request_AxisMove:
        MoveAxis();
        break;
    case Request_AxisRead:
        ReadAxisPosition();
        break;
    case Request_FinishOutputs:
        FinishOutputs();
        break;
    default:
        break;
    }
    const bool always = Settings().redLightAlways;
    if (always != m_lastRedLightAlways)
    {
        SetRedLightOutput(false);
        m_lastRedLightAlways = always;
    }
    if (boardType != Jcz::Board_None)
    {
        QueryStatus();
        if (++round % 2 == 0)
            ReadInputs();
        const quint8 bits = status.load();
        if (request == Request_JobQueued && (bits & Jcz::Status_Ready) && !(bits & Jcz::Status_Busy))
            StartJobExecution();
    }
    msleep(1);
}

void Protocol_JCZFiber_Thread::StepOffPosition(quint16& x, quint16& y)
{
    // Unread, the galvos count as centred.
    quint16 px = 0x8000, py = 0x8000;
    GetPositionXY(px, py);
    x = quint16(qMin(px + 1, 0xFFFF));
    y = quint16(qMin(py + 1, 0xFFFF));
    Exchange(Jcz::Op_MoveTo, x, y);
    RememberGalvoWords(x, y);
}

void Protocol_JCZFiber_Thread::StartJobExecution()
{
    {
        QMutexLocker lock(&m_queueLock);
        if (m_queue.isEmpty())
            return;
    }
    const JczThreadSettings s = Settings();
    Debug(QStringLiteral("Starting job execution"));
    linkState = Link_Running;
    int expected = Request_JobQueued;
    request.compare_exchange_strong(expected, Request_None);
    AllowSystemSleep(false);
    jobStartMs = m_clock();
    packetsSent = 0;
    listExecuting = false;

    ReadInputs();
    if (s.readyBit >= 0)
    {
        SetPortBit(s.readyBit, !s.readyHigh);
        WriteOutputWord();
    }
    SetBusyOutput(laserJob);
    SetRedLightOutput(redLightJob);
    if (laserJob)
        m_outputWord &= quint16(~0x0100);
    else
        m_outputWord |= 0x0100;
    WriteOutputWord();
    if (boardType == Jcz::Board_LMC4 && laserJob && s.laserType == Jcz::Laser_Fiber &&
        IsFiberSourceWithInit(s.fiberType))
    {
        Exchange(Jcz::Op_FiberInit);
        QueryStatus();
    }
    Exchange(Jcz::Op_ResetList);
    quint16 nx, ny;
    StepOffPosition(nx, ny);
    if (laserJob && s.laserType == Jcz::Laser_Fiber)
    {
        if (!s.oscillatorOnDemand)
            Exchange(Jcz::Op_MasterOscillator, 1);
        masterOscillatorOpen = true;
    }
}

void Protocol_JCZFiber_Thread::SendNextPacket()
{
    bool queued;
    {
        QMutexLocker lock(&m_queueLock);
        queued = !m_queue.isEmpty();
    }
    if (!queued || (status & Jcz::Status_Paused))
    {
        ReadInputs();
        QueryStatus();
        msleep(1);
        return;
    }
    for (;;)
    {
        if (status & Jcz::Status_Paused)
            return;
        ReadInputs();
        QueryStatus();
        if (linkError || stopFlag)
            return;
        if (status & Jcz::Status_Ready)
            break;
        if (request == Request_Terminate)
            return;
        // The first packets go as fast as the board takes them.
        if (packetsSent > 8)
            msleep(1);
    }
    JczQueuedPacket packet;
    {
        QMutexLocker lock(&m_queueLock);
        if (m_queue.isEmpty())
            return;
        packet = m_queue.takeFirst();
    }
    WriteDirectPacket(packet.bytes);
    Exchange(Jcz::Op_PacketCommitted, 0);
    const int sent = ++packetsSent;
    if (sent == 2)
    {
        Exchange(Jcz::Op_ExecuteList);
        listExecuting = true;
    }
    if (packet.last)
    {
        if (sent == 1)
        {
            Exchange(Jcz::Op_ExecuteList);
            listExecuting = true;
        }
        Exchange(Jcz::Op_ListEnd, 1);
        EndJob();
    }
}

void Protocol_JCZFiber_Thread::WaitListDone()
{
    for (;;)
    {
        QueryStatus();
        ReadInputs();
        if (laserJob)
            TakeJobInputs();
        if (request == Request_Pause)
        {
            Debug(QStringLiteral("T_Pause"));
            PauseList();
            while (request != Request_Resume && request != Request_Terminate && !stopFlag && !linkError)
            {
                msleep(50);
                QueryStatus();
                ReadInputs();
            }
        }
        if (request == Request_Resume)
        {
            Debug(QStringLiteral("T_Resume"));
            ResumeList();
        }
        if (!(status & Jcz::Status_Busy) || request == Request_Terminate || stopFlag || linkError)
            return;
        msleep(10);
    }
}

void Protocol_JCZFiber_Thread::EndJob()
{
    Debug(QStringLiteral("Ending job"));
    WaitListDone();
    if (request == Request_Terminate)
    {
        TerminateJob();
        return;
    }
    const JczThreadSettings s = Settings();
    SetRedLightOutput(false);
    SetTickle(s.tickleFrequency, s.ticklePulseNs, s.tickleEnable);
    if (s.laserType == Jcz::Laser_Fiber)
    {
        Exchange(Jcz::Op_MasterOscillator, 0);
        masterOscillatorOpen = false;
    }
    WriteOutputWord();
    WriteOutputWord();
    Exchange(Jcz::Op_EndOfJob, 3);
    Exchange(Jcz::Op_EndOfJob, 3);
    {
        // The galvos stay where the list left them.
        QMutexLocker lock(&m_queueLock);
        if (m_cache.lastTarget)
            RememberGalvoWords(quint16(*m_cache.lastTarget & 0xFFFF), quint16(*m_cache.lastTarget >> 16));
    }
    ResetListQueue();
    if (laserJob)
    {
        ReportJobTime();
        if (!SuppressGalvoJobFinished)
        {
            FinishOutputs();
            LaserEvent::Post(LaserEvent_JobFinished);
        }
    }
    listExecuting = false;
    AllowSystemSleep(true);
    linkState = Link_Ready;
    requestDone = true;
}

void Protocol_JCZFiber_Thread::TerminateJob()
{
    int expected = Request_Terminate;
    request.compare_exchange_strong(expected, Request_None);
    Debug(QStringLiteral("Terminating job"));
    const JczThreadSettings s = Settings();
    QueryStatus();
    Exchange(Jcz::Op_StopList);
    if (s.laserType == Jcz::Laser_Fiber && masterOscillatorOpen)
    {
        Exchange(Jcz::Op_MasterOscillator, 0);
        masterOscillatorOpen = false;
    }
    m_outputWord |= 0x0100;
    WriteOutputWord();
    QueryStatus();
    Exchange(Jcz::Op_ResetList);

    quint16 nx, ny;
    StepOffPosition(nx, ny);
    const double cx = double(nx) - 32768.0;
    const double cy = double(ny) - 32768.0;
    SetListPosition(cx, cy);

    quint16 jumpSpeed;
    {
        QMutexLocker lock(&m_queueLock);
        jumpSpeed =
            quint16(m_cache.jumpSpeed ? *m_cache.jumpSpeed
                                      : Jcz::RoundClamped(s.defaultJumpSpeed * s.speedFactor, 0, 65535));
    }
    QByteArray packet;
    EncodeListCommand(packet, Jcz::List_Start);
    EncodeListCommand(packet, Jcz::List_JumpSpeed, jumpSpeed);
    EncodeListCommand(packet, Jcz::List_JumpDelay, 32);
    EncodeListCommand(packet, Jcz::List_Jump, 0x8000, 0x8000, 0,
                      quint16(Jcz::TruncClamped(std::hypot(cx, cy), 0, 65535)), 0);
    while (packet.size() < Jcz::PacketSize)
        EncodeListCommand(packet, Jcz::List_NoOp);
    WriteDirectPacket(packet);
    Exchange(Jcz::Op_PacketCommitted, 1);
    Exchange(Jcz::Op_ExecuteList);
    Exchange(Jcz::Op_ListEnd, 1);

    WaitWhileBusy();
    Exchange(Jcz::Op_WriteOutput, 0x0100);
    SetTickle(s.tickleFrequency, s.ticklePulseNs, s.tickleEnable);
    SetRedLightOutput(false);
    SetBusyOutput(false);
    SetReadyOutput(true);
    WriteOutputWord();
    WriteOutputWord();

    ResetListQueue();
    listExecuting = false;
    GotoRest();
    if (laserJob)
    {
        ReportJobTime();
        PulseDoneOutput();
    }
    AllowSystemSleep(true);
    linkState = Link_Ready;
    requestDone = true;
}

void Protocol_JCZFiber_Thread::PauseList()
{
    if (!(status & Jcz::Status_Paused))
        Exchange(Jcz::Op_PauseList);
    int expected = Request_Pause;
    request.compare_exchange_strong(expected, Request_None);
}

void Protocol_JCZFiber_Thread::ResumeList()
{
    if (status & Jcz::Status_Paused)
        Exchange(Jcz::Op_ResumeList);
    int expected = Request_Resume;
    request.compare_exchange_strong(expected, Request_None);
}

void Protocol_JCZFiber_Thread::MoveAxis()
{
    const JczThreadSettings s = Settings();
    const bool relative = axisRelative;
    if (relative)
    {
        Exchange(Jcz::Op_Reinitialise);
        SendStartupParamsShared();
    }
    QueryStatus();
    const qint32 target = axisTarget;
    if (relative && target == 0)
    {
        requestDone = true;
        request = Request_None;
        return;
    }
    Exchange(Jcz::Op_AxisSpeeds, axisMinSpeed, axisMaxSpeed);
    Exchange(Jcz::Op_AxisAcceleration, axisAccelTime);
    const int board = boardType.load();
    if ((board == Jcz::Board_LMC2Lite || board == Jcz::Board_USBLite || board == Jcz::Board_LMC4 ||
         board == Jcz::Board_LMCDynamic || board == Jcz::Board_USBLiteDual) &&
        s.laserType == Jcz::Laser_Fiber)
    {
        Exchange(Jcz::Op_MasterOscillator, 0);
        masterOscillatorOpen = false;
    }
    const quint32 magnitude = target < 0 ? quint32(-qint64(target)) : quint32(target);
    const quint16 high = quint16(((magnitude >> 16) & 0x7FFF) | (target < 0 ? 0x8000 : 0));
    Exchange(Jcz::Op_AxisMove, quint16(magnitude & 0xFFFF), high);
    int expected = Request_AxisMove;
    request.compare_exchange_strong(expected, Request_None);
}

void Protocol_JCZFiber_Thread::ReadAxisPosition()
{
    QByteArray reply;
    SendCommandWithReply(reply, Jcz::Op_AxisPosition);
    if (reply.size() >= Jcz::ReplySize)
    {
        const qint32 magnitude =
            qint32(quint8(reply[2])) + 256 * qint32(quint8(reply[3])) + 65536 * qint32(quint8(reply[4]));
        axisPosition = (quint8(reply[5]) & 0x80) ? -magnitude : magnitude;
    }
    else
    {
        axisPosition = AxisUnread;
    }
    request = Request_None;
    requestDone = true;
}

void Protocol_JCZFiber_Thread::FinishOutputs()
{
    int expected = Request_FinishOutputs;
    request.compare_exchange_strong(expected, Request_None);
    requestDone = true;
    SetBusyOutput(false);
    SetReadyOutput(true);
    PulseDoneOutput();
}

void Protocol_JCZFiber_Thread::ReadInputs()
{
    QByteArray reply;
    SendCommandWithReply(reply, Jcz::Op_ReadInput);
    ProcessInputReply(reply);
}

void Protocol_JCZFiber_Thread::ProcessInputReply(const QByteArray& reply)
{
    if (reply.size() < 4)
        return;
    // The board reports its inputs active low.
    const quint16 word = quint16(~Jcz::GetWord(reply, 2));
    inputWord = word;
    const JczThreadSettings s = Settings();
    const bool busy = status & Jcz::Status_Busy;
    if (s.startFrameBit >= 0 && !busy)
        frameLatch.Update(BitActive(word, s.startFrameBit, s.startFrameHigh));
    if (s.startMarkBit >= 0 && (!busy || !laserJob))
        markLatch.Update(BitActive(word, s.startMarkBit, s.startMarkHigh));
    if (s.stopMarkBit >= 0)
        stopLatch.Update(BitActive(word, s.stopMarkBit, s.stopMarkHigh));
    if (s.doorBit >= 0)
        doorLatch.Update(BitActive(word, s.doorBit, s.doorHigh));
    if (DebugLogEnabled)
        qDebug().noquote() << QStringLiteral("In: %1 %2")
                                  .arg(word, 4, 16, QLatin1Char('0'))
                                  .arg(word, 16, 2, QLatin1Char('0'));
}

void Protocol_JCZFiber_Thread::SetPortBit(qint32 bit, bool level)
{
    if (bit < 0 || bit > 15)
        return;
    if (level)
        m_outputWord |= quint16(1u << bit);
    else
        m_outputWord &= quint16(~(1u << bit));
}

void Protocol_JCZFiber_Thread::SetBusyOutput(bool on)
{
    const JczThreadSettings s = Settings();
    if (s.busyBit < 0)
        return;
    SetPortBit(s.busyBit, on ? s.busyHigh : !s.busyHigh);
    WriteOutputWord();
}

void Protocol_JCZFiber_Thread::SetRedLightOutput(bool on)
{
    const JczThreadSettings s = Settings();
    if (s.redLightBit < 0)
        return;
    const bool lit = on || s.redLightAlways;
    SetPortBit(s.redLightBit, lit ? s.redLightHigh : !s.redLightHigh);
    WriteOutputWord();
}

void Protocol_JCZFiber_Thread::SetReadyOutput(bool active)
{
    const JczThreadSettings s = Settings();
    if (s.readyBit < 0)
        return;
    SetPortBit(s.readyBit, active ? s.readyHigh : !s.readyHigh);
    WriteOutputWord();
}

void Protocol_JCZFiber_Thread::PulseDoneOutput()
{
    const JczThreadSettings s = Settings();
    if (s.doneBit < 0)
        return;
    SetPortBit(s.doneBit, s.doneHigh);
    WriteOutputWord();
    if (s.doneMarkDurationMs > 0)
        msleep(ulong(s.doneMarkDurationMs));
    SetPortBit(s.doneBit, !s.doneHigh);
    WriteOutputWord();
}

void Protocol_JCZFiber_Thread::ReportJobTime()
{
    if (!m_owner || !m_owner->messageCallback)
        return;
    const qint64 seconds = std::llround(double(m_clock() - jobStartMs) / 1000.0);
    Post(Protocol_Galvo::JobTimeText(seconds), ProtocolMsgCallback::Code_StatusLabel);
}
