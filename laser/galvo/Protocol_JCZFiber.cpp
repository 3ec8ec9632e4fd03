/*
 * Turns the device settings into a field transform, a speed factor and correction tables, and
 * drives the board through a job thread. The thread works from a snapshot of the settings, so a
 * change here reaches it only through PushThreadSettings. Control calls leave a request with the
 * thread and return, apart from the axis read and FinishJobOutputs, which wait for it. State
 * queries read the thread's shared fields and answer "no" or -1 while there is no thread.
 */
#include "laser/galvo/Protocol_JCZFiber.h"

#include "CoreGui/foundation/HighResTimer.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/Connection_LibUSB.h"
#include "CoreGui/planning/CorrectionFile.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/galvo/Protocol_JCZFiber_Thread.h"

#include <QElapsedTimer>
#include <QThread>

#include <cmath>
#include <numbers>

namespace
{
// Packs the vendor into the upper half: 0x1234 and 0x5678 give 0x12345678. The cast comes before
// the shift because a quint16 would be promoted to a signed int.
constexpr quint32 UsbId(quint16 vendor, quint16 product)
{
    return (quint32(vendor) << 16) | product;
}

// Polls `done` every millisecond until it answers true or `timeoutMs` pass.
template <typename Done> bool PollFor(qint32 timeoutMs, Done done)
{
    // The condition is tested before the clock, so it is asked at least once even with a timeout
    // of 0. The calling thread is blocked meanwhile.
    QElapsedTimer timer;
    timer.start();
    for (;;)
    {
        if (done())
            return true;
        if (timer.elapsed() >= timeoutMs)
            return false;
        QThread::yieldCurrentThread();
        QThread::msleep(1);
    }
}
} // namespace

// Prepares a usable transform and speed factor from the default settings, before a device is
// loaded. The timer request is paired with the one in the destructor.
Protocol_JCZFiber::Protocol_JCZFiber(InputLatch::Clock clock) : m_clock(std::move(clock))
{
    m_speedFactor = 65535.0 / m_fieldSize * 1.278 * double(m_settings.galvo1Scale) / 1000.0;
    BuildFieldTransform();
    RequestHighResTimer(true);
}

Protocol_JCZFiber::~Protocol_JCZFiber()
{
    // The thread holds a pointer to this object, so it has to be gone before the members are.
    StopThread();
    RequestHighResTimer(false);
}

void Protocol_JCZFiber::StopThread()
{
    StopGalvoJobThread(m_thread);
}

bool Protocol_JCZFiber::GetUSBIds(UsbIdList& ids)
{
    ids.append(qMakePair(quint32(Jcz::VendorId), quint32(Jcz::ProductReady)));
    ids.append(qMakePair(quint32(Jcz::VendorId), quint32(Jcz::ProductNeedsFirmware)));
    return true;
}

// Call this before Init: the thread receives the link when it is created, and a later change here
// is not passed on to it. For a link that is not LibUSB the cast gives null and only the pointer
// is stored. The allowed ids are the same two that GetUSBIds lists.
void Protocol_JCZFiber::SetConnection(Connection* link)
{
    connection = link;
    if (auto* usb = qobject_cast<Connection_LibUSB*>(link))
    {
        usb->outEndpoint = Jcz::EndpointOut;
        usb->inEndpoint = Jcz::EndpointIn;
        usb->allowedIds = {UsbId(Jcz::VendorId, Jcz::ProductReady),
                           UsbId(Jcz::VendorId, Jcz::ProductNeedsFirmware)};
    }
}

// Creates the thread object without starting it, and gives it settings at once so that it is never
// left without any.
Protocol_JCZFiber_Thread* Protocol_JCZFiber::EnsureThread()
{
    if (!m_thread)
    {
        m_thread = new Protocol_JCZFiber_Thread(this, connection, m_clock);
        MarkThreadEnd(m_thread);
        PushThreadSettings();
    }
    return m_thread;
}

