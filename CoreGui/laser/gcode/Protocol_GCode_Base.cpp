/*
 * Runs the shared half of a G-code driver: it loads the device settings, sets up and opens the
 * link, and hands texts to one streaming thread. SendCommand and SendJob wait for the previous
 * request to complete, fill the single `request` slot and raise `pending`; the thread's atomics
 * then feed the connected, busy, paused and progress answers. During a job, pause, stop and
 * overrides go around that slot as flags or queued bytes. SetConnection has to come before Init,
 * which loads the settings and starts the thread. A separate static helper packs scan pieces into
 * clusters of equal steps.
 */
#include "CoreGui/laser/gcode/Protocol_GCode_Base.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/ThreadHandOff.h"
#include "CoreGui/laser/gcode/GCodeNumber.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/Connection_Serial.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <cmath>

namespace
{
// These strings are the keys the values are stored under, so changing the spelling or case of one
// cuts the driver off from values already saved.
constexpr auto kUserOriginX = QLatin1StringView("UserOriginX");
constexpr auto kUserOriginY = QLatin1StringView("UserOriginY");
constexpr auto kEnableUserFinish = QLatin1StringView("EnableUserFinish");
constexpr auto kUserFinishX = QLatin1StringView("UserFinishX");
constexpr auto kUserFinishY = QLatin1StringView("UserFinishY");
constexpr auto kSScale = QLatin1StringView("S_Scale");
constexpr auto kSkipWhiteFlag = QLatin1StringView("SkipWhiteFlag");
constexpr auto kSkipWhiteSpeed = QLatin1StringView("SkipWhiteSpeed");
constexpr auto kUseG0ForOverscan = QLatin1StringView("UseG0ForOverscan");
constexpr auto kEnableGrblJCommand = QLatin1StringView("EnableGrblJCommand");
constexpr auto kSmoothieClustering = QLatin1StringView("SmoothieClustering");
constexpr auto kGCodeClustering = QLatin1StringView("GCodeClustering");
constexpr auto kForceSValueOutput = QLatin1StringView("ForceSValueOutput");
constexpr auto kOptimizeZ = QLatin1StringView("OptimizeZ");
constexpr auto kTransferMode = QLatin1StringView("TransferMode");
constexpr auto kNegativeWorkspace = QLatin1StringView("NegativeWorkspace");
constexpr auto kSwapXYOutput = QLatin1StringView("SwapXYOutput");
constexpr auto kNetworkPort = QLatin1StringView("NetworkPort");
constexpr auto kBaudRate = QLatin1StringView("BaudRate");
constexpr auto kRotaryMode = QLatin1StringView("rotaryMode");
constexpr auto kRotaryAxis = QLatin1StringView("rotaryAxis");
constexpr auto kRotarySteps = QLatin1StringView("rotarySteps");
constexpr auto kRotaryDiameter = QLatin1StringView("rotaryDiameter");
constexpr auto kAirAssistM7 = QLatin1StringView("AirAssistM7");
constexpr auto kUnlockAlarmOnConnect = QLatin1StringView("UnlockAlarmOnConnect");

// Both limits count checks of kCheckIntervalMs, so changing the interval stretches or shrinks the
// wait for a free slot and the stall timeout of a command together.
constexpr int kReadinessChecks = 10;
constexpr int kCheckIntervalMs = 100;
constexpr int kStallChecks = 10;

// Real-time override bytes by step -2 .. +2.
constexpr char kFeedOverride[5] = {char(0x92), char(0x94), char(0x90), char(0x93), char(0x91)};
constexpr char kSpindleOverride[5] = {char(0x9B), char(0x9D), char(0x99), char(0x9C), char(0x9A)};

} // namespace

// The translation context is a fixed string, not the class name, so translations have to be filed
// under exactly this text; without a match Qt returns the source text.
QString Protocol_GCode_Base::Tr(const char* text) const
{
    return QCoreApplication::translate("CoreGui\\laser\\protocol_gcode", text);
}

