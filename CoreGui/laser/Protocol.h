#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class Connection;
class CutBuilder;
class ProtocolMsgCallback;
class UserPrompter;
struct DeviceRecord;
struct JobOptions;
struct MachineLimits;

// Records of the driver families that fill them; only their drivers and
// dialogs need the full definitions.
struct MachineSetting;
struct GalvoRotarySettings;
struct GalvoAxisSettings;
struct Laser2Offsets;
struct ControllerFile;
struct ProtocolSettingRow;
struct ScanOffset;

// A controller's parameters: display rows, and values keyed by row id.
using MachineSettingList = QList<MachineSetting>;
using MachineSettingValues = QMap<qint32, QVariant>;
// USB vendor and product id pairs for port discovery.
using UsbIdList = QList<QPair<quint32, quint32>>;

// Motion parameters read from a controller for the motion-model rows of the
// device settings.
struct SimParams
{
    float maxSpeedX = 0.0f;
    float maxSpeedY = 0.0f;
    float maxAccelX = 0.0f;
    float maxAccelY = 0.0f;
    float cornerSpeed = 0.0f;
};

// The partner machines whose own menus, wizards and calibration the program
// offers.
enum class PartnerMachine
{
    None,
    Corvane1,   // "Corvane 1 A3", "Corvane 1 A4"
    Corvane2,   // "Corvane 2 / Core"
    CorvanePro, // "Corvane Pro"
    ILaser,     // "iLaser"
};

// True for the Corvane family (any generation).
inline bool IsCorvane(PartnerMachine m)
{
    return m == PartnerMachine::Corvane1 || m == PartnerMachine::Corvane2 || m == PartnerMachine::CorvanePro;
}
// True for the networked Corvane generations (2 and Pro).
inline bool IsCorvaneNet(PartnerMachine m)
{
    return m == PartnerMachine::Corvane2 || m == PartnerMachine::CorvanePro;
}

// What a machine reports of itself (name, versions, three temperatures in
// degrees Celsius).
struct MachineInfo
{
    QString name;
    QString softwareVersion;
    QString hardwareVersion;
    float temperatures[3] = {0.0f, 0.0f, 0.0f};
};

// The device driver. Every machine family derives from it; the rest of the
// program reaches a machine only through these operations. The base answers
// every capability question with "unsupported" (false, 0, -1, empty), never
// an error, so a driver overrides only what it has. The driver never owns
// its device record, message callback or connection.
class Protocol : public QObject
{
    Q_OBJECT

public:
    Protocol();
    ~Protocol() override;

    bool continuousJogActive = false;
    DeviceRecord* device = nullptr;
    ProtocolMsgCallback* messageCallback = nullptr;
    Connection* connection = nullptr;
    bool cylinderCorrectionOn = false;

    // The connection's own presence test; false without a connection.
    bool IsDevicePresent() const;

    // --- Connection, identity and start
    virtual bool GetUDPPorts(quint16& /*first*/, quint16& /*second*/) { return false; }
    virtual bool GetTCPPort(quint16& /*port*/) { return false; }
    virtual bool GetUSBIds(UsbIdList& /*ids*/) { return false; }
    // Stores the connection and configures it for the driver.
    virtual void SetConnection(Connection* link) = 0;
    virtual void LoadSettings() {}
    virtual void SetDevice(DeviceRecord* record) { device = record; }
    // Where the questions asked during a send or upload go (not owned; null
    // takes each question's default). Drivers that ask nothing ignore it.
    virtual void SetPrompter(UserPrompter* /*prompter*/) {}
    virtual bool IsGCodeDriver() { return false; }
    virtual void SetOutputAxes(qint32 /*firstAxis*/, bool /*invert*/) {}
    virtual bool CanCommunicate() { return true; }
    // The driver talks to a machine live (its messages and raw commands
    // mean something).
    virtual bool HasLiveComms() { return CanCommunicate(); }
    virtual QStringList GetModelNames() { return QStringList(); }
    virtual bool Init() = 0;
    // The device-type name the driver is registered under.
    virtual QString GetName() = 0;
    virtual bool IsGrblFlavor() { return false; }
    virtual bool IsCustomGCode() { return false; }
    virtual bool UsesXToolDialect() { return false; }
    virtual qint32 GetLaserCount() { return 1; }
    // Bit 0 laser 1, bit 1 laser 2.
    virtual qint32 GetLaserMask() { return 1; }