// Does nothing more when the thread already runs, so the settings are not reloaded then. Otherwise
// they are loaded before the start, and the thread's first pass already sees them.
bool Protocol_JCZFiber::Init()
{
    if (!connection)
        return false;
    if (m_thread && m_thread->isRunning())
        return true;
    EnsureThread();
    LoadSettings();
    m_thread->start(QThread::HighPriority);
    return true;
}

// --- Settings

void Protocol_JCZFiber::ReadDeviceSettings()
{
    JczSettings& s = m_settings;
    // The correction file and field size are reset even when there is no device, so those of a
    // previous one do not stay in force.
    s.correctionFile.clear();
    m_fieldSize = 100.0;
    const DeviceRecord* d = device;
    if (!d)
        return;
    // The field is treated as a square of the larger side: 110 by 100 gives 110. If neither side
    // is above zero, the 100 mm set above remains.
    const double larger = qMax(d->width, d->height);
    if (larger > 0.0)
        m_fieldSize = larger;
    s.Read(*d);
    ReadDeviceSetting(*d, "CorScaleOverride", s.corScaleOverride);
    ReadDeviceSetting(*d, "Laser_OscillatorOnDemand", s.oscillatorOnDemand);
    ReadDeviceSetting(*d, "Laser_UV_MinPulse", s.uvMinPulse);
    ReadDeviceSetting(*d, "Laser_UV_MaxPulse", s.uvMaxPulse);
    ReadDeviceSetting(*d, "Laser_SPI_Simmer", s.spiSimmer);
    ReadDeviceSetting(*d, "FirmwareFile", s.firmwareFile);
    ReadDeviceSetting(*d, "FirmwareSHA256", s.firmwareSha256);
}

void Protocol_JCZFiber::FillThreadSettings(JczThreadSettings& t) const
{
    const JczSettings& s = m_settings;
    // Copies just the port-bit base that both structs share; the remaining fields follow one by
    // one.
    static_cast<GalvoPortBits&>(t) = s;
    t.startMarkPulseMode = s.startMarkPulseMode;
    t.doneMarkDurationMs = s.doneMarkDuration;
    t.redLightAlways = s.redLightAlways;
    // The thread gets the rest point already mapped to galvo units, so this snapshot is only right
    // after BuildFieldTransform has run for the current settings.
    const QPointF rest = m_fieldTransform.Map(QPointF(s.redDotRestX, s.redDotRestY));
    t.restX = rest.x();
    t.restY = rest.y();
    t.fieldSize = m_fieldSize;
    t.galvo1Scale = s.galvo1Scale;
    t.galvo2Scale = s.galvo2Scale;
    t.galvo1IsX = s.galvo1IsX;
    t.speedFactor = m_speedFactor;
    t.defaultJumpSpeed = s.defaultJumpSpeed;
    t.laserType = s.laserType;
    t.fiberType = s.fiberType;
    t.pwmEnabled = s.pwmEnabled;
    t.qPulseWidthEnabled = s.qPulseWidthEnabled;
    t.oscillatorOnDemand = s.oscillatorOnDemand;
    t.maxFrequency = s.maxFrequency;
    t.ticklePulseNs = double(s.ticklePulse) * 1000.0;
    t.tickleFrequency = s.tickleFrequency;
    t.tickleEnable = s.tickleEnable;
    t.uvMinPulse = qint32(Jcz::TruncClamped(s.uvMinPulse, -1000000, 1000000));
    t.uvMaxPulse = qint32(Jcz::TruncClamped(s.uvMaxPulse, -1000000, 1000000));
    t.spiSimmer = s.spiSimmer;
    t.spiSimmerOn = s.spiSimmer != 0.0f;
    t.tableX = m_tableX;
    t.tableY = m_tableY;
    t.firmwareFile = s.firmwareFile;
    t.firmwareSha256 = s.firmwareSha256;
}

void Protocol_JCZFiber::PushThreadSettings()
{
    if (!m_thread)
        return;
    JczThreadSettings t;
    FillThreadSettings(t);
    m_thread->SetSettings(t);
    // A jump before the first job or frame has its delay rule too.
    m_thread->SetJumpDelayParams(m_settings.minJumpDelay, m_settings.maxJumpDelay,
                                 m_settings.maxJumpDistance);
}