double GCodeNumber(const Protocol_GCode_Base& driver, double value, int decimals, QByteArray& out)
{
    return GCodeNumberFormatCustom(value, decimals, out, driver.omitLeadingZero);
}

Protocol_GCode_Base::Protocol_GCode_Base() = default;

Protocol_GCode_Base::~Protocol_GCode_Base()
{
    // Too late for the thread: the derived parts it calls are gone.
    if (thread)
        qWarning() << "A G-code driver's streaming thread outlived its driver's own destructor";
    // Does nothing when a derived destructor has already stopped the thread, because StopThread
    // leaves the pointer null.
    StopThread();
}

void Protocol_GCode_Base::StopThread()
{
    // The thread's loop ends within its shortest wait; it is joined, never
    // terminated, so it cannot be cut off while it holds the link. It is
    // joined before it is destroyed, while it is still its whole self.
    if (!thread)
        return;
    // The flag has to be raised before the wait below, or the wait would be for a loop that nobody
    // has asked to end.
    thread->stopRequest = true;
    WaitForThreadEnd(thread);
    delete thread;
    thread = nullptr;
}

QByteArray Protocol_GCode_Base::CoolantAirAssist(bool on)
{
    if (!on)
        return QByteArrayLiteral("M9\n");
    // M8 is the choice without a device, and also when the lookup stores nothing.
    bool m7 = false;
    if (device)
        device->GetSettingBool(kAirAssistM7, m7);
    return m7 ? QByteArrayLiteral("M7\n") : QByteArrayLiteral("M8\n");
}

float Protocol_GCode_Base::LengthFactor()
{
    return GetAppGlobals().units.lengthFactor;
}

bool Protocol_GCode_Base::InchUnits()
{
    return GetAppGlobals().units.IsInches();
}

bool Protocol_GCode_Base::GetTCPPort(quint16& port)
{
    // Port 23 stands unless the stored number fits 1 to 65535. The range check comes before the
    // cast, since 70000 would otherwise wrap to 4464 in a quint16.
    port = 23;
    qint32 stored = 0;
    if (device && device->GetSettingInt(kNetworkPort, stored) && stored > 0 && stored <= 65535)
        port = quint16(stored);
    return true;
}

// Settings are read for a null link too, but nothing is opened then. All serial options are
// applied before Open, so that the port opens with them in place.
void Protocol_GCode_Base::SetConnection(Connection* link)
{
    connection = link;
    ReadConnectionSettings();
    if (!link || !OpensLink())
        return;
    SerialLinkSetup setup;
    if (link->GetType() == ConnectionType_Serial && GetSerialSetup(setup))
    {
        // Kept even when the cast below fails, so it records what the dialect asked for, not what
        // a link accepted.
        serialSetup = setup;
        if (auto* serial = qobject_cast<Connection_Serial*>(link))
        {
            if (setup.setBaud)
                serial->baudRate = setup.baudRate;
            serial->dtrOnOpen = setup.dtr;
            serial->SetTextBased(setup.textMode);
            serial->hardwareFlow = setup.hardwareFlow;
            // A link counts as unset when it has neither allowed ids nor a target port. With
            // filterIfUnset on, a link that has either keeps its own choice and the dialect's port
            // filter is not applied.
            const bool unset = serial->allowedIds.isEmpty() && serial->targetPort.isEmpty();
            if (!setup.portFilter.isEmpty() && (!setup.filterIfUnset || unset))
                serial->SetPortFilter(setup.portFilter);
        }
    }
    link->Open();
}

