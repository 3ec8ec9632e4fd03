#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/gcode/GCodeFlavor.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>

class CutSetting;
class Protocol_GCode_Thread;

// The output state of the job being written, shared by the job writer and
// the line emitters. Positions are millimetres relative to outputOrigin and
// always the values as written, so relative output never drifts.
struct GCodeMotionState
{
    Point2 jobOrigin;
    Rect2 jobBounds;
    bool rotaryOn = false;
    char rotaryAxis = 'Y'; // the letter carrying the Y motion
    float rotaryCircumference = 100.0f;
    float rotaryScale = 1.0f; // axis units per mm of Y
    double outputOrigin[3] = {0.0, 0.0, 0.0};
    double lastPos[3] = {0.0, 0.0, 100.0}; // X, Y and the tracked Z
    float lastFeed = 1.0f;                 // mm/s of the last F word; -1 forces the next
    float lastPower = -1.0f;               // percent of the last S word; -1 forces the next
    qint32 moveMode = 0;                   // last motion word: 0 G0, 1 G1, -1 none yet
    bool relativeMode = false;
    bool relativeZ = true;
    bool negativeZ = false;
    float zSign = 1.0f;
    bool enableZ = false;
    float cutSpeed = 0.0f; // mm/s
    float cutPower = 0.0f; // percent
    bool constantPowerActive = false;
    char xLetter = 'X';
    char yLetter = 'Y';
    float axisSign = 1.0f;
    bool swapXY = false;
    bool invertAxes = false;
    qint32 coordDecimals = 3; // feeds use one less
    qint32 powerDecimals = 1;

    // A frame program starts from the reference point with nothing written
    // yet: origin and position 0, the next F and S words forced.
    void StartFrame(float speed, float power)
    {
        jobOrigin = Point2(0.0f, 0.0f);
        outputOrigin[0] = outputOrigin[1] = 0.0;
        lastPos[0] = lastPos[1] = 0.0;
        lastFeed = -1.0f;
        lastPower = -1.0f;
        cutPower = power;
        cutSpeed = speed;
    }
    // No rotary axis: Y carries the Y motion at scale 1.
    void ResetRotary()
    {
        rotaryOn = false;
        rotaryAxis = 'Y';
        rotaryScale = 1.0f;
    }
};

// What the driver hands its streaming thread, one request at a time: the
// text (and the segments of a stream) first, `pending` last.
struct GCodeRequest
{
    QByteArray commandText;
    QList<QByteArray> segments;
    std::atomic<qint64> totalBytes{0};
    std::atomic<qint64> doneBytes{0};
    std::atomic<bool> pending{false};
    std::atomic<bool> stream{false};
    // Set from the start, so that the first request never waits.
    std::atomic<bool> complete{true};
    std::atomic<bool> ok{false};
};

// How a serial link is to be set up for the dialect before it opens.
struct SerialLinkSetup
{
    qint32 baudRate = 115200;
    bool dtr = false;
    bool textMode = false;
    bool hardwareFlow = false;
    // Off: the link keeps its own baud rate.
    bool setBaud = true;
    // Port name or "product:vendor" id pairs; empty leaves the filter alone.
    QString portFilter;
    // Only when the link has no filter of its own yet.
    bool filterIfUnset = false;
};

// A clustered scan move: equal steps, one power value each.
struct PowerCluster
{
    static constexpr qint32 Capacity = 16;
    float values[Capacity] = {};
    qint32 count = 0;
    Point2 step;
};

// Base of every G-code driver: the device's G-code settings, the answers of
// the family, the command texts, and the request hand-over to the one
// streaming thread that owns the conversation with the controller.
class Protocol_GCode_Base : public Protocol
{
    Q_OBJECT

public:
    Protocol_GCode_Base();
    ~Protocol_GCode_Base() override;

