/*
 * Sends G-code jobs to the machine as files over HTTP, with one worker object on its own thread
 * making the requests. SetConnection must come before Init, which creates that worker; the state
 * getters then read fields the worker keeps. Pause, resume, stop, position and delete requests
 * clear a done flag, queue a call and wait a limited time for the flag, while uploads, runs and
 * listings block until the worker's call has returned. Home and jog moves are queued without
 * waiting. The destructor returns only after the thread has ended.
 */
#include "laser/makers/Protocol_Tessivo.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/ThreadHandOff.h"
#include "CoreGui/foundation/ToolModel.h"
#include "CoreGui/laser/ControllerFile.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/transport/Connection_HTTP_Sync.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/makers/ProtocolTessivoWorker.h"

#include <QDebug>
#include <QThread>

namespace
{
// Limits how long a caller waits for an answer; a slower request counts as failed, though it may
// still be carried out.
constexpr int kAnswerWaitMs = 1000;
constexpr int kQuitWaitMs = 200;
constexpr int kStopPollMs = 20;
constexpr auto kEnableUserFinish = QLatin1StringView("EnableUserFinish");
constexpr auto kUserFinishX = QLatin1StringView("UserFinishX");
constexpr auto kUserFinishY = QLatin1StringView("UserFinishY");
} // namespace

Protocol_Tessivo::Protocol_Tessivo()
{
    sScale = 255.0f;
    enableUserFinish = false;
    motion.relativeMode = false;
    motion.relativeZ = false;
    motion.negativeZ = false;
}

Protocol_Tessivo::~Protocol_Tessivo()
{
    StopThread();
    if (!m_thread)
        return;
    if (DebugLogEnabled)
        qDebug() << "Shutdown requested";
    if (m_worker)
        m_worker->shuttingDown = true;
    // The worker goes on its thread as the thread ends, with the calls
    // still queued to it, after all this thread read of it.
    ThreadHandOffRelease(m_worker);
    m_thread->quit();
    // A short grace period lets a request in progress end by itself before the connection is
    // aborted below.
    m_thread->wait(kQuitWaitMs);
    // A request that hangs keeps the worker's slot (and so its thread) busy.
    if (m_http)
        m_http->abort();
    // Destroying a QThread that still runs ends the program, so this wait has no time limit.
    while (!m_thread->isFinished())
        QThread::msleep(kStopPollMs);
    WaitForThreadEnd(m_thread);
    delete m_thread; // the worker went with the thread's finished signal
    m_thread = nullptr;
    m_worker = nullptr;
}

void Protocol_Tessivo::SetConnection(Connection* link)
{
    if (DebugLogEnabled)
        qDebug() << "Setting Tessivo connection to" << link;
    connection = link;
    // A link of another kind gives null here, and Init then refuses to start.
    m_http = qobject_cast<Connection_HTTP_Sync*>(link);
}

bool Protocol_Tessivo::Init()
{
    // The worker speaks HTTP only.
    if (!connection || !m_http)
        return false;
    // A second call keeps the running worker, along with the connection it was created with.
    if (m_thread)
        return true;
    if (DebugLogEnabled)
        qDebug() << "Tessivo init";
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("Tessivo Worker Thread"));
    m_worker = new ProtocolTessivoWorker(m_http);
    m_worker->moveToThread(m_thread);
    ProtocolTessivoWorker* w = m_worker;
    // Connected before the thread starts, so that its end cannot be missed.
    connect(m_thread, &QThread::finished, w, &QObject::deleteLater);
    MarkThreadEnd(m_thread);
    // Every request goes to the worker as a call queued to its thread
    // (ThreadHandOff.h); uploads, runs and file lists are waited for, what
    // they carry set and taken under the worker's lock.
    m_thread->start(QThread::InheritPriority);
    return true;
}

bool Protocol_Tessivo::GetTCPPort(quint16& port)
{
    port = 80;
    return true;
}

QStringList Protocol_Tessivo::GetMachineFileExtensions()
{
    return {QStringLiteral("tvo"), QStringLiteral("txt")};
}

// --- State

bool Protocol_Tessivo::IsConnected()
{
    return HasWorker() && m_worker->reachable;
}

bool Protocol_Tessivo::IsBusy()
{
    return m_worker && m_worker->busy;
}

bool Protocol_Tessivo::IsReady()
{
    return IsConnected() && m_worker->ready;
}

bool Protocol_Tessivo::IsPaused()
{
    return IsConnected() && m_worker->paused;
}

