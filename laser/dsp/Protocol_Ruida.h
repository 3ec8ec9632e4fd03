#pragma once

#include "laser/dsp/DspProtocol.h"

#include "CoreGui/foundation/Rect2.h"

#include <QImage>
#include <QList>

class CutSetting;
class PathShape;
struct CutSubLayer;

// Ruida controller models found at identification (hardware id bits 16 to
// 31 of memory word 0x057E).
enum RuidaModel : qint32
{
    RuidaModel_RDLC220 = 0,
    RuidaModel_RDLC320 = 1,
    RuidaModel_RDLC420 = 2,
    RuidaModel_RDC6332G = 3,
    RuidaModel_RDC6332M = 4,
    RuidaModel_RDC644XG = 5,
    RuidaModel_644XG_LY = 6,
    RuidaModel_644XG_LY_1G = 7,
    RuidaModel_RDC644XS = 8,
    RuidaModel_RDV644XG = 9,
    RuidaModel_R5DSP = 10,
    RuidaModel_RDC658XG = 11,
    RuidaModel_RDC5121 = 12,
    RuidaModel_RDC6445G = 13,
    RuidaModel_YCloud = 14,
    RuidaModel_RDC6445S = 15,
    RuidaModel_RDC6445H = 16,
    RuidaModel_KT332N = 17,
    RuidaModel_AEON = 18,
    RuidaModel_RDC8445S = 19,
};

// The driver of Ruida DSP controllers over UDP, serial, FTDI USB and the
// bridge: scrambled packets with a one-byte acknowledgement, a key probe
// with model identification, the job stream and its transfer.
class Protocol_Ruida : public DspProtocol
{
    Q_OBJECT

public:
    // Memory words used here.
    enum Address : quint16
    {
        Addr_HardwareId = 0x057E,
        Addr_FirmwareText = 0x057F,
        Addr_Status = 0x0400,
        Addr_FreeMemory = 0x0407,
        Addr_FileCount = 0x0405,
        Addr_TransferMark = 0x0B12,
        Addr_TubeBits = 0x0010,
        Addr_Laser1Frequency = 0x0011,
        Addr_Laser2Frequency = 0x0017,
        Addr_TravelX = 0x0026,
        Addr_TravelY = 0x0036,
        Addr_RotaryControl = 0x0226,
        Addr_RotarySteps = 0x021F,
        Addr_RotaryDiameter = 0x0221,
        Addr_RotaryClearA = 0x0207,
        Addr_RotaryClearB = 0x020B,
        Addr_ScanOffsetMark = 0x0544,
        Addr_ScanOffsetSpeeds = 0x0545,
        Addr_ScanOffsetShifts = 0x0555,
        Addr_CutTravel = 0x0620,
    };

    Protocol_Ruida();
    ~Protocol_Ruida() override;