    // --- Protocol: identity, settings and connection
    bool GetTCPPort(quint16& port) override;
    void SetConnection(Connection* link) override;
    void LoadSettings() override;
    void SetDevice(DeviceRecord* record) override;
    void SetPrompter(UserPrompter* questions) override { prompter = questions; }
    bool IsGCodeDriver() override { return true; }
    void SetOutputAxes(qint32 swap, bool negative) override;
    bool Init() override;
    qint32 GetBaudRate() override;
    void SetBaudRate(qint32 baud) override;
    bool SupportsDTR() override { return true; }
    bool UsesBaudRate() override { return true; }
    bool UsesPortAutoSelect() override { return false; }
    bool SupportsUserOrigin() override { return true; }
    bool SetUserOrigin(qint32 space) override;
    bool ClearUserOrigin() override;
    bool SupportsGoToOrigin() override { return true; }
    bool GetUserOrigin(float& x, float& y) override;
    bool SupportsUserFinish() override { return true; }
    bool SetUserFinish() override;
    bool SupportsZ() override { return true; }
    bool SupportsAutoFocus() override { return false; }
    bool SupportsAxisA() override { return true; }
    bool SupportsMaterialHeight() override { return true; }
    bool SupportsWhiteSkip() override { return true; }
    bool HasConsole() override { return true; }
    bool SendGCode(const QByteArray& text, bool wait) override;
    bool CanSendGCode() override { return true; }
    bool HasLiveComms() override { return true; }
    bool SupportsStartEndPause() override { return true; }
    bool OmitsCutThroughPauses() override { return true; }
    bool SupportsOverscan() override { return true; }
    bool SupportsG0Overscan() override { return true; }
    bool UsesMachineCoordinates() override { return true; }
    bool SupportsFrame() override { return true; }
    float GetSScale() override;
    void SetSScale(float scale) override;
    bool SupportsContinuousFrame() override { return true; }

    // --- Protocol: rotary
    bool LoadRotarySettings(bool& enabled, qint32& axis, float& steps, float& diameter) override;
    bool SaveRotarySettings(bool enabled, qint32 axis, float steps, float diameter) override;
    bool IsRotaryEnabled(bool& enabled) override;
    bool SetRotaryEnabled(bool enabled) override;

    // --- Protocol: state and job control (all read the thread)
    bool IsConnected() override;
    bool IsBusy() override;
    bool IsPaused() override;
    float GetJobProgress() override;
    float GetJobElapsed() override;
    float GetJobEstimate() override;
    void SetEstimatedJobTime(float seconds) override { estimatedSeconds = seconds; }
    // GRBL flavours: the blocks the firmware reported, an AVR board's 15
    // until it has; the custom dialect's Smoothieware and Marlin flavours
    // as those dialects; 0 for the rest.
    qint32 GetPlannerBlocks() override;
    // The footer's return: to the job's start when it starts from the
    // current position, to the finish position from the user origin or
    // absolute coordinates while "EnableUserFinish" is on.
    bool GetJobEndPosition(const JobOptions& options, Point2& at) override;
    // A serial port's baud rate and the controller's receive buffer (the
    // size the controller reported, else bufferSize); nothing ahead when
    // lines go one by one. None for a controller whose port runs at the
    // USB's speed whatever the rate (UsesBaudRate false).
    bool GetStreamLink(qint32& baud, qint32& aheadBytes) override;
    bool Pause() override;
    bool Resume() override;
    bool Stop() override;
    bool SupportsOverrides() override;
    bool AdjustSpeedOverride(qint32 step) override;
    bool AdjustPowerOverride(qint32 step) override;

    // --- Protocol: position and motion
    bool GetPosition(float& x, float& y, std::optional<float>& z, std::optional<float>& a) override;
    // The start every jog of the family shares: refused while busy or
    // without a link; GRBL's jog command where the controller takes one and
    // it is chosen; else the dialect's own text (WriteJog...).
    bool JogXY(float x, float y, float speed, float power, qint32 originType) override;
    bool JogZ(float z, float speed, float power, qint32 originType) override;
    bool JogA(float a, float speed, float power, qint32 originType) override;
    // The dialect's own jog texts, sent; until a dialect gives them a jog is
    // refused.
    virtual bool WriteJogXY(float x, float y, float speed, float power, qint32 originType);
    virtual bool WriteJogZ(float z, float speed, float power, qint32 originType);
    virtual bool WriteJogA(float a, float speed, float power, qint32 originType);
    // GRBL's jog command towards the work-area edge, until stopped.
    bool StartContinuousJog(qint32 axisLetter, float direction, float speed) override;
    bool StopContinuousJog() override;

    // --- Protocol: machine files, homing, jobs
    QString GetMachineFileType() override;
    QStringList GetMachineFileExtensions() override;
    bool Home(float speed) override;
    bool FocusZ(float speed) override;
    qint32 SendJob(const QByteArray& job, bool scrambled, bool asCommand) override;