// The order matters: the tables decide whether a correction file is loaded, the transform depends
// on that, and the final push depends on the transform.
void Protocol_JCZFiber::LoadSettings()
{
    ReadDeviceSettings();
    // For a fiber source PWM is on whatever the record says, so this has to follow the read.
    if (m_settings.laserType == Jcz::Laser_Fiber)
        m_settings.pwmEnabled = true;
    const double scale = m_settings.galvo1IsX ? m_settings.galvo1Scale : m_settings.galvo2Scale;
    // Uses the scale of the galvo that moves X. With a 100 mm field and scale 1 this is 655.35 *
    // 1.278 / 1000, about 0.8375.
    m_speedFactor = 65535.0 / m_fieldSize * 1.278 * scale / 1000.0;
    BuildCorrectionTables();
    BuildFieldTransform();
    // The rest point goes through the new transform.
    PushThreadSettings();
}

void Protocol_JCZFiber::LoadCorrectionFile()
{
    CorrectionFile reader;
    reader.SetFileName(m_settings.correctionFile);
    correctionFileLoaded = reader.IsValid();
    correctionHasTables = false;
    if (!correctionFileLoaded)
        return;
    correctionHasTables = reader.HasTableData();
    QList<quint16> x, y;
    // The two tables are taken only as a pair and only at exactly TableEntries values each.
    if (correctionHasTables && reader.GetTables(x, y) && x.size() == Jcz::TableEntries &&
        y.size() == Jcz::TableEntries)
    {
        m_tableX = x;
        m_tableY = y;
    }
}

// A valid correction file takes precedence over the bulge, skew and trapezoid settings. Without
// one the tables are computed from those, or left empty when all six are 1, which means no
// correction.
void Protocol_JCZFiber::BuildCorrectionTables()
{
    LoadCorrectionFile();
    const JczSettings& s = m_settings;
    if (!correctionFileLoaded)
    {
        if (s.galvo1Bulge == 1.0f && s.galvo2Bulge == 1.0f && s.galvo1Skew == 1.0f && s.galvo2Skew == 1.0f &&
            s.galvo1Trapezoid == 1.0f && s.galvo2Trapezoid == 1.0f)
        {
            m_tableX.clear();
            m_tableY.clear();
        }
        else
        {
            const double a = 3.0 * std::numbers::pi / 180.0;
            const double c0 = std::cos(a);
            // Scales the cosine term to run from 4096 on the centre line down to 0 at the edge,
            // where the angle reaches 3 degrees.
            const double k = 4096.0 / (1.0 - c0);
            const double bulge1 = s.galvo1Bulge, bulge2 = s.galvo2Bulge;
            const double skew1 = s.galvo1Skew, skew2 = s.galvo2Skew;
            const double trap1 = s.galvo1Trapezoid, trap2 = s.galvo2Trapezoid;
            // Encodes sign and magnitude, not two's complement: -5 becomes 0x8005 and 5000 is held
            // at 4095. Zero never gets the sign bit.
            auto entry = [](double value)
            {
                const qint64 magnitude = Jcz::RoundClamped(std::fabs(value), 0, 4095);
                return quint16(magnitude + (value < 0.0 && magnitude > 0 ? 0x8000 : 0));
            };
            m_tableX = QList<quint16>(Jcz::TableEntries, 0);
            m_tableY = QList<quint16>(Jcz::TableEntries, 0);
            for (int r = 0; r < Jcz::TableSide; ++r)
            {
                // Index 32 is the centre: row 0 gives -1, row 32 gives 0 and row 48 gives 0.5.
                // Columns work the same way.
                const double v = (r - 32) / 32.0;
                for (int c = 0; c < Jcz::TableSide; ++c)
                {
                    const double u = (c - 32) / 32.0;
                    // Bulge and trapezoid grow with u, while skew depends on the row alone. With
                    // bulge1 at 1.01 and the rest at 1, the point u = 1, v = 0 gives 4096 * 0.01 *
                    // 8, rounded to 328; at v = 1 or -1 the bulge part is 0.
                    const double x =
                        std::round(u * ((std::cos(std::fabs(v) * a) - c0) * k * (bulge1 - 1.0) * 8.0 +
                                        (trap1 - 1.0) * 4.0 * 8191.0 * v) +
                                   (skew1 - 1.0) * 4.0 * 4095.0 * v);
                    const double y =
                        std::round(v * ((std::cos(std::fabs(u) * a) - c0) * k * (bulge2 - 1.0) * 8.0 +
                                        (trap2 - 1.0) * 4.0 * 8191.0 * u) +
                                   (skew2 - 1.0) * 4.0 * 4095.0 * u);
                    m_tableX[r * Jcz::TableSide + c] = entry(x);
                    m_tableY[r * Jcz::TableSide + c] = entry(y);
                }
            }
        }
    }
    correctionPending = true;
    if (m_thread)
    {
        // The new tables must be with the thread before it is asked to send the startup parameters
        // again.
        PushThreadSettings();
        m_thread->RequestStartupParams();
    }
}