void Protocol_GCode_Base::LoadSettings()
{
    // These four return to their defaults on every load, even without a device. The other members
    // keep their previous value wherever no setting is read into them.
    skipWhite = false;
    skipWhiteSpeed = 0.0f;
    useG0ForOverscan = false;
    optimizeZ = false;
    if (device)
    {
        device->GetSettingFloat(kUserOriginX, userOrigin.x);
        device->GetSettingFloat(kUserOriginY, userOrigin.y);
        device->GetSettingBool(kEnableUserFinish, enableUserFinish);
        device->GetSettingFloat(kUserFinishX, userFinish.x);
        device->GetSettingFloat(kUserFinishY, userFinish.y);
        if (SupportsSScale())
            device->GetSettingFloat(kSScale, sScale);
        device->GetSettingBool(kSkipWhiteFlag, skipWhite);
        device->GetSettingFloat(kSkipWhiteSpeed, skipWhiteSpeed);
        device->GetSettingBool(kUseG0ForOverscan, useG0ForOverscan);
        device->GetSettingBool(kEnableGrblJCommand, grblJogCommand);
        // Two keys feed the same member. The second read comes later, so where both store a value,
        // GCodeClustering decides.
        device->GetSettingBool(kSmoothieClustering, clustering);
        device->GetSettingBool(kGCodeClustering, clustering);
        device->GetSettingBool(kForceSValueOutput, forceSValue);
        device->GetSettingBool(kOptimizeZ, optimizeZ);
        homeOnStartup = device->homeOnStartup;
        // Transfer mode and alarm unlock are read into plain locals first, because an atomic
        // member cannot be passed as a plain reference.
        qint32 mode = 0;
        device->GetSettingInt(kTransferMode, mode);
        transferMode = mode;
        bool unlock = false;
        device->GetSettingBool(kUnlockAlarmOnConnect, unlock);
        unlockAlarmOnConnect = unlock;
    }
    // White skipping without a speed of its own means full speed: flag on and speed 0 gives true,
    // flag on and speed 50 gives false.
    skipWhiteAtFullSpeed = skipWhite && skipWhiteSpeed == 0.0f;

    // Only a device whose driver speaks G-code on the console honours the
    // axis options: the main window stores that answer before Init.
    bool negative = false;
    bool swap = false;
    const DeviceRecord* current = GetCurrentDevice();
    if (current && current->isGCodeDevice)
    {
        current->GetSettingBool(kNegativeWorkspace, negative);
        current->GetSettingBool(kSwapXYOutput, swap);
    }
    // Runs even when no G-code device is current; both options are then false and the axes return
    // to plain X and Y with a positive sign.
    SetOutputAxes(swap ? 1 : 0, negative);
}

void Protocol_GCode_Base::SetDevice(DeviceRecord* record)
{
    Protocol::SetDevice(record);
    // A null record leaves the polling choice as it was.
    if (record)
        pollPosition = record->positionTimerEnable;
}

void Protocol_GCode_Base::SetOutputAxes(qint32 swap, bool negative)
{
    // The letters swap while the sign applies to both axes: swap 1 with negative true writes X
    // motion under the letter Y, Y motion under X, and both with sign -1.
    motion.swapXY = swap != 0;
    motion.invertAxes = negative;
    motion.xLetter = motion.swapXY ? 'Y' : 'X';
    motion.yLetter = motion.swapXY ? 'X' : 'Y';
    motion.axisSign = negative ? -1.0f : 1.0f;
}

// Calling it again reloads the settings but keeps the running thread. Without a link it fails,
// though the settings are loaded by then. A dialect whose CreateThread gives null still counts as
// initialised.
bool Protocol_GCode_Base::Init()
{
    LoadSettings();
    if (!connection)
        return false;
    if (thread)
        return true;
    thread = CreateThread();
    if (!thread)
        return true;
    // The mark is set before the start, so that even a thread that ends at once is already marked
    // when StopThread waits for it.
    MarkThreadEnd(thread);
    thread->start(QThread::HighPriority);
    return true;
}

qint32 Protocol_GCode_Base::GetBaudRate()
{
    // Refreshes the member from the device on every call, so a stored rate replaces one held in
    // memory.
    if (device)
        device->GetSettingInt(kBaudRate, baudRate);
    return baudRate;
}