    // --- Command texts of the family (empty: the dialect has none)
    virtual QByteArray HomeCommand() { return QByteArray(); }
    virtual QByteArray AbortCommand() { return QByteArray(); }
    virtual QByteArray ToolCommand(bool /*on*/, bool /*variable*/) { return QByteArray(); }
    virtual QByteArray VariablePowerWord() { return QByteArrayLiteral("M4"); }
    // `layer` matters only where a dialect words the air per layer.
    virtual QByteArray AirAssistCommand(bool /*on*/, const CutSetting* /*layer*/ = nullptr)
    {
        return QByteArray();
    }
    virtual QByteArray ProbeZCommand() { return QByteArray(); }
    virtual QByteArray PositionQuery() { return QByteArray(); }
    virtual QByteArray StatusQuery() { return PositionQuery(); }
    virtual QByteArray PauseCommand() { return QByteArray(); }
    virtual QByteArray ResumeCommand() { return QByteArray(); }
    // The text that ends a job by moving the head back; start-from mode
    // 0 current position, 1 user origin, 2 absolute coordinates.
    virtual QByteArray ReturnToStartCommand(qint32 /*startFrom*/) { return QByteArray(); }
    bool SupportsJogCommand() override { return false; }
    virtual bool UsesGrblStatusFlavor() { return false; }
    virtual bool RequestStatusReport() { return false; }
    // Called by the thread once the controller has answered.
    virtual void AfterConnect() {}
    virtual void OnConnect() {}
    // The controller reports positions in inches ($13 read and above 0).
    virtual bool ReportsInches();
    // The streaming thread of the dialect; null for none.
    virtual Protocol_GCode_Thread* CreateThread() { return nullptr; }
    // The custom dialect's flavour; 0 elsewhere.
    // Reads the link settings of the device (baud rate, DTR, settings
    // fetch) into the driver; run by SetConnection.
    virtual void ReadConnectionSettings() {}
    // How a serial link is set up for the dialect; false: leave it as it is.
    virtual bool GetSerialSetup(SerialLinkSetup& /*setup*/) { return false; }
    // Whether SetConnection opens the link it is given.
    virtual bool OpensLink() { return true; }

    // --- Posting to the streaming thread
    // One command; with `wait`, until it is answered or one second passes
    // without progress. False when busy, not connected, empty or refused.
    bool SendCommand(const QByteArray& text, bool wait);
    // A multi-line text streamed line by line, each line waiting for its
    // answer; true once the thread has taken it (it does not wait for the
    // end).
    bool RunCommandSequence(const QByteArray& text) override;
    void SetPositionPolling(bool on) override { pollPosition = on; }
    // The reply lines (each ended by a line feed) to one command sent with
    // SendGCode, status polling held off meanwhile; false when no answer
    // ended the reply within 3 s (the text holds what came).
    bool CaptureReply(const QByteArray& command, QByteArray& reply);
    // Holds the status poll off while it lives, so that no status query
    // lands in a transfer or a capture.
    class PollingPause
    {
    public:
        explicit PollingPause(Protocol_GCode_Base& driver);
        ~PollingPause();
        PollingPause(const PollingPause&) = delete;
        PollingPause& operator=(const PollingPause&) = delete;

    private:
        Protocol_GCode_Thread* m_thread;
    };
    // Waits until the reported head position is within `tolerance` of the
    // target on both axes; false when disconnected or after `timeoutMs`.
    bool WaitForPosition(float x, float y, float tolerance, qint32 timeoutMs);
    // The controller greeted locked in its alarm state: asks the user
    // whether to unlock it or home it (GUI thread; the streaming thread
    // queues the call). Without a prompter nothing is sent.
    void OfferAlarmUnlock();
    // The firmware's name from its greeting ("Grbl 1.1h"); empty until then.
    QString ControllerName() const;
    void SetControllerName(const QString& name);
    // Compares the controller's reported travel (mm) with the work area and
    // reports "Machine size mismatch" when the machine is smaller.
    void CheckMachineSize(float xTravel, float width, float yTravel, float height, float zTravel);
    bool GetReportedTravel(float& x, float& y) override;
    // Offers one scan piece to the cluster; false when the cluster must be
    // written first. Pieces too short to matter are taken and dropped.
    static bool AddClusterSegment(PowerCluster& cluster, qint32 maxCount, const Point2& end,
                                  const Point2& start, float value);

    Protocol_GCode_Thread* Thread() const { return thread; }

    // Asks whether a user finish outside the work area is meant; without one
    // the answer is No.
    UserPrompter* prompter = nullptr;