    // --- Controller settings, geometry and origins
    virtual bool HasMachineSettings() { return false; }
    virtual void GetMachineSettingsTable(MachineSettingList& /*rows*/) {}
    virtual bool ReadMachineSettings(MachineSettingValues& /*values*/) { return false; }
    virtual bool WriteMachineSettings(const MachineSettingValues& /*changes*/) { return false; }
    virtual bool SupportsSimParamRead() { return false; }
    virtual bool ReadSimParams(SimParams& /*params*/) { return false; }
    virtual bool SupportsMachineLimits() { return false; }
    virtual bool GetMachineLimits(MachineLimits& /*limits*/) { return false; }
    virtual bool SupportsDTR() { return false; }
    virtual bool SupportsControllerInfo() { return false; }
    virtual bool GetControllerInfo(QString& /*report*/) { return false; }
    virtual bool UsesBaudRate() { return false; }
    virtual qint32 GetBaudRate() { return 0; }
    virtual void SetBaudRate(qint32 /*baud*/) {}
    virtual bool UsesPortAutoSelect() { return true; }
    virtual bool SupportsClustering() { return false; }
    virtual bool SupportsStartFromChoice() { return true; }
    virtual bool SupportsControllerOrigin() { return false; }
    virtual bool SupportsUserOrigin() { return false; }
    // Takes the head's position in coordinate space `space` (1 machine,
    // 2 work) as the user origin.
    virtual bool SetUserOrigin(qint32 /*space*/) { return false; }
    virtual bool ClearUserOrigin() { return false; }
    virtual bool SupportsGoToOrigin() { return false; }
    virtual bool GetUserOrigin(float& /*x*/, float& /*y*/) { return false; }
    virtual bool SupportsUserFinish() { return false; }
    virtual bool SetUserFinish() { return false; }
    virtual bool HasControllerBoundsCheck() { return false; }
    virtual bool SupportsFrameBoundsCheck() { return false; }

    // --- Z, rotary axes, heights
    virtual bool SupportsZ() { return false; }
    virtual bool SupportsZMove() { return SupportsZ(); }
    virtual bool SupportsRelativeZ() { return SupportsZ(); }
    virtual bool SupportsNegativeZ() { return true; }
    virtual bool SupportsAutoFocus() { return SupportsZ(); }
    virtual bool SupportsAxisA() { return false; }
    virtual bool SupportsAxisU() { return false; }
    virtual bool SupportsMaterialHeight() { return false; }
    virtual bool SupportsSupportHeight() { return false; }
    virtual bool SupportsWhiteSkip() { return false; }

    // --- Console and commands
    virtual bool HasConsole() { return false; }
    virtual bool SendGCode(const QByteArray& /*text*/, bool /*wait*/) { return false; }
    virtual bool CanSendGCode() { return HasConsole() == true; }
    // The console's "Show all": also report every command line sent.
    virtual void SetLogComms(bool on) { (void)on; }
    virtual bool IsGalvo() { return false; }
    virtual bool UsesFinePulseWidth() { return false; }
    virtual bool TakeExternalFrame() { return false; }
    virtual bool TakeExternalStart() { return false; }
    virtual bool TakeExternalStop() { return false; }