void Protocol_GCode_Base::SetBaudRate(qint32 baud)
{
    if (!UsesBaudRate())
        return;
    baudRate = baud;
    if (device)
        device->SetSettingInt(kBaudRate, baud);
}

bool Protocol_GCode_Base::QueryPosition(const QByteArray& query, qint32 space, bool readAfter,
                                        Point2& position)
{
    auto read = [&]()
    {
        // An axis without a valid value reads as 0, so the caller cannot tell it from a head that
        // really stands at 0.
        const AxisPosition p = GetAppGlobals().toolModel.GetState().GetSpaceOffset(space);
        position = Point2(p.X().valid ? p.X().value : 0.0f, p.Y().valid ? p.Y().value : 0.0f);
    };
    // With readAfter false the position is what the tool model held before the query went out. It
    // is filled in even if the query then fails, so callers should use it only on true.
    if (!readAfter)
        read();
    if (!SendCommand(query, true))
        return false;
    if (readAfter)
        read();
    return true;
}

bool Protocol_GCode_Base::SetUserOrigin(qint32 space)
{
    if (IsBusy() || !IsConnected())
        return false;
    Point2 at;
    if (!QueryPosition(PositionQuery() + '\n', space, false, at))
        return false;
    StoreUserOrigin(at);
    return true;
}

void Protocol_GCode_Base::StoreUserOrigin(const Point2& at)
{
    userOrigin = at;
    if (device)
    {
        device->SetSettingFloat(kUserOriginX, at.x);
        device->SetSettingFloat(kUserOriginY, at.y);
    }
}

bool Protocol_GCode_Base::SetUserFinish()
{
    if (IsBusy() || !IsConnected())
        return false;
    Point2 at;
    // The custom dialect takes the position after the answer, the other dialects the one known
    // before the query.
    if (!QueryPosition(QByteArrayLiteral("?\n"), ToolSpace_Machine, IsCustomGCode(), at))
        return false;
    return AcceptUserFinish(at);
}

bool Protocol_GCode_Base::AcceptUserFinish(const Point2& at)
{
    // The edges belong to the work area: on a 400 mm wide bed x = 400 passes without a question
    // and x = 400.1 asks. Without a device there are no limits to compare with and the point is
    // taken.
    if (device && (at.x < 0.0f || at.x > device->width || at.y < 0.0f || at.y > device->height))
    {
        DefaultAnswers no;
        UserPrompter& ask = prompter ? *prompter : no;
        const QString text = Tr("The current position (%1 x, %2 y) is outside the workspace.  Are you sure?")
                                 .arg(QString::number(at.x, 'g', 6), QString::number(at.y, 'g', 6));
        if (!ask.AskYesNo(Tr("Coordinate out of bounds"), text, false))
            return false;
    }
    // Reached only for a point inside the area or one the user confirmed; declining leaves the old
    // finish point and its switch untouched. Accepting also turns the finish position on, in
    // memory and in the device settings.
    userFinish = at;
    enableUserFinish = true;
    if (device)
    {
        device->SetSettingBool(kEnableUserFinish, true);
        device->SetSettingFloat(kUserFinishX, at.x);
        device->SetSettingFloat(kUserFinishY, at.y);
    }
    return true;
}

bool Protocol_GCode_Base::ClearUserOrigin()
{
    // Clearing stores the point 0, 0 under the same keys; the settings are not removed.
    StoreUserOrigin(Point2(0.0f, 0.0f));
    return true;
}

bool Protocol_GCode_Base::GetUserOrigin(float& x, float& y)
{
    x = userOrigin.x;
    y = userOrigin.y;
    return true;
}

bool Protocol_GCode_Base::SendGCode(const QByteArray& text, bool wait)
{
    if (IsBusy() || !IsConnected())
        return false;
    return SendCommand(text, wait);
}

float Protocol_GCode_Base::GetSScale()
{
    // Reads the device again, so the returned scale follows a setting changed since LoadSettings.
    // A dialect without an S scale keeps the member's value.
    if (device && SupportsSScale())
        device->GetSettingFloat(kSScale, sScale);
    return sScale;
}

