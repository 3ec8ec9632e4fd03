// Driver side of the conversation that is not a single command: command
// sequences, waiting for a position, the alarm-unlock question and the
// controller name the streaming thread fills in, reply captures.

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Base.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>

#include <cmath>

namespace
{
// Ten checks of 100 ms give the thread about one second to take a posted sequence.
constexpr int kTakeChecks = 10;
constexpr int kCheckIntervalMs = 100;
// Longer than the thread waits for a poll's answer.
constexpr int kPollSettleLimitMs = 300;
constexpr int kPollSettleStepMs = 5;
constexpr int kCaptureLimitMs = 3000;
constexpr int kCapturePollMs = 20;
constexpr int kCaptureSettleMs = 30;
} // namespace

QString Protocol_GCode_Base::ControllerName() const
{
    // The streaming thread may be storing a new name meanwhile, so the caller gets a copy made
    // under the lock.
    QMutexLocker lock(&m_nameLock);
    return m_controllerName;
}

void Protocol_GCode_Base::SetControllerName(const QString& name)
{
    QMutexLocker lock(&m_nameLock);
    m_controllerName = name;
}

// Posts the text as a stream and waits just until the thread takes it, so true does not mean the
// commands have run. Empty text, a busy driver or a closed link is refused before the request
// record is touched.
bool Protocol_GCode_Base::RunCommandSequence(const QByteArray& text)
{
    if (IsBusy() || !IsConnected() || text.isEmpty())
        return false;
    if (!WaitForRequestSlot())
        return false;
    // The thread copies transferMode into syncMode as it starts a stream, so the line-by-line mode
    // is needed only until the request is taken; the user's mode is then put back.
    const qint32 mode = transferMode;
    transferMode = 1;
    request.segments.clear();
    request.commandText = text;
    jobRunning = false;
    request.stream = true;
    request.complete = false;
    // Raised last: the thread acts on this flag, so the other fields must already be filled in.
    request.pending = true;
    for (int i = 0; i < kTakeChecks && request.pending && IsConnected(); ++i)
        QThread::msleep(kCheckIntervalMs);
    transferMode = mode;
    if (request.pending && IsConnected())
    {
        if (DebugLogEnabled)
            qDebug() << "Command sequence failed after" << kTakeChecks << "retries.";
        return false;
    }
    return true;
}

// Blocks the caller, looking about every 50 ms. Both axes must be strictly within the tolerance:
// for target 10, 10 and tolerance 0.1, a reading of 10.05, 9.95 passes and 10.05, 10.2 does not. A
// tolerance of 0 can never match.
bool Protocol_GCode_Base::WaitForPosition(float x, float y, float tolerance, qint32 timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;)
    {
        if (!IsConnected() || timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
        if (IsBusy())
            continue;
        float px = 0.0f;
        float py = 0.0f;
        if (!GetPositionXY(px, py))
            continue;
        if (std::fabs(px - x) < tolerance && std::fabs(py - y) < tolerance)
        {
            if (DebugLogEnabled)
                qDebug() << "Reached position!";
            return true;
        }
    }
}

void Protocol_GCode_Base::OfferAlarmUnlock()
{
    if (!thread)
        return;
    if (prompter)
    {
        const QStringList buttons{Tr("Unlock"), Tr("Home"), Tr("Leave locked")};
        const qint32 choice =
            prompter->Choose(Tr("Controller locked"),
                             Tr("The controller reports an alarm and is locked. Unlock it, or home "
                                "the machine?"),
                             buttons);
        // Starts true so that leaving the controller locked, which sends nothing, brings no busy
        // message.
        bool sent = true;
        if (choice == 0)
            sent = SendCommand(QByteArrayLiteral("$X\n"), false);
        else if (choice == 1)
            sent = Home(0.0f);
        if (!sent)
            ReportMessage(Tr("The controller is busy; nothing was sent."), 2);
    }
    // Cleared on the path without a prompter too; while it stays set, AskUnlock drops every new
    // question.
    thread->unlockQuestionOpen = false;
}

Protocol_GCode_Base::PollingPause::PollingPause(Protocol_GCode_Base& driver) : m_thread(driver.Thread())
{
    if (!m_thread)
        return;
    // Suspend first, then wait: in the other order a new poll could begin between the two steps.
    m_thread->pollingSuspended = true;
    // The thread may be finishing a poll it began: its answer (up to the
    // poll's own reply time) must not land in what follows.
    QElapsedTimer timer;
    timer.start();
    while (m_thread->pollInProgress && timer.elapsed() < kPollSettleLimitMs)
        QThread::msleep(kPollSettleStepMs);
}

Protocol_GCode_Base::PollingPause::~PollingPause()
{
    if (m_thread)
        m_thread->pollingSuspended = false;
}

// Blocks for up to about three seconds, so it must not run on the streaming thread, which has to
// read the reply. On false, reply may still hold the lines that came in before the limit.
bool Protocol_GCode_Base::CaptureReply(const QByteArray& command, QByteArray& reply)
{
    reply.clear();
    if (!thread)
        return false;
    PollingPause pause(*this);
    // Capturing starts before the command goes out, so that a quick first line is not missed.
    thread->StartCapture();
    SendGCode(command, false);
    QElapsedTimer timer;
    timer.start();
    while (thread->IsCapturing() && timer.elapsed() < kCaptureLimitMs)
        QThread::msleep(kCapturePollMs);
    // Read before StopCapture, which clears the same flag and would make every capture look
    // answered.
    const bool answered = !thread->IsCapturing();
    thread->StopCapture();
    // The thread may still be appending the line it is handling.
    QThread::msleep(kCaptureSettleMs);
    reply = thread->TakeCapture();
    return answered;
}