// Maps field millimetres to galvo units, 65535 across the field, so 655.35 per mm at 100 mm. It
// also changes m_settings: with a correction file and no override both scales become 1 there, and
// later pushes carry that value until the settings are read again.
void Protocol_JCZFiber::BuildFieldTransform()
{
    JczSettings& st = m_settings;
    const double s = 65535.0 / m_fieldSize;
    if (correctionFileLoaded && !st.corScaleOverride)
    {
        // The file's tables do the scaling.
        st.galvo1Scale = 1.0f;
        st.galvo2Scale = 1.0f;
    }
    const double g1 = double(st.galvo1Sign) * st.galvo1Scale * s;
    const double g2 = double(st.galvo2Sign) * st.galvo2Scale * s;
    XFormD base = st.galvo1IsX ? XFormD(g1, 0, 0, g2, 0, 0) : XFormD(0, g2, g1, 0, 0, 0);
    const double a = double(st.fieldAngle) * std::numbers::pi / 180.0;
    const XFormD rotation(std::cos(a), -std::sin(a), std::sin(a), std::cos(a), 0, 0);
    m_fieldTransform = rotation * base;
    // The offsets are written after the product, so the field angle does not turn them. An offset
    // of 2 mm at scale 1 on a 100 mm field is 1310.7 units.
    if (st.galvo1IsX)
    {
        m_fieldTransform.dx = double(st.fieldOffsetX) * st.galvo1Scale * s;
        m_fieldTransform.dy = double(st.fieldOffsetY) * st.galvo2Scale * s;
    }
    else
    {
        m_fieldTransform.dx = double(st.fieldOffsetY) * st.galvo2Scale * s;
        m_fieldTransform.dy = double(st.fieldOffsetX) * st.galvo1Scale * s;
    }
}

// Resets the values in memory and passes them on; the device record is not written here. The
// transform is built after the tables, as in LoadSettings.
void Protocol_JCZFiber::ResetGalvoSettings()
{
    m_settings.ResetFieldAndGalvos();
    m_fieldSize = 100.0;
    m_speedFactor = 65535.0 / m_fieldSize * 1.278 / 1000.0;
    BuildCorrectionTables();
    BuildFieldTransform();
    PushThreadSettings();
}

// --- State and control

bool Protocol_JCZFiber::IsConnected()
{
    if (!m_thread)
        return false;
    // Read once, so both comparisons see the same value while the thread may be changing it.
    const int state = m_thread->linkState;
    return state == Protocol_JCZFiber_Thread::Link_Ready || state == Protocol_JCZFiber_Thread::Link_Running;
}

bool Protocol_JCZFiber::TakeExternalFrame()
{
    return m_thread && m_thread->frameLatch.Take();
}

bool Protocol_JCZFiber::TakeExternalStart()
{
    return m_thread && m_thread->markLatch.Take();
}

bool Protocol_JCZFiber::TakeExternalStop()
{
    return m_thread && m_thread->stopLatch.Take();
}

bool Protocol_JCZFiber::TakeDoorOpen()
{
    return m_thread && m_settings.doorBit >= 0 && m_thread->doorLatch.Take();
}