void Protocol_GCode_Base::SetSScale(float scale)
{
    if (!SupportsSScale())
        return;
    sScale = scale;
    if (device)
        device->SetSettingFloat(kSScale, scale);
}

bool Protocol_GCode_Base::LoadRotarySettings(bool& enabled, qint32& axis, float& steps, float& diameter)
{
    if (!device)
        return false;
    // Defaults are set before the reads, so that a device without stored rotary settings still
    // yields usable numbers. Without a device the function fails earlier and the caller's
    // variables stay as they were.
    enabled = false;
    axis = 1;
    steps = 360.0f;
    diameter = 50.0f;
    device->GetSettingBool(kRotaryMode, enabled);
    device->GetSettingInt(kRotaryAxis, axis);
    device->GetSettingFloat(kRotarySteps, steps);
    device->GetSettingFloat(kRotaryDiameter, diameter);
    return true;
}

bool Protocol_GCode_Base::SaveRotarySettings(bool enabled, qint32 axis, float steps, float diameter)
{
    if (!device)
        return false;
    device->SetSettingBool(kRotaryMode, enabled);
    device->SetSettingInt(kRotaryAxis, axis);
    device->SetSettingFloat(kRotarySteps, steps);
    device->SetSettingFloat(kRotaryDiameter, diameter);
    return true;
}

bool Protocol_GCode_Base::IsRotaryEnabled(bool& enabled)
{
    if (!device)
        return false;
    enabled = false;
    device->GetSettingBool(kRotaryMode, enabled);
    return true;
}

bool Protocol_GCode_Base::SetRotaryEnabled(bool enabled)
{
    if (!device)
        return false;
    device->SetSettingBool(kRotaryMode, enabled);
    return true;
}

bool Protocol_GCode_Base::IsConnected()
{
    return thread && thread->connected;
}

bool Protocol_GCode_Base::IsBusy()
{
    // A pending reset counts as busy as well, which keeps new commands and jobs out until the
    // thread has cleared it.
    return thread && (thread->busy || thread->resetNeeded);
}

bool Protocol_GCode_Base::IsPaused()
{
    return thread && thread->pauseRequested;
}

float Protocol_GCode_Base::GetJobProgress()
{
    // -1 stands for no thread, and so can be told apart from a job at 0.
    return thread ? thread->progress.load() : -1.0f;
}

float Protocol_GCode_Base::GetJobElapsed()
{
    return thread ? thread->elapsedSeconds.load() : -1.0f;
}

float Protocol_GCode_Base::GetJobEstimate()
{
    return thread ? thread->remainingSeconds.load() : -1.0f;
}

bool Protocol_GCode_Base::Pause()
{
    // Without a thread there is nothing to pause and the call succeeds; with an idle thread it
    // fails.
    if (!thread)
        return true;
    if (!IsBusy())
        return false;
    thread->pauseRequested = true;
    return true;
}

bool Protocol_GCode_Base::Resume()
{
    if (!thread)
        return true;
    // A pause requested here is lifted by clearing the flag. Otherwise the dialect's resume text
    // is sent, and its result is ignored: SendCommand refuses it when the thread is busy or the
    // text is empty.
    if (IsPaused())
        thread->pauseRequested = false;
    else
        SendCommand(ResumeCommand(), false);
    return true;
}

bool Protocol_GCode_Base::Stop()
{
    if (!thread)
        return true;
    // A busy thread gets a flag, because SendCommand refuses while busy. An idle one is sent the
    // dialect's abort text, and the call waits for its answer.
    if (IsBusy())
    {
        thread->abortRequested = true;
        return true;
    }
    QByteArray abort = AbortCommand();
    if (!abort.isEmpty())
    {
        // An abort that begins with the byte 0x18 goes out without a line feed; any other text
        // needs one to end its line.
        if (abort.at(0) != char(0x18))
            abort.append('\n');
        SendCommand(abort, true);
    }
    return true;
}