    // --- Settings members (device settings under their keys). Those the
    // streaming thread reads while the GUI may change them are atomics.
    QByteArray axisLetters = QByteArrayLiteral("XYZAB");
    qint32 powerMode = 1; // 1 variable power (M4), 0 constant (M3)
    float sScale = 1.0f;  // S value of 100 % power
    std::atomic<bool> homeOnStartup{true};
    bool enableUserFinish = true;
    bool omitLeadingZero = false;
    bool modalMoves = false;
    bool skipWhite = false;
    bool useG0ForOverscan = false;
    bool skipWhiteAtFullSpeed = false;
    bool clustering = false;
    bool optimizeZ = false;
    bool grblJogCommand = false;
    bool snapMakerPower = false;
    bool forceSValue = false;
    float skipWhiteSpeed = 0.0f; // mm/s
    Point2 userOrigin;
    Point2 userFinish;
    std::atomic<qint32> transferMode{0}; // 0 buffered, else line by line
    qint32 baudRate = 115200;
    bool enableDTR = false;
    std::atomic<bool> settingsFetch{false};
    std::atomic<bool> pollPosition{true};
    // "UnlockAlarmOnConnect": a controller that greets locked in its alarm
    // state is unlocked without asking (off unless the user turned it on).
    std::atomic<bool> unlockAlarmOnConnect{false};
    // Every text written to the link is echoed to the console.
    std::atomic<bool> logComms{false};
    void SetLogComms(bool on) override { logComms = on; }
    // The last G20 / G21 the thread sent: the controller works in inches.
    std::atomic<bool> controllerInches{false};
    qint32 bufferSize = 128;
    qint32 maxCluster = 8;
    std::atomic<bool> controllerAnswered{false};
    // A job (not a command) is streaming; overrides need it.
    std::atomic<bool> jobRunning{false};
    std::atomic<float> estimatedSeconds{-1.0f};
    // Travel the controller reported, and whether it is short of the bed.
    float reportedTravel[3] = {0.0f, 0.0f, 0.0f};
    bool sizeMismatch = false;
    bool travelReported = false;
    // What the last serial link was set up with.
    SerialLinkSetup serialSetup;

    GCodeMotionState motion;
    GCodeRequest request;

protected:
    // Asks the streaming thread to stop, joins it and deletes it. The thread
    // calls the driver's virtuals, which stay the driver's own only until
    // its most derived destructor begins: every driver class calls this
    // first thing in its destructor.
    void StopThread();
    // Air assist as a coolant word: M7 when "AirAssistM7" is set, else M8;
    // M9 off.
    QByteArray CoolantAirAssist(bool on);
    // Display unit factor: 1 for millimetres, 1/25.4 for inches.
    static float LengthFactor();
    static bool InchUnits();
    bool OverrideByte(qint32 step, const char bytes[5]);
    // Waits up to 10 x 100 ms for the previous request; false when it is
    // still running (a dropped link ends the wait with true).
    bool WaitForRequestSlot();
    // The head position the controller last reported in `space`, read before
    // or after sending `query` (waited for); false when the query failed.
    bool QueryPosition(const QByteArray& query, qint32 space, bool readAfter, Point2& position);
    // The user origin, kept in the device settings as well.
    void StoreUserOrigin(const Point2& at);
    // Takes `at` as the user finish point, asking first when it lies
    // outside the work area; false when the user declines.
    bool AcceptUserFinish(const Point2& at);
    // The dialect's translated texts.
    virtual QString Tr(const char* text) const;
    // Jog texts in GRBL's "$J=" form (speed 0: the controller's maximum
    // rate), and the hand-over of a jog text; false when not taken.
    QByteArray GrblJogXY(float x, float y, float speed, qint32 originType);
    QByteArray GrblJogZA(float z, float a, float speed, qint32 originType);
    bool SendJogText(const QByteArray& text);
    // A jog starts only when idle and linked; it goes as GRBL's jog command
    // where the controller takes one and it is chosen.
    bool CanStartJog();
    // " X<x> Y<y>" in the axis letters and sign of the motion state, scaled
    // by the length factor, at its coordinate decimals.
    void AppendJogXYWords(QByteArray& text, float x, float y, float lengthFactor);
    bool TakesGrblJog();
    // "SupportsG53" of the current device: on unless stored as false.
    static bool CurrentDeviceTakesG53();
    // A controller setting as the thread last read it; 0 without one.
    float ControllerSetting(qint32 number) const;
    // The device setting "PlannerBlocks" when it holds a usable count, else
    // the dialect's `usual` planner depth.
    qint32 ConfiguredPlannerBlocks(qint32 usual) const;

    Protocol_GCode_Thread* thread = nullptr;

private:
    mutable QMutex m_nameLock;
    QString m_controllerName;
};

// Every number of the family's texts is written through this; it follows
// the driver's leading-zero option. The value as written comes back exact
// (double), so tracked positions equal the sum the controller makes.
double GCodeNumber(const Protocol_GCode_Base& driver, double value, int decimals, QByteArray& out);