float Protocol_Tessivo::GetJobProgress()
{
    // -1 marks a machine that is not connected; 0 could not, being the valid progress of a job
    // just begun.
    return IsConnected() ? m_worker->progress.load() : -1.0f;
}

bool Protocol_Tessivo::Pause()
{
    if (!IsConnected() || !IsBusy() || IsPaused())
        return false;
    // Cleared before the call is queued: clearing later could wipe an answer that had already
    // come, and not clearing would let an earlier pause's answer pass for this one. The result is
    // read only once the flag is set; a timeout gives false.
    m_worker->pauseFlag.Clear();
    ThreadHandOffQueue(m_worker, [w = m_worker] { w->pauseMachine(); });
    return m_worker->pauseFlag.WaitDone(kAnswerWaitMs) && m_worker->lastCommandResult;
}

bool Protocol_Tessivo::Resume()
{
    if (!IsConnected() || !IsBusy() || !IsPaused())
        return false;
    // Same handshake as in Pause. Pause, resume and stop share lastCommandResult, so it is read
    // right after the request's own flag.
    m_worker->resumeFlag.Clear();
    ThreadHandOffQueue(m_worker, [w = m_worker] { w->resumeMachine(); });
    return m_worker->resumeFlag.WaitDone(kAnswerWaitMs) && m_worker->lastCommandResult;
}

bool Protocol_Tessivo::Stop()
{
    if (!IsConnected() || !IsBusy())
        return false;
    m_worker->stopFlag.Clear();
    ThreadHandOffQueue(m_worker, [w = m_worker] { w->stopMachine(); });
    return m_worker->stopFlag.WaitDone(kAnswerWaitMs) && m_worker->lastCommandResult;
}

bool Protocol_Tessivo::Home(float /*speed*/)
{
    // Returning true does not mean that homing worked, as no answer is waited for.
    ThreadHandOffQueue(m_worker, [w = m_worker] { w->homeMachine(); });
    return true;
}

bool Protocol_Tessivo::JogXY(float x, float y, float speed, float power, qint32 originType)
{
    const bool fromOrigin = originType != 0;
    // The values are captured by copy because the call may run after this method has returned. An
    // origin type other than 0 counts as a move from the origin.
    ThreadHandOffQueue(m_worker, [w = m_worker, x, y, speed, power, fromOrigin]
                       { w->move(x, y, speed, power, fromOrigin); });
    return true;
}

bool Protocol_Tessivo::GetPosition(float& x, float& y, std::optional<float>& z, std::optional<float>& a)
{
    if (!IsConnected())
        return false;
    m_worker->positionFlag.Clear();
    ThreadHandOffQueue(m_worker, [w = m_worker] { w->fetchPosition(); });
    // A request that failed leaves no position: taking its zeros would put
    // the head in the far corner.
    if (!m_worker->positionFlag.WaitDone(kAnswerWaitMs) || !m_worker->positionSuccess)
        return false;
    // The machine counts from the opposite corner.
    const float width = device ? device->width : 0.0f;
    const float height = device ? device->height : 0.0f;
    // With a width of 400, a reported 30 becomes 370. Without a device the size is 0, which leaves
    // the negated position.
    x = width - m_worker->positionX;
    y = height - m_worker->positionY;
    AxisPosition position;
    position.X() = {x, true};
    position.Y() = {y, true};
    // Z and the last axis are not measured here: they are passed on as the caller gave them, valid
    // only when set.
    position.Z() = {z.value_or(0.0f), z.has_value()};
    position.U() = {a.value_or(0.0f), a.has_value()};
    GetAppGlobals().toolModel.GetState().SetSpaceOffsets(position, this);
    return true;
}

bool Protocol_Tessivo::SetUserFinish()
{
    float x = 0.0f;
    float y = 0.0f;
    std::optional<float> z;
    std::optional<float> a;
    // A failed request returns before anything is stored, so the earlier finish point stays.
    if (!GetPosition(x, y, z, a))
        return false;
    userFinish = Point2(x, y);
    enableUserFinish = true;
    if (device)
    {
        device->SetSettingBool(kEnableUserFinish, true);
        device->SetSettingFloat(kUserFinishX, x);
        device->SetSettingFloat(kUserFinishY, y);
    }
    return true;
}

// --- Jobs and files

bool Protocol_Tessivo::SafeUploadName(const QString& name)
{
    // An empty name is refused as well. A name such as plate 1.txt passes, while a double quote
    // would end the quoted file name early.
    return !name.isEmpty() && !name.contains(QLatin1Char('\r')) && !name.contains(QLatin1Char('\n')) &&
           !name.contains(QLatin1Char('"'));
}