    // --- Layer-setting and rasteriser capabilities
    virtual bool SupportsConstantPower() { return false; }
    virtual bool SupportsCutThrough() { return false; }
    virtual bool OmitsCutThroughPauses() { return SupportsCutThrough(); }
    // Start and end dwells of a layer.
    virtual bool SupportsStartEndPause() { return SupportsCutThrough(); }
    virtual bool SupportsDotMode() { return false; }
    virtual bool SupportsOverscan() { return false; }
    virtual bool SupportsG0Overscan() { return false; }
    virtual bool UsesMachineCoordinates() { return false; }
    virtual bool SupportsFrame() { return false; }
    virtual bool SupportsMinPower() { return false; }
    virtual bool SupportsFrequencyOverride() { return false; }
    virtual bool SupportsQPulseWidth() { return false; }
    // Galvo laser kinds ("Laser_Type": 0 CO2, 1 Fiber, 2 UV/YAG, 3 SPI) the
    // driver can run.
    virtual bool SupportsLaserType(qint32 kind) { return kind >= 1 && kind <= 3; }
    // The device's galvo laser source is UV ("Laser_Type" 2).
    virtual bool IsUVLaserSource() { return false; }
    virtual bool SupportsMaxPower() { return true; }
    virtual bool SupportsPPI() { return false; }
    virtual bool SupportsAirAssistPower() { return false; }
    virtual bool SupportsAutoAirAssist() { return false; }
    // False: the device setting "FastPausing" is offered and applied.
    virtual bool PausesInstantly() { return true; }
    virtual bool SupportsDefaultSpeed() { return false; }
    virtual bool SupportsDefaultPower() { return false; }
    virtual bool SupportsJobStartDelay() { return false; }
    virtual bool SupportsJobEndDelay() { return false; }
    virtual bool SupportsNetworkTimeout() { return false; }
    virtual bool SupportsFloodFill() { return true; }
    // --- Asked by the layer settings dialogs.
    // A galvo driver with a second laser source, and that source set up.
    virtual bool HasSecondSource() { return false; }
    virtual bool SecondSourceEnabled() { return false; }
    // The controller model a DSP driver identified; -1 for drivers without one.
    virtual qint32 GetControllerModel() { return -1; }
    virtual bool SupportsLaser2Output() { return false; }
    virtual bool HasLaser2Output() { return false; }
    virtual bool SupportsSScale() { return false; }
    virtual float GetSScale() { return 1.0f; }
    virtual void SetSScale(float /*scale*/) {}
    virtual bool SupportsMarlinToolIndex() { return false; }
    virtual bool SupportsMarlinM3() { return false; }
    virtual bool SupportsMarlinInlinePower() { return false; }

    // --- Test fire and accessory commands (empty: the device has none)
    virtual bool SupportsFire() { return false; }
    virtual bool SupportsAirAssistCommands() { return false; }
    virtual QByteArray FireOn(float /*powerPercent*/) { return QByteArray(); }
    virtual QByteArray FireOff() { return QByteArray(); }
    virtual QByteArray ToolOn(float /*powerPercent*/) { return QByteArray(); }
    virtual QByteArray ToolOff() { return QByteArray(); }
    virtual QByteArray CoolantOff() { return QByteArray(); }
    virtual QByteArray CoolantOn() { return QByteArray(); }
    virtual QByteArray VacuumOff() { return QByteArray(); }
    virtual QByteArray VacuumOn() { return QByteArray(); }

    // --- Rotary, feeder, external axes and cylinder correction
    // Axis 0 X, 1 Y, 2 Z, 3 A or U, 4 B or V.
    virtual bool SupportsRotaryAxis(qint32 axis) { return axis >= 1 && axis <= 3; }
    // 0 mm per rotation, 1 degrees per rotation, 2 steps per rotation.
    virtual qint32 GetRotaryAxisUnits(qint32 axis) { return axis == 3 ? 1 : 0; }
    virtual bool SupportsFeeder() { return false; }
    virtual bool SupportsFeedFirst() { return false; }
    virtual bool SupportsPauseAfterFeed() { return false; }
    virtual bool SupportsFeedDelay() { return false; }
    virtual bool SupportsRotarySetup() { return true; }
    virtual bool ReadsRotaryFromController() { return false; }
    // The rotary axis comes from the driver's own profile, not from the
    // set-up's axis choice.
    virtual bool UsesCustomRotaryAxis() { return false; }
    virtual bool LoadRotarySettings(bool& /*enabled*/, qint32& /*axis*/, float& /*steps*/,
                                    float& /*diameter*/)
    {
        return false;
    }
    virtual bool SaveRotarySettings(bool /*enabled*/, qint32 /*axis*/, float /*steps*/, float /*diameter*/)
    {
        return false;
    }
    virtual bool IsRotaryEnabled(bool& /*enabled*/) { return false; }
    // The rotary switch can only change while connected.
    virtual bool RotaryNeedsConnection() { return false; }
    virtual bool SetRotaryEnabled(bool /*enabled*/) { return false; }
    virtual bool LoadGalvoRotarySettings(GalvoRotarySettings& /*settings*/) { return false; }
    virtual bool SaveGalvoRotarySettings(const GalvoRotarySettings& /*settings*/) { return false; }
    virtual bool MoveExternalAxis(qint32 /*axis*/, float /*minSpeed*/, float /*maxSpeed*/,
                                  float /*accelTime*/, qint32 /*targetSteps*/, bool /*setZero*/)
    {
        return false;
    }
    virtual bool GetExternalAxisPosition(qint32 /*axis*/, qint32 /*timeoutMs*/, qint32& /*position*/)
    {
        return false;
    }
    // A driver without external axes has none moving.
    virtual bool IsExternalAxisIdle() { return true; }
    virtual bool LoadExternalAxisSettings(GalvoAxisSettings& /*settings*/, qint32 /*axis*/)
    {
        return false;
    }
    virtual bool SaveExternalAxisSettings(const GalvoAxisSettings& /*settings*/, qint32 /*axis*/)
    {
        return false;
    }
    virtual bool SupportsExternalAxis() { return false; }
    // Defaults without the device settings: axis 0, diameter 50, focus 100,
    // convex, and the current on flag. False without a device record.
    virtual bool LoadCylinderCorrection(bool& on, qint32& axis, float& diameter, float& focus, bool& convex);
    virtual bool SaveCylinderCorrection(bool on, qint32 axis, float diameter, float focus, bool convex);
    virtual bool GetCylinderCorrectionOn(bool& on);
    virtual bool SetCylinderCorrectionOn(bool on);
    // Whether a project's cylinder correction is handed to this driver.
    virtual bool SupportsCylinderCorrection() { return IsGalvo(); }