bool Protocol_GCode_Base::SupportsOverrides()
{
    return IsGrblFlavor() && jobRunning;
}

bool Protocol_GCode_Base::OverrideByte(qint32 step, const char bytes[5])
{
    // The range check keeps the index below inside the five-byte table: step -2 picks element 0,
    // step 0 element 2 and step 2 element 4.
    if (!IsGrblFlavor() || !thread || step < -2 || step > 2)
        return false;
    // Queued with the thread directly, not through the request slot, since the slot is taken while
    // a job streams and SendCommand would refuse.
    thread->QueueRealtime(QByteArray(1, bytes[step + 2]));
    return true;
}

bool Protocol_GCode_Base::AdjustSpeedOverride(qint32 step)
{
    return OverrideByte(step, kFeedOverride);
}

bool Protocol_GCode_Base::AdjustPowerOverride(qint32 step)
{
    return OverrideByte(step, kSpindleOverride);
}

bool Protocol_GCode_Base::GetPosition(float& x, float& y, std::optional<float>& z, std::optional<float>& a)
{
    if (IsBusy() || !IsConnected())
        return false;
    // The answer has to be waited for, because the position is read from the tool model afterwards
    // and not from the reply itself.
    if (!SendCommand(PositionQuery(), true))
        return false;
    const AxisPosition p = GetAppGlobals().toolModel.GetState().GetSpaceOffset(ToolSpace_Machine);
    x = p.X().valid ? p.X().value : 0.0f;
    y = p.Y().valid ? p.Y().value : 0.0f;
    // Unlike X and Y, a missing Z or A comes back empty instead of 0. The A value is taken from
    // the model's U axis.
    z = p.Z().valid ? std::optional<float>(p.Z().value) : std::nullopt;
    a = p.U().valid ? std::optional<float>(p.U().value) : std::nullopt;
    return true;
}

bool Protocol_GCode_Base::WriteJogXY(float, float, float, float, qint32)
{
    return false;
}

bool Protocol_GCode_Base::WriteJogZ(float, float, float, qint32)
{
    return false;
}

bool Protocol_GCode_Base::WriteJogA(float, float, float, qint32)
{
    return false;
}

QString Protocol_GCode_Base::GetMachineFileType()
{
    return QStringLiteral("GCode");
}

QStringList Protocol_GCode_Base::GetMachineFileExtensions()
{
    return {QStringLiteral("gc"),  QStringLiteral("g"),  QStringLiteral("gcode"),
            QStringLiteral("txt"), QStringLiteral("nc"), QStringLiteral("ngc")};
}

bool Protocol_GCode_Base::Home(float /*speed*/)
{
    if (IsBusy() || !IsConnected())
        return false;
    // Returns once the command is posted, not when the head is home. A dialect without a homing
    // text gets false, as SendCommand refuses an empty one.
    return SendCommand(HomeCommand(), false);
}

bool Protocol_GCode_Base::FocusZ(float /*speed*/)
{
    if (IsBusy() || !IsConnected())
        return false;
    // The offset is refreshed before the probe text is built, so that a dialect using it in
    // ProbeZCommand gets the current value.
    RefreshZFocusOffset();
    const QByteArray probe = ProbeZCommand();
    if (probe.isEmpty())
        return false;
    return SendCommand(probe, false);
}

// Sleeps in the calling thread, for up to a second while the previous request is unfinished; a
// free slot returns at once.
bool Protocol_GCode_Base::WaitForRequestSlot()
{
    for (int i = 0; i < kReadinessChecks && !request.complete; ++i)
    {
        if (!IsConnected())
            return true;
        QThread::msleep(kCheckIntervalMs);
    }
    return request.complete || !IsConnected();
}