qint32 Protocol_Tessivo::UploadAndRun(const QString& name, const QByteArray& job, bool run)
{
    if (!HasWorker())
        return Send_Failed;
    if (!SafeUploadName(name))
    {
        ReportMessage(QStringLiteral("KW: Upload failed"), ProtocolMsgCallback::Code_Warning);
        return Send_Failed;
    }
    // The name and job are handed over first because the queued call carries no arguments.
    // Blocking until it returns makes UploadTaken speak of this upload.
    m_worker->SetUpload(name, job);
    ThreadHandOffBlocking(m_worker, [w = m_worker] { w->uploadFile(); });
    // A failed upload leaves the machine's previous file under the name:
    // running it would run the wrong job.
    if (!m_worker->UploadTaken())
    {
        ReportMessage(QStringLiteral("KW: Upload failed"), ProtocolMsgCallback::Code_Warning);
        return Send_Failed;
    }
    // Send_Started stands for an upload that was taken; the result of the run request is not part
    // of it.
    if (run)
        RunFileNamed(name.toUtf8());
    return Send_Started;
}

qint32 Protocol_Tessivo::SendJob(const QByteArray& job, bool /*scrambled*/, bool /*asCommand*/)
{
    // Direct jobs share one fixed name, so a new upload takes the place of the one before.
    return UploadAndRun(QString::fromLatin1(JobFileName), job, true);
}

qint32 Protocol_Tessivo::UploadFile(const QByteArray& job, bool scrambled, bool run)
{
    Project* project = GetCurrentProject();
    const QByteArray jobName = project ? project->jobFileName : QByteArray();
    if (DebugLogEnabled)
        qDebug() << "UploadLaserFile" << scrambled << jobName;
    // The project's own file name wins when it has one. The scrambled flag is only logged and does
    // not change the upload.
    const QString name = jobName.isEmpty() ? QString::fromLatin1(JobFileName) : QString::fromUtf8(jobName);
    return UploadAndRun(name, job, run);
}

bool Protocol_Tessivo::ListFiles(QList<ControllerFile>& files, bool /*withInfo*/)
{
    if (!HasWorker() || !m_http)
        return false;
    ThreadHandOffBlocking(m_worker, [w = m_worker] { w->getFiles(); });
    // The blocking call has returned: the worker's list is complete.
    bool valid = false;
    // Entries are added behind those already in the caller's list, and the return value tells
    // whether the answer was a list at all.
    for (const TessivoFileEntry& entry : m_worker->Files(valid))
        files.append({entry.name, entry.extra});
    return valid;
}

bool Protocol_Tessivo::RunFileNamed(const QByteArray& name)
{
    const QString file = QString::fromUtf8(name);
    // The name is checked here too, since callers can come in without passing through
    // UploadAndRun. True means that the worker's call has returned, not that the machine began the
    // job.
    if (!HasWorker() || !SafeUploadName(file))
        return false;
    m_worker->SetFileToRun(file);
    ThreadHandOffBlocking(m_worker, [w = m_worker] { w->executeFile(); });
    return true;
}

bool Protocol_Tessivo::DeleteFileNamed(const QByteArray& name)
{
    const QString file = QString::fromUtf8(name);
    if (!HasWorker() || !m_http || !SafeUploadName(file))
        return false;
    m_worker->deleteFlag.Clear();
    // The name is copied into the call, which may outlast this method after a timeout.
    ThreadHandOffQueue(m_worker, [w = m_worker, file] { w->deleteFile(file); });
    return m_worker->deleteFlag.WaitDone(kAnswerWaitMs) && m_worker->deleteResult;
}

bool Protocol_Tessivo::DeleteAllFiles()
{
    if (!HasWorker() || !m_http)
        return false;
    // The flag and result are shared with DeleteFileNamed, so only one deletion can be waited for
    // at a time.
    m_worker->deleteFlag.Clear();
    ThreadHandOffQueue(m_worker, [w = m_worker] { w->deleteAllFiles(); });
    return m_worker->deleteFlag.WaitDone(kAnswerWaitMs) && m_worker->deleteResult;
}

QByteArray Protocol_Tessivo::ToolCommand(bool on, bool /*variable*/)
{
    // The machine is never switched on with M4.
    return on ? QByteArrayLiteral("M3\n") : QByteArrayLiteral("M5\n");
}