    // --- State and job control
    virtual bool IsConnected() { return true; }
    virtual bool IsResponding() { return IsConnected(); }
    virtual bool IsBusy() { return false; }
    virtual bool IsReady() { return IsConnected(); }
    // Fraction done, 0 to 1; -1 when no job runs.
    virtual float GetJobProgress() { return -1.0f; }
    virtual float GetJobElapsed() { return -1.0f; }
    virtual float GetJobEstimate() { return -1.0f; }
    // The planned run time of the next job, from the motion model.
    virtual void SetEstimatedJobTime(float /*seconds*/) {}
    // Moves the controller's motion planner buffers, the one it executes
    // among them; 0 when the driver does not know (the motion model keeps
    // its own depth).
    virtual qint32 GetPlannerBlocks() { return 0; }
    // Where the job the driver writes for `options` leaves the head, in job
    // coordinates (those of the planned paths): the footer's return to the
    // start or to the finish position. False when the job ends where its
    // last move ends.
    virtual bool GetJobEndPosition(const JobOptions& /*options*/, Point2& /*at*/) { return false; }
    // The serial link a job streams over: its baud rate, and how many bytes
    // of unanswered lines the controller's receive buffer takes ahead (0:
    // one line at a time, each once the last was answered). False on a
    // network link and when the baud rate is not known.
    virtual bool GetStreamLink(qint32& /*baud*/, qint32& /*aheadBytes*/) { return false; }
    virtual bool IsPaused() { return false; }
    virtual bool Pause() { return false; }
    virtual bool Resume() { return false; }
    virtual bool Stop() { return false; }
    // Traces the closed outline (job coordinates) with the head placed as
    // the job would be; `keepFiring` leaves a test-firing laser on, `wait`
    // returns once the frame has run.
    virtual bool Frame(const QList<Point2>& /*points*/, const JobOptions& /*options*/, float /*speed*/,
                       float /*power*/, bool /*keepFiring*/, bool /*wait*/)
    {
        return false;
    }
    virtual bool SupportsContinuousFrame() { return false; }
    // The ordinary rubber-band frame is left out: the driver frames with
    // its own loop.
    virtual bool UsesGalvoFraming() { return false; }
    virtual void StartGalvoFrame() {}
    // The guide-beam outline of a galvo marker: a point with negative x is a
    // jump to (-x, -y), any other is traced from the previous one; the
    // driver adds the field centre plus `origin` to every point and repeats
    // the list endlessly. Setting one stops a running loop first.
    virtual void SetGalvoFrameData(const QList<Point2>& /*outline*/, const Point2& /*origin*/) {}
    // Forgets the outline and its origin; nothing is traced until the next.
    virtual void ClearGalvoFrameOutline() {}
    // Called on every tick of a framing dialog: starts the loop when it does
    // not run and keeps it fed.
    virtual void StartGalvoFrameLoop() {}
    // Ends the loop and forgets the outline.
    virtual void StopGalvoFrameLoop() {}
    virtual void SetRedLight(bool /*on*/) {}