    // --- driver (connection, identity, capabilities)
    bool GetUDPPorts(quint16& local, quint16& controller) override;
    bool GetTCPPort(quint16& port) override;
    bool GetUSBIds(UsbIdList& ids) override;
    void SetConnection(Connection* link) override;
    void LoadSettings() override;
    void SetDevice(DeviceRecord* record) override;
    QStringList GetModelNames() override;
    bool Init() override;
    QString GetName() override;
    qint32 GetLaserCount() override;
    qint32 GetLaserMask() override;
    bool HasMachineSettings() override { return true; }
    bool SupportsMachineLimits() override { return true; }
    bool SupportsControllerInfo() override { return true; }
    bool SupportsGoToOrigin() override { return true; }
    bool SupportsFrameBoundsCheck() override { return true; }
    bool SupportsZ() override { return true; }
    bool SupportsNegativeZ() override { return false; }
    bool SupportsAutoFocus() override { return true; }
    bool SupportsAxisA() override { return model != RuidaModel_RDLC320 && model != RuidaModel_KT332N; }
    bool SupportsAxisU() override { return SupportsAxisA(); }
    bool SupportsMaterialHeight() override { return true; }
    bool SupportsCutThrough() override { return true; }
    bool SupportsDotMode() override { return true; }
    bool SupportsFrequencyOverride() override { return true; }
    bool SupportsDefaultSpeed() override { return true; }
    bool SupportsDefaultPower() override { return true; }
    qint32 GetControllerModel() override { return model; }
    bool SupportsHighLowAir() override { return model == RuidaModel_644XG_LY || model == RuidaModel_644XG_LY_1G; }
    bool StateQueriesNeedLink() override { return true; }
    bool RotaryChangeNeedsReset() override { return true; }
    bool WarnsOnZeroMaterialThickness() override { return model == RuidaModel_YCloud; }
    QString GetControllerModelCode() override { return modelCode; }
    bool ReadControllerWorkArea(float& width, float& height) override
    {
        width = workWidth;
        height = workHeight;
        return true;
    }
    bool SupportsJobStartDelay() override { return true; }
    bool SupportsJobEndDelay() override { return true; }
    bool SupportsNetworkTimeout() override { return true; }
    bool SupportsFeeder() override { return true; }
    bool SupportsFeedFirst() override { return true; }
    bool SupportsPauseAfterFeed() override { return true; }
    bool SupportsRotarySetup() override { return model != RuidaModel_RDLC320; }
    bool ReadsRotaryFromController() override { return true; }
    bool SupportsRotaryAxis(qint32 axis) override { return axis == RotaryAxis(); }
    qint32 GetRotaryAxisUnits(qint32 axis) override { return axis == RotaryAxis() ? 2 : 0; }
    bool LoadRotarySettings(bool& enabled, qint32& axis, float& steps, float& diameter) override;
    bool SaveRotarySettings(bool enabled, qint32 axis, float steps, float diameter) override;
    bool IsRotaryEnabled(bool& enabled) override;
    // The rotary switch is the controller's own setting.
    bool RotaryNeedsConnection() override { return true; }
    bool SetRotaryEnabled(bool enabled) override;
    bool SupportsContinuousFrame() override { return true; }
    bool CanJogZ() override { return true; }
    bool CanJogA() override { return true; }
    qint32 GetAJogMode() override { return 2; }
    bool InvertsZJog() override { return true; }
    bool SupportsContinuousJogXY() override { return true; }
    bool SupportsContinuousJogZ() override { return true; }
    bool SupportsContinuousJogA() override { return true; }
    bool SupportsAxisCalibration() override { return true; }
    bool AxisScaleIsInverse() override { return true; }
    bool SupportsFileStorage() override { return true; }

    // --- live control
    bool GetPositions(float& x, float& y, float& z, float& u) override;
    bool GetPositionXY(float& x, float& y) override;
    bool GetUserOrigin(float& x, float& y) override;
    // The controller keeps its own origin: reads the head, answers false.
    bool SetUserOrigin(qint32 space) override;
    bool ClearUserOrigin() override;
    bool JogXY(float x, float y, float speed, float power, qint32 originType) override;
    bool JogZ(float z, float speed, float power, qint32 originType) override;
    bool JogA(float a, float speed, float power, qint32 originType) override;
    bool JogXYZ(float x, float y, float z, float xySpeed, float zSpeed, float power,
                qint32 originType) override;
    bool StartContinuousJog(qint32 axisLetter, float direction, float speed) override;
    bool StopContinuousJog(qint32 axisLetter, float direction) override;
    using DspProtocol::StopContinuousJog;
    bool Home(float speed) override;
    bool FocusZ(float speed) override;
    bool IsPaused() override;
    bool Pause() override;
    bool Resume() override;
    bool Stop() override;
    bool Frame(const QList<Point2>& points, const JobOptions& options, float speed, float power, bool extra,
               bool wait) override;
    // One axis move (axis word 00 X, 01 Y, 02 Z, 03 the fourth axis) after
    // the speed and power commands.
    bool MoveAxis(quint8 axis, bool absolute, qint32 coordinate, float speed, float power);

    // --- controller files
    bool SupportsFileTimeCalc() override { return true; }
    bool ListFiles(QList<ControllerFile>& files, bool withInfo) override;
    qint32 UploadFile(const QByteArray& job, bool scrambled, bool runAfter) override;
    bool RunFileAt(qint32 index) override;
    bool RunFileNamed(const QByteArray& name) override;
    bool CalcFileTime(qint32 index) override;
    bool CalcFileTimeByName(const QByteArray& name) override;
    bool DeleteFileAt(qint32 index) override;
    bool DeleteFileNamed(const QByteArray& name) override;
    bool RemoveFileAt(qint32 index) override;
    bool DeleteAllFiles() override;
    // The 0-based index of the stored file with that name, -1 when none
    // has it; false when the controller could not be asked. The search's
    // progress may stay up for the caller to close.
    bool FindFile(const QByteArray& name, qint32& index);
    // FindFile with its progress closed; true only when the file is there.
    bool FindStoredFile(const QByteArray& name, qint32& index);
    // The name of the last file stored, upper case.
    QByteArray storedFileName;