// Compares the input level with the one that means open: with bit 3 and word 0x0008 the door is
// open if doorHigh is set and closed if not. The thread check matters, since GetInputWord answers
// 0 without one and a low-active door would then read as open.
bool Protocol_JCZFiber::IsDoorOpen()
{
    const qint32 bit = m_settings.doorBit;
    if (!m_thread || bit < 0 || bit > 15)
        return false;
    return (((GetInputWord() >> bit) & 1) != 0) == m_settings.doorHigh;
}

quint16 Protocol_JCZFiber::GetInputWord() const
{
    return m_thread ? m_thread->inputWord.load() : 0;
}

bool Protocol_JCZFiber::IsAxisBusy() const
{
    return m_thread && (m_thread->status & Jcz::Status_AxisBusy);
}

// A disconnected link is never busy, even with a request waiting. Otherwise anything outstanding
// counts: board status, a request, startup parameters, an unfinished answer, or a link that is not
// in its ready state.
bool Protocol_JCZFiber::IsBusy()
{
    if (!m_thread || m_thread->linkState == Protocol_JCZFiber_Thread::Link_Disconnected)
        return false;
    const quint8 bits = m_thread->status;
    return (bits & (Jcz::Status_Busy | Jcz::Status_Paused)) || m_thread->request != 0 ||
           m_thread->startupPending != 0 || m_thread->linkState != Protocol_JCZFiber_Thread::Link_Ready ||
           !m_thread->requestDone;
}

// Sent packets over queued ones, so 30 of 120 gives 0.25. It answers -1 when nothing is running or
// queued, which also avoids dividing by zero.
float Protocol_JCZFiber::GetJobProgress()
{
    if (!m_thread || !IsBusy())
        return -1.0f;
    const int queued = m_thread->packetsQueued;
    if (queued <= 0)
        return -1.0f;
    return float(m_thread->packetsSent) / float(queued);
}

// In seconds, and only for a laser job whose list is executing; framing and other work give -1.
float Protocol_JCZFiber::GetJobElapsed()
{
    if (!m_thread || !IsBusy() || !m_thread->listExecuting || !m_thread->laserJob)
        return -1.0f;
    return float(m_thread->NowMs() - m_thread->jobStartMs) / 1000.0f;
}

bool Protocol_JCZFiber::IsPaused()
{
    return m_thread && (m_thread->status & Jcz::Status_Paused);
}

// Answers true even when there is nothing to pause, and false only when already paused. A waiting
// terminate request is not overwritten, so a stop is not lost to a pause.
bool Protocol_JCZFiber::Pause()
{
    if (IsPaused())
        return false;
    if (IsBusy() && m_thread->request != Protocol_JCZFiber_Thread::Request_Terminate)
        m_thread->SetRequest(Protocol_JCZFiber_Thread::Request_Pause);
    return true;
}

bool Protocol_JCZFiber::Resume()
{
    // IsPaused is true only with a thread, so the pointer can be used after it. A pending stop
    // wins over resuming.
    if (!IsPaused() || m_thread->request == Protocol_JCZFiber_Thread::Request_Terminate)
        return false;
    m_thread->SetRequest(Protocol_JCZFiber_Thread::Request_Resume);
    return true;
}

bool Protocol_JCZFiber::Stop()
{
    // Both are asked because IsBusy answers false on a disconnected link, even if the last status
    // still says paused.
    if (!IsBusy() && !IsPaused())
        return false;
    m_thread->SetRequest(Protocol_JCZFiber_Thread::Request_Terminate);
    return true;
}

// The job data is ignored here; the answer only tells whether there is a thread to run it.
qint32 Protocol_JCZFiber::SendJob(const QByteArray& /*job*/, bool /*scrambled*/, bool /*asCommand*/)
{
    return m_thread ? Send_Started : Send_Failed;
}

// Always offered for UV. A fiber source needs one of the two listed types and the setting switched
// on.
bool Protocol_JCZFiber::SupportsQPulseWidth()
{
    if (m_settings.laserType == Jcz::Laser_UV)
        return true;
    return m_settings.laserType == Jcz::Laser_Fiber &&
           (m_settings.fiberType == Jcz::Fiber_JPT || m_settings.fiberType == Jcz::Fiber_IPG_YLPM) &&
           m_settings.qPulseWidthEnabled;
}