    // --- Position and motion (origin type: 0 relative, 1 machine, 2 work)
    virtual bool GetPosition(float& x, float& y, std::optional<float>& z, std::optional<float>& a) = 0;
    virtual bool GetPositionXY(float& x, float& y);
    // x and y marked present, z and the fourth axis as reported; the
    // record is left untouched when the query fails.
    virtual bool GetPositionRecord(AxisPosition& record);
    virtual bool JogXY(float x, float y, float speed, float power, qint32 originType) = 0;
    virtual bool JogZ(float z, float speed, float power, qint32 originType) = 0;
    virtual bool JogA(float /*a*/, float /*speed*/, float /*power*/, qint32 /*originType*/) { return false; }
    // Z first; XY only when the Z move succeeded.
    virtual bool JogXYZ(float x, float y, float z, float xySpeed, float zSpeed, float power,
                        qint32 originType);
    virtual bool CanJogXY() { return true; }
    virtual bool CanJogZ() { return true; }
    virtual bool CanJogA() { return true; }
    virtual bool CanJog() { return CanJogXY() || CanJogZ() || CanJogA(); }
    virtual qint32 GetAJogMode() { return 0; }
    // The machine's Z moves run opposite to the jog buttons.
    virtual bool InvertsZJog() { return false; }
    virtual bool SupportsContinuousJogXY() { return false; }
    virtual bool SupportsContinuousJogZ() { return false; }
    virtual bool SupportsContinuousJogA() { return false; }
    virtual bool SupportsContinuousJog()
    {
        return SupportsContinuousJogXY() || SupportsContinuousJogZ() || SupportsContinuousJogA();
    }
    virtual bool StartContinuousJog(qint32 /*axisLetter*/, float /*direction*/, float /*speed*/)
    {
        return false;
    }
    virtual bool StopContinuousJog() { return false; }
    // The same told which StartContinuousJog it ends, for controllers
    // whose stop names the key that was pressed.
    virtual bool StopContinuousJog(qint32 /*axisLetter*/, float /*direction*/) { return StopContinuousJog(); }
    virtual bool SupportsZeroAxis(qint32 /*axis*/) { return false; }
    virtual bool ZeroAxis(qint32 /*axis*/) { return false; }
    virtual bool ZeroAll() { return false; }
    virtual bool SupportsOverrides() { return false; }
    // Steps: -2 down 10 %, -1 down 1 %, 0 back to 100 %, 1 up 1 %, 2 up 10 %.
    virtual bool AdjustSpeedOverride(qint32 /*step*/) { return false; }
    virtual bool AdjustPowerOverride(qint32 /*step*/) { return false; }

    // --- Machine files, homing and focus
    virtual bool SupportsMachineFile() { return true; }
    virtual QString GetMachineFileType() = 0;
    // Without the dot, the preferred one first.
    virtual QStringList GetMachineFileExtensions() = 0;
    virtual bool HomeAxis(qint32 /*axis*/, float /*speed*/) { return false; }
    virtual bool Home(float speed) = 0;
    virtual bool FocusZ(float /*speed*/) { return false; }
    // Runs before an auto-focus the user asked for, for controllers whose
    // focus sequence depends on what they must be asked first.
    virtual void PrepareAutoFocus() {}
    virtual void SetSpeedScale(float /*scale*/) {}