    // --- controller settings
    void GetMachineSettingsTable(MachineSettingList& rows) override;
    bool ReadMachineSettings(MachineSettingValues& values) override;
    bool WriteMachineSettings(const MachineSettingValues& changes) override;
    bool GetMachineLimits(MachineLimits& limits) override;
    bool GetControllerInfo(QString& report) override;
    void GetCalibrationAxes(QMap<QString, qint32>& axes, const MachineSettingValues& settings) override;
    // The raw words of the settings table, one request each.
    bool ReadSettingWords(SettingWordList& out);
    // Writes the words in order, then clears 0x0207 and 0x020B.
    bool WriteSettingWords(const SettingWordList& items);

    // --- jobs and machine files
    QString GetMachineFileType() override;
    QStringList GetMachineFileExtensions() override;
    qint32 SendJob(const QByteArray& job, bool scrambled, bool asCommand) override;
    bool GenerateCuts(CutBuilder& plan, const JobOptions& options, QByteArray& out, bool forFile) override;
    bool SupportsScanOffsets() override;
    bool ReadScanOffsets(QList<ScanOffset>& list) override;
    bool WriteScanOffsets(const QList<ScanOffset>& list) override;

    // Sends a job: status and memory checks, then packets paced and
    // acknowledged one by one. Stream mode (`store` clear) cuts them at
    // command boundaries for the controller to run; store mode names the
    // file, keeps the file table's rules and sends fixed slices, starting
    // the stored file with `runAfter`. `scrambled`: the bytes are a
    // machine file.
    qint32 SendJobData(QByteArray bytes, bool scrambled, bool store = false, bool runAfter = false);
    // Stream mode: whole commands (a command runs from a byte with bit 7
    // set to the next such byte) while the packet stays within `packetSize`
    // with its two checksum bytes; one longer command goes alone. Store
    // mode: slices of packetSize - 2. Offsets into `bytes` and lengths.
    static QList<QPair<qsizetype, qsizetype>> CutPackets(const QByteArray& bytes, int packetSize,
                                                         bool wholeCommands);
    int StreamPacketSize();

    // --- packet layer
    // The frame is two checksum bytes and the payload.
    void Scramble(QByteArray& frame) const;
    void Descramble(QByteArray& bytes) const;
    // Frames a payload: two checksum slots in front.
    static QByteArray Frame(const QByteArray& payload);
    bool SendPacket(const QByteArray& frame);
    bool SendPacketGetAck(const QByteArray& frame, quint8& ack);
    // Scrambles a frame of the payload and sends it.
    bool SendPayload(const QByteArray& payload);
    bool ReadReply(QByteArray& out, qsizetype expected);
    bool ReadStringReply(QByteArray& out);
    bool RequestMemory(quint16 address);
    // RequestMemory and a 9-byte reply; the value of reply bytes 4 to 8.
    // With `checkEcho` the reply must start DA 01 and the address.
    bool ReadMemory(quint16 address, qint32& value, bool checkEcho = false);
    bool ReadMemoryProbe(quint16 address, QByteArray& reply, qsizetype expected, quint8& ack);
    bool WriteMemory(quint16 address, qint32 value);
    bool SendCommand(quint16 code);
    bool SendCommandValue14(quint16 code, qint32 value);
    bool SendCommandValue35(quint16 code, qint32 value);
    bool SendMove(quint16 axisWord, qint32 coordinate);
    bool SendMoveXY(quint16 axisWord, qint32 x, qint32 y);
    bool StartCommand();
    bool CheckReady();
    bool ReadStatusWord(qint32& value);
    bool ReadStatus(qint32& value);
    // Sets the key byte and the acknowledgement expected under it.
    void SetKey(quint8 key);
    quint8 ExpectedAck() const { return m_expectedAck; }
    quint8 DefaultKey() const;

    // Model of a hardware id; -1 when unknown.
    static qint32 ModelForHardwareId(quint16 id);
    // Models 11, 13 to 16, 18, 19.
    bool IsExtendedModel() const;
    // RDC5121 firmware texts from "RDLC 13.01.02" to "RDLC 13.01.11".
    static bool NeedsSingleAxisMoves(const QString& firmware);
    // Models 3 to 19: the full job header.
    bool IsFullHeaderModel() const { return model >= RuidaModel_RDC6332G; }
    qint32 RotaryAxis() const;