qint32 Protocol_GCode_Base::SendJob(const QByteArray& job, bool /*scrambled*/, bool asCommand)
{
    if (IsBusy() || !IsConnected())
        return Send_Failed;
    // Text streamed as a command is not marked as a job, so SupportsOverrides stays false for it.
    jobRunning = !asCommand;
    // The link is tested again because WaitForRequestSlot also returns true when the link has
    // dropped.
    if (!WaitForRequestSlot() || !IsConnected())
        return Send_Failed;
    // The text and segments are plain members, so they must be complete before `pending` is
    // raised: that atomic store is what makes them visible to the thread. `complete` is cleared
    // before it too, or a caller could take the previous request's end for this one's.
    request.commandText.clear();
    request.segments = {job};
    request.stream = true;
    request.complete = false;
    request.pending = true;
    return Send_Started;
}

// Must not be called from the streaming thread with `wait` on, since it would sleep while waiting
// for work that same thread has to do.
bool Protocol_GCode_Base::SendCommand(const QByteArray& text, bool wait)
{
    if (IsBusy() || !IsConnected() || text.isEmpty())
        return false;
    if (!WaitForRequestSlot())
        return false;
    request.commandText = text;
    jobRunning = false;
    request.stream = false;
    request.complete = false;
    request.pending = true;
    if (!wait)
        return true;

    if (DebugLogEnabled)
        qDebug() << "Command sending with timeout";
    // Time alone does not end the wait: any change in progress sets the count of unchanged checks
    // back to 0, so a long command is waited for as long as it advances.
    float seen = -1.0f;
    int still = 0;
    while (IsConnected())
    {
        if (request.complete)
            return request.ok;
        QThread::msleep(kCheckIntervalMs);
        // Checked again after the sleep, so that an answer arriving meanwhile is not counted as a
        // stall.
        if (request.complete)
            return request.ok;
        const float progress = thread ? thread->progress.load() : -1.0f;
        still = progress == seen ? still + 1 : 0;
        seen = progress;
        if (still >= kStallChecks)
        {
            if (DebugLogEnabled)
                qDebug() << "Command" << text << "timed out.";
            // Giving up does not withdraw the request. `complete` stays false until the thread
            // finishes it, and the next command or job waits for that first.
            return false;
        }
    }
    return request.ok;
}

bool Protocol_GCode_Base::ReportsInches()
{
    if (!thread)
        return false;
    // Held in a local so that the iterator found and the end it is compared with belong to the
    // same map.
    const QMap<qint32, float> settings = thread->FirmwareSettings();
    const auto it = settings.constFind(13);
    return it != settings.constEnd() && it.value() > 0.0f;
}

void Protocol_GCode_Base::CheckMachineSize(float xTravel, float width, float yTravel, float height,
                                           float zTravel)
{
    // Travel is kept as reported, neither rounded nor swapped, for GetReportedTravel. Z is stored
    // but takes no part in the comparison.
    reportedTravel[0] = xTravel;
    reportedTravel[1] = yTravel;
    reportedTravel[2] = zTravel;
    travelReported = true;

    // Rounding to whole millimetres absorbs small differences: a travel of 399.6 matches a 400 mm
    // bed, while 399.4 becomes 399 and counts as too small.
    float x = std::round(xTravel);
    float y = std::round(yTravel);
    const float w = std::round(width);
    const float h = std::round(height);
    bool swap = false;
    if (device)
        device->GetSettingBool(kSwapXYOutput, swap);
    // With X and Y swapped on output, the machine's X travel has to cover the height of the work
    // area, so the values change places before the comparison.
    if (swap)
        std::swap(x, y);
    sizeMismatch = x < w || y < h;
    if (sizeMismatch)
        ReportMessage(Tr("Machine size mismatch"), -3);
}

bool Protocol_GCode_Base::GetReportedTravel(float& x, float& y)
{
    if (!travelReported)
        return false;
    x = reportedTravel[0];
    y = reportedTravel[1];
    return true;
}