    // --- Jobs and controller files
    // Job send results: 0 started, 1 declined by the user, 2 not sent.
    enum SendResult : qint32
    {
        Send_Started = 0,
        Send_Declined = 1,
        Send_Failed = 2,
    };
    // `scrambled`: the bytes are a machine file read from disk; `asCommand`:
    // a command program (frame, zeroing) rather than a job.
    virtual qint32 SendJob(const QByteArray& job, bool scrambled, bool asCommand) = 0;
    virtual bool GenerateCuts(CutBuilder& plan, const JobOptions& options, QByteArray& out, bool forFile) = 0;
    virtual bool GenerateGalvoCuts(CutBuilder& plan, const JobOptions& options, QByteArray& out, bool forFile)
    {
        return GenerateCuts(plan, options, out, forFile);
    }
    // The controller's table of scan-line shifts by speed (at most 16 rows).
    virtual bool SupportsScanOffsets() { return false; }
    virtual bool ReadScanOffsets(QList<ScanOffset>& /*list*/) { return false; }
    virtual bool WriteScanOffsets(const QList<ScanOffset>& /*list*/) { return false; }
    virtual bool SupportsLaser2OffsetIO() { return false; }
    virtual bool ReadLaser2Offsets(Laser2Offsets& /*offsets*/) { return false; }
    virtual bool WriteLaser2Offsets(const Laser2Offsets& /*offsets*/) { return false; }
    // Files kept in the controller's memory (ControllerFile.h). Indexes are
    // 0-based positions in the last listing, valid until the next change.
    virtual bool SupportsFileStorage() { return false; }
    virtual bool SupportsFileTimeCalc() { return false; }
    // `withInfo`: also the information text (run times) of each file.
    virtual bool ListFiles(QList<ControllerFile>& /*files*/, bool /*withInfo*/) { return false; }
    // Stores a job under a name the user chooses; `option`: the caller's
    // flag (run after storing). A send result.
    virtual qint32 UploadFile(const QByteArray& /*job*/, bool /*scrambled*/, bool /*option*/)
    {
        return Send_Failed;
    }
    virtual bool FilesByIndex() { return false; }
    virtual bool RunFileAt(qint32 /*index*/) { return false; }
    virtual bool RunFileNamed(const QByteArray& /*name*/) { return false; }
    // Has the controller compute a stored file's run time for the next
    // listing.
    virtual bool CalcFileTime(qint32 /*index*/) { return false; }
    virtual bool CalcFileTimeByName(const QByteArray& /*name*/) { return false; }
    virtual bool DeleteFileAt(qint32 /*index*/) { return false; }
    virtual bool DeleteFileNamed(const QByteArray& /*name*/) { return false; }
    // The removal command alone, without waiting for the controller.
    virtual bool RemoveFileAt(qint32 /*index*/) { return false; }
    virtual bool RemoveFileNamed(const QByteArray& /*name*/) { return false; }
    virtual bool DeleteAllFiles() { return false; }

    // --- Settings panels and the rest
    virtual bool IsSoftLimitError(const QString& /*reply*/) { return false; }
    // The X and Y travel (mm) the controller reported; false until it did.
    virtual bool GetReportedTravel(float& /*x*/, float& /*y*/) { return false; }
    virtual bool SupportsAxisCalibration() { return false; }
    // Axis name to the number of the controller setting holding its steps
    // per unit, for axes present in `settings`.
    virtual void GetCalibrationAxes(QMap<QString, qint32>& /*axes*/, const MachineSettingValues& /*settings*/)
    {
    }
    virtual bool AxisScaleIsInverse() { return false; }
    virtual bool SupportsZFocusOffset() { return false; }
    virtual float GetZFocusOffset() { return 0.0f; }
    virtual void RefreshZFocusOffset() {}
    virtual quint16 ReadInputPorts() { return 0; }
    // The G-code driver jogs with the GRBL jog command ("$J=").
    virtual bool UsesGrblJogCommand() { return false; }
    // Air assist may be switched between M7 and M8.
    virtual bool SupportsAirAssistChoice() { return false; }
    // A second laser source may be switched through an output port; the
    // board may also choose the source itself ("Automatic").
    virtual bool SupportsSecondLaserSelect() { return false; }
    virtual bool SupportsAutoLaserSelect() { return false; }
    virtual bool TakeDoorOpen() { return false; }
    // The door switch reads open now (galvo drivers watch one); false for
    // drivers without a door input.
    virtual bool IsDoorOpen() { return false; }
    // Rows of driver settings for the device page (ProtocolSettingRow.h).
    virtual void GetCustomSettingsRows(QList<ProtocolSettingRow>& /*rows*/) {}