    // --- state
    qint32 model = RuidaModel_RDC644XG;
    QString modelCode;
    // The firmware text an RDC5121 reported.
    QString firmwareVersion;
    float workWidth = 0.0f;  // mm, the controller's travel
    float workHeight = 0.0f; // mm
    qint32 tubeMask = 1;
    // Moves of X and Y go out as one command (D9 10); cleared for RDC5121
    // firmware that needs them axis by axis.
    bool combinedMove = true;
    // Where the last frame left the head to return to, micrometres.
    qint32 frameReturnX = 0;
    qint32 frameReturnY = 0;
    quint32 lastHardwareValue = 0;

    // Device settings.
    bool enableZ = false;
    bool relativeZOnly = true;
    bool optimizeZ = false;
    bool ustrelArcton = false;
    bool frameBoundsCheck = true;
    bool enableU = false;
    bool laser2Enabled = false;
    float jobStartDelay = 0.0f; // s
    float jobEndDelay = 0.0f;   // s

    // Encodes a monochrome preview into its command blocks: rows bottom up,
    // each padded with zero bits to whole 7-bit groups, `rowsPerBlock` rows
    // per block after `command`.
    static void WritePreviewBlocks(const QImage& mono, quint16 command, int rowsPerBlock, QByteArray& out);

    // Encoder state of one GenerateCuts call, reset at its start.
    struct JobState
    {
        Point2 origin;      // mm
        qint32 originX = 0; // micrometres
        qint32 originY = 0;
        float startZ = 0.0f;
        qint32 currentZ = 0; // micrometres
        qint32 currentU = 0;
        qint32 lastX = -11111;
        qint32 lastY = -11111;
        Rect2 bounds; // relative to the origin
        Point2 laser2Offset;
        bool anyFrequencyOverride = false;
        qint32 frequency1 = 20000;
        qint32 frequency2 = 20000;
        qint64 travelX = 0;
        qint64 travelY = 0;
        float lastPower = 0.0f; // the last vertex power written in this path
    };
    JobState job;

private:
    void WriteJobHeader(CutBuilder& plan, const JobOptions& options, QByteArray& out);
    void WriteLayerTable(CutBuilder& plan, QByteArray& out);
    void WriteJobBody(CutBuilder& plan, const JobOptions& options, QByteArray& out);
    void WriteJobTrailer(QByteArray& out, qsizetype begin);
    qint32 WriteSectionStart(const JobOptions& options, const CutSetting* setting, const CutSetting* previous,
                             const PathShape* path, Point2& shift, QByteArray& out);
    void WriteSegmentPowers(const CutSubLayer& sub, float t, QByteArray& out);
    void WriteDirectPower(qint32 mask, float fraction, QByteArray& out);
    void WriteAxisSection(const JobOptions& options, QByteArray& out);
    void WriteZMove(float z, QByteArray& out);
    void WriteUMove(float u, QByteArray& out);
    void WritePreviewImages(CutBuilder& plan, QByteArray& out);
    void WriteDwell(qint64 microseconds, QByteArray& out);
    void WriteTravel(const Point2& vertex, const Point2& shift, bool forceAbsolute, bool cut,
                     QByteArray& out);
    void ReadFrequencies(CutBuilder& plan);

    void WritePowerChange(const PathShape* path, qint32 prim, qint32 layerByte, qint32 mask, QByteArray& out);

    bool ClearRotaryWords();

    // The start of every storage operation: a key (Init when unknown), the
    // key probe and, with `checkIdle`, a controller not running a job.
    bool StorageStart(bool checkIdle);
    // The store-mode steps before the data: name, file limit, overwrite and
    // the name packet. Send_Started goes on to the data.
    qint32 PrepareStoredFile(qint32 fileCount);
    // Moves X and Y by the combined move or axis by axis, skipping what
    // stays; `last` is where the head was sent before (micrometres).
    bool SendFrameMove(qint32 x, qint32 y, qint32& lastX, qint32& lastY);
    // C9 02 speed, C6 01 and C6 21 power.
    bool SendMoveSettings(float speed, float power);
    // The key code of a continuous jog: key down at 0x20 + k, up at 0x30 + k.
    bool JogKey(qint32 axisLetter, float direction, quint8& key) const;

    enum class FrameSent
    {
        Failed,
        Done,     // nothing to wait for
        AwaitAck, // the controller answers with one byte
    };
    FrameSent WriteFrame(const QByteArray& frame);
    // Waits for the acknowledgement byte; `received` gets the first byte
    // that came.
    bool AwaitAck(int timeoutMs, bool stopAtWrongByte, quint8* received);

    quint8 m_expectedAck = 0;
};