bool Protocol_JCZFiber::IsDualSource() const
{
    return m_thread && m_thread->boardType == Jcz::Board_USBLiteDual;
}

qint32 Protocol_JCZFiber::GetBoardType() const
{
    if (!connection || !m_thread)
        return Jcz::Board_None;
    return m_thread->boardType;
}

bool Protocol_JCZFiber::MoveExternalAxis(qint32 axis, float minSpeed, float maxSpeed, float accelTime,
                                         qint32 targetSteps, bool relative)
{
    // The request is tested again because IsBusy returns early on a disconnected link without
    // looking at it.
    if (!m_thread || IsBusy() || IsAxisBusy() || m_thread->request != 0)
        return false;
    m_thread->axisNumber = axis;
    m_thread->axisMinSpeed = quint16(Jcz::RoundClamped(minSpeed, 0, 65535));
    m_thread->axisMaxSpeed = quint16(Jcz::RoundClamped(maxSpeed, 0, 65535));
    m_thread->axisAccelTime = quint16(Jcz::RoundClamped(accelTime, 0, 65535));
    m_thread->axisTarget = targetSteps;
    m_thread->axisRelative = relative;
    // The parameters and the cleared done flag go in before the request, so the thread does not
    // pick it up with old values. The speeds are clamped to 16 bits: 70000 becomes 65535.
    m_thread->requestDone = false;
    m_thread->SetRequest(Protocol_JCZFiber_Thread::Request_AxisMove);
    return true;
}

// Blocks the caller for up to timeoutMs. On a timeout or refusal, position is left as it was; the
// request itself is not withdrawn.
bool Protocol_JCZFiber::ReadExternalAxisPosition(qint32 axis, qint32 timeoutMs, qint32& position)
{
    if (!m_thread || IsBusy() || IsAxisBusy() || m_thread->request != 0)
        return false;
    m_thread->axisNumber = axis;
    // A stale answer must not pass for this one.
    m_thread->axisPosition = Protocol_JCZFiber_Thread::AxisUnread;
    m_thread->requestDone = false;
    m_thread->SetRequest(Protocol_JCZFiber_Thread::Request_AxisRead);
    Protocol_JCZFiber_Thread* t = m_thread;
    const bool answered = PollFor(timeoutMs,
                                  [t]() {
                                      // All three must hold: the thread has finished, no request
                                      // is left, and the marker set above has been replaced by a
                                      // real position.
                                      return t->requestDone && t->request == 0 &&
                                             t->axisPosition != Protocol_JCZFiber_Thread::AxisUnread;
                                  });
    if (answered)
        position = m_thread->axisPosition;
    return answered;
}

bool Protocol_JCZFiber::GetExternalAxisPosition(qint32 axis, qint32 timeoutMs, qint32& position)
{
    return ReadExternalAxisPosition(axis, timeoutMs, position);
}

// Updates the copy in memory, the device record and the thread, so the next LoadSettings reads
// back the same choice.
void Protocol_JCZFiber::SetRedLightAlways(bool on)
{
    m_settings.redLightAlways = on;
    if (device)
        device->SetSettingBool(QLatin1StringView("RedLightAlways"), on);
    PushThreadSettings();
}

void Protocol_JCZFiber::FinishJobOutputs()
{
    if (!m_thread)
        return;
    m_thread->PostRequest(Protocol_JCZFiber_Thread::Request_FinishOutputs);
    // Waits at most two seconds for the board to go idle and then returns either way, without
    // telling the caller which it was.
    PollFor(2000, [this]() { return !IsBusy(); });
}

// --- Registration

Protocol* JCZFiberDescriptor::Create()
{
    return new Protocol_JCZFiber;
}

// Ties the name "JCZFiber" to Create, so a driver object is made only when the factory is called.
bool JCZFiberDescriptor::Register()
{
    return ProtocolDescriptor::SetFactory(QStringLiteral("JCZFiber"), &JCZFiberDescriptor::Create);
}