    // --- Features of single machines; each default is what the other drivers have
    // The partner machine the driver plays, for its own menus, wizards and
    // calibration; None for every other driver.
    virtual PartnerMachine GetPartnerMachine() { return PartnerMachine::None; }
    // Jobs run from a queue in the machine's storage, never directly.
    virtual bool QueuesJobsInStorage() { return false; }
    // The layer's constant-power switch is a high-power mode with a DCC value.
    virtual bool HasHighPowerMode() { return false; }
    // The air-assist output switches between high and low air.
    virtual bool SupportsHighLowAir() { return false; }
    // The rotary and cylinder states are read from the controller, which
    // cannot answer while its network link is down.
    virtual bool StateQueriesNeedLink() { return false; }
    // A changed rotary takes effect only once the controller is reset.
    virtual bool RotaryChangeNeedsReset() { return false; }
    // The controller focuses from the material surface: a thickness near
    // zero is worth a warning.
    virtual bool WarnsOnZeroMaterialThickness() { return false; }
    // The support height box is the focus height.
    virtual bool SupportHeightIsFocusHeight() { return false; }
    // The machine signature setting ("MachineSignature").
    virtual bool SupportsMachineSignature() { return false; }
    // The focus calibration offset the machine keeps (mm).
    virtual bool GetCalibrationZOffset(float& /*z*/) { return false; }
    virtual bool SetCalibrationZOffset(float /*z*/) { return false; }
    // The camera calibration the machine keeps: into the device record
    // (restore) or from it onto the machine (write).
    virtual bool KeepsCameraCalibration() { return false; }
    virtual bool RestoreCameraCalibration() { return false; }
    virtual bool WriteCameraCalibration() { return false; }
    // Firmware updates: an image with the start-up files found beside it, or
    // an image stored under a name.
    virtual bool UpdateFirmware(const QByteArray& /*image*/, const QByteArray& /*startup*/,
                                const QByteArray& /*config*/)
    {
        return false;
    }
    virtual bool TransferFirmware(const QByteArray& /*image*/, const QByteArray& /*name*/) { return false; }
    // The last answer of the machine's network commands (Wi-Fi set-up).
    virtual void ClearNetworkReply() {}
    virtual QByteArray GetNetworkReply() const { return QByteArray(); }
    // The identity and temperatures the machine reports.
    virtual bool SupportsMachineInfo() { return false; }
    virtual bool ReadMachineInfo(MachineInfo& /*info*/) { return false; }
    // What identifying a controller told: its model code and the bed size
    // (mm) it reports; false when it reports none.
    virtual QString GetControllerModelCode() { return QString(); }
    virtual bool ReadControllerWorkArea(float& /*width*/, float& /*height*/) { return false; }
    // The origin mode set on the controller itself (2: soft origin).
    virtual bool SupportsOriginModeQuery() { return false; }
    virtual bool ReadOriginMode(qint32& /*mode*/) { return false; }
    // The marking board's type code; 0 when unknown.
    virtual qint32 GetBoardType() const { return 0; }

    // --- G-code drivers
    virtual bool SupportsJogCommand() { return false; }
    // Sends the lines one by one, each after the previous one's answer.
    virtual bool RunCommandSequence(const QByteArray& /*text*/) { return false; }
    virtual void SetPositionPolling(bool /*on*/) {}
    // The custom G-code driver's flavour (0 for every other driver) and the
    // user's block texts by block name.
    virtual qint32 CustomFlavor() const { return 0; }
    virtual QMap<QString, QString> GetGCodeBlockTexts() const { return QMap<QString, QString>(); }
    virtual void SetGCodeBlocks(const QMap<QString, QString>& /*texts*/) {}

    // --- Galvo markers
    // Writes the job; vertices are taken relative to `origin` (mm).
    virtual bool SendJobGalvo(CutBuilder& /*plan*/, const JobOptions& /*options*/, QByteArray& /*out*/,
                              bool /*forFile*/, const Point2& /*origin*/)
    {
        return false;
    }
    // The job-end step the run dialogs call after a job.
    virtual void FinishGalvoRun() {}
    // Field and galvo factors back to neutral; the device record is kept.
    virtual void ResetGalvoSettings() {}
    virtual bool SupportsFocusLight() { return false; }
    virtual void SetFocusLight(bool /*on*/) {}

protected:
    // Sends `text` with `code` through the message callback, when one is set.
    void ReportMessage(const QString& text, qint32 code) const;
};

// True for the network kinds: UDP, TCP, the bridge relay and HTTP.
bool IsNetworkLink(const Connection* link);

// The driver of the current device; null while there is none. Not owned:
// the main window replaces it when the user switches devices.
Protocol* GetCurrentProtocol();
void SetCurrentProtocol(Protocol* protocol);