// All pieces in a cluster share one step vector, so a new piece must be a whole multiple of the
// step or a whole fraction of it, up to four. On false the cluster is unchanged; the caller writes
// it out and offers the piece again to an empty one.
bool Protocol_GCode_Base::AddClusterSegment(PowerCluster& cluster, qint32 maxCount, const Point2& end,
                                            const Point2& start, float value)
{
    constexpr float tol = 0.002f;
    // The cap keeps all writes below inside the fixed array of 16 values, whatever the caller
    // passes.
    if (maxCount > PowerCluster::Capacity)
        maxCount = PowerCluster::Capacity;
    const Point2 d = end - start;
    // The limit is on the squared length, so pieces under about 0.0003 mm are dropped along with
    // their power value.
    if (d.x * d.x + d.y * d.y < 1e-7f)
        return true;
    const qint32 n = cluster.count;
    if (n == 0)
    {
        // The first piece sets the step that later ones are measured against.
        cluster.values[0] = value;
        cluster.count = 1;
        cluster.step = d;
        return true;
    }
    if (n >= maxCount)
        return false;
    const Point2 s = cluster.step;

    // The ratio of `a` to `b` on both axes, when they agree.
    auto ratio = [tol](const Point2& a, const Point2& b, float& r)
    {
        // An axis on which `b` does not move gives 0 and leaves the ratio to the other axis. Two
        // nonzero ratios must agree within the tolerance.
        const float rx = b.x != 0.0f ? a.x / b.x : 0.0f;
        const float ry = b.y != 0.0f ? a.y / b.y : 0.0f;
        if (rx != 0.0f && ry != 0.0f && std::fabs(rx - ry) >= tol)
            return false;
        r = rx != 0.0f ? rx : ry;
        // Multiplying back catches what the ratio misses: for a = (0.1, 0.2) and b = (0, 0.1) the
        // ratio is 2, but x is off by 0.1 and the pair is rejected.
        return std::fabs(b.x * r - a.x) <= tol && std::fabs(b.y * r - a.y) <= tol;
    };

    float r = 0.0f;
    if (std::fabs(s.x) <= std::fabs(d.x) && std::fabs(s.y) <= std::fabs(d.y))
    {
        // The piece is one or more steps long.
        if (!ratio(d, s, r))
            return false;
        // A step of 0.1 and a piece of 0.3 give r = 3, so the value is stored three times and the
        // step stays. A piece in the opposite direction gives a negative r, matches no k and is
        // refused.
        for (qint32 k = 1; k <= 4; ++k)
        {
            if (std::fabs(float(k) - r) < tol)
            {
                if (n + k > maxCount)
                    return false;
                for (qint32 i = 0; i < k; ++i)
                    cluster.values[n + i] = value;
                cluster.count = n + k;
                return true;
            }
        }
        return false;
    }

    // The piece is shorter than a step: the step splits into k pieces.
    if (!ratio(s, d, r))
        return false;
    // Catches a piece shorter than the step by a rounding error: 0.1 against 0.0999 gives r of
    // about 1.001, which counts as equal, and the step is kept.
    if (std::fabs(1.0f - r) < tol)
    {
        cluster.values[n] = value;
        cluster.count = n + 1;
        return true;
    }
    // With step 0.2, piece 0.1 and values 30, 60, k is 2: the values become 30, 30, 60, 60, the
    // step 0.1, and the new value goes in fifth place.
    for (qint32 k = 2; k <= 4; ++k)
    {
        if (std::fabs(float(k) - r) < tol)
        {
            // The split needs k * n places plus one for the new piece. With maxCount 8 and k = 2,
            // three values fit as 7, while four would need 9.
            if (n > (maxCount - 1) / k)
                return false;
            // Runs from the last value down, because the copies land at or above their source;
            // going upwards would overwrite values not yet copied.
            for (qint32 i = n - 1; i >= 0; --i)
                for (qint32 j = 0; j < k; ++j)
                    cluster.values[k * i + j] = cluster.values[i];
            cluster.count = k * n;
            cluster.step = d;
            cluster.values[cluster.count] = value;
            ++cluster.count;
            return true;
        }
    }
    return false;
}
